#pragma once
// The system prompt of an agent run: who the model is, today's date, the agent's tables,
// relations, guidance and examples, the rules its statements and answers follow, and the
// decision protocol of AgentModelJson. The language text stands before and after the
// sections; only a spoken conversation ends with the chat's language instruction.

#include "pilot/agents/agent_definition.h"
#include "pilot/pilot_export.h"

#include <QDate>
#include <QString>

namespace pilot {

class PILOT_EXPORT AgentPromptBuilder {
public:
    // A null definition is an ArgumentNullError. A blank language code means the agent's.
    static QString BuildSystemPrompt(
        const AgentDefinition* definition, QDate today, bool spoken, const QString& languageCode);
    static QString BuildSystemPrompt(
        const AgentDefinition& definition, QDate today, bool spoken, const QString& languageCode)
    {
        return BuildSystemPrompt(&definition, today, spoken, languageCode);
    }

    static QString LanguageText(const QString& languageCode);
    static QString ColumnKindText(AgentColumnKind kind);
    static QString RelationKindText(AgentRelationKind kind);
    // LIB/FILE as LIB.FILE.
    static QString DottedName(const QString& name);
};

} // namespace pilot
