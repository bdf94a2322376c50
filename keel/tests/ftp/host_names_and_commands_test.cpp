// The name check every FTP tool runs before a name reaches the host, and the remote-command
// texts, whose fixed pieces hosts and stored command logs depend on.

#include "keel/ftp/host_object_name_rules.h"
#include "keel/ftp/remote_command_text.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

namespace keel {
namespace {

using Rules = HostObjectNameRules;

// Builds the message the name check should return, so results compare whole, key and arguments
// together. The label goes in as a nested message in first place, and the length limit follows it
// for the too-long case alone.
platform::LocalizedMessage Expected(const char* key, const platform::LocalizedMessage& label, bool withLength = false)
{
    QVariantList arguments{QVariant::fromValue(label)};
    // Ten is the longest name accepted: ABCDEFGHIJ passes, while ABCDEFGHIJK with its eleven
    // characters gets this second argument.
    if (withLength)
        arguments.append(10);
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), arguments);
}

// Validate reports one broken rule at a time, tried in a fixed order: missing, too long, bad first
// character, bad later character. 1BAD-NAME-X has eleven characters, starts with a digit and holds
// hyphens, yet only its length is reported.
TEST(HostObjectNameRules, FirstBrokenRuleDecides)
{
    const platform::LocalizedMessage& library = Rules::LibraryLabel();
    struct NameCase {
        QString name;
        const char* key; // null: valid
        bool withLength;
    };
    // Null, empty and all-blank names share one key, because blanks at the ends don't count. The
    // signs #, $ and _ pass later in a name but not in first place, and accented letters are
    // refused in either position.
    const NameCase cases[] = {
        {QStringLiteral("MYLIB"), nullptr, false},
        {QStringLiteral("  qgpl  "), nullptr, false}, // trimmed; lower case passes
        {QStringLiteral("ABCDEFGHIJ"), nullptr, false},
        {QStringLiteral("A.B#C@D$E_"), nullptr, false},
        {QStringLiteral("X1"), nullptr, false},
        {QString(), Rules::RequiredKey, false},
        {QStringLiteral(""), Rules::RequiredKey, false},
        {QStringLiteral("   "), Rules::RequiredKey, false},
        {QStringLiteral("ABCDEFGHIJK"), Rules::TooLongKey, true},
        {QStringLiteral("1BAD-NAME-X"), Rules::TooLongKey, true}, // length before characters
        {QStringLiteral("1LIB"), Rules::BadFirstCharacterKey, false},
        {QStringLiteral("$LIB"), Rules::BadFirstCharacterKey, false},
        {QStringLiteral("_LIB"), Rules::BadFirstCharacterKey, false},
        {QStringLiteral("#LIB"), Rules::BadFirstCharacterKey, false},
        {QString::fromUtf8("ÉLIB"), Rules::BadFirstCharacterKey, false},
        {QStringLiteral("MY LIB"), Rules::BadCharacterKey, false},
        {QStringLiteral("MY-LIB"), Rules::BadCharacterKey, false},
        {QString::fromUtf8("LIBÑ"), Rules::BadCharacterKey, false},
        {QStringLiteral("LIB'X"), Rules::BadCharacterKey, false},
        {QStringLiteral("LIB)"), Rules::BadCharacterKey, false},
    };
    for (const NameCase& c : cases) {
        // Names the failing row, since all rows share the same two expectations.
        SCOPED_TRACE(c.name.toStdString());
        const platform::LocalizedMessage result = Rules::Validate(c.name, library);
        if (c.key == nullptr)
            EXPECT_EQ(result, platform::LocalizedMessage::Empty());
        else
            EXPECT_EQ(result, Expected(c.key, library, c.withLength));
    }
    // The caller's label leads every message.
    const platform::LocalizedMessage saveFile
        = platform::LocalizedMessage::Create(QStringLiteral("Backup.SaveFileLabel"));
    EXPECT_EQ(Rules::Validate(QStringLiteral("9"), saveFile), Expected(Rules::BadFirstCharacterKey, saveFile));
    EXPECT_EQ(Rules::FileLabel().Key(), QStringLiteral("Names.FileLabel"));
    EXPECT_EQ(Rules::MemberLabel().Key(), QStringLiteral("Names.MemberLabel"));
}

TEST(RemoteCommandText, Goldens)
{
    // The sizes pin blanks and quotes that are easy to lose in an edit: the head ends with the
    // opening quote, the tail starts with the closing one.
    EXPECT_EQ(QString::fromLatin1(RemoteCommandText::RemoteCommand).size(), 5);
    EXPECT_EQ(QString::fromLatin1(RemoteCommandText::RunSqlHead).size(), 12);
    EXPECT_EQ(QString::fromLatin1(RemoteCommandText::RunSqlTail).size(), 16);

    EXPECT_EQ(RemoteCommandText::Prefix(QStringLiteral("CHKOBJ OBJ(QSYS/MYLIB) OBJTYPE(*LIB)")),
        QStringLiteral("RCMD CHKOBJ OBJ(QSYS/MYLIB) OBJTYPE(*LIB)"));
    // An empty string is a legal argument and gives the bare prefix; only a null QString throws,
    // as checked at the end of this test.
    EXPECT_EQ(RemoteCommandText::Prefix(QStringLiteral("")), QStringLiteral("RCMD "));

    const QString statement = QStringLiteral("CREATE TABLE QTEMP/X AS (SELECT 'A' FROM SYSIBM.SYSDUMMY1) WITH DATA");
    // The quotes around A are doubled because the statement itself sits between single quotes in
    // the SQL parameter.
    const QString wrapped = RemoteCommandText::WrapQuoted(statement);
    EXPECT_EQ(wrapped,
        QStringLiteral("RUNSQL SQL('CREATE TABLE QTEMP/X AS (SELECT ''A'' FROM SYSIBM.SYSDUMMY1) WITH DATA') "
                       "COMMIT(*NONE)"));
    // Wrapping is not idempotent: a second wrap doubles again.
    EXPECT_TRUE(RemoteCommandText::WrapQuoted(wrapped).contains(QLatin1String("''''A''''")));
    // Nothing else of the statement changes, blanks included.
    EXPECT_EQ(RemoteCommandText::WrapQuoted(QStringLiteral(" x ")), QStringLiteral("RUNSQL SQL(' x ') COMMIT(*NONE)"));

    EXPECT_EQ(RemoteCommandText::DoubleQuotes(QStringLiteral("no quotes")), QStringLiteral("no quotes"));
    // Each quote is doubled on its own, with no attempt to spot a pair that is already doubled, so
    // two become four.
    EXPECT_EQ(RemoteCommandText::DoubleQuotes(QStringLiteral("a''b")), QStringLiteral("a''''b"));
    EXPECT_EQ(RemoteCommandText::DoubleQuotes(QStringLiteral("It's")), QStringLiteral("It''s"));

    // QString() is null while QStringLiteral("") is merely empty, and all three functions keep
    // that difference.
    EXPECT_THROW(RemoteCommandText::Prefix(QString()), platform::ArgumentNullError);
    EXPECT_THROW(RemoteCommandText::WrapQuoted(QString()), platform::ArgumentNullError);
    EXPECT_THROW(RemoteCommandText::DoubleQuotes(QString()), platform::ArgumentNullError);
}

} // namespace
} // namespace keel
