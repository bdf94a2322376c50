// The three uses of the one IBM i object-name routine side by side: the screen automation's
// check, the FTP tools' check and the data model's check, each with the verdict its use keeps,
// on the same names.

#include "keel/automation/object_name_rules.h"
#include "keel/ftp/host_object_name_rules.h"
#include "loupe/model/host_text_rules.h"
#include "platform/object_name.h"

#include <gtest/gtest.h>

using platform::ObjectNameFault;
using platform::ObjectNameRole;
namespace Sets = platform::ObjectNameRuleSets;

namespace {

// The verdicts of one name: '+' passes, '-' refused, for the automation, the FTP tools, the
// data model's names and the data model's quoted texts.
struct Row {
    const char* what;
    QString name;
    const char* verdicts;
};

std::string VerdictsOf(const QString& name)
{
    const auto mark = [](bool passes) { return passes ? '+' : '-'; };
    std::string seen;
    seen += mark(keel::ObjectNameRules::Validate(name, keel::ObjectNameRules::LibraryLabel()).IsEmpty());
    seen += mark(keel::HostObjectNameRules::Validate(name, keel::HostObjectNameRules::LibraryLabel()).IsEmpty());
    seen += mark(loupe::HostTextRules::IsName(name));
    seen += mark(loupe::HostTextRules::IsQuotableText(name));
    return seen;
}

} // namespace

TEST(ObjectNameRuleSets, EachUseGivesItsVerdictOnTheSameNames)
{
    // clang-format off
    const Row rows[] = {
        //                                                              automation, FTP, model name, model text
        {"a plain name",                    QStringLiteral("MYLIB"),             "++++"},
        {"@ first",                         QStringLiteral("@X"),                "+-++"},
        {"$ and # first",                   QStringLiteral("$A#"),               "+-++"},
        {"a period inside",                 QStringLiteral("MY.LIB"),            "-+-+"},
        {"a period, read as a qualifier",   QStringLiteral("A.B"),               "-+-+"},
        {"lower case",                      QStringLiteral("mylib"),             "++++"},
        {"blanks around",                   QStringLiteral("  QGPL "),           "++++"},
        {"ten characters",                  QStringLiteral("ABCDEFGHIJ"),        "++++"},
        {"eleven characters",               QStringLiteral("ABCDEFGHIJK"),       "---+"},
        {"a digit first",                   QStringLiteral("1ABC"),              "---+"},
        {"an underscore first",             QStringLiteral("_ABC"),              "---+"},
        {"an underscore inside",            QStringLiteral("A_1"),               "++++"},
        {"a dotless i, which upper-cases to I", QString::fromUtf8("ınto"),      "---+"},
        {"a long s, which upper-cases to S",    QString::fromUtf8("ſys"),       "---+"},
        {"a letter outside A-Z",            QString::fromUtf8("CAFÉ"),           "---+"},
        {"a zero-width space",              QString::fromUtf8("AB\u200BC"),      "----"},
        {"a right-to-left override",        QString::fromUtf8("AB\u202EC"),      "----"},
        {"a byte-order mark",               QStringLiteral("\uFEFFAB"),       "----"},
        {"a blank inside",                  QStringLiteral("MY LIB"),            "---+"},
        {"a slash",                         QStringLiteral("LIB/FILE"),          "---+"},
        {"a parameter break",               QStringLiteral("A) AUT(*ALL"),       "---+"},
        {"a line break",                    QStringLiteral("A\nB"),              "----"},
        {"empty",                           QString(),                           "---+"},
    };
    // clang-format on
    for (const Row& row : rows)
        EXPECT_EQ(VerdictsOf(row.name), row.verdicts) << row.what;
}

// Beyond the verdicts: the one routine gives the name as each use writes it, and the data
// model alone keeps a period where no SQL reads it, in a member.
TEST(ObjectNameRuleSets, TheRoutineWritesTheNameAsItsUseDoes)
{
    const auto check = [](const char* text, const platform::ObjectNameRuleSet& rules, ObjectNameRole role) {
        return platform::CheckObjectName(QString::fromUtf8(text), rules, role);
    };
    EXPECT_EQ(check(" qgpl ", Sets::ObjectNameRules, ObjectNameRole::Library).name, QStringLiteral("QGPL"));
    EXPECT_EQ(check(" qgpl ", Sets::HostObjectNameRules, ObjectNameRole::Library).name, QStringLiteral("qgpl"));
    EXPECT_EQ(check("ınto", Sets::HostTextRules, ObjectNameRole::File).name, QString::fromUtf8("ıNTO"));
    EXPECT_EQ(check("ınto", Sets::HostTextRules, ObjectNameRole::File).fault, ObjectNameFault::BadFirstCharacter);
    for (const ObjectNameRole role : {ObjectNameRole::Library, ObjectNameRole::File})
        EXPECT_EQ(check("A.B", Sets::HostTextRules, role).fault, ObjectNameFault::BadCharacter);
    EXPECT_EQ(check("A.B", Sets::HostTextRules, ObjectNameRole::Member).fault, ObjectNameFault::None);
    for (const ObjectNameRole role : {ObjectNameRole::Library, ObjectNameRole::File, ObjectNameRole::Member}) {
        EXPECT_EQ(check("A.B", Sets::ObjectNameRules, role).fault, ObjectNameFault::BadCharacter);
        EXPECT_EQ(check("A.B", Sets::HostObjectNameRules, role).fault, ObjectNameFault::None);
    }
    // A format character beyond the BMP (a language tag) is one too.
    EXPECT_TRUE(platform::HasFormatCharacter(QString::fromUtf8("AB\U000E0001")));
    EXPECT_FALSE(platform::HasFormatCharacter(QString::fromUtf8("Bob's café")));
}
