/*
 * Gives each way a run of the tool can fail its kind, message key and message arguments. The
 * static functions that return an exception all build it through the first constructor, which
 * masks the detail, so a new failure should take that path too. FromFailure alone has to choose a
 * kind: it searches the whole output for marker words, but passes on only a shortened copy.
 */
#include "loupe/ai/command_line_backend_exception.h"

#include "loupe/ai/secret_masking.h"

#include "platform/text.h"

#include <QLocale>

namespace loupe {

using platform::LocalizedMessage;

namespace {

LocalizedMessage Keyed(const char* key, QVariantList arguments = {})
{
    return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// The underscore is part of a word, so "key_429" does not hold "429" as a word of its own.
bool IsWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

// The base class is initialised before the members, so message.Key() is read before the message is
// moved away. A null detail becomes an empty text here, which lets Detail() promise a text that is
// not null.
CommandLineBackendException::CommandLineBackendException(
    CommandLineFailureKind kind, LocalizedMessage message, QString detail, std::shared_ptr<const platform::Error> inner)
    : platform::Error(message.Key(), std::move(inner))
    , m_kind(kind)
    , m_message(std::move(message))
    , m_detail(detail.isNull() ? QStringLiteral("") : SecretMasking::Apply(detail))
{
}

CommandLineBackendException::CommandLineBackendException()
    : CommandLineBackendException(CommandLineFailureKind::ExitCode, Keyed(FailedKey), QString())
{
}

CommandLineBackendException::CommandLineBackendException(QString text, std::shared_ptr<const platform::Error> inner)
    : platform::Error(std::move(text), std::move(inner))
    , m_kind(CommandLineFailureKind::ExitCode)
    , m_detail(QStringLiteral(""))
{
}

CommandLineBackendException CommandLineBackendException::ToolNotFound(const QString& detail)
{
    return {
        CommandLineFailureKind::ToolNotFound, Keyed(ToolNotFoundKey, {QString::fromLatin1(InstallCommand)}), detail};
}

CommandLineBackendException CommandLineBackendException::ReportedFailureOne(const QString& detail)
{
    return {CommandLineFailureKind::ReportedFailureOne, Keyed(ReportedFailureOneKey), detail};
}

CommandLineBackendException CommandLineBackendException::ReportedFailureTwo(const QString& detail)
{
    return {CommandLineFailureKind::ReportedFailureTwo, Keyed(ReportedFailureTwoKey), detail};
}

CommandLineBackendException CommandLineBackendException::TimedOut(
    std::chrono::milliseconds timeout, const QString& detail)
{
    // Dividing by a floating-point number keeps the fraction: 90 seconds are 90000 / 60000.0 =
    // "1.5". The C locale writes the decimal point the same way on every system.
    const double minutes = static_cast<double>(timeout.count()) / 60000.0;
    return {CommandLineFailureKind::TimedOut, Keyed(TimedOutKey, {QLocale::c().toString(minutes, 'f', 1)}), detail};
}

CommandLineBackendException CommandLineBackendException::InvalidOutput(const QString& detail)
{
    return {CommandLineFailureKind::InvalidOutput, Keyed(InvalidOutputKey), detail};
}

CommandLineBackendException CommandLineBackendException::OutputTooLarge(qint64 bound, const QString& detail)
{
    // Whole-number division: a bound of 10485760 bytes is shown as 10, and one below 1048576 as 0.
    return {CommandLineFailureKind::InvalidOutput, Keyed(OutputTooLargeKey, {bound / (1024 * 1024)}),
        Clip(detail.trimmed(), DetailLimit)};
}

CommandLineBackendException CommandLineBackendException::ExitCode(qint32 exitCode, const QString& detail)
{
    return {CommandLineFailureKind::ExitCode, Keyed(ExitedWithCodeKey, {exitCode}), detail};
}

const QStringList& CommandLineBackendException::LimitMarkers()
{
    // The tool's words for a usage or rate limit; checked before the sign-in markers.
    static const QStringList markers{
        QStringLiteral("usage limit"),
        QStringLiteral("limit reached"),
        QStringLiteral("rate limit"),
        QStringLiteral("too many requests"),
        QStringLiteral("429"),
        QStringLiteral("overloaded"),
    };
    return markers;
}

const QStringList& CommandLineBackendException::LoginMarkers()
{
    // The tool's words for a missing or refused sign-in.
    static const QStringList markers{
        QStringLiteral("/login"),
        QStringLiteral("not logged in"),
        QStringLiteral("please log in"),
        QStringLiteral("log in"),
        QStringLiteral("invalid api key"),
        QStringLiteral("authentication_error"),
        QStringLiteral("unauthorized"),
        QStringLiteral("oauth"),
        QStringLiteral("api key"),
        QStringLiteral("login required"),
    };
    return markers;
}

// Tries every place where the marker occurs until one stands as whole words. A side of the marker
// needs a word boundary only if the marker itself has a word character there, so "/login" also
// matches directly after a letter.
bool CommandLineBackendException::ContainsMarker(const QString& lowerText, const QString& marker)
{
    // front() and back() need at least one character.
    if (marker.isEmpty())
        return false;
    const bool wordStart = IsWordCharacter(marker.front());
    const bool wordEnd = IsWordCharacter(marker.back());
    // A rejected hit does not end the search: in "14290 429" the hit at 1 follows a digit and is
    // passed over, and the one at 6 counts.
    for (qsizetype at = lowerText.indexOf(marker); at >= 0; at = lowerText.indexOf(marker, at + 1)) {
        const qsizetype end = at + marker.size();
        // The test for position 0 comes first, so at(at - 1) is not read before the start of the
        // text; the next line guards the end likewise.
        const bool startsWord = !wordStart || at == 0 || !IsWordCharacter(lowerText.at(at - 1));
        const bool endsWord = !wordEnd || end == lowerText.size() || !IsWordCharacter(lowerText.at(end));
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

QString CommandLineBackendException::Clip(const QString& text, qsizetype limit)
{
    if (text.size() <= limit)
        return text;
    // The ellipsis comes on top of the limit: 2001 characters with a limit of 2000 become 2000
    // plus one.
    return text.left(limit) + QChar(Ellipsis);
}

CommandLineBackendException CommandLineBackendException::FromFailure(
    const std::optional<QString>& detail, qint32 exitCode)
{
    const QString given = detail.value_or(QString());
    // The markers are lower case and compared exactly, so "Rate Limit" has to become "rate limit"
    // first. The text is not cut here: a marker beyond DetailLimit still decides the kind.
    QString lower = platform::ToUpperInvariant(given);
    for (QChar& c : lower)
        c = c.toLower();
    // Masked before the cut, so that no part of a secret is left at its edge.
    const QString clipped = Clip(SecretMasking::Apply(given.trimmed()), DetailLimit);
    const auto holdsAny = [&lower](const QStringList& markers) {
        return std::any_of(
            markers.begin(), markers.end(), [&lower](const QString& marker) { return ContainsMarker(lower, marker); });
    };
    // The order decides when both lists match: "429 unauthorized" is reported as a limit, not as a
    // missing sign-in.
    if (holdsAny(LimitMarkers()))
        return ReportedFailureTwo(clipped);
    if (holdsAny(LoginMarkers()))
        return ReportedFailureOne(clipped);
    return ExitCode(exitCode, clipped);
}

} // namespace loupe
