// probe5250: a TN5250 client for shells and scripts. It connects through the terminal
// session, plays its steps in order and prints the screen (see UsageText for the command
// line and the exit codes).

#include "platform/async.h"
#include "testing/probe5250/probe_run.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The engine's warnings would mix with the failure text; QT_LOGGING_RULES still wins.
    QLoggingCategory::setFilterRules(QStringLiteral("keel.*=false"));

    const QStringList given = app.arguments().mid(1);
    if (given.contains(QLatin1String("--help")) || given.contains(QLatin1String("-h"))) {
        std::fputs(probe5250::UsageText(), stdout);
        return probe5250::exitcode::Done;
    }
    QString error;
    std::optional<probe5250::ProbeArguments> arguments = probe5250::ParseArguments(given, error);
    if (!arguments) {
        std::fprintf(stderr, "probe5250: %s\n%s", qPrintable(error), probe5250::UsageText());
        return probe5250::exitcode::BadArguments;
    }

    std::optional<QCoro::Task<void>> running;
    QTimer::singleShot(0, &app, [&] {
        running.emplace([](probe5250::ProbeArguments parsed) -> QCoro::Task<void> {
            int code = probe5250::exitcode::Failed;
            try {
                code = co_await probe5250::RunProbe(std::move(parsed), probe5250::MessageTexts::Load());
            } catch (...) {
                std::fprintf(
                    stderr, "probe5250: %s\n", qPrintable(platform::DescribeException(std::current_exception())));
            }
            QCoreApplication::exit(code);
        }(std::move(*arguments)));
    });
    return app.exec();
}
