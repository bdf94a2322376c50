/*
 * Declares plain value types that carry a member read or write into the FTP code and its outcome
 * back out. A request holds the connection data and the member's names and derives the remote path
 * from them on each call. A result pairs a success flag and error kind with a user message and a
 * technical detail, and a read result adds the lines. None has setters, so a value changes only by
 * assignment or by being moved from.
 */
#pragma once
// A member of a host source file read as lines or written from lines, and the outcomes. The
// names are used exactly as given (no trimming, no case change): the member analysis panel
// that builds the requests has checked them; the reader and writer refuse only control
// characters in them.

#include "keel/ftp/ftp_export.h"
#include "keel/ftp/transfer_error_kind.h"
#include "platform/localized_message.h"

#include <QString>
#include <QStringList>

namespace keel {

// The accessors return references into the object, so they must not be kept beyond its life. The
// reader takes the request by value and works on that copy while its coroutine is suspended.
class KEEL_FTP_EXPORT HostTextReadRequest {
public:
    // Six strings in a row: the compiler cannot notice two that are swapped, so keep to this
    // order.
    HostTextReadRequest(
        QString host, QString user, QString password, QString library, QString sourceFile, QString member, qint32 port);

    const QString& Host() const noexcept { return m_host; }
    const QString& User() const noexcept { return m_user; }
    const QString& Password() const noexcept { return m_password; }
    const QString& Library() const noexcept { return m_library; }
    const QString& SourceFile() const noexcept { return m_sourceFile; }
    const QString& Member() const noexcept { return m_member; }
    // Stored as given, also outside the TCP range of 0 to 65535.
    qint32 Port() const noexcept { return m_port; }
    // LIBRARY/FILE.MEMBER, even for an empty member.
    QString RemotePath() const;

    // Compares every field, the password included; a field added later takes part by itself.
    bool operator==(const HostTextReadRequest&) const = default;

private:
    // The fields are initialized in this order, which the constructor's initializer list follows.
    QString m_host;
    QString m_user;
    QString m_password;
    QString m_library;
    QString m_sourceFile;
    QString m_member;
    qint32 m_port;
};

// The outcome of a read. Callers should test Success first, since the other fields are filled in
// both cases.
class KEEL_FTP_EXPORT HostTextReadResult {
public:
    // The arguments are not checked against each other: a success should come with
    // TransferErrorKind::None, as the reader passes it.
    HostTextReadResult(
        bool success, TransferErrorKind kind, platform::LocalizedMessage message, QString detail, QStringList lines);
    // Failed, with no lines.
    static HostTextReadResult Failed(TransferErrorKind kind, platform::LocalizedMessage message, QString detail);

    bool Success() const noexcept { return m_success; }
    TransferErrorKind Kind() const noexcept { return m_kind; }
    const platform::LocalizedMessage& Message() const noexcept { return m_message; }
    // Server text for a log or detail view; empty when the request was refused before any reply
    // existed.
    const QString& Detail() const noexcept { return m_detail; }
    // Empty after a failure and also for a member without text, so emptiness alone does not tell
    // the two apart.
    const QStringList& Lines() const noexcept { return m_lines; }

    bool operator==(const HostTextReadResult&) const = default;

private:
    bool m_success;
    TransferErrorKind m_kind;
    platform::LocalizedMessage m_message;
    QString m_detail;
    QStringList m_lines;
};

// Has the same connection data and names as the read request, plus the text to store.
class KEEL_FTP_EXPORT HostTextWriteRequest {
public:
    HostTextWriteRequest(QString host, QString user, QString password, QString library, QString sourceFile,
        QString member, QStringList lines, qint32 port);

    const QString& Host() const noexcept { return m_host; }
    const QString& User() const noexcept { return m_user; }
    const QString& Password() const noexcept { return m_password; }
    const QString& Library() const noexcept { return m_library; }
    const QString& SourceFile() const noexcept { return m_sourceFile; }
    const QString& Member() const noexcept { return m_member; }
    // One per member record.
    const QStringList& Lines() const noexcept { return m_lines; }
    qint32 Port() const noexcept { return m_port; }
    QString RemotePath() const;

    bool operator==(const HostTextWriteRequest&) const = default;

private:
    QString m_host;
    QString m_user;
    QString m_password;
    QString m_library;
    QString m_sourceFile;
    QString m_member;
    // Implicitly shared by Qt, so copying a request does not copy the text until one copy is
    // changed.
    QStringList m_lines;
    qint32 m_port;
};

// The outcome of a write: the read result's fields without the lines.
class KEEL_FTP_EXPORT HostTextWriteResult {
public:
    HostTextWriteResult(bool success, TransferErrorKind kind, platform::LocalizedMessage message, QString detail);
    static HostTextWriteResult Failed(TransferErrorKind kind, platform::LocalizedMessage message, QString detail);

    bool Success() const noexcept { return m_success; }
    TransferErrorKind Kind() const noexcept { return m_kind; }
    const platform::LocalizedMessage& Message() const noexcept { return m_message; }
    const QString& Detail() const noexcept { return m_detail; }

    bool operator==(const HostTextWriteResult&) const = default;

private:
    bool m_success;
    TransferErrorKind m_kind;
    platform::LocalizedMessage m_message;
    QString m_detail;
};

} // namespace keel
