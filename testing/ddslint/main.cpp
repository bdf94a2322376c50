// ddslint: checks DDS source files column by column and prints what it finds.
//
//   ddslint FILE...
//
// Exit status 0 when nothing was found, 1 when something was, 2 when a file cannot be read.

#include "testing/ddslint/dds_lint.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList files = app.arguments().mid(1);
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: ddslint FILE...\n");
        return 2;
    }
    int status = 0;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "ddslint: cannot read %s\n", qPrintable(path));
            return 2;
        }
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (QString& line : lines) {
            if (line.endsWith(u'\r'))
                line.chop(1);
        }
        for (const ddslint::Finding& finding : ddslint::CheckLines(lines)) {
            std::printf("%s: %s\n", qPrintable(path), qPrintable(finding.ToString()));
            status = 1;
        }
    }
    return status;
}
