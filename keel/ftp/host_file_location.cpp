/*
 * Builds addresses of host files, checks them and turns them into the path an FTP command carries.
 * The three factories normalise their input, while the constructor only turns null strings into
 * empty ones. FtpPath joins the parts unchecked, so its result can be relied on only after
 * Validate has returned an empty message. The kind decides which fields count: the stream path
 * alone, or the three names.
 */
#include "keel/ftp/host_file_location.h"

#include "keel/ftp/host_object_name_rules.h"
#include "platform/text.h"

namespace keel {
namespace {

QString Normalized(const QString& name)
{
    return platform::ToUpperInvariant(name.trimmed());
}

// What the control connection carries unchanged: ISO-8859-1 without its control characters.
bool IsPathCharacter(QChar c)
{
    // An e with acute (0xE9) passes; the euro sign (0x20AC), CR and LF do not.
    return c.unicode() <= 0xFF && c.category() != QChar::Other_Control;
}

} // namespace

HostFileLocation::HostFileLocation(HostFileKind kind, QString library, QString file, QString member, QString streamPath)
    : m_kind(kind)
    , m_library(library.isNull() ? QStringLiteral("") : std::move(library))
    , m_file(file.isNull() ? QStringLiteral("") : std::move(file))
    , m_member(member.isNull() ? QStringLiteral("") : std::move(member))
    , m_streamPath(streamPath.isNull() ? QStringLiteral("") : std::move(streamPath))
{
}

HostFileLocation HostFileLocation::ForMember(const QString& library, const QString& file, const QString& member)
{
    return HostFileLocation(HostFileKind::Member, Normalized(library), Normalized(file), Normalized(member), {});
}

HostFileLocation HostFileLocation::ForFile(const QString& library, const QString& file, const QString& member)
{
    // FtpPath gives the same text as for ForMember; the kind still makes the two locations
    // unequal.
    return HostFileLocation(HostFileKind::File, Normalized(library), Normalized(file), Normalized(member), {});
}

HostFileLocation HostFileLocation::ForStreamFile(const QString& path)
{
    // Not upper-cased, unlike the names: the path keeps its case.
    return HostFileLocation(HostFileKind::StreamFile, {}, {}, {}, path.trimmed());
}

QString HostFileLocation::FtpPath() const
{
    if (IsStreamFile())
        return m_streamPath;
    QString path = m_library + u'/' + m_file;
    if (!m_member.isEmpty())
        path += u'.' + m_member;
    return path;
}

platform::LocalizedMessage HostFileLocation::Validate() const
{
    if (IsStreamFile()) {
        // Must come before the slash test, because front() may not be called on an empty string.
        if (m_streamPath.isEmpty())
            return platform::LocalizedMessage::Create(QString::fromLatin1(PathRequiredKey));
        if (m_streamPath.front() != u'/')
            return platform::LocalizedMessage::Create(QString::fromLatin1(PathNotAbsoluteKey));
        for (QChar c : m_streamPath) {
            if (!IsPathCharacter(c))
                return platform::LocalizedMessage::Create(QString::fromLatin1(PathCharacterKey));
        }
        return platform::LocalizedMessage::Empty();
    }
    // The first message found is kept: each later name is checked only while the message is still
    // empty.
    platform::LocalizedMessage message = HostObjectNameRules::Validate(m_library, HostObjectNameRules::LibraryLabel());
    if (message.IsEmpty())
        message = HostObjectNameRules::Validate(m_file, HostObjectNameRules::FileLabel());
    if (message.IsEmpty() && !m_member.isEmpty() && m_member != QLatin1String(FirstMember))
        message = HostObjectNameRules::Validate(m_member, HostObjectNameRules::MemberLabel());
    return message;
}

} // namespace keel
