// ddslint: checks DDS source files column by column and prints what it finds.
//
//   ddslint [--display | --printer] FILE...
//
// With --display or --printer the records are laid out too: fields and constants inside the
// screen or the 132 print positions, and no two on the same positions. Fields referring to a
// database file count with no length here.
//
// Exit status 0 when nothing was found, 1 when something was, 2 when a file cannot be read.

#include "testing/ddslint/dds_lint.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    enum { Lines, Display, Printer } mode = Lines;
    if (!files.isEmpty() && files.first() == QLatin1String("--display")) {
        mode = Display;
        files.removeFirst();
    } else if (!files.isEmpty() && files.first() == QLatin1String("--printer")) {
        mode = Printer;
        files.removeFirst();
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: ddslint [--display | --printer] FILE...\n");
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
        const QList<ddslint::Finding> findings = mode == Display ? ddslint::CheckDisplayFile(lines, {})
            : mode == Printer                                    ? ddslint::CheckPrinterFile(lines, {})
                                                                 : ddslint::CheckLines(lines);
        for (const ddslint::Finding& finding : findings) {
            std::printf("%s: %s\n", qPrintable(path), qPrintable(finding.ToString()));
            status = 1;
        }
    }
    return status;
}
