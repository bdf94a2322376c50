/*
 * Turns a checked record layout into the DDS source of a printer file, returned as a list of lines
 * in source order. Build writes a comment header with the CRTPRTF command, then the heading
 * record, the detail record with one reference field per layout slot, and the total record with
 * the count. DdsSourceLines places each piece in its columns, while the small keyword helpers
 * supply the spacing, skipping and editing. Nothing is kept between calls; the order in which
 * Build appends is the order of the source.
 */
#include "loupe/generation/companion_member_builder.h"

#include "loupe/ai/message_exception.h"
#include "loupe/generation/dds_source_lines.h"
#include "loupe/generation/generation_texts.h"
#include "loupe/generation/source_line_cut_error.h"

namespace loupe {
namespace {

using namespace GenerationTexts;
using Dds = DdsSourceLines;

constexpr FixedText ListingOver{"Listing over ", 13};
constexpr FixedText PrintedOn{"The program prints the listing on key ", 38};
constexpr FixedText CreateFile{"  CRTPRTF FILE(", 15};
constexpr FixedText Continued{") +", 3};
constexpr FixedText FromSource{"          SRCFILE(", 18};
constexpr FixedText Between{") ", 2};
constexpr FixedText SourceMember{"SRCMBR(", 7};
constexpr FixedText PageSize{"          PAGESIZE(", 19};
constexpr FixedText Overflow{"OVRFLW(", 7};
constexpr FixedText PitchRest{") CPI(10)", 9};
constexpr FixedText NewPageAt{"A new page starts once the line counter is ", 43};
constexpr FixedText OrHigher{" or higher.", 11};
constexpr FixedText ShowsListFields{"The listing shows the list fields of a screen, in a row", 55};
constexpr FixedText CreateFirst{"Make the print file with the command above before using it.", 59};
constexpr FixedText HeadingComment{"Heading record: new page with title and captions", 48};
constexpr FixedText DateText{"Date: ", 6};
constexpr FixedText DateKeyword{"DATE EDTCDE(Y)", 14};
constexpr FixedText PageText{"Page no", 7};
constexpr FixedText PageKeyword{"PAGNBR EDTCDE(Z)", 16};
constexpr FixedText ForFile{"For file ", 9};
constexpr FixedText TimeText{"Time:", 5};
constexpr FixedText TimeKeyword{"TIME", 4};
constexpr FixedText DetailComment{"Detail record: one line per record", 34};
constexpr FixedText TotalComment{"Total record: the count", 23};
constexpr FixedText TotalLabel{"Total records . . :", 19};
constexpr FixedText CountKeyword{"EDTCDE(Z)", 9};
constexpr FixedText EndOfListing{"*** End of the whole list ***", 29};
constexpr FixedText SpacingOpening{"SPACEB(", 7};
constexpr FixedText SkipOpening{"SKIPB(", 6};
constexpr FixedText EditOpening{" EDTCDE(", 8};
constexpr FixedText KeywordClosing{")", 1};

// Print positions of the heading's date, time and page number.
constexpr int DateLabelPosition = 105;
// The edited date, such as 31/12/99, takes 112-119, which leaves a blank before the page label at
// 121. That label ends at 127, and the four digits of PAGNBR take 129-132, the last position of
// the 132-wide page.
constexpr int DatePosition = 112;
constexpr int PageLabelPosition = 121;
constexpr int PagePosition = 129;

// Pads with zeros to three digits: 2 becomes 002. A number above 999 keeps all its digits.
QString Number(int n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QChar(u'0'));
}

} // namespace

QString CompanionMemberBuilder::CompanionCountName()
{
    return RecordLayout::ReservedName();
}

QString CompanionMemberBuilder::LineSpacingKeyword(int n)
{
    return SpacingOpening + Number(n) + KeywordClosing;
}

QString CompanionMemberBuilder::PageSkipKeyword(int n)
{
    return SkipOpening + Number(n) + KeywordClosing;
}

// The reference takes the field's length and type from the data file; an edit code follows after a
// blank, as in REFFLD(FMT/QTY LIB/ORDERS) EDTCDE(1).
QString CompanionMemberBuilder::FieldKeywords(const GenerationRequest& request, const GenerationField& field)
{
    const GenerationTable& table = request.Table();
    QString keywords = Dds::ReferenceKeyword(table.RecordFormat(), field.Name(), table.Library(), table.File());
    if (!field.EditText().isEmpty())
        keywords += EditOpening + field.EditText() + KeywordClosing;
    return keywords;
}

QStringList CompanionMemberBuilder::Build(const RecordLayout& layout)
{
    // Taking the first issue relies on an invalid layout holding at least one.
    if (!layout.IsValid())
        throw MessageException(layout.Issues().first());
    const GenerationRequest& request = layout.Request();
    const GenerationTable& table = request.Table();
    const QString library = request.CompanionLibrary();
    const QString member = request.CompanionName();
    QStringList lines;
    auto comment = [&](const QString& text) { lines.append(Dds::Comment(text)); };
    auto add = [&](const QStringList& more) { lines.append(more); };

    comment(Asterisks);
    comment(Opening);
    comment(ListingOver + table.QualifiedName() + OfProgram + request.ProgramName() + Period);
    comment(PrintedOn + CompanionKeyName);
    comment(QString());
    // The command is spread over comment lines, with a plus sign at each break because CL
    // continues a command that way.
    comment(CreateFile + library + GenerationTable::QualifierSeparator() + member + Continued);
    comment(FromSource + library + GenerationTable::QualifierSeparator() + request.CompanionSourceFile() + Between
        + SourceMember + member + Continued);
    comment(PageSize + QString::number(PageLength) + u' ' + QString::number(PageWidth) + Between + Overflow
        + QString::number(OverflowLine) + PitchRest);
    comment(QString());
    comment(NewPageAt + QString::number(OverflowLine - 1) + OrHigher);
    comment(ShowsListFields);
    comment(QString());
    comment(CreateFirst);
    comment(Asterisks);

    comment(QString());
    comment(HeadingComment);
    add(Dds::RecordLine(CompanionHeadingRecordName, PageSkipKeyword(1)));
    add(Dds::ConstantAtColumn(1, RecordLayout::ClipText(request.MemberText())));
    add(Dds::ConstantAtColumn(DateLabelPosition, DateText));
    add(Dds::KeywordsAtColumn(DatePosition, DateKeyword));
    add(Dds::ConstantAtColumn(PageLabelPosition, PageText));
    add(Dds::KeywordsAtColumn(PagePosition, PageKeyword));
    add(Dds::ConstantAtColumn(1, ForFile + table.QualifiedName(), LineSpacingKeyword(1)));
    add(Dds::ConstantAtColumn(DateLabelPosition, TimeText));
    add(Dds::KeywordsAtColumn(DatePosition, TimeKeyword));
    add(Dds::ConstantAtColumn(1, layout.HeadingText(), LineSpacingKeyword(2)));
    // A width of 132 makes 146 characters with the apostrophes and the keyword, which are spread
    // over five source lines.
    add(Dds::ConstantAtColumn(1, QString(layout.Width(), u'-'), LineSpacingKeyword(1)));

    comment(QString());
    comment(DetailComment);
    add(Dds::RecordLine(CompanionDetailRecordName, LineSpacingKeyword(1)));
    // A name that is too long is reported with the number its line would have had, lines.size() +
    // 1, and no partial member is returned.
    for (const LayoutSlot& slot : layout.Slots()) {
        // A field name goes in columns 19-28; a longer one would run into the columns after it.
        if (slot.Field().Name().size() > Dds::NameWidth)
            throw SourceLineCutError(qint32(lines.size() + 1), slot.Field().Name());
        // The fields carry no spacing keyword, so they share the one print line that the record's
        // SPACEB(001) moved to.
        add(Dds::ReferenceFieldAtColumn(slot.Field().Name(), slot.Position(), FieldKeywords(request, slot.Field())));
    }

    comment(QString());
    comment(TotalComment);
    add(Dds::RecordLine(CompanionTotalRecordName, LineSpacingKeyword(2)));
    add(Dds::ConstantAtColumn(1, TotalLabel));
    // The label fills positions 1-19, so the count starts at 19 + 2 = 21 with one blank between.
    // EDTCDE(Z) drops leading zeros: 0000042 prints as 42.
    add(Dds::FieldAtColumn(
        CompanionCountName(), CompanionMemberBuilder::CountDigits, u'S', TotalLabel.Length() + 2, 0, CountKeyword));
    add(Dds::ConstantAtColumn(1, EndOfListing, LineSpacingKeyword(2)));
    return lines;
}

} // namespace loupe
