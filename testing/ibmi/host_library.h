#pragma once
// The host's data in memory: source files with their members and lines, and spooled files of
// several jobs. Host programs (the spooled-file list, the source editor) and command-line
// scenarios share one library per connection or per test, so what one writes the next reads.
// Everything is deterministic: fixed dates, fixed job numbers, no clock.

#include <QList>
#include <QString>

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

    HostMember* FindMember(const QString& member);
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
};

class HostLibrary {
public:
    // The user whose files the sample holds: the scripted host's default user profile.
    static constexpr const char* SampleUser = "TESTUSR";
    // The change date the editor gives lines it stores (YYMMDD).
    QString today = QStringLiteral("240315");
    QList<HostSourceFile> sourceFiles;
    QList<HostSpooledFile> spooledFiles;

    // Names compare ignoring case, as the host upper-cases them.
    HostSourceFile* FindSourceFile(const QString& library, const QString& file);
    // With the library *LIBL: the first file of that name in any library.
    HostSourceFile* FindSourceFileInList(const QString& library, const QString& file);
    HostSourceFile& AddSourceFile(const QString& library, const QString& file);
    HostMember* FindMember(const QString& library, const QString& file, const QString& member);

    // *CURRENT (or empty): the files of the session's user; *ALL: every file; a user name:
    // that user's. In the library's order (by job, then number).
    QList<HostSpooledFile> SpooledFilesFor(const QString& selection, const QString& currentUser) const;

    // The sample data:
    // - MYLIB/QRPGLESRC: HELLO (12 lines), BIGPGM (100 lines of at most 64 columns, the
    //   editor's window, every tenth empty), EMPTY (no lines), WIDE (20 lines of 61 to 80
    //   columns, line n marking every tenth column with its digit); MYLIB/QCLSRC: NIGHTLY
    //   (8 lines).
    // - 25 spooled files of TESTUSR in three jobs (three pages of the list), among them two
    //   job logs (QPJOBLOG) and one file still open (status OPN), and 5 of OPERATOR.
    static HostLibrary Sample();
    // The sample with `count` more files of one TESTUSR batch job, numbered from 1: with 1100
    // the current user's list runs to 125 pages of 9, past the 120 pages a reader takes.
    static HostLibrary WithManySpooledFiles(int count);
};

} // namespace ibmi
