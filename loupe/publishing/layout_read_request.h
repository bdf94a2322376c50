#pragma once
// What a host layout reader is asked for: one database file of the host, named by library and
// file, and, for the FTP reader, the host, port and sign-on that reach it. The SQL reader uses
// the names only: its connection comes with its data source.
//
// The password goes into no text form: ToString masks it, so no log or detail can hold it.

#include "loupe/loupe_export.h"

#include <QString>
#include <QtGlobal>

namespace loupe {

class LOUPE_EXPORT LayoutReadRequest {
public:
    static constexpr qint32 DefaultPort = 21;
    // What ToString shows in place of a password that is not empty.
    static constexpr const char* PasswordMask = "********";

    LayoutReadRequest() = default;
    LayoutReadRequest(QString host, QString user, QString password, QString library, QString file, qint32 port);

    const QString& Host() const { return m_host; }
    const QString& User() const { return m_user; }
    const QString& Password() const { return m_password; }
    const QString& Library() const { return m_library; }
    const QString& File() const { return m_file; }
    qint32 Port() const { return m_port; }

    // clang-format off
    LayoutReadRequest WithPassword(QString v) const { auto c = *this; c.m_password = std::move(v); return c; }
    LayoutReadRequest WithLibrary(QString v) const { auto c = *this; c.m_library = std::move(v); return c; }
    LayoutReadRequest WithFile(QString v) const { auto c = *this; c.m_file = std::move(v); return c; }
    // clang-format on

    bool operator==(const LayoutReadRequest&) const = default;
    // For diagnostics: every field, the password masked.
    QString ToString() const;

private:
    QString m_host;
    QString m_user;
    QString m_password;
    QString m_library;
    QString m_file;
    qint32 m_port = DefaultPort;
};

} // namespace loupe
