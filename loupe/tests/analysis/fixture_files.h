#pragma once
// The source members under fixtures/ beside this file (the analysis panels' tests read them
// too). Found from the source tree's own path: __FILE__ is relative when ccache rewrites paths.

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace fixtures {

inline QString Path(const QString& name)
{
    return QDir(QStringLiteral(BRIDGE_SOURCE_DIR "/loupe/tests/analysis/fixtures")).filePath(name);
}

inline QByteArray Bytes(const QString& name)
{
    QFile file(Path(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QStringList Lines(const QString& name)
{
    const QByteArray bytes = Bytes(name);
    QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

} // namespace fixtures
