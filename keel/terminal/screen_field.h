#pragma once
// One field the host defined on the screen with a start-of-field order: where its attribute
// byte stands, how long it is, its display attribute and, for fields defined with one, its
// field format word. Fields have identity (the emulator keeps sets of them), so they are
// shared by pointer and never copied; only the MDT bit changes after creation.
//
// A field's positions are DataStart to AttributePosition + Length; the attribute position is
// not part of the field. The screen buffer cuts a field that would run past its end down to
// the last position when the field is added (ScreenBuffer::AddField).

#include "keel/terminal/display_attribute.h"
#include "keel/terminal/field_format_word.h"
#include "keel/terminal/terminal_core_export.h"

#include <memory>
#include <optional>

namespace keel {

class ScreenBuffer;

class KEEL_TERMINAL_CORE_EXPORT ScreenField {
public:
    // ArgumentOutOfRangeError for a negative attribute position or length, or a field whose
    // end lies beyond the range of offsets.
    ScreenField(int attributePosition, int length, DisplayAttribute attribute,
        std::optional<FieldFormatWord> format = std::nullopt);
    ScreenField(const ScreenField&) = delete;
    ScreenField& operator=(const ScreenField&) = delete;

    int AttributePosition() const { return m_attributePosition; }
    // The length from the host's start-of-field order (cut at the end of the buffer once added).
    int Length() const { return m_length; }
    DisplayAttribute Attribute() const { return m_attribute; }
    // Absent for output-only fields.
    const std::optional<FieldFormatWord>& Format() const { return m_format; }

    int DataStart() const { return m_attributePosition + 1; }
    // Length, less the sign position of a signed-numeric field, which is not typed into.
    int DataLength() const { return IsSignedNumeric() && m_length > 0 ? m_length - 1 : m_length; }
    // The last position of a signed-numeric field, which holds the sign.
    std::optional<int> SignPosition() const;
    bool IsInput() const { return m_format && !m_format->Bypass(); }
    bool IsProtected() const { return !IsInput(); }
    bool IsModified() const { return m_format && m_format->Modified(); }
    // Has an FFW whose shift is signed numeric.
    bool IsSignedNumeric() const { return m_format && m_format->SignedNumeric(); }

    // DataStart <= offset < DataStart + Length.
    bool Contains(int offset) const { return offset >= DataStart() && offset - DataStart() < m_length; }

    // Sets or clears the MDT bit of the FFW; a field without an FFW is left unchanged.
    void SetModified(bool modified);

private:
    friend class ScreenBuffer;
    // Cuts the field so that its last position is inside a buffer of cellCount positions.
    void ClampToBuffer(int cellCount);

    int m_attributePosition;
    int m_length;
    DisplayAttribute m_attribute;
    std::optional<FieldFormatWord> m_format;
};

using ScreenFieldPtr = std::shared_ptr<ScreenField>;

} // namespace keel
