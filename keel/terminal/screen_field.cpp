/*
 * Checks a field's geometry on construction, then derives its sign position, changes its MDT bit
 * and cuts it to the buffer.
 */
#include "keel/terminal/screen_field.h"

#include "platform/errors.h"

#include <algorithm>
#include <limits>

namespace keel {

ScreenField::ScreenField(
    int attributePosition, int length, DisplayAttribute attribute, std::optional<FieldFormatWord> format)
    : m_attributePosition(attributePosition)
    , m_length(length)
    , m_attribute(attribute)
    , m_format(format)
{
    // Comes before the end check, whose subtraction could overflow for a negative position.
    if (attributePosition < 0)
        throw platform::ArgumentOutOfRangeError(
            QStringLiteral("attributePosition"), QString::number(attributePosition));
    if (length < 0)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("length"), QString::number(length));
    // DataStart + Length must stay a valid offset computation.
    if (length > std::numeric_limits<int>::max() - 1 - attributePosition)
        throw platform::ArgumentOutOfRangeError(QStringLiteral("length"), QString::number(length));
}

std::optional<int> ScreenField::SignPosition() const
{
    // Attribute at 10 and length 5 give positions 11 to 15, with the sign at 15.
    if (IsSignedNumeric() && m_length > 0)
        return m_attributePosition + m_length;
    return std::nullopt;
}

void ScreenField::SetModified(bool modified)
{
    if (m_format)
        m_format = m_format->WithModified(modified);
}

void ScreenField::ClampToBuffer(int cellCount)
{
    // With 1920 cells, an attribute at 1910 and length 20 leave 9, ending at 1919; an attribute at
    // 1919 leaves 0.
    m_length = std::clamp(cellCount - 1 - m_attributePosition, 0, m_length);
}

} // namespace keel
