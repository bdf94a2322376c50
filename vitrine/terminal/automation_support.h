#pragma once
// What the session-automation sources of the terminal session view model share: a message of
// a key, a step for an optional progress receiver, and the end of an operation whose view
// model was deleted during a wait (a closed tab).

#include "platform/errors.h"
#include "platform/localized_message.h"
#include "vitrine/terminal/session_automation.h"

#include <QPointer>

namespace vitrine::automation {

inline platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

inline void Report(const AutomationProgress& progress, const platform::LocalizedMessage& step)
{
    if (progress)
        progress(step);
}

template <typename ViewModel>
void ThrowIfGone(const QPointer<ViewModel>& self)
{
    if (!self)
        throw platform::OperationCanceled(QStringLiteral("The terminal session closed."));
}

} // namespace vitrine::automation
