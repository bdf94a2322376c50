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

int RunDesktopApplication(int argc, char** argv)
{
    if (!HasDisplay()) {
        std::fprintf(stderr, "%s needs a display: no DISPLAY or WAYLAND_DISPLAY is set.\n", ApplicationName);
        return 1;
    }
    QGuiApplication app(argc, argv);
    CrashLog::InstallUnhandledExceptionHandler();
    QGuiApplication::setApplicationName(QString::fromLatin1(ApplicationName));
    QGuiApplication::setApplicationDisplayName(QString::fromLatin1(ApplicationName));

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

} // namespace vitrine
