// The JSON form of the document: the golden document byte for byte, the strict reading rules
// with their messages, defaults of absent keys, unknown keys, and what cannot be written.

#include "document_fixtures.h"
#include "loupe/document/model_document_json_context.h"
#include "platform/json.h"

#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// The reason of a failed load: its message's key and its one argument.
std::pair<QString, QString> Failure(const ModelLoadResult& result)
{
    const platform::LocalizedMessage message = result.MessageOrEmpty();
    const QVariantList arguments = message.Arguments();
    // A message without arguments gives an empty reason, as front() must not be called on an empty
    // list.
    return {message.Key(), arguments.isEmpty() ? QString() : arguments.front().toString()};
}

// Adds unknown members of every JSON kind to each object of the tree.
void AddUnknownKeys(platform::Json& value)
{
    if (value.is_object()) {
        // The members already there are walked before new ones are added. The other way round, the
        // added zUnknownObject would be walked as well, get a zUnknownObject of its own, and the
        // recursion would not end.
        for (auto& [name, member] : value.items())
            AddUnknownKeys(member);
        value["zUnknownText"] = "x";
        value["zUnknownList"] = platform::Json::array({1, "two", nullptr, {{"formatVersion", 9}}});
        // A text under usage is refused when it stands in an entry, so the reader has to skip this
        // value whole and not look for known names inside it.
        value["zUnknownObject"] = {{"usage", "not a number"}, {"x", nullptr}};
        // Large but still within a double. A number beyond that range, such as 1e400, already
        // fails as no JSON.
        value["zUnknownNumber"] = 1.5e300;
        value["zUnknownNull"] = nullptr;
    } else if (value.is_array()) {
        for (auto& element : value)
            AddUnknownKeys(element);
    }
}

} // namespace

TEST(ModelDocumentFormat, GoldenModelSerializesToTheGoldenTextAndLoadsBackToIt)
{
    const QString text = fixtures::SerializeGolden(fixtures::GoldenModel());
    // An expectation, not an assertion, so that the loading half below still runs when the written
    // text differs.
    EXPECT_TRUE(testsupport::MatchesGoldenFile(QStringLiteral("golden_v3.json"), text.toUtf8()));

    // Starts from the stored text and not from the text just written, so an error in writing
    // cannot hide one in reading.
    const ModelLoadResult loaded = ModelDocumentStore::Load(fixtures::GoldenText());
    ASSERT_TRUE(loaded.Succeeded()) << loaded.ToString().toStdString();
    EXPECT_FALSE(loaded.WasUpgraded());
    EXPECT_EQ(loaded.Warning(), platform::LocalizedMessage::Empty());
    const ModelDocumentDto& document = *loaded.Document();
    // Origin, view and report options are arguments of Serialize, so they are taken from the
    // loaded document record. View and Pdf can be dereferenced because the golden text holds both.
    const QString again = ModelDocumentStore::Serialize(
        *loaded.Model(), document.Origin(), document.Library(), *document.View(), *document.Pdf());
    EXPECT_EQ(again, fixtures::GoldenText());
}

TEST(ModelDocumentFormat, GoldenTextIsWhatJsonToolPrints)
{
    QProcess tool;
    // Two spaces of indent, and characters outside ASCII printed as they are instead of as
    // escapes, which is the form of the golden text.
    tool.start(QStringLiteral("python3"),
        {QStringLiteral("-m"), QStringLiteral("json.tool"), QStringLiteral("--indent"), QStringLiteral("2"),
            QStringLiteral("--no-ensure-ascii"), testsupport::TestDataPath(QStringLiteral("golden_v3.json"))});
    // False after 30 seconds, and also when python3 cannot be started, so the test needs it on the
    // search path.
    ASSERT_TRUE(tool.waitForFinished(30000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    // The tool ends its output with a line feed that the golden text does not have.
    EXPECT_EQ(QString::fromUtf8(tool.readAllStandardOutput()), fixtures::GoldenText() + u'\n');
}

TEST(ModelDocumentFormat, GoldenTextUsesEveryKeyOfTheVocabulary)
{
    QSet<QString> used;
    // A std::function with a name, because the lambda calls itself through the captured reference.
    const std::function<void(const platform::Json&)> walk = [&](const platform::Json& value) {
        if (value.is_object()) {
            for (const auto& [name, member] : value.items()) {
                used.insert(QString::fromStdString(name));
                walk(member);
            }
        } else if (value.is_array()) {
            for (const auto& element : value)
                walk(element);
        }
    };
    // The plain JSON tree is walked, not the document record, as the reader would skip a key it
    // does not know.
    walk(platform::ParseJson(fixtures::GoldenText().toUtf8()));
    const QStringList& keys = ModelDocumentJsonContext::Keys();
    // The tables' 79 keys and the substring entry's length override.
    EXPECT_EQ(keys.size(), 80);
    // A key listed twice would shrink the set and fail here.
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    // Works both ways: a key the golden text lacks fails, and so does a key in the text that the
    // vocabulary lacks. A new key therefore needs the vocabulary, the count above and the golden
    // model changed together.
    EXPECT_EQ(used, QSet<QString>(keys.begin(), keys.end()));
}

TEST(ModelDocumentFormat, MalformedTextsFailWithTheirReason)
{
    // The integer cases sit just outside the 32-bit range: 2147483648 is one above the largest
    // value and -2147483649 one below the smallest. 1.0 and 1e0 are whole numbers but are refused
    // for being written as floating point.
    const struct {
        const char* text;
        // Where a record is at fault it starts with the path to the value, with list positions
        // from 0: snapshot[0].fields[1] is the second field, the 7.
        const char* reason; // a part of the reader's message
    } cases[] = {
        {R"({"formatVersion": 3 /* a comment */})", "is no JSON"},
        {R"({"formatVersion": 3,})", "is no JSON"},
        {R"({"formatVersion": 3} trailing)", "is no JSON"},
        {R"({"entries": [{"usage": "1"}]})", "entries[0].usage must be a 32-bit integer"},
        {R"({"formatVersion": null})", "formatVersion must be a 32-bit integer"},
        {R"({"tables": [{"color": 1.0}]})", "tables[0].color must be a 32-bit integer"},
        {R"({"formatVersion": 1e0})", "formatVersion must be a 32-bit integer"},
        {R"({"entries": [{"keyOrder": 2147483648}]})", "entries[0].keyOrder must be a 32-bit integer"},
        {R"({"entries": [{"decimals": -2147483649}]})", "entries[0].decimals must be a 32-bit integer"},
        {R"({"tables": [{"x": 1e400}]})", "is no JSON"},
        {R"({"source": {"isSqlView": null}})", "source.isSqlView must be true or false"},
        {R"({"library": true})", "library must be a text"},
        {R"({"view": "wide"})", "view must be an object"},
        {R"({"tables": [1]})", "tables[0] must be an object"},
        {R"({"snapshot": [{"fields": ["A|A|1|0", 7]}]})", "snapshot[0].fields[1] must be a text"},
        {R"({"rules": [{"conditions": [{"numeric": 0}]}]})", "rules[0].conditions[0].numeric must be true or false"},
        {R"([{"formatVersion": 3}])", "must be an object"},
        {R"("text")", "must be an object"},
    };
    // The parser's place, not its wording; a value of any length is quoted by its start alone.
    const ModelLoadResult broken = ModelDocumentStore::Load(QStringLiteral(R"({"formatVersion": 3,})"));
    // Bytes count from 1: the brace is 1, the quoted key takes 2 to 16, the colon is 17, the space
    // 18, the 3 is 19, the comma 20, and the closing brace that should not follow it is 21.
    EXPECT_TRUE(Failure(broken).second.contains(QStringLiteral("byte 21"))) << Failure(broken).second.toStdString();
    EXPECT_FALSE(Failure(broken).second.contains(QStringLiteral("json.exception")));
    // A million digits, far too many for a 32-bit integer; quoted in full they would make the
    // message as long.
    const QString digits(1000000, u'7');
    const ModelLoadResult huge = ModelDocumentStore::Load(QStringLiteral(R"({"tables": [{"color": %1}]})").arg(digits));
    EXPECT_FALSE(huge.Succeeded());
    // One character more than the limit is allowed for a reason that was cut.
    EXPECT_LE(Failure(huge).second.size(), ModelDocumentStore::MaxReasonLength + 1) << "cut";
    for (const auto& c : cases) {
        const ModelLoadResult result = ModelDocumentStore::Load(QString::fromUtf8(c.text));
        EXPECT_FALSE(result.Succeeded()) << c.text;
        // A failed load hands out no partly read document either.
        EXPECT_FALSE(result.Document().has_value()) << c.text;
        const auto [key, reason] = Failure(result);
        EXPECT_EQ(key, QString::fromLatin1(ModelDocumentStore::UnreadableDocumentKey)) << c.text;
        EXPECT_TRUE(reason.contains(QString::fromLatin1(c.reason))) << c.text << "\n  gave: " << reason.toStdString();
    }
}

TEST(ModelDocumentFormat, AbsentKeysTakeTheirDefaults)
{
    // Returns a copy, so the record outlives the optional it is taken from. The optional is not
    // checked, so the texts passed in must be readable.
    const auto read = [](const char* text) { return *ModelDocumentJsonContext::Default().Read(QByteArray(text)); };
    const ModelDocumentDto empty = read("{}");
    EXPECT_EQ(empty.FormatVersion(), 0);
    // This asks whether a value is present, so an empty list or an empty text would count as given
    // and fail.
    EXPECT_FALSE(empty.Source() || empty.Tables() || empty.Relations() || empty.Entries() || empty.Rules()
        || empty.View() || empty.Pdf() || empty.Snapshot() || empty.Options() || empty.Origin() || empty.Library());
    // These two have no absent state and read as empty. The comparison treats a null and an empty
    // QString as equal.
    EXPECT_EQ(empty.RecordText(), QStringLiteral(""));
    EXPECT_EQ(empty.SharedFormat(), QStringLiteral(""));

    // The key with a capital first letter is another key, skipped.
    EXPECT_EQ(read(R"({"FormatVersion": 3})").FormatVersion(), 0);

    const ModelDocumentDto parts
        = read(R"({"entries": [{}], "view": {}, "pdf": {}, "source": {}, "rules": [{}], "options": {}})");
    const ModelEntryDto& entry = *parts.Entries()->front();
    // An entry has to say that it is included; leaving the key out means it is not.
    EXPECT_FALSE(entry.Included());
    // -1 marks decimals that were not given, which leaves 0 free as a real value.
    EXPECT_EQ(entry.Decimals(), -1);
    EXPECT_FALSE(entry.Key() || entry.FormatFields() || entry.Rename() || entry.LengthOverride());
    EXPECT_EQ(*parts.View(), ViewStateDto(1.0, 0, 0, false));
    EXPECT_EQ(*parts.Pdf(), ReportOptionsDto(QStringLiteral("A4"), true, true, false, true, true, false, false));
    // Stays absent instead of taking a kind, so that ResolveSourceKind can fall back on the
    // isSqlView flag.
    EXPECT_FALSE(parts.Source()->Kind().has_value());
    // Absent, not an empty list: a statement without condition records can carry its one condition
    // in its own keys, as ToGroupList reads it.
    EXPECT_FALSE(parts.Rules()->front()->Conditions().has_value());
    EXPECT_EQ(*parts.Options(),
        ModelOptionsDto(false, DuplicateKeyOrder::None, false, QStringLiteral(""), QStringLiteral("")));

    // An enumeration is not checked against its names; a key given twice is taken by its last value.
    EXPECT_EQ(read(R"({"entries": [{"usage": 9}]})").Entries()->front()->Usage(), FieldUsage(9));
    EXPECT_EQ(read(R"({"formatVersion": 1, "formatVersion": 2})").FormatVersion(), 2);
    // null gives none for a text, list or record, and a null element stays a null element.
    const ModelDocumentDto nulls = read(R"({"library": null, "tables": [null, {"name": null}], "source": null})");
    EXPECT_FALSE(nulls.Library() || nulls.Source());
    // The null keeps its place in the list, so the record after it is still found at index 1.
    EXPECT_FALSE(nulls.Tables()->at(0).has_value());
    EXPECT_FALSE(nulls.Tables()->at(1)->Name().has_value());
}

TEST(ModelDocumentFormat, UnknownKeysAtEveryLevelAreSkipped)
{
    platform::Json tree = platform::ParseJson(fixtures::GoldenText().toUtf8());
    AddUnknownKeys(tree);
    const ModelLoadResult result = ModelDocumentStore::Load(QString::fromUtf8(platform::DumpJson(tree)));
    ASSERT_TRUE(result.Succeeded()) << result.ToString().toStdString();
    const ModelLoadResult golden = ModelDocumentStore::Load(fixtures::GoldenText());
    // Whole records are compared, so an unknown value that ended up in any compared member would
    // show.
    EXPECT_EQ(*result.Document(), *golden.Document());
}

TEST(ModelDocumentFormat, WhatCannotBeWrittenIsAFormatError)
{
    const WorkspaceModel model = fixtures::GoldenModel();
    // The model is const but its nodes are reached through pointers, so the position can still be
    // changed. JSON has no form for an infinite number.
    model.Tables().front()->SetX(std::numeric_limits<double>::infinity());
    EXPECT_THROW(fixtures::SerializeGolden(model), platform::FormatError);
    // Puts back the golden value. Otherwise the next call would throw because of the node and
    // prove nothing about the view.
    model.Tables().front()->SetX(32);
    EXPECT_THROW(ModelDocumentStore::Serialize(model, std::nullopt, std::nullopt,
                     ViewStateDto(std::numeric_limits<double>::quiet_NaN(), 0, 0, false), fixtures::GoldenReport()),
        platform::FormatError);

    // Without the caller's texts the two keys are left out.
    const QString text = ModelDocumentStore::Serialize(
        model, std::nullopt, std::nullopt, fixtures::GoldenView(), fixtures::GoldenReport());
    const platform::Json tree = platform::ParseJson(text.toUtf8());
    // Looks for the keys themselves, so a key written with null would fail as well.
    EXPECT_FALSE(tree.contains("origin") || tree.contains("library"));
}
