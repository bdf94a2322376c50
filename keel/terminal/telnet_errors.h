#pragma once
// The errors the Telnet transport adds to the platform's own: the host closed the stream
// while the negotiation was still running, the host broke a bound of the protocol, and the
// port answered the TLS handshake in another protocol.

#include "keel/terminal/terminal_core_export.h"
#include "platform/errors.h"

namespace keel {

// The host closed the connection during the Telnet negotiation. A host does that when it
// refuses the session, for example because the requested display device is in use.
class KEEL_TERMINAL_CORE_EXPORT TransportClosedException : public platform::IoError {
public:
    TransportClosedException();
    explicit TransportClosedException(QString message, std::shared_ptr<const platform::Error> inner = nullptr);
    const char* TypeName() const noexcept override { return "TransportClosedException"; }
};

// The host sent something the transport refuses to hold: a record or a subnegotiation
// longer than its bound. The connection is closed when it is raised.
class KEEL_TERMINAL_CORE_EXPORT TelnetProtocolException : public platform::IoError {
public:
    using platform::IoError::IoError;
    const char* TypeName() const noexcept override { return "TelnetProtocolException"; }
};

// The file of trusted certificate authorities named by the options could not be read or holds
// no certificate: a fault of the local set-up, found before any TLS handshake.
class KEEL_TERMINAL_CORE_EXPORT CertificateFileError : public platform::IoError {
public:
    using platform::IoError::IoError;
    const char* TypeName() const noexcept override { return "CertificateFileError"; }
};

// Our output did not drain for the connection's time limit: the host stopped reading what we
// send. The connection is closed when it is raised.
class KEEL_TERMINAL_CORE_EXPORT HostStoppedReadingException : public platform::IoError {
public:
    using platform::IoError::IoError;
    const char* TypeName() const noexcept override { return "HostStoppedReadingException"; }
};

// The TLS handshake got an answer that is no TLS record: the port speaks something else,
// most often plain Telnet. A TLS failure, told apart from one of the certificate.
class KEEL_TERMINAL_CORE_EXPORT TlsNotSpokenError : public platform::TlsAuthenticationError {
public:
    using platform::TlsAuthenticationError::TlsAuthenticationError;
    const char* TypeName() const noexcept override { return "TlsNotSpokenError"; }
};

} // namespace keel
