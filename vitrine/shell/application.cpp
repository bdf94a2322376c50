#include "vitrine/shell/application.h"

#include "vitrine/shell/crash_log.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

#include <cstdio>

void qml_register_types_Bridge();

namespace vitrine {
namespace {

// Without any display Qt would abort in the platform plugin; say so plainly instead.
bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

void RegisterQmlModule(QQmlEngine& engine)
{
    static const bool registered = [] {
        qml_register_types_Bridge();
        return true;
    }();
    Q_UNUSED(registered);
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QList<int> PrepareApplication(const AppBuilder& builder, ApplicationLifetime lifetime)
{
    QList<int> fonts = builder.ApplyFonts();
    if (lifetime == ApplicationLifetime::Desktop)
        CrashLog::Install();
    return fonts;
}

int RunApplication(int argc, char** argv, const AppBuilder& builder, ApplicationLifetime lifetime)
{
    // The activity host always has its own surface; a desktop needs a display server.
    if (lifetime == ApplicationLifetime::Desktop && !HasDisplay()) {
        std::fprintf(stderr, "%s needs a display: no DISPLAY or WAYLAND_DISPLAY is set.\n", ApplicationName);
        return 1;
    }
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QString::fromLatin1(ApplicationName));
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(ApplicationName));
    PrepareApplication(builder, lifetime);

    QQmlApplicationEngine engine;
    RegisterQmlModule(engine);
    const QUrl mainUrl(QStringLiteral("qrc:/qt/qml/Bridge/views/Main.qml"));
    engine.load(mainUrl);
    if (engine.rootObjects().isEmpty()) {
        std::fprintf(stderr, "%s could not create its main window.\n", ApplicationName);
        return 1;
    }
    return app.exec();
}

int RunDesktopApplication(int argc, char** argv)
{
    return RunApplication(argc, argv, AppBuilder(), ApplicationLifetime::Desktop);
}

} // namespace vitrine
