#pragma once
// The source members under fixtures/ beside this file (the analysis panels' tests read them
// too).

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace fixtures {

inline QString Path(const QString& name)
{
    return QDir(QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/fixtures")).filePath(name);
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
