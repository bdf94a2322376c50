#include "vitrine/shell/application.h"

#include "loupe/ai/secret_vault.h"
#include "vitrine/shell/scene_graph_choice.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QDBusConnection>
#include <QEventLoop>
#include <QFuture>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPromise>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QThreadPool>

#include <cstdio>
#include <exception>
#include <memory>

void qml_register_types_Bridge();

namespace vitrine {
namespace {

// "application made", for timing the start-up (the platform's plugin and its connection).
Q_LOGGING_CATEGORY(lcStartup, "vitrine.startup", QtInfoMsg)

// Without any display Qt would abort in the platform plugin; say so plainly instead.
bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY")
        || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Qt's accessibility bridge connects to the session bus on this thread at the window's first
// layout, before its first frame: 4-5 ms under X where no bus runs (the bus library forks to try
// dbus-launch), a round trip where one does. Connected on a worker from here, the bridge finds
// the connection made or refused.
void ConnectSessionBusAside()
{
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
#endif
}

// The secret vault opened on a worker, in an event loop of the worker's own: asking the key store
// may start a session bus (dbus-launch, where none runs) and a first key file is synced to
// disk, and the window's thread draws and makes the page meanwhile.
QCoro::Task<void> OpenSecretVaultAsideAsync()
{
    auto opening = std::make_shared<QPromise<void>>();
    QFuture<void> opened = opening->future();
    opening->start();
    QThreadPool::globalInstance()->start([opening] {
        try {
            QCoro::waitFor(loupe::SecretVault::OpenForProcessAsync());
        } catch (...) {
            opening->setException(std::current_exception());
        }
        opening->finish();
    });
    // Rethrows what the opening threw.
    co_await opened;
}

// What the first view model awaits: the host's preparation, then the secret vault (every secret
// store the views make seals with the key this finds or makes).
QCoro::Task<void> PrepareFirstViewModelAsync(std::function<void()> beforeFirstViewModel)
{
    if (beforeFirstViewModel)
        beforeFirstViewModel();
    co_await OpenSecretVaultAsideAsync();
}

} // namespace

void RegisterQmlTypes()
{
    // Once per process, by whichever thread comes first; another caller waits for it.
    static const bool registered = [] {
        qml_register_types_Bridge();
        return true;
    }();
    Q_UNUSED(registered);
}

void RegisterQmlModule(QQmlEngine& engine)
{
    RegisterQmlTypes();
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

QList<int> PrepareApplication(const AppBuilder& builder)
{
    return builder.ApplyFonts();
}

std::unique_ptr<QQuickWindow> CreateActivityWindow(const std::function<QQuickItem*()>& factory)
{
    QQuickItem* content = factory ? factory() : nullptr;
    if (content == nullptr)
        return nullptr;
    auto window = std::make_unique<QQuickWindow>();
    QQuickItem* surface = window->contentItem();
    content->setParent(surface);
    content->setParentItem(surface);
    content->setSize(surface->size());
    QObject::connect(
        surface, &QQuickItem::widthChanged, content, [content, surface] { content->setWidth(surface->width()); });
    QObject::connect(
        surface, &QQuickItem::heightChanged, content, [content, surface] { content->setHeight(surface->height()); });
    return window;
}

int RunApplication(int argc, char** argv, const AppBuilder& builder, ApplicationLifetime lifetime,
    std::function<void()> beforeFirstViewModel, std::function<void()> afterPageShown)
{
    // The activity host always has its own surface; the desktop windows need a display server.
    const bool needsDisplay = lifetime == ApplicationLifetime::Desktop || lifetime == ApplicationLifetime::SingleView;
    if (needsDisplay && !HasDisplay()) {
        std::fprintf(stderr, "%s needs a display: no DISPLAY or WAYLAND_DISPLAY is set.\n", ApplicationName);
        return 1;
    }
    QGuiApplication qtApplication(argc, argv);
    qCDebug(lcStartup) << "application made";
    if (needsDisplay)
        ConnectSessionBusAside();
    QGuiApplication::setApplicationName(QString::fromLatin1(ApplicationName));
    // The installed desktop entry, bridge.desktop, by which a desktop finds the icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("bridge"));
    // No display name: X11 and Windows would append it to every window title, and the main
    // window's title already starts with the product name.

    // The desktop window shows its splash first and takes its icon with its page; the other
    // windows then take it from there.
    if (lifetime != ApplicationLifetime::Desktop)
        QGuiApplication::setWindowIcon(App::WindowIcon());
    PrepareApplication(builder);
    if (needsDisplay)
        ChooseSceneGraphRenderer();

    // The engine outlives the App and every view it made; it is made when the App first needs
    // it, which under the desktop lifetime is once the window shows.
    std::unique_ptr<QQmlApplicationEngine> engine;
    App app([&engine]() -> QQmlEngine& {
        engine = std::make_unique<QQmlApplicationEngine>();
        return *engine;
    });
    std::unique_ptr<QQuickWindow> activityWindow;
    try {
        switch (lifetime) {
        case ApplicationLifetime::Desktop:
            // Started as the window shows, and awaited before the root.
            app.SetDesktopPagePreparation(
                [beforeFirstViewModel] { return PrepareFirstViewModelAsync(beforeFirstViewModel); });
            QObject::connect(&app, &App::desktopStartFailed, &qtApplication, [](const QString& reason) {
                std::fprintf(stderr, "%s could not create its main window: %s\n", ApplicationName, qPrintable(reason));
                QCoreApplication::exit(1);
            });
            if (afterPageShown) {
                QObject::connect(&app, &App::desktopPageShown, &app, [&app, afterPageShown] {
                    QObject::connect(app.MainWindow(), &QQuickWindow::frameSwapped, &app, afterPageShown,
                        static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
                });
            }
            app.OnFrameworkInitializationCompleted(lifetime);
            // The process ends once the closed window's sessions are disposed.
            QGuiApplication::setQuitOnLastWindowClosed(false);
            QObject::connect(
                &app, &App::desktopShutdownFinished, &qtApplication, &QCoreApplication::quit, Qt::QueuedConnection);
            break;
        case ApplicationLifetime::Activity:
            app.Initialize();
            QCoro::waitFor(PrepareFirstViewModelAsync(beforeFirstViewModel));
            app.OnFrameworkInitializationCompleted(lifetime);
            activityWindow = CreateActivityWindow(app.MainViewFactory());
            if (activityWindow)
                activityWindow->show();
            if (afterPageShown)
                afterPageShown();
            break;
        case ApplicationLifetime::SingleView:
            app.Initialize();
            QCoro::waitFor(PrepareFirstViewModelAsync(beforeFirstViewModel));
            app.OnFrameworkInitializationCompleted(lifetime);
            app.SingleView()->resize(900, 640);
            app.SingleView()->show();
            if (afterPageShown)
                afterPageShown();
            break;
        case ApplicationLifetime::None:
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s could not create its main window: %s\n", ApplicationName, e.what());
        return 1;
    }
    const int code = QGuiApplication::exec();
    // Quitting by other means (the session ending) starts the disposal only now.
    if (lifetime == ApplicationLifetime::Desktop && !app.IsShutdownFinished()) {
        app.OnDesktopShutdown();
        QEventLoop loop;
        QObject::connect(&app, &App::desktopShutdownFinished, &loop, &QEventLoop::quit);
        if (!app.IsShutdownFinished())
            loop.exec();
    }
    return code;
}

int RunDesktopApplication(
    int argc, char** argv, std::function<void()> beforeFirstViewModel, std::function<void()> afterPageShown)
{
    return RunApplication(argc, argv, AppBuilder(), ApplicationLifetime::Desktop, std::move(beforeFirstViewModel),
        std::move(afterPageShown));
}

} // namespace vitrine
