#pragma once
// The workspace model as SQL: a statement that creates the model's file as a view over its
// tables, joined as the diagram joins them and filtered by its select/omit rules, a statement
// that labels the view and a comment line naming the key order. The workspace shows it, the
// report prints it, the query templates take its query part as one line, and the operations
// run the view and label statements for an SQL-defined file.
//
//   CREATE OR REPLACE VIEW MYLIB.CUSTLF
//     FOR SYSTEM NAME CUSTLF
//   AS
//   SELECT C.CUSNO, C.NAME, U.NOTE
//     FROM MYLIB.CUSTOMERS C
//    INNER JOIN MYLIB.CUSTNOTES U
//       ON U.CUSNO = C.CUSNO
//    WHERE C.STATUS = 'A';
//
//   LABEL ON TABLE MYLIB.CUSTLF
//     IS 'Customers and notes';
//
//   -- ORDER BY C.CUSNO
//
// Every table gets an alias: its caption when that is an ordinary identifier of at most ten
// characters that no other table took and the statement does not use as a word; otherwise the
// first free letter of its name, then of the alphabet, then A1 to Z9 and beyond, so no two
// tables share one. Names are trimmed and upper-cased; the model must pass HostTextRules
// (HostTextError otherwise), so no name or value can change what the statement does.

#include "ledger/data_source.h"
#include "loupe/loupe_export.h"
#include "loupe/model/workspace_model.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT ModelQueryText {
public:
    // clang-format off
    static constexpr const char* ViewHead       = "CREATE OR REPLACE VIEW ";
    static constexpr const char* SystemNameHead = "  FOR SYSTEM NAME ";
    static constexpr const char* AsLine         = "AS";
    static constexpr const char* SelectHead     = "SELECT ";
    static constexpr const char* ColumnIndent   = "       ";
    static constexpr const char* SelectAll      = "SELECT *";
    static constexpr const char* FromHead       = "  FROM ";
    static constexpr const char* InnerWord      = "INNER";
    static constexpr const char* LeftWord       = "LEFT";
    static constexpr const char* JoinWord       = " JOIN ";
    static constexpr const char* OnHead         = "    ON ";
    static constexpr const char* AndWord        = " AND ";
    static constexpr const char* WhereWord      = " WHERE ";
    static constexpr const char* OrWord         = " OR ";
    static constexpr const char* CaseHead       = " WHERE CASE";
    static constexpr const char* WhenHead       = "         WHEN ";
    static constexpr const char* ThenHead       = "              THEN ";
    static constexpr const char* ElseHead       = "         ELSE ";
    static constexpr const char* CaseTail       = "       END = 1";
    static constexpr const char* LabelHead      = "LABEL ON TABLE ";
    static constexpr const char* LabelOpen      = "  IS '";
    static constexpr const char* LabelClose     = "';";
    static constexpr const char* KeyOrderHead   = "-- ORDER BY ";
    static constexpr const char* DescendingWord = " DESC";
    static constexpr const char* FetchFirst     = " FETCH FIRST ";
    static constexpr const char* RowsOnly       = " ROWS ONLY";
    static constexpr const char* AsWord         = " AS ";
    static constexpr const char* ConcatWord     = " CONCAT ";
    static constexpr const char* SubstringHead  = "SUBSTR(";
    static constexpr const char* ReferenceOpen  = " /* ";
    static constexpr const char* ReferenceClose = " cannot be expressed in an SQL view */";
    // ForTemplate stops at this line as it does at an empty one.
    static constexpr const char* QueryEndLine   = "--END";
    // clang-format on
    static constexpr char16_t Terminator = u';';
    static constexpr int ColumnsPerLine = 3;
    static constexpr int MaxCaptionAliasLength = 10;

    // The statement, the label statement and the key-order line, as lines.
    static QStringList BuildLines(const WorkspaceModel& model);
    // BuildLines joined by line feeds.
    static QString BuildText(const WorkspaceModel& model);
    // The bare query on one line, without view head, label and key order; with a row limit
    // above 0, FETCH FIRST n ROWS ONLY.
    static QString ForTemplate(const WorkspaceModel& model, int rowLimit);
    // The view statement on one line, without its terminator.
    static QString StatementText(const WorkspaceModel& model);
    // LABEL ON TABLE LIB.FILE IS 'text' on one line; the empty text without a description.
    static QString LabelStatement(const WorkspaceModel& model);
    // Each value as text: null empty, numbers, decimals and dates in invariant form, trimmed.
    static QStringList RowCellTexts(const ledger::DataRow& row);

    // The alias of every table node, by identity.
    using AliasMap = QHash<const TableNode*, QString>;
    static AliasMap AssignAliases(const WorkspaceModel& model);
    // The first letter of the name not in used, else of the alphabet, else A1 ... Z9, else T
    // and a number.
    static QString MakeAlias(const QString& tableName, const QSet<QString>& used);
    // Whether a caption, trimmed and upper-cased, can stand as an alias.
    static bool IsCaptionAlias(const QString& caption);

private:
    static QString ColumnExpression(const ModelEntry& entry, const QString& alias);
    static QStringList SelectLines(const WorkspaceModel& model, const AliasMap& aliases);
    static QStringList WhereLines(const WorkspaceModel& model, const AliasMap& aliases);
    static QString StatementCondition(
        const WorkspaceModel& model, const AliasMap& aliases, const EntryGroupList& statement);
    static QString ConditionColumn(const WorkspaceModel& model, const AliasMap& aliases, const QString& fieldName);
};

} // namespace loupe
