#pragma once
// Opens the application's separate desktop windows: the About window, and the window of a
// panel that has one (the AI settings, modal over their owner; the protocol trace, not modal,
// one more each time; see PanelRegistry). Each window is made when it opens and deleted once
// it has closed; with an owner it is a dialog transient for it, which the window system keeps
// above the owner. From QML:
//
//   DesktopWindows.openAbout(Window.window, () => root.viewModel.closeAbout(), root.productLinkAddress)
//   DesktopWindows.openProtocolTrace(Window.window, session.createProtocolTraceViewModel())
//   DesktopWindows.openPanelWindow(Window.window, root.panels, "protocolTrace")
//
// or from C++ the static forms with its engine. Where the top level is not a desktop window
// (a single-view device) the main view shows its notice instead and does not call these.
//
// A confirmation is a real modal window over its owner, sized to its text, with a Cancel and
// a confirm button; the callback gets true only for the confirm button:
//
//   DesktopWindows.confirm(root, title, question, Tr.t("Delete"), confirmed => { ... })

#include "keel/terminal/protocol_trace_buffer.h"
#include "vitrine/ai_settings/ai_settings_view_model.h"
#include "vitrine/shell/panel_registry.h"
#include "vitrine/terminal/protocol_trace_view_model.h"
#include "vitrine/vitrine_export.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QJSEngine;
class QQmlEngine;

namespace vitrine {

class VITRINE_EXPORT DesktopWindows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static constexpr const char* AboutWindowAddress = "qrc:/qt/qml/Bridge/views/shell/AboutWindow.qml";
    static constexpr const char* ProtocolTraceWindowAddress
        = "qrc:/qt/qml/Bridge/views/terminal/ProtocolTraceWindow.qml";
    static constexpr const char* AiSettingsWindowAddress = "qrc:/qt/qml/Bridge/views/ai_settings/AiSettingsWindow.qml";
    static constexpr const char* ConfirmationWindowAddress = "qrc:/qt/qml/Bridge/views/shell/ConfirmationWindow.qml";

    static DesktopWindows* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    // Shows the About window modal over the owner (may be null) without waiting for it; its
    // Continue button closes it and then runs the callback (may be empty), its Close button
    // only closes it. Its links are made from the product's web address (none without one).
    // Null, with the reason logged, when the window cannot be made.
    static QQuickWindow* OpenAboutWindow(QQmlEngine& engine, QWindow* owner, std::function<void()> closeCallback,
        const QString& productAddress = QString());
    // Shows a trace window over the view model, which it takes over: closing the window
    // detaches the view model, and both are deleted then. Null (the view model deleted) when
    // the window cannot be made; a null view model is an ArgumentNullError.
    static QQuickWindow* OpenProtocolTraceWindow(QQmlEngine& engine, QWindow* owner, ProtocolTraceViewModel* viewModel);
    // The same over a new view model of the buffer.
    static QQuickWindow* OpenProtocolTraceWindow(
        QQmlEngine& engine, QWindow* owner, std::shared_ptr<keel::ProtocolTraceBuffer> buffer);

    // Shows the AI settings window modal over the owner (may be null) without waiting for it.
    // A view model without a parent is taken over and deleted after the window; one with a
    // parent stays its parent's. The callback (may be empty) runs once the window has closed.
    // Null when the window cannot be made; a null view model is an ArgumentNullError.
    static QQuickWindow* OpenAiSettingsWindow(
        QQmlEngine& engine, QWindow* owner, AiSettingsViewModel* viewModel, std::function<void()> closedCallback);

    // The same over a new view model on the default stores, deleted with its window: the
    // opener reads the stored settings again in the callback.
    static QQuickWindow* OpenNewAiSettingsWindow(
        QQmlEngine& engine, QWindow* owner, std::function<void()> closedCallback);

    // Asks the question in a modal window over the owner (may be null) without waiting for
    // it; the callback runs once when it has closed, with true only when the confirm button
    // closed it. Null (the callback not run) when the window cannot be made.
    static QQuickWindow* OpenConfirmation(QQmlEngine& engine, QWindow* owner, const QString& title,
        const QString& message, const QString& confirmLabel, std::function<void(bool)> answered);

    // The window of the registry's panel, over the view model the registry makes for it.
    // Null when the panel has no window or no view model for one.
    static QQuickWindow* OpenPanelWindow(
        QQmlEngine& engine, QWindow* owner, PanelRegistry& registry, const QString& id);

    // The QML forms; a callback that is not a function is ignored, a null view model opens
    // nothing. They never throw.
    Q_INVOKABLE QQuickWindow* openAbout(
        QWindow* owner, const QJSValue& closeCallback = QJSValue(), const QString& productAddress = QString());
    Q_INVOKABLE QQuickWindow* openProtocolTrace(QWindow* owner, vitrine::ProtocolTraceViewModel* viewModel);
    Q_INVOKABLE QQuickWindow* openPanelWindow(QWindow* owner, vitrine::PanelRegistry* registry, const QString& id);
    Q_INVOKABLE QQuickWindow* openAiSettings(
        QWindow* owner, vitrine::AiSettingsViewModel* viewModel, const QJSValue& closedCallback = QJSValue());
    Q_INVOKABLE QQuickWindow* openNewAiSettings(QWindow* owner, const QJSValue& closedCallback = QJSValue());
    Q_INVOKABLE QQuickWindow* confirm(QWindow* owner, const QString& title, const QString& message,
        const QString& confirmLabel, const QJSValue& answered = QJSValue());

private:
    explicit DesktopWindows(QQmlEngine* engine);

    QPointer<QQmlEngine> m_engine;
};

} // namespace vitrine
