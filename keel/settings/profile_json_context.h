#pragma once
// The profile file's JSON form: one array of profile objects in list order, each with its 16
// camel-case members in declared order; null texts and a missing language are left out.

#include "keel/settings/connection_profile.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace keel {

class ProfileJsonContext {
public:
    static QByteArray Serialize(const QList<ConnectionProfile>& profiles);
    // The profiles as stored (not normalised); none for the JSON literal null. Null entries of
    // the array hold nothing and are skipped. Malformed text, a top-level value that is not an
    // array, an entry that is not an object or a member of the wrong kind is a FormatError;
    // missing members read as the empty value of their type.
    static std::optional<QList<ConnectionProfile>> Deserialize(const QByteArray& utf8);
};

} // namespace keel
