/*
 * Holds the outcome of one model reply as a value that can be compared and printed. One
 * constructor serves all three kinds and does not check that the texts given fit the kind, so
 * readers go by the kind first. The comparison and the printed text are written out by hand: a new
 * field has to be added to both, or two differing decisions would compare equal.
 */
#include "pilot/runtime/agent_decision.h"

#include "pilot/agents/record_support.h"

namespace pilot {

AgentDecision::AgentDecision(AgentDecisionKind kind, QString statement, QString purpose, QString answer,
    QString displayAnswer, QString finalStatement, std::optional<QList<QString>> notes, QString explanation,
    QString reason, std::optional<QList<QString>> suggestions, QString callId)
    : m_kind(kind)
    , m_statement(std::move(statement))
    , m_purpose(std::move(purpose))
    , m_answer(std::move(answer))
    , m_displayAnswer(std::move(displayAnswer))
    , m_finalStatement(std::move(finalStatement))
    , m_notes(std::move(notes))
    , m_explanation(std::move(explanation))
    , m_reason(std::move(reason))
    , m_suggestions(std::move(suggestions))
    , m_callId(std::move(callId))
{
}

// Gives a caller that only loops over the notes an empty list when there are none; Notes still
// tells an absent list from an empty one.
const QList<QString>& AgentDecision::NoteList() const
{
    return detail::ListOrEmpty(m_notes);
}

const QList<QString>& AgentDecision::SuggestionList() const
{
    return detail::ListOrEmpty(m_suggestions);
}

bool AgentDecision::operator==(const AgentDecision& other) const
{
    using detail::SameText;
    return m_kind == other.m_kind && SameText(m_statement, other.m_statement) && SameText(m_purpose, other.m_purpose)
        && SameText(m_answer, other.m_answer) && SameText(m_displayAnswer, other.m_displayAnswer)
        && SameText(m_finalStatement, other.m_finalStatement) && detail::SameTextList(m_notes, other.m_notes)
        && SameText(m_explanation, other.m_explanation) && SameText(m_reason, other.m_reason)
        && detail::SameTextList(m_suggestions, other.m_suggestions) && SameText(m_callId, other.m_callId);
}

// Adds every field whatever the kind, so those the decision does not carry appear too. The kind
// goes in as its number: 1 for a final answer.
QString AgentDecision::ToString() const
{
    return detail::RecordText("AgentDecision")
        .Add("Kind", qint64(m_kind))
        .Add("Statement", m_statement)
        .Add("Purpose", m_purpose)
        .Add("Answer", m_answer)
        .Add("DisplayAnswer", m_displayAnswer)
        .Add("FinalStatement", m_finalStatement)
        .AddList("Notes", m_notes)
        .Add("Explanation", m_explanation)
        .Add("Reason", m_reason)
        .AddList("Suggestions", m_suggestions)
        .Add("CallId", m_callId)
        .Done();
}

} // namespace pilot
