#pragma once
// The address of one host file: a member of a source or database file (library/file.member,
// the form of name format 0), or a stream file of the integrated file system by its absolute
// path (name format 1). The file transfer, the text reader and writer and the library backup
// build their FTP paths from it; Validate checks it before any connection is opened.

#include "keel/ftp/ftp_export.h"
#include "keel/ftp/host_file_kind.h"
#include "platform/localized_message.h"

#include <QString>

namespace keel {

class KEEL_FTP_EXPORT HostFileLocation {
public:
    static constexpr const char* PathRequiredKey = "Location.PathRequired";
    static constexpr const char* PathNotAbsoluteKey = "Location.PathNotAbsolute";
    // A control character or one outside ISO-8859-1: the server would receive '?' in its place
    // and name another file.
    static constexpr const char* PathCharacterKey = "Location.PathCharacter";
    // The member name that stands for a file's first member; it skips the name rules.
    static constexpr const char* FirstMember = "*FIRST";

    // A member location with every name empty.
    HostFileLocation() = default;
    HostFileLocation(HostFileKind kind, QString library, QString file, QString member, QString streamPath);

    // Names trimmed and upper-cased (invariant, per character); the stream path stays empty.
    static HostFileLocation ForMember(const QString& library, const QString& file, const QString& member);
    static HostFileLocation ForFile(const QString& library, const QString& file, const QString& member);
    // The path trimmed; the names stay empty.
    static HostFileLocation ForStreamFile(const QString& path);

    HostFileKind Kind() const noexcept { return m_kind; }
    const QString& Library() const noexcept { return m_library; }
    const QString& File() const noexcept { return m_file; }
    const QString& Member() const noexcept { return m_member; }
    const QString& StreamPath() const noexcept { return m_streamPath; }
    bool IsStreamFile() const noexcept { return m_kind == HostFileKind::StreamFile; }

    // The stream path; else LIB/FILE, or LIB/FILE.MEMBER when there is a member. Nothing is
    // quoted or escaped.
    QString FtpPath() const;
    QString DisplayName() const { return FtpPath(); }

    // LocalizedMessage::Empty() when valid. A stream file needs a path that begins with a
    // slash and holds only printable ISO-8859-1 characters; a member location needs a valid
    // library and file and, unless it is empty or *FIRST, a valid member (HostObjectNameRules).
    platform::LocalizedMessage Validate() const;

    bool operator==(const HostFileLocation&) const = default;

private:
    HostFileKind m_kind = HostFileKind::Member;
    QString m_library = QStringLiteral("");
    QString m_file = QStringLiteral("");
    QString m_member = QStringLiteral("");
    QString m_streamPath = QStringLiteral("");
};

} // namespace keel
