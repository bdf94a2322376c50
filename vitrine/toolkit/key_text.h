#pragma once
// The two conversions a view model's sources make of their key constants and fixed marks: the
// text of a key or mark written in ASCII, and the message of a key with its arguments, kept for
// the view to translate.
//
//   FormatText(Latin1(HostTablesKey), count);
//   SetStatus(Message(LoadedKey, {count}));
//
// Included by the sources only: a header that took it in would clash with sources keeping helpers
// of the same names of their own.

#include "platform/localized_message.h"

#include <QString>
#include <QVariantList>

#include <utility>

namespace vitrine {

inline QString Latin1(const char* text)
{
    return QString::fromLatin1(text);
}

inline platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

} // namespace vitrine
