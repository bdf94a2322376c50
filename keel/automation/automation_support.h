#pragma once
// What the sources of the host screen automation share: a message of a key, a step for an
// optional progress receiver, and the end of an operation whose automation was deleted during
// a wait (a closed tab).

#include "keel/automation/session_automation.h"
#include "platform/errors.h"
#include "platform/localized_message.h"

#include <QPointer>

namespace keel::automation {

inline platform::LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

inline void Report(const AutomationProgress& progress, const platform::LocalizedMessage& step)
{
    if (progress)
        progress(step);
}

template <typename Owner>
void ThrowIfGone(const QPointer<Owner>& self)
{
    if (!self)
        throw platform::OperationCanceled(QStringLiteral("The terminal session closed."));
}

} // namespace keel::automation
