// The analysis' object-name rules and keel's host-command name check differ on purpose (other
// keys, other characters); this table pins where, so that nobody merges them by accident.

#include "keel/ftp/host_object_name_rules.h"
#include "loupe/analysis/object_name_rules.h"

#include <gtest/gtest.h>

TEST(NameRulesDiffer, TheTwoRuleSetsKeepTheirOwnAnswers)
{
    struct Row {
        const char* name;
        const char* analysisKey; // empty: passes
        const char* hostKey;
    };
    const Row rows[] = {
        {"#A_1", "", "Names.BadFirstCharacter"},
        {"$LIB", "", "Names.BadFirstCharacter"},
        {"@X", "", "Names.BadFirstCharacter"},
        {"A.B", "ObjectName.BadCharacters", ""},
        {"Q.SRC", "ObjectName.BadCharacters", ""},
        {"", "ObjectName.Required", "Names.Required"},
        {"ABCDEFGHIJK", "ObjectName.TooLong", "Names.TooLong"},
        {"1AB", "ObjectName.BadFirstCharacter", "Names.BadFirstCharacter"},
        {"A-B", "ObjectName.BadCharacters", "Names.BadCharacter"},
    };
    for (const Row& row : rows) {
        const QString name = QString::fromLatin1(row.name);
        EXPECT_EQ(loupe::ObjectNameRules::Validate(name, loupe::ObjectNameRules::NameLabel()).Key(),
            QString::fromLatin1(row.analysisKey))
            << row.name;
        EXPECT_EQ(keel::HostObjectNameRules::Validate(name, keel::HostObjectNameRules::FileLabel()).Key(),
            QString::fromLatin1(row.hostKey))
            << row.name;
    }
}
