/*
 * Checks the code page catalog and its EBCDIC codecs. The catalog must list its pages in a fixed
 * order and refuse an unknown CCSID. Each page is then compared with glibc iconv for all 256
 * bytes, decoding first and encoding the result back, and a few fixed characters pin down the
 * replacement byte and the differences between pages.
 */
#include "keel/terminal/code_page_catalog.h"

#include "platform/errors.h"

#include <gtest/gtest.h>

#include <iconv.h>

using namespace keel;

namespace {

// Decodes one byte with glibc iconv, the reference for the compiled tables.
char16_t IconvDecode(iconv_t cd, uint8_t byte)
{
    char in[1] = {char(byte)};
    char out[4] = {};
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    // With null buffers iconv resets the conversion state, so nothing from an earlier byte affects
    // this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // On failure the result is 0xFFFF, a Unicode noncharacter that cannot pass for a real decoded
    // character.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
        return 0xFFFF;
    // UTF-16BE puts the high byte first: in CCSID 37, 0xC1 gives the bytes 00 41, joined to
    // 0x0041, 'A'.
    return char16_t((uint8_t(out[0]) << 8) | uint8_t(out[1]));
}

} // namespace

TEST(CodePageCatalog, ListsTheSevenPagesInOrder)
{
    QList<int> ccsids;
    for (const auto& info : CodePageCatalog::All())
        ccsids.append(info.Ccsid());
    EXPECT_EQ(ccsids, (QList<int>{37, 284, 285, 297, 500, 1140, 1145}));
    EXPECT_EQ(CodePageCatalog::TryGet(1047), nullptr);
    EXPECT_THROW(CodePageCatalog::Get(1047), platform::ArgumentOutOfRangeError);
    // Compares addresses: two calls must return the same codec object, not two equal ones.
    EXPECT_EQ(&CodePageCatalog::Get(285), &CodePageCatalog::Get(285));
    EXPECT_EQ(CodePageCatalog::Default().Ccsid(), 37);
}

TEST(EbcdicCodec, EveryByteOfEveryPageMatchesIconvBothWays)
{
    const std::pair<int, const char*> pages[] = {{37, "IBM037"}, {284, "IBM284"}, {285, "IBM285"}, {297, "IBM297"},
        {500, "IBM500"}, {1140, "IBM1140"}, {1145, "IBM1145"}};
    for (const auto& [ccsid, name] : pages) {
        iconv_t decoder = iconv_open("UTF-16BE", name);
        ASSERT_NE(decoder, iconv_t(-1)) << name;
        const EbcdicCodec& codec = CodePageCatalog::Get(ccsid);
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not
        // end.
        for (int b = 0; b < 256; ++b) {
            const char16_t expected = IconvDecode(decoder, uint8_t(b));
            ASSERT_EQ(codec.DecodeByte(uint8_t(b)).unicode(), expected) << name << " byte " << b;
            // Each page is a permutation of 256 characters, so encoding gives the byte back.
            ASSERT_EQ(codec.EncodeChar(QChar(expected)), b) << name << " byte " << b;
        }
        iconv_close(decoder);
    }
}

TEST(EbcdicCodec, KnownCharacters)
{
    const EbcdicCodec& us = CodePageCatalog::Get(37);
    EXPECT_EQ(us.DecodeByte(0xC1), QChar(u'A'));
    EXPECT_EQ(us.EncodeChar(u'A'), 0xC1);
    EXPECT_EQ(us.EncodeChar(u' '), 0x40);
    EXPECT_EQ(us.EncodeChar(QChar(0x4E2D)), EbcdicCodec::Replacement); // a CJK ideograph
    EXPECT_FALSE(us.CanEncode(QChar(0x4E2D)));
    // The euro sign has no place in page 37 but sits at 0x9F in page 1140.
    EXPECT_EQ(us.EncodeChar(QChar(0x20AC)), EbcdicCodec::Replacement);
    EXPECT_EQ(CodePageCatalog::Get(1140).EncodeChar(QChar(0x20AC)), 0x9F);
    EXPECT_EQ(CodePageCatalog::Get(285).EncodeChar(QChar(0x00A3)), 0x5B);
}
