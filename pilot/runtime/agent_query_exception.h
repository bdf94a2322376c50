#pragma once
// A statement of an agent failed in the database, or ran past its time limit. The run loop
// hands ModelText() back to the model instead of ending the run; Error() is what the user sees
// when the final statement fails.

#include "pilot/pilot_export.h"

#include "platform/errors.h"
#include "platform/localized_message.h"
#include "platform/message_source.h"

#include <QString>

namespace pilot {

class PILOT_EXPORT AgentQueryException : public platform::Error, public platform::IMessageSource {
public:
    // Arguments: the detail, then the message.
    static constexpr const char* FailedKey = "AgentQuery.Failed";

    AgentQueryException(QString detail, QString message, std::shared_ptr<const platform::Error> inner = nullptr);
    const char* TypeName() const noexcept override { return "AgentQueryException"; }

    // The data access failure's detail; empty when there is none.
    const QString& Detail() const { return m_detail; }
    const platform::LocalizedMessage& Error() const { return m_error; }
    platform::LocalizedMessage UserMessage() const override { return m_error; }
    // What the model reads: the detail and the message, or the message alone.
    QString ModelText() const;

private:
    QString m_detail;
    platform::LocalizedMessage m_error;
};

} // namespace pilot
