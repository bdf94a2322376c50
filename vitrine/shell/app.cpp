#include "vitrine/shell/app.h"

#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/shell/application.h"
#include "vitrine/shell/crash_log.h"
#include "vitrine/shell/main_view_model.h"
#include "vitrine/toolkit/app_themes.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSvgRenderer>

namespace vitrine {

App::App(QQmlEngine& engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_viewLocator(engine)
    , m_disposal([](MainViewModel& root) { return root.DisposeAsync(); })
{
}

App::~App()
{
    // The views go before the view models they show.
    m_singleView.reset();
    m_window.reset();
    m_root.reset();
}

void App::Initialize()
{
    if (m_initialized)
        return;
    m_initialized = true;
    RegisterQmlModule(m_engine);
    AppThemes::Apply(0);
}

void App::OnFrameworkInitializationCompleted(ApplicationLifetime lifetime)
{
    if (m_started)
        throw platform::InvalidOperationError(QStringLiteral("The application has already started."));
    m_started = true;
    Initialize();
    switch (lifetime) {
    case ApplicationLifetime::Desktop:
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
    QQuickItem* view = m_viewLocator.Build(root.get());
    // The view is the root's data context and its owner: they go together.
    QQmlEngine::setObjectOwnership(root.get(), QQmlEngine::CppOwnership);
    root.release()->setParent(view);
    return view;
}

void App::StartDesktop()
{
    CrashLog::Install();
    m_root = std::make_unique<MainViewModel>();
    QQmlEngine::setObjectOwnership(m_root.get(), QQmlEngine::CppOwnership);

    QQmlComponent component(&m_engine, QUrl(QString::fromLatin1(MainWindowAddress)));
    QObject* created = component.createWithInitialProperties(
        {{QStringLiteral("viewModel"), QVariant::fromValue(static_cast<QObject*>(m_root.get()))}});
    auto* window = qobject_cast<QQuickWindow*>(created);
    if (window == nullptr) {
        delete created;
        throw platform::InvalidOperationError(
            QStringLiteral("The main window could not be made: %1").arg(component.errorString()));
    }
    m_window.reset(window);
    m_window->setIcon(WindowIcon());

    // Closing the main window ends the application, whatever other windows are open.
    connect(m_window.get(), &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible)
            OnDesktopShutdown();
    });
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &App::OnDesktopShutdown);
}

void App::StartSingleView()
{
    auto root = std::make_unique<MainViewModel>();
    QQmlEngine::setObjectOwnership(root.get(), QQmlEngine::CppOwnership);
    m_singleView = std::make_unique<QQuickView>(&m_engine, nullptr);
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
    if (!m_root || m_shutdownStarted)
        return;
    m_shutdownStarted = true;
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
