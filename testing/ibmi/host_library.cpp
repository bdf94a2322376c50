/*
 * Models the files of an IBM i host in memory and builds the sample data that goes with them. The
 * Find methods scan plain lists, ignoring case, and return a pointer into the list, or null when
 * nothing matches. Adding to or removing from that list can move its elements, so look an entry up
 * again afterwards instead of keeping the pointer. The Add and Put methods search first, so
 * calling them twice for one name yields one entry. Sample builds its lists with the small helpers
 * at the top and prints the reports last, from the finished descriptions.
 */
#include "testing/ibmi/host_library.h"

#include "testing/ibmi/spooled_reports.h"

#include <algorithm>

namespace ibmi {
namespace {

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Pads but does not cut: 7 gives 07, while 123 would stay three characters wide and break a
// fixed-width date or time.
QString Two(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// Numbers the lines in steps of 100: the first gets 100 (0001.00), the twelfth 1200 (0012.00).
// That leaves 99 free numbers between two neighbours.
QList<HostSourceLine> Numbered(const QStringList& texts, const QString& date)
{
    QList<HostSourceLine> lines;
    for (qsizetype i = 0; i < texts.size(); ++i)
        lines.append({int(i + 1) * 100, date, texts[i]});
    return lines;
}

// A date of 2023 that changes from line to line.
QString DateOfLine(int i)
{
    return QStringLiteral("23") + Two(1 + i % 12) + Two(1 + i % 28);
}

QList<HostSourceLine> BigProgram()
{
    QList<HostSourceLine> lines;
    for (int i = 1; i <= 100; ++i) {
        QString text;
        if (i == 1)
            text = QStringLiteral("**FREE");
        else if (i % 10 == 0)
            text = QString();
        else if (i % 7 == 0)
            text = QStringLiteral("// Line %1: a comment that fills the window to its 64th column.")
                       .arg(i, 3, 10, QChar(u'0'));
        else
            text = QStringLiteral("       dcl-s counter%1 int(10) inz(%2);").arg(i, 3, 10, QChar(u'0')).arg(i);
        lines.append({i * 100, DateOfLine(i), text});
    }
    return lines;
}

QList<HostSourceLine> WideMember()
{
    QList<HostSourceLine> lines;
    for (int i = 1; i <= 20; ++i) {
        const QString head = QStringLiteral("// %1 ").arg(i, 2, 10, QChar(u'0'));
        QString text = head;
        for (int column = int(head.size()) + 1; column <= 60 + i; ++column)
            text.append(column % 10 == 0 ? QChar(u'0' + (column / 10) % 10) : QChar(u'-'));
        lines.append({i * 100, DateOfLine(i), text});
    }
    return lines;
}

// Derives the varying fields from the index alone, so the same index gives the same file. Index 1
// yields 8 pages, one copy, priority 5, 03/11/24 and 09:13:29. The records stay empty here; a
// caller that wants output fills them afterwards.
HostSpooledFile Spooled(const QString& name, int number, const QString& job, const QString& user,
    const QString& jobNumber, const QString& queue, const QString& userData, const QString& status, int index)
{
    HostSpooledFile file;
    file.name = name;
    file.number = number;
    file.jobName = job;
    file.jobUser = user;
    file.jobNumber = jobNumber;
    file.user = user;
    file.queue = queue;
    file.userData = userData;
    file.status = status;
    // Stays within 1 to 40 pages: index 6 gives 42 % 40 + 1 = 3.
    file.totalPages = (index * 7) % 40 + 1;
    file.copies = index % 5 == 0 ? 2 : 1;
    file.priority = index % 3 == 0 ? 9 : 5;
    file.date = QStringLiteral("03/") + Two(10 + index % 6) + QStringLiteral("/24");
    file.time = Two(8 + index % 10) + u':' + Two((index * 13) % 60) + u':' + Two((index * 29) % 60);
    return file;
}

} // namespace

QString HostSourceLine::SequenceText() const
{
    // Splits the hundredths into whole and fraction: 1250 becomes 0012.50.
    return QString::number(sequence / 100).rightJustified(4, u'0') + u'.' + Two(sequence % 100);
}

// The loop variable must be a reference, because the caller gets the address of the list's own
// element and edits the member through it.
HostMember* HostSourceFile::FindMember(const QString& member)
{
    for (HostMember& m : members) {
        if (SameName(m.name, member))
            return &m;
    }
    return nullptr;
}

HostSourceFile* HostLibrary::FindSourceFile(const QString& library, const QString& file)
{
    for (HostSourceFile& f : sourceFiles) {
        if (SameName(f.library, library) && SameName(f.name, file))
            return &f;
    }
    return nullptr;
}

HostSourceFile* HostLibrary::FindSourceFileInList(const QString& library, const QString& file)
{
    // An empty library is treated like *LIBL. Any other name restricts the search to that library,
    // with no fallback to the rest.
    if (!SameName(library, QStringLiteral("*LIBL")) && !library.isEmpty())
        return FindSourceFile(library, file);
    // The first match is the file added earliest; the list's order stands in for a library list.
    for (HostSourceFile& f : sourceFiles) {
        if (SameName(f.name, file))
            return &f;
    }
    return nullptr;
}

HostSourceFile& HostLibrary::AddSourceFile(const QString& library, const QString& file)
{
    if (HostSourceFile* existing = FindSourceFile(library, file))
        return *existing;
    // Names are stored in upper case whatever the caller typed. The record length is not given, so
    // it keeps its default of 80.
    sourceFiles.append({.library = library.toUpper(), .name = file.toUpper(), .members = {}});
    return sourceFiles.back();
}

HostMember* HostLibrary::FindMember(const QString& library, const QString& file, const QString& member)
{
    HostSourceFile* f = FindSourceFile(library, file);
    return f ? f->FindMember(member) : nullptr;
}

HostDataMember* HostDatabaseFile::FindMember(const QString& member)
{
    for (HostDataMember& m : members) {
        if (SameName(m.name, member))
            return &m;
    }
    return nullptr;
}

HostDatabaseFile* HostLibrary::FindDatabaseFile(const QString& library, const QString& file)
{
    for (HostDatabaseFile& f : databaseFiles) {
        if (SameName(f.library, library) && SameName(f.name, file))
            return &f;
    }
    return nullptr;
}

HostDatabaseFile& HostLibrary::AddDatabaseFile(const QString& library, const QString& file, int recordLength)
{
    // A file that already exists keeps its own record length and members; the recordLength
    // argument then has no effect.
    if (HostDatabaseFile* existing = FindDatabaseFile(library, file))
        return *existing;
    databaseFiles.append(
        {.library = library.toUpper(), .name = file.toUpper(), .recordLength = recordLength, .members = {}});
    return databaseFiles.back();
}

HostStreamFile* HostLibrary::FindStreamFile(const QString& path)
{
    for (HostStreamFile& f : streamFiles) {
        if (SameName(f.path, path))
            return &f;
    }
    return nullptr;
}

HostStreamFile& HostLibrary::PutStreamFile(const QString& path, QByteArray content)
{
    // Replacing swaps the content only, so the path keeps the spelling it was first stored with.
    if (HostStreamFile* existing = FindStreamFile(path)) {
        existing->content = std::move(content);
        return *existing;
    }
    streamFiles.append({path, std::move(content)});
    return streamFiles.back();
}

bool HostLibrary::RemoveStreamFile(const QString& path)
{
    for (qsizetype i = 0; i < streamFiles.size(); ++i) {
        if (SameName(streamFiles[i].path, path)) {
            // The removal shifts the later elements, which is harmless to the loop because it
            // returns at once.
            streamFiles.removeAt(i);
            return true;
        }
    }
    return false;
}

HostSaveFile* HostLibrary::FindSaveFile(const QString& library, const QString& file)
{
    for (HostSaveFile& f : saveFiles) {
        if (SameName(f.library, library) && SameName(f.name, file))
            return &f;
    }
    return nullptr;
}

HostSaveFile& HostLibrary::AddSaveFile(const QString& library, const QString& file)
{
    if (HostSaveFile* existing = FindSaveFile(library, file))
        return *existing;
    saveFiles.append({library.toUpper(), file.toUpper(), {}});
    return saveFiles.back();
}

bool HostLibrary::HasLibrary(const QString& library) const
{
    // A generic lambda, since the three lists hold different types that share just a library
    // field. The last test adds libraries that were created without files.
    const auto in = [&library](const auto& files) {
        return std::any_of(
            files.begin(), files.end(), [&library](const auto& f) { return SameName(f.library, library); });
    };
    return in(sourceFiles) || in(databaseFiles) || in(saveFiles)
        || std::any_of(
            libraries.begin(), libraries.end(), [&library](const QString& l) { return SameName(l, library); });
}

QList<HostSpooledFile> HostLibrary::SpooledFilesFor(const QString& selection, const QString& currentUser) const
{
    // The || binds tighter than the ?:, so both *CURRENT and an empty selection choose the current
    // user. *ALL passes through as if it were a user name and is recognised in the loop.
    const QString user
        = SameName(selection, QStringLiteral("*CURRENT")) || selection.isEmpty() ? currentUser : selection;
    QList<HostSpooledFile> files;
    for (const HostSpooledFile& file : spooledFiles) {
        // The result holds copies, so changing them leaves the library's files as they were.
        if (SameName(selection, QStringLiteral("*ALL")) || SameName(file.user, user))
            files.append(file);
    }
    return files;
}

HostLibrary HostLibrary::Sample()
{
    HostLibrary library;
    HostSourceFile& rpg = library.AddSourceFile(QStringLiteral("MYLIB"), QStringLiteral("QRPGLESRC"));
    rpg.members.append({QStringLiteral("HELLO"), QStringLiteral("RPGLE"), QStringLiteral("Hello from the host"),
        Numbered({QStringLiteral("**FREE"), QStringLiteral("// Says hello and ends."), QString(),
                     QStringLiteral("dcl-s message varchar(52) inz('Hello from the host');"),
                     QStringLiteral("dcl-s count int(10) inz(0);"), QString(), QStringLiteral("count += 1;"),
                     QStringLiteral("dsply message;"), QStringLiteral("dsply %char(count);"), QString(),
                     QStringLiteral("*inlr = *on;"), QStringLiteral("return;")},
            QStringLiteral("240301"))});
    rpg.members.append(
        {QStringLiteral("BIGPGM"), QStringLiteral("RPGLE"), QStringLiteral("One hundred lines"), BigProgram()});
    rpg.members.append({QStringLiteral("EMPTY"), QStringLiteral("RPGLE"), QString(), {}});
    rpg.members.append(
        {QStringLiteral("WIDE"), QStringLiteral("TXT"), QStringLiteral("Lines of 61 to 80 columns"), WideMember()});
    // This call appends to the list that rpg refers into and may move its elements, so rpg must
    // not be used from here on. Finish one source file before adding the next.
    HostSourceFile& cl = library.AddSourceFile(QStringLiteral("MYLIB"), QStringLiteral("QCLSRC"));
    cl.members.append({QStringLiteral("NIGHTLY"), QStringLiteral("CLLE"), QStringLiteral("Nightly run"),
        Numbered({QStringLiteral("PGM"), QStringLiteral("  DCL VAR(&LIB) TYPE(*CHAR) LEN(10) VALUE('MYLIB')"),
                     QStringLiteral("  CHGJOB LOG(4 00 *SECLVL)"), QStringLiteral("  CALL PGM(&LIB/PAYROLL)"),
                     QStringLiteral("  MONMSG MSGID(CPF0000) EXEC(GOTO CMDLBL(ERROR))"), QStringLiteral("  RETURN"),
                     QStringLiteral("ERROR: SNDPGMMSG MSG('Nightly run failed')"), QStringLiteral("ENDPGM")},
            QStringLiteral("231120"))});

    const QString user = QString::fromLatin1(SampleUser);
    // Runs on through all the jobs, from 1 to 30, so pages, dates and times vary across the whole
    // list. Inserting a file shifts these values for every file after it.
    int index = 0;
    auto& files = library.spooledFiles;
    files.append(Spooled(QStringLiteral("QPJOBLOG"), 1, QStringLiteral("QPADEV0001"), user, QStringLiteral("123401"),
        QStringLiteral("QEZJOBLOG"), QString(), QStringLiteral("RDY"), ++index));
    // The statuses come out as RDY, HLD, RDY, HLD, RDY, OPN. The sixth file is also named QPRINT,
    // which gives it the short program output rather than a command listing.
    for (int n = 1; n <= 6; ++n) {
        const bool open = n == 6;
        files.append(
            Spooled(open ? QStringLiteral("QPRINT") : QStringLiteral("QSYSPRT"), n, QStringLiteral("QPADEV0001"), user,
                QStringLiteral("123456"), QStringLiteral("PRT01"), open ? QStringLiteral("DSPLY") : QString(),
                open        ? QStringLiteral("OPN")
                    : n % 2 ? QStringLiteral("RDY")
                            : QStringLiteral("HLD"),
                ++index));
    }
    for (int n = 1; n <= 10; ++n)
        files.append(Spooled(QStringLiteral("QPRINT"), n, QStringLiteral("PAYROLL"), user, QStringLiteral("123460"),
            QStringLiteral("QPRINT"), QStringLiteral("PAYROLL"), n <= 3 ? QStringLiteral("SAV") : QStringLiteral("RDY"),
            ++index));
    // Number 1 becomes the wide object listing and number 8 the job log; SampleReport picks them
    // by name, job and number, so changing these here changes the report.
    for (int n = 1; n <= 8; ++n)
        files.append(
            Spooled(n == 8 ? QStringLiteral("QPJOBLOG") : QStringLiteral("QSYSPRT"), n, QStringLiteral("NIGHTLY"), user,
                QStringLiteral("123470"), n == 8 ? QStringLiteral("QEZJOBLOG") : QStringLiteral("QPRINT"),
                QStringLiteral("NIGHTLY"), QStringLiteral("RDY"), ++index));
    for (int n = 1; n <= 5; ++n)
        files.append(Spooled(QStringLiteral("QPRINT"), n, QStringLiteral("QPADEV0002"), QStringLiteral("OPERATOR"),
            QStringLiteral("123480"), QStringLiteral("PRT01"), QString(), QStringLiteral("RDY"), ++index));
    // Must follow all the appends above: SampleReport reads the name, job, number, dates and page
    // count of a finished file.
    for (HostSpooledFile& file : files)
        file.records = SampleReport(file);
    return library;
}

HostLibrary HostLibrary::WithManySpooledFiles(int count)
{
    HostLibrary library = Sample();
    // These files are added after Sample has printed its reports, so their records stay empty
    // although each has a page count. The index restarts at 1 with n; a count of zero or less
    // leaves the plain sample.
    for (int n = 1; n <= count; ++n)
        library.spooledFiles.append(
            Spooled(QStringLiteral("QPRINT"), n, QStringLiteral("BIGBATCH"), QString::fromLatin1(SampleUser),
                QStringLiteral("123500"), QStringLiteral("QPRINT"), QStringLiteral("BATCH"), QStringLiteral("RDY"), n));
    return library;
}

} // namespace ibmi
