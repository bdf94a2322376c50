// rpglint: checks an RPG source file and prints what it finds.
//
//   rpglint --older | --wider | --free FILE...
//
// Exit status 0 when nothing was found, 1 when something was, 2 when a file cannot be read.

#include "testing/rpglint/rpg_lint.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList files = app.arguments().mid(1);
    const QString mode = files.isEmpty() ? QString() : files.takeFirst();
    rpglint::Form form = rpglint::Form::Free;
    if (mode == QLatin1String("--older"))
        form = rpglint::Form::Older;
    else if (mode == QLatin1String("--wider"))
        form = rpglint::Form::Wider;
    else if (mode != QLatin1String("--free"))
        files.clear();
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: rpglint --older | --wider | --free FILE...\n");
        return 2;
    }
    int status = 0;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "rpglint: cannot read %s\n", qPrintable(path));
            return 2;
        }
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (const rpglint::Finding& finding : rpglint::CheckProgram(lines, form)) {
            std::printf("%s: %s\n", qPrintable(path), qPrintable(finding.ToString()));
            status = 1;
        }
    }
    return status;
}
