// The agent file: what it holds, in which order, and how every kind of bad content is told.

#include "agent_fixtures.h"

#include "pilot/agents/agent_file_format.h"

#include "testsupport/golden_file.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace pilot;

// Writes a definition and reads it back. A failed parse is recorded with EXPECT, since ASSERT
// cannot be used in a function that returns a value, and the definition with a null identifier
// returned then keeps the caller from dereferencing a missing agent.
AgentDefinition RoundTrip(const AgentDefinition& definition)
{
    const AgentLoadResult result = AgentFileFormat::Parse(AgentFileFormat::Serialize(definition));
    EXPECT_TRUE(result.Succeeded()) << result.Error().ToString().toStdString();
    return result.Succeeded() ? *result.Agent() : AgentDefinition(QString());
}

TEST(AgentFileFormatTest, TheSampleAndAFullDefinitionComeBackEqual)
{
    const AgentDefinition sample = AgentDefinition::CreateSample(
        QStringLiteral("ANA"), QStringLiteral("h"), pilottest::At("2025-01-01T00:00:01", 0));
    // The record's own equality is used, so null against empty text and the offset of a time count
    // as well as the values.
    EXPECT_EQ(RoundTrip(sample), sample);
    const AgentDefinition full = pilottest::FullDefinition();
    const AgentDefinition back = RoundTrip(full);
    EXPECT_EQ(back, full) << back.ToString().toStdString();
    // The offset is in seconds here: -300 minutes are -18000 seconds. It has to survive the file,
    // because the same instant under another offset would be a different value.
    EXPECT_EQ(back.ModifiedAt().offsetFromUtc(), -300 * 60);
    // Absent stays absent, empty stays empty.
    EXPECT_FALSE(back.TableList()[0].ColumnList()[0].Values()->isEmpty());
    // The second column has a list of values that is present but empty. Presence is asserted
    // first, as the next line dereferences it.
    ASSERT_TRUE(back.TableList()[0].ColumnList()[1].Values());
    EXPECT_TRUE(back.TableList()[0].ColumnList()[1].Values()->isEmpty());
    const AgentDefinition bare = RoundTrip(AgentDefinition(QStringLiteral("b")));
    // Lists and settings that were never given must not come back as empty ones.
    EXPECT_FALSE(bare.Tables() || bare.Hints() || bare.RunSettings());
    EXPECT_EQ(bare, AgentDefinition(QStringLiteral("b")));
    // An absent text is written as no property, which reads as the field's default.
    EXPECT_EQ(RoundTrip(AgentDefinition(QStringLiteral("b")).WithAuthor(QString())).Author(), QStringLiteral(""));
    // A missing identifier reads as null, whereas the missing author above reads as its empty
    // default, so the default differs by field.
    EXPECT_TRUE(RoundTrip(AgentDefinition(QString())).Id().isNull());
}

TEST(AgentFileFormatTest, TheFullDefinitionIsWrittenAsTheGoldenFile)
{
    // Compares the UTF-8 bytes, so spacing, property order and escaping are fixed as well as the
    // values.
    EXPECT_TRUE(testsupport::MatchesGoldenFile(
        QStringLiteral("full_agent.json"), AgentFileFormat::Serialize(pilottest::FullDefinition()).toUtf8()));
}

// What Python's json module sees: for every object, its keys in order; and whether every
// enumeration is a number.
QStringList ObjectsAsPythonSeesThem(const QString& text)
{
    // The folder is removed when the function returns; the Python process has to be finished with
    // the file by then.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("agent.json"));
    pilottest::WriteFile(path, text.toUtf8());
    QProcess python;
    // The hook runs each time an object closes, so inner objects are printed before the ones that
    // hold them and the root comes last. It receives the pairs as a list, which keeps order and
    // repeated keys visible. An enumeration that is not an integer adds a line of its own and so
    // upsets the expected list. The test needs python3 on the path.
    python.start(QStringLiteral("python3"),
        {QStringLiteral("-c"),
            QStringLiteral(
                "import json,sys\n"
                "enums={'status','kind','descriptionSource','provider','modelTier','answerMode','chatMode'}\n"
                "def hook(pairs):\n"
                "    for k,v in pairs:\n"
                "        if k in enums and type(v) is not int: print('not a number: '+k)\n"
                "    print(','.join(k for k,_ in pairs))\n"
                "    return dict(pairs)\n"
                "json.load(open(sys.argv[1],encoding='utf-8'),object_pairs_hook=hook)\n"),
            path});
    EXPECT_TRUE(python.waitForFinished(30000));
    // A syntax error in the written text ends Python with a non-zero code, and its message is then
    // shown in the failure.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    // Drops the empty part after the last line break. An object without keys would print an empty
    // line and be dropped as well.
    return QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(AgentFileFormatTest, PythonSeesThePropertiesInTableOrderAndNoneForAbsentValues)
{
    const QStringList full = ObjectsAsPythonSeesThem(AgentFileFormat::Serialize(pilottest::FullDefinition()));
    const QString definition = QStringLiteral(
        "id,name,description,badge,paletteIndex,author,createdAt,modifiedAt,symbol,status,editorStep,hostName,tables,"
        "relations,rules,hints,examples,suggestedQuestions,runSettings");
    // Innermost objects first: two values of the first column, then the two columns, their table,
    // the relation, the example, the run settings, the agent and the root. The second column's
    // empty value list adds no object, although its "values" key is still written.
    const QStringList expected{
        QStringLiteral("value,label"),
        QStringLiteral("value,label"),
        QStringLiteral("name,type,length,scale,isKey,included,description,descriptionSource,kind,values,marked"),
        QStringLiteral("name,type,length,scale,isKey,included,description,descriptionSource,kind,values,marked"),
        QStringLiteral("library,file,kind,alias,description,paletteIndex,columns,kindColumns,kindNote"),
        QStringLiteral("fromTable,fromColumn,toTable,toColumn,kind"),
        QStringLiteral("question,statement"),
        QStringLiteral("provider,modelTier,maxSteps,maxRows,rowsShown,spareLimit,answerMode,chatMode,language"),
        definition,
        QStringLiteral("formatVersion,agent"),
    };
    EXPECT_EQ(full, expected);

    // Null texts and lists that were never given must leave no key behind, instead of being
    // written as null.
    const AgentDefinition sparse
        = AgentDefinition(QStringLiteral("s"))
              .WithDescription(QString())
              .WithTables(QList<AgentTable>{
                  AgentTable(QString(), QStringLiteral("F")).WithAlias(QString()).WithKindNote(QString())});
    // The table keeps its "description", whose default is empty and not null, but loses library,
    // alias, kind note and columns. The agent loses its own description, which was set to null,
    // and its lists other than the tables.
    EXPECT_EQ(ObjectsAsPythonSeesThem(AgentFileFormat::Serialize(sparse)),
        (QStringList{QStringLiteral("file,kind,description,paletteIndex"),
            QStringLiteral(
                "id,name,badge,paletteIndex,author,createdAt,modifiedAt,symbol,status,editorStep,hostName,tables"),
            QStringLiteral("formatVersion,agent")}));
}

TEST(AgentFileFormatTest, ParseTellsEachKindOfBadContent)
{
    // A valid agent body to splice into the texts below, so that the version or the syntax around
    // it is the only fault.
    const QString agent = QStringLiteral(R"("agent": {"id": "a", "name": "N"})");
    const struct {
        const char* what;
        QString text;
        const char* key;
        QVariantList arguments; // checked when the key has fixed ones
    } cases[] = {
        {"no text", QString(), AgentFileFormat::FileEmptyKey, {}},
        {"blanks", QStringLiteral(" \n\t "), AgentFileFormat::FileEmptyKey, {}},
        {"null", QStringLiteral("null"), AgentFileFormat::FileUnreadableKey, {QStringLiteral("")}},
        {"no agent", QStringLiteral(R"({"formatVersion": 1})"), AgentFileFormat::FileUnreadableKey,
            {QStringLiteral("")}},
        {"a null agent", QStringLiteral(R"({"formatVersion": 1, "agent": null})"), AgentFileFormat::FileUnreadableKey,
            {QStringLiteral("")}},
        {"version 2", QStringLiteral(R"({"formatVersion": 2, %1})").arg(agent), AgentFileFormat::VersionUnsupportedKey,
            {qint32(2), qint32(1)}},
    };
    // Compares the whole message, arguments included. For version 2 these are the version found
    // and then the highest one supported, as 32-bit integers; an unreadable file without a more
    // exact reason carries one empty text.
    for (const auto& row : cases) {
        const AgentLoadResult result = AgentFileFormat::Parse(row.text);
        EXPECT_FALSE(result.Succeeded()) << row.what;
        EXPECT_FALSE(result.Agent()) << row.what;
        EXPECT_EQ(result.Error(), platform::LocalizedMessage::Create(QString::fromLatin1(row.key), row.arguments))
            << row.what << ": " << result.Error().ToString().toStdString();
    }

    // The reader's own description of the fault is the message's one argument.
    const struct {
        const char* what;
        QString text;
        const char* seen; // in the reader's text
    } unreadable[] = {
        {"an enumeration as a string",
            QStringLiteral(R"({"formatVersion": 1, "agent": {"id": "a", "status": "Ready"}})"), "status"},
        {"2^31", QStringLiteral(R"({"formatVersion": 1, "agent": {"id": "a", "editorStep": 2147483648}})"),
            "editorStep"},
        {"a number as a string", QStringLiteral(R"({"formatVersion": "1", %1})").arg(agent), "formatVersion"},
        {"null for a flag",
            QStringLiteral(R"({"agent": {"id": "a", "tables": [{"file": "F", "columns": [{"isKey": null}]}]}})"),
            "isKey"},
        {"a null table", QStringLiteral(R"({"agent": {"id": "a", "tables": [null]}})"), "tables"},
        {"trailing text", QStringLiteral(R"({"formatVersion": 1, %1} x)").arg(agent), "parse"},
        {"broken syntax", QStringLiteral(R"({"formatVersion": 1, )"), "parse"},
        {"no date", QStringLiteral(R"({"agent": {"id": "a", "createdAt": "yesterday"}})"), "createdAt"},
        {"an array", QStringLiteral("[1]"), "object"},
    };
    // Only a word of the reader's text is checked, mostly the name of the field at fault, so its
    // wording can change. The value 2147483648 is one more than a signed 32-bit integer holds and
    // has to be refused, not wrapped to a negative number.
    for (const auto& row : unreadable) {
        const AgentLoadResult result = AgentFileFormat::Parse(row.text);
        EXPECT_EQ(result.Error().Key(), QString::fromLatin1(AgentFileFormat::FileUnreadableKey)) << row.what;
        // Guards the access to the first argument on the next line.
        ASSERT_EQ(result.Error().ArgumentCount(), 1) << row.what;
        EXPECT_TRUE(result.Error().Arguments()[0].toString().contains(QString::fromLatin1(row.seen)))
            << row.what << ": " << result.Error().ToString().toStdString();
    }
}

TEST(AgentFileFormatTest, ParseTakesDefaultsVersionsUpToOneAndHoldsRunLimitsToTheirRanges)
{
    // One text for several kinds of leniency: a version below 1, an agent without an identifier, a
    // partial settings object and the unknown property "x" are all accepted.
    const AgentLoadResult zero = AgentFileFormat::Parse(QStringLiteral(
        R"({"formatVersion": 0, "agent": {"name": "N", "runSettings": {"maxSteps": 3, "language": null}}, "x": 1})"));
    ASSERT_TRUE(zero.Succeeded());
    EXPECT_TRUE(zero.Agent()->Id().isNull());
    EXPECT_EQ(zero.Agent()->Badge(), QString::fromUtf8(AgentDefinition::DefaultBadge));
    // Settings not named in the file keep their defaults, while an explicit null for the language
    // is taken as null and does not become the default "es".
    EXPECT_EQ(*zero.Agent()->RunSettings(), AgentRunSettings().WithMaxSteps(3).WithLanguage(QString()));
    // Only versions above the supported one are refused; negative and missing ones are read.
    EXPECT_TRUE(AgentFileFormat::Parse(QStringLiteral(R"({"formatVersion": -4, "agent": {}})")).Succeeded());
    EXPECT_TRUE(AgentFileFormat::Parse(QStringLiteral(R"({"agent": {}})")).Succeeded());

    // Each number fits a 32-bit integer, so the text is readable and only the allowed ranges are
    // at stake.
    const AgentLoadResult wild = AgentFileFormat::Parse(QStringLiteral(
        R"({"agent": {"runSettings": {"maxSteps": -1, "maxRows": 2000000000, "rowsShown": 0, "spareLimit": 1}}})"));
    ASSERT_TRUE(wild.Succeeded());
    const AgentRunSettings& settings = *wild.Agent()->RunSettings();
    // Limits outside their range are moved to the nearest bound and the file still loads: -1 steps
    // become 1, 2000000000 rows become 100000 and 0 shown rows become 1. The spare limit of 1
    // stays as it is.
    EXPECT_EQ(settings.MaxSteps(), 1);
    EXPECT_EQ(settings.MaxRows(), 100000);
    EXPECT_EQ(settings.RowsShown(), 1);
    EXPECT_EQ(settings.SpareLimit(), 1);
}

} // namespace
