// The spooled-file exporter against the loopback IBM i FTP host: the three formats, the entry
// check, the host's refusals, the clean-up after failures and cancels, and local files.

#include "document_tools.h"
#include "ftp_test_support.h"

#include "keel/ftp/pdf_text_document_writer.h"
#include "keel/ftp/spool_command_text.h"
#include "keel/ftp/spool_record_reader.h"
#include "keel/ftp/spooled_file_exporter.h"
#include "keel/ftp/transfer_error_text.h"
#include "testing/ftphost/spool_commands.h"

#include <testsupport/refused_port.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>

#include <sys/resource.h>

namespace keel {
namespace {

using ftphost::FtpHostFault;
using ftptest::FtpHost;
using platform::CancellationToken;

// Builds the list entry that stands for a host's spooled file. Name, number and the three job
// parts are what the host paths and commands are made from; the owning user goes into column 19.
HostObjectListEntry EntryOf(const ibmi::HostSpooledFile& file)
{
    return HostObjectListEntry()
        .WithName(file.name)
        .WithNumber(file.number)
        .WithJobName(file.jobName)
        .WithJobUser(file.jobUser)
        .WithJobNumber(file.jobNumber)
        .WithColumn19(file.user);
}

// Finds a sample report by job name and file number. The result refers into the host's own list,
// so it holds only while that list is left unchanged. Without a match the failure is recorded and
// the first file returned, which gives the caller a valid reference but needs a list that is not
// empty.
const ibmi::HostSpooledFile& SampleFile(FtpHost& host, const QString& job, int number)
{
    for (const ibmi::HostSpooledFile& file : host.State().library.spooledFiles) {
        if (file.jobName == job && file.number == number)
            return file;
    }
    ADD_FAILURE() << "no sample file " << qPrintable(job) << " " << number;
    return host.State().library.spooledFiles.front();
}

// Each test gets its own host, output folder, exporter and progress list, so faults, files and
// progress never carry over from one test to the next. Within a test they do carry over from one
// export to the next.
class SpooledFileExporterTest : public ::testing::Test {
protected:
    // Aims the request at the loopback host with the login it accepts and with the temporary
    // folder as the output; tests of other credentials build their request themselves.
    SpooledFileExportRequest Request(QList<HostObjectListEntry> entries, SpooledFileExportOptions options = {})
    {
        return SpooledFileExportRequest(QStringLiteral("127.0.0.1"), m_host.Port(), QStringLiteral("TESTUSR"),
            QStringLiteral("TESTPSW"), std::move(entries), m_folder.path(), options);
    }

    // A report of a million lines takes its time in the sanitizer build on a loaded machine.
    SpooledFileExportResult Export(const SpooledFileExportRequest& request)
    {
        // Progress is appended, not replaced, so a test that counts steps over several exports has
        // to clear the list in between. The token belongs to no source, so nothing cancels these
        // runs.
        return testsupport::Run(
            m_exporter.ExportAsync(
                request, [this](const SpooledFileExportProgress& p) { m_progress.append(p); }, CancellationToken()),
            std::chrono::minutes(2));
    }

    // Lists the paths of the stream files now on the host. An empty list after an export shows
    // that its temporary copy was removed.
    QStringList HostStreamFiles()
    {
        QStringList paths;
        for (const ibmi::HostStreamFile& file : m_host.State().library.streamFiles)
            paths.append(file.path);
        return paths;
    }

    // A file that cannot be opened reads as empty, so comparing with expected bytes fails in the
    // test instead of crashing it.
    static QByteArray Read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The host's copy of the entry holds these bytes in place of its own report.
    void ServeCopy(const HostObjectListEntry& entry, const ftphost::FtpHostState::GeneratedFile& copy)
    {
        // The key is the path of the text copy, the one the exporter names in its copy command. An
        // export that takes the host's PDF uses another path and does not see these bytes.
        m_host.State().generatedFiles.insert(SpoolCommandText::HostPath(entry, false), copy);
    }
    void ServeCopy(const HostObjectListEntry& entry, const QByteArray& bytes)
    {
        // The lambda holds its own copy of the bytes, so the caller's array may go away. A read
        // past the end gives just what is left, because mid() cuts the range to the array.
        ServeCopy(
            entry, {bytes.size(), [bytes](qint64 offset, qsizetype length) { return bytes.mid(offset, length); }});
    }
    // Gives the bytes the host serves for an entry: the ones set by ServeCopy if there are some,
    // otherwise the text of the sample report with the same key, and nothing when neither exists.
    // The order matters, as a served copy stands in front of a sample file that still exists.
    QByteArray CopyOf(const HostObjectListEntry& entry)
    {
        const QString path = SpoolCommandText::HostPath(entry, false);
        const auto generated = m_host.State().generatedFiles.constFind(path);
        if (generated != m_host.State().generatedFiles.constEnd())
            return generated->bytes(0, qsizetype(generated->size));
        for (const ibmi::HostSpooledFile& file : m_host.State().library.spooledFiles) {
            if (EntryOf(file).Key() == entry.Key())
                return ftphost::SpooledFileStreamText(file);
        }
        return {};
    }
    // Everything in the output folder, hidden files too.
    QStringList FolderEntries() const
    {
        // Hidden files are left out unless asked for, and a leftover download with a leading dot
        // would go unnoticed. Sorting by name lets tests compare with a fixed list.
        return QDir(m_folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Members are destroyed in reverse order, so the exporter is gone before the folder and the
    // host it worked with. The temporary folder takes its files with it.
    FtpHost m_host;
    QTemporaryDir m_folder;
    SpooledFileExporter m_exporter;
    QList<SpooledFileExportProgress> m_progress;
};

TEST_F(SpooledFileExporterTest, WritesEachFormatAndRemovesTheHostCopy)
{
    const ibmi::HostSpooledFile& payroll = SampleFile(m_host, QStringLiteral("PAYROLL"), 3);
    const HostObjectListEntry entry = EntryOf(payroll);
    // The expected pages come from the same text the host serves, parsed in one go, so no page or
    // line count is written into the test.
    const SpoolDocument expected
        = SpoolDocument::Parse(QString::fromLatin1(ftphost::SpooledFileStreamText(payroll)), true);
    for (const SpoolExportFormat format :
        {SpoolExportFormat::Pdf, SpoolExportFormat::Workbook, SpoolExportFormat::Text}) {
        // Clearing at the start of each round leaves just the steps of the last format, the text,
        // for the checks after the loop.
        m_progress.clear();
        // The host's PDF is for the PDF format only: a workbook or a text reads the text copy.
        const SpooledFileExportOptions options = SpooledFileExportOptions().WithFormat(format).WithPdfSource(
            format == SpoolExportFormat::Pdf ? SpoolPdfSource::Local : SpoolPdfSource::Host);
        const SpooledFileExportResult result = Export(Request({entry}, options));
        ASSERT_EQ(result.Items().size(), 1);
        const SpooledFileExportItem& item = result.Items().front();
        ASSERT_TRUE(item.OutputPath().has_value()) << qPrintable(item.ToString());
        // The path follows from the entry and the format alone, which is why other tests can spell
        // out names such as QPRINT_123460_3.txt.
        EXPECT_EQ(*item.OutputPath(), m_folder.filePath(SpooledFileExporter::FileName(entry, format)));
        // A cleanup command in the result would mean that the copy is still on the host and has to
        // be removed by hand.
        EXPECT_FALSE(item.CleanupCommand().has_value());
        const QByteArray written = Read(*item.OutputPath());
        // The PDF and the workbook are recognized by their first bytes, a workbook being a zip
        // archive that starts with "PK"; their full content is compared in the streaming test. The
        // text is compared whole, and the expected form feeds show what the options do by default.
        switch (format) {
        case SpoolExportFormat::Pdf:
            EXPECT_TRUE(written.startsWith("%PDF-1.4\n"));
            EXPECT_TRUE(written.contains("/Title (QPRINT no. 3 of PAYROLL)"));
            break;
        case SpoolExportFormat::Workbook:
            EXPECT_TRUE(written.startsWith("PK"));
            break;
        case SpoolExportFormat::Text:
            EXPECT_EQ(QString::fromUtf8(written), SpoolDocument::ToText(expected, true));
            break;
        }
        // Name format 1 lets the FTP commands take path names such as /tmp/..., which both the
        // retrieval and the DELE need.
        const QStringList transcript = m_host.LastTranscript();
        EXPECT_TRUE(transcript.contains(QStringLiteral("SITE NAMEFMT 1")));
        EXPECT_TRUE(transcript.contains(QStringLiteral("TYPE A"))) << qPrintable(transcript.join(u'\n'));
        EXPECT_TRUE(transcript.contains(
            QStringLiteral("RCMD ") + SpoolCommandText::CopyCommand(entry, SpoolCommandText::HostPath(entry, false))));
        EXPECT_TRUE(transcript.contains(QStringLiteral("DELE /tmp/spool_QPRINT_123460_3.txt")));
        EXPECT_EQ(transcript.back(), QStringLiteral("QUIT"));
        EXPECT_EQ(HostStreamFiles(), QStringList()) << "the host copy is gone";
    }

    // One entry gives three steps, in the order starting, retrieving, writing. A further step in
    // the exporter has to be added here too.
    ASSERT_EQ(m_progress.size(), 3);
    EXPECT_EQ(m_progress[0],
        SpooledFileExportProgress(
            1, 1, platform::LocalizedMessage::Create(QStringLiteral("SpoolExport.Starting"), {entry.Name()})));
    EXPECT_EQ(m_progress[1].Message().Key(), QStringLiteral("SpoolExport.Retrieving"));
    EXPECT_EQ(m_progress[2].Message().Key(), QStringLiteral("SpoolExport.Writing"));
    // Stops the test when the detail is missing, as the next check reads the optional directly.
    ASSERT_TRUE(m_progress[2].Detail().has_value());
    // The counts travel as texts already formatted for the locale, so the expected values go
    // through QLocale as well; plain digits would differ once a count needs a group separator.
    EXPECT_EQ(*m_progress[2].Detail(),
        platform::LocalizedMessage::Create(QStringLiteral("SpoolExport.DocumentSize"),
            {QLocale().toString(qlonglong(expected.PageCount())),
                QLocale().toString(qlonglong(expected.LineCount()))}));
}

// Read in pieces and written as they come, every sample report (and one of several
// megabytes, past the reader's pieces) gives the bytes the writers give the whole document.
TEST_F(SpooledFileExporterTest, StreamsTheFilesTheWritersMakeOfTheWholeDocument)
{
    // Takes the sample files that can be exported: those with records, and with an entry Validate
    // has nothing against, which it says by an empty message.
    QList<HostObjectListEntry> entries;
    for (const ibmi::HostSpooledFile& file : m_host.State().library.spooledFiles) {
        const HostObjectListEntry entry = EntryOf(file);
        if (!file.records.isEmpty() && SpoolCommandText::Validate(entry).IsEmpty())
            entries.append(entry);
    }
    // Keeps the test from passing on a nearly empty list, and makes back() on the next line valid.
    ASSERT_GE(entries.size(), 5);
    // Three pieces and 37 more make a size that is no multiple of the piece, so the last read
    // comes back short.
    ServeCopy(entries.back(), ftphost::FtpHostState::ReportLines(3 * SpoolRecordReader::PieceSize + 37));
    const SpooledFileExportOptions workbook
        = SpooledFileExportOptions().WithFormat(SpoolExportFormat::Workbook).WithSheetPerPage(false);
    const SpooledFileExportOptions text = SpooledFileExportOptions().WithFormat(SpoolExportFormat::Text);
    // The first set is the plain default, which writes a PDF. The others cover one sheet, a sheet
    // per page with repeated headings, whole lines in place of columns, and text with and without
    // form feeds. Each With call returns a changed copy, so the two base options stay as they are.
    for (const SpooledFileExportOptions& options :
        {SpooledFileExportOptions(), workbook, workbook.WithSheetPerPage(true).WithRepeatHeader(true),
            workbook.WithTableLayout(SpoolTableLayout::WholeLines).WithSheetPerPage(true), text.WithFormFeeds(false),
            text.WithFormFeeds(true)}) {
        SCOPED_TRACE(options.ToString().toStdString());
        // Several sets share a format and so write the same file names; without overwriting, the
        // second workbook or text run would fail on the files of the one before.
        const SpooledFileExportResult result = Export(Request(entries, options.WithOverwrite(true)));
        ASSERT_EQ(result.Exported().size(), entries.size()) << qPrintable(result.ToString());
        for (const SpooledFileExportItem& item : result.Items()) {
            // The expected bytes are made from the complete document in memory, with the
            // exporter's own parsing, PDF options and sheets. What is compared is thus the
            // streaming, not the layout: a layout change moves both sides.
            const SpoolDocument document = SpooledFileExporter::ParseDocument(CopyOf(item.Entry()));
            QByteArray expected;
            switch (options.Format()) {
            case SpoolExportFormat::Pdf:
                expected = PdfTextDocumentWriter::ToBytes(document, SpooledFileExporter::PdfOptions(item.Entry()));
                break;
            case SpoolExportFormat::Workbook:
                expected = XlsxWorkbookWriter::ToBytes(SpooledFileExporter::BuildSheets(document, options));
                break;
            case SpoolExportFormat::Text:
                expected = SpoolDocument::ToText(document, options.FormFeeds()).toUtf8();
                break;
            }
            // Equal bytes are asked for, so the writers must put nothing into a file that changes
            // from one run to the next.
            EXPECT_EQ(Read(*item.OutputPath()), expected) << qPrintable(item.Entry().Key());
        }
        // Nothing but the files: the downloads left no copy behind.
        EXPECT_TRUE(FolderEntries().filter(QRegularExpression(QStringLiteral("^\\."))).isEmpty())
            << qPrintable(FolderEntries().join(u' '));
    }
}

// A report longer than a worksheet ends a workbook run, as the grid's limit does, but with a
// message that names the spooled file, its lines and the limit; as text it is exported.
TEST_F(SpooledFileExporterTest, AReportBeyondTheGridEndsAWorkbookRunNamingItsLinesAndTheLimit)
{
    const HostObjectListEntry entry = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 2));
    // One line more than a sheet has rows is the smallest report that has to be refused.
    const qint64 lines = XlsxWorkbookWriter::MaxRows + 1;
    QByteArray report;
    report.reserve(lines * 4);
    // Each record is four bytes, which the reservation above counts on, and has a blank as its
    // control, so the whole report is a single page. That is why a sheet per page does not help
    // it.
    for (qint64 i = 0; i < lines; ++i)
        report.append(" x\r\n");
    ServeCopy(entry, report);
    const auto count = [](qint64 value) { return QLocale().toString(qlonglong(value)); };
    const SpooledFileExportOptions workbook
        = SpooledFileExportOptions().WithFormat(SpoolExportFormat::Workbook).WithSheetPerPage(false);
    struct Case {
        SpooledFileExportOptions options;
        platform::LocalizedMessage message;
    };
    // With one sheet the message names the lines of the whole report; with a sheet per page it
    // also names the page, here page 1, which holds all of them.
    for (const Case& c : {Case{workbook,
                              platform::LocalizedMessage::Create(QLatin1String(SpooledFileExporter::TooManyRowsKey),
                                  {entry.Name(), count(lines), count(XlsxWorkbookWriter::MaxRows)})},
             Case{workbook.WithSheetPerPage(true),
                 platform::LocalizedMessage::Create(QLatin1String(SpooledFileExporter::PageTooManyRowsKey),
                     {entry.Name(), count(1), count(lines), count(XlsxWorkbookWriter::MaxRows)})}}) {
        // Stays empty when the export returns normally, so a missing error fails the comparison
        // below.
        std::optional<platform::LocalizedMessage> ended;
        // This limit comes out as an exception, unlike the bounds on line length and pages, which
        // only fail their own item in the result.
        try {
            Export(Request({entry}, c.options));
        } catch (const SpoolWorkbookLimitError& error) {
            ended = error.UserMessage();
        }
        EXPECT_EQ(ended, std::optional(c.message));
        // The report is refused without leaving a partial workbook or a hidden download in the
        // folder.
        EXPECT_EQ(FolderEntries(), QStringList());
        EXPECT_EQ(HostStreamFiles(), QStringList()) << "the host copy goes all the same";
    }
    const SpooledFileExportResult asText
        = Export(Request({entry}, SpooledFileExportOptions().WithFormat(SpoolExportFormat::Text)));
    ASSERT_EQ(asText.Exported().size(), 1);
    // The last step of the text run reports one page with all the lines, the same report the
    // workbook could not hold.
    EXPECT_EQ(m_progress.back().Detail(),
        std::optional(platform::LocalizedMessage::Create(
            QLatin1String(SpooledFileExporter::DocumentSizeKey), {count(1), count(lines)})));
}

// A line longer than any report's, or more pages than a file is written with, fails that
// spooled file alone; the next is exported, and nothing is left of the others.
TEST_F(SpooledFileExporterTest, ALineOrPagesBeyondTheBoundsFailTheirSpooledFileAlone)
{
    const HostObjectListEntry longLine = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 1));
    const HostObjectListEntry manyPages = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 2));
    const HostObjectListEntry good = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 3));
    // The control character counts towards the record, so a blank and MaxRecordLength characters
    // are one too many. It is the third record, which gives the line number 3 in the message.
    ServeCopy(longLine, " one\r\n two\r\n " + QByteArray(SpoolRecordReader::MaxRecordLength, 'x') + "\r\n");
    QByteArray pages;
    // The loop includes its bound and so makes MaxPages + 1 pages, each a record of just the 1
    // that starts it.
    for (qint64 i = 0; i <= SpooledFileExporter::MaxPages; ++i)
        pages.append("1\r\n");
    ServeCopy(manyPages, pages);
    // The good entry comes last on purpose: it shows that the run goes on after both kinds of
    // failure.
    const SpooledFileExportResult result = Export(Request({longLine, manyPages, good}));
    ASSERT_EQ(result.Items().size(), 3);
    const auto count = [](qint64 value) { return QLocale().toString(qlonglong(value)); };
    EXPECT_EQ(result.Items()[0].Message(),
        platform::LocalizedMessage::Create(QLatin1String(SpooledFileExporter::LineTooLongKey),
            {longLine.Name(), count(3), count(SpoolRecordReader::MaxRecordLength)}));
    EXPECT_EQ(result.Items()[1].Message(),
        platform::LocalizedMessage::Create(QLatin1String(SpooledFileExporter::TooManyPagesKey),
            {manyPages.Name(), count(SpooledFileExporter::MaxPages)}));
    EXPECT_TRUE(result.Items()[2].OutputPath().has_value());
    // The folder holds the good file and nothing else, hidden files included, so neither failed
    // report left a part behind.
    EXPECT_EQ(FolderEntries(), QStringList{SpooledFileExporter::FileName(good, SpoolExportFormat::Pdf)});
    EXPECT_EQ(HostStreamFiles(), QStringList());
    // As text, pages cost nothing: the same report is exported.
    EXPECT_EQ(
        Export(Request({manyPages}, SpooledFileExportOptions().WithFormat(SpoolExportFormat::Text))).Exported().size(),
        1);
}

// The workbook of report columns keeps every character of every line, titles and headings
// included, in both sheet modes, as the programs users open it with read it: openpyxl (the
// sheets' rows) and LibreOffice (the one sheet as CSV). Numbers stay numbers.
TEST_F(SpooledFileExporterTest, AWorkbookOfReportColumnsKeepsEveryCharacterOfEveryLine)
{
    // The sheets are read back through openpyxl, so without it the test is skipped, not failed.
    if (!doctools::HasOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is installed by scripts/setup";
    // Each row read back: per cell, whether it holds a number, and its value as text.
    static const QByteArray rowsScript = "import json, sys, openpyxl\n"
                                         "book = openpyxl.load_workbook(sys.argv[1])\n"
                                         "print(json.dumps([[[isinstance(v, (int, float)), '' if v is None else str(v)]"
                                         " for v in row] for sheet in book.worksheets"
                                         " for row in sheet.iter_rows(values_only=True)]))\n";
    // Cutting a line into cells loses the blanks between its columns, so lines and rows are
    // compared without any white space.
    const auto compact = [](const QString& text) {
        QString kept;
        for (const QChar c : text) {
            if (!c.isSpace())
                kept.append(c);
        }
        return kept;
    };
    // The payroll register's figures are numbers; the object listing's sizes ("40,960") are
    // ambiguous and stay texts.
    const struct {
        QString job;
        int number;
        bool figures;
    } files[] = {{QStringLiteral("PAYROLL"), 3, true}, {QStringLiteral("NIGHTLY"), 1, false}};
    for (const auto& [job, number, figures] : files) {
        const ibmi::HostSpooledFile& file = SampleFile(m_host, job, number);
        const SpoolDocument document
            = SpoolDocument::Parse(QString::fromLatin1(ftphost::SpooledFileStreamText(file)), true);
        const QStringList lines = document.AllLines();
        // Both modes are checked against the same lines: the script joins the rows of all the
        // sheets in order, so a sheet per page must give the same sequence as one sheet.
        for (const bool perPage : {false, true}) {
            SCOPED_TRACE(job.toStdString() + (perPage ? " one sheet per page" : " one sheet"));
            // Repeated headings are switched off because they would add rows that no line of the
            // report has. Overwriting is on because both modes write the same file.
            const SpooledFileExportOptions options = SpooledFileExportOptions()
                                                         .WithFormat(SpoolExportFormat::Workbook)
                                                         .WithTableLayout(SpoolTableLayout::Columns)
                                                         .WithSheetPerPage(perPage)
                                                         .WithRepeatHeader(false)
                                                         .WithOverwrite(true);
            const SpooledFileExportResult result = Export(Request({EntryOf(file)}, options));
            ASSERT_TRUE(result.Items().front().OutputPath()) << qPrintable(result.Items().front().ToString());
            const QString book = *result.Items().front().OutputPath();
            const doctools::ToolRun read = doctools::RunOpenpyxl(book, rowsScript);
            ASSERT_EQ(read.exitCode, 0) << qPrintable(read.errors);
            const QJsonArray rows = QJsonDocument::fromJson(read.output.toUtf8()).array();
            // One row for each line, empty lines included, is what lets the loop use one index for
            // both lists.
            ASSERT_EQ(rows.size(), lines.size());
            // These two counters guard against a test that passes because it compared nothing: one
            // counts the rows matched character by character, the other the cells read back as
            // numbers.
            int whole = 0, numbers = 0;
            QList<qsizetype> plainRows;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                QString cells;
                // Marks a row with a fractional number. Such a number is read back by value, so a
                // printed 12.50 returns as 12.5 and the row no longer matches its line character
                // by character.
                bool fractions = false;
                for (const QJsonValue& cell : rows[i].toArray()) {
                    const QString value = cell.toArray()[1].toString();
                    cells += value;
                    // The script gives each cell as a pair: first whether it is a number, then its
                    // text.
                    if (cell.toArray()[0].toBool()) {
                        ++numbers;
                        fractions = fractions || value.contains(u'.');
                    }
                }
                // A row without grouped or fractional numbers reads as its line, character for
                // character; in the others, every word with a letter is there whole.
                if (!lines[i].contains(u',') && !fractions) {
                    EXPECT_EQ(compact(cells), compact(lines[i])) << "line " << i + 1 << ": " << qPrintable(lines[i]);
                    ++whole;
                    // Remembers the rows that match exactly, as the CSV check further down can
                    // only compare these.
                    plainRows.append(i);
                    continue;
                }
                // In the remaining rows a figure may change its form, 1,234 turning into 1234, so
                // only words with a letter are looked for.
                for (const QString& word : lines[i].split(u' ', Qt::SkipEmptyParts)) {
                    const bool hasLetter = std::any_of(word.begin(), word.end(), [](QChar c) { return c.isLetter(); });
                    if (!hasLetter)
                        continue;
                    bool found = false;
                    // The word has to be inside a single cell; one cut in two by a column border
                    // counts as lost. A comma at its end is left out of the search.
                    for (const QJsonValue& cell : rows[i].toArray())
                        found
                            = found || cell.toArray()[1].toString().contains(word.chopped(word.endsWith(u',') ? 1 : 0));
                    EXPECT_TRUE(found) << "line " << i + 1 << " lost " << qPrintable(word);
                }
            }
            // Asks for more than two exactly matched lines per page on average, so the exception
            // for figures cannot quietly cover the whole report.
            EXPECT_GT(whole, 2 * document.PageCount()) << "every page's titles and headings compared";
            if (figures) {
                EXPECT_GT(numbers, 10) << "the report's figures stay numbers";
            }

            // LibreOffice's CSV of the one sheet says the same.
            if (perPage || !doctools::HasTool(QStringLiteral("soffice")))
                continue;
            // The folder holds both the converted file and a LibreOffice profile of its own, so
            // the conversion neither uses nor disturbs a profile or a running instance of the
            // user.
            const QTemporaryDir out;
            const QString profile = QUrl::fromLocalFile(out.filePath(QStringLiteral("profile"))).toString();
            const doctools::ToolRun converted = doctools::RunTool(QStringLiteral("soffice"),
                {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
                    QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                    QStringLiteral("--outdir"), out.path(), book},
                240000);
            ASSERT_EQ(converted.exitCode, 0) << qPrintable(converted.output + converted.errors);
            // The converter names its output after the workbook, with the ending changed to csv.
            QFile csv(out.filePath(QFileInfo(book).completeBaseName() + QStringLiteral(".csv")));
            ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << qPrintable(converted.output + converted.errors);
            const QStringList csvLines = QString::fromUtf8(csv.readAll()).split(u'\n');
            // The final line break leaves an empty last element in the split, so there may be more
            // elements than lines, but never fewer, or the index below would run past the end.
            ASSERT_GE(csvLines.size(), lines.size());
            for (const qsizetype i : std::as_const(plainRows)) {
                // Field separators and quotes belong to the CSV and are taken out before
                // comparing. The commas can go without loss because the rows chosen come from
                // lines that have none.
                QString fields = csvLines[i];
                fields.remove(u',').remove(u'"');
                EXPECT_EQ(compact(fields), compact(lines[i])) << "line " << i + 1 << ": " << qPrintable(lines[i]);
            }
        }
    }
}

TEST_F(SpooledFileExporterTest, KeepsTheHostsPdfAsItIsOverABinaryTransfer)
{
    const ibmi::HostSpooledFile& log = SampleFile(m_host, QStringLiteral("NIGHTLY"), 8);
    const HostObjectListEntry entry = EntryOf(log);
    // The format is left at its default, the PDF; only its source is changed to the host.
    const SpooledFileExportResult result
        = Export(Request({entry}, SpooledFileExportOptions().WithPdfSource(SpoolPdfSource::Host)));
    ASSERT_EQ(result.Exported().size(), 1) << qPrintable(result.ToString());
    // The host's bytes have to arrive unchanged, since this PDF is stored and not parsed or
    // written anew.
    EXPECT_EQ(Read(*result.Items()[0].OutputPath()), ftphost::SpooledFilePdf(log));
    const QStringList transcript = m_host.LastTranscript();
    // An ASCII transfer may convert characters and line ends, which would damage a PDF, so the
    // type has to change to binary for this file.
    EXPECT_TRUE(transcript.contains(QStringLiteral("TYPE I")));
    const QString hostPath = QStringLiteral("/tmp/spool_QPJOBLOG_123470_8.pdf");
    // The command asks for the PDF by WSCST(*PDF) in place of the CTLCHAR(*FCFC) of a text copy.
    // The job is written as number, user and name, separated by slashes.
    EXPECT_TRUE(
        transcript.contains(QStringLiteral("RCMD CPYSPLF FILE(QPJOBLOG) TOFILE(*TOSTMF) JOB(123470/TESTUSR/NIGHTLY) "
                                           "SPLNBR(8) TOSTMF('")
            + hostPath + QStringLiteral("') WSCST(*PDF) STMFOPT(*REPLACE)")));
    EXPECT_TRUE(transcript.contains(QStringLiteral("RETR ") + hostPath));
    EXPECT_FALSE(m_progress.back().Detail().has_value()) << "no page count for a PDF the host made";
}

TEST_F(SpooledFileExporterTest, FailsBadEntriesAloneAndSendsNothingForThem)
{
    // The other entries are this one with a new name to recognize them by and, in three of them,
    // one bad field, so each failure has a single cause.
    const HostObjectListEntry good = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 1));
    const HostObjectListEntry noNumber = good.WithName(QStringLiteral("NONUMBER")).WithNumber(0);
    // The job number becomes part of the host path as well as of the command, where "../x1" would
    // change the folder.
    const HostObjectListEntry badJob = good.WithName(QStringLiteral("BADJOB")).WithJobNumber(QStringLiteral("../x1"));
    // The parenthesis would close the JOB parameter early and turn the rest into other command
    // text, so the entry has to fail before a command is built from it.
    const HostObjectListEntry quotedJob = good.WithName(QStringLiteral("QUOTED")).WithJobUser(QStringLiteral("A')X"));
    const HostObjectListEntry badName = good.WithName(QStringLiteral("BAD NAME"));
    const HostObjectListEntry missing = good.WithName(QStringLiteral("MISSING"));
    // The good entry stands after four bad ones and before one the host refuses, so the run has to
    // go on past both kinds of failure.
    const SpooledFileExportResult result = Export(Request({noNumber, badJob, quotedJob, badName, good, missing}));
    ASSERT_EQ(result.Items().size(), 6);
    // An item without a message gives an empty one here, which fails the comparison instead of
    // reading an empty optional.
    const auto message = [&](int i) { return result.Items()[i].Message().value_or(platform::LocalizedMessage()); };
    EXPECT_EQ(message(0),
        platform::LocalizedMessage::Create(QStringLiteral("SpoolExport.NoFileNumber"), {QStringLiteral("NONUMBER")}));
    EXPECT_EQ(message(1),
        platform::LocalizedMessage::Create(QStringLiteral("SpoolExport.NoJob"), {QStringLiteral("BADJOB")}));
    EXPECT_EQ(message(2),
        platform::LocalizedMessage::Create(QStringLiteral("SpoolExport.NoJob"), {QStringLiteral("QUOTED")}));
    // The name has its own check with its own messages, apart from the one for the job parts.
    EXPECT_EQ(message(3).Key(), QStringLiteral("Names.BadCharacter"));
    EXPECT_TRUE(result.Items()[4].OutputPath().has_value()) << "the next entry is still exported";
    // This entry is well formed, so its copy command is sent and the refusal comes from the host.
    // The message carries the host's reply as its second argument.
    EXPECT_EQ(message(5).Key(), QStringLiteral("SpoolExport.CopyRefused"));
    EXPECT_EQ(message(5).Arguments().at(1).toString(),
        QStringLiteral("550 CPF3303: File MISSING not found in job 123460/TESTUSR/PAYROLL."));
    // The detail also holds the command that was refused, for whoever has to find the cause on the
    // host.
    EXPECT_TRUE(result.Items()[5].Detail().contains(QStringLiteral("\nCmd: CPYSPLF FILE(MISSING)")));
    EXPECT_EQ(result.Exported().size(), 1);
    EXPECT_EQ(result.Failed().size(), 5);

    // Joins the whole session into one text, so a bad value is found in whatever command it might
    // have reached.
    const QString transcript = m_host.LastTranscript().join(u'\n');
    for (const char* name : {"NONUMBER", "BADJOB", "QUOTED", "BAD NAME", "../x1"})
        EXPECT_FALSE(transcript.contains(QLatin1String(name))) << name;
    // A refused copy made nothing to remove.
    EXPECT_FALSE(transcript.contains(QStringLiteral("DELE /tmp/spool_MISSING")));
    EXPECT_FALSE(transcript.contains(QStringLiteral("RMVLNK OBJLNK('/tmp/spool_MISSING")));
}

TEST_F(SpooledFileExporterTest, RemovesTheHostCopyWithRmvlnkWhenDeleIsRefused)
{
    const HostObjectListEntry entry = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 2));
    const QString remove = QStringLiteral("RMVLNK OBJLNK('/tmp/spool_QPRINT_123460_2.txt')");
    // The fault stays in force for the rest of the test, so both exports have their DELE refused
    // and depend on the second way of removing the copy.
    m_host.AddFault(FtpHostFault::DeleteRefused);
    const SpooledFileExportResult removed = Export(Request({entry}));
    ASSERT_EQ(removed.Exported().size(), 1);
    // Removal by RMVLNK counts as a full cleanup, so the user is left with nothing to do.
    EXPECT_FALSE(removed.Items()[0].CleanupCommand().has_value());
    EXPECT_TRUE(m_host.LastTranscript().contains(QStringLiteral("RCMD ") + remove));
    EXPECT_EQ(HostStreamFiles(), QStringList());

    // Now both ways are refused, as the first fault still holds, and the copy has to stay on the
    // host.
    m_host.AddFault(FtpHostFault::RemoveLinkRefused);
    // The first export left its PDF in the folder, so this one would fail on the existing file
    // without overwriting.
    const SpooledFileExportResult kept = Export(Request({entry}, SpooledFileExportOptions().WithOverwrite(true)));
    ASSERT_EQ(kept.Items().size(), 1);
    EXPECT_TRUE(kept.Items()[0].OutputPath().has_value()) << "the export itself succeeded";
    // The result hands out the very command that could not be run, without the RCMD that FTP puts
    // before it.
    EXPECT_EQ(kept.Items()[0].CleanupCommand(), std::optional<QString>(remove));
    EXPECT_EQ(HostStreamFiles(), QStringList{QStringLiteral("/tmp/spool_QPRINT_123460_2.txt")});
}

// The host resets the data connection halfway and then says 226: that spooled file fails with
// the bytes that came, writes nothing, its host copy goes, and the next one is still exported.
TEST_F(SpooledFileExporterTest, ADownloadThatDidNotArriveWholeExportsNothing)
{
    const HostObjectListEntry first = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 2));
    const HostObjectListEntry second = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 3));
    const SpooledFileExportOptions text = SpooledFileExportOptions().WithFormat(SpoolExportFormat::Text);
    // The fault holds for every download until it is cleared, so both entries fail in this first
    // run.
    m_host.AddFault(FtpHostFault::DataResetThenComplete);
    const SpooledFileExportResult broken = Export(Request({first, second}, text));
    ASSERT_EQ(broken.Failed().size(), 2);
    const platform::LocalizedMessage message = broken.Items()[0].Message().value_or(platform::LocalizedMessage());
    ASSERT_EQ(message.Key(), QLatin1String(SpooledFileExporter::RetrieveIncompleteKey));
    EXPECT_EQ(message.Arguments().at(0).toString(), first.Name());
    // The second argument is itself a message, so the reason for the broken transfer can be put
    // into words together with the one around it.
    const auto counts = message.Arguments().at(1).value<platform::LocalizedMessage>();
    EXPECT_EQ(counts.Key(), QLatin1String(TransferErrorText::DataBrokenOffKey));
    // How many bytes arrive before the reset depends on timing, and none at all is possible, so
    // only a negative count is wrong.
    EXPECT_GE(counts.Arguments().at(1).toLongLong(), 0);
    EXPECT_TRUE(QDir(m_folder.path()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(HostStreamFiles(), QStringList());

    // With the faults gone the same list goes through. Overwriting is off, so this also shows that
    // the failed run left no file under either name.
    m_host.State().faults.clear();
    EXPECT_EQ(Export(Request({first, second}, text)).Exported().size(), 2);
}

// A download broken off whose completion the host never sends leaves the connection out of
// step: that file fails alone and the next goes over a new connection.
TEST_F(SpooledFileExporterTest, ABrokenDownloadTheHostNeverEndsFailsItsFileAlone)
{
    using namespace std::chrono_literals;
    // The held reply takes 3 seconds against a command timeout of 300 milliseconds, so the client
    // gives up waiting well before it comes.
    const FtpClient::ScopedCommandTimeout shortened(300ms);
    const HostObjectListEntry first = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 2));
    const HostObjectListEntry second = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 3));
    m_host.State().heldReplyDelay = 3s;
    // Both faults are needed: the first breaks the data off, the second keeps back the reply that
    // would bring the connection into step again.
    m_host.State().faults = {FtpHostFault::DataResetThenComplete, FtpHostFault::CompletionHeld};
    const SpooledFileExportResult result = testsupport::Run(m_exporter.ExportAsync(
        Request({first, second}, SpooledFileExportOptions().WithFormat(SpoolExportFormat::Text)),
        [&](const SpooledFileExportProgress& p) {
            // The faults are cleared as the second file starts. Earlier would spare the first
            // download, and later might still hit the second one, so the step number and the
            // message key are both checked.
            if (p.Current() == 2 && p.Message().Key() == QLatin1String(SpooledFileExporter::StartingKey))
                m_host.State().faults.clear();
        },
        CancellationToken()));
    ASSERT_EQ(result.Items().size(), 2);
    EXPECT_EQ(result.Items()[0].Message().value_or(platform::LocalizedMessage()).Key(),
        QLatin1String(SpooledFileExporter::RetrieveIncompleteKey));
    // Success here needs a new connection, because on the old one the late reply to the first
    // download would be taken for the answer to a newer command.
    EXPECT_TRUE(result.Items()[1].Succeeded()) << result.Items()[1].ToString().toStdString();
    EXPECT_EQ(FolderEntries(), QStringList{QStringLiteral("QPRINT_123460_3.txt")});
}

TEST_F(SpooledFileExporterTest, RemovesTheHostCopyAfterACancelDuringTheDownload)
{
    // The slow transfer leaves time for the cancel to arrive while data is still coming.
    m_host.AddFault(FtpHostFault::SlowData);
    const HostObjectListEntry entry = EntryOf(SampleFile(m_host, QStringLiteral("NIGHTLY"), 1));
    platform::CancellationSource cancel;
    bool canceled = false;
    try {
        testsupport::Run(m_exporter.ExportAsync(
            Request({entry}),
            [&](const SpooledFileExportProgress& p) {
                // The timer starts when the exporter reports the retrieval, so the host copy
                // already exists when the cancel comes 60 milliseconds later. A cancel before the
                // copy would leave nothing to remove and prove nothing.
                if (p.Message().Key() == QLatin1String("SpoolExport.Retrieving"))
                    QTimer::singleShot(60, [&cancel] { cancel.Cancel(); });
            },
            cancel.Token()));
    } catch (const platform::OperationCanceled&) {
        canceled = true;
    }
    EXPECT_TRUE(canceled);
    // Waits until the host has no session running, as the transcript and the list of stream files
    // are only final then.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return m_host.Server().RunningCount() == 0; }));
    EXPECT_EQ(HostStreamFiles(), QStringList()) << "the copy is removed on a connection of its own";
    EXPECT_TRUE(m_host.LastTranscript().contains(QStringLiteral("DELE /tmp/spool_QSYSPRT_123470_1.txt")));
    // A canceled run leaves no PDF under the final name, not even a partial one.
    EXPECT_FALSE(QFile::exists(m_folder.filePath(QStringLiteral("QSYSPRT_123470_1.pdf"))));
}

TEST_F(SpooledFileExporterTest, FailsEveryItemOfARefusedLoginAndSendsNothingMore)
{
    m_host.AddFault(FtpHostFault::LoginRefused);
    const HostObjectListEntry first = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 1));
    const HostObjectListEntry second = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 2));
    // A refused login comes back as a failed item for each entry, not as an exception, and each
    // item carries the host's own words.
    const SpooledFileExportResult result = Export(Request({first, second}));
    ASSERT_EQ(result.Failed().size(), 2);
    for (const SpooledFileExportItem& item : result.Items()) {
        EXPECT_EQ(item.Message(),
            platform::LocalizedMessage::Create(QStringLiteral("SpoolExport.LoginRefused"),
                {QStringLiteral("530 Log on attempt by user TESTUSR rejected.")}));
        EXPECT_EQ(item.Detail(), QStringLiteral("530 Log on attempt by user TESTUSR rejected."));
    }
    // The whole session is compared, so no setup or copy command may follow the refusal. The
    // host's transcript shows the password as asterisks.
    EXPECT_EQ(m_host.LastTranscript(),
        (QStringList{QStringLiteral("USER TESTUSR"), QStringLiteral("PASS ****"), QStringLiteral("QUIT")}));
}

// A user or password the client would refuse at the login, once connected, fails every
// spooled file before any connection, as a refused login does.
TEST_F(SpooledFileExporterTest, RefusesALineBreakInTheCredentialsBeforeConnecting)
{
    const HostObjectListEntry first = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 1));
    const HostObjectListEntry second = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 2));
    // The third value has a zero character inside. Its length is given because the conversion
    // would otherwise stop at the zero and leave a harmless "TEST".
    for (const QString& smuggled :
        {QStringLiteral("TESTPSW\r\nDELE X"), QStringLiteral("\nTESTPSW"), QString::fromLatin1("TEST\0PSW", 8)}) {
        // Each value is tried once as the user and once as the password, with the other one good,
        // so both fields have to be checked on their own.
        for (const bool inUser : {true, false}) {
            const SpooledFileExportRequest request(QStringLiteral("127.0.0.1"), m_host.Port(),
                inUser ? smuggled : QStringLiteral("TESTUSR"), inUser ? QStringLiteral("TESTPSW") : smuggled,
                {first, second}, m_folder.path(), {});
            const SpooledFileExportResult result = Export(request);
            ASSERT_EQ(result.Failed().size(), 2);
            for (const SpooledFileExportItem& item : result.Items())
                EXPECT_EQ(item.Message(),
                    platform::LocalizedMessage::Create(QStringLiteral("Transfer.CredentialsLineBreak")));
        }
    }
    // Counts over all six runs: not one of them may have opened a connection.
    EXPECT_EQ(m_host.Server().AcceptedCount(), 0);
}

TEST_F(SpooledFileExporterTest, LogsOnAndSetsTheSessionUpForAnEmptyList)
{
    EXPECT_TRUE(Export(Request({})).Items().isEmpty());
    // Comparing the complete list shows that the session is set up and closed in this order with
    // nothing in between.
    EXPECT_EQ(m_host.LastTranscript(),
        (QStringList{QStringLiteral("USER TESTUSR"), QStringLiteral("PASS ****"), QStringLiteral("SITE NAMEFMT 1"),
            QStringLiteral("TYPE A"), QStringLiteral("QUIT")}));
}

TEST_F(SpooledFileExporterTest, LeavesAnExistingFileAloneUnlessToldToReplaceIt)
{
    const HostObjectListEntry entry = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 4));
    const QString path = m_folder.filePath(QStringLiteral("QPRINT_123460_4.txt"));
    // A file of the user's own lies under the exact name the export would choose.
    doctools::WriteFile(path, "the user's own file\n");
    const SpooledFileExportOptions text = SpooledFileExportOptions().WithFormat(SpoolExportFormat::Text);
    // The same entry twice shows that the first refusal neither ends the run nor clears the way
    // for the second.
    const SpooledFileExportResult kept = Export(Request({entry, entry}, text));
    ASSERT_EQ(kept.Failed().size(), 2);
    EXPECT_EQ(kept.Items()[0].Message(),
        platform::LocalizedMessage::Create(
            QStringLiteral("SpoolExport.FileExists"), {QStringLiteral("QPRINT_123460_4.txt")}));
    EXPECT_EQ(Read(path), QByteArray("the user's own file\n"));
    // The copy is removed although the export failed, so a refusal on the local side leaves
    // nothing behind on the host.
    EXPECT_EQ(HostStreamFiles(), QStringList()) << "the host copy goes all the same";

    const SpooledFileExportResult replaced = Export(Request({entry}, text.WithOverwrite(true)));
    ASSERT_EQ(replaced.Exported().size(), 1);
    // The start of the report in place of the user's text shows that the file was really replaced.
    EXPECT_TRUE(Read(path).startsWith("PAYROLL REGISTER"));
}

TEST_F(SpooledFileExporterTest, ReportsALocalFileThatCannotBeWritten)
{
    const HostObjectListEntry entry = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 5));
    // A plain file where a folder is needed makes the output folder impossible to create, even for
    // a user whom folder permissions would not stop.
    const QString blocker = m_folder.filePath(QStringLiteral("a-file"));
    doctools::WriteFile(blocker, "not a folder");
    const SpooledFileExportResult result = Export(Request({entry}).WithOutputFolder(blocker + QStringLiteral("/out")));
    ASSERT_EQ(result.Failed().size(), 1);
    // The message names just the file, without its folder; what exactly went wrong is in the
    // detail.
    EXPECT_EQ(result.Items()[0].Message(),
        platform::LocalizedMessage::Create(
            QStringLiteral("SpoolExport.WriteFailed"), {QStringLiteral("QPRINT_123460_5.pdf")}));
    EXPECT_FALSE(result.Items()[0].Detail().isEmpty());
    EXPECT_EQ(HostStreamFiles(), QStringList());
}

// A disk that fills under a spooled file's download fails that file and leaves its reply owed
// on the connection: the next spooled files go over a new one, and where none opens each says
// why.
TEST_F(SpooledFileExporterTest, AFileTheDiskCutUnderItsDownloadLeavesTheNextToANewConnection)
{
    const HostObjectListEntry big = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 2));
    const HostObjectListEntry second = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 3));
    const HostObjectListEntry third = EntryOf(SampleFile(m_host, QStringLiteral("PAYROLL"), 4));
    QByteArray report;
    // Four megabytes are sixteen times the 256 KB allowed below, so the limit is hit in the middle
    // of the download.
    while (report.size() < 4 * 1024 * 1024)
        report.append(" a line of a long report, longer than the room left on the disk\n");
    const SpooledFileExportOptions text = SpooledFileExportOptions().WithFormat(SpoolExportFormat::Text);
    // The file size limit stands for the disk: the big report's download passes it, the others do not.
    const auto exportUnderLimit = [&](std::optional<FtpHostFault> onSecond) {
        // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with an error the exporter can report, so it has to be set before
        // the limit is.
        const auto previous = ::signal(SIGXFSZ, SIG_IGN);
        rlimit before{};
        ::getrlimit(RLIMIT_FSIZE, &before);
        // Only the soft limit is lowered. With the hard limit kept, the process may raise it again
        // afterwards without special rights.
        const rlimit limit{256 * 1024, before.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The limit applies to the whole process, so it has to be lifted on every way out, an
        // exception included, or later tests would fail to write their files. It goes before the
        // signal handler is put back.
        const auto restore = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &before);
            ::signal(SIGXFSZ, previous);
            m_host.State().faults.clear();
        });
        const SpooledFileExportResult result = testsupport::Run(m_exporter.ExportAsync(
            Request({big, second, third}, text),
            [&](const SpooledFileExportProgress& p) {
                // The fault is added when the second entry starts, after the first login has
                // succeeded. It therefore meets only the new connection; set before the run, it
                // would fail the first entry as well.
                if (onSecond && p.Current() == 2
                    && p.Message().Key() == QLatin1String(SpooledFileExporter::StartingKey))
                    m_host.AddFault(*onSecond);
            },
            CancellationToken()));
        return result;
    };

    ServeCopy(big, report);
    // Without a further fault the host accepts the new connection, so only the big report is lost.
    const SpooledFileExportResult result = exportUnderLimit(std::nullopt);
    ASSERT_EQ(result.Items().size(), 3);
    EXPECT_EQ(result.Items()[0].Message(),
        platform::LocalizedMessage::Create(
            QStringLiteral("SpoolExport.WriteFailed"), {QStringLiteral("QPRINT_123460_2.txt")}));
    EXPECT_EQ(result.Exported().size(), 2);
    EXPECT_TRUE(Read(m_folder.filePath(QStringLiteral("QPRINT_123460_3.txt"))).startsWith("PAYROLL REGISTER"));
    EXPECT_TRUE(Read(m_folder.filePath(QStringLiteral("QPRINT_123460_4.txt"))).startsWith("PAYROLL REGISTER"));
    // The cut download was removed too: the folder holds just the two files that were written
    // whole.
    EXPECT_EQ(
        FolderEntries(), (QStringList{QStringLiteral("QPRINT_123460_3.txt"), QStringLiteral("QPRINT_123460_4.txt")}));
    EXPECT_EQ(HostStreamFiles(), QStringList());

    struct Row {
        FtpHostFault fault;
        const char* key;
    };
    // The host either answers the new login with a refusal or closes the connection at its
    // greeting, and each has its own message.
    const Row rows[] = {
        {FtpHostFault::LoginRefused, SpooledFileExporter::LoginRefusedKey},
        {FtpHostFault::GreetingClosed, SpooledFileExporter::NotReconnectedKey},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        // The run before left two text files, and overwriting is off, so they have to go first or
        // they could cause failures of their own.
        QDir(m_folder.path()).removeRecursively();
        ServeCopy(big, report);
        const SpooledFileExportResult unreached = exportUnderLimit(row.fault);
        // All three fail, the first for the full disk and the other two for the connection, which
        // is why the loop below starts at 1.
        ASSERT_EQ(unreached.Failed().size(), 3);
        for (qsizetype i = 1; i < 3; ++i) {
            const platform::LocalizedMessage message
                = unreached.Items()[i].Message().value_or(platform::LocalizedMessage());
            EXPECT_EQ(message.Key(), QLatin1String(row.key));
            EXPECT_FALSE(unreached.Items()[i].Detail().isEmpty());
            // This message names the spooled file as its first argument; the one for a refused
            // login carries the host's reply instead, so the name is checked only here.
            if (message.Key() == QLatin1String(SpooledFileExporter::NotReconnectedKey)) {
                EXPECT_EQ(message.Arguments().at(0).toString(), unreached.Items()[i].Entry().Name());
            }
        }
        EXPECT_TRUE(FolderEntries().isEmpty());
    }
}

TEST_F(SpooledFileExporterTest, LetsAConnectionFailureEndTheRun)
{
    const testsupport::RefusedPort closed;
    // The list is empty, so there is no item that could carry the failure; it has to come out as
    // an exception.
    const SpooledFileExportRequest request(QStringLiteral("127.0.0.1"), closed.Port(), QStringLiteral("TESTUSR"),
        QStringLiteral("TESTPSW"), {}, m_folder.path(), {});
    // The progress receiver is left empty, which this call has to accept.
    EXPECT_THROW(testsupport::Run(m_exporter.ExportAsync(request, {}, CancellationToken())), platform::SocketError);
}

TEST(SpooledFileExportRequest, ShowsNoPasswordInItsTextForm)
{
    const SpooledFileExportRequest request(QStringLiteral("host"), 21, QStringLiteral("TESTUSR"),
        QStringLiteral("S3cr3t!"), {}, QStringLiteral("/out"), {});
    // The text form may end up in logs or test output, so the password must not be in it, while
    // the user name stays to tell requests apart.
    EXPECT_FALSE(request.ToString().contains(QStringLiteral("S3cr3t!")));
    EXPECT_TRUE(request.ToString().contains(QStringLiteral("User = TESTUSR")));
}

TEST(SpoolCommandText, BuildsTheHostCommandsOfAnEntry)
{
    const HostObjectListEntry entry = HostObjectListEntry()
                                          .WithName(QStringLiteral("QPRINT"))
                                          .WithNumber(3)
                                          .WithJobName(QStringLiteral("PAYROLL"))
                                          .WithJobUser(QStringLiteral("TESTUSR"))
                                          .WithJobNumber(QStringLiteral("123460"));
    // The path is made of name, job number and file number, so files of the same name in different
    // jobs do not meet; the flag changes only the ending.
    EXPECT_EQ(SpoolCommandText::HostPath(entry, false), QStringLiteral("/tmp/spool_QPRINT_123460_3.txt"));
    EXPECT_EQ(SpoolCommandText::HostPath(entry, true), QStringLiteral("/tmp/spool_QPRINT_123460_3.pdf"));
    // The path goes into the command in quotes. CTLCHAR(*FCFC) puts the control character in front
    // of each record, which SpoolDocument needs to find the pages, and *REPLACE lets a copy left
    // from an earlier run be written over.
    EXPECT_EQ(SpoolCommandText::CopyCommand(entry, QStringLiteral("/p")),
        QStringLiteral("CPYSPLF FILE(QPRINT) TOFILE(*TOSTMF) JOB(123460/TESTUSR/PAYROLL) SPLNBR(3) TOSTMF('/p') "
                       "CTLCHAR(*FCFC) STMFOPT(*REPLACE)"));
    EXPECT_EQ(SpoolCommandText::RemoveLinkCommand(QStringLiteral("/p")), QStringLiteral("RMVLNK OBJLNK('/p')"));
    EXPECT_EQ(SpoolCommandText::RemoteCommand(QStringLiteral("X")), QStringLiteral("RCMD X"));
    EXPECT_TRUE(SpoolCommandText::Validate(entry).IsEmpty());
    // A job number has exactly six digits: one too few, one too many, a letter in the last place
    // and an empty text are all refused with the same message.
    for (const QString& number :
        {QStringLiteral("12345"), QStringLiteral("1234567"), QStringLiteral("12345a"), QString()})
        EXPECT_EQ(SpoolCommandText::Validate(entry.WithJobNumber(number)).Key(), QStringLiteral("SpoolExport.NoJob"))
            << qPrintable(number);
    // The slash separates the parts of the job in the command, so inside a job name it would shift
    // them.
    EXPECT_EQ(SpoolCommandText::Validate(entry.WithJobName(QStringLiteral("PAY/ROLL"))).Key(),
        QStringLiteral("SpoolExport.NoJob"));
    EXPECT_EQ(SpoolCommandText::Validate(entry.WithName(QString())).Key(), QStringLiteral("Names.Required"));
    // Zero is refused in the exporter's test above; a negative number gets the same message, so
    // file numbers begin at 1.
    EXPECT_EQ(SpoolCommandText::Validate(entry.WithNumber(-1)).Key(), QStringLiteral("SpoolExport.NoFileNumber"));
}

} // namespace
} // namespace keel
