/*
 * Shows a list of spooled files page by page in one of four column layouts and passes on a command
 * typed on its command line. m_files is a snapshot taken at the start and again on F5, so paging
 * and view changes work on the same entries. Handle() updates the list, page, view or message, and
 * the next Screen() draws from them. A command leaves through the returned step, and CommandDone()
 * takes in its outcome for a later screen.
 */
#include "testing/host5250/spooled_file_list.h"

#include "testing/host5250/screen_line.h"
#include "testing/host5250/screen_writer.h"

#include <utility>

namespace host5250 {
namespace {

QString Number(int n)
{
    return QString::number(n);
}

// The two heading rows of a view and one entry row, at the columns the views show.
struct ViewRows {
    QString heading1;
    QString heading2;
};

// Heads the columns that EntryRow() fills for the same view, so a column moved in one must be
// moved in the other.
ViewRows Headings(int view)
{
    ScreenLine first, second;
    second.At(2, QStringLiteral("Opt")).At(7, QStringLiteral("File"));
    switch (view) {
    case 1:
        first.At(31, QStringLiteral("Device or")).Right(66, QStringLiteral("Total")).Right(72, QStringLiteral("Cur"));
        second.At(19, QStringLiteral("User")).At(31, QStringLiteral("Queue")).At(43, QStringLiteral("User Data"));
        second.At(55, QStringLiteral("Sts")).Right(66, QStringLiteral("Pages")).Right(72, QStringLiteral("Page"));
        second.Right(80, QStringLiteral("Copy"));
        break;
    case 2:
        second.At(19, QStringLiteral("User")).At(31, QStringLiteral("Form Type")).At(42, QStringLiteral("Pty"));
        second.At(49, QStringLiteral("Date")).At(59, QStringLiteral("Time"));
        break;
    case 3:
        first.Right(23, QStringLiteral("File"));
        second.Right(23, QStringLiteral("Nbr")).At(27, QStringLiteral("Job")).At(39, QStringLiteral("User"));
        second.At(51, QStringLiteral("Number")).At(59, QStringLiteral("Date")).At(69, QStringLiteral("Time"));
        break;
    // View 4, the last one F11 steps to before it returns to view 1.
    default:
        first.At(43, QStringLiteral("Output queue"));
        second.At(19, QStringLiteral("User")).At(31, QStringLiteral("Queue")).At(43, QStringLiteral("Library"));
        second.At(55, QStringLiteral("ASP Device"));
        break;
    }
    return {first.Text(), second.Text()};
}

QString EntryRow(int view, const HostSpooledFile& f)
{
    ScreenLine line;
    line.At(7, f.name);
    switch (view) {
    case 1:
        line.At(19, f.user).At(31, f.queue).At(43, f.userData).At(55, f.status).Right(66, Number(f.totalPages));
        // A current page of 0 leaves the column blank instead of showing a zero.
        if (f.currentPage > 0)
            line.Right(72, Number(f.currentPage));
        line.Right(80, Number(f.copies));
        break;
    case 2:
        line.At(19, f.user).At(31, f.formType).At(42, Number(f.priority)).At(49, f.date).At(59, f.time);
        break;
    case 3:
        line.Right(23, Number(f.number)).At(27, f.jobName).At(39, f.jobUser).At(51, f.jobNumber);
        line.At(59, f.date).At(69, f.time);
        break;
    default:
        // The library and the device are fixed texts, the same for every entry.
        line.At(19, f.user).At(31, f.queue).At(43, QStringLiteral("QUSRSYS")).At(55, QStringLiteral("*SYSBAS"));
        break;
    }
    return line.Text();
}

} // namespace

// m_files is filled from the members, as the parameters have been moved from by then. It must
// therefore be declared after m_library, m_selection and m_user, because members are initialized
// in the order of their declaration.
SpooledFileList::SpooledFileList(std::shared_ptr<HostLibrary> library, QString selection, QString user, int ccsid)
    : m_library(std::move(library))
    , m_selection(std::move(selection))
    , m_user(std::move(user))
    , m_ccsid(ccsid)
    , m_files(m_library->SpooledFilesFor(m_selection, m_user))
{
}

// Rounds up, so one entry more than PageSize gives 2 pages. An empty list still has 1, which keeps
// PageCount() - 1 a usable page index.
int SpooledFileList::PageCount() const
{
    return std::max(1, int((m_files.size() + PageSize - 1) / PageSize));
}

QByteArray SpooledFileList::Screen()
{
    ScreenWriter w(m_ccsid);
    w.Highlighted(1, 27, QStringLiteral("Work with All Spooled Files"));
    w.Text(3, 2, QStringLiteral("Type options, press Enter."));
    w.Text(4, 4, QStringLiteral("1=Send   2=Change   3=Hold   4=Delete   5=Display   6=Release   7=Messages"));
    w.Text(5, 4, QStringLiteral("8=Attributes        9=Work with printing status"));
    const ViewRows headings = Headings(m_view);
    w.Text(8, 1, headings.heading1).Text(9, 1, headings.heading2);

    const qsizetype first = qsizetype(m_page) * PageSize;
    const qsizetype last = std::min<qsizetype>(first + PageSize, m_files.size());
    int row = FirstEntryRow;
    for (qsizetype i = first; i < last; ++i, ++row) {
        w.Text(row, 1, EntryRow(m_view, m_files[i]));
        // The field at column 3 needs columns 2 and 4 for its attribute bytes; EntryRow() leaves
        // columns 1 to 6 blank for them.
        w.Input(row, 3, 1);
    }
    if (m_files.isEmpty())
        w.Text(FirstEntryRow, 3, QStringLiteral("(No spooled output files)"));
    const bool more = m_page + 1 < PageCount();
    w.Text(19, 1, ScreenLine().Right(79, more ? QStringLiteral("More...") : QStringLiteral("Bottom")).Text());

    w.Text(20, 2, QStringLiteral("Parameters for options 1, 2, 3 or command"));
    w.Text(CommandRow, 2, QStringLiteral("===>"));
    // A command kept by CommandDone() is put back once and then forgotten, unless it is kept
    // again.
    w.Input(CommandRow, CommandColumn, 73, std::exchange(m_keptCommand, QString()));
    // F10 (back to view 1) works without a legend, as the host's further keys do.
    w.Text(
        22, 2, QStringLiteral("F3=Exit   F11=View %1   F12=Cancel   F22=Printers   F24=More keys").arg(m_view % 4 + 1));
    const QString message = std::exchange(m_message, QString());
    if (!message.isEmpty())
        w.Highlighted(24, 2, message);
    w.Cursor(FirstEntryRow, 3);
    return w.Build();
}

ProgramStep SpooledFileList::Handle(const ReadResponse& response)
{
    const quint8 key = response.aid;
    if (key == aid::F(3) || key == aid::F(12))
        return ProgramStep::End(QString());
    if (key == aid::F(5)) {
        m_files = m_library->SpooledFilesFor(m_selection, m_user);
        // The new list may be shorter, so the page is pulled back to the last one that exists.
        m_page = std::min(m_page, PageCount() - 1);
    } else if (key == aid::F(10)) {
        m_view = 1;
    } else if (key == aid::F(11)) {
        // Steps from 4 back to 1, with the same sum that gives the view number in the F11 legend.
        m_view = m_view % 4 + 1;
    } else if (key == aid::RollUp) {
        // RollUp moves on to later entries. At either end of the list m_page stays as it is and
        // only a message is set.
        if (m_page + 1 < PageCount())
            ++m_page;
        else
            m_message = QStringLiteral("You have reached the bottom of the list.");
    } else if (key == aid::RollDown) {
        if (m_page > 0)
            --m_page;
        else
            m_message = QStringLiteral("You have reached the top of the list.");
    } else if (key == aid::Enter) {
        // A command line that was not changed counts as empty text. Where parsing gives no
        // command, the list is shown again.
        const auto* field = response.FieldAt(CommandRow, CommandColumn);
        const std::optional<ClCommand> command = ParseClCommand(field ? field->text : QString());
        if (command)
            return ProgramStep::Command(*command);
    } else {
        m_message = QStringLiteral("Function key not allowed.");
    }
    return ProgramStep::Show();
}

void SpooledFileList::CommandDone(const ClCommand& command, const CommandResult& result)
{
    // The message and the kept command wait for the next Screen(), which empties them as it writes
    // them.
    m_message = result.message;
    if (result.keepCommand)
        m_keptCommand = command.text;
}

} // namespace host5250
