/*
 * Builds the exception that carries a failed channel operation's reason and detail.
 */
#include "loupe/model/host_channel.h"

namespace loupe {

// The base class is initialized first, so the key is read before reason is moved into its member.
HostChannelException::HostChannelException(
    platform::LocalizedMessage reason, QString detail, std::shared_ptr<const platform::Error> inner)
    : platform::Error(reason.Key(), std::move(inner))
    , m_reason(std::move(reason))
    , m_detail(detail.isNull() ? QStringLiteral("") : std::move(detail))
{
}

} // namespace loupe
