// Every message these stores and the update check produce must have a text in both languages
// of the translation table, with as many placeholders as the message has arguments.

#include "platform/json.h"

#include <testsupport/golden_file.h>

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(SettingsMessages, EveryKeyHasTextsWithItsPlaceholders)
{
    QFile file(testsupport::TestDataPath(QStringLiteral("../../../../vitrine/resources/translations.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const platform::Json table = platform::ParseJson(file.readAll());

    // clang-format off
    const std::pair<const char*, int> keys[] = {
        {"SettingsFileDamaged", 1},    {"SettingsFileUnreadable", 2}, {"ProfileFileDamaged", 1},
        {"ProfileFileUnreadable", 2},  {"UpdateNotConfigured", 0},    {"UpdateManifestNotFound", 0},
        {"UpdateServerUnreachable", 0}, {"UpdateManifestInvalid", 0}, {"UpdateUpToDate", 1},
        {"UpdateAvailable", 1},        {"UpdateRequired", 1},
    };
    // clang-format on
    const QRegularExpression placeholder(QStringLiteral("\\{(\\d+)\\}"));
    for (const auto& [key, arguments] : keys) {
        ASSERT_TRUE(table.contains(key)) << key;
        const platform::Json& texts = table[key];
        ASSERT_EQ(texts.size(), 2u) << key;
        for (const platform::Json& text : texts) {
            int highest = -1;
            auto matches = placeholder.globalMatch(platform::AsString(text, key));
            while (matches.hasNext())
                highest = std::max(highest, matches.next().captured(1).toInt());
            EXPECT_EQ(highest + 1, arguments) << key;
        }
    }
}
