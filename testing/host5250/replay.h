#pragma once
// Replays the host side of a recorded flow. The file has one entry per line:
//   - !server {data: HEX, delayMillis: N}   bytes the host sent, N ms after the previous entry
//   - !client {data: HEX}                    bytes the client sent
// Lines starting with # are comments; an entry may wrap onto continuation lines.
// Host entries are sent as recorded; between them the replay waits for the client's bytes and
// notes every entry where they differ from the recording.

#include "testing/host5250/scenario.h"

#include <QList>
#include <QString>

#include <memory>

namespace host5250 {

struct FlowEntry {
    enum class Side { Server, Client };
    Side side = Side::Server;
    QByteArray data;
    int delayMillis = 0;
    int line = 0; // 1-based line of the file where the entry starts
};

struct Flow {
    QString name;
    QList<FlowEntry> entries;

    // Throws std::runtime_error naming the file and line of a malformed entry.
    static Flow Parse(const QString& text, const QString& name);
    static Flow Load(const QString& path);
};

struct ReplayDifference {
    QString flow;
    int line = 0;
    qsizetype offset = 0; // of the first differing byte, inside the entry
    QByteArray expected;  // the entry as recorded
    QByteArray actual;    // what the client sent in its place (shorter when it stopped)

    QString ToString() const;
};

struct ReplayReport {
    QList<ReplayDifference> differences;
    int entriesPlayed = 0;
    bool finished = false; // every entry was played
};

struct ReplayOptions {
    double delayScale = 1.0;                    // 0: no delays
    std::chrono::milliseconds clientWait = 10s; // for each group of client entries
};

// A scenario that plays the flow and writes what it found into the report.
std::unique_ptr<Scenario> MakeReplay(Flow flow, std::shared_ptr<ReplayReport> report, ReplayOptions options = {});

} // namespace host5250
