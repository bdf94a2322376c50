/*
 * Implements the agent definition values: it stores the parts they are built from, compares them,
 * prints them and answers questions about their columns. Constructors take what they are given
 * without checks, so an incomplete definition can exist, and Validate decides later whether it can
 * run. The list accessors turn an absent list into an empty one, and the loops over tables and
 * columns rely on that instead of testing for absence. Equality and ToString work on the stored
 * optionals instead, and a definition's comparison descends through its tables to their columns
 * and named values.
 */
#include "pilot/agents/agent_definition.h"

#include "pilot/agents/record_support.h"

#include "platform/text.h"

namespace pilot {

using detail::ListOrEmpty;
using detail::RecordText;
using detail::SameText;
using detail::SameTextList;
using detail::SameTime;

// The constant is built on the first call and lives until the program ends, so callers may keep
// the reference. It is a valid date-time, so isValid() does not reveal an unset time; compare with
// this value instead.
const QDateTime& ZeroDateTime()
{
    // With an offset of 0 Qt reports the time spec as Qt::UTC, not as Qt::OffsetFromUTC.
    static const QDateTime zero(QDate(1, 1, 1), QTime(0, 0), Qt::OffsetFromUTC, 0);
    return zero;
}

// --- AgentNamedText, AgentExample, AgentRelation ---------------------------------------------

AgentNamedText::AgentNamedText(QString value, QString label)
    : m_value(std::move(value))
    , m_label(std::move(label))
{
}

bool AgentNamedText::operator==(const AgentNamedText& other) const
{
    return SameText(m_value, other.m_value) && SameText(m_label, other.m_label);
}

QString AgentNamedText::ToString() const
{
    return RecordText("AgentNamedText").Add("Value", m_value).Add("Label", m_label).Done();
}

AgentExample::AgentExample(QString question, QString statement)
    : m_question(std::move(question))
    , m_statement(std::move(statement))
{
}

bool AgentExample::operator==(const AgentExample& other) const
{
    return SameText(m_question, other.m_question) && SameText(m_statement, other.m_statement);
}

QString AgentExample::ToString() const
{
    return RecordText("AgentExample").Add("Question", m_question).Add("Statement", m_statement).Done();
}

AgentRelation::AgentRelation(
    QString fromTable, QString fromColumn, QString toTable, QString toColumn, AgentRelationKind kind)
    : m_fromTable(std::move(fromTable))
    , m_fromColumn(std::move(fromColumn))
    , m_toTable(std::move(toTable))
    , m_toColumn(std::move(toColumn))
    , m_kind(kind)
{
}

// Direction counts: a join from ORDERS to CUSTOMERS as ManyToOne differs from CUSTOMERS to ORDERS
// as OneToMany, although both describe the same link.
bool AgentRelation::operator==(const AgentRelation& other) const
{
    return SameText(m_fromTable, other.m_fromTable) && SameText(m_fromColumn, other.m_fromColumn)
        && SameText(m_toTable, other.m_toTable) && SameText(m_toColumn, other.m_toColumn) && m_kind == other.m_kind;
}

// The kind is printed as its number, so a value without a name in the enum still shows up. The
// cast is needed because a scoped enum does not convert to an integer by itself.
QString AgentRelation::ToString() const
{
    return RecordText("AgentRelation")
        .Add("FromTable", m_fromTable)
        .Add("FromColumn", m_fromColumn)
        .Add("ToTable", m_toTable)
        .Add("ToColumn", m_toColumn)
        .Add("Kind", qint64(m_kind))
        .Done();
}

// --- AgentColumn -------------------------------------------------------------------------------

AgentColumn::AgentColumn(QString name, QString type, qint32 length, qint32 scale, bool isKey, bool included,
    QString description, pilot::DescriptionSource descriptionSource, AgentColumnKind kind,
    OptionalList<AgentNamedText> values, bool marked)
    : m_name(std::move(name))
    , m_type(std::move(type))
    , m_length(length)
    , m_scale(scale)
    , m_isKey(isKey)
    , m_included(included)
    , m_description(std::move(description))
    , m_descriptionSource(descriptionSource)
    , m_kind(kind)
    , m_values(std::move(values))
    , m_marked(marked)
{
}

// For a present list the reference points into this object, so it must not outlive the column.
// Calling this on a temporary, such as the result of WithValues, and keeping the reference leaves
// it dangling.
const QList<AgentNamedText>& AgentColumn::ValueList() const
{
    return ListOrEmpty(m_values);
}

// Length 10, scale 0 and type A give "10 A"; a negative scale is left out just like 0.
QString AgentColumn::DisplayText() const
{
    QString text = QString::number(m_length);
    if (m_scale > 0)
        text += QChar(ScaleSeparator) + QString::number(m_scale);
    return text + QChar(TypeSeparator) + m_type;
}

// Only the first letter decides, so "packed" counts as numeric and so would any longer type name
// starting with S. The default type A does not.
bool AgentColumn::IsNumeric() const
{
    // A null type counts as empty too, and at(0) below needs at least one character.
    if (m_type.isEmpty())
        return false;
    const QChar first = platform::ToUpperInvariant(m_type.at(0));
    return first == u'B' || first == u'F' || first == u'I' || first == u'P' || first == u'S';
}

// Values are compared as optionals: two absent lists are equal, but an absent list differs from a
// present empty one. A field added to the class has to be added here as well, or columns that
// differ only in it compare equal.
bool AgentColumn::operator==(const AgentColumn& other) const
{
    return SameText(m_name, other.m_name) && SameText(m_type, other.m_type) && m_length == other.m_length
        && m_scale == other.m_scale && m_isKey == other.m_isKey && m_included == other.m_included
        && SameText(m_description, other.m_description) && m_descriptionSource == other.m_descriptionSource
        && m_kind == other.m_kind && m_values == other.m_values && m_marked == other.m_marked;
}

QString AgentColumn::ToString() const
{
    return RecordText("AgentColumn")
        .Add("Name", m_name)
        .Add("Type", m_type)
        .Add("Length", m_length)
        .Add("Scale", m_scale)
        .Add("IsKey", m_isKey)
        .Add("Included", m_included)
        .Add("Description", m_description)
        .Add("DescriptionSource", qint64(m_descriptionSource))
        .Add("Kind", qint64(m_kind))
        .AddList("Values", m_values)
        .Add("Marked", m_marked)
        .Done();
}

// --- AgentTable --------------------------------------------------------------------------------

AgentTable::AgentTable(QString library, QString file, AgentTableKind kind, QString alias, QString description,
    qint32 paletteIndex, OptionalList<AgentColumn> columns, OptionalList<QString> kindColumns, QString kindNote)
    : m_library(std::move(library))
    , m_file(std::move(file))
    , m_kind(kind)
    , m_alias(std::move(alias))
    , m_description(std::move(description))
    , m_paletteIndex(paletteIndex)
    , m_columns(std::move(columns))
    , m_kindColumns(std::move(kindColumns))
    , m_kindNote(std::move(kindNote))
{
}

const QList<AgentColumn>& AgentTable::ColumnList() const
{
    return ListOrEmpty(m_columns);
}

const QList<QString>& AgentTable::KindColumnList() const
{
    return ListOrEmpty(m_kindColumns);
}

// The result holds copies, so it stays usable after the table is gone. It is empty both when the
// table has no columns and when none of them is included.
QList<AgentColumn> AgentTable::IncludedColumns() const
{
    QList<AgentColumn> included;
    for (const AgentColumn& column : ColumnList()) {
        if (column.Included())
            included.append(column);
    }
    return included;
}

// Both parts are joined as stored, without trimming or a change of case: SALES and ORDERS give
// "SALES/ORDERS", and an empty library leaves a leading slash.
QString AgentTable::QualifiedName() const
{
    return m_library + QChar(QualifiedSeparator) + m_file;
}

QString AgentTable::PromptName() const
{
    return m_library + QChar(PromptSeparator) + m_file;
}

// An alias of blanks alone falls back to the file name, which is returned untrimmed.
QString AgentTable::DisplayName() const
{
    const QString alias = m_alias.trimmed();
    return alias.isEmpty() ? m_file : alias;
}

bool AgentTable::operator==(const AgentTable& other) const
{
    return SameText(m_library, other.m_library) && SameText(m_file, other.m_file) && m_kind == other.m_kind
        && SameText(m_alias, other.m_alias) && SameText(m_description, other.m_description)
        && m_paletteIndex == other.m_paletteIndex && m_columns == other.m_columns
        && SameTextList(m_kindColumns, other.m_kindColumns) && SameText(m_kindNote, other.m_kindNote);
}

QString AgentTable::ToString() const
{
    return RecordText("AgentTable")
        .Add("Library", m_library)
        .Add("File", m_file)
        .Add("Kind", qint64(m_kind))
        .Add("Alias", m_alias)
        .Add("Description", m_description)
        .Add("PaletteIndex", m_paletteIndex)
        .AddList("Columns", m_columns)
        .AddList("KindColumns", m_kindColumns)
        .Add("KindNote", m_kindNote)
        .Done();
}

// --- AgentDefinition ---------------------------------------------------------------------------

AgentDefinition::AgentDefinition(QString id, QString name, QString description, QString badge, qint32 paletteIndex,
    QString author, QDateTime createdAt, QDateTime modifiedAt, QString symbol, AgentStatus status, qint32 editorStep,
    QString hostName, OptionalList<AgentTable> tables, OptionalList<AgentRelation> relations,
    OptionalList<QString> rules, OptionalList<QString> hints, OptionalList<AgentExample> examples,
    OptionalList<QString> suggestedQuestions, std::optional<AgentRunSettings> runSettings)
    : m_id(std::move(id))
    , m_name(std::move(name))
    , m_description(std::move(description))
    , m_badge(std::move(badge))
    , m_paletteIndex(paletteIndex)
    , m_author(std::move(author))
    , m_createdAt(std::move(createdAt))
    , m_modifiedAt(std::move(modifiedAt))
    , m_symbol(std::move(symbol))
    , m_status(status)
    , m_editorStep(editorStep)
    , m_hostName(std::move(hostName))
    , m_tables(std::move(tables))
    , m_relations(std::move(relations))
    , m_rules(std::move(rules))
    , m_hints(std::move(hints))
    , m_examples(std::move(examples))
    , m_suggestedQuestions(std::move(suggestedQuestions))
    , m_runSettings(std::move(runSettings))
{
}

const QList<AgentTable>& AgentDefinition::TableList() const
{
    return ListOrEmpty(m_tables);
}

const QList<AgentRelation>& AgentDefinition::RelationList() const
{
    return ListOrEmpty(m_relations);
}

// An absent and an empty rule list look the same here; code that must tell them apart, as when
// writing a file, needs Rules().
const QList<QString>& AgentDefinition::RuleList() const
{
    return ListOrEmpty(m_rules);
}

const QList<QString>& AgentDefinition::HintList() const
{
    return ListOrEmpty(m_hints);
}

const QList<AgentExample>& AgentDefinition::ExampleList() const
{
    return ListOrEmpty(m_examples);
}

const QList<QString>& AgentDefinition::QuestionList() const
{
    return ListOrEmpty(m_suggestedQuestions);
}

// Stored settings are taken whole and not merged with the defaults field by field.
const AgentRunSettings& AgentDefinition::EffectiveSettings() const
{
    return m_runSettings ? *m_runSettings : AgentRunSettings::Default();
}

// A table appears once for each of its included columns: with 2 of 5 included it yields two
// entries. Each entry carries a copy of the full table, so its column list still contains the
// excluded ones.
QList<AgentColumnInScope> AgentDefinition::ColumnsInScope() const
{
    QList<AgentColumnInScope> scope;
    for (const AgentTable& table : TableList()) {
        for (const AgentColumn& column : table.ColumnList()) {
            if (column.Included())
                scope.append(AgentColumnInScope{table, column});
        }
    }
    return scope;
}

// The order of the checks decides which message is shown when several things are missing: a
// definition with neither name nor tables reports only the name.
platform::LocalizedMessage AgentDefinition::Validate() const
{
    if (m_name.trimmed().isEmpty())
        return platform::LocalizedMessage::Create(QString::fromLatin1(NameMissingKey));
    if (TableList().isEmpty())
        return platform::LocalizedMessage::Create(QString::fromLatin1(TablesMissingKey));
    for (const AgentTable& table : TableList()) {
        for (const AgentColumn& column : table.ColumnList()) {
            // One included column anywhere is enough, so other tables may have none and still
            // pass.
            if (column.Included())
                return platform::LocalizedMessage::Empty();
        }
    }
    // Reached when there are tables but each has an absent or empty column list or only excluded
    // columns.
    return platform::LocalizedMessage::Create(QString::fromLatin1(ColumnsMissingKey));
}

// The change time and the editor step take part, so two definitions with the same content but
// saved at different times are unequal. Absent run settings also differ from stored ones that
// happen to equal the defaults.
bool AgentDefinition::operator==(const AgentDefinition& other) const
{
    return SameText(m_id, other.m_id) && SameText(m_name, other.m_name) && SameText(m_description, other.m_description)
        && SameText(m_badge, other.m_badge) && m_paletteIndex == other.m_paletteIndex
        && SameText(m_author, other.m_author) && SameTime(m_createdAt, other.m_createdAt)
        && SameTime(m_modifiedAt, other.m_modifiedAt) && SameText(m_symbol, other.m_symbol)
        && m_status == other.m_status && m_editorStep == other.m_editorStep && SameText(m_hostName, other.m_hostName)
        && m_tables == other.m_tables && m_relations == other.m_relations && SameTextList(m_rules, other.m_rules)
        && SameTextList(m_hints, other.m_hints) && m_examples == other.m_examples
        && SameTextList(m_suggestedQuestions, other.m_suggestedQuestions) && m_runSettings == other.m_runSettings;
}

// Tables, relations and examples are passed on as optionals, not through the list accessors, so
// their absence is not lost before it reaches the record text. Run settings are already formatted
// by their own ToString and go in through Raw, with the word null standing for absent ones.
QString AgentDefinition::ToString() const
{
    return RecordText("AgentDefinition")
        .Add("Id", m_id)
        .Add("Name", m_name)
        .Add("Description", m_description)
        .Add("Badge", m_badge)
        .Add("PaletteIndex", m_paletteIndex)
        .Add("Author", m_author)
        .Add("CreatedAt", m_createdAt)
        .Add("ModifiedAt", m_modifiedAt)
        .Add("Symbol", m_symbol)
        .Add("Status", qint64(m_status))
        .Add("EditorStep", m_editorStep)
        .Add("HostName", m_hostName)
        .AddList("Tables", m_tables)
        .AddList("Relations", m_relations)
        .AddList("Rules", m_rules)
        .AddList("Hints", m_hints)
        .AddList("Examples", m_examples)
        .AddList("SuggestedQuestions", m_suggestedQuestions)
        .Raw("RunSettings", m_runSettings ? m_runSettings->ToString() : QStringLiteral("null"))
        .Done();
}

} // namespace pilot
