// Every message the analysis and the AI records produce has a text in both languages with one
// placeholder per argument: a text that names an argument the message lacks fails to format.

#include "platform/json.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

// The keys are listed by hand with the number of arguments their messages carry. A message that
// gains an argument needs its number changed here and a new placeholder in its texts.
TEST(AnalysisMessages, EveryKeyHasTextsWithItsPlaceholders)
{
    QFile file(QStringLiteral(BRIDGE_SOURCE_DIR "/vitrine/resources/translations.json"));
    // Without the table no later check means anything, so the test stops here.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const platform::Json table = platform::ParseJson(file.readAll());

    // clang-format off
    const std::pair<const char*, int> keys[] = {
        {"ObjectName.Required", 1}, {"ObjectName.TooLong", 2}, {"ObjectName.BadFirstCharacter", 1},
        {"ObjectName.BadCharacters", 1}, {"ObjectName.SameAsSource", 0},
        {"NameLabel.Library", 0}, {"NameLabel.SourceFile", 0}, {"NameLabel.Member", 0}, {"NameLabel.Name", 0},
        {"NameLabel.TargetLibrary", 0}, {"NameLabel.TargetSourceFile", 0}, {"NameLabel.TargetMember", 0},
        {"NameLabel.Generation01", 0}, {"NameLabel.Generation06", 0}, {"NameLabel.Generation12", 0},
        {"Source.LinesTooLong", 3}, {"Source.LinesTooLongMore", 4}, {"Source.LineCountDiffers", 2},
        {"Source.LineDiffers", 6},
        {"SourceLanguage.RpgII", 0}, {"SourceLanguage.RpgIII", 0}, {"SourceLanguage.IleRpg", 0},
        {"SourceLanguage.IleRpgFree", 0}, {"SourceLanguage.Unknown", 0},
        {"SourceParse.LanguageNotSupported", 1},
        {"Analysis.NoSourceLines", 0}, {"Analysis.InstructionsMissing", 0},
        {"Ai.AnswerTruncated", 2}, {"Ai.AnswerTruncatedNoLimit", 0}, {"Ai.AnswerEmpty", 0},
        {"Ai.AnswerWithoutJson", 0}, {"Ai.AnswerInvalidJson", 1}, {"Ai.AnswerMissing", 0},
        {"Ai.UnexpectedError", 1},
    };
    // clang-format on
    const QRegularExpression placeholder(QStringLiteral("\\{(\\d+)[^}]*\\}"));
    for (const auto& [key, arguments] : keys) {
        // Stops at a missing key, since the loop below reads the entry of that key.
        ASSERT_TRUE(table.contains(key)) << key;
        // Goes through whatever texts the entry holds, so a text in a further language is checked
        // without a change here.
        for (const platform::Json& text : table[key]) {
            QSet<int> seen;
            auto matches = placeholder.globalMatch(platform::AsString(text, key));
            while (matches.hasNext())
                seen.insert(matches.next().captured(1).toInt());
            // The set counts a repeated placeholder once, and a format after the number does not
            // matter: {0} and {0:x} are both 0. The size alone is not enough. With two arguments,
            // {0} and {2} would give the right size, but the loop below then misses {1}.
            EXPECT_EQ(seen.size(), arguments) << key;
            for (int i = 0; i < arguments; ++i)
                EXPECT_TRUE(seen.contains(i)) << key << " {" << i << "}";
        }
    }
}
