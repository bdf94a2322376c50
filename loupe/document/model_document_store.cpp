#include "loupe/document/model_document_store.h"

#include "loupe/model/sql_type_codes.h"

#include "loupe/document/model_document_json_context.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <exception>

namespace loupe {

using platform::LocalizedMessage;

namespace {

// The ellipsis is added after the cut, so a shortened reason is one character longer than
// MaxReasonLength.
ModelLoadResult Unreadable(const QString& reason)
{
    const QString shown = reason.size() > ModelDocumentStore::MaxReasonLength
        ? reason.left(ModelDocumentStore::MaxReasonLength) + QStringLiteral("\u2026")
        : reason;
    return ModelLoadResult::Failure(
        LocalizedMessage::Create(QString::fromLatin1(ModelDocumentStore::UnreadableDocumentKey), {shown}));
}

// An absent list counts as 0; absent elements inside a list are counted like the others.
template <typename T>
qsizetype CountOf(const DtoList<T>& list)
{
    return list ? list->size() : 0;
}

// The first count past its bound, as the failure to report; none when all are within.
std::optional<ModelLoadResult> TooMany(const ModelDocumentDto& document)
{
    // The order decides which excess is reported: with too many tables and too many entries, the
    // message is about the tables.
    const struct {
        qsizetype count;
        qsizetype most;
        const char* key;
    } counts[] = {
        {CountOf(document.Tables()), ModelDocumentStore::MaxTables, ModelDocumentStore::TooManyTablesKey},
        {CountOf(document.Relations()), ModelDocumentStore::MaxRelations, ModelDocumentStore::TooManyRelationsKey},
        {CountOf(document.Entries()), ModelDocumentStore::MaxEntries, ModelDocumentStore::TooManyEntriesKey},
    };
    for (const auto& c : counts) {
        // A count equal to its bound is still accepted. The message receives the actual count
        // first and the bound second.
        if (c.count > c.most)
            return ModelLoadResult::Failure(
                LocalizedMessage::Create(QString::fromLatin1(c.key), {qint64(c.count), qint64(c.most)}));
    }
    return std::nullopt;
}

// Handles only the FormatError from reading the JSON itself; whatever else is thrown goes on to
// Load().
ModelLoadResult LoadChecked(const QString& text)
{
    if (platform::IsNullOrWhiteSpace(text))
        return ModelLoadResult::Failure(
            LocalizedMessage::Create(QString::fromLatin1(ModelDocumentStore::EmptyDocumentKey)));
    // Measured in UTF-16 units and before the conversion to UTF-8, so a text that is too long is
    // never parsed.
    if (text.size() > ModelDocumentStore::MaxDocumentLength)
        return ModelLoadResult::Failure(
            LocalizedMessage::Create(QString::fromLatin1(ModelDocumentStore::DocumentTooLargeKey),
                {qint64(text.size()), qint64(ModelDocumentStore::MaxDocumentLength)}));

    std::optional<ModelDocumentDto> document;
    try {
        document = ModelDocumentJsonContext::Default().Read(text.toUtf8());
    } catch (const platform::FormatError& e) {
        return Unreadable(e.Message());
    }
    // The text was the JSON value null, which is reported in the same way as a blank text.
    if (!document)
        return ModelLoadResult::Failure(
            LocalizedMessage::Create(QString::fromLatin1(ModelDocumentStore::EmptyDocumentKey)));
    if (std::optional<ModelLoadResult> refused = TooMany(*document))
        return std::move(*refused);
    // Upgrade() returns a newer document unchanged, and ToModel would then take it for the current
    // format, so it has to be refused before that.
    if (document->FormatVersion() > ModelDocumentStore::CurrentFormatVersion)
        return ModelLoadResult::Failure(
            LocalizedMessage::Create(QString::fromLatin1(ModelDocumentStore::UnsupportedVersionKey),
                {document->FormatVersion(), ModelDocumentStore::CurrentFormatVersion}));

    // Asked of the document as it was read, because the upgraded copy already carries the current
    // version.
    const bool wasUpgraded = document->FormatVersion() < ModelDocumentStore::CurrentFormatVersion;
    ModelDocumentDto upgraded = ModelDocumentStore::Upgrade(*document);
    LeftOutRecords leftOut;
    WorkspaceModel model = ModelDocumentStore::ToModel(upgraded, &leftOut);
    // The upgraded document is moved only here, after ToModel has read it.
    return ModelLoadResult(std::move(model), std::nullopt, std::move(upgraded), wasUpgraded, leftOut);
}

} // namespace

// A number that is not finite makes Write() throw a FormatError, which is not caught here, so
// callers have to expect it.
QString ModelDocumentStore::Serialize(const WorkspaceModel& model, const std::optional<QString>& contextName,
    const std::optional<QString>& library, const ViewStateDto& view, const ReportOptionsDto& report)
{
    const QByteArray text
        = ModelDocumentJsonContext::Default().Write(ToDocument(model, contextName, library, view, report));
    return QString::fromUtf8(text);
}

// Whatever goes wrong after the text was read (a fault of ours, memory running out) still ends
// in a result: the caller keeps its file and tells the user.
ModelLoadResult ModelDocumentStore::Load(const QString& text)
{
    // The handlers go from the specific to the general: platform::Error has a ready message,
    // std::exception only the bytes of what(), and for anything else no reason can be given.
    try {
        return LoadChecked(text);
    } catch (const platform::Error& e) {
        return Unreadable(e.Message());
    } catch (const std::exception& e) {
        return Unreadable(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return Unreadable(QStringLiteral(""));
    }
}

// Works on copies and leaves its argument as it was. Documents at or above the current version
// come back unchanged, so a second call has no effect.
ModelDocumentDto ModelDocumentStore::Upgrade(const ModelDocumentDto& document)
{
    if (document.FormatVersion() >= CurrentFormatVersion)
        return document;
    DtoList<NodeLayoutDto> tables = document.Tables();
    if (tables) {
        for (qsizetype i = 0; i < tables->size(); ++i) {
            std::optional<NodeLayoutDto>& node = (*tables)[i];
            // Colors follow the list position in cycles of eight: index 0 gets 1, index 7 gets 8
            // and index 8 gets 1 again. Absent nodes are skipped but still use up their position.
            if (node && node->Color() < 1)
                node = node->WithColor(qint32(i % 8) + 1);
        }
    }
    std::optional<DocumentSourceDto> source = document.Source();
    // Writes the derived kind into the source, so that it is stated from then on.
    if (source)
        source = source->WithKind(ResolveSourceKind(*source));
    return document.WithFormatVersion(CurrentFormatVersion).WithTables(std::move(tables)).WithSource(std::move(source));
}

// A stated kind wins even where IsSqlView says otherwise; the flag is used only when there is
// none.
DocumentSourceKind ModelDocumentStore::ResolveSourceKind(const DocumentSourceDto& source)
{
    if (source.Kind())
        return *source.Kind();
    return source.IsSqlView() ? DocumentSourceKind::SqlView : DocumentSourceKind::Join;
}

// Goes from the saved tables to the catalog, so tables or fields that exist only in the catalog
// are not reported. The differences follow the order of the snapshot.
QList<SchemaDifference> ModelDocumentStore::FindDifferences(
    const ModelDocumentDto& document, const TableCatalog& catalog)
{
    QList<SchemaDifference> differences;
    for (const std::optional<TableDefinitionDto>& saved : document.SnapshotOrEmpty()) {
        if (!saved)
            continue;
        const QString tableName = saved->Name().value_or(QStringLiteral(""));
        const std::optional<TableDefinition> current = catalog.FindTable(tableName);
        if (!current) {
            // A missing table gives this one difference; its fields and keys are not looked at.
            differences.append(SchemaDifference(SchemaDifferenceKind::TableMissing, tableName, {}, {}, {}));
            continue;
        }
        for (const QString& text : saved->Fields().value_or(QStringList())) {
            FieldDefinition field = ParseField(text);
            // Documents saved before binaries were read in DDS digits compare as DDS holds them.
            if (platform::EqualsOrdinalIgnoreCase(field.Type(), QStringLiteral("B")))
                field = field.WithLength(SqlTypeCodes::DdsBinaryLength(field.Length()));
            const std::optional<FieldDefinition> now = current->FindField(field.Name());
            if (!now)
                differences.append(
                    SchemaDifference(SchemaDifferenceKind::FieldMissing, tableName, field.Name(), {}, {}));
            else if (!field.HasSameType(*now))
                differences.append(SchemaDifference(
                    SchemaDifferenceKind::TypeDiffers, tableName, field.Name(), field.TypeText(), now->TypeText()));
        }
        // A catalogue whose keys could not be read says nothing about them.
        const bool savedKeys = !saved->Unique().value_or(QStringList()).isEmpty();
        // Reported only if no key set is left: two saved ones against a single current one give no
        // difference.
        if (savedKeys && catalog.KeysKnown() && current->KeySetsOrEmpty().isEmpty())
            differences.append(SchemaDifference(SchemaDifferenceKind::KeysMissing, tableName, {}, {}, {}));
    }
    return differences;
}

} // namespace loupe
