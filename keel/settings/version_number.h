#pragma once
// A program version of two to four components (major.minor[.build[.revision]]), each a
// non-negative integer that fits 32 bits. Versions compare component by component, and a
// missing component is lower than any present one: 1.2 < 1.2.0 < 1.2.0.0, and 1.9 < 1.10.

#include "keel/settings/settings_export.h"
#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>
#include <vector>

namespace keel {

class KEEL_SETTINGS_EXPORT VersionNumber {
public:
    // 0.0
    VersionNumber() = default;
    // Throws ArgumentOutOfRangeError for fewer than two or more than four components, or a
    // negative one.
    explicit VersionNumber(std::vector<qint32> components);

    // ASCII digits only, separated by full stops; none for anything else ("2.4-beta", " 1.2",
    // "1", "1.2.3.4.5", "1.-2", a component above 2147483647).
    static std::optional<VersionNumber> Parse(const QString& text);

    const std::vector<qint32>& Components() const { return m_components; }
    // The components joined by full stops.
    QString ToString() const;

    std::strong_ordering operator<=>(const VersionNumber& other) const;
    bool operator==(const VersionNumber& other) const { return m_components == other.m_components; }

private:
    std::vector<qint32> m_components{0, 0};
};

} // namespace keel
