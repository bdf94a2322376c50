// Conversion between the workspace model and the document records, and the text forms that
// some lists of the document use (field pairs, field definitions and keys as single texts).

#include "loupe/document/model_document_store.h"

#include "loupe/model/sql_type_codes.h"
#include "platform/text.h"

#include <QSet>
#include <limits>
#include <unordered_map>

namespace loupe {
namespace {

// These characters are part of the saved format: the writers below join with them and ParsePair,
// ParseField and FromTableDocument split at them. Changing one makes existing documents read
// differently.
constexpr QChar PairSeparator = u'=';
constexpr QChar FieldPartSeparator = u'|';
constexpr QChar KeyFieldSeparator = u',';

// The model's texts are always written: a null text as the empty one.
std::optional<QString> Present(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The loading counterpart of Present: an absent text becomes the empty one, so the model's setters
// and constructors get a plain QString.
QString TextOr(const std::optional<QString>& text)
{
    return text.value_or(QStringLiteral(""));
}

// ---- Saving ----

NodeLayoutDto ToNodeDocument(const TableNode& node)
{
    return NodeLayoutDto(Present(node.Name()), node.X(), node.Y(), node.IsPrimary(), Present(node.Caption()),
        node.ColorIndex(), node.ShowSelectedOnly());
}

// Both ends are saved by node name alone, and ToModel finds them again by that name, so a relation
// can be restored only if its two nodes are saved as well.
RelationDto ToRelationDocument(const RelationLink& relation)
{
    QStringList pairs;
    // The order of the pairs matters: on loading, the first text goes to the constructor of the
    // link and the others are added after it.
    for (const FieldPair& pair : relation.Pairs())
        pairs.append(pair.Left() + PairSeparator + pair.Right());
    return RelationDto(Present(relation.From()->Name()), Present(relation.To()->Name()), pairs, relation.Kind(),
        Present(relation.DuplicateOrder()));
}

EntryFlagsDto ToFlagsDocument(const EntryFlags& flags)
{
    return EntryFlagsDto(flags.Descending(), flags.AbsoluteValue(), flags.Signed(), flags.Unsigned(), flags.Digit(),
        flags.Zone(), flags.NoAlternateSequence());
}

ModelEntryDto ToEntryDocument(const ModelEntry& entry)
{
    const FormatSpec& format = entry.Format();
    const bool substring = format.Kind() == FormatKind::Substring;
    // An empty field list is written as absent, not as an empty list.
    const std::optional<QStringList> formatFields = format.FieldsOrEmpty().isEmpty() ? std::nullopt : format.Fields();
    const QChar dataType = entry.DataType();
    // A null character and a blank both mean that no data type is set and are saved as the empty
    // text; ApplyEntry turns that back into a blank.
    const QString dataTypeText = dataType == QChar() || dataType == u' ' ? QStringLiteral("") : QString(dataType);
    // The substring's own length takes the shared key; the override gets a key of its own.
    const std::optional<qint32> lengthOverride
        = substring && entry.Length() > 0 ? std::optional<qint32>(entry.Length()) : std::nullopt;
    // The length argument has two meanings. A substring of length 5 on an entry of length 10 saves
    // 5 here and 10 as the override; without a substring the entry's own length is saved here and
    // the override stays absent.
    return ModelEntryDto(Present(entry.TableName()), Present(entry.FieldName()), entry.IsIncluded(),
        Present(entry.Name()), entry.KeyPosition(), entry.Descending(), entry.Usage(), format.Kind(), formatFields,
        format.Start(), substring ? format.Length() : entry.Length(), Present(format.ObjectName()),
        entry.JoinReference(), dataTypeText, entry.Decimals(), Present(entry.Heading()), Present(entry.Text()),
        ToFlagsDocument(entry.Flags()), lengthOverride);
}

EntryGroupDto ToConditionDocument(const EntryGroup& condition)
{
    return EntryGroupDto(Present(condition.Field()), condition.Kind(), Present(condition.Operator()),
        condition.ValuesOrEmpty(), condition.IsNumeric(), Present(condition.CompareField()));
}

// The first condition is repeated in the statement's own keys, so that a reader that knows no
// condition list still gets a statement of one condition.
EntryGroupListDto ToStatementDocument(const EntryGroupList& statement)
{
    const std::optional<EntryGroup> first = statement.First();
    QList<std::optional<EntryGroupDto>> conditions;
    for (const EntryGroup& condition : statement.Conditions())
        conditions.append(ToConditionDocument(condition));
    const QString field = first ? first->Field() : QString();
    // A statement without conditions still fills its own keys: empty field, Comparison, EQ, no
    // values. An operator that is empty but not null is kept as it is.
    const QString op = first && !first->Operator().isNull() ? first->Operator() : QStringLiteral("EQ");
    return EntryGroupListDto(statement.Kind(), Present(field), first ? first->Kind() : ConditionKind::Comparison, op,
        first ? first->ValuesOrEmpty() : QStringList(), first && first->IsNumeric(), statement.IsAll(), conditions,
        Present(first ? first->CompareField() : QString()));
}

ModelOptionsDto ToOptionsDocument(const ModelOptions& options)
{
    return ModelOptionsDto(options.Unique(), options.DuplicateOrder(), options.DynamicSelect(),
        Present(options.AccessPathReference()), Present(options.AlternateSequence()));
}

DocumentSourceDto ToSourceDocument(const DocumentSource& source)
{
    // The kind is saved twice, as a yes or no for an SQL view and as the kind itself; on loading,
    // ResolveSourceKind gets the whole record and settles which kind applies.
    return DocumentSourceDto(Present(source.Name()), Present(source.Format()), Present(source.Library()),
        Present(source.SourceFile()), Present(source.Text()), source.Kind() == DocumentSourceKind::SqlView,
        source.Kind());
}

// ---- Loading ----

using NodeMap
    = std::unordered_map<QString, TableNodePtr, platform::OrdinalIgnoreCaseHash, platform::OrdinalIgnoreCaseEqual>;

// Looks a node up ignoring case. An absent name and an unknown name both give null, so callers
// need just one test before they leave a record out.
TableNodePtr Find(const NodeMap& nodes, const std::optional<QString>& name)
{
    if (!name)
        return nullptr;
    const auto it = nodes.find(*name);
    return it == nodes.end() ? nullptr : it->second;
}

// The descending flag is saved both in the entry record and in its key part. When the key part is
// present, its value counts; without it, the entry's flag is the one that is taken over and the
// rest stay as EntryFlags() sets them.
EntryFlags ToFlags(const ModelEntryDto& record)
{
    if (!record.Key())
        return EntryFlags().WithDescending(record.Descending());
    const EntryFlagsDto& f = *record.Key();
    return EntryFlags(
        f.Descending(), f.AbsoluteValue(), f.Signed(), f.Unsigned(), f.Digit(), f.Zone(), f.NoAlternate());
}

void ApplyEntry(ModelEntry& entry, const ModelEntryDto& record)
{
    entry.SetIsIncluded(record.Included());
    entry.SetName(TextOr(record.Rename()));
    entry.SetKeyPosition(record.KeyOrder());
    entry.SetFlags(ToFlags(record));
    entry.SetUsage(record.Usage());
    // For the kind None the record's format fields, start and object are ignored, so leftovers in
    // a document cannot reach the model.
    if (record.Format() == FormatKind::None)
        entry.SetFormat(FormatSpec::Default());
    else
        entry.SetFormat(FormatSpec(
            record.Format(), record.FormatFields(), record.Start(), record.Length(), TextOr(record.Object())));
    entry.SetJoinReference(record.Reference());
    // Reverses the choice made in ToEntryDocument. A substring record with length 5 and override
    // 10 gives the entry 10; without the override the entry gets 0, because the 5 belongs to the
    // substring.
    if (record.LengthOverride())
        entry.SetLength(*record.LengthOverride());
    else
        entry.SetLength(record.Format() == FormatKind::Substring ? 0 : record.Length());
    // Just the first character counts; a longer text is cut to it without a message.
    const QString dataType = TextOr(record.DataType());
    entry.SetDataType(dataType.isEmpty() ? QChar(u' ') : dataType.front());
    entry.SetDecimals(record.Decimals());
    entry.SetHeading(TextOr(record.Heading()));
    entry.SetText(TextOr(record.Text()));
}

EntryGroup ToCondition(const EntryGroupDto& record)
{
    return EntryGroup(TextOr(record.Field()), record.CondKind(), TextOr(record.Comparison()), record.Values(),
        record.Numeric(), TextOr(record.CompareField()));
}

} // namespace

// Each node writes two records, its layout and the definition of the table behind it. ToModel
// joins the two by name and so rebuilds the fields from the document itself. The view and report
// records pass through unchanged.
ModelDocumentDto ModelDocumentStore::ToDocument(const WorkspaceModel& model, const std::optional<QString>& contextName,
    const std::optional<QString>& library, const ViewStateDto& view, const ReportOptionsDto& report)
{
    QList<std::optional<NodeLayoutDto>> tables;
    QList<std::optional<TableDefinitionDto>> snapshot;
    for (const TableNodePtr& node : model.Tables()) {
        tables.append(ToNodeDocument(*node));
        snapshot.append(ToTableDocument(node->Table()));
    }
    QList<std::optional<RelationDto>> relations;
    for (const RelationLinkPtr& relation : model.Relations())
        relations.append(ToRelationDocument(*relation));
    QList<std::optional<ModelEntryDto>> entries;
    for (const ModelEntryPtr& entry : model.Entries())
        entries.append(ToEntryDocument(*entry));
    QList<std::optional<EntryGroupListDto>> rules;
    for (const EntryGroupList& statement : model.GroupListsOrEmpty())
        rules.append(ToStatementDocument(statement));
    return ModelDocumentDto(CurrentFormatVersion, contextName, library, ToSourceDocument(model.Source()), tables,
        relations, entries, rules, view, report, snapshot, ToOptionsDocument(model.Options()),
        Present(model.RecordText()), Present(model.SharedFormat()));
}

// Duplicate table and node records (two nodes over one table save both) are not an error: the
// first of a name is used and later node records of that name are left out.
WorkspaceModel ModelDocumentStore::ToModel(const ModelDocumentDto& document, LeftOutRecords* leftOut)
{
    // Nodes are read first, because relations and entries find their nodes by name in nodeMap.
    // Node, relation and entry records that cannot be used are counted; null records are skipped
    // without being counted.
    LeftOutRecords counts;

    // Holds pointers into the document's snapshot list rather than copies. That works because the
    // document is not changed and outlives this call.
    std::unordered_map<QString, const TableDefinitionDto*, platform::OrdinalIgnoreCaseHash,
        platform::OrdinalIgnoreCaseEqual>
        savedTables;
    for (const std::optional<TableDefinitionDto>& table : document.SnapshotOrEmpty()) {
        // emplace leaves an existing key alone, so the first definition of a name stays, whatever
        // the case of a later one.
        if (table && table->Name())
            savedTables.emplace(*table->Name(), &*table);
    }

    NodeMap nodeMap;
    QList<TableNodePtr> nodes;
    for (const std::optional<NodeLayoutDto>& record :
        document.Tables().value_or(QList<std::optional<NodeLayoutDto>>())) {
        if (!record)
            continue;
        const QString name = TextOr(record->Name());
        if (platform::IsNullOrWhiteSpace(name) || nodeMap.count(name) > 0) {
            ++counts.Nodes;
            continue;
        }
        const auto saved = savedTables.find(name);
        // A node without a saved definition is still loaded, over a table that has a name but no
        // fields. Entry records for it then find no field and are counted as left out.
        const TableDefinition table
            = saved != savedTables.end() ? FromTableDocument(*saved->second) : TableDefinition(name, {}, {});
        auto node = std::make_shared<TableNode>(table, record->X(), record->Y());
        node->SetIsPrimary(record->IsPrimary());
        node->SetCaption(TextOr(record->Label()));
        node->SetColorIndex(record->Color());
        node->SetShowSelectedOnly(record->CompactView());
        nodeMap.emplace(name, node);
        nodes.append(node);
    }

    QList<RelationLinkPtr> relations;
    for (const std::optional<RelationDto>& record :
        document.Relations().value_or(QList<std::optional<RelationDto>>())) {
        if (!record)
            continue;
        const TableNodePtr from = Find(nodeMap, record->Left());
        const TableNodePtr to = Find(nodeMap, record->Right());
        const QStringList pairs = record->Fields().value_or(QStringList());
        // A link needs two nodes and a first pair to be constructed, so a relation whose table was
        // left out above, or one without pairs, is dropped.
        if (!from || !to || pairs.isEmpty()) {
            ++counts.Relations;
            continue;
        }
        auto relation = std::make_shared<RelationLink>(from, to, ParsePair(pairs.front()));
        relation->SetKind(record->Kind());
        // Starts at 1 because the first pair was given to the constructor.
        for (qsizetype i = 1; i < pairs.size(); ++i)
            relation->AddFieldPair(ParsePair(pairs[i]));
        relation->SetDuplicateOrder(TextOr(record->DuplicateOrder()));
        relations.append(relation);
    }

    QList<ModelEntryPtr> entries;
    // The fields that already have an entry, by node and field name. The raw node pointers stay
    // valid because nodeMap and nodes own the nodes until the function ends.
    QSet<QPair<const TableNode*, QString>> placed;
    for (const std::optional<ModelEntryDto>& record :
        document.Entries().value_or(QList<std::optional<ModelEntryDto>>())) {
        if (!record)
            continue;
        const TableNodePtr node = Find(nodeMap, record->Table());
        const std::optional<FieldDefinition> field
            = node ? node->Table().FindField(TextOr(record->Field())) : std::nullopt;
        if (!field) {
            ++counts.Entries;
            continue;
        }
        // The name comes from the definition that was found, not from the record, and is
        // upper-cased, so records that differ only in case count as the same field. The first one
        // is used.
        const QPair<const TableNode*, QString> key(node.get(), platform::ToUpperInvariant(field->Name()));
        if (placed.contains(key)) {
            ++counts.Entries;
            continue;
        }
        placed.insert(key);
        auto entry = std::make_shared<ModelEntry>(node, *field);
        ApplyEntry(*entry, *record);
        entries.append(entry);
    }

    const std::optional<DocumentSourceDto>& saved = document.Source();
    const DocumentSource source = saved
        ? DocumentSource(TextOr(saved->Name()), TextOr(saved->Record()), TextOr(saved->Library()),
            TextOr(saved->SourceFile()), TextOr(saved->Text()), ResolveSourceKind(*saved))
        : DocumentSource();

    QList<EntryGroupList> statements;
    // Statements are not counted in counts: a null record is skipped, and the others are converted
    // even when their conditions are incomplete.
    for (const std::optional<EntryGroupListDto>& record : document.RulesOrEmpty()) {
        if (record)
            statements.append(ToGroupList(*record));
    }

    const std::optional<ModelOptionsDto>& options = document.Options();
    const ModelOptions modelOptions = options
        ? ModelOptions(options->Unique(), options->Duplicates(), options->DynamicSelect(),
            TextOr(options->AccessPathFile()), TextOr(options->AlternateSequence()))
        : ModelOptions::Default();

    // The caller's counts are replaced as a whole, not added to; a null pointer means that the
    // caller does not want them.
    if (leftOut)
        *leftOut = counts;
    return WorkspaceModel(source, nodes, relations, entries, statements)
        .WithLibrary(TextOr(document.Library()))
        .WithOptions(modelOptions)
        .WithRecordText(TextOr(document.RecordText()))
        .WithSharedFormat(TextOr(document.SharedFormat()));
}

// A field CUSNO of type P, length 7 and scale 0 becomes CUSNO|P|7|0, and a key set of ORDNO and
// LINNO becomes ORDNO,LINNO. Field positions are not written; FromTableDocument numbers the fields
// again by their order.
TableDefinitionDto ModelDocumentStore::ToTableDocument(const TableDefinition& table)
{
    QStringList fields;
    for (const FieldDefinition& field : table.Fields())
        fields.append(field.Name() + FieldPartSeparator + field.Type() + FieldPartSeparator
            + QString::number(field.Length()) + FieldPartSeparator + QString::number(field.Scale()));
    // Absent key sets stay absent, while an empty list is written as an empty list.
    // FromTableDocument keeps the same distinction.
    std::optional<QStringList> keySets;
    if (table.KeySets()) {
        keySets = QStringList();
        for (const TableDefinition::KeySet& key : *table.KeySets())
            keySets->append(key.join(KeyFieldSeparator));
    }
    return TableDefinitionDto(Present(table.Name()), Present(table.Text()), fields, table.KeyFieldsOrEmpty(), keySets);
}

TableDefinition ModelDocumentStore::FromTableDocument(const TableDefinitionDto& record)
{
    QList<FieldDefinition> fields;
    const QStringList texts = record.Fields().value_or(QStringList());
    for (qsizetype i = 0; i < texts.size(); ++i)
        fields.append(ParseField(texts[i]).WithPosition(int(i) + 1));
    std::optional<QList<TableDefinition::KeySet>> keySets;
    if (record.Unique()) {
        keySets.emplace();
        for (const QString& text : *record.Unique()) {
            TableDefinition::KeySet key;
            // Names are trimmed and empty ones dropped, so "A, ,B" gives A and B. A text without
            // names still adds an empty key set.
            for (const QString& part : text.split(KeyFieldSeparator)) {
                const QString name = part.trimmed();
                if (!name.isEmpty())
                    key.append(name);
            }
            keySets->append(key);
        }
    }
    return TableDefinition(TextOr(record.Name()), TextOr(record.Text()), fields, record.Keys(), keySets);
}

EntryGroupList ModelDocumentStore::ToGroupList(const EntryGroupListDto& record)
{
    // ALL takes no conditions; a document that gives it some anyway is read as ALL, as the
    // source it describes would be written.
    if (record.IsAll())
        return EntryGroupList::CreateAll(record.Mode());
    QList<EntryGroup> conditions;
    for (const std::optional<EntryGroupDto>& condition :
        record.Conditions().value_or(QList<std::optional<EntryGroupDto>>())) {
        if (condition)
            conditions.append(ToCondition(*condition));
    }
    // Covers a record without a condition list, and one whose list holds nothing but null records:
    // the single condition is then read from the statement's own keys, which ToStatementDocument
    // fills from the first condition.
    if (conditions.isEmpty())
        conditions.append(EntryGroup(TextOr(record.Field()), record.CondKind(), TextOr(record.Comparison()),
            record.Values(), record.Numeric(), TextOr(record.CompareField())));
    return EntryGroupList(record.Mode(), conditions);
}

// Missing parts get defaults: CUSNO alone is a field of the type that stands for CHARACTER, with
// length 0 and scale 0. Parts after the fourth are ignored. The position 0 set here is replaced by
// FromTableDocument.
FieldDefinition ModelDocumentStore::ParseField(const QString& text)
{
    const QStringList parts = text.split(FieldPartSeparator);
    const QString name = parts.value(0, QStringLiteral(""));
    const QString type = parts.size() >= 2 ? parts[1] : SqlTypeCodes::ToDdsType(QStringLiteral("CHARACTER"));
    const qint32 length = parts.size() >= 3 ? ParseNumber(parts[2]) : 0;
    const qint32 scale = parts.size() >= 4 ? ParseNumber(parts[3]) : 0;
    return FieldDefinition(name, type, length, scale, QStringLiteral(""), 0);
}

// Splits at the first separator, so A=B=C gives A and B=C. A text without one, such as ORDNO,
// pairs the field with the field of the same name.
FieldPair ModelDocumentStore::ParsePair(const QString& text)
{
    const qsizetype at = text.indexOf(PairSeparator);
    if (at < 0)
        return FieldPair(text, text);
    return FieldPair(text.left(at), text.mid(at + 1));
}

// White space as the invariant integer parse allows it around the number: tab to carriage
// return and the blank.
qint32 ModelDocumentStore::ParseNumber(const QString& text)
{
    const auto isWhite = [](QChar c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhite(text[begin]))
        ++begin;
    while (end > begin && isWhite(text[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (text[begin] == u'+' || text[begin] == u'-')) {
        negative = text[begin] == u'-';
        ++begin;
    }
    // An empty text, white space alone and a lone sign all read as 0.
    if (begin == end)
        return 0;
    qint64 value = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const QChar c = text[i];
        // One character other than 0 to 9 makes the whole text 0: "12A" gives 0, not 12.
        if (c < u'0' || c > u'9')
            return 0;
        value = value * 10 + (c.unicode() - u'0');
        // Checking after each digit keeps the 64-bit value from overflowing however long the text
        // is. The limit is one above the largest qint32 so that 2147483648 gets through for a
        // minus sign, which makes it the smallest qint32.
        if (value > qint64(std::numeric_limits<qint32>::max()) + 1)
            return 0;
    }
    if (negative)
        value = -value;
    // Without a minus sign 2147483648 is still one too large and gives 0 here.
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return 0;
    return qint32(value);
}

} // namespace loupe
