/*
 * Turns one agent definition into JSON text and back. Serialize walks the definition top down
 * through the Write functions, each of which builds one object; Parse turns the text into a JSON
 * tree and hands its root to ReadDocument, whose Read functions mirror the writers. The helpers
 * share no state, so the property names are the contract between the two halves: a name changed in
 * one half alone would be missing for the other. Faults in the content travel up as FormatError
 * and become a failed AgentLoadResult in Parse.
 */
#include "pilot/agents/agent_file_format.h"

#include "pilot/agents/json_fields.h"
#include "pilot/agents/record_support.h"

#include "platform/errors.h"
#include "platform/json.h"
#include "platform/text.h"

namespace pilot {
namespace {

using platform::Json;
using namespace detail;

// --- writing -----------------------------------------------------------------------------------

Json TextArray(const QList<QString>& texts)
{
    Json array = Json::array();
    // A null text keeps its place as a JSON null, which GetTexts turns back into a null QString;
    // dropping it would shift the later elements.
    for (const QString& text : texts)
        array.push_back(text.isNull() ? Json(nullptr) : platform::ToJson(text));
    return array;
}

// Leaves the property out for an absent list but writes an empty array for a present, empty one.
// GetTexts tells the two apart again, as std::nullopt and an empty QList.
void PutTexts(Json& object, const char* name, const OptionalList<QString>& texts)
{
    if (texts)
        object[name] = TextArray(*texts);
}

// Follows the rule of PutTexts for lists of records: absent means no property, empty means []. The
// writer is called once per item, in list order, so the order in memory is the order in the file.
template <typename T, typename Writer>
void PutList(Json& object, const char* name, const OptionalList<T>& list, Writer write)
{
    if (!list)
        return;
    Json array = Json::array();
    for (const T& item : *list)
        array.push_back(write(item));
    object[name] = std::move(array);
}

Json WriteNamedText(const AgentNamedText& value)
{
    Json o = Json::object();
    PutText(o, "value", value.Value());
    PutText(o, "label", value.Label());
    return o;
}

Json WriteColumn(const AgentColumn& column)
{
    Json o = Json::object();
    PutText(o, "name", column.Name());
    PutText(o, "type", column.Type());
    o["length"] = column.Length();
    o["scale"] = column.Scale();
    o["isKey"] = column.IsKey();
    o["included"] = column.Included();
    PutText(o, "description", column.Description());
    PutEnum(o, "descriptionSource", column.DescriptionSource());
    PutEnum(o, "kind", column.Kind());
    PutList(o, "values", column.Values(), WriteNamedText);
    o["marked"] = column.Marked();
    return o;
}

// Columns are nested inside their table, and each column nests its values the same way, so one
// table object carries everything that belongs to it.
Json WriteTable(const AgentTable& table)
{
    Json o = Json::object();
    PutText(o, "library", table.Library());
    PutText(o, "file", table.File());
    PutEnum(o, "kind", table.Kind());
    PutText(o, "alias", table.Alias());
    PutText(o, "description", table.Description());
    o["paletteIndex"] = table.PaletteIndex();
    PutList(o, "columns", table.Columns(), WriteColumn);
    PutTexts(o, "kindColumns", table.KindColumns());
    PutText(o, "kindNote", table.KindNote());
    return o;
}

// Both ends are stored as plain texts, not as positions in the tables list, so reordering the
// tables in a file leaves the relations unchanged.
Json WriteRelation(const AgentRelation& relation)
{
    Json o = Json::object();
    PutText(o, "fromTable", relation.FromTable());
    PutText(o, "fromColumn", relation.FromColumn());
    PutText(o, "toTable", relation.ToTable());
    PutText(o, "toColumn", relation.ToColumn());
    PutEnum(o, "kind", relation.Kind());
    return o;
}

Json WriteExample(const AgentExample& example)
{
    Json o = Json::object();
    PutText(o, "question", example.Question());
    PutText(o, "statement", example.Statement());
    return o;
}

// Writes the limits as they are held, without clamping: a maxSteps of 50 is stored as 50 and
// becomes 20 only when ReadDefinition reads it back.
Json WriteRunSettings(const AgentRunSettings& settings)
{
    Json o = Json::object();
    PutEnum(o, "provider", settings.Provider());
    PutEnum(o, "modelTier", settings.ModelTier());
    o["maxSteps"] = settings.MaxSteps();
    o["maxRows"] = settings.MaxRows();
    o["rowsShown"] = settings.RowsShown();
    o["spareLimit"] = settings.SpareLimit();
    PutEnum(o, "answerMode", settings.AnswerMode());
    PutEnum(o, "chatMode", settings.ChatMode());
    PutText(o, "language", settings.Language());
    return o;
}

// The statements follow the declared field order promised for the file. A new field needs its line
// here and its counterpart in ReadDefinition, where the constructor takes it by position.
Json WriteDefinition(const AgentDefinition& d)
{
    Json o = Json::object();
    PutText(o, "id", d.Id());
    PutText(o, "name", d.Name());
    PutText(o, "description", d.Description());
    PutText(o, "badge", d.Badge());
    o["paletteIndex"] = d.PaletteIndex();
    PutText(o, "author", d.Author());
    PutTime(o, "createdAt", d.CreatedAt());
    PutTime(o, "modifiedAt", d.ModifiedAt());
    PutText(o, "symbol", d.Symbol());
    PutEnum(o, "status", d.Status());
    o["editorStep"] = d.EditorStep();
    PutText(o, "hostName", d.HostName());
    PutList(o, "tables", d.Tables(), WriteTable);
    PutList(o, "relations", d.Relations(), WriteRelation);
    PutTexts(o, "rules", d.Rules());
    PutTexts(o, "hints", d.Hints());
    PutList(o, "examples", d.Examples(), WriteExample);
    PutTexts(o, "suggestedQuestions", d.SuggestedQuestions());
    // An agent without settings of its own gets no property rather than a copy of the defaults, so
    // it keeps following the defaults if they change later.
    if (d.RunSettings())
        o["runSettings"] = WriteRunSettings(*d.RunSettings());
    return o;
}

// --- reading -----------------------------------------------------------------------------------

OptionalList<QString> GetTexts(const Json& object, const char* name)
{
    const Json* value = FindMember(object, name);
    // A missing property gives a null pointer; that and a JSON null both become std::nullopt,
    // while [] passes through the loop and returns a present, empty list.
    if (value == nullptr || value->is_null())
        return std::nullopt;
    QList<QString> texts;
    // A null element gives a null text in the same position, so ["a", null] reads as two entries.
    // The other elements are read under the list's name, having none of their own.
    for (const Json& element : platform::RequireArray(*value, name))
        texts.append(element.is_null() ? QString() : BoundedText(element, name));
    return texts;
}

// The element type comes from the reader's return type: with ReadColumn the result is an
// OptionalList<AgentColumn>. The object inside decltype is never evaluated and only lends its
// type, so a new record type needs no more than a reader that takes a Json object.
template <typename Reader>
auto GetList(const Json& object, const char* name, Reader read) -> OptionalList<decltype(read(object))>
{
    const Json* value = FindMember(object, name);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    QList<decltype(read(object))> items;
    // Unlike GetTexts, this loop has no branch for null: a null element goes to RequireObject like
    // any other. An exception from one element leaves the function, so a partly read list is never
    // returned.
    for (const Json& element : platform::RequireArray(*value, name))
        items.append(read(platform::RequireObject(element, name)));
    return items;
}

AgentNamedText ReadNamedText(const Json& o)
{
    return AgentNamedText(GetText(o, "value"), GetText(o, "label"));
}

AgentColumn ReadColumn(const Json& o)
{
    // A column that gives only its name is included, is no key and has DefaultType. Arguments
    // match the constructor by position; length and scale are both integers, so swapping them
    // would still compile.
    return AgentColumn(GetText(o, "name"), GetText(o, "type", QString::fromLatin1(AgentColumn::DefaultType)),
        GetInt(o, "length", 0), GetInt(o, "scale", 0), GetBool(o, "isKey", false), GetBool(o, "included", true),
        GetText(o, "description", QStringLiteral("")), GetEnum(o, "descriptionSource", DescriptionSource::None),
        GetEnum(o, "kind", AgentColumnKind::None), GetList(o, "values", ReadNamedText), GetBool(o, "marked", false));
}

AgentTable ReadTable(const Json& o)
{
    // The empty defaults stand in for a missing property only; a stored null still reads as a null
    // text.
    return AgentTable(GetText(o, "library"), GetText(o, "file"), GetEnum(o, "kind", AgentTableKind::Ordinary),
        GetText(o, "alias", QStringLiteral("")), GetText(o, "description", QStringLiteral("")),
        GetInt(o, "paletteIndex", 0), GetList(o, "columns", ReadColumn), GetTexts(o, "kindColumns"),
        GetText(o, "kindNote", QStringLiteral("")));
}

AgentRelation ReadRelation(const Json& o)
{
    return AgentRelation(GetText(o, "fromTable"), GetText(o, "fromColumn"), GetText(o, "toTable"),
        GetText(o, "toColumn"), GetEnum(o, "kind", AgentRelationKind::ManyToOne));
}

AgentExample ReadExample(const Json& o)
{
    return AgentExample(GetText(o, "question"), GetText(o, "statement", QStringLiteral("")));
}

AgentRunSettings ReadRunSettings(const Json& o)
{
    // Missing properties take their value from the shared default instance, so {"maxRows": 200}
    // gives 200 rows and 5 steps, and a changed default constant applies here without an edit.
    // Numbers out of range pass through; the caller clamps them.
    const AgentRunSettings& d = AgentRunSettings::Default();
    return AgentRunSettings(GetEnum(o, "provider", d.Provider()), GetEnum(o, "modelTier", d.ModelTier()),
        GetInt(o, "maxSteps", d.MaxSteps()), GetInt(o, "maxRows", d.MaxRows()), GetInt(o, "rowsShown", d.RowsShown()),
        GetInt(o, "spareLimit", d.SpareLimit()), GetEnum(o, "answerMode", d.AnswerMode()),
        GetEnum(o, "chatMode", d.ChatMode()), GetText(o, "language", d.Language()));
}

AgentDefinition ReadDefinition(const Json& o)
{
    std::optional<AgentRunSettings> settings;
    // Clamping sits at the one call of ReadRunSettings, so a stored maxSteps of 500 becomes 20 and
    // 0 becomes 1. Without a settings object the optional stays empty and no defaults are filled
    // in.
    if (const Json* value = FindMember(o, "runSettings"); value != nullptr && !value->is_null())
        settings = ReadRunSettings(platform::RequireObject(*value, "runSettings")).Clamped();
    // C++ leaves the evaluation order of these arguments open, so when several properties are bad,
    // which of them is reported is not fixed. A missing status reads as Incomplete and a missing
    // editor step as 1.
    return AgentDefinition(GetText(o, "id"), GetText(o, "name", QStringLiteral("")),
        GetText(o, "description", QStringLiteral("")),
        GetText(o, "badge", QString::fromUtf8(AgentDefinition::DefaultBadge)), GetInt(o, "paletteIndex", 0),
        GetText(o, "author", QStringLiteral("")), GetTime(o, "createdAt"), GetTime(o, "modifiedAt"),
        GetText(o, "symbol", QString::fromUtf8(AgentDefinition::DefaultSymbol)),
        GetEnum(o, "status", AgentStatus::Incomplete), GetInt(o, "editorStep", 1),
        GetText(o, "hostName", QStringLiteral("")), GetList(o, "tables", ReadTable),
        GetList(o, "relations", ReadRelation), GetTexts(o, "rules"), GetTexts(o, "hints"),
        GetList(o, "examples", ReadExample), GetTexts(o, "suggestedQuestions"), settings);
}

AgentDocument ReadDocument(const Json& root)
{
    // Called for its check alone: the member lookups below need an object, and a root such as []
    // or 5 has to end here.
    platform::RequireObject(root, "document");
    std::optional<AgentDefinition> agent;
    if (const Json* value = FindMember(root, "agent"); value != nullptr && !value->is_null())
        agent = ReadDefinition(platform::RequireObject(*value, "agent"));
    // A missing version reads as 0, which Parse accepts. A missing agent is no error at this
    // level; Parse decides what it means.
    return AgentDocument(GetInt(root, "formatVersion", 0), std::move(agent));
}

platform::LocalizedMessage Unreadable(const QString& reason)
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(AgentFileFormat::FileUnreadableKey), {reason});
}

} // namespace

AgentDocument::AgentDocument(qint32 formatVersion, std::optional<AgentDefinition> agent)
    : m_formatVersion(formatVersion)
    , m_agent(std::move(agent))
{
}

// Private, with Success and Failure as its callers, which keeps the parts in step: an agent is
// present exactly when the flag is true.
AgentLoadResult::AgentLoadResult(bool succeeded, std::optional<AgentDefinition> agent, platform::LocalizedMessage error)
    : m_succeeded(succeeded)
    , m_agent(std::move(agent))
    , m_error(std::move(error))
{
}

AgentLoadResult AgentLoadResult::Success(AgentDefinition agent)
{
    return AgentLoadResult(true, std::move(agent), platform::LocalizedMessage::Empty());
}

AgentLoadResult AgentLoadResult::Failure(platform::LocalizedMessage error)
{
    return AgentLoadResult(false, std::nullopt, std::move(error));
}

QString AgentLoadResult::ToString() const
{
    return detail::RecordText("AgentLoadResult")
        .Add("Succeeded", m_succeeded)
        .Raw("Agent", m_agent ? m_agent->ToString() : QStringLiteral("null"))
        .Add("Error", m_error.ToString())
        .Done();
}

// Stamps CurrentVersion whatever version the definition was read from, so an agent loaded from a
// file without a version is saved as version 1.
QString AgentFileFormat::Serialize(const AgentDefinition& definition)
{
    Json document = Json::object();
    document["formatVersion"] = CurrentVersion;
    document["agent"] = WriteDefinition(definition);
    return QString::fromUtf8(platform::DumpJson(document));
}

AgentLoadResult AgentFileFormat::Parse(const QString& text)
{
    if (platform::IsNullOrWhiteSpace(text))
        return AgentLoadResult::Failure(platform::LocalizedMessage::Create(QString::fromLatin1(FileEmptyKey)));
    // Declared outside the try block because the checks after it need the document, and optional
    // because AgentDocument has no default constructor.
    std::optional<AgentDocument> document;
    try {
        const Json root = platform::ParseJson(text.toUtf8());
        // The bare text null is valid JSON. It is caught here so that it gets the empty reason,
        // like a document without an agent.
        if (root.is_null())
            return AgentLoadResult::Failure(Unreadable(QStringLiteral("")));
        document = ReadDocument(root);
    } catch (const platform::FormatError& e) {
        // Only FormatError becomes a result; an exception of another type leaves Parse.
        return AgentLoadResult::Failure(Unreadable(e.Message()));
    }
    // Reached by valid JSON such as {} or {"agent": null}. This comes before the version check, so
    // a newer file without an agent is reported as unreadable, not as unsupported.
    if (!document->Agent())
        return AgentLoadResult::Failure(Unreadable(QStringLiteral("")));
    // Compared after the whole document has been read, so a newer file in which a known property
    // changed its kind has already failed as unreadable. Version 1 passes; version 2 fails with
    // the arguments 2 and 1.
    if (document->FormatVersion() > CurrentVersion)
        return AgentLoadResult::Failure(platform::LocalizedMessage::Create(
            QString::fromLatin1(VersionUnsupportedKey), {document->FormatVersion(), CurrentVersion}));
    return AgentLoadResult::Success(*document->Agent());
}

} // namespace pilot
