#pragma once
// The records of a spooled file's stream-file copy, read from a device in pieces: ISO-8859-1
// text whose lines end at CR, LF or CR LF, as SpoolDocument::SplitLines cuts a text. After
// every piece the event loop gets a turn and the token is asked, so a report of any size is
// read holding one piece and one record, with the window responsive.

#include "keel/ftp/ftp_export.h"
#include "platform/cancellation.h"
#include "platform/errors.h"

#include <QCoroTask>
#include <QIODevice>
#include <QStringView>

#include <functional>

namespace keel {

// A record longer than the reader takes.
class KEEL_FTP_EXPORT SpoolRecordTooLongError : public platform::FormatError {
public:
    SpoolRecordTooLongError(qint64 record, qsizetype limit);
    const char* TypeName() const noexcept override { return "SpoolRecordTooLongError"; }
    // One-based.
    qint64 Record() const noexcept { return m_record; }
    qsizetype Limit() const noexcept { return m_limit; }

private:
    qint64 m_record;
    qsizetype m_limit;
};

class KEEL_FTP_EXPORT SpoolRecordReader {
public:
    static constexpr qint64 PieceSize = 1024 * 1024;
    // The longest record taken. A printed line of an IBM i spooled file is at most 378
    // positions wide (with its forms-control character one more); this leaves room for any
    // report and bounds what one line, and a PDF page of such lines, can hold.
    static constexpr qsizetype MaxRecordLength = 32767;

    using RecordReceiver = std::function<void(QStringView record)>;

    // Every record from the device's position to its end, in order; the number of records.
    // SpoolRecordTooLongError past MaxRecordLength, IoError when the device fails,
    // OperationCanceled when the token fires. What the receiver throws propagates.
    static QCoro::Task<qint64> ReadAsync(QIODevice& device, RecordReceiver receiver, platform::CancellationToken token);
};

} // namespace keel
