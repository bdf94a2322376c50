#pragma once
// Where a file lives on the host: a member addressed by library, file and member, or a stream
// file of the integrated file system addressed by its path. Stored by number in the settings.

#include <QtGlobal>

namespace keel {

enum class HostFileKind : qint32 {
    Member = 0,     // member of a source file
    File = 1,       // member of a database file
    StreamFile = 2, // stream file by path
};

} // namespace keel
