#pragma once
// The host's data in memory: source files with their members and lines, database files with
// their members and records, stream files of the integrated file system, save files, and
// spooled files of several jobs with their pages. The TN5250 host's programs (the spooled-file
// list, the source editor), its command-line scenarios and the FTP host share one library per
// connection or per test, so what one writes the next reads. Everything is deterministic:
// fixed dates, fixed job numbers, no clock.
//
// Record lengths count the data of a record only (a source record's sequence number and date
// are apart), as FTP's text transfers show a member.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ibmi {

struct HostSourceLine {
    // In hundredths: 100 is 0001.00.
    int sequence = 0;
    // The change date as the editor shows it, YYMMDD.
    QString date;
    QString text;

    // "0001.00".
    QString SequenceText() const;
};

struct HostMember {
    QString name;
    QString type; // RPGLE, CLLE, TXT ...
    QString text; // the member's description
    QList<HostSourceLine> lines;
};

struct HostSourceFile {
    QString library;
    QString name;
    QList<HostMember> members;
    int recordLength = 80; // the source data of a record

    HostMember* FindMember(const QString& member);
};

struct HostDataMember {
    QString name;
    QStringList records; // each at most the file's record length; shorter ones end in blanks
};

// A physical file of data (QTEMP work tables among them).
struct HostDatabaseFile {
    QString library;
    QString name;
    int recordLength = 0;
    QList<HostDataMember> members;

    HostDataMember* FindMember(const QString& member);
};

// A stream file of the integrated file system, by absolute path.
struct HostStreamFile {
    QString path;
    QByteArray content;
};

struct HostSaveFile {
    QString library;
    QString name;
    QByteArray content;
};

struct HostSpooledFile {
    QString name;   // QPRINT
    int number = 1; // within its job
    QString jobName;
    QString jobUser;
    QString jobNumber; // six digits
    QString user;      // the owner
    QString queue;     // device or output queue
    QString userData;
    QString status; // RDY, HLD, SAV, OPN ...
    int totalPages = 1;
    int currentPage = 0;
    int copies = 1;
    QString formType = QStringLiteral("*STD");
    int priority = 5;
    QString date; // MM/DD/YY
    QString time; // HH:MM:SS
    // What the file prints, as CPYSPLF CTLCHAR(*FCFC) copies it: one record per line, each
    // led by its first-character forms control ('1' new page, ' ' next line, '0' and '-' one
    // and two empty lines first, '+' over the line before). Empty for a file with no output.
    QStringList records;
};

class HostLibrary {
public:
    // The user whose files the sample holds: the scripted host's default user profile.
    static constexpr const char* SampleUser = "TESTUSR";
    // The change date the editor gives lines it stores (YYMMDD).
    QString today = QStringLiteral("240315");
    // Libraries created empty (CRTLIB); a library with files needs no entry here.
    QStringList libraries;
    QList<HostSourceFile> sourceFiles;
    QList<HostDatabaseFile> databaseFiles;
    QList<HostStreamFile> streamFiles;
    QList<HostSaveFile> saveFiles;
    QList<HostSpooledFile> spooledFiles;

    // Names compare ignoring case, as the host upper-cases them.
    HostSourceFile* FindSourceFile(const QString& library, const QString& file);
    // With the library *LIBL: the first file of that name in any library.
    HostSourceFile* FindSourceFileInList(const QString& library, const QString& file);
    HostSourceFile& AddSourceFile(const QString& library, const QString& file);
    HostMember* FindMember(const QString& library, const QString& file, const QString& member);

    HostDatabaseFile* FindDatabaseFile(const QString& library, const QString& file);
    HostDatabaseFile& AddDatabaseFile(const QString& library, const QString& file, int recordLength);
    // Paths compare ignoring case, as the root file system does.
    HostStreamFile* FindStreamFile(const QString& path);
    HostStreamFile& PutStreamFile(const QString& path, QByteArray content);
    bool RemoveStreamFile(const QString& path);
    HostSaveFile* FindSaveFile(const QString& library, const QString& file);
    HostSaveFile& AddSaveFile(const QString& library, const QString& file);
    // Whether any object of the library is known (a file of any kind, or a spooled file's job
    // does not count).
    bool HasLibrary(const QString& library) const;

    // *CURRENT (or empty): the files of the session's user; *ALL: every file; a user name:
    // that user's. In the library's order (by job, then number).
    QList<HostSpooledFile> SpooledFilesFor(const QString& selection, const QString& currentUser) const;

    // The sample data:
    // - MYLIB/QRPGLESRC: HELLO (12 lines), BIGPGM (100 lines of at most 64 columns, the
    //   editor's window, every tenth empty), EMPTY (no lines), WIDE (20 lines of 61 to 80
    //   columns, line n marking every tenth column with its digit); MYLIB/QCLSRC: NIGHTLY
    //   (8 lines).
    // - 25 spooled files of TESTUSR in three jobs (three pages of the list), among them two
    //   job logs (QPJOBLOG) and one file still open (status OPN), and 5 of OPERATOR. Each
    //   prints a report of its total pages (spooled_reports.h): payroll registers with
    //   grouped amounts, trailing minus signs, spacing controls and an overprinted stamp;
    //   one 132-column object listing (NIGHTLY's QSYSPRT number 1); job logs.
    static HostLibrary Sample();
    // The sample with `count` more files of one TESTUSR batch job, numbered from 1: with 1100
    // the current user's list runs to 125 pages of 9, past the 120 pages a reader takes. The
    // added files print nothing.
    static HostLibrary WithManySpooledFiles(int count);
};

} // namespace ibmi
