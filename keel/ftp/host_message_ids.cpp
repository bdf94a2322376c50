/*
 * Turns the text and code of an FTP reply into a user message. MessageFor takes the first message
 * identifier in the reply text and looks it up in a fixed table; without a match it falls back to
 * the reply code, and then to a general message that carries the identifier. The scan walks the
 * text once from the left with ASCII tests.
 */
#include "keel/ftp/host_message_ids.h"

namespace keel {
namespace {

// Compares with the ASCII range, since QChar::isUpper would also accept letters such as É.
bool IsUpper(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool IsLetter(QChar c)
{
    return IsUpper(c) || (c >= u'a' && c <= u'z');
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The keys of the table's ids, each with the id as its argument.
constexpr const char* ObjectNotFoundKey = "Backup.HostObjectNotFound";
constexpr const char* PartialSaveKey = "Backup.HostPartialSave";
constexpr const char* ObjectNotAuthorizedKey = "Backup.HostObjectNotAuthorized";
constexpr const char* LibraryNotFoundKey = "Backup.HostLibraryNotFound";
constexpr const char* LibraryNotAuthorizedKey = "Backup.HostLibraryNotAuthorized";
constexpr const char* FileExistsKey = "Backup.HostFileExists";
constexpr const char* FileInUseKey = "Backup.HostFileInUse";
constexpr const char* UserNotFoundKey = "Backup.HostUserNotFound";
constexpr const char* NothingSavedKey = "Backup.HostNothingSaved";

} // namespace

// The list is a function-local static: it is built once, even when threads race for the first
// call, and the returned reference stays valid.
const QList<HostMessageIds::Entry>& HostMessageIds::Table()
{
    // IBM i message file QCPFMSG.
    static const QList<Entry> table{
        {ObjectNotFoundId, ObjectNotFoundKey},
        {PartialSaveId, PartialSaveKey},
        {ObjectNotAuthorizedId, ObjectNotAuthorizedKey},
        {LibraryNotFoundId, LibraryNotFoundKey},
        {LibraryNotAuthorizedId, LibraryNotAuthorizedKey},
        {"CPF5813", FileExistsKey},
        {"CPF3202", FileInUseKey},
        {"CPF2204", UserNotFoundKey},
        {"CPF3770", NothingSavedKey},
    };
    return table;
}

std::optional<QString> HostMessageIds::FindMessageId(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsUpper(text[i]))
            continue;
        // An identifier must start a word. In _CPF9801 the C is refused after the underscore, then
        // P and F after a letter, so nothing is found.
        if (i > 0 && (IsLetter(text[i - 1]) || IsDigit(text[i - 1]) || text[i - 1] == u'_'))
            continue;
        qsizetype letters = 0;
        while (i + letters < text.size() && IsUpper(text[i + letters]))
            ++letters;
        // The whole run of capitals is counted, so ABCDE1234 fails here with five, and the later
        // starts from B on fail the check above.
        if (letters < 2 || letters > 4)
            continue;
        const qsizetype digitsAt = i + letters;
        // Keeps the digit loop inside the text when the letters stand near its end.
        if (digitsAt + 4 > text.size())
            continue;
        bool digits = true;
        for (qsizetype d = digitsAt; d < digitsAt + 4; ++d)
            digits = digits && IsDigit(text[d]);
        if (!digits)
            continue;
        const qsizetype after = digitsAt + 4;
        // CPF98012 is refused here instead of being cut to CPF9801.
        if (after < text.size() && (IsLetter(text[after]) || IsDigit(text[after])))
            continue;
        return text.mid(i, letters + 4);
    }
    return std::nullopt;
}

bool HostMessageIds::IsRetryableSaveMessage(const std::optional<QString>& id)
{
    // The optional is tested first, so a missing identifier gives false and is not dereferenced.
    return id && (id->startsWith(QLatin1String(RetryablePrefix)) || *id == QLatin1String(RetryableId));
}

platform::LocalizedMessage HostMessageIds::MessageFor(const FtpReply& reply)
{
    const std::optional<QString> id = FindMessageId(reply.Text());
    if (id) {
        for (const Entry& entry : Table()) {
            if (*id == QLatin1String(entry.id))
                return platform::LocalizedMessage::Create(QString::fromLatin1(entry.key), {*id});
        }
    }
    // Reached without an identifier or with one the table lacks. The code wins over an unknown
    // identifier: a 550 with CPF9999 gives the refused-action message, which does not show the
    // identifier.
    switch (reply.Code()) {
    case 500:
    case 502:
        return platform::LocalizedMessage::Create(QString::fromLatin1(RemoteCommandUnsupportedKey));
    case 530:
        return platform::LocalizedMessage::Create(QString::fromLatin1(LoginRefusedKey));
    case 550:
        return platform::LocalizedMessage::Create(QString::fromLatin1(HostActionRefusedKey));
    default:
        break;
    }
    if (id)
        return platform::LocalizedMessage::Create(QString::fromLatin1(HostMessageKey), {*id});
    return platform::LocalizedMessage::Empty();
}

} // namespace keel
