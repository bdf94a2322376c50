#include "vitrine/toolkit/messages.h"

namespace vitrine {
namespace {

constexpr const char* PlainKey = "Text.Plain";   // {0}
constexpr const char* JoinedKey = "Text.Joined"; // {0} {1}
constexpr const char* LinesKey = "Text.Lines";   // {0}, a line break, {1}

// The non-empty parts folded from the right: a, b, c gives key(a, key(b, c)).
platform::LocalizedMessage Fold(const char* key, const QList<platform::LocalizedMessage>& parts)
{
    platform::LocalizedMessage folded;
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

} // namespace vitrine
