#include "vitrine/shell/app.h"

#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/shell/about_view_model.h"
#include "vitrine/shell/application.h"
#include "vitrine/shell/crash_log.h"
#include "vitrine/shell/main_view_model.h"
#include "vitrine/shell/menu_row_picture.h"
#include "vitrine/shell/panel_registry.h"
#include "vitrine/shell/startup_splash.h"
#include "vitrine/toolkit/app_themes.h"
#include "vitrine/toolkit/icon_dictionary.h"
#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/theme.h"
#include "vitrine/toolkit/window_title.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLibrary>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSvgRenderer>
#include <QThreadPool>
#include <QTimer>

#include <optional>

namespace vitrine {
namespace {

// "engine made", "page made" and "page shown" (its first frame), for timing the start-up.
Q_LOGGING_CATEGORY(lcStartup, "vitrine.startup", QtInfoMsg)

// The longest line of a module's qmldir read when looking for its plugin.
constexpr qint64 QmldirLineLimit = 4096;

// The menu bar's and the menu rows' text (MainMenuBar.qml, MenuRow.qml).
constexpr int MenuPixelSize = 12;

// The fonts the page's first part and its Session menu lay out first: the menus' text, the
// shortcuts' and the application's own. Each is found once per thread (fontconfig's match and
// the face's shaping tables, a fraction of a millisecond each), so the window's thread finds
// them while it waits for the page's types, one between each of its events, and no longer
// once the types are in.
void FindFontsWhileLoading(QPointer<QQmlComponent> component, QList<QFont> fonts)
{
    if (fonts.isEmpty() || component.isNull() || !component->isLoading())
        return;
    const QFont font = fonts.takeFirst();
    QFontMetricsF(font).horizontalAdvance(QStringLiteral("Session"));
    QMetaObject::invokeMethod(
        component, [component, fonts] { FindFontsWhileLoading(component, fonts); }, Qt::QueuedConnection);
}

QList<QFont> FirstPartFonts()
{
    QFont menu(Theme::PreferredFontFamily());
    menu.setPixelSize(MenuPixelSize);
    QFont shortcut(Theme::PreferredFontFamily());
    shortcut.setPixelSize(MenuRowPicture::ShortcutPixelSize);
    return {menu, QGuiApplication::font(), shortcut};
}

// The Session menu is the one opened first: its icons are built from their paths on a worker
// while the page's first part is made, so that its first opening finds them.
void BuildSessionMenuIconsAside(const MainViewModel& root)
{
    QStringList keys;
    for (const QObject* object : root.Panels()->SessionMenu()) {
        if (const auto* entry = qobject_cast<const PanelMenuItem*>(object); entry && !entry->IconKey().isEmpty())
            keys.append(entry->IconKey());
    }
    QThreadPool::globalInstance()->start([keys = std::move(keys)] {
        for (const QString& key : keys)
            IconDictionary::Application().Lookup(key);
    });
}

} // namespace

App::App(QQmlEngine& engine, QObject* parent)
    : App([&engine]() -> QQmlEngine& { return engine; }, parent)
{
}

App::App(EngineFactory engineFactory, QObject* parent)
    : QObject(parent)
    , m_engineFactory(std::move(engineFactory))
    , m_disposal([](MainViewModel& root) { return root.DisposeAsync(); })
{
}

QQmlEngine& App::Engine()
{
    if (m_engine == nullptr)
        m_engine = &m_engineFactory();
    return *m_engine;
}

ViewLocator& App::Locator()
{
    if (!m_viewLocator)
        m_viewLocator = std::make_unique<ViewLocator>(Engine());
    return *m_viewLocator;
}

App::~App()
{
    // The views go before the view models they show.
    m_singleView.reset();
    m_window.reset();
    m_root.reset();
}

void App::RegisterModule()
{
    if (m_moduleRegistered)
        return;
    m_moduleRegistered = true;
    RegisterQmlModule(Engine());
}

void App::Initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    RegisterModule();
    AppThemes::Apply(0);
}

void App::OnFrameworkInitializationCompleted(ApplicationLifetime lifetime)
{
    if (m_started)
        throw platform::InvalidOperationError(QStringLiteral("The application has already started."));
    m_started = true;
    if (lifetime != ApplicationLifetime::Desktop)
        Initialize();
    switch (lifetime) {
    case ApplicationLifetime::Desktop:
        // The module and the theme wait for the page: the window's first frame needs neither.
        StartDesktop();
        break;
    case ApplicationLifetime::Activity:
        // The host asks when it needs its content, maybe again when it is recreated.
        m_mainViewFactory = [this] { return CreateMainView(); };
        break;
    case ApplicationLifetime::SingleView:
        StartSingleView();
        break;
    case ApplicationLifetime::None:
        break;
    }
}

QQuickItem* App::CreateMainView()
{
    auto root = std::make_unique<MainViewModel>();
    QQuickItem* view = Locator().Build(root.get());
    // The view is the root's data context and its owner: they go together.
    QQmlEngine::setObjectOwnership(root.get(), QQmlEngine::CppOwnership);
    root.release()->setParent(view);
    return view;
}

void App::StartDesktop()
{
    // The first part's plugins load on a worker while this thread makes the engine (which maps
    // no library), not on the loader thread while the window and the vault load theirs. That
    // worker registers the module's types first (a millisecond the page's types waited for; the
    // module's registration below waits for it, or registers them itself where the worker has
    // not begun), and only then loads: no thread can start while a library loads (glibc's TLS
    // lock), and the engine starts its loader thread as it begins, so a plugin's load that came
    // first held the engine up.
    QThreadPool::globalInstance()->start([] {
        RegisterQmlTypes();
        LoadFirstPartPlugins();
        qCDebug(lcStartup) << "first part's plugins loaded";
    });
    Engine();
    qCDebug(lcStartup) << "engine made";
    // The page's types load on the engine's loader thread from the start, while this thread
    // makes the window and draws its splash.
    RegisterModule();
    m_pageComponent = std::make_unique<QQmlComponent>(
        &Engine(), QUrl(QString::fromLatin1(MainWindowAddress)), QQmlComponent::Asynchronous);
    qCDebug(lcStartup) << "page types asked";
    // The translation table is parsed on a worker while the window draws its splash: the root
    // view model's first texts would wait for it otherwise (it is read once, by whichever
    // thread asks first; the others wait for that read).
    QThreadPool::globalInstance()->start([] { LocalizationService::Table(); });
    CrashLog::Install();
    // The settings come first: the splash speaks their language and the window wears their
    // theme, and the root reads the same record later.
    m_settings = std::make_shared<SettingsService>();
    const keel::AppSettings& settings = m_settings->Current();
    const QString caption = LocalizationService::LookupOne(
        QString::fromLatin1(MainViewModel::ProductLineKey), qint32(settings.Language()))
                                .replace(QStringLiteral("{0}"), AboutViewModel::ShortVersionText());

    m_window = std::make_unique<QQuickWindow>();
    m_window->setTitle(WindowTitle::Compose(QString()));
    m_window->setColor(AppThemes::ForIndex(qint32(settings.Theme())).Page());
    m_window->setMinimumSize(QSize(MainWindowMinimumWidth, MainWindowMinimumHeight));
    m_window->resize(MainWindowWidth, MainWindowHeight);
    QQuickItem* surface = m_window->contentItem();
    auto* splash = new StartupSplash(caption, surface);
    splash->setObjectName(QStringLiteral("startupSplash"));
    // The content takes the window's size only once the window shows.
    splash->setSize(m_window->size());
    connect(surface, &QQuickItem::widthChanged, splash, [splash, surface] { splash->setWidth(surface->width()); });
    connect(surface, &QQuickItem::heightChanged, splash, [splash, surface] { splash->setHeight(surface->height()); });

    // The page is made once the window has drawn its splash, or soon when it draws nothing.
    connect(m_window.get(), &QQuickWindow::frameSwapped, this, &App::ShowDesktopPageSoon, Qt::QueuedConnection);
    QTimer::singleShot(PageWithoutFrameDelay, this, &App::ShowDesktopPageSoon);

    // Closing the main window ends the application, whatever other windows are open.
    connect(m_window.get(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            OnDesktopShutdown();
    });
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &App::OnDesktopShutdown);
    m_window->show();
    // The preparation (the secret vault) runs beside the splash and the types as well.
    if (m_pagePreparation)
        m_preparing.emplace(m_pagePreparation());
}

void App::SetDesktopPagePreparation(std::function<QCoro::Task<void>()> preparation)
{
    m_pagePreparation = std::move(preparation);
}

void App::ShowDesktopPageSoon()
{
    if (m_pageRequested)
        return;
    m_pageRequested = true;
    disconnect(m_window.get(), &QQuickWindow::frameSwapped, this, &App::ShowDesktopPageSoon);
    platform::FireAndForget(ShowDesktopPageAsync(), QString::fromLatin1(PageSource));
}

QCoro::Task<void> App::ShowDesktopPageAsync()
{
    QPointer<App> self(this);
    QString failure;
    try {
        // While the page's types load, this thread applies the theme, waits for the preparation
        // (the secret vault, which asks the key store) and makes the root.
        QQmlComponent* component = m_pageComponent.get();
        Initialize();
        if (m_preparing) {
            QCoro::Task<void> preparing = std::move(*m_preparing);
            m_preparing.reset();
            co_await std::move(preparing);
        }
        qCDebug(lcStartup) << "page prepared";
        if (!self || m_shutdownStarted)
            co_return;
        // Every secret store the root's view models make seals with the vault's key.
        m_root = std::make_unique<MainViewModel>(m_settings);
        QQmlEngine::setObjectOwnership(m_root.get(), QQmlEngine::CppOwnership);
        qCDebug(lcStartup) << "root made";
        if (component->isLoading()) {
            FindFontsWhileLoading(component, FirstPartFonts());
            // Named: g++ 12 may destroy a temporary inside a co_await expression twice.
            QCoro::Task<bool> waiting
                = platform::WaitForSignal(component, &QQmlComponent::statusChanged, PageLoadLimit);
            const bool loaded = co_await std::move(waiting);
            if (!self || m_shutdownStarted)
                co_return;
            if (!loaded)
                throw platform::InvalidOperationError(QStringLiteral("The main window's page did not load in time."));
        }
        qCDebug(lcStartup) << "page types loaded";
        ShowDesktopPage(*component);
        m_pageComponent.reset();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || failure.isEmpty())
        co_return;
    Q_EMIT desktopStartFailed(failure);
}

void App::ShowDesktopPage(QQmlComponent& component)
{
    // Parts made between frames need the window to share its time with them.
    if (Engine().incubationController() == nullptr)
        Engine().setIncubationController(m_window->incubationController());
    BuildSessionMenuIconsAside(*m_root);
    // Made inside the window, so that it takes the focus and its size as it completes.
    QQuickItem* surface = m_window->contentItem();
    QObject* created = component.isReady() ? component.beginCreate(Engine().rootContext()) : nullptr;
    auto* page = qobject_cast<QQuickItem*>(created);
    if (page == nullptr) {
        delete created;
        throw platform::InvalidOperationError(
            QStringLiteral("The main window could not be made: %1").arg(component.errorString()));
    }
    page->setParent(surface);
    page->setParentItem(surface);
    component.setInitialProperties(
        page, {{QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(m_root.get()))}});
    component.completeCreate();
    // Hidden now, dropped once the page has drawn its first frame: freeing its window of
    // pixels took a millisecond of the frame that answers.
    if (auto* splash = surface->findChild<StartupSplash*>(QString(), Qt::FindDirectChildrenOnly)) {
        splash->setVisible(false);
        connect(m_window.get(), &QQuickWindow::frameSwapped, splash, &QObject::deleteLater,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        QTimer::singleShot(PageWithoutFrameDelay, splash, &QObject::deleteLater);
    }
    m_pageShown = true;
    qCDebug(lcStartup) << "page made";
    // The rest of the page once the first part is drawn (or soon when nothing is drawn),
    // made between the window's frames.
    const auto makeRest = [page] { QMetaObject::invokeMethod(page, "makeRest"); };
    connect(m_window.get(), &QQuickWindow::frameSwapped, page, makeRest,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(PageWithoutFrameDelay, page, makeRest);
    // The icon once the page has drawn its first frame: drawing it took milliseconds the page
    // waited for. The application's, drawn here when the host has not, so that the windows
    // opened later take it.
    const auto giveIcon = [window = m_window.get()] {
        if (!window->icon().isNull())
            return;
        if (QGuiApplication::windowIcon().isNull())
            QGuiApplication::setWindowIcon(WindowIcon());
        window->setIcon(QGuiApplication::windowIcon());
    };
    connect(m_window.get(), &QQuickWindow::frameSwapped, this, giveIcon,
        Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    QTimer::singleShot(PageWithoutFrameDelay, m_window.get(), giveIcon);
    connect(
        m_window.get(), &QQuickWindow::frameSwapped, this, [] { qCDebug(lcStartup) << "page shown"; },
        Qt::SingleShotConnection);
    Q_EMIT desktopPageShown();
}

void App::StartSingleView()
{
    auto root = std::make_unique<MainViewModel>();
    QQmlEngine::setObjectOwnership(root.get(), QQmlEngine::CppOwnership);
    m_singleView = std::make_unique<QQuickView>(&Engine(), nullptr);
    m_singleView->setResizeMode(QQuickView::SizeRootObjectToView);
    m_singleView->setInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(root.get()))}});
    m_singleView->setSource(ViewLocator::ViewAddress(root->metaObject()->className()));
    if (m_singleView->status() != QQuickView::Ready)
        throw platform::InvalidOperationError(QStringLiteral("The main view could not be made."));
    // The view outlives its root item, so the root view model lives as long as the view.
    root.release()->setParent(m_singleView.get());
}

void App::OnDesktopShutdown()
{
    if (!m_window || m_shutdownStarted)
        return;
    m_shutdownStarted = true;
    // Closed before its page was made: no session to dispose.
    if (!m_root) {
        m_shutdownFinished = true;
        QMetaObject::invokeMethod(this, &App::desktopShutdownFinished, Qt::QueuedConnection);
        return;
    }
    platform::FireAndForget(ShutdownAsync(), QString::fromLatin1(ShutdownSource));
}

void App::SetDesktopDisposal(DisposeFunction disposal)
{
    m_disposal = std::move(disposal);
}

QCoro::Task<void> App::ShutdownAsync()
{
    QPointer<App> self(this);
    std::exception_ptr failure;
    try {
        co_await m_disposal(*m_root);
    } catch (...) {
        failure = std::current_exception();
    }
    // Not handled here: the failure takes the unhandled path, so the crash log has it, and
    // the exit goes on.
    if (failure)
        platform::ReportUnhandledException(QString::fromLatin1(ShutdownSource), failure);
    if (!self)
        co_return;
    m_shutdownFinished = true;
    Q_EMIT desktopShutdownFinished();
}

const QStringList& App::FirstPartPluginModules()
{
    static const QStringList modules{QStringLiteral("QtQml/WorkerScript"), QStringLiteral("QtQuick/Templates")};
    return modules;
}

int App::LoadFirstPartPlugins()
{
    const QDir imports(QLibraryInfo::path(QLibraryInfo::QmlImportsPath));
    int loaded = 0;
    for (const QString& module : FirstPartPluginModules()) {
        // The plugin as the module's qmldir names it ("[optional] plugin NAME").
        QFile qmldir(imports.filePath(module + QStringLiteral("/qmldir")));
        if (!qmldir.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QString plugin;
        while (plugin.isEmpty() && !qmldir.atEnd()) {
            const QStringList words = QString::fromUtf8(qmldir.readLine(QmldirLineLimit)).simplified().split(u' ');
            const qsizetype at = words.indexOf(QStringLiteral("plugin"));
            if (at >= 0 && at + 1 < words.size())
                plugin = words.at(at + 1);
        }
        if (plugin.isEmpty())
            continue;
        // Left loaded: the engine loads the same file, which is then only counted again.
        QLibrary library(imports.filePath(module + u'/' + plugin));
        if (library.load())
            ++loaded;
    }
    return loaded;
}

QIcon App::WindowIcon()
{
    QSvgRenderer renderer(QString::fromLatin1(IconFile));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace vitrine
