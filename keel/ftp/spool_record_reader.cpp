/*
 * Reads a device piece by piece, cuts its bytes into records at CR, LF or CR LF and hands each one
 * to the receiver. The unfinished record is kept in a buffer from piece to piece, since a piece
 * may end anywhere in it. The text is taken as Latin-1, one character a byte, so the length limit
 * counts bytes and characters alike.
 */
#include "keel/ftp/spool_record_reader.h"

#include "platform/async.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include <cstring>

namespace keel {

SpoolRecordTooLongError::SpoolRecordTooLongError(qint64 record, qsizetype limit)
    : platform::FormatError(QStringLiteral("Record %1 is longer than %2 characters.").arg(record).arg(qint64(limit)))
    , m_record(record)
    , m_limit(limit)
{
}

QCoro::Task<qint64> SpoolRecordReader::ReadAsync(
    QIODevice& device, RecordReceiver receiver, platform::CancellationToken token)
{
    QByteArray piece(PieceSize, Qt::Uninitialized);
    QString record;
    qint64 records = 0;
    bool started = false;
    // Set when a piece ends in CR: whether an LF belongs to it shows only in the next piece. "A
    // CR" then "LF B" gives A and B, with no empty record between.
    bool afterCarriageReturn = false;
    const auto take = [&](const char* bytes, qsizetype count) {
        // Checked before the append, so the buffer does not grow past the limit.
        if (record.size() + count > MaxRecordLength)
            throw SpoolRecordTooLongError(records + 1, MaxRecordLength);
        record.append(QLatin1StringView(bytes, count));
        started = true;
    };
    const auto end = [&] {
        ++records;
        receiver(QStringView(record));
        record.clear();
        started = false;
    };
    for (;;) {
        token.ThrowIfCancellationRequested();
        const qint64 count = device.read(piece.data(), PieceSize);
        if (count < 0)
            throw platform::IoError(
                QStringLiteral("The downloaded copy could not be read: %1").arg(device.errorString()));
        if (count == 0)
            break;
        const char* bytes = piece.constData();
        qsizetype at = 0;
        if (afterCarriageReturn && bytes[0] == '\n')
            at = 1;
        afterCarriageReturn = false;
        while (at < count) {
            qsizetype stop = at;
            while (stop < count && bytes[stop] != '\r' && bytes[stop] != '\n')
                ++stop;
            if (stop > at)
                take(bytes + at, stop - at);
            if (stop == count)
                break;
            // Reached also with nothing taken: two line ends in a row make an empty record.
            end();
            if (bytes[stop] == '\r') {
                if (stop + 1 < count) {
                    if (bytes[stop + 1] == '\n')
                        ++stop;
                } else {
                    afterCarriageReturn = true;
                }
            }
            at = stop + 1;
        }
        co_await platform::YieldToEventLoop();
    }
    // A last record without a line end is a record; a final line end adds none.
    if (started)
        end();
    co_return records;
}

} // namespace keel
