#include "keel/terminal/ebcdic_codec.h"

namespace keel {

EbcdicCodec::EbcdicCodec(int ccsid, QString name, const std::array<char16_t, 256>& decodeTable)
    : m_ccsid(ccsid)
    , m_name(std::move(name))
    , m_decode(decodeTable)
{
    m_encode.reserve(256);
    // Ascending order: when two bytes decode to one character, the higher byte wins.
    for (int b = 0; b < 256; ++b)
        m_encode.insert(m_decode[size_t(b)], uint8_t(b));
}

uint8_t EbcdicCodec::EncodeChar(QChar c) const
{
    return m_encode.value(c.unicode(), Replacement);
}

bool EbcdicCodec::CanEncode(QChar c) const
{
    return m_encode.contains(c.unicode());
}

} // namespace keel
