#pragma once
// Writes a statement's result as the observation the model reads: the columns, the row count,
// at most RowsShown rows and statistics of the numeric columns over every row read. The one
// place where the agent's answer mode and its marked columns decide what the model sees: a
// marked column's values are masked wherever a result column carries its name, and in privacy
// mode no value reaches the model at all.

#include "pilot/agents/agent_definition.h"
#include "pilot/pilot_export.h"
#include "pilot/runtime/query_result_table.h"

#include "platform/decimal.h"

#include <QSet>
#include <QString>

#include <optional>

namespace pilot {

class PILOT_EXPORT QueryResultFormatter {
public:
    // A value is cut to this many characters, then marked.
    static constexpr qsizetype MaxValueLength = 60;
    static constexpr const char* MaskText = "[hidden]";
    // Dates as the prompt's date line writes them.
    static constexpr const char* DateFormat = "yyyy-MM-dd";

    // Null arguments are ArgumentNullErrors.
    static QString Format(const AgentDefinition* definition, const QueryResultTable* table);
    static QString Format(const AgentDefinition& definition, const QueryResultTable& table)
    {
        return Format(&definition, &table);
    }

    // Upper-case names of the marked included columns of all the agent's tables.
    static QSet<QString> SensitiveColumns(const AgentDefinition& definition);
    // One line, trimmed, at most MaxValueLength characters and the mark.
    static QString FormatValue(const ledger::DataValue& value);
    static std::optional<platform::Decimal> TryGetNumber(const ledger::DataValue& value);
};

} // namespace pilot
