// The host file address: the names as the factories normalise them, the FTP path of each kind,
// and the checks that run before any connection is opened.

#include "keel/ftp/host_file_location.h"
#include "keel/ftp/host_object_name_rules.h"

#include <gtest/gtest.h>

namespace keel {
namespace {

using Rules = HostObjectNameRules;

// Builds an expected message from its key and arguments, so the expectations below name keys and
// not displayed wording.
platform::LocalizedMessage M(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// The label goes in as a message of its own, not as finished text. QVariant has no constructor for
// this type, hence fromValue.
platform::LocalizedMessage NameMessage(const char* key, const platform::LocalizedMessage& label)
{
    return M(key, {QVariant::fromValue(label)});
}

TEST(HostFileLocation, FactoriesNormaliseNamesAndBuildThePath)
{
    // Blanks and tabs around a name go and the rest turns to upper case, so " mylib " and "\tpgm1
    // " become MYLIB and PGM1. The path is then library, slash, file, dot, member.
    const HostFileLocation member = HostFileLocation::ForMember(
        QStringLiteral(" mylib "), QStringLiteral("qrpglesrc"), QStringLiteral("\tpgm1 "));
    EXPECT_EQ(member.Kind(), HostFileKind::Member);
    EXPECT_EQ(member.Library(), QStringLiteral("MYLIB"));
    EXPECT_EQ(member.File(), QStringLiteral("QRPGLESRC"));
    EXPECT_EQ(member.Member(), QStringLiteral("PGM1"));
    EXPECT_EQ(member.StreamPath(), QStringLiteral(""));
    EXPECT_EQ(member.FtpPath(), QStringLiteral("MYLIB/QRPGLESRC.PGM1"));
    EXPECT_EQ(member.DisplayName(), member.FtpPath());
    EXPECT_FALSE(member.IsStreamFile());

    // An empty member addresses the file; a null name counts as empty.
    const HostFileLocation file = HostFileLocation::ForFile(QStringLiteral("lib"), QStringLiteral("data"), QString());
    EXPECT_EQ(file.Kind(), HostFileKind::File);
    // Without a member the path stops after the file, with no dot left hanging.
    EXPECT_EQ(file.FtpPath(), QStringLiteral("LIB/DATA"));
    EXPECT_TRUE(file.Member().isEmpty());

    // A path keeps its case; only the blanks around it go.
    const HostFileLocation stream = HostFileLocation::ForStreamFile(QStringLiteral("  /home/Me/a b.txt "));
    EXPECT_TRUE(stream.IsStreamFile());
    EXPECT_EQ(stream.FtpPath(), QStringLiteral("/home/Me/a b.txt"));
    // A stream file is addressed by its path alone, so the three library names stay empty.
    EXPECT_TRUE(stream.Library().isEmpty() && stream.File().isEmpty() && stream.Member().isEmpty());

    // Upper case one character at a time: ß stays one character.
    EXPECT_EQ(HostFileLocation::ForMember(QString::fromUtf8("aß"), {}, {}).Library(), QString::fromUtf8("Aß"));
}

TEST(HostFileLocation, ValidateReportsTheFirstProblem)
{
    struct Case {
        const char* name;
        HostFileLocation location;
        // The empty message stands for a location without a problem.
        platform::LocalizedMessage expected;
    };
    // Checks run library, file, member, and the first problem wins: with library and file both
    // empty, the library is named. An empty member and "*FIRST" pass. Line breaks are refused
    // because FTP ends a command at CR LF, so "DELE X" would become a command of its own. In a
    // path, ñ passes because ISO-8859-1 has it; the euro sign, which it lacks, is refused, as are
    // a tab and U+0085. The path of three blanks is trimmed first and so counts as missing.
    const Case cases[] = {
        {"member valid", HostFileLocation::ForMember("LIB", "SRC", "MBR"), platform::LocalizedMessage::Empty()},
        {"member empty", HostFileLocation::ForMember("LIB", "SRC", ""), platform::LocalizedMessage::Empty()},
        {"first member skips the rules", HostFileLocation::ForFile("LIB", "DATA", "*FIRST"),
            platform::LocalizedMessage::Empty()},
        {"library before file", HostFileLocation::ForMember("", "", "MBR"),
            NameMessage(Rules::RequiredKey, Rules::LibraryLabel())},
        {"file", HostFileLocation::ForMember("LIB", "1SRC", "MBR"),
            NameMessage(Rules::BadFirstCharacterKey, Rules::FileLabel())},
        {"member", HostFileLocation::ForFile("LIB", "SRC", "BAD-NAME"),
            NameMessage(Rules::BadCharacterKey, Rules::MemberLabel())},
        {"injected line break", HostFileLocation::ForMember("LIB", "SRC", "A\r\nDELE X"),
            NameMessage(Rules::BadCharacterKey, Rules::MemberLabel())},
        {"stream valid", HostFileLocation::ForStreamFile(QString::fromUtf8("/tmp/ñandú.txt")),
            platform::LocalizedMessage::Empty()},
        {"stream empty", HostFileLocation::ForStreamFile("   "), M(HostFileLocation::PathRequiredKey)},
        {"stream relative", HostFileLocation::ForStreamFile("tmp/a.txt"), M(HostFileLocation::PathNotAbsoluteKey)},
        {"stream line break", HostFileLocation::ForStreamFile("/tmp/a\r\nDELE /x"),
            M(HostFileLocation::PathCharacterKey)},
        {"stream tab", HostFileLocation::ForStreamFile("/tmp/a\tb"), M(HostFileLocation::PathCharacterKey)},
        {"stream C1 control", HostFileLocation::ForStreamFile(QString::fromUtf8("/tmp/a\u0085b")),
            M(HostFileLocation::PathCharacterKey)},
        {"stream euro sign", HostFileLocation::ForStreamFile(QString::fromUtf8("/tmp/€.txt")),
            M(HostFileLocation::PathCharacterKey)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The factories have already normalised the names, so Validate judges the trimmed,
        // upper-case form. The text after << is worked out just for a failure.
        EXPECT_EQ(c.location.Validate(), c.expected) << qPrintable(c.location.Validate().ToString());
    }
}

} // namespace
} // namespace keel
