#pragma once
// A text a panel stores when it is set (a status, a banner) kept with the messages it was made
// from, so that a language switch can say it again. A text written plainly after it, or in
// its place, is left as it stands.

#include "platform/localized_message.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/view_model_base.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <utility>

namespace vitrine {

class StoredMessage {
public:
    // The message's text now, with a suffix that does not change with the language.
    QString Render(const platform::LocalizedMessage& message, const QString& suffix = QString())
    {
        return RenderParts({QVariant::fromValue(message)}, suffix);
    }

    // Parts joined by a space, the empty ones left out: each a message, or plain text (a path,
    // the host's or the tool's own words) that stays as it is.
    QString RenderParts(QVariantList parts, const QString& suffix = QString())
    {
        m_parts = std::move(parts);
        m_suffix = suffix;
        m_text = Compose();
        return m_text;
    }

    // A text composed elsewhere, which stays as it stands.
    QString Plain(const QString& text)
    {
        m_parts.clear();
        m_suffix.clear();
        m_text = text;
        return m_text;
    }

    // The text in the current language, or none when what is shown is no longer this text.
    std::optional<QString> Rerender(const QString& shown)
    {
        if (m_parts.isEmpty() || shown != m_text)
            return std::nullopt;
        m_text = Compose();
        return m_text;
    }

private:
    QString Compose() const
    {
        QStringList kept;
        for (const QVariant& part : m_parts) {
            const QString text = part.metaType() == QMetaType::fromType<platform::LocalizedMessage>()
                ? ViewModelBase::MessageText(part.value<platform::LocalizedMessage>())
                : part.toString();
            if (!text.isEmpty())
                kept.append(text);
        }
        return kept.join(QLatin1Char(' ')) + m_suffix;
    }

    QVariantList m_parts;
    QString m_suffix;
    QString m_text;
};

} // namespace vitrine
