// The emulator's side of the conversation with the host: inbound records, the keyboard lock
// they leave, the answers the host asks for, and the read response of an attention key.
//
// Read responses (IBM 5250 Functions Reference, "Read Input Fields", "Read MDT Fields",
// "Read Immediate", "Read Screen"):
//
//   Read Input Fields   row, column, AID, then every input field's data positions, 0x00 sent
//                       as blank, no addresses
//   Read MDT Fields     row, column, AID, then for each modified input field: Set Buffer
//                       Address (0x11 row column of its first data position) and its data
//                       without trailing blanks
//   Read Immediate      as Read MDT Fields, at once, with no attention key: AID 0x00
//   Read Screen         at once: every position of the screen as stored, row by row
//
// Rows and columns are 1-based, one byte each.

#include "keel/terminal/terminal_emulator.h"

#include "keel/terminal/gds_header.h"
#include "keel/terminal/query_reply_builder.h"
#include "keel/terminal/save_screen_writer.h"

#include <mutex>

namespace keel {

namespace {

constexpr uint8_t SetBufferAddress = 0x11;
// The AID byte of an answer no key asked for.
constexpr uint8_t NoAid = 0x00;

// The data of a non-display field: what the operator typed unseen.
void AppendHidden(QList<HiddenRange>* hidden, const ScreenField& field, qsizetype offset, qsizetype length)
{
    if (hidden && field.Attribute().NonDisplay() && length > 0)
        hidden->append({int(offset), int(length)});
}

} // namespace

void TerminalEmulator::ProcessRecord(QByteArrayView record)
{
    // A record that asks for an immediate read replaces the read the host may have left
    // waiting (the emulator never leaves an immediate one pending); once the immediate read is
    // answered, that one waits again.
    {
        std::lock_guard guard(m_screen.Lock());
        const std::optional<DataStreamCommand> waiting = m_processor.PendingReadCommand();
        const auto resumeWaitingRead = [&] {
            m_processor.ClearPendingRead();
            if (waiting)
                m_processor.ResumePendingRead(*waiting);
        };
        try {
            m_processor.ProcessRecord(record);
        } catch (...) {
            // A malformed record is not answered, whatever it asked for before the fault, now
            // or with the next record.
            if (m_processor.PendingReadImmediate())
                resumeWaitingRead();
            m_processor.ClearQueryRequest();
            m_processor.ClearSaveScreenRequest();
            throw;
        }
        m_typedFields.clear();
        m_exitedFields.clear();
        m_atFieldEnd = false;
        if (m_processor.ScreenWritten() && !m_processor.CursorPlacedByHost())
            MoveToFirstInputField();
        if (m_processor.PendingReadImmediate()) {
            m_immediateReadResponse = BuildImmediateReadResponse(m_processor.PendingRead());
            resumeWaitingRead();
        }
    }
    m_keyboardLocked = m_processor.PendingRead() == PendingReadKind::None;
}

bool TerminalEmulator::TryGetQueryReply(OutboundRecord& reply)
{
    reply = {};
    if (!m_processor.QueryRequested())
        return false;
    reply.bytes = QueryReplyBuilder::Build();
    m_processor.ClearQueryRequest();
    return true;
}

bool TerminalEmulator::TryGetSaveScreenResponse(OutboundRecord& response)
{
    response = {};
    if (!m_processor.SaveScreenRequested())
        return false;
    response = SaveScreenWriter::BuildRecord(m_screen);
    m_processor.ClearSaveScreenRequest();
    return true;
}

bool TerminalEmulator::TryGetImmediateReadResponse(OutboundRecord& response)
{
    response = {};
    if (!m_immediateReadResponse)
        return false;
    response = std::move(*m_immediateReadResponse);
    m_immediateReadResponse.reset();
    return true;
}

OutboundRecord TerminalEmulator::BuildImmediateReadResponse(PendingReadKind kind) const
{
    OutboundRecord record;
    QByteArray data;
    GdsOpcode opcode = GdsOpcode::ReadImmediate;
    if (kind == PendingReadKind::ReadScreen) {
        opcode = GdsOpcode::ReadScreen;
        const QList<ScreenCell> cells = m_screen.Snapshot();
        for (int i = 0; i < int(cells.size()); ++i) {
            const uint8_t b = m_screen.GetByte(i);
            data.append(char(b));
            // A character the screen shows as blank was masked: it is non-display content.
            const bool masked
                = !cells[i].IsAttributePosition() && cells[i].Character() == QLatin1Char(' ') && !IsEmpty(b);
            if (!masked)
                continue;
            const int offset = GdsHeader::Size + i;
            if (!record.hidden.isEmpty() && record.hidden.last().offset + record.hidden.last().length == offset)
                ++record.hidden.last().length;
            else
                record.hidden.append({offset, 1});
        }
    } else {
        data.append(char(CursorRow())).append(char(CursorColumn())).append(char(NoAid));
        AppendModifiedFields(data, &record.hidden);
        for (HiddenRange& range : record.hidden)
            range.offset += GdsHeader::Size;
    }
    record.bytes = GdsHeader::BuildRecord(data, uint8_t(opcode));
    return record;
}

bool TerminalEmulator::TryBuildAidResponse(TerminalKey key, OutboundRecord& record, FieldCheckResult& check)
{
    record = {};
    check = FieldCheckResult::None();
    if (m_keyboardLocked)
        return false;
    AidKeyMap::GetAid(key); // a value that is no key fails here, before anything changes
    const bool sendsFieldData = AidKeyMap::SendsFieldData(key);
    if (sendsFieldData) {
        AutomaticFieldExit();
        check = CheckMandatoryFields();
        if (!check.IsOk()) {
            if (check.Field())
                SetCursorPosition(check.Field()->DataStart());
            return false;
        }
    }
    QList<HiddenRange> hidden;
    const QByteArray response = BuildReadResponse(key, sendsFieldData, &hidden);
    record.bytes = GdsHeader::BuildRecord(response, uint8_t(GdsOpcode::PutGet));
    for (HiddenRange& range : hidden)
        range.offset += GdsHeader::Size;
    record.hidden = std::move(hidden);

    m_keyboardLocked = true;
    m_insertMode = false;
    m_atFieldEnd = false;
    m_processor.ClearPendingRead();
    m_typedFields.clear();
    m_exitedFields.clear();
    return true;
}

// Before the data of an attention key leaves, the fields typed into but not exited are
// completed: a right-adjust field is adjusted (the one at the cursor first cleared from the
// cursor on, as field exit does), and those and the field-exit-required ones count as exited.
// The cursor does not move.
void TerminalEmulator::AutomaticFieldExit()
{
    const ScreenFieldPtr atCursor = FieldAtCursor();
    for (const ScreenFieldPtr& field : m_screen.Fields()) {
        const FieldFormatWord format = *field->Format();
        if (!m_typedFields.contains(field) || m_exitedFields.contains(field)
            || !(format.FieldExitRequired() || format.RightAdjust()))
            continue;
        if (format.RightAdjust()) {
            std::lock_guard guard(m_screen.Lock());
            if (field == atCursor)
                ClearToEnd(*field, 0x00);
            RightAdjust(*field);
            field->SetModified(true);
        }
        m_exitedFields.insert(field);
    }
}

FieldCheckResult TerminalEmulator::CheckMandatoryFields() const
{
    for (const ScreenFieldPtr& field : m_screen.Fields()) {
        const FieldFormatWord format = *field->Format();
        if (format.MandatoryEnter() && m_screen.IsFieldEmpty(*field))
            return {FieldCheckKind::MandatoryEntry, field};
        if (format.FieldExitRequired() && m_typedFields.contains(field) && !m_exitedFields.contains(field))
            return {FieldCheckKind::FieldExitRequired, field};
    }
    return FieldCheckResult::None();
}

QByteArray TerminalEmulator::BuildReadResponse(TerminalKey key, bool sendsFieldData) const
{
    return BuildReadResponse(key, sendsFieldData, nullptr);
}

// hidden receives the ranges (offsets into the response) of non-display fields' data.
QByteArray TerminalEmulator::BuildReadResponse(TerminalKey key, bool sendsFieldData, QList<HiddenRange>* hidden) const
{
    QByteArray response;
    response.append(char(CursorRow())).append(char(CursorColumn())).append(char(AidKeyMap::GetAid(key)));
    if (!sendsFieldData)
        return response;
    switch (m_processor.PendingRead()) {
    case PendingReadKind::ReadInputFields:
        for (const ScreenFieldPtr& field : m_screen.Fields()) {
            const QByteArray bytes = FieldData(*field, false);
            AppendHidden(hidden, *field, response.size(), bytes.size());
            response.append(bytes);
        }
        break;
    case PendingReadKind::ReadMdtFields:
        AppendModifiedFields(response, hidden);
        break;
    case PendingReadKind::None:
    case PendingReadKind::ReadScreen:
        break;
    }
    return response;
}

void TerminalEmulator::AppendModifiedFields(QByteArray& response, QList<HiddenRange>* hidden) const
{
    for (const ScreenFieldPtr& field : m_screen.Fields()) {
        if (!field->IsModified())
            continue;
        const auto [row, column] = m_screen.Size().ToRowColumn(field->DataStart());
        response.append(char(SetBufferAddress)).append(char(row)).append(char(column));
        const QByteArray bytes = FieldData(*field, true);
        AppendHidden(hidden, *field, response.size(), bytes.size());
        response.append(bytes);
    }
}

QByteArray TerminalEmulator::FieldData(const ScreenField& field, bool trim) const
{
    QByteArray data = m_screen.FieldData(field);
    data.replace(char(0x00), char(m_blank));
    if (trim) {
        qsizetype kept = data.size();
        while (kept > 0 && quint8(data[kept - 1]) == m_blank)
            --kept;
        data.truncate(kept);
    }
    return data;
}

void TerminalEmulator::ResetKeyboard()
{
    m_insertMode = false;
    if (m_processor.PendingRead() != PendingReadKind::None)
        m_keyboardLocked = false;
}

} // namespace keel
