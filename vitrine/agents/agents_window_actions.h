#pragma once
// What the agents window does that its panel view model cannot: the agent files chosen in its
// pickers (import, export), the count of an agent's stored runs, the AI settings dialog's
// guard and the settings read again after it, and fitting the window to the screen. The
// window makes one over its panel; QML asks for a file with its pickers and hands the chosen
// URL here.
//
//   AgentsWindowActions { id: actions; panel: window.viewModel }
//   onAccepted: actions.exportAgent(item, selectedFile)
//
// Every write is atomic (platform's writer): a failure leaves the old file or none, and the
// panel's status says why. No failure leaves a handler: each ends in the status.

#include "vitrine/agents/agent_panel_view_model.h"
#include "vitrine/vitrine_export.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWindow>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <optional>

namespace vitrine {

class VITRINE_EXPORT AgentsWindowActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vitrine::AgentPanelViewModel* panel READ Panel WRITE SetPanel NOTIFY panelChanged)
    Q_PROPERTY(bool isAiSettingsOpen READ IsAiSettingsOpen NOTIFY isAiSettingsOpenChanged)

public:
    // An agent file: 11 characters with the dot, told apart from the other JSON files a
    // user keeps.
    static constexpr const char* AgentFileExtension = ".agent.json";
    // The stored runs counted for the history note.
    static constexpr qint32 HistoryCountLimit = 500;
    // What a window opened in its normal state leaves free of the screen's working area.
    static constexpr int WorkingAreaMargin = 20;

    // clang-format off
    static constexpr const char* ExportedKey     = "AgentsWindow.Exported";      // {0} agent name
    static constexpr const char* WriteFailedKey  = "AgentsWindow.WriteFailed";   // {0} path, {1} reason
    static constexpr const char* WriteIncompleteKey = "AgentsWindow.WriteIncomplete";
    static constexpr const char* HistoryCountKey = "AgentsWindow.HistoryCount";  // {0} runs, {1} agent name
    static constexpr const char* UnexpectedKey   = "AgentsWindow.Unexpected";    // {0} reason
    static constexpr const char* CopiedKey       = "AgentsWindow.Chat.Copied";
    static constexpr const char* ExportedAllKey  = "AgentsWindow.Chat.ExportedAll"; // {0} workbooks
    // clang-format on

    explicit AgentsWindowActions(QObject* parent = nullptr);

    AgentPanelViewModel* Panel() const { return m_panel; }
    void SetPanel(AgentPanelViewModel* panel);
    bool IsAiSettingsOpen() const { return m_aiSettingsOpen; }

    // The path of a picked file: its local path, else its text.
    static QString PathOf(const QUrl& file);

    // The file read through the agent store's bounds; the panel's status says what came of it.
    Q_INVOKABLE bool importAgent(const QUrl& file);
    Q_INVOKABLE bool exportAgent(vitrine::AgentListItem* item, const QUrl& file);
    // The agent's name with the agent-file extension, for the save picker.
    Q_INVOKABLE QString suggestedAgentFileName(vitrine::AgentListItem* item) const;
    // The pattern of the agent-file filter ("*.agent.json").
    Q_INVOKABLE QString agentFilePattern() const;
    Q_INVOKABLE void showHistoryInfo(vitrine::AgentListItem* item);

    // The AI settings dialog opens only when none is open: true when the caller may open it
    // (the panel's set-up notice then goes). endAiSettings, once the dialog has closed, reads
    // the stored settings again into the panel and lets the next one open, also when reading
    // fails.
    Q_INVOKABLE bool beginAiSettings();
    Q_INVOKABLE void endAiSettings();

    // A window larger than the working area less the margin shrinks to it (not below its
    // minimum) and is centred; true when it was.
    Q_INVOKABLE bool fitToWorkingArea(QWindow* window) const;

    // Whether the agent's own service (its choice, else the application's) cannot answer yet.
    Q_INVOKABLE bool requiresAiSetupFor(vitrine::AgentListItem* item) const;
    // The chat's agent in the editor, loaded afresh.
    Q_INVOKABLE void editChatAgent();

    // The open chat's answers. The name a workbook is offered under; the workbook of one
    // answer; one workbook per completed answer into the folder, in the chat's order, each
    // under its own name (a name taken already gets a number), stopping at the first that
    // cannot be written (those before it stay). The count, or -1 after a failure.
    Q_INVOKABLE QString suggestedAnswerName(QObject* message) const;
    Q_INVOKABLE bool exportAnswer(QObject* message, const QUrl& file);
    Q_INVOKABLE int exportAllAnswers(const QUrl& folder);
    // The answer's result table on the clipboard: the column names, then one line per row,
    // the cells TAB-separated, every line ended.
    Q_INVOKABLE void copyResultTable(QObject* message);
    static QString ResultTableText(const AgentMessageViewModel& message);

Q_SIGNALS:
    void panelChanged();
    void isAiSettingsOpenChanged();

private:
    // The failure's text, or none when the file took the bytes.
    static std::optional<platform::LocalizedMessage> WriteAtomically(const QString& path, const QByteArray& bytes);
    void Say(const platform::LocalizedMessage& message);
    // An unexpected failure: to the crash log, and its reason to the status.
    void Fail(const std::exception_ptr& failure);

    QPointer<AgentPanelViewModel> m_panel;
    bool m_aiSettingsOpen = false;
};

} // namespace vitrine
