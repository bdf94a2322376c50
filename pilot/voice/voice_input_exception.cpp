/*
 * Builds the exception; the base is initialised first, so the key is read before the message is
 * moved.
 */
#include "pilot/voice/voice_input_exception.h"

namespace pilot {

VoiceInputException::VoiceInputException(
    platform::LocalizedMessage error, QString detail, std::shared_ptr<const platform::Error> inner)
    : platform::Error(error.Key(), std::move(inner))
    , m_error(std::move(error))
    , m_detail(std::move(detail))
{
}

} // namespace pilot
