/*
 * Builds the requests and results for reading and writing a source member. The constructors take
 * their arguments by value, move them into the fields and turn null strings into empty ones. Both
 * request types form their remote path with the same helper, so equal names give equal paths.
 */
#include "keel/ftp/host_text_request.h"

namespace keel {
namespace {

// A null QString equals an empty one but differs in isNull; after this step the stored text is
// never null.
QString NotNull(QString text)
{
    return text.isNull() ? QStringLiteral("") : std::move(text);
}

// LIB, SRC and ORD give LIB/SRC.ORD. Nothing is checked or escaped, and an empty member leaves the
// final dot: LIB/SRC.
QString MemberPath(const QString& library, const QString& file, const QString& member)
{
    return library + u'/' + file + u'.' + member;
}

} // namespace

// Accepts empty names and any port number without complaint; checking them is left to the code
// that uses the request.
HostTextReadRequest::HostTextReadRequest(
    QString host, QString user, QString password, QString library, QString sourceFile, QString member, qint32 port)
    : m_host(NotNull(std::move(host)))
    , m_user(NotNull(std::move(user)))
    , m_password(NotNull(std::move(password)))
    , m_library(NotNull(std::move(library)))
    , m_sourceFile(NotNull(std::move(sourceFile)))
    , m_member(NotNull(std::move(member)))
    , m_port(port)
{
}

QString HostTextReadRequest::RemotePath() const
{
    return MemberPath(m_library, m_sourceFile, m_member);
}

HostTextReadResult::HostTextReadResult(
    bool success, TransferErrorKind kind, platform::LocalizedMessage message, QString detail, QStringList lines)
    : m_success(success)
    , m_kind(kind)
    , m_message(std::move(message))
    , m_detail(NotNull(std::move(detail)))
    , m_lines(std::move(lines))
{
}

// Fixes the success flag to false, so the caller must supply a kind that names the failure.
HostTextReadResult HostTextReadResult::Failed(
    TransferErrorKind kind, platform::LocalizedMessage message, QString detail)
{
    return HostTextReadResult(false, kind, std::move(message), std::move(detail), {});
}

// The lines are stored as they come, with no splitting, trimming or check for line breaks inside
// an entry.
HostTextWriteRequest::HostTextWriteRequest(QString host, QString user, QString password, QString library,
    QString sourceFile, QString member, QStringList lines, qint32 port)
    : m_host(NotNull(std::move(host)))
    , m_user(NotNull(std::move(user)))
    , m_password(NotNull(std::move(password)))
    , m_library(NotNull(std::move(library)))
    , m_sourceFile(NotNull(std::move(sourceFile)))
    , m_member(NotNull(std::move(member)))
    , m_lines(std::move(lines))
    , m_port(port)
{
}

QString HostTextWriteRequest::RemotePath() const
{
    return MemberPath(m_library, m_sourceFile, m_member);
}

HostTextWriteResult::HostTextWriteResult(
    bool success, TransferErrorKind kind, platform::LocalizedMessage message, QString detail)
    : m_success(success)
    , m_kind(kind)
    , m_message(std::move(message))
    , m_detail(NotNull(std::move(detail)))
{
}

// A null detail is accepted and stored as an empty string.
HostTextWriteResult HostTextWriteResult::Failed(
    TransferErrorKind kind, platform::LocalizedMessage message, QString detail)
{
    return HostTextWriteResult(false, kind, std::move(message), std::move(detail));
}

} // namespace keel
