#pragma once
// Everything that configures one SQL data agent: identity and display data, the tables and
// columns it may query, their relations, prompt rules and hints, examples, suggested
// questions and run settings. Immutable values: the editor makes changed copies (With...),
// AgentFileFormat reads and writes them, AgentFileStore keeps one file per agent.
//
// Texts are null when absent (a file may leave them out or store null); lists may be absent,
// which is not the same as empty: an absent list is written to no property and comes back
// absent. Readers go through the ...List accessors, which give an empty list for an absent
// one. Equality is over the stored fields, lists element by element.

#include "pilot/agents/agent_enums.h"
#include "pilot/agents/agent_run_settings.h"
#include "pilot/pilot_export.h"

#include "platform/localized_message.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pilot {

template <typename T>
using OptionalList = std::optional<QList<T>>;

// The zero value of a date-time with offset: 0001-01-01T00:00:00+00:00.
PILOT_EXPORT const QDateTime& ZeroDateTime();

// One known value of a column and what it means.
class PILOT_EXPORT AgentNamedText {
public:
    AgentNamedText(QString value, QString label);

    const QString& Value() const { return m_value; }
    const QString& Label() const { return m_label; }

    // clang-format off
    AgentNamedText WithValue(QString v) const { auto c = *this; c.m_value = std::move(v); return c; }
    AgentNamedText WithLabel(QString v) const { auto c = *this; c.m_label = std::move(v); return c; }
    // clang-format on

    bool operator==(const AgentNamedText& other) const;
    QString ToString() const;

private:
    QString m_value;
    QString m_label;
};

// An example question, with the statement that answers it (empty when none is given).
class PILOT_EXPORT AgentExample {
public:
    explicit AgentExample(QString question, QString statement = QStringLiteral(""));

    const QString& Question() const { return m_question; }
    const QString& Statement() const { return m_statement; }

    // clang-format off
    AgentExample WithQuestion(QString v) const { auto c = *this; c.m_question = std::move(v); return c; }
    AgentExample WithStatement(QString v) const { auto c = *this; c.m_statement = std::move(v); return c; }
    // clang-format on

    bool operator==(const AgentExample& other) const;
    QString ToString() const;

private:
    QString m_question;
    QString m_statement;
};

// A join between two tables of the agent, by their file names.
class PILOT_EXPORT AgentRelation {
public:
    AgentRelation(QString fromTable, QString fromColumn, QString toTable, QString toColumn,
        AgentRelationKind kind = AgentRelationKind::ManyToOne);

    const QString& FromTable() const { return m_fromTable; }
    const QString& FromColumn() const { return m_fromColumn; }
    const QString& ToTable() const { return m_toTable; }
    const QString& ToColumn() const { return m_toColumn; }
    AgentRelationKind Kind() const { return m_kind; }

    // clang-format off
    AgentRelation WithFromTable(QString v) const { auto c = *this; c.m_fromTable = std::move(v); return c; }
    AgentRelation WithFromColumn(QString v) const { auto c = *this; c.m_fromColumn = std::move(v); return c; }
    AgentRelation WithToTable(QString v) const { auto c = *this; c.m_toTable = std::move(v); return c; }
    AgentRelation WithToColumn(QString v) const { auto c = *this; c.m_toColumn = std::move(v); return c; }
    AgentRelation WithKind(AgentRelationKind v) const { auto c = *this; c.m_kind = v; return c; }
    // clang-format on

    bool operator==(const AgentRelation& other) const;
    QString ToString() const;

private:
    QString m_fromTable;
    QString m_fromColumn;
    QString m_toTable;
    QString m_toColumn;
    AgentRelationKind m_kind;
};

// One column of an agent table.
class PILOT_EXPORT AgentColumn {
public:
    // Host data types as one letter: A character, P packed decimal.
    static constexpr const char* DefaultType = "A";
    static constexpr const char* DecimalType = "P";
    // DisplayText: "15,3 P" (length, scale when above 0, type).
    static constexpr char16_t ScaleSeparator = u',';
    static constexpr char16_t TypeSeparator = u' ';

    explicit AgentColumn(QString name, QString type = QString::fromLatin1(DefaultType), qint32 length = 0,
        qint32 scale = 0, bool isKey = false, bool included = true, QString description = QStringLiteral(""),
        pilot::DescriptionSource descriptionSource = DescriptionSource::None,
        AgentColumnKind kind = AgentColumnKind::None, OptionalList<AgentNamedText> values = std::nullopt,
        bool marked = false);

    const QString& Name() const { return m_name; }
    const QString& Type() const { return m_type; }
    qint32 Length() const { return m_length; }
    qint32 Scale() const { return m_scale; }
    bool IsKey() const { return m_isKey; }
    // Offered to the agent.
    bool Included() const { return m_included; }
    const QString& Description() const { return m_description; }
    pilot::DescriptionSource DescriptionSource() const { return m_descriptionSource; }
    AgentColumnKind Kind() const { return m_kind; }
    const OptionalList<AgentNamedText>& Values() const { return m_values; }
    // A sensitive column: its values never reach the model.
    bool Marked() const { return m_marked; }

    const QList<AgentNamedText>& ValueList() const;
    QString DisplayText() const;
    // The type's first letter, upper-cased, is one of B, F, I, P, S.
    bool IsNumeric() const;

    // clang-format off
    AgentColumn WithName(QString v) const { auto c = *this; c.m_name = std::move(v); return c; }
    AgentColumn WithType(QString v) const { auto c = *this; c.m_type = std::move(v); return c; }
    AgentColumn WithLength(qint32 v) const { auto c = *this; c.m_length = v; return c; }
    AgentColumn WithScale(qint32 v) const { auto c = *this; c.m_scale = v; return c; }
    AgentColumn WithIsKey(bool v) const { auto c = *this; c.m_isKey = v; return c; }
    AgentColumn WithIncluded(bool v) const { auto c = *this; c.m_included = v; return c; }
    AgentColumn WithDescription(QString v) const { auto c = *this; c.m_description = std::move(v); return c; }
    AgentColumn WithDescriptionSource(pilot::DescriptionSource v) const { auto c = *this; c.m_descriptionSource = v; return c; }
    AgentColumn WithKind(AgentColumnKind v) const { auto c = *this; c.m_kind = v; return c; }
    AgentColumn WithValues(OptionalList<AgentNamedText> v) const { auto c = *this; c.m_values = std::move(v); return c; }
    AgentColumn WithMarked(bool v) const { auto c = *this; c.m_marked = v; return c; }
    // clang-format on

    bool operator==(const AgentColumn& other) const;
    QString ToString() const;

private:
    QString m_name;
    QString m_type;
    qint32 m_length;
    qint32 m_scale;
    bool m_isKey;
    bool m_included;
    QString m_description;
    pilot::DescriptionSource m_descriptionSource;
    AgentColumnKind m_kind;
    OptionalList<AgentNamedText> m_values;
    bool m_marked;
};

// One table or view on the host.
class PILOT_EXPORT AgentTable {
public:
    // LIBRARY/FILE, as the statement check matches names; LIBRARY.FILE for the prompt.
    static constexpr char16_t QualifiedSeparator = u'/';
    static constexpr char16_t PromptSeparator = u'.';

    AgentTable(QString library, QString file, AgentTableKind kind = AgentTableKind::Ordinary,
        QString alias = QStringLiteral(""), QString description = QStringLiteral(""), qint32 paletteIndex = 0,
        OptionalList<AgentColumn> columns = std::nullopt, OptionalList<QString> kindColumns = std::nullopt,
        QString kindNote = QStringLiteral(""));

    const QString& Library() const { return m_library; }
    const QString& File() const { return m_file; }
    AgentTableKind Kind() const { return m_kind; }
    const QString& Alias() const { return m_alias; }
    const QString& Description() const { return m_description; }
    // The colour of the table's chips: 1-based, as the category palette counts.
    qint32 PaletteIndex() const { return m_paletteIndex; }
    const OptionalList<AgentColumn>& Columns() const { return m_columns; }
    const OptionalList<QString>& KindColumns() const { return m_kindColumns; }
    const QString& KindNote() const { return m_kindNote; }

    const QList<AgentColumn>& ColumnList() const;
    const QList<QString>& KindColumnList() const;
    // The included columns, in order (a new list).
    QList<AgentColumn> IncludedColumns() const;
    QString QualifiedName() const;
    QString PromptName() const;
    // The alias without surrounding white space when that is not empty, else the file name.
    QString DisplayName() const;

    // clang-format off
    AgentTable WithLibrary(QString v) const { auto c = *this; c.m_library = std::move(v); return c; }
    AgentTable WithFile(QString v) const { auto c = *this; c.m_file = std::move(v); return c; }
    AgentTable WithKind(AgentTableKind v) const { auto c = *this; c.m_kind = v; return c; }
    AgentTable WithAlias(QString v) const { auto c = *this; c.m_alias = std::move(v); return c; }
    AgentTable WithDescription(QString v) const { auto c = *this; c.m_description = std::move(v); return c; }
    AgentTable WithPaletteIndex(qint32 v) const { auto c = *this; c.m_paletteIndex = v; return c; }
    AgentTable WithColumns(OptionalList<AgentColumn> v) const { auto c = *this; c.m_columns = std::move(v); return c; }
    AgentTable WithKindColumns(OptionalList<QString> v) const { auto c = *this; c.m_kindColumns = std::move(v); return c; }
    AgentTable WithKindNote(QString v) const { auto c = *this; c.m_kindNote = std::move(v); return c; }
    // clang-format on

    bool operator==(const AgentTable& other) const;
    QString ToString() const;

private:
    QString m_library;
    QString m_file;
    AgentTableKind m_kind;
    QString m_alias;
    QString m_description;
    qint32 m_paletteIndex;
    OptionalList<AgentColumn> m_columns;
    OptionalList<QString> m_kindColumns;
    QString m_kindNote;
};

// A column offered to the agent, with its table.
struct AgentColumnInScope {
    AgentTable table;
    AgentColumn column;
};

class PILOT_EXPORT AgentDefinition {
public:
    static constexpr const char* DefaultBadge = "SQL";
    static constexpr const char* DefaultSymbol = "\u25C6";
    static constexpr qint32 EditorStepCount = 7;

    static constexpr const char* NameMissingKey = "Agents.NameMissing";
    static constexpr const char* TablesMissingKey = "Agents.TablesMissing";
    static constexpr const char* ColumnsMissingKey = "Agents.ColumnsMissing";

    explicit AgentDefinition(QString id, QString name = QStringLiteral(""), QString description = QStringLiteral(""),
        QString badge = QString::fromUtf8(DefaultBadge), qint32 paletteIndex = 0, QString author = QStringLiteral(""),
        QDateTime createdAt = ZeroDateTime(), QDateTime modifiedAt = ZeroDateTime(),
        QString symbol = QString::fromUtf8(DefaultSymbol), AgentStatus status = AgentStatus::Incomplete,
        qint32 editorStep = 1, QString hostName = QStringLiteral(""), OptionalList<AgentTable> tables = std::nullopt,
        OptionalList<AgentRelation> relations = std::nullopt, OptionalList<QString> rules = std::nullopt,
        OptionalList<QString> hints = std::nullopt, OptionalList<AgentExample> examples = std::nullopt,
        OptionalList<QString> suggestedQuestions = std::nullopt,
        std::optional<AgentRunSettings> runSettings = std::nullopt);

    const QString& Id() const { return m_id; }
    const QString& Name() const { return m_name; }
    const QString& Description() const { return m_description; }
    const QString& Badge() const { return m_badge; }
    // The category colour of the agent's name: 1-based, as the palette counts.
    qint32 PaletteIndex() const { return m_paletteIndex; }
    const QString& Author() const { return m_author; }
    const QDateTime& CreatedAt() const { return m_createdAt; }
    const QDateTime& ModifiedAt() const { return m_modifiedAt; }
    const QString& Symbol() const { return m_symbol; }
    AgentStatus Status() const { return m_status; }
    // 1 to EditorStepCount.
    qint32 EditorStep() const { return m_editorStep; }
    const QString& HostName() const { return m_hostName; }
    const OptionalList<AgentTable>& Tables() const { return m_tables; }
    const OptionalList<AgentRelation>& Relations() const { return m_relations; }
    const OptionalList<QString>& Rules() const { return m_rules; }
    const OptionalList<QString>& Hints() const { return m_hints; }
    const OptionalList<AgentExample>& Examples() const { return m_examples; }
    const OptionalList<QString>& SuggestedQuestions() const { return m_suggestedQuestions; }
    const std::optional<AgentRunSettings>& RunSettings() const { return m_runSettings; }

    const QList<AgentTable>& TableList() const;
    const QList<AgentRelation>& RelationList() const;
    const QList<QString>& RuleList() const;
    const QList<QString>& HintList() const;
    const QList<AgentExample>& ExampleList() const;
    const QList<QString>& QuestionList() const;
    // The run settings, or AgentRunSettings::Default() when there are none.
    const AgentRunSettings& EffectiveSettings() const;
    // Each table's included columns, tables and columns in order.
    QList<AgentColumnInScope> ColumnsInScope() const;

    // Empty when the definition can run; else the first of: a blank (or absent) name, no
    // table, no included column in any table. Never throws.
    platform::LocalizedMessage Validate() const;

    // The built-in sample over two tables, with a new identifier, the given author and host,
    // and the given time as creation and change time (the current time when it is the zero
    // value or invalid). Its texts are in English unless the language is the primary one.
    static AgentDefinition CreateSample(const QString& author, const QString& hostName, const QDateTime& time,
        const QString& language = QString::fromLatin1(AgentRunSettings::DefaultLanguage));

    // clang-format off
    AgentDefinition WithId(QString v) const { auto c = *this; c.m_id = std::move(v); return c; }
    AgentDefinition WithName(QString v) const { auto c = *this; c.m_name = std::move(v); return c; }
    AgentDefinition WithDescription(QString v) const { auto c = *this; c.m_description = std::move(v); return c; }
    AgentDefinition WithBadge(QString v) const { auto c = *this; c.m_badge = std::move(v); return c; }
    AgentDefinition WithPaletteIndex(qint32 v) const { auto c = *this; c.m_paletteIndex = v; return c; }
    AgentDefinition WithAuthor(QString v) const { auto c = *this; c.m_author = std::move(v); return c; }
    AgentDefinition WithCreatedAt(QDateTime v) const { auto c = *this; c.m_createdAt = std::move(v); return c; }
    AgentDefinition WithModifiedAt(QDateTime v) const { auto c = *this; c.m_modifiedAt = std::move(v); return c; }
    AgentDefinition WithSymbol(QString v) const { auto c = *this; c.m_symbol = std::move(v); return c; }
    AgentDefinition WithStatus(AgentStatus v) const { auto c = *this; c.m_status = v; return c; }
    AgentDefinition WithEditorStep(qint32 v) const { auto c = *this; c.m_editorStep = v; return c; }
    AgentDefinition WithHostName(QString v) const { auto c = *this; c.m_hostName = std::move(v); return c; }
    AgentDefinition WithTables(OptionalList<AgentTable> v) const { auto c = *this; c.m_tables = std::move(v); return c; }
    AgentDefinition WithRelations(OptionalList<AgentRelation> v) const { auto c = *this; c.m_relations = std::move(v); return c; }
    AgentDefinition WithRules(OptionalList<QString> v) const { auto c = *this; c.m_rules = std::move(v); return c; }
    AgentDefinition WithHints(OptionalList<QString> v) const { auto c = *this; c.m_hints = std::move(v); return c; }
    AgentDefinition WithExamples(OptionalList<AgentExample> v) const { auto c = *this; c.m_examples = std::move(v); return c; }
    AgentDefinition WithSuggestedQuestions(OptionalList<QString> v) const { auto c = *this; c.m_suggestedQuestions = std::move(v); return c; }
    AgentDefinition WithRunSettings(std::optional<AgentRunSettings> v) const { auto c = *this; c.m_runSettings = std::move(v); return c; }
    // clang-format on

    bool operator==(const AgentDefinition& other) const;
    bool operator!=(const AgentDefinition& other) const { return !(*this == other); }
    QString ToString() const;

private:
    QString m_id;
    QString m_name;
    QString m_description;
    QString m_badge;
    qint32 m_paletteIndex;
    QString m_author;
    QDateTime m_createdAt;
    QDateTime m_modifiedAt;
    QString m_symbol;
    AgentStatus m_status;
    qint32 m_editorStep;
    QString m_hostName;
    OptionalList<AgentTable> m_tables;
    OptionalList<AgentRelation> m_relations;
    OptionalList<QString> m_rules;
    OptionalList<QString> m_hints;
    OptionalList<AgentExample> m_examples;
    OptionalList<QString> m_suggestedQuestions;
    std::optional<AgentRunSettings> m_runSettings;
};

} // namespace pilot
