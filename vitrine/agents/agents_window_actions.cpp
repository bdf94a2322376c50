#include "vitrine/agents/agents_window_actions.h"

#include "loupe/ai/ai_settings_store.h"
#include "pilot/history/agent_history_store.h"
#include "platform/async.h"
#include "platform/atomic_file.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/toolkit/window_fit.h"

#include <QWindow>

namespace vitrine {
namespace {

QString Latin1(const char* text)
{
    return QString::fromLatin1(text);
}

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
    m_panel = panel;
    Q_EMIT panelChanged();
}

QString AgentsWindowActions::PathOf(const QUrl& file)
{
    return file.isLocalFile() ? file.toLocalFile() : file.toString();
}

void AgentsWindowActions::Say(const QString& text)
{
    if (m_panel)
        m_panel->ShowStatus(text);
}

void AgentsWindowActions::Fail(const std::exception_ptr& failure)
{
    platform::ReportUnhandledException(Latin1(CrashSource), failure);
    Say(ViewModelBase::FormatText(Latin1(UnexpectedKey), ViewModelBase::MessageText(FailureDescription(failure))));
}

std::optional<QString> AgentsWindowActions::WriteAtomically(const QString& path, const QByteArray& bytes)
{
    const std::optional<QString> failure = platform::TrySaveFileAtomically(path, bytes);
    // A write that came short without the system's words is said in the window's own.
    if (failure && failure->isEmpty())
        return ViewModelBase::Text(Latin1(WriteIncompleteKey));
    return failure;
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
    try {
        // UTF-8 without a byte-order mark.
        if (const std::optional<QString> failure = WriteAtomically(path, m_panel->ExportAgentText(item).toUtf8())) {
            Say(ViewModelBase::FormatText(Latin1(WriteFailedKey), path, *failure));
            return false;
        }
        Say(ViewModelBase::FormatText(Latin1(ExportedKey), item->Name()));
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
    for (const QChar c : name)
        safe += (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control) ? u'_' : c;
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
        const qsizetype runs = store.LoadAll(item->Id(), HistoryCountLimit).size();
        Say(ViewModelBase::FormatText(Latin1(HistoryCountKey), qint64(runs), item->Name()));
    } catch (...) {
        Fail(std::current_exception());
    }
}

bool AgentsWindowActions::beginAiSettings()
{
    if (!m_panel || m_aiSettingsOpen)
        return false;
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
    if (m_aiSettingsOpen) {
        m_aiSettingsOpen = false;
        Q_EMIT isAiSettingsOpenChanged();
    }
}

bool AgentsWindowActions::fitToWorkingArea(QWindow* window) const
{
    return window != nullptr && FitWindowToWorkingArea(*window);
}

} // namespace vitrine
