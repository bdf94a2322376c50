/*
 * Builds messages that stay untranslated until shown, by nesting them as arguments of a few layout
 * keys. JoinedMessage, LinesMessage and ConcatMessage differ only in the key they pass to Fold.
 * FailureDescription turns an exception into such a message, preferring a translatable one and
 * otherwise wrapping the exception's text with PlainMessage.
 */
#include "vitrine/toolkit/messages.h"

#include "platform/errors.h"
#include "platform/message_source.h"

namespace vitrine {
namespace {

constexpr const char* PlainKey = "Text.Plain";             // {0}
constexpr const char* JoinedKey = "Text.Joined";           // {0} {1}
constexpr const char* LinesKey = "Text.Lines";             // {0}, a line break, {1}
constexpr const char* ConcatKey = "Text.Concat";           // {0}{1}
constexpr const char* WithElapsedKey = "Text.WithElapsed"; // {0} what happened, {1} how long it took

// The non-empty parts folded from the right: a, b, c gives key(a, key(b, c)).
platform::LocalizedMessage Fold(const char* key, const QList<platform::LocalizedMessage>& parts)
{
    platform::LocalizedMessage folded;
    // Empty parts are skipped before they can add a separator: a, empty, c starts with c and ends
    // as key(a, c). When one part is left it is returned unwrapped, and with none the result is
    // the empty message.
    for (auto part = parts.crbegin(); part != parts.crend(); ++part) {
        if (part->IsEmpty())
            continue;
        folded = folded.IsEmpty() ? *part : PanelMessage(QString::fromLatin1(key), *part, folded);
    }
    return folded;
}

} // namespace

platform::LocalizedMessage PlainMessage(const QString& text)
{
    return text.isEmpty() ? platform::LocalizedMessage() : PanelMessage(QString::fromLatin1(PlainKey), text);
}

platform::LocalizedMessage JoinedMessage(const QList<platform::LocalizedMessage>& parts)
{
    return Fold(JoinedKey, parts);
}

platform::LocalizedMessage LinesMessage(const QList<platform::LocalizedMessage>& lines)
{
    return Fold(LinesKey, lines);
}

platform::LocalizedMessage ConcatMessage(const QList<platform::LocalizedMessage>& parts)
{
    return Fold(ConcatKey, parts);
}

platform::LocalizedMessage WithElapsedMessage(const platform::LocalizedMessage& message, const QString& elapsed)
{
    return elapsed.isEmpty() || message.IsEmpty() ? message
                                                  : PanelMessage(QString::fromLatin1(WithElapsedKey), message, elapsed);
}

platform::LocalizedMessage FailureDescription(const std::exception& failure)
{
    // The cast goes by the exception's run-time type, so the interface is found even though
    // std::exception knows nothing of it. An empty user message falls through to the plain texts
    // below.
    if (const auto* source = dynamic_cast<const platform::IMessageSource*>(&failure)) {
        platform::LocalizedMessage message = source->UserMessage();
        if (!message.IsEmpty())
            return message;
    }
    // Tried before what(), which serves exceptions of other types and is read as UTF-8.
    if (const auto* error = dynamic_cast<const platform::Error*>(&failure))
        return PlainMessage(error->Message());
    return PlainMessage(QString::fromUtf8(failure.what()));
}

platform::LocalizedMessage FailureDescription(const std::exception_ptr& failure)
{
    if (!failure)
        throw platform::ArgumentNullError(QStringLiteral("failure"));
    try {
        // An exception_ptr can only be inspected by throwing it again; the reference in the
        // handler keeps the full type for the casts in the other overload.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return FailureDescription(e);
    } catch (...) {
        return {};
    }
}

} // namespace vitrine
