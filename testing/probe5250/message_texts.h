#pragma once
// The English texts of the application's translation table, for the messages the probe
// prints. The table is read from translations.json beside the executable, else from the
// source tree the probe was built from. Without it a message prints as its key and arguments.

#include "platform/localized_message.h"

#include <QHash>
#include <QString>

namespace probe5250 {

class MessageTexts {
public:
    static MessageTexts Load();

    // The message in English, its "{0}" placeholders filled (nested messages first).
    QString Format(const platform::LocalizedMessage& message) const;

private:
    QHash<QString, QString> m_english;
};

} // namespace probe5250
