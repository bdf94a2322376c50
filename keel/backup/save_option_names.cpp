/*
 * Translates the two save enumerations to and from the names that the settings store. Each
 * enumeration has one table of value and name pairs, and both directions search it through the
 * shared templates, so a new member needs one new row. A value without a row becomes a null
 * string, while a name without a row becomes the value 0.
 */
#include "keel/backup/save_active_mode.h"
#include "keel/backup/save_compression.h"

#include "platform/text.h"

#include <array>
#include <utility>

namespace keel {
namespace {

template <typename Enum, size_t N>
QString NameOf(const std::array<std::pair<Enum, const char*>, N>& table, Enum value)
{
    for (const auto& [member, name] : table) {
        if (member == value)
            return QString::fromLatin1(name);
    }
    return {};
}

template <typename Enum, size_t N>
Enum ValueOf(const std::array<std::pair<Enum, const char*>, N>& table, const QString& name)
{
    for (const auto& [member, text] : table) {
        if (platform::EqualsOrdinalIgnoreCase(name, QString::fromLatin1(text)))
            return member;
    }
    // The fallback relies on SynchronizedLibraries and High keeping the value 0.
    return Enum(0);
}

// The row count is written out in the type and has to grow with the rows.
constexpr std::array<std::pair<SaveActiveMode, const char*>, 3> SaveActiveNames{{
    {SaveActiveMode::SynchronizedLibraries, "SynchronizedLibraries"},
    {SaveActiveMode::PerLibrary, "PerLibrary"},
    {SaveActiveMode::No, "No"},
}};

constexpr std::array<std::pair<SaveCompression, const char*>, 4> CompressionNames{{
    {SaveCompression::High, "High"},
    {SaveCompression::Medium, "Medium"},
    {SaveCompression::Low, "Low"},
    {SaveCompression::None, "None"},
}};

} // namespace

QString SaveActiveModeName(SaveActiveMode mode)
{
    return NameOf(SaveActiveNames, mode);
}

SaveActiveMode SaveActiveModeFromName(const QString& name)
{
    return ValueOf(SaveActiveNames, name);
}

QString SaveCompressionName(SaveCompression compression)
{
    return NameOf(CompressionNames, compression);
}

SaveCompression SaveCompressionFromName(const QString& name)
{
    return ValueOf(CompressionNames, name);
}

} // namespace keel
