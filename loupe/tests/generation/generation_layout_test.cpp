// The screen of a generation and the print line of its companion: columns, rows and positions
// as numbers, and the problems each reports.

#include "generation_fixtures.h"

#include "loupe/generation/generation_context.h"
#include "loupe/generation/record_layout.h"
#include "platform/errors.h"

#include <gtest/gtest.h>

using fixtures::Field;
using loupe::GenerationContext;
using loupe::GenerationField;
using loupe::GenerationRequest;
using loupe::GenerationTable;
using loupe::RecordLayout;
using platform::LocalizedMessage;

namespace {

// A request over the given fields, the first being the key, listing and detailing as asked.
GenerationRequest Over(const QList<GenerationField>& fields, const QStringList& list, const QStringList& detail)
{
    // Only the table and the two name lists are replaced; everything else in the request comes
    // from CustomerRequest for FreeRpg.
    return fixtures::CustomerRequest(loupe::GenerationOption::FreeRpg)
        .WithTable(GenerationTable(QStringLiteral("LIB"), QStringLiteral("FILE"), QStringLiteral("REC"), fields))
        .WithListFieldNames(list)
        .WithDetailFieldNames(detail);
}

} // namespace

// The first column starts at 11, and the next one starts after two blanks: K takes 11 to 20, B 23
// to 32 and C 35 to 79.
TEST(GenerationContext, ListColumnsAndTheirLimit)
{
    const auto context = GenerationContext::Build(Over(
        {Field("K", 10, 0, false, true), Field("B", 10, 0, false), Field("C", 45, 0, false), Field("D", 3, 0, false)},
        {"K", "B", "C", "D"}, {"K"}));
    // The count has to hold before the lines below index the list, so a mismatch ends the test
    // here.
    ASSERT_EQ(context.ListColumns().size(), 3);
    EXPECT_EQ(context.ListColumns()[0].Column(), 11);
    EXPECT_EQ(context.ListColumns()[0].EndColumn(), 20);
    EXPECT_EQ(context.ListColumns()[1].Column(), 23);
    EXPECT_EQ(context.ListColumns()[2].EndColumn(), 79);
    // D would end in column 84: reported, and left out.
    EXPECT_EQ(context.Issues(),
        QList<LocalizedMessage>{
            LocalizedMessage::Create(QStringLiteral("Generation.ListFieldTooWide"), {QStringLiteral("D"), 3, 82, 80})});
}

// The input column is the longest caption plus 6, a caption counting for at most 30. It moves left
// until the widest field ends in column 80, but not below 7. A caption of 12 gives 18 and one of
// 40 gives 36; a field of 70 pulls it to 80 - 70 + 1 = 11, and one of 76 would need 5 and gets 7.
TEST(GenerationContext, DetailInputColumns)
{
    const QString caption12 = QStringLiteral("Twelve chars");
    const QString caption40 = QString(40, u'c');
    const struct {
        const char* why;
        int widest;
        QString caption;
        int input;
    } cases[] = {
        {"caption of 12, widest 10", 10, caption12, 18},
        {"caption of 40 counts 30", 10, caption40, 36},
        {"widest 70", 70, caption40, 11},
        {"widest 76", 76, caption40, 7},
    };
    for (const auto& c : cases) {
        // The caption sits on K and the width on W, so the result has to combine the longest
        // caption and the widest field across the list.
        const QList<GenerationField> fields = {GenerationField(QStringLiteral("K"), 4, 0, false, true, c.caption, {}),
            GenerationField(QStringLiteral("W"), c.widest, 0, false, false, {}, {})};
        const auto [input, label] = GenerationContext::DetailColumns(fields);
        EXPECT_EQ(input, c.input) << c.why;
        // The label column stays 6 below the input column: 18 gives 12, and the floor of 7 gives
        // 1.
        EXPECT_EQ(label, c.input - 6) << c.why;
    }
    EXPECT_EQ(GenerationContext::DetailColumns({}), std::make_pair(7, 1));

    // The 76-wide field does not fit from column 7 and is reported; the next field takes its row.
    const auto context = GenerationContext::Build(Over(
        {Field("K", 4, 0, false, true), Field("W", 76, 0, false), Field("N", 5, 0, false)}, {"K"}, {"K", "W", "N"}));
    EXPECT_EQ(context.DetailInputColumn(), 7);
    // The last two arguments are the input column 7 and the 74 columns from there to 80; W needs
    // 76.
    EXPECT_EQ(context.Issues(),
        QList<LocalizedMessage>{LocalizedMessage::Create(
            QStringLiteral("Generation.DetailFieldTooWide"), {QStringLiteral("W"), 76, 7, 74})});
    ASSERT_EQ(context.DetailLines().size(), 2);
    // Rows start at 8, so N follows K directly on 9 and W leaves no gap.
    EXPECT_EQ(context.DetailLines()[1].Row(), 9);
}

// Rows 8 to 20 give room for 13 fields. K and F1 to F12 fill them, F12 on row 20, and F13 is
// reported and left out.
TEST(GenerationContext, ThirteenDetailRows)
{
    QList<GenerationField> fields = {Field("K", 4, 0, false, true)};
    QStringList detail = {QStringLiteral("K")};
    for (int i = 1; i < 14; ++i) {
        fields.append(GenerationField(QStringLiteral("F%1").arg(i), 5, 0, false, false, {}, {}));
        detail.append(QStringLiteral("F%1").arg(i));
    }
    const auto context = GenerationContext::Build(Over(fields, {QStringLiteral("K")}, detail));
    EXPECT_EQ(context.DetailLines().size(), 13);
    EXPECT_EQ(context.DetailLines().last().Row(), 20);
    EXPECT_EQ(context.Issues(),
        QList<LocalizedMessage>{LocalizedMessage::Create(
            QStringLiteral("Generation.TooManyDetailFields"), {QStringLiteral("F13"), 13, 8, 20})});
    EXPECT_EQ(context.DetailCapacity(), 13);
}

// A takes columns 11 to 15 and B 18 to 21, which puts N in 24. The caption of N has 26 characters
// over a field of 3; nothing follows it in the row, so it is kept whole.
TEST(GenerationContext, KeyEntriesAndTheHeading)
{
    const QList<GenerationField> fields = {Field("A", 5, 0, false, true, "Alpha"), Field("B", 4, 0, true, true, "Beta"),
        Field("N", 3, 0, false, false, "Name longer than its field")};
    auto context = GenerationContext::Build(Over(fields, {"A", "B", "N"}, {"A", "B"}));
    ASSERT_EQ(context.KeyEntries().size(), 2);
    EXPECT_EQ(context.KeyEntries()[0].Name(), GenerationContext::KeyEntryPrefix() + u'1');
    EXPECT_EQ(context.KeyEntries()[1].Name(), GenerationContext::KeyEntryPrefix() + u'2');
    // A key entry stands in the list column of its key field, here B in 18.
    EXPECT_EQ(context.KeyEntries()[1].Column(), 18);
    EXPECT_TRUE(context.HasKeyFields());
    // Key columns carry no caption; the last caption runs to column 80.
    EXPECT_EQ(context.HeadingText(),
        QStringLiteral(" ") + GenerationContext::HeadingLabel() + QString(19, u' ')
            + QStringLiteral("Name longer than its field"));

    // A key that did not fit, or a field named like an entry, leaves no entries.
    const auto wide = GenerationContext::Build(
        Over({Field("A", 5, 0, false, true), Field("W", 70, 0, false), Field("B", 4, 0, true, true)}, {"A", "W", "B"},
            {"A", "B"}));
    // W would run from 18 to 87, past column 80, and the key B behind it gets no column. A has
    // one, but a partial key is not enough for entries.
    EXPECT_FALSE(wide.HasKeyFields());
    const auto clash
        = GenerationContext::Build(Over({Field("A", 5, 0, false, true), Field("KY1", 4, 0, false)}, {"A"}, {"A"}));
    // KY1 is neither listed nor detailed; being in the table is enough for the clash.
    EXPECT_TRUE(clash.KeyEntries().isEmpty());
}

// S takes columns 11 to 18 and K starts at 21, so the caption of S has to stop by 19. Its 14
// characters are cut to the 8 of "Customer".
TEST(GenerationContext, AHeadingCaptionEndsTwoColumnsBeforeAKeyColumn)
{
    // The key's input field on the heading row takes column 22 for its attribute.
    const auto context = GenerationContext::Build(Over(
        {Field("K", 5, 0, false, true, "Key"), Field("S", 8, 0, true, false, "Customer since")}, {"S", "K"}, {"K"}));
    ASSERT_EQ(context.KeyEntries().size(), 1);
    EXPECT_EQ(context.KeyEntries()[0].Column(), 21);
    // The text from column 11 to the end is compared, so this also shows that the key K adds no
    // caption.
    EXPECT_EQ(context.HeadingText().mid(10), QStringLiteral("Customer"));
    EXPECT_LE(context.HeadingText().size(), 19);
}

TEST(GenerationContext, HeadingSegmentsAndPlacedTexts)
{
    QString heading = QStringLiteral(" Opt       a b      c");
    // Columns count from 1. The single blank stays inside "a b", while the runs of seven and six
    // blanks separate segments.
    const auto segments = GenerationContext::SplitHeading(heading);
    ASSERT_EQ(segments.size(), 3);
    EXPECT_EQ(segments[0], (loupe::HeadingSegment{2, QStringLiteral("Opt")}));
    EXPECT_EQ(segments[1], (loupe::HeadingSegment{12, QStringLiteral("a b")}));
    EXPECT_EQ(segments[2], (loupe::HeadingSegment{21, QStringLiteral("c")}));

    // Right-aligned text ends in column 80: 80 - 10 + 1 = 71. Centred text of 20 leaves 60 blanks,
    // 30 of them in front, so it starts in 31. Texts too long for this start in column 2, not in 1
    // or below.
    EXPECT_EQ(GenerationContext::RightAlignColumn(QString(10, u'x')), 71);
    EXPECT_EQ(GenerationContext::RightAlignColumn(QString(85, u'x')), 2);
    EXPECT_EQ(GenerationContext::CenterColumn(QString(20, u'x')), 31);
    EXPECT_EQ(GenerationContext::CenterColumn(QString(79, u'x')), 2);
}

TEST(RecordLayout, PositionsHeadingAndProblems)
{
    const QList<GenerationField> widths
        = {Field("A", 10, 0, false, true), Field("B", 20, 0, false), Field("C", 5, 0, false)};
    // The print line starts at position 1 and keeps two blanks between fields: 1 to 10, 13 to 32,
    // 35 to 39.
    auto layout = RecordLayout::Build(Over(widths, {"A", "B", "C"}, {"A"}));
    ASSERT_EQ(layout.Slots().size(), 3);
    EXPECT_EQ(layout.Slots()[0].Position(), 1);
    EXPECT_EQ(layout.Slots()[1].Position(), 13);
    EXPECT_EQ(layout.Slots()[2].Position(), 35);
    EXPECT_TRUE(layout.IsValid());

    // A numeric caption of 4 over a field of 10 at position 13 starts at 19.
    const QList<GenerationField> numeric = {Field("A", 10, 0, false, true), Field("N", 10, 0, true, false, "Rate")};
    layout = RecordLayout::Build(Over(numeric, {"A", "N"}, {"A"}));
    // N ends in position 22 and its caption ends there too; indexOf counts from 0, so position 19
    // is index 18.
    EXPECT_EQ(layout.HeadingText().indexOf(QStringLiteral("Rate")), 18);

    // Ending in 133: reported with its width, position and 132; the next one too.
    const QList<GenerationField> wide
        = {Field("A", 120, 0, false, true), Field("B", 11, 0, false), Field("C", 2, 0, false)};
    // B would take 123 to 133. The position moves on past it although it gets no slot, so C is
    // tried at 123 + 11 + 2 = 136 and fails as well.
    layout = RecordLayout::Build(Over(wide, {"A", "B", "C"}, {"A"}));
    EXPECT_EQ(layout.Issues(),
        (QList<LocalizedMessage>{LocalizedMessage::Create(QStringLiteral("Generation.PrintFieldTooWide"),
                                     {QStringLiteral("B"), 11, 123, 132}),
            LocalizedMessage::Create(
                QStringLiteral("Generation.PrintFieldTooWide"), {QStringLiteral("C"), 2, 136, 132})}));
    EXPECT_EQ(layout.Slots().size(), 1);

    // The reserved name makes the layout invalid even when everything fits.
    const QList<GenerationField> reserved = {Field("A", 5, 0, false, true), Field("TCNT", 5, 0, false)};
    ASSERT_EQ(RecordLayout::ReservedName(), QStringLiteral("TCNT"));
    // Only A is listed, so the reserved name is looked for among the fields of the table and not
    // just those printed.
    layout = RecordLayout::Build(Over(reserved, {"A"}, {"A"}));
    EXPECT_EQ(layout.Issues(),
        QList<LocalizedMessage>{LocalizedMessage::Create(
            QStringLiteral("Generation.ReservedName"), {QStringLiteral("TCNT"), QStringLiteral("LIB/FILE")})});

    EXPECT_EQ(RecordLayout::Build(Over(reserved, {}, {"A"})).Width(), 0);
    // Text is cut at 102 characters, well before the 132 of the line, and a null string throws.
    EXPECT_EQ(RecordLayout::ClipText(QString(103, u'x')).size(), 102);
    EXPECT_THROW(RecordLayout::ClipText(QString()), platform::ArgumentNullError);
}

TEST(RecordLayout, CaptionsStopBeforeTheNextField)
{
    const QList<GenerationField> fields
        = {GenerationField(QStringLiteral("A"), 3, 0, false, true, QStringLiteral("A caption too long"), {}),
            GenerationField(QStringLiteral("B"), 3, 0, false, false, QString(140, u'b'), {})};
    // A ends in 3 and B starts in 6, so the caption of A may use the two blanks between them but
    // stops at 5. The caption of B then fills 6 to 132, which is 127 characters.
    const auto layout = RecordLayout::Build(Over(fields, {"A", "B"}, {"A"}));
    EXPECT_EQ(layout.HeadingText(), QStringLiteral("A cap") + QString(127, u'b'));
    // The fields themselves end in position 8, so this width comes from the heading.
    EXPECT_EQ(layout.Width(), 132);
}
