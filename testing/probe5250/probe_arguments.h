#pragma once
// The command line of probe5250: where to connect and the steps to run, checked as a whole
// before anything connects.

#include "keel/terminal/connection_options.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

namespace probe5250 {

struct Step {
    enum class Kind {
        Wait,   // the next screen, with the keyboard unlocked
        Type,   // text typed at the cursor
        Key,    // a key by name (see KeyNames)
        Cursor, // the cursor to row, column
        Expect, // until the screen shows text
    };
    Kind kind = Kind::Wait;
    QString text; // Type, Expect: the text; Key: the key's name as the keyboard shows it
    int row = 0;  // Cursor: 1-based
    int column = 0;
    QString source; // the step as given, for messages
};

struct ProbeArguments {
    keel::ConnectionOptions options;
    // For the connect attempt and for each step that waits for the host.
    std::chrono::milliseconds timeout = std::chrono::seconds(20);
    bool json = false;
    QList<Step> steps;
};

// The arguments without the program name, or nothing with the reason in `error`.
std::optional<ProbeArguments> ParseArguments(const QStringList& arguments, QString& error);

const char* UsageText();

} // namespace probe5250
