#pragma once
// The source members under fixtures/, read as the member workflow reads a local file.

#include <testsupport/golden_file.h>

#include <QString>
#include <QStringList>

namespace fixtures {

inline QString Path(const QString& name)
{
    return testsupport::TestDataPath(QStringLiteral("fixtures/") + name);
}

inline QStringList Lines(const QString& name)
{
    const QByteArray bytes = testsupport::ReadTestData(QStringLiteral("fixtures/") + name);
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace fixtures
