#pragma once
// The workspace model in words, for the report page of the workspace, its operations panel
// and the PDF report: the logical file (name, source, record format, description, file
// keywords), its files in join order with the join fields, its keys, the included fields (one
// ModelEntry::Summary each) and the select/omit rules; and one line of counts.
//
// Every line is a message (a key and its arguments): the user interface translates them. An
// empty message is an empty line between the sections. Names, types and DDS keywords are
// arguments, written as the model holds them (invariant numbers).

#include "loupe/loupe_export.h"
#include "loupe/model/workspace_model.h"
#include "platform/localized_message.h"

#include <QList>
#include <QString>

#include <functional>

namespace loupe {

class LOUPE_EXPORT ModelTextReport {
public:
    using MessageRenderer = std::function<QString(const platform::LocalizedMessage&)>;

    // clang-format off
    static constexpr const char* FileKey           = "Model.Report.File";           // {0} LIB/FILE, {1} kind, {2} LIB/SRCFILE
    static constexpr const char* RecordFormatKey   = "Model.Report.RecordFormat";   // {0} format
    static constexpr const char* RecordTextKey     = "Model.Report.RecordText";     // {0} text
    static constexpr const char* SharedFormatKey   = "Model.Report.SharedFormat";   // {0} file
    static constexpr const char* DescriptionKey    = "Model.Report.Description";    // {0} text
    static constexpr const char* KeywordsKey       = "Model.Report.Keywords";       // {0} keywords
    static constexpr const char* FilesKey          = "Model.Report.Files";          // {0} count
    static constexpr const char* FileLineKey       = "Model.Report.FileLine";       // {0} number, {1} LIB/TABLE, {2} text
    static constexpr const char* JoinLineKey       = "Model.Report.JoinLine";       // {0} from, {1} to, {2} kind, {3} pairs
    static constexpr const char* JoinOrderLineKey  = "Model.Report.JoinOrderLine";  // {0}-{3} as above, {4} field
    static constexpr const char* NoJoinKey         = "Model.Report.NoJoin";
    static constexpr const char* KeysKey           = "Model.Report.Keys";           // {0} count
    static constexpr const char* NoKeysKey         = "Model.Report.NoKeys";
    static constexpr const char* SharedKeysKey     = "Model.Report.SharedKeys";     // {0} file
    static constexpr const char* KeyLineKey        = "Model.Report.KeyLine";        // {0} position, {1} name, {2} switches
    static constexpr const char* FieldsKey         = "Model.Report.Fields";         // {0} count
    static constexpr const char* NoFieldsKey       = "Model.Report.NoFields";
    static constexpr const char* FieldLineKey      = "Model.Report.FieldLine";      // {0} summary
    static constexpr const char* RulesKey          = "Model.Report.Rules";
    static constexpr const char* RuleLineKey       = "Model.Report.RuleLine";       // {0} the rule in words
    static constexpr const char* CountsKey         = "Model.Report.Counts";         // {0} tables, {1} relations, {2} fields, {3} keys, {4} rules
    static constexpr const char* KindJoinKey       = "Model.SourceKind.Join";
    static constexpr const char* KindSingleKey     = "Model.SourceKind.SingleFile";
    static constexpr const char* KindAlternateKey  = "Model.SourceKind.SingleFileAlternate";
    static constexpr const char* KindSqlViewKey    = "Model.SourceKind.SqlView";
    static constexpr const char* JoinInnerKey      = "Model.JoinKind.Inner";
    static constexpr const char* JoinLeftOuterKey  = "Model.JoinKind.LeftOuter";
    // clang-format on
    // Between the two fields of a pair and between pairs, in the join lines.
    static constexpr const char* PairJoiner = " = ";
    static constexpr const char* PairSeparator = ", ";

    // The report's lines in order: the file, its files and joins, its keys, its fields, its
    // rules; sections apart by an empty message.
    static QList<platform::LocalizedMessage> BuildFullReport(const WorkspaceModel& model);
    // The lines rendered and joined by line feeds.
    static QString BuildReportText(const WorkspaceModel& model, const MessageRenderer& render);
    // Tables, relations, included fields, keys and rules, in one line.
    static platform::LocalizedMessage BuildSummaryText(const WorkspaceModel& model);

    static platform::LocalizedMessage KindText(DocumentSourceKind kind);
    static platform::LocalizedMessage JoinKindText(RelationKind kind);
};

} // namespace loupe
