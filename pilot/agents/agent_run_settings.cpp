/*
 * Implements the value type for an agent's run choices. The constructor stores numbers as given,
 * so the ranges apply only where Clamped is called, as the file reader does. Clamped works on a
 * copy, which lets one default instance be shared. A new field must also join the comparison, or
 * differing values would count as equal.
 */
#include "pilot/agents/agent_run_settings.h"

#include "pilot/agents/record_support.h"

namespace pilot {

AgentRunSettings::AgentRunSettings(AgentModelProvider provider, AgentModelTier modelTier, qint32 maxSteps,
    qint32 maxRows, qint32 rowsShown, qint32 spareLimit, AgentAnswerMode answerMode, AgentChatMode chatMode,
    QString language)
    : m_provider(provider)
    , m_modelTier(modelTier)
    , m_maxSteps(maxSteps)
    , m_maxRows(maxRows)
    , m_rowsShown(rowsShown)
    , m_spareLimit(spareLimit)
    , m_answerMode(answerMode)
    , m_chatMode(chatMode)
    , m_language(std::move(language))
{
}

const AgentRunSettings& AgentRunSettings::Default()
{
    // Built on the first call, once even if threads race for it; the reference stays valid until
    // the program's statics are destroyed.
    static const AgentRunSettings defaults;
    return defaults;
}

AgentRunSettings AgentRunSettings::Clamped() const
{
    // Starts from a full copy so that the unclamped fields carry over. Limits of 0 steps, 250000
    // rows and 50 shown rows become 1, 100000 and 50.
    auto copy = *this;
    copy.m_maxSteps = MaxStepsRange.Clamp(m_maxSteps);
    copy.m_maxRows = MaxRowsRange.Clamp(m_maxRows);
    copy.m_rowsShown = RowsShownRange.Clamp(m_rowsShown);
    return copy;
}

bool AgentRunSettings::operator==(const AgentRunSettings& other) const
{
    // QString's own == treats null and empty as equal, so the language goes through SameText
    // instead.
    return m_provider == other.m_provider && m_modelTier == other.m_modelTier && m_maxSteps == other.m_maxSteps
        && m_maxRows == other.m_maxRows && m_rowsShown == other.m_rowsShown && m_spareLimit == other.m_spareLimit
        && m_answerMode == other.m_answerMode && m_chatMode == other.m_chatMode
        && detail::SameText(m_language, other.m_language);
}

QString AgentRunSettings::ToString() const
{
    return detail::RecordText("AgentRunSettings")
        .Add("Provider", qint64(m_provider))
        .Add("ModelTier", qint64(m_modelTier))
        .Add("MaxSteps", m_maxSteps)
        .Add("MaxRows", m_maxRows)
        .Add("RowsShown", m_rowsShown)
        .Add("SpareLimit", m_spareLimit)
        .Add("AnswerMode", qint64(m_answerMode))
        .Add("ChatMode", qint64(m_chatMode))
        .Add("Language", m_language)
        .Done();
}

} // namespace pilot
