#pragma once
// One finding of the model checks: how serious, what was found, and which entry or field it
// concerns.

#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QString>
#include <QtGlobal>

namespace loupe {

enum class FindingSeverity : qint32 {
    Error = 0,
    Warning = 1,
    Information = 2,
};

class LOUPE_EXPORT CheckFinding {
public:
    CheckFinding() = default;
    CheckFinding(FindingSeverity severity, platform::LocalizedMessage message, QString target, bool isMarked);

    FindingSeverity Severity() const { return m_severity; }
    const platform::LocalizedMessage& Message() const { return m_message; }
    // The entry or field name it concerns; empty for the model as a whole.
    const QString& Target() const { return m_target; }
    // Set by the findings the checks mark for the user interface.
    bool IsMarked() const { return m_isMarked; }

    bool operator==(const CheckFinding&) const = default;

private:
    FindingSeverity m_severity = FindingSeverity::Error;
    platform::LocalizedMessage m_message;
    QString m_target;
    bool m_isMarked = false;
};

} // namespace loupe
