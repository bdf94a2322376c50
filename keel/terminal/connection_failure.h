#pragma once
// What the user is told when a connect attempt fails: a title, what happened to which host, a
// hint what to try, and the technical text of the error. Built once, at the edge, from the
// exception the connect path raised and the options of the attempt.

#include "keel/terminal/connection_options.h"
#include "keel/terminal/terminal_export.h"
#include "platform/localized_message.h"

#include <QString>

#include <exception>

namespace keel {

class KEEL_TERMINAL_EXPORT ConnectionFailure {
public:
    ConnectionFailure(platform::LocalizedMessage title, platform::LocalizedMessage detail,
        platform::LocalizedMessage hint, QString technicalDetails);

    const platform::LocalizedMessage& Title() const { return m_title; }
    const platform::LocalizedMessage& Detail() const { return m_detail; }
    const platform::LocalizedMessage& Hint() const { return m_hint; }
    // "TypeName: message" of the exception.
    const QString& TechnicalDetails() const { return m_technicalDetails; }

    // Classifies what the connect path raised: a rejected device name, a socket error by its
    // Winsock code (looked for through the inner errors), a port that does not speak TLS, a
    // TLS failure (the certificate's), a connect time-out,
    // or anything else. Host and port in the messages come from the options, as the user
    // entered them. Takes the exception as caught by `catch (...)`; a null one is an
    // ArgumentNullError.
    static ConnectionFailure FromException(std::exception_ptr exception, const ConnectionOptions& options);

    // "host:port".
    static QString FormatEndpoint(const QString& host, int port);

    bool operator==(const ConnectionFailure& other) const = default;

    // For diagnostics only.
    QString ToString() const;

    static constexpr const char* RefusedTitleKey = "ConnectionRefusedTitle";
    static constexpr const char* RefusedDetailKey = "ConnectionRefusedDetail";
    static constexpr const char* RefusedHintKey = "ConnectionRefusedHint";
    static constexpr const char* HostNotFoundTitleKey = "HostNotFoundTitle";
    static constexpr const char* HostNotFoundDetailKey = "HostNotFoundDetail";
    static constexpr const char* HostNotFoundHintKey = "HostNotFoundHint";
    static constexpr const char* UnreachableTitleKey = "HostUnreachableTitle";
    static constexpr const char* UnreachableDetailKey = "HostUnreachableDetail";
    static constexpr const char* UnreachableHintKey = "HostUnreachableHint";
    static constexpr const char* LostTitleKey = "ConnectionLostTitle";
    static constexpr const char* LostDetailKey = "ConnectionLostDetail";
    static constexpr const char* LostHintKey = "ConnectionLostHint";
    static constexpr const char* LostTlsHintKey = "ConnectionLostTlsHint";
    static constexpr const char* AccessDeniedTitleKey = "AccessDeniedTitle";
    static constexpr const char* AccessDeniedDetailKey = "AccessDeniedDetail";
    static constexpr const char* AccessDeniedHintKey = "AccessDeniedHint";
    static constexpr const char* SocketErrorTitleKey = "SocketErrorTitle";
    static constexpr const char* CertificateFileTitleKey = "CertificateFileTitle";
    static constexpr const char* CertificateFileDetailKey = "CertificateFileDetail"; // {0}: the file
    static constexpr const char* CertificateFileHintKey = "CertificateFileHint";
    static constexpr const char* TlsTitleKey = "TlsFailedTitle";
    static constexpr const char* TlsDetailKey = "TlsFailedDetail";
    static constexpr const char* TlsCertificateHintKey = "TlsCertificateHint";
    static constexpr const char* TlsUnverifiedHintKey = "TlsUnverifiedHint";
    static constexpr const char* TlsNotSpokenTitleKey = "TlsNotSpokenTitle";
    static constexpr const char* TlsNotSpokenDetailKey = "TlsNotSpokenDetail";
    static constexpr const char* TlsNotSpokenHintKey = "TlsNotSpokenHint"; // {0}: UsualTlsPort
    // The port an IBM i host's Telnet server listens on for TLS.
    static constexpr int UsualTlsPort = 992;
    static constexpr const char* TimeoutTitleKey = "ConnectTimeoutTitle";
    static constexpr const char* TimeoutDetailKey = "ConnectTimeoutDetail";
    static constexpr const char* TimeoutHintKey = "ConnectTimeoutHint";
    static constexpr const char* TimeoutTlsHintKey = "ConnectTimeoutTlsHint";
    static constexpr const char* DeviceNameTitleKey = "DeviceNameRejectedTitle";
    static constexpr const char* DeviceNameDetailKey = "DeviceNameRejectedDetail";
    static constexpr const char* DeviceInUseHintKey = "DeviceNameInUseHint";
    static constexpr const char* GeneralTitleKey = "ConnectionErrorTitle";
    static constexpr const char* GeneralDetailKey = "ConnectionErrorDetail";
    static constexpr const char* GeneralHintKey = "ConnectionErrorHint";

private:
    platform::LocalizedMessage m_title;
    platform::LocalizedMessage m_detail;
    platform::LocalizedMessage m_hint;
    QString m_technicalDetails;
};

} // namespace keel
