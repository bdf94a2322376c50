#pragma once
// Applies the records the host sends to the screen: the record header, then the 5250 commands
// that follow it (each introduced by the escape byte 0x04), and the orders and data of the
// write commands. Besides changing the screen it records what the host asked the terminal to
// do; the emulator and the session read these requests after each record and clear them when
// they have answered:
//
//   PendingRead / PendingReadCommand / PendingReadImmediate   a read command: which fields the
//       answer carries, which command asked, and whether it is to be answered at once
//       (Read Screen, Read Immediate) rather than when the operator presses an attention key
//   QueryRequested        a query structured field: send QueryReplyBuilder::Build()
//   SaveScreenRequested   send SaveScreenWriter::Build() in a record with opcode 4
//   MessageWaiting, AlarmRequested (TakeAlarm), and per record ScreenWritten, CursorPlacedByHost
//
// Malformed or unsupported input raises DataStreamException with the offset from the start of
// the 5250 data; what the record did before the error stays applied.
//
// The sources: data_stream_processor.cpp (records and the command table),
// data_stream_commands.cpp (the commands' operands and effects), data_stream_orders.cpp (orders,
// addresses, start of field).

#include "keel/terminal/data_stream_codes.h"
#include "keel/terminal/data_stream_reader.h"
#include "keel/terminal/screen_buffer.h"
#include "keel/terminal/terminal_core_export.h"

#include <QByteArrayView>

#include <cstdint>
#include <optional>

namespace keel {

// The kind of answer a pending read command asks for.
enum class PendingReadKind : int32_t {
    None = 0,
    ReadInputFields = 1, // every input field
    ReadMdtFields = 2,   // the fields whose modified data tag is set
    ReadScreen = 3,      // the screen's contents
};

class KEEL_TERMINAL_CORE_EXPORT DataStreamProcessor {
public:
    explicit DataStreamProcessor(ScreenBuffer& screen);
    DataStreamProcessor(const DataStreamProcessor&) = delete;
    DataStreamProcessor& operator=(const DataStreamProcessor&) = delete;

    ScreenBuffer& Screen() const { return m_screen; }

    // Applies one record, as framed by the Telnet layer (the header, if any, included). Holds
    // the screen's lock for the whole record, so readers see the screen before or after it.
    void ProcessRecord(QByteArrayView record);

    PendingReadKind PendingRead() const { return m_pendingRead; }
    // The read command that set PendingRead; absent while no read is pending.
    std::optional<DataStreamCommand> PendingReadCommand() const { return m_pendingReadCommand; }
    // The host waits for the answer now, without an attention key (Read Screen, Read Immediate).
    bool PendingReadImmediate() const { return m_pendingReadImmediate; }
    bool MessageWaiting() const { return m_messageWaiting; }
    bool AlarmRequested() const { return m_alarmRequested; }
    // Reset at the start of each record.
    bool CursorPlacedByHost() const { return m_cursorPlacedByHost; }
    bool ScreenWritten() const { return m_screenWritten; }
    bool QueryRequested() const { return m_queryRequested; }
    bool SaveScreenRequested() const { return m_saveScreenRequested; }

    // Returns AlarmRequested and clears it.
    bool TakeAlarm();
    void ClearPendingRead();
    // Makes a read that waits for an attention key (Read Input Fields, a Read MDT command)
    // pending again, as the emulator does when it has answered an immediate read that came
    // while that read was waiting. ArgumentOutOfRangeError for Read Screen or Read Immediate.
    void ResumePendingRead(DataStreamCommand command);
    void ClearQueryRequest() { m_queryRequested = false; }
    void ClearSaveScreenRequest() { m_saveScreenRequested = false; }

private:
    void ApplyCommand(DataStreamReader& reader, uint8_t code, int codeOffset);
    void RequestRead(DataStreamReader& reader, DataStreamCommand command);
    void SetPendingRead(DataStreamCommand command);
    static bool IsImmediateRead(DataStreamCommand command);

    // data_stream_commands.cpp
    void WriteToDisplay(DataStreamReader& reader);
    void WriteErrorCode(DataStreamReader& reader);
    void ClearUnit(ScreenSize size);
    void ClearUnitAlternate(DataStreamReader& reader);
    void Roll(DataStreamReader& reader);
    void StructuredField(DataStreamReader& reader);

    // data_stream_orders.cpp
    void ProcessOrders(DataStreamReader& reader);
    int ReadAddress(DataStreamReader& reader);
    void EraseToAddress(DataStreamReader& reader);
    void StartField(DataStreamReader& reader);

    ScreenBuffer& m_screen;
    PendingReadKind m_pendingRead = PendingReadKind::None;
    std::optional<DataStreamCommand> m_pendingReadCommand;
    bool m_pendingReadImmediate = false;
    bool m_messageWaiting = false;
    bool m_alarmRequested = false;
    bool m_cursorPlacedByHost = false;
    bool m_screenWritten = false;
    bool m_queryRequested = false;
    bool m_saveScreenRequested = false;
};

} // namespace keel
