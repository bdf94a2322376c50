#pragma once
// What the fuzz targets share: the failure report, the cap on an input's size, the connection
// options, the host's bytes cut into records, and the state a target builds once per process
// and resets before each input.

#include "keel/terminal/connection_options.h"
#include "keel/terminal/gds_header.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QLoggingCategory>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Larger inputs only repeat the work of smaller ones: a 5250 record holds at most 64 KiB, and
// every screen fits in a few of them.
inline constexpr size_t MaxInputSize = 96 * 1024;

[[noreturn]] inline void Fail(const char* what)
{
    std::fprintf(stderr, "fuzz: %s\n", what);
    std::abort();
}

inline void Silence()
{
    QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
}

inline keel::ConnectionOptions Options()
{
    return keel::ConnectionOptions()
        .WithTerminalType(QStringLiteral("IBM-3477-FC"))
        .WithDeviceName(QStringLiteral("DSP01"))
        .WithUserName(QStringLiteral("QUSER"));
}

inline QByteArrayView Input(const uint8_t* data, size_t size)
{
    return QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size));
}

// The input cut at every IAC EOR, without Telnet's unescaping: the recorded host streams seed
// every target, and for the record targets each piece is a record (the negotiation's bytes
// before the first screen make a record the processor refuses, as it should).
inline QList<QByteArrayView> Records(QByteArrayView input)
{
    QList<QByteArrayView> records;
    qsizetype start = 0;
    for (qsizetype i = 0; i + 1 < input.size(); ++i) {
        if (quint8(input[i]) == 0xFF && quint8(input[i + 1]) == 0xEF) {
            if (i > start)
                records.append(input.sliced(start, i - start));
            start = i + 2;
            ++i;
        }
    }
    if (start < input.size())
        records.append(input.sliced(start));
    return records;
}

// A record with Clear Unit alone: back to an empty 24x80 screen with no fields.
inline const QByteArray& ClearUnitRecord()
{
    static const QByteArray record = keel::GdsHeader::BuildRecord(QByteArray("\x04\x40", 2), 3);
    return record;
}

// Clear Unit Alternate to 27x132.
inline const QByteArray& ClearUnitAlternateRecord()
{
    static const QByteArray record = keel::GdsHeader::BuildRecord(QByteArray("\x04\x20\x00", 3), 3);
    return record;
}

} // namespace fuzz
