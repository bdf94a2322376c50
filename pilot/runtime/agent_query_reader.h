#pragma once
// The statement policy's reader: parses an agent statement's tokens into its queries, FROM
// items and scopes, and resolves every name against the agent's tables. Internal to pilot.

#include "pilot/agents/agent_definition.h"
#include "pilot/runtime/sql_token.h"

#include "platform/localized_message.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <list>
#include <optional>

namespace pilot::detail {

// An agent table as the reader looks it up: by LIBRARY/FILE in upper case.
struct AgentTableEntry {
    const AgentTable* table = nullptr;
    QString qualifiedName;
    // Every column the agent lists, by upper-case name.
    QHash<QString, const AgentColumn*> columns;
};
using AgentTableIndex = QHash<QString, AgentTableEntry>;

AgentTableIndex BuildTableIndex(const AgentDefinition& definition);

// A refusal: the first rule the statement breaks.
struct QueryRefusal {
    platform::LocalizedMessage message;
};

struct QueryReading {
    QStringList referencedTables;
    QSet<QString> referencedColumns;
    // The row count the outermost query limits itself to, when it does.
    std::optional<qint64> outerRowLimit;
};

// Throws QueryRefusal. The tokens hold no trailing semicolon.
QueryReading ReadAgentQuery(const QList<SqlToken>& tokens, const AgentTableIndex& index);

// Upper case by the invariant rules, one UTF-16 unit at a time.
QString UpperInvariant(QStringView text);

// An upper-case IBM i system name: 1 to 10 characters, A-Z, $, # or @ first, then also 0-9 and _.
bool IsUpperSystemName(const QString& name);

} // namespace pilot::detail
