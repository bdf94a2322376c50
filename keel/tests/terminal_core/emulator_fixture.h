#pragma once
// An emulator over a 24x80 screen in CCSID 37 with its keyboard unlocked (as while a read is
// pending), and helpers that define fields the way a start-of-field order does and show the
// bytes of a field as hexadecimal.

#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/terminal_emulator.h"

#include <QByteArray>

#include <optional>

namespace keel::testing {

// Field format words: first byte 0x40 (an FFW) with the shift, second byte with the flags.
constexpr FieldFormatWord Ffw(uint8_t first, uint8_t second = 0x00)
{
    return {uint8_t(0x40 | first), second};
}

inline QByteArray Hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

inline std::string ToHex(QByteArrayView bytes)
{
    return bytes.toByteArray().toHex(' ').toUpper().toStdString();
}

class EmulatorFixture {
public:
    explicit EmulatorFixture(int ccsid = 37)
        : emulator(ScreenSize::Standard(), CodePageCatalog::Get(ccsid))
    {
        emulator.SetKeyboardLocked(false);
    }

    ScreenBuffer& Screen() { return emulator.Screen(); }
    int At(int row, int column) const { return emulator.Screen().Size().ToOffset(row, column); }

    // A field whose first data position is at the row and column; attribute 0x24 (underline)
    // or 0x27 (non-display) when hidden.
    ScreenFieldPtr Field(
        int row, int column, int length, std::optional<FieldFormatWord> format = Ffw(0x00), bool hidden = false)
    {
        const int attributePosition = At(row, column) - 1;
        const uint8_t attribute = hidden ? 0x27 : 0x24;
        Screen().SetByte(attributePosition, attribute);
        auto field = std::make_shared<ScreenField>(attributePosition, length, DisplayAttribute(attribute), format);
        Screen().AddField(field);
        return field;
    }

    // The cursor on the field's first data position plus index.
    void CursorIn(const ScreenField& field, int index = 0) { emulator.SetCursorPosition(field.DataStart() + index); }

    // The field's positions (its full length, a sign position included) as stored.
    std::string Bytes(const ScreenField& field)
    {
        QByteArray bytes;
        for (int i = 0; i < field.Length(); ++i)
            bytes.append(char(Screen().GetByte(field.DataStart() + i)));
        return ToHex(bytes);
    }

    QByteArray Encoded(const QString& text) const
    {
        QByteArray bytes;
        for (QChar c : text)
            bytes.append(char(emulator.Screen().Codec().EncodeChar(c)));
        return bytes;
    }

    TerminalEmulator emulator;
};

} // namespace keel::testing
