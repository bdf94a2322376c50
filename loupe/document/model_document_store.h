#pragma once
// Turns a workspace model into the text of a data-model document and back, upgrades
// documents of older formats, and compares the table definitions a document saved with the
// host's current catalogue. Static and without state: it works on texts only and never
// touches a file; the workspace reads and writes the files.
//
// A load never throws: whatever the text holds, it ends in a ModelLoadResult. Records the
// model has no place for are left out and counted (ModelLoadResult::LeftOut and Warning).

#include "loupe/document/model_document_dto.h"
#include "loupe/document/model_load_result.h"
#include "loupe/document/schema_difference.h"
#include "loupe/loupe_export.h"
#include "loupe/model/entry_group.h"
#include "loupe/model/field_definition.h"
#include "loupe/model/relation_link.h"
#include "loupe/model/table_definition.h"
#include "loupe/model/workspace_model.h"

#include <QList>
#include <QString>

#include <optional>

namespace loupe {

class LOUPE_EXPORT ModelDocumentStore {
public:
    // Every document written carries it; a newer one is refused, an older one upgraded.
    static constexpr qint32 CurrentFormatVersion = 3;
    // A text longer than this is refused before it is parsed: documents of real models are a
    // few hundred kilobytes, and the parsed tree takes several times the text.
    static constexpr qsizetype MaxDocumentLength = 32 * 1024 * 1024;

    // No arguments.
    static constexpr const char* EmptyDocumentKey = "Model.Document.Empty";
    // {0} what the reader found wrong.
    static constexpr const char* UnreadableDocumentKey = "Model.Document.Unreadable";
    // {0} the document's version, {1} the newest this program reads.
    static constexpr const char* UnsupportedVersionKey = "Model.Document.UnsupportedVersion";
    // {0} the text's length, {1} the longest read.
    static constexpr const char* DocumentTooLargeKey = "Model.Document.TooLarge";
    // A document within the length may still name more than any model holds, each object of
    // which costs far more than its text: such counts are refused before a model is made.
    static constexpr qsizetype MaxTables = 5000;
    static constexpr qsizetype MaxRelations = 20000;
    static constexpr qsizetype MaxEntries = 200000;
    // {0} the count, {1} the most read; one key per kind of record.
    static constexpr const char* TooManyTablesKey = "Model.Document.TooManyTables";
    static constexpr const char* TooManyRelationsKey = "Model.Document.TooManyRelations";
    static constexpr const char* TooManyEntriesKey = "Model.Document.TooManyEntries";
    // What the reader found wrong is cut to this many characters: it may quote a value of
    // any length.
    static constexpr qsizetype MaxReasonLength = 200;

    // The document text (UTF-8 JSON, two-space indent, no final newline). The context name
    // and library are the caller's texts (none leaves them out); a position, zoom or offset
    // that is not finite is a FormatError.
    static QString Serialize(const WorkspaceModel& model, const std::optional<QString>& contextName,
        const std::optional<QString>& library, const ViewStateDto& view, const ReportOptionsDto& report);
    // The document record Serialize writes.
    static ModelDocumentDto ToDocument(const WorkspaceModel& model, const std::optional<QString>& contextName,
        const std::optional<QString>& library, const ViewStateDto& view, const ReportOptionsDto& report);

    static ModelLoadResult Load(const QString& text);

    // The same record when its version is current or newer; else a copy at the current
    // version whose node colours below 1 become (position mod 8) + 1 and whose source names
    // its kind.
    static ModelDocumentDto Upgrade(const ModelDocumentDto& document);
    // The source's kind; without one, SqlView when the old flag is set, else Join.
    static DocumentSourceKind ResolveSourceKind(const DocumentSourceDto& source);

    // A new model from an upgraded document; what it leaves out is counted into leftOut.
    static WorkspaceModel ToModel(const ModelDocumentDto& document, LeftOutRecords* leftOut = nullptr);
    static TableDefinitionDto ToTableDocument(const TableDefinition& table);
    // Fields numbered from 1 in saved order; a key text split at commas, parts trimmed, empty
    // parts dropped.
    static TableDefinition FromTableDocument(const TableDefinitionDto& record);
    static EntryGroupList ToGroupList(const EntryGroupListDto& record);
    // NAME|TYPE|LENGTH|SCALE; missing parts take the character type, 0 and 0.
    static FieldDefinition ParseField(const QString& text);
    // LEFT=RIGHT at the first equals sign; without one, the whole text on both sides.
    static FieldPair ParsePair(const QString& text);
    // A 32-bit integer with optional blanks around it and a leading sign; 0 for anything else.
    static qint32 ParseNumber(const QString& text);

    // Tables in document order; per table its field differences in saved order, then at most
    // one KeysMissing, which a catalogue that could not read keys never gives.
    static QList<SchemaDifference> FindDifferences(const ModelDocumentDto& document, const TableCatalog& catalog);
};

} // namespace loupe
