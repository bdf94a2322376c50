/*
 * Constructs the plain records that a model document consists of and gives access to two of its
 * lists. The constructors move or copy their arguments into the members without checking or
 * converting them, so absent texts and lists stay absent, and the conversion code supplies the
 * defaults when it builds a model. ModelDocumentDto holds the other records, directly or in lists
 * whose elements may themselves be null.
 */
#include "loupe/document/model_document_dto.h"

namespace loupe {

DocumentSourceDto::DocumentSourceDto(std::optional<QString> name, std::optional<QString> record,
    std::optional<QString> library, std::optional<QString> sourceFile, std::optional<QString> text, bool isSqlView,
    std::optional<DocumentSourceKind> kind)
    : m_name(std::move(name))
    , m_record(std::move(record))
    , m_library(std::move(library))
    , m_sourceFile(std::move(sourceFile))
    , m_text(std::move(text))
    , m_isSqlView(isSqlView)
    , m_kind(std::move(kind))
{
}

ModelOptionsDto::ModelOptionsDto(bool unique, DuplicateKeyOrder duplicates, bool dynamicSelect,
    std::optional<QString> accessPathFile, std::optional<QString> alternateSequence)
    : m_unique(unique)
    , m_duplicates(duplicates)
    , m_dynamicSelect(dynamicSelect)
    , m_accessPathFile(std::move(accessPathFile))
    , m_alternateSequence(std::move(alternateSequence))
{
}

// The label holds the node's caption, the color an index rather than a color value, and
// compactView the node's setting to show selected fields only.
NodeLayoutDto::NodeLayoutDto(std::optional<QString> name, double x, double y, bool isPrimary,
    std::optional<QString> label, qint32 color, bool compactView)
    : m_name(std::move(name))
    , m_x(x)
    , m_y(y)
    , m_isPrimary(isPrimary)
    , m_label(std::move(label))
    , m_color(color)
    , m_compactView(compactView)
{
}

// Left and right are node names, and each text in fields is a pair such as ORDNO=ORDNO. A relation
// without pairs can be held here but is left out when the model is built.
RelationDto::RelationDto(std::optional<QString> left, std::optional<QString> right, std::optional<QStringList> fields,
    RelationKind kind, std::optional<QString> duplicateOrder)
    : m_left(std::move(left))
    , m_right(std::move(right))
    , m_fields(std::move(fields))
    , m_kind(kind)
    , m_duplicateOrder(std::move(duplicateOrder))
{
}

// Seven flags of the same type follow each other, so the compiler accepts them in a wrong order. A
// change here has to be matched in ToFlagsDocument, which passes them by position.
EntryFlagsDto::EntryFlagsDto(
    bool descending, bool absoluteValue, bool isSigned, bool isUnsigned, bool digit, bool zone, bool noAlternate)
    : m_descending(descending)
    , m_absoluteValue(absoluteValue)
    , m_signed(isSigned)
    , m_unsigned(isUnsigned)
    , m_digit(digit)
    , m_zone(zone)
    , m_noAlternate(noAlternate)
{
}

// The meaning of length depends on format: for a substring it is the substring's length, and
// lengthOverride carries the entry's own. Several neighbouring numbers share the type qint32, so
// swapped arguments would compile.
ModelEntryDto::ModelEntryDto(std::optional<QString> table, std::optional<QString> field, bool included,
    std::optional<QString> rename, qint32 keyOrder, bool descending, FieldUsage usage, FormatKind format,
    std::optional<QStringList> formatFields, qint32 start, qint32 length, std::optional<QString> object,
    qint32 reference, std::optional<QString> dataType, qint32 decimals, std::optional<QString> heading,
    std::optional<QString> text, std::optional<EntryFlagsDto> key, std::optional<qint32> lengthOverride)
    : m_table(std::move(table))
    , m_field(std::move(field))
    , m_included(included)
    , m_rename(std::move(rename))
    , m_keyOrder(keyOrder)
    , m_descending(descending)
    , m_usage(usage)
    , m_format(format)
    , m_formatFields(std::move(formatFields))
    , m_start(start)
    , m_length(length)
    , m_object(std::move(object))
    , m_reference(reference)
    , m_dataType(std::move(dataType))
    , m_decimals(decimals)
    , m_heading(std::move(heading))
    , m_text(std::move(text))
    , m_key(std::move(key))
    , m_lengthOverride(std::move(lengthOverride))
{
}

EntryGroupDto::EntryGroupDto(std::optional<QString> field, ConditionKind condKind, std::optional<QString> comparison,
    std::optional<QStringList> values, bool numeric, std::optional<QString> compareField)
    : m_field(std::move(field))
    , m_condKind(condKind)
    , m_comparison(std::move(comparison))
    , m_values(std::move(values))
    , m_numeric(numeric)
    , m_compareField(std::move(compareField))
{
}

// The single-condition arguments, from field to numeric and compareField, stand beside the
// conditions list. ToGroupList looks at isAll first, then at the list, and at the single condition
// last.
EntryGroupListDto::EntryGroupListDto(SelectOmitKind mode, std::optional<QString> field, ConditionKind condKind,
    std::optional<QString> comparison, std::optional<QStringList> values, bool numeric, bool isAll,
    DtoList<EntryGroupDto> conditions, std::optional<QString> compareField)
    : m_mode(mode)
    , m_field(std::move(field))
    , m_condKind(condKind)
    , m_comparison(std::move(comparison))
    , m_values(std::move(values))
    , m_numeric(numeric)
    , m_isAll(isAll)
    , m_conditions(std::move(conditions))
    , m_compareField(std::move(compareField))
{
}

// Zoom and offsets are stored as given, without a range check, and building a model does not read
// them.
ViewStateDto::ViewStateDto(double zoom, double offsetX, double offsetY, bool displayFlag)
    : m_zoom(zoom)
    , m_offsetX(offsetX)
    , m_offsetY(offsetY)
    , m_displayFlag(displayFlag)
{
}

// After the paper come seven neighbouring bool arguments, so callers must keep to this order
// exactly.
ReportOptionsDto::ReportOptionsDto(std::optional<QString> paper, bool landscape, bool fitToPage, bool renderFlag,
    bool fieldsPage, bool listing, bool sqlText, bool findingsReport)
    : m_paper(std::move(paper))
    , m_landscape(landscape)
    , m_fitToPage(fitToPage)
    , m_renderFlag(renderFlag)
    , m_fieldsPage(fieldsPage)
    , m_listing(listing)
    , m_sqlText(sqlText)
    , m_findingsReport(findingsReport)
{
}

// Keys holds one field name per element, while an element of unique is a whole key set joined with
// commas.
TableDefinitionDto::TableDefinitionDto(std::optional<QString> name, std::optional<QString> text,
    std::optional<QStringList> fields, std::optional<QStringList> keys, std::optional<QStringList> unique)
    : m_name(std::move(name))
    , m_text(std::move(text))
    , m_fields(std::move(fields))
    , m_keys(std::move(keys))
    , m_unique(std::move(unique))
{
}

ModelDocumentDto::ModelDocumentDto(qint32 formatVersion, std::optional<QString> origin, std::optional<QString> library,
    std::optional<DocumentSourceDto> source, DtoList<NodeLayoutDto> tables, DtoList<RelationDto> relations,
    DtoList<ModelEntryDto> entries, DtoList<EntryGroupListDto> rules, std::optional<ViewStateDto> view,
    std::optional<ReportOptionsDto> pdf, DtoList<TableDefinitionDto> snapshot, std::optional<ModelOptionsDto> options,
    std::optional<QString> recordText, std::optional<QString> sharedFormat)
    : m_formatVersion(formatVersion)
    , m_origin(std::move(origin))
    , m_library(std::move(library))
    , m_source(std::move(source))
    , m_tables(std::move(tables))
    , m_relations(std::move(relations))
    , m_entries(std::move(entries))
    , m_rules(std::move(rules))
    , m_view(std::move(view))
    , m_pdf(std::move(pdf))
    , m_snapshot(std::move(snapshot))
    , m_options(std::move(options))
    , m_recordText(std::move(recordText))
    , m_sharedFormat(std::move(sharedFormat))
{
}
// Returns a reference to the record's own list, or to a shared empty one when the list is absent,
// so callers can loop without a test. The reference must not outlive the record.
const QList<std::optional<EntryGroupListDto>>& ModelDocumentDto::RulesOrEmpty() const
{
    static const QList<std::optional<EntryGroupListDto>> empty;
    return m_rules ? *m_rules : empty;
}

const QList<std::optional<TableDefinitionDto>>& ModelDocumentDto::SnapshotOrEmpty() const
{
    // Being static, the empty list outlives the call, which a reference to a local list would not.
    static const QList<std::optional<TableDefinitionDto>> empty;
    return m_snapshot ? *m_snapshot : empty;
}

} // namespace loupe
