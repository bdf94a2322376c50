#pragma once
// The decision protocol between an agent and its model: every reply carries one JSON object,
// read here into an AgentDecision, and every decision goes back into the conversation as
// compact JSON whose strings escape everything beyond ASCII and the characters that mark-up
// reads (< > & ' " +), so that a stored turn reads the same wherever it lands.

#include "pilot/pilot_export.h"
#include "pilot/runtime/agent_decision.h"

#include <QString>

namespace pilot {

class PILOT_EXPORT AgentModelJson {
public:
    // The member names and the kind values, as the system prompt teaches them.
    static constexpr const char* KindName = "action";
    static constexpr const char* StatementName = "sql";
    static constexpr const char* PurposeName = "purpose";
    static constexpr const char* AnswerName = "answer";
    static constexpr const char* DisplayAnswerName = "short_answer";
    static constexpr const char* FinalStatementName = "final_sql";
    static constexpr const char* NotesName = "notes";
    static constexpr const char* ExplanationName = "explanation";
    static constexpr const char* ReasonName = "reason";
    static constexpr const char* SuggestionsName = "suggestions";
    static constexpr const char* RunStatementValue = "RUN_SQL";
    static constexpr const char* FinalAnswerValue = "FINAL_ANSWER";
    static constexpr const char* GiveUpValue = "GIVE_UP";

    static constexpr const char* NoObjectKey = "AgentRun.NoObject";
    static constexpr const char* InvalidJsonKey = "AgentRun.InvalidJson";
    static constexpr const char* UnknownKindKey = "AgentRun.UnknownKind";

    // Nesting deeper than this is invalid JSON.
    static constexpr int MaxDepth = 64;
    // Replies are shown cut to this many characters, then marked.
    static constexpr qsizetype PreviewLength = 800;

    // The text from the first { to the last }, read as one object. Raises AgentRunException
    // (no object, invalid JSON, an unknown kind) with the reply's preview as excerpt.
    static AgentDecision ParseDecision(const QString& reply, const QString& callId = QStringLiteral(""));
    static QString WriteDecision(const AgentDecision& decision);
    static QString Preview(const QString& text);
};

} // namespace pilot
