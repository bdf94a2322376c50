#pragma once
// Messages for what a view model shows, kept as keys and arguments until a view translates
// them (Tr.message in QML, ViewModelBase::MessageText in C++), so that every text follows a
// language switch with no code of the view model's own:
//
//   SetStatus(PanelMessage(QStringLiteral("FileAnalysis.FilesLoaded"), count));
//   SetStatus(JoinedMessage({saved, PlainMessage(path)}));   // "Saved. /home/me/out.txt"
//
// Plain text (a path, the host's or the tool's own words) goes in as a plain message and is
// shown as it stands in every language.

#include "platform/localized_message.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QList>
#include <QString>
#include <QVariantList>

#include <exception>
#include <utility>

namespace vitrine {

// The message of a key and its arguments; a nested message goes in as it is, to be translated
// first.
template <typename... Args>
platform::LocalizedMessage PanelMessage(const QString& key, Args&&... arguments)
{
    return platform::LocalizedMessage::Create(
        key, QVariantList{ViewModelBase::ToArgument(std::forward<Args>(arguments))...});
}

// The text as a message that every language shows as it stands; the empty text gives the
// empty message.
VITRINE_EXPORT platform::LocalizedMessage PlainMessage(const QString& text);
// The parts joined by a space, or one per line; empty parts are left out, and one part is
// itself.
VITRINE_EXPORT platform::LocalizedMessage JoinedMessage(const QList<platform::LocalizedMessage>& parts);
VITRINE_EXPORT platform::LocalizedMessage LinesMessage(const QList<platform::LocalizedMessage>& lines);
// The parts one after the other with nothing between them (the separators are parts of their
// own); empty parts are left out.
VITRINE_EXPORT platform::LocalizedMessage ConcatMessage(const QList<platform::LocalizedMessage>& parts);
// "What happened (how long it took)"; without an elapsed text, the message itself.
VITRINE_EXPORT platform::LocalizedMessage WithElapsedMessage(
    const platform::LocalizedMessage& message, const QString& elapsed);
// What a failure tells the user: its own message when it has one, else its text as it stands;
// an exception that is no std::exception gives the empty message. A null pointer is an
// ArgumentNullError.
VITRINE_EXPORT platform::LocalizedMessage FailureDescription(const std::exception& failure);
VITRINE_EXPORT platform::LocalizedMessage FailureDescription(const std::exception_ptr& failure);

} // namespace vitrine

// A text the view model shows, kept as its message: QML reads the message and translates it
// where it shows it (text: Tr.message(vm.status)), C++ reads the text in the current language
// (Status()) or the message (StatusMessage()). The setters take a message, or plain text that
// stays as it is. Each line declares Q_PROPERTY(name), the getters, the setters (protected for
// the read-only form), the signal nameChanged() and the field m_name; the access is left at
// private.
#define BRIDGE_MESSAGE_PROPERTY_BODY(name, Name, setters)                                                              \
    Q_PROPERTY(platform::LocalizedMessage name READ Name##Message NOTIFY name##Changed)                                \
public:                                                                                                                \
    QString Name() const                                                                                               \
    {                                                                                                                  \
        return ::vitrine::ViewModelBase::MessageText(m_##name);                                                        \
    }                                                                                                                  \
    const platform::LocalizedMessage& Name##Message() const                                                            \
    {                                                                                                                  \
        return m_##name;                                                                                               \
    }                                                                                                                  \
Q_SIGNALS:                                                                                                             \
    void name##Changed();                                                                                              \
    setters:                                                                                                           \
    void Set##Name(const platform::LocalizedMessage& value)                                                            \
    {                                                                                                                  \
        if (::vitrine::ViewModelBase::SetField(m_##name, value))                                                       \
            Q_EMIT name##Changed();                                                                                    \
    }                                                                                                                  \
    void Set##Name(const QString& text)                                                                                \
    {                                                                                                                  \
        Set##Name(::vitrine::PlainMessage(text));                                                                      \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    platform::LocalizedMessage m_##name;

#define BRIDGE_MESSAGE_PROPERTY(name, Name) BRIDGE_MESSAGE_PROPERTY_BODY(name, Name, public)
#define BRIDGE_READONLY_MESSAGE_PROPERTY(name, Name) BRIDGE_MESSAGE_PROPERTY_BODY(name, Name, protected)
