/*
 * Builds the data an FTP host starts with, and files whose bytes are computed on request. The
 * basic state pairs a library with a catalogue, table rows and remote commands; the second state
 * starts from the first and adds one source member to it. A generated file is a size plus a
 * function from offset and length to bytes, so a huge file need never be held whole. That function
 * keeps no position between calls, so the same range gives the same bytes however a transfer is
 * chunked. It does not know the size, so the caller must keep offset plus length within it.
 */
#include "testing/ftphost/ftp_host_state.h"

#include "testing/ftphost/spool_commands.h"

#include <algorithm>
#include <cstring>

namespace ftphost {
namespace {

// Pattern bytes repeat every 251 (a prime, so no power-of-two chunk lines up with them).
constexpr qsizetype Period = 251;

} // namespace

FtpHostState FtpHostState::Sample()
{
    FtpHostState state;
    state.users.insert(QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"));
    state.library = ibmi::HostLibrary::Sample();
    state.backup = BackupHost::Sample();
    RegisterBackupCommands(state.remoteCommands);
    RegisterSpoolCommands(state.remoteCommands);
    state.workspace.catalogue = ibmi::HostCatalogue::Sample();
    for (const ibmi::HostCatalogueTable& table : std::as_const(state.workspace.catalogue.tables)) {
        // Only catalogue tables of type D get a database file in the library. The table name is
        // folded to upper case, while the library name is taken as it stands.
        if (table.fileType == QLatin1String("D"))
            state.library.AddDatabaseFile(table.library, table.name.toUpper(), 0);
    }
    state.library.AddSourceFile(QStringLiteral("SHOPLIB"), QStringLiteral("QDDSSRC"));
    const auto row = [](std::initializer_list<std::pair<const char*, const char*>> values) {
        HostRow fields;
        for (const auto& [name, value] : values)
            fields.insert(QLatin1String(name), QLatin1String(value));
        return fields;
    };
    // Rows are keyed by library and table with a slash between. The two tables share CUSNO and
    // cover the cases of a join: customer 1 has two orders, customer 2 has one and customer 3 has
    // none.
    state.workspace.tableRows.insert(QStringLiteral("SHOPLIB/CUSTOMERS"),
        {row({{"CUSNO", "1"}, {"NAME", "Ann"}, {"CITY", "Madrid"}}),
            row({{"CUSNO", "2"}, {"NAME", "Bob"}, {"CITY", "Lima"}}),
            row({{"CUSNO", "3"}, {"NAME", "Max"}, {"CITY", "Quito"}})});
    state.workspace.tableRows.insert(QStringLiteral("SHOPLIB/ORDERS"),
        {row({{"ORDNO", "10"}, {"CUSNO", "1"}, {"AMOUNT", "5.5"}}),
            row({{"ORDNO", "11"}, {"CUSNO", "1"}, {"AMOUNT", "0"}}),
            row({{"ORDNO", "12"}, {"CUSNO", "2"}, {"AMOUNT", "7.25"}})});
    RegisterWorkspaceCommands(state.remoteCommands);
    return state;
}

FtpHostState FtpHostState::SampleWithJoinSource()
{
    FtpHostState state = Sample();
    // Columns as DDS has them: the form type at 6, the name type at 17, the name at 19 and the
    // keywords from 45 to 80, where a plus sign continues them on the next line.
    const auto line = [](char type, const char* name, const char* keywords) {
        // Padding to 16 puts the type at column 17, and with the blank after it the name starts at
        // 19; padding to 44 puts the keywords at 45. Padding never cuts, so a name over 26
        // characters would push the keywords to the right.
        QString text = QStringLiteral("     A").leftJustified(16, u' ') + QLatin1Char(type) + u' ';
        text = (text + QLatin1String(name)).leftJustified(44, u' ') + QLatin1String(keywords);
        while (text.endsWith(u' '))
            text.chop(1);
        return text;
    };
    // The JFILE keyword spans two lines, and the blank before its plus sign keeps the two file
    // names apart. CUSNO is in both files, so JREF(1) takes it from the first. Order 11, with
    // amount 0, fails the select line at the end.
    const QStringList texts{
        QStringLiteral("     A* Customers with their orders"),
        line(' ', "", "JDFTVAL"),
        line('R', "CUSORDR", "JFILE(SHOPLIB/CUSTOMERS +"),
        line(' ', "", "SHOPLIB/ORDERS)"),
        line(' ', "", "TEXT('Orders by customer')"),
        line('J', "", "JOIN(CUSTOMERS ORDERS)"),
        line(' ', "", "JFLD(CUSNO CUSNO)"),
        line(' ', "CUSNO", "JREF(1)"),
        line(' ', "NAME", ""),
        line(' ', "ORDNO", ""),
        line(' ', "AMOUNT", ""),
        line('K', "CUSNO", ""),
        line('S', "AMOUNT", "COMP(GT 0)"),
    };
    ibmi::HostMember member{QStringLiteral("CUSTORDJ"), QStringLiteral("LF"), QStringLiteral("Orders by customer"), {}};
    // The sequence number comes from the lines already added, so the first line gets 100, the
    // second 200 and the last of the 13 gets 1300.
    for (const QString& text : texts)
        member.lines.append({int(member.lines.size() + 1) * 100, QStringLiteral("240102"), text});
    // The result is used without a null check, which relies on Sample() having added this source
    // file.
    state.library.FindSourceFile(QStringLiteral("SHOPLIB"), QStringLiteral("QDDSSRC"))->members.append(member);
    return state;
}

FtpHostState::GeneratedFile FtpHostState::TextLines(qint64 size)
{
    // Lines of 80 bytes: "line " and a 12-digit number, blanks a text download trims, CR LF.
    constexpr qint64 LineLength = 80;
    return {size, [](qint64 offset, qsizetype length) {
                QByteArray bytes(length, Qt::Uninitialized);
                char line[LineLength];
                std::memset(line, ' ', sizeof line);
                std::memcpy(line, "line ", 5);
                line[LineLength - 2] = '\r';
                line[LineLength - 1] = '\n';
                // No line has the number -1, so the first pass always writes the digits, even when
                // the offset falls in the middle of a line.
                qint64 number = -1;
                for (qsizetype at = 0; at < length;) {
                    const qint64 position = offset + at;
                    if (position / LineLength != number) {
                        number = position / LineLength;
                        qint64 digits = number;
                        for (int i = 16; i >= 5; --i, digits /= 10)
                            line[i] = char('0' + digits % 10);
                    }
                    const qint64 within = position % LineLength;
                    const qsizetype piece = qsizetype(std::min<qint64>(LineLength - within, length - at));
                    std::memcpy(bytes.data() + at, line + within, size_t(piece));
                    at += piece;
                }
                return bytes;
            }};
}

FtpHostState::GeneratedFile FtpHostState::ReportLines(qint64 size)
{
    constexpr qint64 LineLength = 80;
    constexpr qint64 PageLength = 60;
    return {size, [](qint64 offset, qsizetype length) {
                QByteArray bytes(length, Qt::Uninitialized);
                char line[LineLength];
                std::memset(line, ' ', sizeof line);
                std::memcpy(line + 1, "line ", 5);
                line[LineLength - 2] = '\r';
                line[LineLength - 1] = '\n';
                qint64 number = -1;
                for (qsizetype at = 0; at < length;) {
                    const qint64 position = offset + at;
                    if (position / LineLength != number) {
                        number = position / LineLength;
                        line[0] = number % PageLength == 0 ? '1' : ' ';
                        qint64 digits = number;
                        for (int i = 17; i >= 6; --i, digits /= 10)
                            line[i] = char('0' + digits % 10);
                    }
                    const qint64 within = position % LineLength;
                    const qsizetype piece = qsizetype(std::min<qint64>(LineLength - within, length - at));
                    std::memcpy(bytes.data() + at, line + within, size_t(piece));
                    at += piece;
                }
                return bytes;
            }};
}

FtpHostState::GeneratedFile FtpHostState::Pattern(qint64 size)
{
    return {size, [](qint64 offset, qsizetype length) {
                static const QByteArray cycle = [] {
                    // Two periods are stored so that a full period can be copied from any start:
                    // the furthest, 250, ends at byte 501 of 502.
                    QByteArray bytes(2 * Period, Qt::Uninitialized);
                    for (qsizetype i = 0; i < bytes.size(); ++i)
                        bytes[i] = char(i * 7 % Period);
                    return bytes;
                }();
                QByteArray bytes(length, Qt::Uninitialized);
                for (qsizetype at = 0; at < length;) {
                    // A full piece is one whole period, so the start stays the same from piece to
                    // piece: offset 1000 starts at 247 each time.
                    const qsizetype start = qsizetype((offset + at) % Period);
                    const qsizetype piece = std::min(Period, length - at);
                    std::memcpy(bytes.data() + at, cycle.constData() + start, size_t(piece));
                    at += piece;
                }
                return bytes;
            }};
}

} // namespace ftphost
