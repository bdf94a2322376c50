#pragma once
// The operator's side of one 5250 display. It owns the screen and the data-stream processor
// of a session and does what the keyboard does before and when an attention key is pressed:
//
//   editing (terminal_emulator_editing.cpp)   typing under each field's format word, the
//       field editing keys, insert mode, field exit and its family, dup
//   cursor (terminal_emulator.cpp)            tab, backtab, home, arrows with wrap, the
//       rectangular text copy
//   host (terminal_emulator_host.cpp)         each inbound record under the screen lock and
//       the keyboard lock it leaves; the query reply, the saved screen and the answer to an
//       immediate read; the checks and the read response of an attention key
//
// The session drives it: ProcessRecord for every record read, then TryGetQueryReply,
// TryGetSaveScreenResponse and TryGetImmediateReadResponse, each answer sent as a record of
// its own in that order; TryBuildAidResponse for an attention key. The terminal view and its
// automation call the editing operations and read the screen, all from one thread.
//
// Refusals of user actions are results (EditResult, false), never exceptions. Every record
// for the host is an OutboundRecord: its hidden ranges cover what non-display fields hold, so
// the trace masks a password (ProtocolTraceBuffer::Add).

#include "keel/terminal/connection_options.h"
#include "keel/terminal/data_stream_processor.h"
#include "keel/terminal/ebcdic_codec.h"
#include "keel/terminal/edit_result.h"
#include "keel/terminal/field_check_result.h"
#include "keel/terminal/outbound_record.h"
#include "keel/terminal/screen_buffer.h"
#include "keel/terminal/screen_token.h"
#include "keel/terminal/terminal_core_export.h"
#include "keel/terminal/terminal_key.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>
#include <unordered_set>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT TerminalEmulator {
public:
    using FieldSet = std::unordered_set<ScreenFieldPtr>;

    // Screen size from the terminal type; the code page of the CCSID, or CCSID 37 when the
    // catalogue has none.
    explicit TerminalEmulator(const ConnectionOptions& options);
    // The codec must outlive the emulator (the catalogue's codecs do).
    TerminalEmulator(ScreenSize size, const EbcdicCodec& codec);
    TerminalEmulator(const TerminalEmulator&) = delete;
    TerminalEmulator& operator=(const TerminalEmulator&) = delete;

    ScreenBuffer& Screen() { return m_screen; }
    const ScreenBuffer& Screen() const { return m_screen; }
    DataStreamProcessor& Processor() { return m_processor; }
    const DataStreamProcessor& Processor() const { return m_processor; }

    // ---- state ----

    // Locked from construction; unlocked exactly while the host waits for an attention key.
    bool KeyboardLocked() const { return m_keyboardLocked; }
    void SetKeyboardLocked(bool locked) { m_keyboardLocked = locked; }
    bool InsertMode() const { return m_insertMode; }
    void SetInsertMode(bool on) { m_insertMode = on; }
    // Returns the new value.
    bool ToggleInsertMode();
    // The last data position of the field has just been typed: the cursor stays on it and the
    // next character is refused.
    bool AtFieldEnd() const { return m_atFieldEnd; }
    // Input fields changed from the keyboard since the last record, and those completed by a
    // field exit, field plus, field minus, dup or the automatic exit before an attention key.
    // Emptied by every record and every built response.
    const FieldSet& TypedFields() const { return m_typedFields; }
    const FieldSet& ExitedFields() const { return m_exitedFields; }

    // Offset 0 .. rows x columns - 1; row and column 1-based.
    int CursorPosition() const { return m_screen.Cursor(); }
    int CursorRow() const;
    int CursorColumn() const;
    int Columns() const { return m_screen.Size().Columns(); }
    // Clears AtFieldEnd; ArgumentOutOfRangeError for an offset outside the screen.
    void SetCursorPosition(int offset);
    // The field whose positions hold the cursor, or null.
    ScreenFieldPtr FieldAtCursor() const { return m_screen.FieldAt(CursorPosition()); }

    // The function-key legends on the screen (ScreenTokenScanner::FindAll).
    QList<ScreenToken> FindScreenTokens() const;

    PendingReadKind PendingRead() const { return m_processor.PendingRead(); }
    bool MessageWaiting() const { return m_processor.MessageWaiting(); }
    // The host's alarm request, cleared by reading it.
    bool TakeAlarm() { return m_processor.TakeAlarm(); }

    // ---- editing (the cursor's field) ----

    EditResult TypeChar(QChar c);
    // Types the characters in order and stops at the first result other than Ok, which it
    // returns; what was typed before stays. ArgumentNullError for a null string.
    EditResult TypeText(const QString& text);
    // The editing keys: false when the keyboard is locked or the cursor is in no input field
    // (or, for the ones below, the field does not allow the key); nothing changes then.
    bool Backspace();
    bool DeleteChar();
    bool EraseToEndOfField();
    // Clears from the cursor to the field's end, right-adjusts where the field asks for it,
    // and tabs to the next input field.
    bool FieldExit();
    bool FieldPlus() { return FieldExit(); }
    // Field exit that also makes a numeric field negative; false for other shifts.
    bool FieldMinus();
    // Fills the rest of a dup-enabled field with the dup character 0x1C and tabs on.
    bool Dup();

    // ---- cursor ----

    // To the next or previous input field (in the order the host defined them), wrapping.
    void Tab();
    void Backtab();
    // To the first input field (Home); nothing when there is none.
    void MoveToFirstInputField();
    // By delta positions, wrapping around the whole screen (arrows: -1, +1, -Columns,
    // +Columns).
    void MoveCursor(int delta);
    // The rows [row, row + rowCount) of the columns [column, column + width), each without
    // its trailing blanks, joined by BlockRowSeparator; non-display contents read as blanks.
    // ArgumentOutOfRangeError for a negative count or width, or a block off the screen.
    QString ReadScreenBlock(int row, int column, int rowCount, int width) const;
    static constexpr char16_t BlockRowSeparator = u'\n';

    // ---- the host ----

    // Applies one inbound record (unescaped, between end-of-record marks). DataStreamException
    // for a malformed record; the keyboard lock and field sets then stay as they were.
    void ProcessRecord(QByteArrayView record);
    // The answers the last records asked for, each handed out once; false with an empty record
    // when there is none.
    bool TryGetQueryReply(OutboundRecord& reply);
    bool TryGetSaveScreenResponse(OutboundRecord& response);
    // The answer to Read Screen or Read Immediate, which the host expects without an attention
    // key.
    bool TryGetImmediateReadResponse(OutboundRecord& response);

    // The record for an attention key: false with an empty record when the keyboard is locked
    // or a field check fails (check tells which; the cursor is then on that field). On success
    // the keyboard is locked and the pending read answered.
    bool TryBuildAidResponse(TerminalKey key, OutboundRecord& record, FieldCheckResult& check);
    // The first input field that fails the mandatory-enter or field-exit-required check.
    FieldCheckResult CheckMandatoryFields() const;
    // Cursor row, column and AID, then the field data the pending read asks for (when
    // sendsFieldData); no record header.
    QByteArray BuildReadResponse(TerminalKey key, bool sendsFieldData) const;
    // The field's data positions as the host receives them: 0x00 sent as blank, with trim the
    // trailing blanks cut. Unmasked: for read responses only.
    QByteArray FieldData(const ScreenField& field, bool trim) const;
    // The Reset key: insert mode off; unlocks the keyboard while a read is pending.
    void ResetKeyboard();

private:
    struct FieldExitOptions {
        uint8_t fill;
        bool adjust;
        bool sign;
    };

    // editing
    bool IsEmpty(uint8_t b) const { return b == 0x00 || b == m_blank; }
    // The input field at the cursor when the keyboard is unlocked, else null.
    ScreenFieldPtr EditableField() const;
    bool MakeRoom(const ScreenField& field, int cursor);
    void NoteTyped(const ScreenFieldPtr& field);
    bool FieldExitFamily(FieldExitOptions options);
    void ClearToEnd(const ScreenField& field, uint8_t fill);
    void RightAdjust(const ScreenField& field);
    void ApplyNegativeSign(const ScreenField& field);
    void MoveToField(bool forward);

    // host
    void AutomaticFieldExit();
    QByteArray BuildReadResponse(TerminalKey key, bool sendsFieldData, QList<HiddenRange>* hidden) const;
    void AppendModifiedFields(QByteArray& response, QList<HiddenRange>* hidden) const;
    OutboundRecord BuildImmediateReadResponse(PendingReadKind kind) const;

    ScreenBuffer m_screen;
    DataStreamProcessor m_processor;
    const uint8_t m_blank;
    FieldSet m_exitedFields;
    FieldSet m_typedFields;
    bool m_atFieldEnd = false;
    bool m_keyboardLocked = true;
    bool m_insertMode = false;
    std::optional<OutboundRecord> m_immediateReadResponse;
};

} // namespace keel
