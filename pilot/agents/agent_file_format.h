#pragma once
// The JSON text of one agent: an envelope with a format version and the definition.
//
// Every record is one object whose properties are its stored fields in declared order, named
// in camel case; absent texts, lists and run settings are left out, numbers, flags,
// enumerations (as numbers) and date-times (ISO 8601 with the offset) are always written.
// Reading is strict: a property of the wrong kind, a number beyond 32 bits, broken syntax or
// trailing text make the file unreadable; a missing property takes its field's default, a
// null text, list or object reads as absent, unknown properties are skipped.

#include "pilot/agents/agent_definition.h"
#include "pilot/pilot_export.h"

#include "platform/localized_message.h"

#include <QString>

#include <optional>

namespace pilot {

// What a file holds: the format version (0 when missing) and the definition (absent when
// missing or null).
class PILOT_EXPORT AgentDocument {
public:
    AgentDocument(qint32 formatVersion, std::optional<AgentDefinition> agent);

    qint32 FormatVersion() const { return m_formatVersion; }
    const std::optional<AgentDefinition>& Agent() const { return m_agent; }

    bool operator==(const AgentDocument& other) const = default;

private:
    qint32 m_formatVersion;
    std::optional<AgentDefinition> m_agent;
};

// A definition read from a text, or why there is none.
class PILOT_EXPORT AgentLoadResult {
public:
    static AgentLoadResult Success(AgentDefinition agent);
    static AgentLoadResult Failure(platform::LocalizedMessage error);

    bool Succeeded() const { return m_succeeded; }
    const std::optional<AgentDefinition>& Agent() const { return m_agent; }
    // LocalizedMessage::Empty() on success.
    const platform::LocalizedMessage& Error() const { return m_error; }

    bool operator==(const AgentLoadResult& other) const = default;
    QString ToString() const;

private:
    AgentLoadResult(bool succeeded, std::optional<AgentDefinition> agent, platform::LocalizedMessage error);

    bool m_succeeded;
    std::optional<AgentDefinition> m_agent;
    platform::LocalizedMessage m_error;
};

class PILOT_EXPORT AgentFileFormat {
public:
    static constexpr qint32 CurrentVersion = 1;

    static constexpr const char* FileEmptyKey = "Agents.FileEmpty";
    // One argument: the reader's description of the fault, empty when the text holds no agent.
    static constexpr const char* FileUnreadableKey = "Agents.FileUnreadable";
    // Two arguments: the file's version and the newest this program reads.
    static constexpr const char* VersionUnsupportedKey = "Agents.VersionUnsupported";

    // Indented JSON of the document (CurrentVersion, definition); the definition is not
    // validated.
    static QString Serialize(const AgentDefinition& definition);
    // Never throws for bad content. A file of any version up to CurrentVersion is read; its
    // run limits are held to the ranges the editor keeps (AgentRunSettings::Clamped).
    static AgentLoadResult Parse(const QString& text);
};

} // namespace pilot
