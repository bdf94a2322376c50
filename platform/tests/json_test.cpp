/*
 * Pins the layout of written JSON, the strictness of the parser, and typed readers that return an
 * optional for absent values but throw for wrong ones.
 */
#include "platform/errors.h"
#include "platform/json.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Json, WritesDeclaredOrderWithTwoSpaceIndent)
{
    Json object;
    object["zeta"] = 1;
    object["alpha"] = QStringLiteral("ä");
    // Keys stay in insertion order, so zeta precedes alpha, and ä is written as its two UTF-8
    // bytes, not as an escape.
    EXPECT_EQ(DumpJson(object), QByteArray("{\n  \"zeta\": 1,\n  \"alpha\": \"\xC3\xA4\"\n}"));
}

TEST(Json, StrictReadersRefuseWrongKindsAndRanges)
{
    const Json object = ParseJson(R"({"s": "text", "n": 5, "big": 4294967296, "b": true, "nul": null, "f": 2.5})");
    EXPECT_EQ(ReadString(object, "s"), QStringLiteral("text"));
    EXPECT_EQ(ReadInt32(object, "n"), 5);
    EXPECT_EQ(ReadInt64(object, "big"), 4294967296LL);
    EXPECT_EQ(ReadBool(object, "b"), true);
    // Null and a missing key read alike.
    EXPECT_EQ(ReadString(object, "nul"), std::nullopt);
    EXPECT_EQ(ReadString(object, "missing"), std::nullopt);
    EXPECT_THROW(ReadInt32(object, "s"), FormatError);
    // 4294967296 is 2 to the 32nd: fine for ReadInt64, refused here instead of wrapping to 0.
    EXPECT_THROW(ReadInt32(object, "big"), FormatError);
    EXPECT_THROW(ReadInt32(object, "f"), FormatError);
    EXPECT_THROW(ReadString(object, "n"), FormatError);
    EXPECT_THROW(ReadBool(object, "n"), FormatError);
}

TEST(Json, MalformedTextIsAFormatError)
{
    for (const char* bad : {"{", "{\"a\": 1,}", "// comment\n{}", "", "{\"a\": 1} trailing"})
        EXPECT_THROW(ParseJson(QByteArray(bad)), FormatError) << bad;
}
