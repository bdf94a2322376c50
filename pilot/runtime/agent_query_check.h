#pragma once
// The statement policy's verdict on one statement of an agent: the statement to run (row limit
// applied) with the agent tables and columns it reads, or why it may not run.

#include "pilot/pilot_export.h"

#include "platform/localized_message.h"

#include <QString>
#include <QStringList>

namespace pilot {

class PILOT_EXPORT AgentQueryCheck {
public:
    AgentQueryCheck(bool allowed, QString statement, platform::LocalizedMessage error, QStringList referencedTables,
        qint32 referencedColumnCount);
    static AgentQueryCheck Rejected(platform::LocalizedMessage error);

    bool Allowed() const { return m_allowed; }
    // With the row limit applied; empty when rejected.
    const QString& Statement() const { return m_statement; }
    const platform::LocalizedMessage& Error() const { return m_error; }
    // LIBRARY/FILE of each agent table read, once each, in order of first appearance.
    const QStringList& ReferencedTables() const { return m_referencedTables; }
    // Distinct agent column names used.
    qint32 ReferencedColumnCount() const { return m_referencedColumnCount; }

    bool operator==(const AgentQueryCheck& other) const = default;
    QString ToString() const;

private:
    bool m_allowed;
    QString m_statement;
    platform::LocalizedMessage m_error;
    QStringList m_referencedTables;
    qint32 m_referencedColumnCount;
};

} // namespace pilot
