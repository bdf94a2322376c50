/*
 * Turns the manifest's JSON into value objects and compares them. Deserialize checks the top
 * level, then builds the platform map entry by entry through ReadRelease, and both levels read
 * their texts through TextOf. An absent text stays null rather than empty, and an absent map stays
 * none rather than empty; the equality operators keep these distinctions.
 */
#include "keel/settings/update_manifest.h"

#include "platform/errors.h"
#include "platform/json.h"

namespace keel {
namespace {

constexpr const char* LatestVersionMember = "version";
constexpr const char* DetailsMember = "changelog";
constexpr const char* MinimumVersionMember = "minVer";
constexpr const char* LinkMember = "about";
constexpr const char* PlatformsMember = "releases";
constexpr const char* DownloadAddressMember = "url";
constexpr const char* ExtraTextMember = "sha256";
constexpr const char* ExtraNumberMember = "size";

// QString's own == treats a null and an empty text as equal, so nullness is compared separately.
bool SameText(const QString& a, const QString& b)
{
    return a.isNull() == b.isNull() && a == b;
}

QString TextOf(const platform::Json& object, const char* key)
{
    return platform::ReadString(object, key).value_or(QString());
}

PlatformRelease ReadRelease(const platform::Json& entry)
{
    platform::RequireObject(entry, PlatformsMember);
    return PlatformRelease(TextOf(entry, DownloadAddressMember), TextOf(entry, ExtraTextMember),
        platform::ReadInt64(entry, ExtraNumberMember).value_or(0));
}

} // namespace

bool PlatformRelease::operator==(const PlatformRelease& other) const
{
    return SameText(m_downloadAddress, other.m_downloadAddress) && SameText(m_extraText, other.m_extraText)
        && m_extraNumber == other.m_extraNumber;
}

UpdateManifest::UpdateManifest(
    QString latestVersion, QString details, QString minimumVersion, QString link, std::optional<PlatformMap> platforms)
    : m_latestVersion(std::move(latestVersion))
    , m_details(std::move(details))
    , m_minimumVersion(std::move(minimumVersion))
    , m_link(std::move(link))
    , m_platforms(std::move(platforms))
{
}

// An exact lookup that hands out a copy. No map and no such key give the same answer, so a caller
// who must tell them apart has to look at Platforms().
std::optional<PlatformRelease> UpdateManifest::GetPlatformRelease(const QString& platformKey) const
{
    if (!m_platforms)
        return std::nullopt;
    const auto it = m_platforms->constFind(platformKey);
    if (it == m_platforms->constEnd())
        return std::nullopt;
    return *it;
}

bool UpdateManifest::operator==(const UpdateManifest& other) const
{
    if (!SameText(m_latestVersion, other.m_latestVersion) || !SameText(m_details, other.m_details)
        || !SameText(m_minimumVersion, other.m_minimumVersion) || !SameText(m_link, other.m_link)
        || m_platforms.has_value() != other.m_platforms.has_value())
        return false;
    if (!m_platforms)
        return true;
    if (m_platforms->size() != other.m_platforms->size())
        return false;
    // QMap iterates in key order, so equal maps line up pair by pair, and the size test above
    // keeps b from running past its end. {android, linux-x64} and {android, windows-x64} part at
    // the second pair.
    for (auto a = m_platforms->cbegin(), b = other.m_platforms->cbegin(); a != m_platforms->cend(); ++a, ++b) {
        if (!SameText(a.key(), b.key()) || !(a.value() == b.value()))
            return false;
    }
    return true;
}

std::optional<UpdateManifest> UpdateJsonContext::Deserialize(const QByteArray& utf8)
{
    const platform::Json root = platform::ParseJson(utf8);
    if (root.is_null())
        return std::nullopt;
    platform::RequireObject(root, "manifest");
    std::optional<UpdateManifest::PlatformMap> platforms;
    if (const auto it = root.find(PlatformsMember); it != root.end() && !it->is_null()) {
        platform::RequireObject(*it, PlatformsMember);
        // Created before the loop, so that an empty "releases" object, or one with null entries
        // alone, gives an empty map and not none.
        platforms.emplace();
        for (const auto& [key, entry] : it->items()) {
            // A null entry names no release, as if the key were absent.
            if (!entry.is_null())
                platforms->insert(QString::fromStdString(key), ReadRelease(entry));
        }
    }
    return UpdateManifest(TextOf(root, LatestVersionMember), TextOf(root, DetailsMember),
        TextOf(root, MinimumVersionMember), TextOf(root, LinkMember), std::move(platforms));
}

} // namespace keel
