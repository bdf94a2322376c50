#pragma once
// The application object: what start-up builds once the Qt application and the QML engine
// exist. Initialize loads the Bridge module and the default theme; then
// OnFrameworkInitializationCompleted makes the first view for the lifetime the host runs it in:
//  - Desktop: the crash log and the main window, which shows the splash at once while the
//    page's types load on the engine's loader thread and the page preparation the host gives
//    (the secret vault) runs; once it has drawn its first frame and the preparation is done, one
//    root view model with its defaults and the main window's page over it, and
//    desktopPageShown; the window's icon once the page has drawn.
//    When the window closes (or the application quits) the root's session tabs are disposed;
//    a failure there goes to the crash log. desktopShutdownFinished tells the host the process
//    may end; desktopStartFailed that the page could not be made.
//  - Activity (Android): only the content factory, MainViewFactory. Each call makes a new main
//    view over a new root view model, which the view owns.
//  - SingleView: one QQuickView whose root is a main view over a new root view model.
//  - None (a test host, a designer): nothing.
// UI thread only. The engine must outlive the App.

#include "vitrine/shell/view_locator.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class QQuickView;
class QQuickWindow;

namespace vitrine {

class MainViewModel;
class SettingsService;

// How the application is hosted. Only the desktop lifetime writes the crash log; under the
// others failures take the platform's default path.
enum class ApplicationLifetime {
    Desktop,
    Activity,
    SingleView,
    None,
};

class VITRINE_EXPORT App : public QObject {
    Q_OBJECT

public:
    using ViewFactory = std::function<QQuickItem*()>;
    using DisposeFunction = std::function<QCoro::Task<void>(MainViewModel&)>;

    // The main window's page: the window itself is made here, so that it shows before QML
    // has loaded anything.
    static constexpr const char* MainWindowAddress = "qrc:/qt/qml/Bridge/views/shell/MainWindow.qml";
    static constexpr int MainWindowWidth = 900;
    static constexpr int MainWindowHeight = 640;
    static constexpr int MainWindowMinimumWidth = 560;
    static constexpr int MainWindowMinimumHeight = 380;
    // A window that shows no frame (started hidden or minimised) gets its page after this.
    static constexpr std::chrono::milliseconds PageWithoutFrameDelay{250};
    // How long the page's types may take to load (on the engine's loader thread).
    static constexpr std::chrono::milliseconds PageLoadLimit{30000};
    static constexpr const char* IconFile = ":/qt/qml/Bridge/resources/bridge.svg";
    // Where a failing disposal at desktop exit says it surfaced, in the crash log.
    static constexpr const char* ShutdownSource = "desktop shutdown";
    static constexpr const char* PageSource = "desktop page";

    using EngineFactory = std::function<QQmlEngine&()>;

    explicit App(QQmlEngine& engine, QObject* parent = nullptr);
    // An App whose engine is made when first needed: under the desktop lifetime, after the
    // window has drawn its splash. The engine the factory gives must outlive the App.
    explicit App(EngineFactory engineFactory, QObject* parent = nullptr);
    ~App() override;

    // Registers the QML module and applies theme 0, so every theme resource exists before the
    // first view; the root view model applies the saved theme later. Once; later calls do nothing.
    void Initialize();
    // Makes the first view for the lifetime (see above), after Initialize (called here when the
    // host has not). A second call is an InvalidOperationError.
    void OnFrameworkInitializationCompleted(ApplicationLifetime lifetime);

    // A new main view over a new root view model with its defaults; the caller owns the item,
    // and the item owns the view model.
    QQuickItem* CreateMainView();
    // The activity lifetime's content factory (CreateMainView); empty under the others.
    const ViewFactory& MainViewFactory() const { return m_mainViewFactory; }

    // Desktop: the main window, and its root view model once the page is shown; null elsewhere.
    QQuickWindow* MainWindow() const { return m_window.get(); }
    MainViewModel* DesktopViewModel() const { return m_pageShown ? m_root.get() : nullptr; }
    bool IsDesktopPageShown() const { return m_pageShown; }
    // Desktop: what the page awaits before its root view model exists; nothing by default.
    void SetDesktopPagePreparation(std::function<QCoro::Task<void>()> preparation);
    // SingleView: the view; null elsewhere.
    QQuickView* SingleView() const { return m_singleView.get(); }

    // The desktop exit: starts disposing the root's sessions, once. The window closing and
    // the application's aboutToQuit call it.
    void OnDesktopShutdown();
    bool IsShutdownFinished() const { return m_shutdownFinished; }
    // What the desktop exit awaits; MainViewModel::DisposeAsync unless a test puts another.
    void SetDesktopDisposal(DisposeFunction disposal);

    // The application's icon, drawn from its SVG asset at the usual sizes.
    static QIcon WindowIcon();

    // The QML modules the page's first part imports whose plugins are not part of Qt's own
    // libraries (QtQml brings WorkerScript along), as folders under Qt's QML imports.
    static const QStringList& FirstPartPluginModules();
    // Loads those modules' plugins as the engine would; returns how many are loaded. The desktop
    // start runs it on a worker while this thread makes the engine, so that the loader thread
    // finds them mapped and relocated (for the templates' library, most of its share).
    static int LoadFirstPartPlugins();

Q_SIGNALS:
    void desktopPageShown();
    void desktopShutdownFinished();
    void desktopStartFailed(const QString& reason);

private:
    void RegisterModule();
    void StartDesktop();
    void ShowDesktopPageSoon();
    QCoro::Task<void> ShowDesktopPageAsync();
    void ShowDesktopPage(QQmlComponent& component);
    void StartSingleView();
    QCoro::Task<void> ShutdownAsync();

    QQmlEngine& Engine();
    ViewLocator& Locator();

    EngineFactory m_engineFactory;
    QQmlEngine* m_engine = nullptr;
    std::unique_ptr<ViewLocator> m_viewLocator;
    bool m_moduleRegistered = false;
    bool m_initialized = false;
    bool m_started = false;
    ViewFactory m_mainViewFactory;
    DisposeFunction m_disposal;
    std::function<QCoro::Task<void>()> m_pagePreparation;
    // The preparation under way, from the window's showing until the page awaits it.
    std::optional<QCoro::Task<void>> m_preparing;
    std::shared_ptr<SettingsService> m_settings;
    // The desktop page's component, loading from the window's showing until the page is made.
    std::unique_ptr<QQmlComponent> m_pageComponent;
    bool m_pageRequested = false;
    bool m_pageShown = false;
    // The root before its window, so the window goes first.
    std::unique_ptr<MainViewModel> m_root;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickView> m_singleView;
    bool m_shutdownStarted = false;
    bool m_shutdownFinished = false;
};

} // namespace vitrine
