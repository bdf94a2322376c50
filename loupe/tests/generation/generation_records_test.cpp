/*
 * Checks the values that the generation records derive from what they are built with: widths,
 * captions and prompts of a field, lookup and keys of a table, text of a member, accessors of a
 * result. The records are built directly and no generator runs, so a failure points at the record
 * itself.
 */
#include "generation_fixtures.h"

#include "loupe/generation/generation_records.h"
#include "loupe/generation/generation_result.h"

#include <gtest/gtest.h>

using fixtures::Field;
using loupe::GeneratedMember;
using loupe::GeneratedMemberKind;
using loupe::GenerationField;
using loupe::GenerationResult;

// Separators count the groups of three before the decimals: 9,2 has 7 such digits and gives 2.
// Editing with decimals takes the display width, the separators and one more, 10 + 2 + 1 = 13. A
// key gets no edit text and stays at its 9 digits.
TEST(GenerationField, WidthsAndEditTexts)
{
    const struct {
        const char* what;
        GenerationField field;
        int display;
        int separators;
        int edited;
        QString edit;
    } cases[] = {
        {"9,2", Field("AMOUNT", 9, 2, true), 10, 2, 13, GenerationField::DecimalEditText()},
        {"9,2 key", Field("AMOUNT", 9, 2, true, true), 10, 2, 9, QString()},
        {"5,0", Field("COUNT", 5, 0, true), 5, 1, 5, GenerationField::WholeNumberEditText()},
        {"1,1", Field("RATE", 1, 1, true), 2, 0, 3, GenerationField::DecimalEditText()},
        {"character", Field("NAME", 30, 0, false), 30, 9, 30, QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.field.DisplayWidth(), c.display) << c.what;
        EXPECT_EQ(c.field.SeparatorCount(), c.separators) << c.what;
        EXPECT_EQ(c.field.EditedWidth(), c.edited) << c.what;
        // A null edit text in the table stands for a field that is not edited.
        EXPECT_EQ(c.field.EditText(), c.edit.isNull() ? QStringLiteral("") : c.edit) << c.what;
    }
    EXPECT_NE(GenerationField::DecimalEditText(), GenerationField::WholeNumberEditText());
    EXPECT_EQ(GenerationField::DecimalEditText().size(), 1);
    EXPECT_EQ(GenerationField::WholeNumberEditText().size(), 1);
}

TEST(GenerationField, CaptionsAndPrompts)
{
    // The first text wins, then the second, then the field name; a text of blanks counts as
    // missing.
    EXPECT_EQ(Field("CUSNO", 5, 0, true, false, "   ", "").Caption(), QStringLiteral("CUSNO"));
    EXPECT_EQ(Field("CUSNO", 5, 0, true, false, "", "Number").Caption(), QStringLiteral("Number"));
    // A run of blanks, tabs and line ends becomes one blank, and the ends are trimmed.
    EXPECT_EQ(Field("CUSNO", 5, 0, true, false, " Customer \r\n\t number ", "x").Caption(),
        QStringLiteral("Customer number"));
    EXPECT_EQ(GenerationField::CleanText(QString()), QStringLiteral(""));

    const GenerationField name = Field("CUSNAM", 30, 0, false, false, "Names");
    const QString colon = QString(GenerationField::PromptCharacter());
    // The label is filled to 12 with dots and blanks or cut to the width, and the prompt character
    // comes on top, so the text is one longer than asked. Zero and negative widths leave that
    // character alone.
    EXPECT_EQ(name.PromptText(12), QStringLiteral("Names . . . ") + colon);
    EXPECT_EQ(name.PromptText(12).size(), 13);
    EXPECT_EQ(name.PromptText(3), QStringLiteral("Nam") + colon);
    EXPECT_EQ(name.PromptText(0), colon);
    EXPECT_EQ(name.PromptText(-4), colon);
}

TEST(GenerationTable, FindsFieldsByNormalisedNameAndListsKeys)
{
    const auto table = fixtures::CustomerTable();
    // The name is trimmed and upper-cased before the search.
    ASSERT_TRUE(table.FindField(QStringLiteral("  cusnam ")));
    EXPECT_EQ(table.FindField(QStringLiteral("  cusnam "))->Name(), QStringLiteral("CUSNAM"));
    EXPECT_FALSE(table.FindField(QStringLiteral("CUSXXX")));
    EXPECT_EQ(table.KeyFields().size(), 1);
    EXPECT_EQ(table.QualifiedName(), QStringLiteral("SALESLIB/CUSTMAST"));
    // Keys follow from the current fields, so replacing them drops the old key.
    EXPECT_TRUE(table.WithFields({Field("A", 1, 0, false)}).KeyFields().isEmpty());
}

TEST(GeneratedMember, TextAndQualifiedNameAndResultAccessors)
{
    const GeneratedMember member(QStringLiteral("LIB"), QStringLiteral("QDDSSRC"), QStringLiteral("MBR"),
        QStringLiteral("DSPF"), {QStringLiteral("a"), QStringLiteral("b")}, GeneratedMemberKind::DisplayFile,
        QStringLiteral("Text"));
    // Lines are joined with a newline between them and none after the last.
    EXPECT_EQ(member.Text(), QStringLiteral("a\nb"));
    EXPECT_EQ(member.QualifiedName(),
        loupe::QualifiedObjectName(
            QStringLiteral("LIB"), QStringLiteral("QDDSSRC"), QStringLiteral("MBR"), QStringLiteral("DSPF")));

    // A result without issues succeeds even with a display file alone; the other two accessors
    // then come back empty.
    const GenerationResult success({}, {member}, nullptr);
    EXPECT_TRUE(success.Succeeded());
    EXPECT_EQ(success.FirstIssue(), platform::LocalizedMessage::Empty());
    EXPECT_EQ(success.DisplayFileMember(), member);
    EXPECT_FALSE(success.CompanionMember());
    EXPECT_FALSE(success.ProgramMember());
}
