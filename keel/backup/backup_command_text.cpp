/*
 * Assembles the CL commands and SQL statements of a library backup as plain strings; nothing here
 * sends or runs them. Object names, object types, releases and recipients pass through small
 * checking helpers that throw on refused input, and the results are joined with fixed pieces. The
 * SQL builders share one shape: open a CREATE TABLE, cast columns to fixed widths, concatenate
 * them, name the single column and close with WITH DATA. The work tables and the save listing live
 * in QTEMP, which belongs to one host job, so the commands that share them must run in the same
 * job.
 */
#include "keel/backup/backup_command_text.h"

#include "keel/backup/backup_naming.h"
#include "keel/backup/save_option_values.h"
#include "keel/ftp/remote_command_text.h"
#include "platform/errors.h"

#include <string_view>

namespace keel {
namespace {

// The fixed pieces of the commands (IBM i CL: CHKOBJ, CRTSAVF, CLRSAVF, DLTF, SAVLIB, SNDMSG).
// Hosts and stored command logs depend on them: never change them.
constexpr std::string_view CheckInQsysHead = "CHKOBJ OBJ(QSYS/";
constexpr std::string_view LibraryCheckTail = ") OBJTYPE(*LIB) AUT(*EXECUTE)";
constexpr std::string_view SaveFileLibraryCheckTail = ") OBJTYPE(*LIB) AUT(*EXECUTE *ADD)";
constexpr std::string_view CommandCheckTail = ") OBJTYPE(*CMD) AUT(*USE)";
constexpr std::string_view CheckHead = "CHKOBJ OBJ(";
constexpr std::string_view FileCheckTail = ") OBJTYPE(*FILE)";
constexpr std::string_view SaveFileAuthorityTail = ") OBJTYPE(*FILE) AUT(*ALL)";
constexpr std::string_view ObjectTypeOpening = ") OBJTYPE(";
// Saving an object needs its existence authority, unless the user holds *SAVSYS.
constexpr std::string_view ObjectAuthorityTail = ") AUT(*OBJEXIST)";
constexpr std::string_view CreateSaveFileHead = "CRTSAVF FILE(";
// Closes the parameter before it and leaves the blank that CL needs before the next keyword.
constexpr std::string_view ParameterGap = ") ";
constexpr std::string_view TextOpening = "TEXT('";
constexpr std::string_view QuotedClose = "')";
constexpr std::string_view ClearSaveFileHead = "CLRSAVF FILE(";
constexpr std::string_view DeleteFileHead = "DLTF FILE(";
constexpr std::string_view Close = ")";
constexpr std::string_view SaveLibraryHead = "SAVLIB LIB(";
constexpr std::string_view SaveFileDevice = ") DEV(*SAVF) SAVF(";
constexpr std::string_view SaveActiveOpening = "SAVACT(";
constexpr std::string_view CompressionOpening = "DTACPR(";
constexpr std::string_view ReleaseOpening = "TGTRLS(";
// Saves the spooled data of the library's output queues along with them.
constexpr std::string_view ExtraSaveParameter = " SPLFDTA(*ALL)";
// The outcome of every object that was not saved goes into the listing file the not-saved
// statements read.
constexpr std::string_view NotSavedListing
    = " OUTPUT(*OUTFILE) OUTFILE(QTEMP/SAVLST) OUTMBR(*FIRST *REPLACE) INFTYPE(*ERR)";
constexpr std::string_view SendMessageHead = "SNDMSG MSG('";
constexpr std::string_view RecipientOpening = "') TOUSR(";
constexpr std::string_view DescriptionTemplate = "Backup of library {L} (Bridge)";
constexpr std::string_view DescriptionPlaceholder = "{L}";

// The lengths are pinned at compile time, so a lost blank or parenthesis stops the build. An edit
// that keeps the length still gets through, and a deliberate change must update its number here.
static_assert(CheckInQsysHead.size() == 16 && LibraryCheckTail.size() == 29 && SaveFileLibraryCheckTail.size() == 34);
static_assert(CommandCheckTail.size() == 25 && CheckHead.size() == 11 && FileCheckTail.size() == 16);
static_assert(SaveFileAuthorityTail.size() == 26 && ObjectTypeOpening.size() == 10 && ObjectAuthorityTail.size() == 16);
static_assert(CreateSaveFileHead.size() == 13 && TextOpening.size() == 6 && ClearSaveFileHead.size() == 13);
static_assert(DeleteFileHead.size() == 10 && SaveLibraryHead.size() == 11 && SaveFileDevice.size() == 18);
static_assert(SaveActiveOpening.size() == 7 && CompressionOpening.size() == 7 && ReleaseOpening.size() == 7);
static_assert(ExtraSaveParameter.size() == 14 && NotSavedListing.size() == 77);
static_assert(SendMessageHead.size() == 12 && RecipientOpening.size() == 9);
static_assert(DescriptionTemplate.size() == 30 && DescriptionPlaceholder.size() == 3);

// The pieces of the work-table statements (SQL for IBM i under RUNSQL's system naming). Each
// selects its values cast to fixed-width text and joined into one column.
constexpr std::string_view CreateHead = "CREATE TABLE ";
constexpr std::string_view SelectHead = " AS (SELECT ";
// The two parentheses close CHAR( and CAST( after a width: AspNumberColumn, 5 and this piece give
// CAST(ASP_NUMBER AS CHAR(5))CONCAT, and the next column can follow at once.
constexpr std::string_view Joiner = "))CONCAT ";
constexpr std::string_view LastClose = ")) AS ";
// The statements that read a catalogue view close their last column in two steps.
constexpr std::string_view ViewLastCloseHead = ")) ";
// Head and tail together give the same six characters as LastClose, so both kinds of statement end
// their last column alike.
constexpr std::string_view ViewLastCloseTail = "AS ";
constexpr std::string_view AfterResult = " ";
// The parenthesis closes the subselect that SelectHead opened; WITH DATA fills the table as it is
// created.
constexpr std::string_view WithData = ") WITH DATA";

static_assert(CreateHead.size() == 13 && SelectHead.size() == 12 && Joiner.size() == 9 && LastClose.size() == 6);
static_assert(ViewLastCloseHead.size() == 3 && ViewLastCloseTail.size() == 3 && AfterResult.size() == 1);
static_assert(WithData.size() == 11);

constexpr std::string_view UserNameColumn = "CAST(AUTHORIZATION_NAME AS CHAR(";
// VALUE replaces a null with its second argument. Without it, one null column would make the whole
// concatenated row null and lose the other fields too.
constexpr std::string_view SpecialAuthoritiesColumn = "CAST(VALUE(SPECIAL_AUTHORITIES, '') AS CHAR(";
constexpr std::string_view LimitCapabilitiesColumn = "CAST(VALUE(LIMIT_CAPABILITIES, '') AS CHAR(";
constexpr std::string_view GroupProfileColumn = "CAST(VALUE(GROUP_PROFILE_NAME, '') AS CHAR(";
constexpr std::string_view SupplementalGroupsColumn = "CAST(VALUE(SUPPLEMENTAL_GROUP_LIST, '') AS CHAR(";
constexpr std::string_view UserProfilesSource = "FROM QSYS2.USER_INFO WHERE AUTHORIZATION_NAME IN (";
// The first parenthesis closes the IN list, the second the subselect opened by SelectHead.
constexpr std::string_view UserProfilesEnd = ")) WITH DATA";
static_assert(UserNameColumn.size() == 32 && SpecialAuthoritiesColumn.size() == 44);
static_assert(LimitCapabilitiesColumn.size() == 43 && GroupProfileColumn.size() == 43);
static_assert(SupplementalGroupsColumn.size() == 48 && UserProfilesSource.size() == 50 && UserProfilesEnd.size() == 12);

constexpr std::string_view LibraryBytesColumn = "CAST(VALUE(LIBRARY_SIZE, 0) AS CHAR(";
constexpr std::string_view ObjectCountColumn = "CAST(VALUE(OBJECT_COUNT, 0) AS CHAR(";
// A library without a pool number counts as being in pool 1, the same default that
// BackupPrerequisites uses.
constexpr std::string_view LibraryAspColumn = "CAST(VALUE(IASP_NUMBER,1) AS CHAR(";
constexpr std::string_view LibrarySizeSource = "FROM TABLE(QSYS2.LIBRARY_INFO('";
// After the closing quote, the parentheses end LIBRARY_INFO, TABLE and the subselect, in that
// order.
constexpr std::string_view LibrarySizeEnd = "'))) WITH DATA";
static_assert(LibraryBytesColumn.size() == 36 && ObjectCountColumn.size() == 36 && LibraryAspColumn.size() == 34);
static_assert(LibrarySizeSource.size() == 31 && LibrarySizeEnd.size() == 14);

constexpr std::string_view AspNumberColumn = "CAST(ASP_NUMBER AS CHAR(";
constexpr std::string_view AspCapacityColumn = "CAST(VALUE(TOTAL_CAPACITY, 0) AS CHAR(";
constexpr std::string_view AspAvailableColumn = "CAST(VALUE(TOTAL_CAPACITY_AVAILABLE, 0) AS CHAR(";
constexpr std::string_view AspSpaceSourceAndEnd = "FROM QSYS2.ASP_INFO) WITH DATA";
static_assert(AspNumberColumn.size() == 24 && AspCapacityColumn.size() == 38 && AspAvailableColumn.size() == 48);
static_assert(AspSpaceSourceAndEnd.size() == 30);

constexpr std::string_view ObjectNameColumn = "CAST(OBJNAME AS CHAR(";
constexpr std::string_view ObjectTypeColumn = "CAST(OBJTYPE AS CHAR(";
constexpr std::string_view ObjectOwnerColumn = "CAST(VALUE(OBJOWNER, '') AS CHAR(";
constexpr std::string_view LibraryObjectsSource = "FROM TABLE(QSYS2.OBJECT_STATISTICS('";
constexpr std::string_view LibraryObjectsEnd = "','*ALL'))) WITH DATA";
static_assert(ObjectNameColumn.size() == 21 && ObjectTypeColumn.size() == 21 && ObjectOwnerColumn.size() == 33);
static_assert(LibraryObjectsSource.size() == 36 && LibraryObjectsEnd.size() == 21);

constexpr std::string_view LibraryTextColumn = "CAST(VALUE(OBJTEXT, '') AS CHAR(";
constexpr std::string_view LibraryListSourceAndEnd = "FROM TABLE(QSYS2.OBJECT_STATISTICS('QSYS','*LIB'))) WITH DATA";
static_assert(LibraryTextColumn.size() == 32 && LibraryListSourceAndEnd.size() == 61);

constexpr std::string_view CountColumn = "CAST(COUNT(*) AS CHAR(";
constexpr std::string_view ListingSource = "FROM ";
constexpr std::string_view CastOpening = "CAST(";
// The listing's object name and type (the library save's output file).
constexpr std::string_view ListingNameColumn = "SRONAM";
constexpr std::string_view ListingTypeColumn = "SROTYP";
constexpr std::string_view AsCharOpening = " AS CHAR(";
static_assert(CountColumn.size() == 22 && ListingSource.size() == 5 && CastOpening.size() == 5);
static_assert(ListingNameColumn.size() == 6 && ListingTypeColumn.size() == 6 && AsCharOpening.size() == 9);

static_assert(std::string_view(BackupCommandText::UserProfilesTable).size() == 12);
static_assert(std::string_view(BackupCommandText::LibrarySizeTable).size() == 13);
static_assert(std::string_view(BackupCommandText::AspSpaceTable).size() == 12);
static_assert(std::string_view(BackupCommandText::LibraryObjectsTable).size() == 12);
static_assert(std::string_view(BackupCommandText::LibraryListTable).size() == 12);
static_assert(std::string_view(BackupCommandText::NotSavedCountTable).size() == 13);
static_assert(std::string_view(BackupCommandText::NotSavedListTable).size() == 13);
static_assert(std::string_view(BackupCommandText::SaveListingFile).size() == 12);
static_assert(std::string_view(BackupCommandText::ResultColumn).size() == 6);

// The length is passed explicitly because a string_view does not promise a terminating zero.
QString T(std::string_view piece)
{
    return QString::fromLatin1(piece.data(), qsizetype(piece.size()));
}

// QString::number ignores the locale, so a width such as 120 goes in as bare digits without
// separators.
QString W(int width)
{
    return QString::number(width);
}

// Callers rely on this not returning: they go straight on to use the value after the check. Both
// arguments go into one arg call, so a value that itself contains %1 or %2 is shown as typed and
// not substituted again.
[[noreturn]] void Refuse(const char* what, const QString& value)
{
    throw platform::ArgumentError(
        QStringLiteral("The %1 \"%2\" cannot go into a host command.").arg(QLatin1String(what), value));
}

// The normalized name; refuses one that the host object name rules refuse.
QString Name(const QString& name, const char* what = "name")
{
    // The validator's empty answer means that the name is acceptable. The error shows the name as
    // the caller gave it, before normalizing.
    if (!BackupNaming::ValidateLibraryName(name).IsEmpty())
        Refuse(what, name);
    return BackupNaming::Normalize(name);
}

// Both parts are checked separately, so the only slash that this adds is the one between library
// and object: "qgpl" and "bmylib" give QGPL/BMYLIB.
QString Qualified(const QString& library, const QString& object)
{
    return Name(library, "library") + u'/' + Name(object, "object name");
}

QString ObjectType(const QString& type)
{
    // Here normalizing comes before the check, so " *pgm " is accepted as *PGM; the error still
    // quotes the original text.
    const QString normalized = BackupNaming::Normalize(type);
    if (!BackupNaming::IsObjectType(normalized))
        Refuse("object type", type);
    return normalized;
}

QString Release(const QString& release)
{
    if (!BackupNaming::ValidateTargetRelease(release).IsEmpty())
        Refuse("target release", release);
    return BackupNaming::Normalize(release);
}

QString Recipient(const QString& user)
{
    if (!BackupNaming::ValidateRecipient(user).IsEmpty())
        Refuse("recipient", user);
    return BackupNaming::Normalize(user);
}

// Does no name check, because its callers pass the class's own constants and not text from
// outside.
QString Table(const char* table)
{
    return QLatin1String(table);
}

// Leaves the subselect's parenthesis open, as in CREATE TABLE QTEMP/BKASPS AS (SELECT with a blank
// after it. The closing piece of each statement must end it.
QString CreateTable(const char* table)
{
    return T(CreateHead) + Table(table) + T(SelectHead);
}

// The trailing blank keeps the column name apart from the FROM that follows.
QString Result()
{
    return QLatin1String(BackupCommandText::ResultColumn) + T(AfterResult);
}

} // namespace

const QStringList& BackupCommandText::CommandNames()
{
    // Built once on first use and kept until the program ends, so the returned reference stays
    // valid for callers.
    static const QStringList names{QStringLiteral("CRTSAVF"), QStringLiteral("SAVLIB"), QStringLiteral("DLTF")};
    return names;
}

QString BackupCommandText::Normalize(const QString& text)
{
    return BackupNaming::Normalize(text);
}

QString BackupCommandText::Truncate(const QString& text, int maximumLength)
{
    if (text.size() <= maximumLength)
        return text;
    // The search starts at the limit itself, an index that exists because the text is longer.
    // "abcde fgh" with limit 5 therefore keeps the whole word "abcde", while limit 4 finds no
    // blank and gives "abcd". A blank at position 0 is passed over, since cutting there would
    // leave nothing.
    const qsizetype blank = text.lastIndexOf(u' ', maximumLength);
    if (blank > 0)
        return text.left(blank);
    return text.left(maximumLength);
}

QString BackupCommandText::MessageText(const QString& text)
{
    // Works on a copy. Each control character, line breaks and tabs included, becomes one blank,
    // which keeps the command on a single line. Trimming comes before the cut so that outer blanks
    // do not use up the limit.
    QString cleaned = text;
    for (QChar& c : cleaned) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    return Truncate(cleaned.trimmed(), MessageLimit);
}

// Without its 3-character placeholder the template has 27 characters, so a ten-character library
// name gives 37 and the cut at 50 does nothing; it matters only for longer input. The name is
// normalized here but not checked, so CreateSaveFile checks it first.
QString BackupCommandText::SaveFileText(const QString& library)
{
    QString text = T(DescriptionTemplate);
    text.replace(T(DescriptionPlaceholder), Normalize(library));
    return Truncate(text, DescriptionLimit);
}

// The builders return bare command text; this puts the remote-command prefix before a CL command.
// SQL statements go through RemoteSqlCommand instead, which also wraps them in quotes.
QString BackupCommandText::RemoteCommand(const QString& command)
{
    return RemoteCommandText::Prefix(command);
}

QString BackupCommandText::RemoteSqlCommand(const QString& statement)
{
    return RemoteCommandText::WrapQuoted(statement);
}

// Libraries are themselves objects in QSYS, hence the fixed qualifier. CHKOBJ with AUT fails both
// when the library is missing and when the user lacks the authority, so one command tests the two.
QString BackupCommandText::CheckLibrary(const QString& library)
{
    return T(CheckInQsysHead) + Name(library, "library") + T(LibraryCheckTail);
}

// Asks for *ADD on top of *EXECUTE, because creating a save file puts a new object into the
// library.
QString BackupCommandText::CheckSaveFileLibrary(const QString& library)
{
    return T(CheckInQsysHead) + Name(library, "library") + T(SaveFileLibraryCheckTail);
}

// Looks in QSYS directly and not through the job's library list, so a command of the same name in
// another library does not satisfy the check.
QString BackupCommandText::CheckCommand(const QString& commandName)
{
    return T(CheckInQsysHead) + Name(commandName, "command name") + T(CommandCheckTail);
}

// Has no AUT parameter, so it asks only whether the file exists; CheckSaveFileAuthority asks about
// the rights to it.
QString BackupCommandText::CheckSaveFile(const QString& library, const QString& file)
{
    return T(CheckHead) + Qualified(library, file) + T(FileCheckTail);
}

QString BackupCommandText::CheckSaveFileAuthority(const QString& library, const QString& file)
{
    return T(CheckHead) + Qualified(library, file) + T(SaveFileAuthorityTail);
}

// "mylib", "pay" and "*pgm" give CHKOBJ OBJ(MYLIB/PAY) OBJTYPE(*PGM) AUT(*OBJEXIST).
QString BackupCommandText::CheckObjectAuthority(
    const QString& library, const QString& object, const QString& objectType)
{
    return T(CheckHead) + Qualified(library, object) + T(ObjectTypeOpening) + ObjectType(objectType)
        + T(ObjectAuthorityTail);
}

// The file is created in the given library, while savedLibrary only appears in the description:
// QGPL, BMYLIB and MYLIB give CRTSAVF FILE(QGPL/BMYLIB) TEXT('Backup of library MYLIB (Bridge)').
// Quotes are doubled after the text was cut to its limit; the other way round, the cut could split
// a doubled pair and leave the literal open.
QString BackupCommandText::CreateSaveFile(const QString& library, const QString& file, const QString& savedLibrary)
{
    const QString description = SaveFileText(Name(savedLibrary, "library"));
    return T(CreateSaveFileHead) + Qualified(library, file) + T(ParameterGap) + T(TextOpening)
        + RemoteCommandText::DoubleQuotes(description) + T(QuotedClose);
}

// Empties an existing save file but keeps the object with its description and authorities, whereas
// DeleteFile removes it.
QString BackupCommandText::ClearSaveFile(const QString& library, const QString& file)
{
    return T(ClearSaveFileHead) + Qualified(library, file) + T(Close);
}

QString BackupCommandText::DeleteFile(const QString& library, const QString& file)
{
    return T(DeleteFileHead) + Qualified(library, file) + T(Close);
}

QString BackupCommandText::SaveLibrary(
    const QString& library, const QString& saveFileLibrary, const QString& saveFile, const LibrarySaveOptions& options)
{
    // Each piece closes the parameter before it and opens the next, so their order is fixed: LIB,
    // DEV, SAVF, SAVACT, DTACPR, TGTRLS. Only the target release is checked here as text; the
    // save-active and compression words come from SaveOptionValues.
    QString text = T(SaveLibraryHead) + Name(library, "library") + T(SaveFileDevice)
        + Qualified(saveFileLibrary, saveFile) + T(ParameterGap) + T(SaveActiveOpening)
        + SaveOptionValues::SaveActiveText(options.SaveActive()) + T(ParameterGap) + T(CompressionOpening)
        + SaveOptionValues::CompressionText(options.Compression()) + T(ParameterGap) + T(ReleaseOpening)
        + Release(options.TargetRelease()) + T(Close);
    // The optional pieces begin with their own blank, so either can follow the closed TGTRLS
    // parameter with or without the other.
    if (options.ExtraSaveParameter())
        text += T(ExtraSaveParameter);
    // Without this option the save writes no listing, and the two not-saved queries have no result
    // of this save to read. *REPLACE makes the listing hold this save's outcomes only, not those
    // of an earlier save in the same job.
    if (options.CollectNotSaved())
        text += T(NotSavedListing);
    return text;
}

QString BackupCommandText::SendMessage(const QString& user, const QString& text)
{
    // Only a null text is an error; an empty one passes and gives MSG('').
    if (text.isNull())
        throw platform::ArgumentNullError(QStringLiteral("text"));
    const QString recipient = Recipient(user);
    // The 480-character limit applies before the quotes are doubled, so the command text itself
    // can be longer than the message that the recipient sees.
    return T(SendMessageHead) + RemoteCommandText::DoubleQuotes(MessageText(text)) + T(RecipientOpening) + recipient
        + T(Close);
}

QString BackupCommandText::DeleteWorkTable(const QString& table)
{
    // "QTEMP/BKUSRS" is split at index 5 into QTEMP and BKUSRS, and DeleteFile then checks both
    // parts as names. A second slash would stay in the file part.
    const qsizetype slash = table.indexOf(u'/');
    if (slash < 0)
        Refuse("work table", table);
    return DeleteFile(table.left(slash), table.mid(slash + 1));
}

QString BackupCommandText::UserProfilesQuery(const QStringList& profiles)
{
    // An empty list would give IN (), which is not valid SQL.
    if (profiles.isEmpty())
        throw platform::ArgumentError(QStringLiteral("The list of profiles is empty."));
    QStringList quoted;
    // The profiles are normalized but not held to the object name rules; doubling the quotes keeps
    // each one inside its literal. "pgmr1" and "grpdev" become 'PGMR1','GRPDEV'.
    for (const QString& profile : profiles)
        quoted.append(u'\'' + RemoteCommandText::DoubleQuotes(Normalize(profile)) + u'\'');
    // The row is 10 + 120 + 10 + 10 + 160 = 310 characters wide, with fields starting at 0, 10,
    // 130, 140 and 150. Changing the order or a width here moves all later fields for the readers.
    return CreateTable(UserProfilesTable) + T(UserNameColumn) + W(UserNameWidth) + T(Joiner)
        + T(SpecialAuthoritiesColumn) + W(SpecialAuthoritiesWidth) + T(Joiner) + T(LimitCapabilitiesColumn)
        + W(LimitCapabilitiesWidth) + T(Joiner) + T(GroupProfileColumn) + W(GroupProfileWidth) + T(Joiner)
        + T(SupplementalGroupsColumn) + W(SupplementalGroupsWidth) + T(ViewLastCloseHead) + T(ViewLastCloseTail)
        + Result() + T(UserProfilesSource) + quoted.join(u',') + T(UserProfilesEnd);
}

// The row is 20 + 10 + 5 = 35 characters: size, object count, pool number. The library name goes
// into the SQL literal without doubling quotes, so it has to pass through Name and not just
// Normalize.
QString BackupCommandText::LibrarySizeQuery(const QString& library)
{
    return CreateTable(LibrarySizeTable) + T(LibraryBytesColumn) + W(LibraryBytesWidth) + T(Joiner)
        + T(ObjectCountColumn) + W(ObjectCountWidth) + T(Joiner) + T(LibraryAspColumn) + W(AspNumberWidth)
        + T(LastClose) + Result() + T(LibrarySizeSource) + Name(library, "library") + T(LibrarySizeEnd);
}

// Gives one row of 5 + 20 + 20 = 45 characters for each storage pool. The pool number has the same
// width as in LibrarySizeQuery, so the library's pool can be matched to its row.
QString BackupCommandText::AspSpaceQuery()
{
    return CreateTable(AspSpaceTable) + T(AspNumberColumn) + W(AspNumberWidth) + T(Joiner) + T(AspCapacityColumn)
        + W(AspCapacityWidth) + T(Joiner) + T(AspAvailableColumn) + W(AspAvailableWidth) + T(ViewLastCloseHead)
        + T(ViewLastCloseTail) + Result() + T(AspSpaceSourceAndEnd);
}

// Gives one row of three 10-character fields per object: name, type and owner. Name and type are
// what CheckObjectAuthority needs besides the library.
QString BackupCommandText::LibraryObjectsQuery(const QString& library)
{
    return CreateTable(LibraryObjectsTable) + T(ObjectNameColumn) + W(ObjectNameWidth) + T(Joiner) + T(ObjectTypeColumn)
        + W(ObjectTypeWidth) + T(Joiner) + T(ObjectOwnerColumn) + W(ObjectOwnerWidth) + T(LastClose) + Result()
        + T(LibraryObjectsSource) + Name(library, "library") + T(LibraryObjectsEnd);
}

// Lists the *LIB objects in QSYS, in rows of 10 + 50 = 60 characters. It takes no input, so there
// is nothing to refuse.
QString BackupCommandText::LibraryListQuery()
{
    return CreateTable(LibraryListTable) + T(ObjectNameColumn) + W(LibraryNameWidth) + T(Joiner) + T(LibraryTextColumn)
        + W(LibraryTextWidth) + T(LastClose) + Result() + T(LibraryListSourceAndEnd);
}

// Run it after a save that collected the listing. COUNT without grouping gives one row even for an
// empty listing, so zero reads as 0 and not as a missing line. The whole text is CREATE TABLE
// QTEMP/BKNSCNT AS (SELECT CAST(COUNT(*) AS CHAR(10)) AS ROWTXT FROM QTEMP/SAVLST) WITH DATA.
QString BackupCommandText::NotSavedCountQuery()
{
    return CreateTable(NotSavedCountTable) + T(CountColumn) + W(NotSavedCountWidth) + T(LastClose) + Result()
        + T(ListingSource) + Table(SaveListingFile) + T(WithData);
}

// Reads the same listing as the count and leaves it in place, so the two can run in either order.
// Its rows are 20 characters: the name in the first 10, the type in the rest.
QString BackupCommandText::NotSavedListQuery()
{
    return CreateTable(NotSavedListTable) + T(CastOpening) + T(ListingNameColumn) + T(AsCharOpening)
        + W(ObjectNameWidth) + T(Joiner) + T(CastOpening) + T(ListingTypeColumn) + T(AsCharOpening) + W(ObjectTypeWidth)
        + T(LastClose) + Result() + T(ListingSource) + Table(SaveListingFile) + T(WithData);
}

} // namespace keel
