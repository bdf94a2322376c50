/*
 * Plays the host's side of a spooled-file export: one handler turns a spooled file of the
 * in-memory library into a stream file, the other deletes a stream file. Both read their input
 * from the parsed command and their fault switches from the context's state, and answer with a
 * failed or completed reply. The copy gets its bytes from the two public functions at the end, so
 * a test that calls them sees what the copy stores.
 */
#include "testing/ftphost/spool_commands.h"

#include "testing/ftphost/ftp_host_state.h"
#include "testing/ibmi/spooled_reports.h"

namespace ftphost {
namespace {

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Takes the job as number/user/name, such as 123456/TESTUSR/NIGHTLY; any other count of parts
// finds nothing. The job number must match exactly, the names in any case. The result points into
// the library's list, so it must not be kept across a change to that list.
const ibmi::HostSpooledFile* FindSpooledFile(
    const ibmi::HostLibrary& library, const QString& name, const QString& job, int number)
{
    const QStringList parts = job.split(u'/');
    if (parts.size() != 3)
        return nullptr;
    for (const ibmi::HostSpooledFile& file : library.spooledFiles) {
        if (SameName(file.name, name) && file.number == number && file.jobNumber == parts[0]
            && SameName(file.jobUser, parts[1]) && SameName(file.jobName, parts[2]))
            return &file;
    }
    return nullptr;
}

// A PDF string: the printable ASCII of the text, parentheses and backslashes escaped.
QByteArray PdfString(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Tested before the printable range, which also holds these three characters: left bare, a
        // parenthesis or backslash could change where the PDF string ends.
        if (u == u'(' || u == u')' || u == u'\\')
            bytes.append('\\').append(char(u));
        else if (u >= 32 && u < 127)
            bytes.append(char(u));
        else
            bytes.append('?');
    }
    return bytes;
}

QCoro::Task<RemoteCommandReply> CopySpooledFile(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    if (context.state.Has(FtpHostFault::CopySpooledFileRefused))
        co_return RemoteCommandReply::Failed(QStringLiteral("CPF3309"),
            QStringLiteral("No files named %1 are active.").arg(command.Parameter(QStringLiteral("FILE"), 0)));
    const QString name = command.Parameter(QStringLiteral("FILE"), 0);
    const QString job = command.Parameter(QStringLiteral("JOB"));
    bool numbered = false;
    const int number = command.Parameter(QStringLiteral("SPLNBR")).toInt(&numbered);
    const QString path = ibmi::ClCommand::Unquote(command.Parameter(QStringLiteral("TOSTMF")));
    if (command.Parameter(QStringLiteral("TOFILE"), 1).compare(QLatin1String("*TOSTMF"), Qt::CaseInsensitive) != 0
        || !path.startsWith(u'/'))
        co_return RemoteCommandReply::Failed(
            QStringLiteral("CPD0084"), QStringLiteral("Value for parameter TOSTMF not valid."));
    // When SPLNBR is not an integer no search is made, and the refusal is the same as for an
    // unknown file.
    const ibmi::HostSpooledFile* file = numbered ? FindSpooledFile(context.library, name, job, number) : nullptr;
    if (file == nullptr)
        co_return RemoteCommandReply::Failed(
            QStringLiteral("CPF3303"), QStringLiteral("File %1 not found in job %2.").arg(name, job));
    const bool replace
        = command.Parameter(QStringLiteral("STMFOPT")).compare(QLatin1String("*REPLACE"), Qt::CaseInsensitive) == 0;
    // Checked before the write, so a refused copy leaves the existing stream file as it was.
    if (!replace && context.library.FindStreamFile(path))
        co_return RemoteCommandReply::Failed(
            QStringLiteral("CPFA0A0"), QStringLiteral("Object already exists. Object is %1.").arg(path));
    const bool pdf
        = command.Parameter(QStringLiteral("WSCST")).compare(QLatin1String("*PDF"), Qt::CaseInsensitive) == 0;
    context.library.PutStreamFile(path, pdf ? SpooledFilePdf(*file) : SpooledFileStreamText(*file));
    co_return RemoteCommandReply::Completed(command.name);
}

QCoro::Task<RemoteCommandReply> RemoveLink(RemoteCommandContext& context, const ibmi::ClCommand& command)
{
    const QString path = ibmi::ClCommand::Unquote(command.Parameter(QStringLiteral("OBJLNK"), 0));
    // The fault is tested before the removal, so the stream file survives the refusal.
    if (context.state.Has(FtpHostFault::RemoveLinkRefused))
        co_return RemoteCommandReply::Failed(
            QStringLiteral("CPFA09C"), QStringLiteral("Not authorized to object. Object is %1.").arg(path));
    if (!context.library.RemoveStreamFile(path))
        co_return RemoteCommandReply::Failed(
            QStringLiteral("CPFA0A9"), QStringLiteral("Object not found. Object is %1.").arg(path));
    co_return RemoteCommandReply::Completed(command.name);
}

} // namespace

void RegisterSpoolCommands(RemoteCommandRegistry& registry)
{
    registry.Register(QStringLiteral("CPYSPLF"), &CopySpooledFile);
    registry.Register(QStringLiteral("RMVLNK"), &RemoveLink);
}

QByteArray SpooledFileStreamText(const ibmi::HostSpooledFile& file)
{
    return ibmi::StreamFileText(file.records);
}

QByteArray SpooledFilePdf(const ibmi::HostSpooledFile& file)
{
    // One Letter page in Courier with the lines of the report's first page.
    QByteArray content = "BT\n/F1 8 Tf\n10 TL\n36 746 Td\n";
    for (qsizetype i = 0; i < file.records.size(); ++i) {
        const QString& record = file.records[i];
        // The first character of a record is its forms control, and a 1 there starts a new page.
        // The first record is exempt, since its own 1 only opens page one.
        if (i > 0 && record.startsWith(u'1'))
            break;
        content += '(' + PdfString(record.mid(1)) + ") Tj T*\n";
    }
    content += "ET\n";
    // An object's number is its place in this list plus one, and references such as 5 0 R are
    // written out by hand, so the order must stay. The content must be complete by now, because
    // its length is taken here.
    const QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Count 1 /Kids [3 0 R] >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R "
        ">>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is the byte where the object starts: 9 for
        // the first, after the nine bytes of the header line.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // A cross-reference entry takes exactly 20 bytes, the blank before the newline included.
    // Offset 9 becomes 0000000009, then the generation and the letter n.
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace ftphost
