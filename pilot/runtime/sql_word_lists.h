#pragma once
// The words of the agents' SQL dialect: the keywords the statement policy reads as grammar,
// the functions a statement may call and the words that stand for built-in values.
//
// The function list holds only functions that compute from their arguments: none reads a
// file or an address, runs a command or reaches outside the query, and none is a routine the
// read-only check forbids. Table functions (TABLE, LATERAL, XMLTABLE, JSON_TABLE, UNNEST) are
// no keywords here: the policy refuses them by name.

#include "pilot/pilot_export.h"

#include <QSet>
#include <QString>

namespace pilot {

class PILOT_EXPORT SqlWordLists {
public:
    // Upper-case words; lookups take upper-case text.
    static const QSet<QString>& Keywords();
    static const QSet<QString>& Functions();
    static const QSet<QString>& ValueWords();
    // Type names a CAST may name.
    static const QSet<QString>& TypeNames();
    // The words that open a table function or a lateral reference.
    static const QSet<QString>& TableFunctionWords();
};

} // namespace pilot
