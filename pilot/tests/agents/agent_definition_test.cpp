// The definition records: defaults, derived members, validation and the built-in sample.

#include "agent_fixtures.h"

#include "pilot/agents/agent_definition.h"
#include "pilot/agents/agent_file_format.h"
#include "pilot/agents/record_support.h"

#include <gtest/gtest.h>

namespace {

using namespace pilot;

TEST(AgentDefinitionTest, ADefinitionOfOnlyAnIdentifierHasTheDefaults)
{
    const AgentDefinition bare(QStringLiteral("a1"));
    EXPECT_EQ(bare.Name(), QString());
    // Needed beside the comparison above, because QString treats null and empty as equal; the
    // default name must be the empty one.
    EXPECT_FALSE(bare.Name().isNull());
    EXPECT_EQ(bare.Badge(), QString::fromUtf8(AgentDefinition::DefaultBadge));
    EXPECT_EQ(bare.Symbol().size(), 1);
    EXPECT_EQ(bare.Status(), AgentStatus::Incomplete);
    EXPECT_EQ(bare.EditorStep(), 1);
    EXPECT_EQ(bare.CreatedAt(), ZeroDateTime());
    // These members are tested for presence and not for content: a list never given is absent,
    // while TableList() below still gives an empty list to iterate over.
    EXPECT_FALSE(bare.Tables() || bare.Relations() || bare.Rules() || bare.Hints() || bare.Examples()
        || bare.SuggestedQuestions() || bare.RunSettings());
    EXPECT_TRUE(bare.TableList().isEmpty());
    // With no run settings of its own the definition falls back to the defaults, so callers of
    // EffectiveSettings need no check for absence.
    EXPECT_EQ(bare.EffectiveSettings(), AgentRunSettings::Default());
    EXPECT_EQ(AgentRunSettings(), AgentRunSettings::Default());
    // Pins the value of each default together with the order and the names in the text form; a
    // changed default shows up here by name.
    EXPECT_EQ(AgentRunSettings::Default().ToString(),
        QStringLiteral("AgentRunSettings { Provider = 0, ModelTier = 1, MaxSteps = 5, MaxRows = 10000, RowsShown = 50, "
                       "SpareLimit = 60, AnswerMode = 0, ChatMode = 0, Language = es }"));
}

// Equality here is stricter than that of the Qt types inside. QString calls null and empty equal
// and QDateTime compares instants only, but a definition must tell these apart, or a change
// between them would pass unnoticed.
TEST(AgentDefinitionTest, ListsCompareByContentAndAnAbsentListIsNotAnEmptyOne)
{
    const AgentDefinition full = pilottest::FullDefinition();
    // A copy of every list: equal content, other objects.
    AgentDefinition copy = full.WithTables(QList<AgentTable>(full.TableList().begin(), full.TableList().end()));
    EXPECT_EQ(copy, full);
    // An absent list and a present but empty one must differ.
    EXPECT_NE(full.WithHints(std::nullopt), full.WithHints(QList<QString>{}));
    // The two names differ only in being null or empty.
    EXPECT_NE(full.WithName(QString()), full.WithName(QStringLiteral("")));
    // The same instant in another offset is another value.
    EXPECT_NE(full.WithCreatedAt(full.CreatedAt().toOffsetFromUtc(0)), full);
}

TEST(AgentDefinitionTest, DerivedMembersOfTablesAndColumns)
{
    // An alias made of blanks counts as none, so the display name falls back to the file name.
    const AgentTable spaces(
        QStringLiteral("LIB"), QStringLiteral("FILE"), AgentTableKind::Ordinary, QStringLiteral("   "));
    EXPECT_EQ(spaces.DisplayName(), QStringLiteral("FILE"));
    // A real alias is shown without the blanks around it.
    EXPECT_EQ(spaces.WithAlias(QStringLiteral("  Orders ")).DisplayName(), QStringLiteral("Orders"));
    // The qualified name joins library and file with a slash; the form used in prompts must not be
    // the same text.
    EXPECT_NE(spaces.QualifiedName(), spaces.PromptName());
    EXPECT_EQ(spaces.QualifiedName(), QStringLiteral("LIB/FILE"));
    EXPECT_TRUE(spaces.IncludedColumns().isEmpty());

    const AgentColumn plain(QStringLiteral("C"));
    EXPECT_TRUE(plain.Included());
    // Without a scale the text is length and type; with one, the scale follows the length after a
    // comma, as the next check shows with 15 and 3.
    EXPECT_EQ(plain.WithLength(15).WithType(QStringLiteral("P")).DisplayText(), QStringLiteral("15 P"));
    EXPECT_EQ(plain.WithLength(15).WithScale(3).WithType(QStringLiteral("P")).DisplayText(), QStringLiteral("15,3 P"));

    // Type letters count in either case, and an empty or null type is not numeric.
    const struct {
        QString type;
        bool numeric;
    } types[] = {{QStringLiteral("p"), true}, {QStringLiteral("B"), true}, {QStringLiteral("f"), true},
        {QStringLiteral("I"), true}, {QStringLiteral("S"), true}, {QStringLiteral("A"), false},
        {QStringLiteral("Z"), false}, {QStringLiteral(""), false}, {QString(), false}};
    for (const auto& row : types)
        EXPECT_EQ(plain.WithType(row.type).IsNumeric(), row.numeric) << row.type.toStdString();

    // The excluded column comes first, so a result that took the first column without looking at
    // its flag would fail.
    const AgentTable mixed(QStringLiteral("L"), QStringLiteral("F"), AgentTableKind::Ordinary, QString(), QString(), 0,
        QList<AgentColumn>{
            plain.WithName(QStringLiteral("OUT")).WithIncluded(false), plain.WithName(QStringLiteral("IN"))});
    // Stops the test when the count is wrong, because first() must not be called on an empty list.
    ASSERT_EQ(mixed.IncludedColumns().size(), 1);
    EXPECT_EQ(mixed.IncludedColumns().first().Name(), QStringLiteral("IN"));
}

// The checks run in the order name, tables, columns, and the first failure is the one reported.
// The row with an absent name has no tables either and still has to report the name.
TEST(AgentDefinitionTest, ValidateGivesTheFirstProblemInOrder)
{
    const AgentColumn included(QStringLiteral("C"));
    const AgentColumn excluded = included.WithIncluded(false);
    const AgentTable noColumns(QStringLiteral("L"), QStringLiteral("A"));
    const AgentTable onlyExcluded = noColumns.WithColumns(QList<AgentColumn>{excluded});
    const AgentTable good = noColumns.WithFile(QStringLiteral("B")).WithColumns(QList<AgentColumn>{included});
    const AgentDefinition named = AgentDefinition(QStringLiteral("x")).WithName(QStringLiteral("Sales"));
    const struct {
        const char* what;
        AgentDefinition definition;
        const char* key;
    } cases[] = {
        {"blank name with tables", named.WithName(QStringLiteral("   ")).WithTables(QList<AgentTable>{good}),
            AgentDefinition::NameMissingKey},
        {"absent name", named.WithName(QString()), AgentDefinition::NameMissingKey},
        {"absent tables", named, AgentDefinition::TablesMissingKey},
        {"empty tables", named.WithTables(QList<AgentTable>{}), AgentDefinition::TablesMissingKey},
        {"a table without columns", named.WithTables(QList<AgentTable>{noColumns}), AgentDefinition::ColumnsMissingKey},
        {"only excluded columns", named.WithTables(QList<AgentTable>{onlyExcluded}),
            AgentDefinition::ColumnsMissingKey},
        {"the second table has one", named.WithTables(QList<AgentTable>{onlyExcluded, good}), ""},
    };
    // An empty key means a valid definition. The last row has one table whose columns are all
    // excluded and another with an included one, which is enough: the requirement holds for the
    // definition as a whole and not for each table.
    for (const auto& row : cases)
        EXPECT_EQ(row.definition.Validate().Key(), QString::fromLatin1(row.key)) << row.what;
}

TEST(AgentDefinitionTest, TheSampleValidatesInBothLanguagesWithOneSchema)
{
    const QDateTime time = pilottest::At("2025-02-03T10:20:30", 120);
    const AgentDefinition spanish = AgentDefinition::CreateSample(QStringLiteral("ANA"), QStringLiteral("host1"), time);
    // The region in "en-GB" must still select the English sample; the call above passes no
    // language and gets the Spanish one.
    const AgentDefinition english
        = AgentDefinition::CreateSample(QStringLiteral("ANA"), QStringLiteral("host1"), time, QStringLiteral("en-GB"));
    for (const AgentDefinition& sample : {spanish, english}) {
        EXPECT_TRUE(sample.Validate().IsEmpty());
        // Has to stop the test on a wrong count, since the lines below index both tables.
        ASSERT_EQ(sample.TableList().size(), 2);
        EXPECT_EQ(sample.TableList()[0].ColumnList().size(), 8);
        EXPECT_EQ(sample.TableList()[1].ColumnList().size(), 5);
        // Both tables are in scope with all their columns: 8 and 5 make 13.
        EXPECT_EQ(sample.ColumnsInScope().size(), 13);
        ASSERT_EQ(sample.RelationList().size(), 1);
        EXPECT_EQ(sample.RelationList()[0].Kind(), AgentRelationKind::ManyToOne);
        // The relation names its tables by file name, with the "many" side first; renaming a
        // sample table without its relation would break this link.
        EXPECT_EQ(sample.RelationList()[0].FromTable(), sample.TableList()[0].File());
        EXPECT_EQ(sample.RelationList()[0].ToTable(), sample.TableList()[1].File());
        EXPECT_EQ(sample.HintList().size(), 3);
        EXPECT_EQ(sample.ExampleList().size(), 4);
        EXPECT_FALSE(sample.RunSettings());
        EXPECT_FALSE(sample.Rules());
        EXPECT_EQ(sample.Status(), AgentStatus::Ready);
        EXPECT_EQ(sample.EditorStep(), 7);
        EXPECT_EQ(sample.Author(), QStringLiteral("ANA"));
        EXPECT_EQ(sample.HostName(), QStringLiteral("host1"));
        EXPECT_TRUE(pilot::detail::SameTime(sample.CreatedAt(), time));
        EXPECT_TRUE(pilot::detail::SameTime(sample.ModifiedAt(), time));
        // Colours are 1-based: the two tables get two different ones.
        EXPECT_EQ(sample.TableList()[0].PaletteIndex(), 1);
        EXPECT_EQ(sample.TableList()[1].PaletteIndex(), 2);
        // The column that joins the tables is first in both and has to be equal as a whole record,
        // not only by name.
        const AgentColumn join = sample.TableList()[0].ColumnList()[0];
        EXPECT_EQ(sample.TableList()[1].ColumnList()[0], join);
        EXPECT_TRUE(sample.TableList()[0].ColumnList()[4].IsNumeric());
    }
    // The same schema in two languages.
    EXPECT_EQ(spanish.TableList()[0].QualifiedName(), english.TableList()[0].QualifiedName());
    EXPECT_NE(spanish.Name(), english.Name());
    // Reduces the columns to what must not depend on the language: name, type text, kind as a
    // number and a star for a key. Descriptions are left out because they may be translated.
    const auto shape = [](const AgentDefinition& d) {
        QStringList columns;
        for (const AgentColumnInScope& c : d.ColumnsInScope())
            columns << c.column.Name() + c.column.DisplayText() + QString::number(int(c.column.Kind()))
                    + (c.column.IsKey() ? QStringLiteral("*") : QString());
        return columns;
    };
    EXPECT_EQ(shape(spanish), shape(english));
    // Takes the third to fifth columns. "FYEAR4 P3*" reads as the name FYEAR, the type text "4 P",
    // the kind 3 and the key star; "OPENBAL15,3 P1" has length 15 with scale 3, kind 1 and no
    // star.
    EXPECT_EQ(shape(spanish).mid(2, 3),
        (QStringList{QStringLiteral("FYEAR4 P3*"), QStringLiteral("PERIOD3 P4*"), QStringLiteral("OPENBAL15,3 P1")}));
}

TEST(AgentDefinitionTest, SamplesGetNewIdentifiersAndTheZeroTimeMeansNow)
{
    // Taken before the samples are made, so that it bounds their creation time from below.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const AgentDefinition a = AgentDefinition::CreateSample(QString(), QString(), ZeroDateTime());
    const AgentDefinition b = AgentDefinition::CreateSample(QString(), QString(), QDateTime());
    // Equal arguments must still give two identifiers, otherwise a second sample would have the
    // same identifier as the first.
    EXPECT_NE(a.Id(), b.Id());
    // A null author stays null and is not turned into an empty text.
    EXPECT_TRUE(a.Author().isNull());
    // One second of slack on either side allows for a time that was rounded or cut to whole
    // seconds.
    EXPECT_GE(a.CreatedAt(), before.addSecs(-1));
    EXPECT_LE(a.CreatedAt(), QDateTime::currentDateTimeUtc().addSecs(1));
    // Both times have to come from a single reading of the clock; two readings could differ.
    EXPECT_EQ(a.CreatedAt(), a.ModifiedAt());
}

} // namespace
