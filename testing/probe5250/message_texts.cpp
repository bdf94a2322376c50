/*
 * Turns localized messages into English text for the probe's output. Load reads a JSON table of
 * keys and translations, and Format looks up a message's key there and fills in its arguments.
 * Without a usable table, Format still works and shows the key with its arguments.
 */
#include "testing/probe5250/message_texts.h"

#include "platform/errors.h"
#include "platform/json.h"
#include "platform/text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringList>

namespace probe5250 {
namespace {

QByteArray ReadTable()
{
    const QStringList candidates{
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations.json")),
        QStringLiteral(PROBE5250_TRANSLATIONS_FILE),
    };
    // The first file that opens wins, so a table beside the program takes precedence over the path
    // set at build time.
    for (const QString& path : candidates) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return {};
}

} // namespace

MessageTexts MessageTexts::Load()
{
    MessageTexts texts;
    const QByteArray table = ReadTable();
    if (table.isEmpty())
        return texts;
    try {
        const platform::Json json = platform::ParseJson(table);
        for (const auto& [key, languages] : platform::RequireObject(json, "translations").items()) {
            const platform::Json& pair = platform::RequireArray(languages, "translation");
            if (!pair.empty())
                texts.m_english.insert(QString::fromStdString(key), platform::AsString(pair[0], "English text"));
        }
    } catch (const platform::Error&) {
        // Drops the entries read before the error, so the table is either complete or empty.
        texts.m_english.clear();
    }
    return texts;
}

QString MessageTexts::Format(const platform::LocalizedMessage& message) const
{
    if (message.IsEmpty())
        return {};
    QStringList arguments;
    for (const QVariant& argument : message.Arguments()) {
        // An argument can itself be a message, so it is formatted by the same rules first. Other
        // values use the C locale, which keeps the output independent of the machine's settings.
        if (argument.metaType() == QMetaType::fromType<platform::LocalizedMessage>())
            arguments.append(Format(argument.value<platform::LocalizedMessage>()));
        else
            arguments.append(platform::FormatValue(argument, QLocale::c()));
    }
    const auto text = m_english.constFind(message.Key());
    if (text != m_english.constEnd()) {
        try {
            return platform::FormatComposite(*text, arguments);
        } catch (const platform::FormatError&) {
            // A text whose placeholders do not fit: the key and arguments say as much.
        }
    }
    return arguments.isEmpty() ? message.Key()
                               : QStringLiteral("%1 (%2)").arg(message.Key(), arguments.join(QStringLiteral(", ")));
}

} // namespace probe5250
