#pragma once
// The interactive job of one display session on the scripted host: the connection, the host's
// options, the device and the signed-on user. Screens are shown through it, and command
// handlers receive it.

#include "testing/host5250/ebcdic.h"
#include "testing/host5250/host_connection.h"
#include "testing/host5250/host_options.h"
#include "testing/host5250/read_response.h"
#include "testing/host5250/record_builder.h"

#include <QCoroTask>

#include <optional>

namespace host5250 {

class HostJob {
public:
    HostJob(HostConnection& connection, const HostOptions& options, QString deviceName);

    HostConnection& Connection() const { return m_connection; }
    const HostOptions& Options() const { return m_options; }
    // The display device: the name the client asked for, else the host's default.
    const QString& DeviceName() const { return m_deviceName; }
    // The user profile, empty until sign-on.
    const QString& User() const { return m_user; }
    void SetUser(QString user) { m_user = std::move(user); }
    const Ebcdic& Codec() const { return m_ebcdic; }
    // A record in the job's code page.
    RecordBuilder Record() const { return RecordBuilder(opcode::PutGet, m_options.ccsid); }

    // Sends the screen (which should end with a read command) and waits for the user's answer:
    // the next read response, skipping query replies and anything else that is not one.
    // None when the connection closes or the options' input wait passes first.
    QCoro::Task<std::optional<ReadResponse>> Show(QByteArray record);
    QCoro::Task<std::optional<ReadResponse>> NextResponse();

    // The query of the display's capabilities; true when the client answered within the wait.
    QCoro::Task<bool> Query(std::chrono::milliseconds wait);

private:
    HostConnection& m_connection;
    const HostOptions& m_options;
    QString m_deviceName;
    QString m_user;
    Ebcdic m_ebcdic;
};

} // namespace host5250
