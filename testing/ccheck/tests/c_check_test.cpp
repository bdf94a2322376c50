// The C check's own parts: the stand-in layouts, gcc failing a prototype without its
// definition or one that differs from it, and the comment stripping.

#include "testing/ccheck/c_check.h"

#include <gtest/gtest.h>

namespace {

QStringList Lines(std::initializer_list<const char*> texts)
{
    QStringList lines;
    for (const char* text : texts)
        lines.append(QString::fromLatin1(text));
    return lines;
}

} // namespace

TEST(CCheckLayouts, OneTypePerFormatWithUpperCaseMembers)
{
    // Lower-case names show the change to upper case. The field opt, 1A, becomes char OPT[1]; num,
    // 5S with 2 decimals, becomes a plain double, its digits left out. EMPTY checks that a format
    // without fields still gets its type.
    const QStringList dds = Lines({
        "     A          R sfl                       SFL",
        "     A            opt            1A  B  9  7",
        "     A            num            5S 2B 10 10",
        "     A          R EMPTY",
    });
    EXPECT_EQ(ccheck::DisplayLayouts(dds, {}),
        Lines({
            "typedef struct {",
            "    char OPT[1];",
            "    double NUM;",
            "} SFL_both_t;",
            "typedef struct {",
            "} EMPTY_both_t;",
        }));
    EXPECT_EQ(ccheck::KeyLayouts(QStringLiteral("rec"), {{QStringLiteral("k1"), 4, 0, false}}),
        Lines({"typedef struct {", "    char K1[4];", "} REC_key_t;"}));
}

TEST(CCheckCompiler, FailsAPrototypeWithoutOrUnlikeItsDefinition)
{
    // A missing compiler fails the test instead of skipping it, so the check cannot drop out
    // unnoticed.
    if (!ccheck::Available())
        FAIL() << "gcc is not installed";
    // Needs both headers: recio.h for _Rformat and, through stddef.h, NULL; lay for the type of
    // buffer. This member must pass first, so that each failure below comes from the one line
    // changed in its copy.
    const QStringList good = Lines({
        "#include <recio.h>",
        "#include \"lay\"",
        "static void r1(void);",
        "static lay_t buffer;",
        "static void r1(void)",
        "{",
        "   _Rformat(NULL, \"F\");",
        "   buffer.A = 0;",
        "}",
        "int main(void)",
        "{",
        "   r1();",
        "   return 0;",
        "}",
    });
    const QList<QPair<QString, QStringList>> headers
        = {{QStringLiteral("lay"), Lines({"typedef struct {", "    double A;", "} lay_t;"})}};
    auto result = ccheck::Check(good, headers);
    ASSERT_TRUE(result.ran);
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();

    QStringList undefined = good;
    // Index 3 is just after r1's prototype. Nothing defines r2, which gcc only warns about;
    // -Werror makes it fail.
    undefined.insert(3, QStringLiteral("static void r2(void);"));
    result = ccheck::Check(undefined, headers);
    ASSERT_TRUE(result.ran);
    EXPECT_NE(result.exitCode, 0);
    EXPECT_TRUE(result.output.contains(QStringLiteral("r2"))) << result.output.toStdString();

    QStringList unlike = good;
    // Replaces r1's prototype by one returning int while the definition returns void: conflicting
    // types, an error even without -Werror.
    unlike[2] = QStringLiteral("static int r1(void);");
    result = ccheck::Check(unlike, headers);
    ASSERT_TRUE(result.ran);
    EXPECT_NE(result.exitCode, 0);
}

TEST(CCheckComments, StripsCommentsAndKeepsCode)
{
    if (!ccheck::Available())
        FAIL() << "gcc is not installed";
    const QString text = ccheck::WithoutComments(Lines({"/* gone */ int kept; /* gone too */"}));
    // A null text means that gcc failed, which the test for the missing word below would not
    // notice.
    ASSERT_FALSE(text.isNull());
    EXPECT_TRUE(text.contains(QStringLiteral("int kept;")));
    EXPECT_FALSE(text.contains(QStringLiteral("gone")));
}
