/*
 * Keeps the profile list in a file and edits it by name. Each edit loads the whole list afresh,
 * changes it in memory and saves it whole; no list is held between calls. The path and the notice
 * of the latest load are the only state. Loading for an edit is stricter than loading for display:
 * it throws when an unusable file is still in place, before anything could overwrite it.
 */
#include "keel/settings/profile_store.h"

#include "keel/settings/profile_json_context.h"
#include "keel/settings/stored_file.h"

#include "platform/atomic_file.h"
#include "platform/errors.h"
#include "platform/folders.h"
#include "platform/text.h"

#include <QDir>

#include <algorithm>

namespace keel {
namespace {

// Ordinal ignoring case; a null name sorts before every other name, empty included.
bool NameLess(const ConnectionProfile& a, const ConnectionProfile& b)
{
    // Two null names compare as equal, giving false both ways, which the sort's strict ordering
    // requires.
    if (a.Name().isNull() || b.Name().isNull())
        return a.Name().isNull() && !b.Name().isNull();
    return platform::CompareOrdinalIgnoreCase(a.Name(), b.Name()) < 0;
}

// Two null names are the same name; a null name and an empty one are not.
bool SameName(const QString& a, const QString& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return platform::EqualsOrdinalIgnoreCase(a, b);
}

void SortByName(QList<ConnectionProfile>& profiles)
{
    // Names that differ only in case, such as "Prod" and "PROD", rank equal, and a stable sort
    // keeps them in their previous order.
    std::stable_sort(profiles.begin(), profiles.end(), NameLess);
}

} // namespace

ProfileStore::ProfileStore(QString filePath)
    : m_filePath(filePath.isEmpty() ? DefaultFilePath() : std::move(filePath))
{
}

const QString& ProfileStore::DefaultFilePath()
{
    static const QString path = QDir(platform::ApplicationDataFolder()).filePath(QStringLiteral("profiles.json"));
    return path;
}

QList<ConnectionProfile> ProfileStore::Load(OnUnreadable onUnreadable)
{
    // Cleared first so that the notice speaks of this load alone. Edits load too, so they also
    // replace the notice of an earlier LoadAll().
    m_loadNotice = platform::LocalizedMessage::Empty();
    const detail::StoredFileRead read = detail::ReadStoredFile(m_filePath);
    if (read.state == detail::StoredFileRead::State::Unusable) {
        m_loadNotice = detail::SetUnusableFileAside(
            m_filePath, read.reason, QStringLiteral("ProfileFileDamaged"), QStringLiteral("ProfileFileUnreadable"));
        qCWarning(lcSettings).noquote() << read.reason;
        // Kept aside, nothing is lost by a new list; left in place, a new one would replace it.
        if (onUnreadable == OnUnreadable::Throw && m_loadNotice.Key() == QLatin1String("ProfileFileUnreadable"))
            throw platform::IoError(read.reason);
        return {};
    }
    if (read.state == detail::StoredFileRead::State::Missing)
        return {};
    std::optional<QList<ConnectionProfile>> stored;
    try {
        stored = ProfileJsonContext::Deserialize(read.bytes);
    } catch (const platform::FormatError& e) {
        // Here the bytes were read but are not a valid profile list. The mode is not consulted, so
        // an edit carries on from an empty list.
        const QString kept = detail::SetDamagedFileAside(m_filePath, e.Message());
        m_loadNotice = platform::LocalizedMessage::Create(QStringLiteral("ProfileFileDamaged"), {kept});
        return {};
    }
    QList<ConnectionProfile> profiles;
    // A file holding just the JSON literal null leaves stored empty and yields an empty list
    // without a notice.
    if (stored) {
        profiles.reserve(stored->size());
        for (const ConnectionProfile& profile : *stored)
            profiles.append(profile.Normalize());
    }
    SortByName(profiles);
    return profiles;
}

QList<ConnectionProfile> ProfileStore::LoadAll()
{
    return Load(OnUnreadable::StartEmpty);
}

void ProfileStore::Upsert(const ConnectionProfile& profile)
{
    QList<ConnectionProfile> profiles = Load(OnUnreadable::Throw);
    // Removing before appending also lets the spelling change: saving "prod" replaces a stored
    // "Prod".
    profiles.removeIf([&](const ConnectionProfile& p) { return SameName(p.Name(), profile.Name()); });
    profiles.append(profile);
    SortByName(profiles);
    SaveAll(profiles);
}

ConnectionProfile ProfileStore::Update(const QString& name,
    const std::function<ConnectionProfile(const ConnectionProfile&)>& change, const ConnectionProfile& absent)
{
    QList<ConnectionProfile> profiles = Load(OnUnreadable::Throw);
    const auto stored = std::find_if(
        profiles.cbegin(), profiles.cend(), [&](const ConnectionProfile& p) { return SameName(p.Name(), name); });
    // Copied out because removeIf below alters the list and would leave the iterator invalid.
    const ConnectionProfile before = stored != profiles.cend() ? *stored : absent;
    const ConnectionProfile after = change(before);
    // An absent profile is saved even if the change returns it untouched, since it is not in the
    // file yet.
    if (stored != profiles.cend() && after == before)
        return before;
    // The change may rename the profile, so both names are cleared. Renaming "A" to "B" while "b"
    // exists removes "A" and "b" and leaves the one new "B".
    profiles.removeIf(
        [&](const ConnectionProfile& p) { return SameName(p.Name(), name) || SameName(p.Name(), after.Name()); });
    profiles.append(after);
    SortByName(profiles);
    SaveAll(profiles);
    return after;
}

bool ProfileStore::Delete(const QString& name)
{
    QList<ConnectionProfile> profiles = Load(OnUnreadable::Throw);
    const qsizetype removed = profiles.removeIf([&](const ConnectionProfile& p) { return SameName(p.Name(), name); });
    if (removed == 0)
        return false;
    // Load() returned the list sorted and removal keeps the order, so no new sort is needed.
    SaveAll(profiles);
    return true;
}

void ProfileStore::SaveAll(const QList<ConnectionProfile>& profiles) const
{
    // The JSON is complete before the save begins, so a failure while building it leaves the file
    // untouched.
    platform::SaveFileAtomically(m_filePath, ProfileJsonContext::Serialize(profiles));
}

} // namespace keel
