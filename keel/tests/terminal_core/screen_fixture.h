#pragma once
// A 24x80 screen in CCSID 37 with helpers that place bytes the way the host's orders do.

#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/screen_buffer.h"

#include <optional>

namespace keel::testing {

inline constexpr FieldFormatWord InputFfw{0x40, 0x00};
inline constexpr FieldFormatWord SignedFfw{0x47, 0x00};

class ScreenFixture {
public:
    explicit ScreenFixture(ScreenSize size = ScreenSize::Standard())
        : screen(size, CodePageCatalog::Get(37))
    {
    }

    const EbcdicCodec& Codec() const { return screen.Codec(); }

    // Writes the attribute byte at the offset and defines the field there, as a start-of-field
    // order does.
    ScreenFieldPtr Field(
        int attributePosition, int length, uint8_t attribute, std::optional<FieldFormatWord> format = InputFfw)
    {
        screen.SetByte(attributePosition, attribute);
        auto field = std::make_shared<ScreenField>(attributePosition, length, DisplayAttribute(attribute), format);
        screen.AddField(field);
        return field;
    }

    // Encodes the text into the buffer from the offset on.
    void Text(int offset, const QString& text)
    {
        for (QChar c : text)
            screen.SetByte(offset++, Codec().EncodeChar(c));
    }

    QByteArray Encoded(const QString& text) const
    {
        QByteArray bytes;
        for (QChar c : text)
            bytes.append(char(Codec().EncodeChar(c)));
        return bytes;
    }

    ScreenBuffer screen;
};

} // namespace keel::testing
