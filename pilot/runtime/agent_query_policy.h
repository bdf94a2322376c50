#pragma once
// The gate between a model's SQL and the database: a statement runs only when it is a plain
// read that names nothing but the agent's own tables and included columns, in a dialect the
// policy reads the way every engine does. The model's statements are outside input (host data
// flows back into the conversation and can steer the model), so the policy parses rather than
// matches: every FROM item is a qualified agent table, a derived table or a WITH name; every
// column resolves against the tables in its scope; names made with AS qualify nothing; a
// marked column reaches the result only as a bare column of the outermost select list, where
// the formatter masks it by name, and nothing orders, filters, groups or counts by it.
//
//   const AgentQueryCheck check = AgentQueryPolicy::Check(definition, statement, rowLimit, dialect);
//   if (check.Allowed()) co_await executor.ExecuteAsync(check.Statement(), rowLimit, token);
//
// Anything the policy does not read is refused; the model gets the message key and tries again.

#include "pilot/agents/agent_definition.h"
#include "pilot/pilot_export.h"
#include "pilot/runtime/agent_query_check.h"
#include "pilot/runtime/sql_token.h"

#include "ledger/sql_dialect.h"

#include <QList>
#include <QString>

namespace pilot {

class PILOT_EXPORT AgentQueryPolicy {
public:
    // clang-format off
    static constexpr const char* NotReadOnlyKey        = "AgentQuery.NotReadOnly";
    static constexpr const char* EmptyStatementKey     = "AgentQuery.EmptyStatement";
    static constexpr const char* NoAgentTableKey       = "AgentQuery.NoAgentTable";
    static constexpr const char* SchemaRequiredKey     = "AgentQuery.SchemaRequired";
    static constexpr const char* TableNotAvailableKey  = "AgentQuery.TableNotAvailable";
    static constexpr const char* StarKey               = "AgentQuery.Star";
    static constexpr const char* FunctionNotAllowedKey = "AgentQuery.FunctionNotAllowed";
    static constexpr const char* ColumnNotInTableKey   = "AgentQuery.ColumnNotInTable";
    static constexpr const char* QualifierNotFoundKey  = "AgentQuery.QualifierNotFound";
    static constexpr const char* ColumnNotFoundKey     = "AgentQuery.ColumnNotFound";
    // Refusals of the hardened reading.
    static constexpr const char* CommentKey            = "AgentQuery.Comment";
    static constexpr const char* ControlCharacterKey   = "AgentQuery.ControlCharacter";
    static constexpr const char* ForeignQuotingKey     = "AgentQuery.ForeignQuoting";
    static constexpr const char* UnclosedKey           = "AgentQuery.Unclosed";
    static constexpr const char* AmbiguousTextKey      = "AgentQuery.AmbiguousText";
    static constexpr const char* QuotedNameKey         = "AgentQuery.QuotedName";
    static constexpr const char* TableFunctionKey      = "AgentQuery.TableFunction";
    static constexpr const char* NaturalJoinKey        = "AgentQuery.NaturalJoin";
    static constexpr const char* UsingColumnKey        = "AgentQuery.UsingColumn";
    static constexpr const char* DuplicateNameKey      = "AgentQuery.DuplicateName";
    static constexpr const char* MarkedColumnKey       = "AgentQuery.MarkedColumn";
    static constexpr const char* RowLimitKey           = "AgentQuery.RowLimit";
    static constexpr const char* UnsupportedKey        = "AgentQuery.Unsupported";
    static constexpr const char* TooDeepKey            = "AgentQuery.TooDeep";
    static constexpr const char* TooLongKey            = "AgentQuery.TooLong";
    // clang-format on

    // The reader descends once per parenthesis: deeper statements are refused before it reads
    // them, so no statement can exhaust its stack. No query a model writes nests this deep.
    static constexpr int MaxNesting = 32;
    // A statement longer than this is refused unread: it bounds the policy's work, and no
    // query a model needs comes near it.
    static constexpr qsizetype MaxStatementLength = 64 * 1024;

    // The definition is required (ArgumentNullError). The statement is read as the engine of
    // the dialect reads it (every engine for SqlDialect::Any); rowLimit 0 or below adds no
    // fetch clause.
    static AgentQueryCheck Check(const AgentDefinition* definition, const QString& statement, qint32 rowLimit,
        ledger::SqlDialect dialect = ledger::SqlDialect::Any);
    static AgentQueryCheck Check(const AgentDefinition& definition, const QString& statement, qint32 rowLimit,
        ledger::SqlDialect dialect = ledger::SqlDialect::Any)
    {
        return Check(&definition, statement, rowLimit, dialect);
    }

    // The statement without trailing blanks and semicolons, with FETCH FIRST n ROWS ONLY
    // before its trailing FOR READ ONLY, OPTIMIZE FOR or isolation clause, unless the
    // outermost query already limits its rows. The tokens are the statement's.
    static QString ApplyRowLimit(const QString& statement, const QList<SqlToken>& tokens, qint32 rowLimit);
};

} // namespace pilot
