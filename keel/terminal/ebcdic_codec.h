#pragma once
// One EBCDIC code page: a 256-entry decode table and its inverse. Immutable and shared by
// every session that uses the code page.

#include "keel/terminal/terminal_core_export.h"
#include <QChar>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>

namespace keel {

class KEEL_TERMINAL_CORE_EXPORT EbcdicCodec {
public:
    // The question mark of these code pages, sent for a character the page cannot hold.
    static constexpr uint8_t Replacement = 0x6F;

    EbcdicCodec(int ccsid, QString name, const std::array<char16_t, 256>& decodeTable);

    int Ccsid() const { return m_ccsid; }
    const QString& Name() const { return m_name; }

    QChar DecodeByte(uint8_t b) const { return QChar(m_decode[b]); }
    // The byte of the character, or Replacement when the page has none.
    uint8_t EncodeChar(QChar c) const;
    bool CanEncode(QChar c) const;

private:
    int m_ccsid;
    QString m_name;
    std::array<char16_t, 256> m_decode;
    QHash<char16_t, uint8_t> m_encode;
};

} // namespace keel
