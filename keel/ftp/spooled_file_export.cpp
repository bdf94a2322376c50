/*
 * Builds changed copies of the export options and request, splits a result into exported and
 * failed items, and writes the value types as text. The With methods and the ToString methods work
 * on their own object only and change nothing in it. The text of a larger value is made from the
 * ToString of the values it holds, so a change to one shows in those around it.
 */
#include "keel/ftp/spooled_file_export.h"

#include <QStringList>

namespace keel {
namespace {

QString Bool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

// An absent text reads as null and an empty one as nothing, so the two can be told apart.
QString Optional(const std::optional<QString>& text)
{
    return text ? *text : QStringLiteral("null");
}

// Works for a type with a const ToString. An empty list gives [], two items give [a, b].
template <typename T>
QString ListText(const QList<T>& items)
{
    QStringList texts;
    for (const T& item : items)
        texts.append(item.ToString());
    return u'[' + texts.join(QStringLiteral(", ")) + u']';
}

} // namespace

// Copies the whole object, replaces one member and returns the copy, so a caller holding the old
// value sees no change. The parameter is taken by value and moved in, which spares lists and
// strings a second copy and is a plain copy for the enums and bool.
#define BRIDGE_SPOOL_WITH(Class, Type, Name, member)                                                                   \
    Class Class::With##Name(Type v) const                                                                              \
    {                                                                                                                  \
        auto c = *this;                                                                                                \
        c.member = std::move(v);                                                                                       \
        return c;                                                                                                      \
    }

BRIDGE_SPOOL_WITH(SpooledFileExportOptions, SpoolExportFormat, Format, m_format)
BRIDGE_SPOOL_WITH(SpooledFileExportOptions, SpoolPdfSource, PdfSource, m_pdfSource)
BRIDGE_SPOOL_WITH(SpooledFileExportOptions, SpoolTableLayout, TableLayout, m_tableLayout)
BRIDGE_SPOOL_WITH(SpooledFileExportOptions, bool, SheetPerPage, m_sheetPerPage)
BRIDGE_SPOOL_WITH(SpooledFileExportOptions, bool, RepeatHeader, m_repeatHeader)
BRIDGE_SPOOL_WITH(SpooledFileExportOptions, bool, FormFeeds, m_formFeeds)
BRIDGE_SPOOL_WITH(SpooledFileExportOptions, bool, Overwrite, m_overwrite)
BRIDGE_SPOOL_WITH(SpooledFileExportRequest, QList<HostObjectListEntry>, SpooledFiles, m_spooledFiles)
BRIDGE_SPOOL_WITH(SpooledFileExportRequest, QString, OutputFolder, m_outputFolder)
BRIDGE_SPOOL_WITH(SpooledFileExportRequest, SpooledFileExportOptions, Options, m_options)

#undef BRIDGE_SPOOL_WITH

QString SpooledFileExportOptions::ToString() const
{
    // The enums appear as their numbers, so a workbook reads Format = 1. The three single calls
    // fill %1 to %3; the last call then fills the four lowest places left, %4 to %7, so the order
    // of the calls must follow the numbering.
    return QStringLiteral("SpooledFileExportOptions { Format = %1, PdfSource = %2, TableLayout = %3, SheetPerPage = "
                          "%4, RepeatHeader = %5, FormFeeds = %6, Overwrite = %7 }")
        .arg(int(m_format))
        .arg(int(m_pdfSource))
        .arg(int(m_tableLayout))
        .arg(Bool(m_sheetPerPage), Bool(m_repeatHeader), Bool(m_formFeeds), Bool(m_overwrite));
}

// A null text is stored as an empty one, as the member defaults are. Each parameter is asked for
// null before it is moved from.
SpooledFileExportRequest::SpooledFileExportRequest(QString host, qint32 port, QString user, QString password,
    QList<HostObjectListEntry> spooledFiles, QString outputFolder, SpooledFileExportOptions options)
    : m_host(host.isNull() ? QStringLiteral("") : std::move(host))
    , m_port(port)
    , m_user(user.isNull() ? QStringLiteral("") : std::move(user))
    , m_password(password.isNull() ? QStringLiteral("") : std::move(password))
    , m_spooledFiles(std::move(spooledFiles))
    , m_outputFolder(outputFolder.isNull() ? QStringLiteral("") : std::move(outputFolder))
    , m_options(options)
{
}

// A set password shows as three asterisks whatever its length, so not even the length is given
// away.
QString SpooledFileExportRequest::ToString() const
{
    // Never the password itself: only whether one is set.
    return QStringLiteral("SpooledFileExportRequest { Host = %1, Port = %2, User = %3, Password = %4, SpooledFiles = "
                          "%5, OutputFolder = %6, Options = %7 }")
        .arg(m_host)
        .arg(m_port)
        .arg(m_user, m_password.isEmpty() ? QStringLiteral("") : QStringLiteral("***"), ListText(m_spooledFiles),
            m_outputFolder, m_options.ToString());
}

QString SpooledFileExportItem::ToString() const
{
    // One call with all five texts replaces the places in a single pass, so a %1 inside a host
    // reply is printed and not taken for a place.
    return QStringLiteral("SpooledFileExportItem { Entry = %1, OutputPath = %2, Message = %3, Detail = %4, "
                          "CleanupCommand = %5 }")
        .arg(m_entry.ToString(), Optional(m_outputPath), m_message ? m_message->ToString() : QStringLiteral("null"),
            m_detail, Optional(m_cleanupCommand));
}

// An item counts as exported by its output path alone. Together with Failed this splits the items
// in two without overlap, both parts in request order.
QList<SpooledFileExportItem> SpooledFileExportResult::Exported() const
{
    QList<SpooledFileExportItem> exported;
    for (const SpooledFileExportItem& item : m_items) {
        if (item.Succeeded())
            exported.append(item);
    }
    return exported;
}

QList<SpooledFileExportItem> SpooledFileExportResult::Failed() const
{
    QList<SpooledFileExportItem> failed;
    for (const SpooledFileExportItem& item : m_items) {
        if (!item.Succeeded())
            failed.append(item);
    }
    return failed;
}

QString SpooledFileExportResult::ToString() const
{
    return QStringLiteral("SpooledFileExportResult { Items = %1 }").arg(ListText(m_items));
}

QString SpooledFileExportProgress::ToString() const
{
    return QStringLiteral("SpooledFileExportProgress { Current = %1, Total = %2, Message = %3, Detail = %4 }")
        .arg(m_current)
        .arg(m_total)
        .arg(m_message.ToString(), m_detail ? m_detail->ToString() : QStringLiteral("null"));
}

} // namespace keel
