/*
 * Reads single reply lines and whole replies of an FTP control connection. Malformed content gives
 * 0, false or nothing, while a null argument raises ArgumentNullError. Both the reply code and the
 * passive-mode numbers go through ParseUnsigned, each with its own upper limit. The other methods
 * cut or format the stored text and leave the reply unchanged.
 */
#include "keel/ftp/ftp_reply.h"

#include "platform/errors.h"

#include <QStringList>

namespace keel {
namespace {

// QChar::isDigit would also take digits of other scripts, which subtracting '0' in ParseUnsigned
// could not turn into their values.
bool IsAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// An unsigned decimal of ASCII digits only, as the invariant culture reads it.
std::optional<int> ParseUnsigned(QStringView text, int limit)
{
    if (text.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : text) {
        if (!IsAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // Tested after each digit, so value stays small and a long row of digits cannot overflow;
        // leading zeros pass.
        if (value > limit)
            return std::nullopt;
    }
    return int(value);
}

} // namespace

FtpReply::FtpReply(qint32 code, QString text)
    : m_code(code)
    , m_text(text.isNull() ? QStringLiteral("") : std::move(text))
{
}

QString FtpReply::FirstLine() const
{
    qsizetype end = 0;
    while (end < m_text.size() && m_text[end] != u'\r' && m_text[end] != u'\n')
        ++end;
    return m_text.left(end).trimmed();
}

QString FtpReply::LastLine() const
{
    // Trimming first drops closing blank lines, so the backward scan finds the last line with
    // content: "230-Hi\n230 Ok\n" gives "230 Ok".
    const QString trimmed = m_text.trimmed();
    qsizetype start = trimmed.size();
    while (start > 0 && trimmed[start - 1] != u'\r' && trimmed[start - 1] != u'\n')
        --start;
    return trimmed.mid(start).trimmed();
}

QString FtpReply::DescribeExchange(const QString& command) const
{
    if (command.isNull())
        throw platform::ArgumentNullError(QStringLiteral("command"));
    return QStringLiteral("> ") + command + u'\n' + m_text;
}

bool FtpReply::IsFinalLine(const QString& line)
{
    if (line.isNull())
        throw platform::ArgumentNullError(QStringLiteral("line"));
    return line.size() >= 4 && IsAsciiDigit(line[0]) && IsAsciiDigit(line[1]) && IsAsciiDigit(line[2])
        && line[3] == u' ';
}

qint32 FtpReply::ParseCode(const QString& line)
{
    if (line.isNull())
        throw platform::ArgumentNullError(QStringLiteral("line"));
    if (line.size() < 3)
        return 0;
    return ParseUnsigned(QStringView(line).left(3), 999).value_or(0);
}

std::optional<FtpReply::PassiveEndpoint> FtpReply::ParsePassiveEndpoint(const QString& text)
{
    if (text.isNull())
        throw platform::ArgumentNullError(QStringLiteral("text"));
    const qsizetype open = text.indexOf(u'(');
    const qsizetype close = text.indexOf(u')');
    if (open < 0 || close <= open)
        return std::nullopt;
    const QStringList entries = text.mid(open + 1, close - open - 1).split(u',');
    if (entries.size() != 6)
        return std::nullopt;
    int numbers[6];
    for (int i = 0; i < 6; ++i) {
        const auto number = ParseUnsigned(QStringView(entries[i]).trimmed(), 255);
        if (!number)
            return std::nullopt;
        numbers[i] = *number;
    }
    PassiveEndpoint endpoint;
    endpoint.host = QStringLiteral("%1.%2.%3.%4").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]).arg(numbers[3]);
    // 19 and 137 give 19 * 256 + 137 = 5001; the largest pair, 255 and 255, gives 65535 and still
    // fits.
    endpoint.port = quint16(numbers[4] * 256 + numbers[5]);
    return endpoint;
}

QString FtpReply::ToString() const
{
    // The text goes in last, so a "%1" inside it is not taken for a place marker.
    return QStringLiteral("FtpReply { Code = %1, Text = %2 }").arg(m_code).arg(m_text);
}

} // namespace keel
