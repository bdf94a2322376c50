#pragma once
// A message leaves when what it is about changes. A panel says which of its inputs a message
// of its own checks is about: by the message's key, or by noting the message its check just
// showed (a check whose message may have many keys, such as a name rule's). Once the user
// changes one of those inputs while that message is still shown, the message goes. Nothing
// else is touched: a result, an outcome or any other message stays until the panel itself
// replaces it.
//
//   m_leaves->About({QLatin1String(MissingCredentialsKey)}, this, &TransferViewModel::passwordChanged);
//   m_leaves->AboutNoted(this, &TransferViewModel::libraryChanged, &TransferViewModel::fileChanged);
//   SetStatus(problem); m_leaves->Note(problem);
//
// Owned by the panel, on its message (read and clear); UI thread only.

#include "platform/localized_message.h"
#include "vitrine/vitrine_export.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace vitrine {

class VITRINE_EXPORT MessageLeaves : public QObject {
    Q_OBJECT

public:
    using Read = std::function<platform::LocalizedMessage()>;
    using Clear = std::function<void()>;

    MessageLeaves(QObject* panel, Read read, Clear clear);

    // A message of one of the keys leaves when the sender emits one of the signals.
    template <typename Sender, typename... Changes>
    MessageLeaves& About(const QStringList& keys, Sender* sender, Changes... changes)
    {
        (QObject::connect(sender, changes, this, [this, keys] { LeaveIf(keys); }), ...);
        return *this;
    }
    // The message last noted leaves when the sender emits one of the signals.
    template <typename Sender, typename... Changes>
    MessageLeaves& AboutNoted(Sender* sender, Changes... changes)
    {
        (QObject::connect(sender, changes, this, [this] { LeaveIfNoted(); }), ...);
        return *this;
    }
    // The message a check has just shown, for AboutNoted.
    void Note(const platform::LocalizedMessage& message) { m_noted = message; }

private:
    void LeaveIf(const QStringList& keys);
    void LeaveIfNoted();

    Read m_read;
    Clear m_clear;
    platform::LocalizedMessage m_noted;
};

} // namespace vitrine
