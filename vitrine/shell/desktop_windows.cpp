#include "vitrine/shell/desktop_windows.h"

#include "platform/async.h"
#include "platform/errors.h"
#include "vitrine/shell/about_view_model.h"
#include "vitrine/shell/panel_registry.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace vitrine {
namespace {

Q_LOGGING_CATEGORY(lcWindows, "vitrine.windows")

// Makes the window of the component with the properties set before it completes, gives it
// its owner and deletes it once it has closed.
QQuickWindow* CreateWindow(QQmlEngine& engine, const QUrl& address, QWindow* owner, const QVariantMap& properties)
{
    QQmlComponent component(&engine, address);
    // Qt 6.4 does not survive creating a component that failed to compile.
    if (!component.isReady()) {
        qCWarning(lcWindows).noquote() << "cannot make" << address.toString() << component.errorString();
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(properties);
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (window == nullptr) {
        delete object;
        qCWarning(lcWindows).noquote() << "cannot make" << address.toString() << component.errorString();
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    if (owner != nullptr) {
        window->setIcon(owner->icon());
        window->setTransientParent(owner);
        // A dialog, not a plain window: the X11 platform tells the window manager the
        // transient parent of dialogs only, and without it the owner can cover the window.
        window->setFlags((window->flags() & ~Qt::WindowType_Mask) | Qt::Dialog);
    }
    // A window of ours is hidden only by closing it.
    QObject::connect(window, &QWindow::visibleChanged, window, [window](bool visible) {
        if (!visible)
            window->deleteLater();
    });
    return window;
}

// A QML callback as a plain function; empty for anything that is not a function.
std::function<void()> CallbackOf(const QJSValue& callback, const char* what)
{
    if (!callback.isCallable())
        return {};
    return [callback, what] {
        const QJSValue result = QJSValue(callback).call();
        if (result.isError())
            qCWarning(lcWindows).noquote() << what << "callback failed:" << result.toString();
    };
}

// Deletes the view model once its holder lets it go: work that outlived its window (a
// download) held it by a parent of its own, and takes it out at its end.
class DeleteWhenReleased : public QObject {
public:
    explicit DeleteWhenReleased(QObject* viewModel)
        : QObject(viewModel)
    {
        viewModel->parent()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ChildRemoved && static_cast<QChildEvent*>(event)->child() == parent())
            parent()->deleteLater();
        return false;
    }
};

// The window of the view over the view model: a view model without a parent is the window's,
// deleted after it (its bindings still read it while it goes), or, when work holds it by a
// parent of its own meanwhile, once that work lets it go; one with a parent when the window opens stays
// its parent's. The callback (may be empty) runs once the window has closed.
QQuickWindow* ShowViewWindow(QQmlEngine& engine, QWindow* owner, const QUrl& source, QObject* viewModel, bool modal,
    std::function<void()> closedCallback = {})
{
    platform::ThrowIfNull(viewModel, "viewModel");
    QQmlEngine::setObjectOwnership(viewModel, QQmlEngine::CppOwnership);
    const bool takenOver = viewModel->parent() == nullptr;
    QQuickWindow* window
        = CreateWindow(engine, source, owner, {{QStringLiteral("viewModel"), QVariant::fromValue(viewModel)}});
    if (window == nullptr) {
        if (takenOver)
            delete viewModel;
        return nullptr;
    }
    if (takenOver)
        QObject::connect(window, &QObject::destroyed, viewModel, [viewModel] {
            if (viewModel->parent() == nullptr)
                viewModel->deleteLater();
            else
                new DeleteWhenReleased(viewModel);
        });
    if (closedCallback)
        QObject::connect(window, &QWindow::visibleChanged, window, [closedCallback](bool visible) {
            if (!visible)
                closedCallback();
        });
    if (modal)
        window->setModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    window->show();
    return window;
}

// The same with the one argument a confirmation answers with.
std::function<void(bool)> AnswerCallbackOf(const QJSValue& callback)
{
    if (!callback.isCallable())
        return {};
    return [callback](bool confirmed) {
        const QJSValue result = QJSValue(callback).call({QJSValue(confirmed)});
        if (result.isError())
            qCWarning(lcWindows).noquote() << "confirmation callback failed:" << result.toString();
    };
}

QUrl Address(const char* address)
{
    return QUrl(QString::fromLatin1(address));
}

} // namespace

DesktopWindows::DesktopWindows(QQmlEngine* engine)
    : m_engine(engine)
{
}

DesktopWindows* DesktopWindows::create(QQmlEngine* engine, QJSEngine*)
{
    return new DesktopWindows(engine); // owned by the engine
}

QQuickWindow* DesktopWindows::OpenAboutWindow(
    QQmlEngine& engine, QWindow* owner, std::function<void()> closeCallback, const QString& productAddress)
{
    QQuickWindow* window = CreateWindow(engine, Address(AboutWindowAddress), owner, {});
    if (window == nullptr)
        return nullptr;
    if (auto* about = window->property("viewModel").value<AboutViewModel*>()) {
        about->SetCloseCallback(std::move(closeCallback));
        about->SetProductAddress(productAddress);
    }
    window->show();
    return window;
}

QQuickWindow* DesktopWindows::OpenProtocolTraceWindow(
    QQmlEngine& engine, QWindow* owner, ProtocolTraceViewModel* viewModel)
{
    platform::ThrowIfNull(viewModel, "viewModel");
    // Detached by the window's own closing handler.
    viewModel->setParent(nullptr);
    return ShowViewWindow(engine, owner, Address(ProtocolTraceWindowAddress), viewModel, false);
}

QQuickWindow* DesktopWindows::OpenProtocolTraceWindow(
    QQmlEngine& engine, QWindow* owner, std::shared_ptr<keel::ProtocolTraceBuffer> buffer)
{
    return OpenProtocolTraceWindow(engine, owner, new ProtocolTraceViewModel(std::move(buffer)));
}

QQuickWindow* DesktopWindows::OpenAiSettingsWindow(
    QQmlEngine& engine, QWindow* owner, AiSettingsViewModel* viewModel, std::function<void()> closedCallback)
{
    return ShowViewWindow(engine, owner, Address(AiSettingsWindowAddress), viewModel, true, std::move(closedCallback));
}

QQuickWindow* DesktopWindows::OpenNewAiSettingsWindow(
    QQmlEngine& engine, QWindow* owner, std::function<void()> closedCallback)
{
    return OpenAiSettingsWindow(engine, owner, new AiSettingsViewModel(), std::move(closedCallback));
}

QQuickWindow* DesktopWindows::OpenConfirmation(QQmlEngine& engine, QWindow* owner, const QString& title,
    const QString& message, const QString& confirmLabel, std::function<void(bool)> answered)
{
    QQuickWindow* window = CreateWindow(engine, Address(ConfirmationWindowAddress), owner,
        {{QStringLiteral("title"), title}, {QStringLiteral("message"), message},
            {QStringLiteral("confirmLabel"), confirmLabel}});
    if (window == nullptr)
        return nullptr;
    if (answered) {
        // Read before the window goes: it is deleted later, once hidden.
        QObject::connect(window, &QWindow::visibleChanged, window, [window, answered](bool visible) {
            if (!visible)
                answered(window->property("confirmed").toBool());
        });
    }
    window->setModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    window->show();
    window->requestActivate();
    return window;
}

QQuickWindow* DesktopWindows::OpenPanelWindow(
    QQmlEngine& engine, QWindow* owner, PanelRegistry& registry, const QString& id)
{
    const QUrl source = registry.WindowSource(id);
    QObject* viewModel = source.isEmpty() ? nullptr : registry.MakeWindowModel(id);
    if (viewModel == nullptr)
        return nullptr;
    const PanelDescriptor* panel = registry.Find(id);
    const bool single = panel != nullptr && panel->windowSingle;
    if (single) {
        if (auto* open = qobject_cast<QQuickWindow*>(registry.OpenWindowOf(id, viewModel))) {
            open->requestActivate();
            return open;
        }
    }
    QQuickWindow* window = ShowViewWindow(engine, owner, source, viewModel, registry.IsWindowModal(id));
    if (window != nullptr)
        registry.TrackWindow(id, viewModel, window);
    return window;
}

QQuickWindow* DesktopWindows::openAbout(QWindow* owner, const QJSValue& closeCallback, const QString& productAddress)
{
    if (m_engine.isNull())
        return nullptr;
    return OpenAboutWindow(*m_engine, owner, CallbackOf(closeCallback, "About window close"), productAddress);
}

QQuickWindow* DesktopWindows::openProtocolTrace(QWindow* owner, ProtocolTraceViewModel* viewModel)
{
    if (m_engine.isNull() || viewModel == nullptr)
        return nullptr;
    try {
        return OpenProtocolTraceWindow(*m_engine, owner, viewModel);
    } catch (...) {
        platform::ReportUnhandledException(
            QStringLiteral("opening the protocol trace window"), std::current_exception());
        return nullptr;
    }
}

QQuickWindow* DesktopWindows::openPanelWindow(QWindow* owner, PanelRegistry* registry, const QString& id)
{
    if (m_engine.isNull() || registry == nullptr)
        return nullptr;
    try {
        return OpenPanelWindow(*m_engine, owner, *registry, id);
    } catch (...) {
        platform::ReportUnhandledException(QStringLiteral("opening the window of ") + id, std::current_exception());
        return nullptr;
    }
}

QQuickWindow* DesktopWindows::openAiSettings(
    QWindow* owner, AiSettingsViewModel* viewModel, const QJSValue& closedCallback)
{
    if (m_engine.isNull() || viewModel == nullptr)
        return nullptr;
    try {
        return OpenAiSettingsWindow(*m_engine, owner, viewModel, CallbackOf(closedCallback, "AI settings window"));
    } catch (...) {
        platform::ReportUnhandledException(QStringLiteral("opening the AI settings window"), std::current_exception());
        return nullptr;
    }
}

QQuickWindow* DesktopWindows::openNewAiSettings(QWindow* owner, const QJSValue& closedCallback)
{
    if (m_engine.isNull())
        return nullptr;
    try {
        return OpenNewAiSettingsWindow(*m_engine, owner, CallbackOf(closedCallback, "AI settings window"));
    } catch (...) {
        platform::ReportUnhandledException(QStringLiteral("opening the AI settings window"), std::current_exception());
        return nullptr;
    }
}

QQuickWindow* DesktopWindows::confirm(
    QWindow* owner, const QString& title, const QString& message, const QString& confirmLabel, const QJSValue& answered)
{
    if (m_engine.isNull())
        return nullptr;
    try {
        return OpenConfirmation(*m_engine, owner, title, message, confirmLabel, AnswerCallbackOf(answered));
    } catch (...) {
        platform::ReportUnhandledException(QStringLiteral("asking for a confirmation"), std::current_exception());
        return nullptr;
    }
}

} // namespace vitrine
