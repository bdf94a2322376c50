#pragma once
// IBM i message identifiers in host replies (two to four letters and four digits, such as
// CPF9801): the one table of the ids this program knows, their finder in an FTP reply or a
// database message, which of them make the library save retry, and the user message of a
// refused reply: the host-message table first, then the reply code. The library backup, the
// workspace's host channels and its object checks read them here.

#include "keel/ftp/ftp_export.h"
#include "keel/ftp/ftp_reply.h"
#include "platform/localized_message.h"

#include <QString>

#include <optional>

namespace keel {

class KEEL_FTP_EXPORT HostMessageIds {
public:
    // QCPFMSG: an object, a library or a member not found, or not authorized to.
    static constexpr const char* ObjectNotFoundId = "CPF9801";
    static constexpr const char* ObjectNotAuthorizedId = "CPF9802";
    static constexpr const char* LibraryNotFoundId = "CPF9810";
    static constexpr const char* LibraryNotAuthorizedId = "CPF9820";
    static constexpr const char* MemberNotFoundId = "CPF9815";
    // The save ended with objects that were not saved (the table's second id).
    static constexpr const char* PartialSaveId = "CPF3771";
    // The save refused a parameter it does not know (the output listing on an older
    // release): a diagnostic of the command's check, or the escape that follows them.
    static constexpr const char* RetryablePrefix = "CPD";
    static constexpr const char* RetryableId = "CPF0001";

    static constexpr const char* RemoteCommandUnsupportedKey = "Backup.RemoteCommandUnsupported";
    static constexpr const char* LoginRefusedKey = "Backup.LoginRefused";
    static constexpr const char* HostActionRefusedKey = "Backup.HostActionRefused";
    static constexpr const char* HostMessageKey = "Backup.HostMessage";

    struct Entry {
        const char* id;
        const char* key; // its one argument is the id
    };
    // The nine known ids, in table order.
    static const QList<Entry>& Table();

    // The first identifier in the text: 2-4 letters A-Z not preceded by a letter, digit or
    // underscore, then four digits not followed by a letter or digit.
    static std::optional<QString> FindMessageId(const QString& text);
    static bool IsRetryableSaveMessage(const std::optional<QString>& id);
    // The table's message for the reply's first id; else by code (500/502, 530, 550); else
    // Backup.HostMessage for an unknown id; else the empty message.
    static platform::LocalizedMessage MessageFor(const FtpReply& reply);
};

} // namespace keel
