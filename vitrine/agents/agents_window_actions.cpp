/*
 * Carries out the window's file, clipboard and dialog work for a panel that may be destroyed at
 * any time, and turns failures into status text. Handlers look up the panel, or the chat open in
 * it, at the moment of the call and return quietly when it is absent. A write that fails comes
 * back as a value, while exceptions are caught in the handler, logged and then shown. Besides the
 * panel pointer the only state is the flag of the AI settings dialog: once beginAiSettings has
 * returned true, endAiSettings must run before it can do so again.
 */
#include "vitrine/agents/agents_window_actions.h"

#include "loupe/ai/ai_settings_store.h"
#include "pilot/history/agent_history_store.h"
#include "platform/async.h"
#include "platform/atomic_file.h"
#include "vitrine/toolkit/key_text.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/toolkit/window_fit.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>
#include <QWindow>

namespace vitrine {
namespace {

constexpr const char* CrashSource = "agents window";

} // namespace

AgentsWindowActions::AgentsWindowActions(QObject* parent)
    : QObject(parent)
{
}

void AgentsWindowActions::SetPanel(AgentPanelViewModel* panel)
{
    if (m_panel == panel)
        return;
    // The pointer turns null by itself when the panel is destroyed, and panelChanged is not
    // emitted then, so each use tests it first.
    m_panel = panel;
    Q_EMIT panelChanged();
}

QString AgentsWindowActions::PathOf(const QUrl& file)
{
    return file.isLocalFile() ? file.toLocalFile() : file.toString();
}

void AgentsWindowActions::Say(const platform::LocalizedMessage& message)
{
    if (m_panel)
        m_panel->ShowStatus(message);
}

void AgentsWindowActions::Fail(const std::exception_ptr& failure)
{
    // Logged first, because Say does nothing once the panel is gone.
    platform::ReportUnhandledException(Latin1(CrashSource), failure);
    Say(PanelMessage(Latin1(UnexpectedKey), FailureDescription(failure)));
}

std::optional<platform::LocalizedMessage> AgentsWindowActions::WriteAtomically(
    const QString& path, const QByteArray& bytes)
{
    // An empty string here is still a failure, so success is read from the optional and not from
    // the text.
    const std::optional<QString> failure = platform::TrySaveFileAtomically(path, bytes);
    if (!failure)
        return std::nullopt;
    // A write that came short without the system's words is said in the window's own.
    return failure->isEmpty() ? PanelMessage(Latin1(WriteIncompleteKey)) : PlainMessage(*failure);
}

bool AgentsWindowActions::importAgent(const QUrl& file)
{
    if (!m_panel || file.isEmpty())
        return false;
    try {
        return m_panel->ImportAgentFile(PathOf(file));
    } catch (...) {
        Fail(std::current_exception());
        return false;
    }
}

bool AgentsWindowActions::exportAgent(AgentListItem* item, const QUrl& file)
{
    if (!m_panel || item == nullptr || file.isEmpty())
        return false;
    const QString path = PathOf(file);
    // The agent's text is produced before the writer is called, so an exception from it leaves the
    // chosen file untouched.
    try {
        // UTF-8 without a byte-order mark.
        if (const std::optional<platform::LocalizedMessage> failure
            = WriteAtomically(path, m_panel->ExportAgentText(item).toUtf8())) {
            Say(PanelMessage(Latin1(WriteFailedKey), path, *failure));
            return false;
        }
        Say(PanelMessage(Latin1(ExportedKey), item->Name()));
        return true;
    } catch (...) {
        Fail(std::current_exception());
        return false;
    }
}

QString AgentsWindowActions::suggestedAgentFileName(AgentListItem* item) const
{
    const QString name = item != nullptr ? item->Name().trimmed() : QString();
    // The name is the user's: what a file name cannot hold becomes a blank.
    QString safe;
    // Replaced one for one, so "Sales/EU: May" becomes "Sales_EU_ May".
    for (const QChar c : name)
        safe += (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control) ? u'_' : c;
    // A null item and a name of blanks also end here, as agent.agent.json.
    if (safe.isEmpty() || safe == u'.' || safe == QLatin1String(".."))
        safe = QStringLiteral("agent");
    return safe + Latin1(AgentFileExtension);
}

QString AgentsWindowActions::agentFilePattern() const
{
    return u'*' + Latin1(AgentFileExtension);
}

void AgentsWindowActions::showHistoryInfo(AgentListItem* item)
{
    if (!m_panel || item == nullptr)
        return;
    try {
        const pilot::AgentHistoryStore store;
        // This is the size of what was loaded with a limit of 500, so it is not a total for an
        // agent with more runs.
        const qsizetype runs = store.LoadAll(item->Id(), HistoryCountLimit).size();
        Say(PanelMessage(Latin1(HistoryCountKey), qint64(runs), item->Name()));
    } catch (...) {
        Fail(std::current_exception());
    }
}

bool AgentsWindowActions::beginAiSettings()
{
    if (!m_panel || m_aiSettingsOpen)
        return false;
    // Set before the signal, so that a handler calling back in is already refused.
    m_aiSettingsOpen = true;
    Q_EMIT isAiSettingsOpenChanged();
    m_panel->SetShowAiSetupNotice(false);
    return true;
}

void AgentsWindowActions::endAiSettings()
{
    try {
        if (m_panel) {
            loupe::AiSettingsStore store;
            m_panel->ApplyAiSettings(store.Load());
        }
    } catch (...) {
        Fail(std::current_exception());
    }
    // Outside the try block, so a failed read cannot leave the flag set; beginAiSettings would
    // then refuse every later dialog.
    if (m_aiSettingsOpen) {
        m_aiSettingsOpen = false;
        Q_EMIT isAiSettingsOpenChanged();
    }
}

bool AgentsWindowActions::fitToWorkingArea(QWindow* window) const
{
    return window != nullptr && FitWindowToWorkingArea(*window, WorkingAreaMargin);
}

bool AgentsWindowActions::requiresAiSetupFor(AgentListItem* item) const
{
    // False also stands for no panel or no item, so it does not prove that the agent can run.
    return m_panel && item != nullptr && m_panel->RequiresAiSetupFor(item->Definition());
}

void AgentsWindowActions::editChatAgent()
{
    if (!m_panel || m_panel->CurrentChat() == nullptr)
        return;
    try {
        // An item of its own: the list's items go with the next reload.
        auto* item = new AgentListItem(m_panel->CurrentChat()->Definition(), m_panel);
        m_panel->EditAgent(item);
        // Deleted only when control is back in the event loop, so the item outlives the handlers
        // EditAgent triggers; nothing may keep it longer.
        item->deleteLater();
    } catch (...) {
        Fail(std::current_exception());
    }
}

QString AgentsWindowActions::suggestedAnswerName(QObject* message) const
{
    AgentChatViewModel* chat = m_panel ? m_panel->CurrentChat() : nullptr;
    return chat != nullptr ? chat->SuggestExportName(message) : QString();
}

bool AgentsWindowActions::exportAnswer(QObject* message, const QUrl& file)
{
    AgentChatViewModel* chat = m_panel ? m_panel->CurrentChat() : nullptr;
    if (chat == nullptr || message == nullptr || file.isEmpty())
        return false;
    try {
        return chat->ExportAnswer(message, PathOf(file));
    } catch (...) {
        Fail(std::current_exception());
        return false;
    }
}

int AgentsWindowActions::exportAllAnswers(const QUrl& folder)
{
    // A guarded pointer, because the catch block uses the chat again and it may be gone by then.
    QPointer<AgentChatViewModel> chat = m_panel ? m_panel->CurrentChat() : nullptr;
    if (!chat || folder.isEmpty())
        return 0;
    try {
        const QDir target(PathOf(folder));
        QSet<QString> taken;
        int count = 0;
        for (AgentMessageViewModel* message : chat->MessageList()) {
            // A message skipped here neither counts nor stops the batch; only a failed write or an
            // exception does.
            if (!message->IsAnswer() || !message->IsCompleted() || !chat->CreateExport(message))
                continue;
            // Two answers may suggest one name: each keeps a workbook of its own.
            const QFileInfo suggested(chat->SuggestExportName(message));
            QString name = suggested.fileName();
            // Checks both the names given in this batch and the files already in the folder. With
            // report.xlsx on disk and two answers suggesting that name, the first becomes "report
            // (2).xlsx" and the second "report (3).xlsx". The number goes before the last suffix,
            // so a.b.xlsx turns into "a.b (2).xlsx".
            for (int n = 2; taken.contains(name) || target.exists(name); ++n)
                name = QStringLiteral("%1 (%2).%3").arg(suggested.completeBaseName()).arg(n).arg(suggested.suffix());
            taken.insert(name);
            if (!chat->ExportAnswer(message, target.filePath(name)))
                return -1; // the chat's status says why; the workbooks before stay
            ++count;
        }
        chat->ShowStatus(PanelMessage(Latin1(ExportedAllKey), count));
        return count;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        // Not passed to Fail, which would put the reason in the panel's status instead of the
        // chat's.
        platform::ReportUnhandledException(Latin1(CrashSource), failure);
        if (chat)
            chat->ShowStatus(FailureDescription(failure), true);
        return -1;
    }
}

QString AgentsWindowActions::ResultTableText(const AgentMessageViewModel& message)
{
    QStringList names;
    for (const ResultColumnHeader& column : message.Columns())
        names.append(column.name);
    // Columns A and B with one row 1, 2 give "A\tB\n1\t2\n"; without rows the line of names
    // remains.
    QString text = names.join(u'\t') + u'\n';
    for (const ResultRowCells& row : message.Rows())
        text += row.cells.join(u'\t') + u'\n';
    return text;
}

void AgentsWindowActions::copyResultTable(QObject* message)
{
    AgentChatViewModel* chat = m_panel ? m_panel->CurrentChat() : nullptr;
    // The cast gives null for a null message and for an object of another type, so the one test
    // below covers both.
    auto* answer = qobject_cast<AgentMessageViewModel*>(message);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (chat == nullptr || answer == nullptr || clipboard == nullptr || !answer->HasResultTable())
        return;
    clipboard->setText(ResultTableText(*answer));
    chat->ShowStatus(PanelMessage(Latin1(CopiedKey)));
}

} // namespace vitrine
