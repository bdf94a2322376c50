/*
 * Splits one host record into an optional header and a run of commands, and turns them into screen
 * changes and requests that the owner polls. Each command takes its operands from one shared
 * reader, so the loop goes on where the previous command stopped and needs an escape byte or the
 * end there. Read and save commands touch no cell of the screen and only leave state behind. That
 * state outlives the record, except for the two flags that describe the record itself.
 */
#include "keel/terminal/data_stream_processor.h"

#include "keel/terminal/gds_header.h"
#include "platform/errors.h"

#include <mutex>

namespace keel {

// Only a reference is kept, so the screen must outlive the processor.
DataStreamProcessor::DataStreamProcessor(ScreenBuffer& screen)
    : m_screen(screen)
{
}

void DataStreamProcessor::ProcessRecord(QByteArrayView record)
{
    // The guard also releases the lock when a command throws halfway through the record.
    std::lock_guard guard(m_screen.Lock());
    m_cursorPlacedByHost = false;
    m_screenWritten = false;

    QByteArrayView data = record;
    // Without a header, the commands start at the record's first byte.
    if (const auto header = GdsHeader::TryParse(record)) {
        data = record.sliced(header->DataOffset());
        // clang-format off
        switch (GdsOpcode(header->Opcode())) {
        case GdsOpcode::SaveScreen:      m_saveScreenRequested = true; break;
        case GdsOpcode::MessageLightOn:  m_messageWaiting = true;      break;
        case GdsOpcode::MessageLightOff: m_messageWaiting = false;     break;
        // Other opcodes, known or not, change nothing; the data after the header is still
        // processed.
        default:                                                       break;
        }
        // clang-format on
    }

    DataStreamReader reader(data);
    while (!reader.AtEnd()) {
        const int at = reader.Position();
        const uint8_t escape = reader.ReadByte();
        if (escape != DataStreamEscape)
            throw DataStreamException(
                QStringLiteral("A command must begin with the escape byte 04, not %1.").arg(HexByte(escape)), at);
        // Taken before the code is consumed, so an unknown command is reported at its own byte:
        // data 04 99 gives offset 1, not 2.
        const int codeOffset = reader.Position();
        ApplyCommand(reader, reader.ReadByte(), codeOffset);
    }
}

// The commands and the operands each reads: IBM 5250 Functions Reference, "5250 data stream
// commands".
void DataStreamProcessor::ApplyCommand(DataStreamReader& reader, uint8_t code, int codeOffset)
{
    using C = DataStreamCommand;
    // clang-format off
    switch (C(code)) {
    // Every case returns, so only a code outside the enumeration reaches the throw.
    case C::SaveScreen:             m_saveScreenRequested = true;      return;
    case C::WriteToDisplay:         WriteToDisplay(reader);            return;
    case C::RestoreScreen:          /* the commands that follow do */  return;
    case C::ClearUnitAlternate:     ClearUnitAlternate(reader);        return;
    case C::WriteErrorCode:         WriteErrorCode(reader);            return;
    case C::WriteErrorCodeToWindow: WriteErrorCode(reader);            return;
    case C::Roll:                   Roll(reader);                      return;
    case C::ClearUnit:              ClearUnit(ScreenSize::Standard()); return;
    case C::ReadInputFields:        RequestRead(reader, C(code));      return;
    case C::ClearFormatTable:       m_screen.ClearFields();            return;
    case C::ReadMdtFields:          RequestRead(reader, C(code));      return;
    case C::ReadScreen:             RequestRead(reader, C(code));      return;
    case C::ReadImmediate:          RequestRead(reader, C(code));      return;
    case C::ReadMdtFieldsAlternate: RequestRead(reader, C(code));      return;
    case C::WriteStructuredField:   StructuredField(reader);           return;
    }
    // clang-format on
    throw DataStreamException(QStringLiteral("Unknown 5250 command %1.").arg(HexByte(code)), codeOffset);
}

// Read Input Fields and the Read MDT commands wait for an attention key and carry two control
// characters; Read Screen and Read Immediate carry none and are answered at once.
void DataStreamProcessor::RequestRead(DataStreamReader& reader, DataStreamCommand command)
{
    // The two bytes must be consumed although unused: for 04 52 00 00, the loop would otherwise
    // find 00 where it expects an escape.
    if (!IsImmediateRead(command)) {
        reader.ReadByte(); // control characters: the keyboard and MDT bits are the emulator's
        reader.ReadByte();
    }
    SetPendingRead(command);
}

bool DataStreamProcessor::IsImmediateRead(DataStreamCommand command)
{
    return command == DataStreamCommand::ReadScreen || command == DataStreamCommand::ReadImmediate;
}

void DataStreamProcessor::SetPendingRead(DataStreamCommand command)
{
    using C = DataStreamCommand;
    // clang-format off
    switch (command) {
    case C::ReadInputFields: m_pendingRead = PendingReadKind::ReadInputFields; break;
    case C::ReadScreen:      m_pendingRead = PendingReadKind::ReadScreen;      break;
    // Also takes ReadImmediate and both MDT reads; the stored command still tells them apart.
    default:                 m_pendingRead = PendingReadKind::ReadMdtFields;   break;
    }
    // clang-format on
    m_pendingReadCommand = command;
    // Kind, command and flag are set together, so a later read replaces an earlier one completely.
    m_pendingReadImmediate = IsImmediateRead(command);
}

void DataStreamProcessor::ResumePendingRead(DataStreamCommand command)
{
    // Checked before anything is assigned, so a refused command leaves the pending read as it was.
    if (IsImmediateRead(command))
        throw platform::ArgumentOutOfRangeError(QStringLiteral("command"), HexByte(uint8_t(command)),
            QStringLiteral("Only a read that waits for an attention key can be resumed."));
    SetPendingRead(command);
}

bool DataStreamProcessor::TakeAlarm()
{
    // Read and reset in one step, so a second call returns false until another alarm arrives.
    return std::exchange(m_alarmRequested, false);
}

void DataStreamProcessor::ClearPendingRead()
{
    m_pendingRead = PendingReadKind::None;
    m_pendingReadCommand.reset();
    m_pendingReadImmediate = false;
}

} // namespace keel
