#pragma once
// The words a speech recognizer should expect for one agent: the names of its tables and
// included columns, their descriptions and value labels, and the agent's hint lines, each
// name once, in that order, at most MaxLength characters.

#include "pilot/agents/agent_definition.h"
#include "pilot/pilot_export.h"

#include <QString>

namespace pilot {

class PILOT_EXPORT RecognitionPromptBuilder {
public:
    static constexpr qsizetype MaxLength = 600;
    static constexpr const char* Separator = ", ";

    // Names trimmed; blank ones and repeats (ignoring case: the first spelling wins) are
    // skipped. Stops at the first name that would pass the length, counting a separator
    // before the first name too, so the text may be empty.
    static QString Build(const AgentDefinition& definition);
};

} // namespace pilot
