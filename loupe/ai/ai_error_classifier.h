#pragma once
// Turns any failure of an AI call (the command-line tool, the Messages API client, the network,
// a time-out, our own message-carrying failures) into the one message to show. The first row
// that matches wins; a failure matches its own class and the classes it derives from, and its
// inner failures are not looked at:
//
//    1 CommandLineBackendException     its message
//    2 ApiAuthenticationError (401)    Ai.ServiceFailureKind1
//    3 ApiPermissionDeniedError (403)  Ai.ServiceFailureKind2
//    4 ApiRateLimitError (429)         Ai.ServiceFailureKind3
//    5 ApiOverloadedError (529)        Ai.ServiceFailureKind4
//    6 ApiClientStatusError (4xx)      Ai.ServiceFailureKind5
//    7 ApiConnectionError              Ai.NetworkFailure
//    8 ApiServiceError                 Ai.ServiceError (the service's text)
//    9 HttpRequestError, name          Ai.HostNotFound
//   10   connection                    Ai.ConnectFailed
//   11   TLS                           Ai.SecureConnectionFailed
//   12   proxy                         Ai.ProxyFailed
//   13   any other kind                Ai.NetworkFailure
//   14 InvalidOperationError           ExceptionMessages::ToMessage
//   15 OperationCanceled, TimeoutError Ai.TimedOut (callers pass their own cancel on first)
//   16 anything else                   Ai.UnexpectedError (the failure's text)

#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <exception>

namespace loupe {

class LOUPE_EXPORT AiErrorClassifier {
public:
    static platform::LocalizedMessage ToMessage(const std::exception& failure);
    // A null failure is an ArgumentNullError.
    static platform::LocalizedMessage ToMessage(const std::exception_ptr& failure);
};

} // namespace loupe
