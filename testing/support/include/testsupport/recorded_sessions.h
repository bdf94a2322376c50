#pragma once
// The sessions recorded with a real IBM i host, in the tree under testing/fixtures/tn5250/
// (Apache-2.0, see the NOTICE there): the .yml flows of bytes each side sent and the .html
// screens a client shows after them. A test that reads one fails when it is missing; it never
// skips, so a clone without them cannot pass for one that ran them.

#include <QString>

namespace testsupport {

inline QString RecordedSessionsFolder()
{
    return QStringLiteral(BRIDGE_SOURCE_DIR "/testing/fixtures/tn5250");
}

inline QString RecordedSessionFile(const QString& name)
{
    return RecordedSessionsFolder() + u'/' + name;
}

} // namespace testsupport
