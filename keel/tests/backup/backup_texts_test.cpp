// The backup's pure rules: the command texts hosts and stored command logs depend on, the
// checks that keep names from changing a command, the options' validation order, naming,
// releases, message ids, progress fractions and the log file's masking.

#include "backup_test_support.h"
#include "keel/backup/backup_command_text.h"
#include "keel/backup/backup_log_file.h"
#include "keel/backup/backup_naming.h"
#include "keel/backup/backup_results.h"
#include "keel/backup/host_release.h"
#include "keel/backup/library_backup_service.h"
#include "keel/backup/save_option_values.h"
#include "keel/ftp/host_message_ids.h"
#include "keel/ftp/host_object_name_rules.h"
#include "platform/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <gtest/gtest.h>

namespace keel {
namespace {

using backuptest::Msg;
using Text = BackupCommandText;

// Each expected text is compared whole, so a changed blank, keyword or parameter order fails here.
// Several names go in with outer blanks or in lower case and are expected trimmed and in capitals
// inside the command.
TEST(BackupCommandText, CommandsAsTheHostReadsThem)
{
    // Both switches on: the command gains SPLFDTA(*ALL) and the group from OUTPUT(*OUTFILE) to
    // INFTYPE(*ERR). The padded lower-case release has to come out as TGTRLS(V7R3M0).
    const LibrarySaveOptions everything(
        SaveActiveMode::PerLibrary, SaveCompression::Low, QStringLiteral(" v7r3m0 "), true, true);
    // Both switches off: SPLFDTA and the output group disappear altogether. Compression "none" is
    // different, because it is still written out, as DTACPR(*NO).
    const LibrarySaveOptions plain(
        SaveActiveMode::SynchronizedLibraries, SaveCompression::None, QStringLiteral("*CURRENT"), false, false);
    // The last row shows two layers of quoting. The name o'neil becomes the SQL literal 'O''NEIL',
    // and since the whole statement sits inside a quoted CL parameter, its quotes double again to
    // ''O''''NEIL''. The expected tail is exactly 45 characters long, hence right(45); a changed
    // tail needs a new count.
    const std::pair<QString, const char*> cases[] = {
        {Text::CheckLibrary(QStringLiteral(" mylib ")), "CHKOBJ OBJ(QSYS/MYLIB) OBJTYPE(*LIB) AUT(*EXECUTE)"},
        {Text::CheckSaveFileLibrary(QStringLiteral("qgpl")), "CHKOBJ OBJ(QSYS/QGPL) OBJTYPE(*LIB) AUT(*EXECUTE *ADD)"},
        {Text::CheckCommand(QStringLiteral("SAVLIB")), "CHKOBJ OBJ(QSYS/SAVLIB) OBJTYPE(*CMD) AUT(*USE)"},
        {Text::CheckSaveFile(QStringLiteral("qgpl"), QStringLiteral("bmylib")),
            "CHKOBJ OBJ(QGPL/BMYLIB) OBJTYPE(*FILE)"},
        {Text::CheckSaveFileAuthority(QStringLiteral("QGPL"), QStringLiteral("BMYLIB")),
            "CHKOBJ OBJ(QGPL/BMYLIB) OBJTYPE(*FILE) AUT(*ALL)"},
        {Text::CheckObjectAuthority(QStringLiteral("mylib"), QStringLiteral("hello"), QStringLiteral("*pgm")),
            "CHKOBJ OBJ(MYLIB/HELLO) OBJTYPE(*PGM) AUT(*OBJEXIST)"},
        {Text::CreateSaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB"), QStringLiteral("mylib")),
            "CRTSAVF FILE(QGPL/BMYLIB) TEXT('Backup of library MYLIB (Bridge)')"},
        {Text::ClearSaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB")), "CLRSAVF FILE(QGPL/BMYLIB)"},
        {Text::DeleteFile(QStringLiteral("qgpl "), QStringLiteral(" bmylib")), "DLTF FILE(QGPL/BMYLIB)"},
        {Text::SaveLibrary(QStringLiteral("MYLIB"), QStringLiteral("QGPL"), QStringLiteral("BMYLIB"), everything),
            "SAVLIB LIB(MYLIB) DEV(*SAVF) SAVF(QGPL/BMYLIB) SAVACT(*LIB) DTACPR(*LOW) TGTRLS(V7R3M0) SPLFDTA(*ALL) "
            "OUTPUT(*OUTFILE) OUTFILE(QTEMP/SAVLST) OUTMBR(*FIRST *REPLACE) INFTYPE(*ERR)"},
        {Text::SaveLibrary(QStringLiteral("MYLIB"), QStringLiteral("QGPL"), QStringLiteral("BMYLIB"), plain),
            "SAVLIB LIB(MYLIB) DEV(*SAVF) SAVF(QGPL/BMYLIB) SAVACT(*SYNCLIB) DTACPR(*NO) TGTRLS(*CURRENT)"},
        {Text::SendMessage(QStringLiteral("qsysopr"), QStringLiteral("  It's done\tnow  ")),
            "SNDMSG MSG('It''s done now') TOUSR(QSYSOPR)"},
        {Text::SendMessage(QStringLiteral("*sysopr"), QStringLiteral("x")), "SNDMSG MSG('x') TOUSR(*SYSOPR)"},
        {Text::DeleteWorkTable(QLatin1String(Text::UserProfilesTable)), "DLTF FILE(QTEMP/BKUSRS)"},
        {Text::NotSavedCountQuery(),
            "CREATE TABLE QTEMP/BKNSCNT AS (SELECT CAST(COUNT(*) AS CHAR(10)) AS ROWTXT FROM QTEMP/SAVLST) WITH DATA"},
        {Text::RemoteSqlCommand(Text::UserProfilesQuery({QStringLiteral("o'neil")})).right(45),
            "IN (''O''''NEIL'')) WITH DATA') COMMIT(*NONE)"},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, QString::fromLatin1(expected));
    // The list comparison is ordered, so swapping two names fails as well as adding or dropping
    // one.
    EXPECT_EQ(Text::CommandNames(), (QStringList{"CRTSAVF", "SAVLIB", "DLTF"}));
}

// Whatever reaches a builder, no text adds a parameter to a command.
TEST(BackupCommandText, RefusesTextsThatWouldChangeACommand)
{
    // The options object must accept this release without throwing, since it is built outside
    // EXPECT_THROW. The refusal is expected later, when SaveLibrary turns it into text.
    const LibrarySaveOptions release(
        SaveActiveMode::SynchronizedLibraries, SaveCompression::High, QStringLiteral("V7R4M0) X("), false, true);
    // Default options, so that the bad library name is the one thing wrong in the case that uses
    // them.
    const LibrarySaveOptions fine;
    // The calls are wrapped in lambdas because a builder called directly in this list would throw
    // while the array is being filled, before EXPECT_THROW could catch it.
    const std::function<QString()> cases[] = {
        [] { return Text::CheckLibrary(QStringLiteral("A B")); },
        [] { return Text::CheckLibrary(QString()); },
        [] { return Text::CheckCommand(QStringLiteral("SAVLIB) X(")); },
        [] { return Text::CheckSaveFile(QStringLiteral("QGPL"), QStringLiteral("B'X")); },
        [] {
            // Putting quotes around a name does not make the blank inside it acceptable.
            return Text::CheckObjectAuthority(
                QStringLiteral("MYLIB"), QStringLiteral("\"A B\""), QStringLiteral("*PGM"));
        },
        [] {
            // Pasted in unchecked, this type would close OBJTYPE early and open a parameter X of
            // its own: OBJTYPE(*PGM) X().
            return Text::CheckObjectAuthority(
                QStringLiteral("MYLIB"), QStringLiteral("HELLO"), QStringLiteral("*PGM) X("));
        },
        [] {
            // An object type needs its leading asterisk; the same word as *PGM is accepted in the
            // command table above.
            return Text::CheckObjectAuthority(QStringLiteral("MYLIB"), QStringLiteral("HELLO"), QStringLiteral("PGM"));
        },
        [] { return Text::CreateSaveFile(QStringLiteral("QGPL"), QStringLiteral("BMYLIB"), QStringLiteral("MY LIB")); },
        [] { return Text::DeleteFile(QStringLiteral("QGPL/X"), QStringLiteral("BMYLIB")); },
        [&] {
            return Text::SaveLibrary(
                QStringLiteral("MYLIB"), QStringLiteral("QGPL"), QStringLiteral("BMYLIB"), release);
        },
        [&] {
            return Text::SaveLibrary(QStringLiteral("A B"), QStringLiteral("QGPL"), QStringLiteral("BMYLIB"), fine);
        },
        [] { return Text::SendMessage(QStringLiteral("X) TOMSGQ(Y"), QStringLiteral("hello")); },
        [] { return Text::SendMessage(QStringLiteral("*SYSOPRX"), QStringLiteral("hello")); },
        [] { return Text::LibrarySizeQuery(QStringLiteral("X')) --")); },
        [] { return Text::LibraryObjectsQuery(QStringLiteral("")); },
        [] { return Text::UserProfilesQuery({}); },
    };
    int index = 0;
    for (const auto& build : cases) {
        // The lambdas have no printable name, so the running index, counted from 0, is what
        // identifies a failing case.
        SCOPED_TRACE(index++);
        EXPECT_THROW(build(), platform::ArgumentError);
    }
}

// The rule has three outcomes: a text within the limit stays whole, a longer one is cut at a
// usable blank, and one without such a blank is cut hard at the limit.
TEST(BackupCommandText, TruncatesAtTheLastBlankWithinTheLimit)
{
    const QString letters(600, u'x');
    QString blankAt470 = letters;
    blankAt470[470] = u' ';
    // The blank sits at index 480, directly behind the 480 characters that fit. The last word is
    // therefore complete and nothing of it may be lost.
    QString blankAt480 = QString(481, u'y');
    blankAt480[480] = u' ';
    // The sole blank is at index 0. Cutting there would leave an empty text, so the hard cut at
    // 480 is expected instead, with the leading blank kept.
    QString blankAtZero = QString(481, u'z');
    blankAtZero[0] = u' ';
    const QString exactly(480, u'w');
    EXPECT_EQ(Text::Truncate(blankAt480, 480), blankAt480.left(480));
    EXPECT_EQ(Text::Truncate(blankAtZero, 480), blankAtZero.left(480));
    EXPECT_EQ(Text::Truncate(letters, 480), letters.left(480));
    EXPECT_EQ(Text::Truncate(exactly, 480), exactly);
    // After trimming, the text has 600 characters with its last blank at index 470. The cut falls
    // there and drops the blank itself, which leaves 470 characters rather than 480.
    EXPECT_EQ(Text::MessageText(QStringLiteral("   ") + blankAt470 + QStringLiteral("  ")), blankAt470.left(470));
    // Quotes are doubled after the cut: 480 quotes make 960 inside the command.
    const QString command = Text::SendMessage(QStringLiteral("QSYSOPR"), QString(600, u'\''));
    // The extra 2 are the quotes that delimit MSG('...'). Had the doubling come before the cut,
    // about half as many would remain, and a cut could split a doubled pair and end the parameter
    // early.
    EXPECT_EQ(command.count(u'\''), 960 + 2);
    // The description stays within 50 characters.
    EXPECT_LE(Text::SaveFileText(QStringLiteral("ABCDEFGHIJ")).size(), 50);
}

// Validate returns one message, empty when all is well. Several cases are wrong in more than one
// field, so they pin the order of the checks: with everything blank the host is named, and with a
// host given the user comes next.
TEST(BackupOptions, TheFirstProblemIsReported)
{
    const QString folder = QStringLiteral("/tmp/backups");
    const BackupOptions good = backuptest::Options(21, folder);
    // Applies a change to the good options and yields a new object; the shared original is const
    // and stays valid for the other cases.
    const auto with = [&](auto change) { return change(good); };
    // Varies the library name alone and keeps the other values acceptable, so the reported message
    // can only come from that name.
    const auto library = [](const char* name) {
        return BackupOptions(QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QString::fromLatin1(name),
            QStringLiteral("QGPL"), QStringLiteral("B"), QStringLiteral("/f"), backuptest::Moment(), {}, 21, true,
            false, 300, std::nullopt, 0);
    };
    const std::pair<BackupOptions, platform::LocalizedMessage> cases[] = {
        {good, platform::LocalizedMessage::Empty()},
        {good.WithPassword(QStringLiteral("   ")), platform::LocalizedMessage::Empty()}, // blanks are a password
        {BackupOptions(QStringLiteral(" "), QString(), QString(), QString(), QString(), QString(), QString(),
             backuptest::Moment(), {}, 21, true, false, 300, std::nullopt, 0),
            Msg(BackupOptions::HostRequiredKey)},
        {BackupOptions(QStringLiteral("h"), QStringLiteral("\t"), QString(), QString(), QString(), QString(), QString(),
             backuptest::Moment(), {}, 21, true, false, 300, std::nullopt, 0),
            Msg(BackupOptions::UserRequiredKey)},
        {good.WithPassword(QString()), Msg(BackupOptions::PasswordRequiredKey)},
        {library("1LIB"), Msg("Names.BadFirstCharacter", {QVariant::fromValue(HostObjectNameRules::LibraryLabel())})},
        {BackupOptions(QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("QTEMP"),
             QStringLiteral(" qtemp "), QStringLiteral("B"), QStringLiteral("/f"), backuptest::Moment(), {}, 21, true,
             false, 300, std::nullopt, 0),
            Msg(BackupNaming::ReservedLibraryKey, {QStringLiteral("QTEMP")})},
        {BackupOptions(QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("MYLIB"),
             QStringLiteral("QGPL"), QString(), QStringLiteral("/f"), backuptest::Moment(), {}, 21, true, false, 300,
             std::nullopt, 0),
            Msg("Names.Required", {QVariant::fromValue(BackupNaming::SaveFileLabel())})},
        {with([](const BackupOptions& o) {
             // The refused release is expected back in the message exactly as entered, parenthesis
             // included.
             return o.WithSaveOptions(LibrarySaveOptions(
                 SaveActiveMode::No, SaveCompression::High, QStringLiteral("V7R4M0) X("), false, true));
         }),
            Msg(BackupNaming::TargetReleaseInvalidKey, {QStringLiteral("V7R4M0) X(")})},
        {backuptest::Options(21, QStringLiteral("  ")), Msg(BackupOptions::FolderRequiredKey)},
    };
    int index = 0;
    for (const auto& [options, expected] : cases) {
        // Many cases differ in a single argument, so the index is the quickest way from a failure
        // to its row.
        SCOPED_TRACE(index++);
        EXPECT_EQ(options.Validate(), expected);
    }
    // The library to save may be QTEMP as far as these rules go; its dump never shows the password.
    EXPECT_FALSE(good.ToString().contains(good.Password()));
    EXPECT_EQ(good.EffectiveCommandTimeout(), std::chrono::hours(2));
}

TEST(BackupNaming, NamesPathsAndLocalFiles)
{
    // A name holds at most 10 characters: the prefix B takes one, and the first nine of the twelve
    // letters fill the rest.
    EXPECT_EQ(BackupNaming::DefaultSaveFileName(QStringLiteral("abcdefghijkl")), QStringLiteral("BABCDEFGHI"));
    EXPECT_EQ(BackupNaming::DefaultSaveFileName(QStringLiteral("mylib")), QStringLiteral("BMYLIB"));
    // A blank library gives an empty name, not a lone "B" that would pass as a real save file.
    EXPECT_EQ(BackupNaming::DefaultSaveFileName(QStringLiteral("   ")), QString());
    EXPECT_EQ(
        BackupNaming::QualifiedName(QStringLiteral(" mylib "), QStringLiteral("bk1")), QStringLiteral("MYLIB/BK1"));
    EXPECT_EQ(BackupNaming::SaveFilePath(QStringLiteral("mylib"), QStringLiteral("bk1")),
        QStringLiteral("/QSYS.LIB/MYLIB.LIB/BK1.FILE"));
    // The path form is used here, so the location counts as a stream file and its FTP path is the
    // /QSYS.LIB path unchanged.
    const keel::HostFileLocation location
        = BackupNaming::SaveFileLocation(QStringLiteral("mylib"), QStringLiteral("bk1"));
    EXPECT_TRUE(location.IsStreamFile());
    EXPECT_EQ(location.FtpPath(), QStringLiteral("/QSYS.LIB/MYLIB.LIB/BK1.FILE"));
    EXPECT_TRUE(location.Validate().IsEmpty());
    const BackupOptions options = backuptest::Options(21, QStringLiteral("/backups"));
    // Moment() is 15 March 2024, 14:30:12, which gives 240315 and 143012. The save file joins them
    // with a hyphen, the log file below with an underscore.
    EXPECT_EQ(options.LocalFilePath(), QStringLiteral("/backups/MYLIB_240315-143012.savf"));
    EXPECT_EQ(BackupLogFile::FileName(QStringLiteral(" mylib"), backuptest::Moment()),
        QStringLiteral("Backup - MYLIB_240315_143012.log"));
    // The argument is the number of objects not saved. Without a known library count there is
    // nothing to subtract from, so the result is absent rather than 0.
    EXPECT_EQ(options.SavedObjectCount(2), std::nullopt);
    // 3 - 5 would be negative; the result is held at 0.
    EXPECT_EQ(options.WithLibraryObjectCount(3).SavedObjectCount(5), 0);
    EXPECT_EQ(options.WithLibraryObjectCount(10).SavedObjectCount(3), 7);
}

TEST(BackupNaming, RecipientsAndReleases)
{
    // Names and the special values are accepted in either case and with outer blanks.
    for (const char* recipient : {"QSYSOPR", "*sysopr", "*REQUESTER", "*ALLACT", " testusr "})
        EXPECT_TRUE(BackupNaming::ValidateRecipient(QString::fromLatin1(recipient)).IsEmpty()) << recipient;
    // An asterisk alone does not make a special value: *ALL is refused where *ALLACT passes. The
    // last entry is a plain name of 12 characters, over the limit of 10.
    for (const char* recipient : {"X) TOMSGQ(Y", "*ALL", "", "TOOLONGNAME1"})
        EXPECT_FALSE(BackupNaming::ValidateRecipient(QString::fromLatin1(recipient)).IsEmpty()) << recipient;
    for (const char* release : {"V7R4M0", "v10r1m0", "*current", "*PRV"})
        EXPECT_TRUE(BackupNaming::ValidateTargetRelease(QString::fromLatin1(release)).IsEmpty()) << release;
    // The whole text has to match, so a trailing character is refused. Two version digits pass
    // above, three do not.
    for (const char* release : {"V7R4", "V100R1M0", "V7R4M0X", "*NEXT", "V7R4M0) X("})
        EXPECT_FALSE(BackupNaming::ValidateTargetRelease(QString::fromLatin1(release)).IsEmpty()) << release;
}

TEST(SaveOptionValues, TextsAndParsing)
{
    EXPECT_EQ(SaveOptionValues::SaveActiveTexts(), (QStringList{"*SYNCLIB", "*LIB", "*NO"}));
    EXPECT_EQ(SaveOptionValues::CompressionTexts(), (QStringList{"*HIGH", "*MEDIUM", "*LOW", "*NO"}));
    EXPECT_EQ(SaveOptionValues::ParseCompression(QStringLiteral("  *medium ")), SaveCompression::Medium);
    // Parsing is lenient: an unknown value falls back to High, the first entry of the list,
    // instead of failing.
    EXPECT_EQ(SaveOptionValues::ParseCompression(QStringLiteral("*DEV")), SaveCompression::High);
    EXPECT_EQ(SaveOptionValues::ParseCompression(QStringLiteral("*no")), SaveCompression::None);
    EXPECT_EQ(SaveOptionValues::ParseSaveActive(QStringLiteral("*NO")), SaveActiveMode::No);
    EXPECT_EQ(SaveOptionValues::ParseSaveActive(QString()), SaveActiveMode::SynchronizedLibraries);
    // The way back to text is strict. The casts make enum values that have no text, and these
    // throw rather than fall back as parsing does.
    EXPECT_THROW(SaveOptionValues::CompressionText(SaveCompression(4)), platform::ArgumentOutOfRangeError);
    EXPECT_THROW(SaveOptionValues::SaveActiveText(SaveActiveMode(-1)), platform::ArgumentOutOfRangeError);
}

TEST(BackupProgress, Fraction)
{
    const platform::LocalizedMessage none;
    EXPECT_EQ(BackupProgress(BackupStage::Download, none, 50, 200).Fraction(), 0.25);
    // More bytes than the expected total (300 of 200) stop at 1.0, so a bar cannot run past its
    // end.
    EXPECT_EQ(BackupProgress(BackupStage::Download, none, 300, 200).Fraction(), 1.0);
    // With no byte total the item counts are used: 3 of 4 gives 0.75.
    EXPECT_EQ(BackupProgress(BackupStage::Checks, none, 0, 0, 3, 4).Fraction(), 0.75);
    // With neither total known there is no fraction at all, which a caller must tell apart from 0.
    EXPECT_EQ(BackupProgress(BackupStage::Checks, none).Fraction(), std::nullopt);
}

TEST(HostRelease, ReadsTheFirstReleaseOfAText)
{
    // A candidate needs version, release and modification, a version above zero, and numbers that
    // do not overflow. A failed candidate does not end the search: in "Version V2 first, then
    // V7R5M0" the scan goes past both earlier V's and finds 7.5.
    const std::pair<const char*, std::optional<HostRelease>> cases[] = {
        {"215 OS/400 is the remote operating system. The TCP/IP version is \"V7R4M0\".", HostRelease(7, 4)},
        {"v7r4m0", HostRelease(7, 4)},
        {"at the end V7R4", std::nullopt},
        {"V0R1M0", std::nullopt},
        {"V7RxM0", std::nullopt},
        {"Version V2 first, then V7R5M0", HostRelease(7, 5)},
        {"V99999999999R1M0", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(HostRelease::TryParse(QString::fromLatin1(text)), expected) << text;
    EXPECT_EQ(HostRelease(10, 1).Text(), QStringLiteral("V10R1M0"));

    // With the host's release unknown, *CURRENT is the one choice left.
    EXPECT_EQ(TargetReleaseList::Build(std::nullopt), QStringList{"*CURRENT"});
    EXPECT_EQ(TargetReleaseList::Build(HostRelease(8, 1)), (QStringList{"*CURRENT", "V8R1M0"}));
    EXPECT_EQ(TargetReleaseList::Build(HostRelease(5, 4)), (QStringList{"*CURRENT", "V5R4M0"}));
    // The release before V6R1 is V5R4, so earlier releases cannot be worked out by subtracting
    // from the release number.
    EXPECT_EQ(TargetReleaseList::Build(HostRelease(6, 1)), (QStringList{"*CURRENT", "V6R1M0", "V5R4M0"}));
    // At most two earlier releases are listed here, newest first, after the host's own.
    EXPECT_EQ(TargetReleaseList::Build(HostRelease(7, 4)), (QStringList{"*CURRENT", "V7R4M0", "V7R3M0", "V7R2M0"}));
}

TEST(HostMessageIds, FindsIdsAndChoosesTheMessage)
{
    // nullptr marks a text without an id. Two or three letters and exactly four digits are found,
    // while one letter or five are refused. A letter, digit or underscore directly in front spoils
    // the match, yet an underscore behind does not. With two ids in a reply, the first one counts.
    const std::pair<const char*, const char*> ids[] = {
        {"ABC1234 at the start", "ABC1234"},
        {"xABC1234", nullptr},
        {"9ABC1234", nullptr},
        {"_ABC1234", nullptr},
        {"ABC12345", nullptr},
        {"ABC1234_X", "ABC1234"},
        {"ABCDE1234 then CPF9801.", "CPF9801"},
        {"A1234", nullptr},
        {"AB1234", "AB1234"},
        {"550-CPD0043: Keyword OUTPUT not valid.\n550 CPF0001: Error found.", "CPD0043"},
    };
    for (const auto& [text, id] : ids) {
        const auto found = HostMessageIds::FindMessageId(QString::fromLatin1(text));
        // The null row is handled apart because a QString made from nullptr is a null string,
        // which is not equal to std::nullopt.
        if (id == nullptr)
            EXPECT_EQ(found, std::nullopt) << text;
        else
            EXPECT_EQ(found, QString::fromLatin1(id)) << text;
    }
    // These are the two ids from the "Keyword OUTPUT not valid" reply above; a real save error
    // such as CPF3771, or a reply without an id, must not lead to a retry.
    EXPECT_TRUE(HostMessageIds::IsRetryableSaveMessage(QStringLiteral("CPD0043")));
    EXPECT_TRUE(HostMessageIds::IsRetryableSaveMessage(QStringLiteral("CPF0001")));
    EXPECT_FALSE(HostMessageIds::IsRetryableSaveMessage(QStringLiteral("CPF3771")));
    EXPECT_FALSE(HostMessageIds::IsRetryableSaveMessage(std::nullopt));
    EXPECT_EQ(HostMessageIds::Table().size(), 9);
    // Pins the partial save's place in the table, so inserting a row before it fails here.
    // QLatin1String makes this a comparison of texts, not of pointers.
    EXPECT_EQ(QLatin1String(HostMessageIds::Table()[1].id), QLatin1String(HostMessageIds::PartialSaveId));

    // An id with a text of its own wins whatever the reply code, as CPF9801 shows with both 550
    // and 250. Otherwise the code decides: 502 and 530 have their own messages, and 550 gives the
    // general refusal without the id. A positive reply passes an unfamiliar id on as an argument,
    // or gives an empty message if it has none.
    const std::pair<FtpReply, platform::LocalizedMessage> replies[] = {
        {FtpReply(550, QStringLiteral("CPF9801: Object X in library Y not found.")),
            Msg("Backup.HostObjectNotFound", {QStringLiteral("CPF9801")})},
        {FtpReply(250, QStringLiteral("CPF9801 even on a positive reply")),
            Msg("Backup.HostObjectNotFound", {QStringLiteral("CPF9801")})},
        {FtpReply(550, QStringLiteral("Refused.")), Msg(HostMessageIds::HostActionRefusedKey)},
        {FtpReply(550, QStringLiteral("CPF1234: unknown here.")), Msg(HostMessageIds::HostActionRefusedKey)},
        {FtpReply(502, QStringLiteral("Not implemented.")), Msg(HostMessageIds::RemoteCommandUnsupportedKey)},
        {FtpReply(530, QStringLiteral("Log on attempt rejected.")), Msg(HostMessageIds::LoginRefusedKey)},
        {FtpReply(250, QStringLiteral("CPC3722: saved.")),
            Msg(HostMessageIds::HostMessageKey, {QStringLiteral("CPC3722")})},
        {FtpReply(250, QStringLiteral("Command ended normally.")), platform::LocalizedMessage::Empty()},
    };
    for (const auto& [reply, expected] : replies)
        EXPECT_EQ(HostMessageIds::MessageFor(reply), expected) << qPrintable(reply.Text());
}

TEST(BackupLogFile, MasksThePasswordAndWritesWhole)
{
    // The mask is eight asterisks for a secret of six characters, so it does not give away the
    // length.
    EXPECT_EQ(BackupLogFile::MaskSecret(QStringLiteral("s3cret and s3cret"), QStringLiteral("s3cret")),
        QStringLiteral("******** and ********"));
    // "ab" does occur at the end of "cab", yet the line must stay as it is; a plain search and
    // replace would tear the word apart.
    EXPECT_EQ(BackupLogFile::MaskSecret(QStringLiteral("a cab"), QStringLiteral("ab")), QStringLiteral("a cab"));
    // An empty secret has to be handled apart, because replacing an empty string in a QString
    // would insert the mask between the characters.
    EXPECT_EQ(BackupLogFile::MaskSecret(QStringLiteral("plain"), QString()), QStringLiteral("plain"));
    // The host echoes what it was sent: in capitals, inside a quoted parameter, through ISO-8859-1.
    const struct {
        // The euro sign does not exist in ISO-8859-1 and comes back as a question mark. The secret
        // must therefore be recognised as typed, with its quote doubled, in capitals, and with
        // that substitution, also in combination.
        const char* line;
        const char* masked;
    } echoes[] = {
        {"CPF2204: User profile S3CRET not found.", "CPF2204: User profile ******** not found."},
        {"PWD('it''s-€uro') rejected", "PWD('********') rejected"},
        {"PWD('IT''S-?URO') rejected", "PWD('********') rejected"},
        {"it's-€uro and IT'S-?URO", "******** and ********"},
    };
    for (const auto& e : echoes) {
        // The row's first three letters choose the secret: "CPF" means s3cret, anything else
        // it's-€uro. A new row has to follow this, or it is tested against the wrong password.
        const QString secret = QString::fromUtf8(std::strncmp(e.line, "CPF", 3) == 0 ? "s3cret" : "it's-€uro");
        EXPECT_EQ(BackupLogFile::MaskSecret(QString::fromUtf8(e.line), secret), QString::fromUtf8(e.masked)) << e.line;
    }

    QTemporaryDir folder;
    // Neither "new" nor "Logs" exists yet, so Write has to create both levels.
    const QString logs = QDir(folder.path()).filePath(QStringLiteral("new/Logs"));
    const auto path = BackupLogFile::Write(logs, QStringLiteral("mylib"), backuptest::Moment(),
        {QStringLiteral("User TESTUSR, password s3cret"), QStringLiteral("é")}, QStringLiteral("s3cret"));
    // ASSERT rather than EXPECT, because the path is dereferenced next.
    ASSERT_TRUE(path);
    QFile written(*path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The file is opened without text mode, so the exact bytes count: UTF-8 without a byte order
    // mark, and one line feed after every line, the last included.
    EXPECT_EQ(written.readAll(), QByteArray("User TESTUSR, password ********\n\xC3\xA9\n"));
    // A second write of the same moment replaces the first.
    EXPECT_EQ(
        BackupLogFile::Write(logs, QStringLiteral("MYLIB"), backuptest::Moment(), {QStringLiteral("2")}, {}), path);
    // open() fails on a QFile that is already open, and reading on through the old handle could
    // still show the first content.
    written.close();
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Nothing of the first log remains. The path was the same although the library was given as
    // "mylib" and then as "MYLIB".
    EXPECT_EQ(written.readAll(), QByteArray("2\n"));
    // A folder that cannot be made: nothing, quietly.
    QFile blocker(QDir(folder.path()).filePath(QStringLiteral("file")));
    // An ordinary file stands where a folder would be needed. This blocks the creation even for a
    // user whom folder permissions would not stop.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_EQ(BackupLogFile::Write(blocker.fileName() + QStringLiteral("/sub"), QStringLiteral("MYLIB"),
                  backuptest::Moment(), {QStringLiteral("x")}, {}),
        std::nullopt);
}

TEST(LibraryBackupService, LinesFieldsAndNumbers)
{
    using S = LibraryBackupService;
    // CR LF, a lone CR and a lone LF each end a line. Trailing blanks go, the empty line in the
    // middle stays, and the final line end adds no sixth entry.
    EXPECT_EQ(S::SplitLines("one  \r\n\r\ntwo\rthree\nfour\r\n"), (QStringList{"one", "", "two", "three", "four"}));
    EXPECT_EQ(S::SplitLines("last without end  "), QStringList{"last without end"});
    // The input is bytes, read as ISO-8859-1, where E9 is é; read as UTF-8 these bytes would be
    // invalid.
    EXPECT_EQ(S::SplitLines("\xE9t\xE9"), QStringList{QString::fromUtf8("été")});
    EXPECT_EQ(S::SplitLines(""), QStringList());
    // ReadField advances this position by the field's width, so the three reads below depend on
    // their order.
    qsizetype position = 0;
    EXPECT_EQ(S::ReadField(QStringLiteral("MYLIB     short"), position, 10), QStringLiteral("MYLIB"));
    EXPECT_EQ(S::ReadField(QStringLiteral("MYLIB     short"), position, 50), QStringLiteral("short"));
    EXPECT_EQ(S::ReadField(QStringLiteral("MYLIB     short"), position, 5), QString());
    // 10 + 50 + 5 = 65, although the text has just 15 characters. The position moves by the full
    // width even past the end, and such a read gives an empty field.
    EXPECT_EQ(position, 65);
    EXPECT_EQ(S::FieldAt(QStringLiteral("abc"), 3, 4), QString());
    EXPECT_EQ(S::ParseInt32(QStringLiteral("  +42 ")), 42);
    EXPECT_EQ(S::ParseInt32(QStringLiteral("-7")), -7);
    // Text that is no number gives 0, and so does 4294967296, which is too large for 32 bits. A
    // caller cannot tell this 0 from a real one.
    for (const char* bad : {"", "   ", "abc", "4294967296", "1,000"})
        EXPECT_EQ(S::ParseInt32(QString::fromLatin1(bad)), 0) << bad;
    // Five times 2^30 does not fit in 32 bits, so sizes need this variant.
    EXPECT_EQ(S::ParseInt64(QStringLiteral("5368709120")), 5368709120LL);
    EXPECT_EQ(S::DetailSeparator(QString()), QString());
    // The detail comes back with the blank line in front; without a detail both are left out, so
    // no message ends in empty lines.
    EXPECT_EQ(S::DetailSeparator(QStringLiteral("x")), QStringLiteral("\n\nx"));
    // The commas come from the default locale. This object must exist before the number is
    // formatted, and its destructor restores the previous locale for later tests.
    backuptest::EnglishNumbers english;
    EXPECT_EQ(S::FormatByteCount(5242880), QStringLiteral("5,242,880"));
}

} // namespace
} // namespace keel
