/*
 * Prints the text of a spooled file from its description alone. SampleReport picks one of five
 * report builders by name, job and number; each loops over the file's pages and returns records
 * whose first character is the forms control, with '1' opening every page. Columns line up because
 * each field is padded to a fixed width, so a width changed in a row must also change in its
 * headings and totals. StreamFileText then turns such records into bytes.
 */
#include "testing/ibmi/spooled_reports.h"

#include <QLocale>

namespace ibmi {
namespace {

// Pads without cutting: a text longer than the width is kept whole and pushes the columns after it
// to the right. Left behaves the same way.
QString Right(const QString& text, int width)
{
    return text.rightJustified(width, u' ');
}

QString Left(const QString& text, int width)
{
    return text.leftJustified(width, u' ');
}

// 1,234.56 and, for a negative amount, 1,234.56- as host reports print it.
QString Amount(qint64 cents, int width)
{
    // The sign is taken off first because the division would lose it for small amounts: -5 / 100
    // is 0, yet the result must read 0.05-.
    const qint64 magnitude = cents < 0 ? -cents : cents;
    QString text = QLocale(QLocale::English, QLocale::UnitedStates).toString(magnitude / 100) + u'.'
        + QString::number(magnitude % 100).rightJustified(2, u'0');
    // A positive amount ends in a blank where a negative one has its minus, so the decimal points
    // stay in one column. The width includes this place.
    text += cents < 0 ? u'-' : u' ';
    return Right(text, width);
}

QString PageNumber(int page)
{
    // Nine characters for pages up to 9999, which the title widths of the reports count on.
    return QStringLiteral("PAGE ") + Right(QString::number(page), 4);
}

// Indexed by the row number in PayrollRegister, so it needs at least as many entries as that
// report has rows per page, which is eight.
const QStringList Names{QStringLiteral("ANDERSEN, KAREN"), QStringLiteral("BAKER, THOMAS"), QStringLiteral("CHEN, LI"),
    QStringLiteral("DIAZ, MARIA"), QStringLiteral("EVANS, ROBERT"), QStringLiteral("FISCHER, ANNA"),
    QStringLiteral("GARCIA, JOSE"), QStringLiteral("HUGHES, PETER")};

QStringList PayrollRegister(const HostSpooledFile& file)
{
    QStringList records;
    // A page count of zero or less still prints one page.
    const int pages = std::max(1, file.totalPages);
    for (int page = 1; page <= pages; ++page) {
        records.append(u'1' + Left(QStringLiteral("PAYROLL REGISTER   RUN ") + file.date, 46)
            + Left(QStringLiteral("ACME MANUFACTURING"), 40) + PageNumber(page));
        // Ends well before column 60, which leaves blank the place where the stamp of the next
        // record goes.
        records.append(u' ' + QStringLiteral("PERIOD ENDING %1   REGISTER NO. %2").arg(file.date).arg(file.number));
        // A stamp printed over the blank end of the line before.
        records.append(u'+' + QString(60, u' ') + QStringLiteral("*** CONFIDENTIAL ***"));
        records.append(u'0'
            + QStringLiteral(
                "EMP NO  EMPLOYEE NAME              DEPT      HOURS        GROSS   DEDUCTIONS          NET"));
        records.append(u' '
            + QStringLiteral(
                "------  -------------------------  ----  ---------  -----------  -----------  -----------"));
        // Reset for each page, since the totals at the bottom cover one page only.
        qint64 hours = 0, gross = 0, deductions = 0, net = 0;
        for (int row = 0; row < 8; ++row) {
            // Numbers run on across pages: page 1 starts at 100101, page 2 at 100109.
            const int id = 100101 + (page - 1) * 8 + row;
            // Hours are held in hundredths and the rate in cents, so their product is divided by
            // 100 to give cents. The first row has 152.50 hours at 36.85: 15250 * 3685 / 100 is
            // 561962, printed as 5,619.62.
            const qint64 rowHours = row % 3 == 0 ? 15250 : 16000;
            const qint64 rate = 2500 + ((id * 37) % 900) * 5;
            const qint64 rowGross = rowHours * rate / 100;
            const qint64 rowDeductions = rowGross / 4;
            // Taken by subtraction, not as three quarters of the gross, so a rounded quarter
            // cannot upset the sum: 561962 splits into 140490 and 421472.
            const qint64 rowNet = rowGross - rowDeductions;
            hours += rowHours;
            gross += rowGross;
            deductions += rowDeductions;
            net += rowNet;
            // The fields before the hours take 38 columns after the control character, the same
            // width the page total pads its label to.
            records.append(u' ' + QString::number(id) + QStringLiteral("  ") + Left(Names[row], 25)
                + QStringLiteral("  ") + QStringLiteral("D%1").arg(10 + row % 3 * 10) + Amount(rowHours, 11)
                + Amount(rowGross, 13) + Amount(rowDeductions, 13) + Amount(rowNet, 13));
        }
        // A correction: a negative amount, its sign behind it.
        const qint64 correction = -(12500 + page * 125);
        gross += correction;
        net += correction;
        // The label is padded to 49, the 38 columns before the hours plus the 11 of the hours
        // themselves, which leaves that column blank.
        records.append(u' ' + Left(QStringLiteral("        ADJUSTMENT, PRIOR PERIOD"), 49) + Amount(correction, 13)
            + Amount(0, 13) + Amount(correction, 13));
        records.append(u'-' + Left(QStringLiteral("        PAGE TOTAL"), 38) + Amount(hours, 11) + Amount(gross, 13)
            + Amount(deductions, 13) + Amount(net, 13));
    }
    return records;
}

QStringList ObjectListing132(const HostSpooledFile& file)
{
    static const QStringList types{QStringLiteral("*PGM"), QStringLiteral("*FILE"), QStringLiteral("*DTAARA"),
        QStringLiteral("*SRVPGM"), QStringLiteral("*CMD")};
    QStringList records;
    const int pages = std::max(1, file.totalPages);
    for (int page = 1; page <= pages; ++page) {
        // The four parts are 40, 44, 38 and 10 columns wide, 132 in all without the control
        // character.
        const QString title = Left(QStringLiteral("5770SS1 V7R4M0  190524"), 40)
            + Left(QStringLiteral("Display Object Description - Full"), 44)
            + Left(QStringLiteral("NIGHTLY   ") + file.date + u' ' + file.time, 38)
            + PageNumber(page).rightJustified(10);
        records.append(u'1' + title);
        records.append(u'0'
            + QStringLiteral(
                "Object      Type      Library     Attribute   Owner       Size (bytes)   Created   Changed   "
                "Text                                      "));
        for (int row = 0; row < 15; ++row) {
            // Counts objects from 1 through all pages, 15 to a page, so page 2 starts with
            // NIGHT016. Type, size and dates follow from it.
            const int n = (page - 1) * 15 + row + 1;
            const QString type = types[n % types.size()];
            // The cast makes the product 64 bits wide before it is formed. Object 1 gets 40960 +
            // 4096 * 2, printed as 49,152.
            const qint64 size = 40960 + qint64(n) * 4096 * (n % 7 + 1);
            records.append(u' ' + Left(QStringLiteral("NIGHT%1").arg(n, 3, 10, QChar(u'0')), 12) + Left(type, 10)
                + Left(QStringLiteral("MYLIB"), 12)
                + Left(type == QLatin1String("*FILE") ? QStringLiteral("PF") : QStringLiteral("CLLE"), 12)
                + Left(QStringLiteral("QPGMR"), 12)
                + Right(QLocale(QLocale::English, QLocale::UnitedStates).toString(size), 12) + QStringLiteral("   ")
                + QStringLiteral("02/%1/24  03/%2/24  ")
                      .arg(1 + n % 28, 2, 10, QChar(u'0'))
                      .arg(1 + n % 14, 2, 10, QChar(u'0'))
                + Left(QStringLiteral("Nightly run step %1").arg(n), 42));
        }
    }
    return records;
}

QStringList CommandListing(const HostSpooledFile& file)
{
    QStringList records;
    const int pages = std::max(1, file.totalPages);
    for (int page = 1; page <= pages; ++page) {
        records.append(u'1' + Left(QStringLiteral("5770SS1 V7R4M0  190524   Work with Objects"), 52)
            + Left(file.jobName, 12) + PageNumber(page));
        records.append(u'0' + QStringLiteral("Object      Type      Library     Attribute   Text"));
        for (int row = 0; row < 12; ++row) {
            const int n = (page - 1) * 12 + row + 1;
            // Type and attribute test the same parity of the row, so *FILE goes with PF and *PGM
            // with RPGLE.
            records.append(u' ' + Left(QStringLiteral("OBJ%1").arg(n, 4, 10, QChar(u'0')), 12)
                + Left(row % 2 ? QStringLiteral("*PGM") : QStringLiteral("*FILE"), 10)
                + Left(QStringLiteral("MYLIB"), 12) + Left(row % 2 ? QStringLiteral("RPGLE") : QStringLiteral("PF"), 12)
                + QStringLiteral("Sample object %1").arg(n));
        }
        records.append(u'0' + QStringLiteral("* * * * *  E N D  O F  P A G E  * * * * *"));
    }
    return records;
}

QStringList JobLog(const HostSpooledFile& file)
{
    QStringList records;
    const int pages = std::max(1, file.totalPages);
    for (int page = 1; page <= pages; ++page) {
        records.append(u'1' + Left(QStringLiteral("5770SS1 V7R4M0  190524"), 40)
            + Left(QStringLiteral("Display Job Log"), 30) + Left(file.jobName, 12) + file.date + u' ' + file.time
            + QStringLiteral("   ") + PageNumber(page));
        records.append(u' '
            + QStringLiteral(" Job name . . . . . . . . . . :   %1   User  . . . . . . :   %2   Number . . :   %3")
                  .arg(Left(file.jobName, 10), Left(file.jobUser, 10), file.jobNumber));
        records.append(u'0'
            + QStringLiteral("MSGID      TYPE                    SEV  DATE      TIME             FROM PGM     TO PGM"));
        for (int row = 0; row < 4; ++row) {
            // Counts from 0 through all pages, four messages to a page: page 2 starts at 4, with
            // CPF1128 and step 5.
            const int n = (page - 1) * 4 + row;
            records.append(u' ' + Left(QStringLiteral("CPF%1").arg(1124 + n, 4, 10, QChar(u'0')), 11)
                + Left(QStringLiteral("Information"), 24) + QStringLiteral("00   ") + file.date + QStringLiteral("  ")
                + file.time + QStringLiteral(".1204%1  QWTPIIPP     *EXT").arg(n % 10));
            // The three-string arg fills %1 to %3 in one pass, which leaves %4 for the step
            // number.
            records.append(u' '
                + QStringLiteral("                                     Message . . . . :   Job %1/%2/%3 step %4 ended.")
                      .arg(file.jobNumber, file.jobUser, file.jobName)
                      .arg(n + 1));
        }
    }
    return records;
}

QStringList ProgramOutput(const HostSpooledFile& file)
{
    QStringList records;
    const int pages = std::max(1, file.totalPages);
    for (int page = 1; page <= pages; ++page) {
        records.append(
            u'1' + Left(QStringLiteral("%1 OUTPUT OF JOB %2").arg(file.name, file.jobName), 60) + PageNumber(page));
        // The user data goes in last, so a percent sign and digit within it are not taken for a
        // placeholder by a later arg. The doubled backslash prints as one.
        for (int row = 0; row < 6; ++row)
            records.append(u' '
                + QStringLiteral("DSPLY  Line %1 of page %2: (%3) \\ done").arg(row + 1).arg(page).arg(file.userData));
    }
    return records;
}

} // namespace

QStringList SampleReport(const HostSpooledFile& file)
{
    // The order of the tests decides: the job log test comes first, so it holds for any job, and
    // number 1 of NIGHTLY must be caught before the general QSYSPRT case. Unlike the library's
    // lookups, these comparisons are case-sensitive.
    if (file.name == QLatin1String("QPJOBLOG"))
        return JobLog(file);
    if (file.jobName == QLatin1String("PAYROLL"))
        return PayrollRegister(file);
    if (file.name == QLatin1String("QSYSPRT") && file.jobName == QLatin1String("NIGHTLY") && file.number == 1)
        return ObjectListing132(file);
    if (file.name == QLatin1String("QSYSPRT"))
        return CommandListing(file);
    return ProgramOutput(file);
}

QByteArray StreamFileText(const QStringList& records)
{
    QByteArray bytes;
    // The control character stays as the first byte of each line. An empty record still gives a
    // bare CR LF, and an empty list gives no bytes.
    for (const QString& record : records)
        bytes.append(record.toLatin1()).append("\r\n");
    return bytes;
}

} // namespace ibmi
