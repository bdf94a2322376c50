// Paragraphs 4000 to 9000 of the COBOL program: one record through the detail record (make,
// change, drop, show), the listing on the print file, the status check and the end.

#include "loupe/generation/cobol/cobol_generator.h"
#include "loupe/generation/cobol/cobol_texts.h"
#include "loupe/generation/cobol/cobol_writer.h"
#include "loupe/generation/companion_member_builder.h"
#include "loupe/generation/display_file_generator.h"
#include "loupe/generation/record_layout.h"
#include "loupe/generation/rpg/rpg_program.h"

namespace loupe::cobol {

using namespace CobolTexts;
using Dsp = DisplayFileGenerator;
using Cobol = CobolGenerator;
using Companion = CompanionMemberBuilder;

void Writer::WriteCreate()
{
    // The emitted loop shows the detail record until a new record is written or the user leaves
    // with 03 or 12. When the key is already in the file, only the exists indicator is set, and
    // the next pass shows the detail record again with it on.
    Banner(CreateTitle);
    Label(4000);
    SetModeIndicators(u'1');
    // A refused list option left 63 on; the empty record must not say that it exists.
    MessageIndicatorsOff(0);
    B(0, CreateOpen);
    // All display formats share one record area, so the keys typed on the control line are
    // carried through the data record while the detail record is cleared.
    const QString control = Cobol::InputForm(Dsp::ControlRecordName);
    for (const GenerationEntryIndex& entry : m_context.KeyEntries())
        Move(Cobol::Qualified(entry.Name(), control), DataField(entry.Field().Name()));
    Perform(4100, 0);
    for (const GenerationEntryIndex& entry : m_context.KeyEntries())
        Move(DataField(entry.Field().Name()), DetailOutput(entry.Field().Name()));
    Blank();
    B(0, CreateLoop);
    ExchangeFormat(Dsp::DetailRecordName, 1);
    // Switched off right after the exchange, so that a message set by the previous pass is shown
    // once and does not stay for the next one.
    MessageIndicatorsOff(1);
    B(1, IfConfirmed);
    Perform(4300, 2);
    Blank();
    Comment(DuplicateComment);
    B(2, KeyedReadHead);
    B(3, ExceptionClause);
    B(4, NoOp);
    B(3, NoExceptionClause);
    Indicator(true, Dsp::ExistsIndicator, 4);
    B(2, ReadEnd);
    Blank();
    B(2, IndicatorIf + Number(Dsp::ExistsIndicator) + IndicatorOffTail);
    Comment(NewRecordComment);
    // Moved a second time because a READ that finds no record leaves the contents of DB-RECORD
    // undefined.
    Perform(4300, 3);
    B(3, WriteDataRecord);
    ExceptionNoOp(4);
    B(3, WriteEnd);
    Perform(8000, 3);
    // The loop ends even when the WRITE fails, for instance with 22 because another job added the
    // key after the read; 8000 has reported that status by then.
    B(3, CreateEnds);
    B(2, IfEnd);
    B(1, ElseLine);
    B(2, CreateEnds);
    B(1, IfEnd);
    B(0, LoopEnd);
    Blank();
    B(0, CancelOff);
    MessageIndicatorsOff(0);
}

// IsNumeric picks the clearing value, since blanks are not a valid number. The emitted moves
// overwrite the area that the other display formats share, so whatever is still needed from their
// input has to be saved before 4100 runs.
void Writer::WriteClearDetail()
{
    Banner(ClearDetailTitle);
    Label(4100);
    for (const DetailLine& line : m_context.DetailLines())
        Clear(DetailOutput(line.Field().Name()), line.Field().IsNumeric());
}

// 4200 and 4300 go through the same DetailLines in opposite directions: out through the output
// form, back through the input form. A field added to the detail lines therefore joins both.
void Writer::WriteDataToDetail()
{
    Banner(DataToDetailTitle);
    Label(4200);
    for (const DetailLine& line : m_context.DetailLines())
        Move(DataField(line.Field().Name()), DetailOutput(line.Field().Name()));
}

void Writer::WriteDetailToData()
{
    Banner(DetailToDataTitle);
    Label(4300);
    for (const DetailLine& line : m_context.DetailLines())
        Move(DetailInput(line.Field().Name()), DataField(line.Field().Name()));
}

// The record is shown first and read again for update only when neither 03 nor 12 is on and the
// first read has found it.
void Writer::WriteChange()
{
    Banner(ChangeTitle);
    Label(5000);
    SetModeIndicators(u'2');
    MessageIndicatorsOff(0);
    Blank();
    Comment(ChangeComment);
    ReadRecord();
    Blank();
    ExchangeFormat(Dsp::DetailRecordName, 0);
    B(0, IfConfirmed);
    // Continues the condition opened on the line before, which is why IfConfirmed carries no
    // period.
    B(1, IndicatorAnd + Number(Dsp::NotFoundIndicator) + IndicatorOffTail);
    Perform(4300, 1);
    Blank();
    Comment(UpdateComment);
    B(1, ReadForUpdate);
    B(2, ExceptionClause);
    Indicator(true, Dsp::NotFoundIndicator, 3);
    B(2, NoExceptionClause);
    // The read has just put the stored values over the typed ones, so these are moved again. A
    // field that is not a detail line keeps the value just read.
    Perform(4300, 3);
    B(3, RewriteData);
    ExceptionNoOp(4);
    B(3, RewriteEnd);
    Perform(8000, 3);
    B(1, ReadEnd);
    B(0, IfEndTerm);
    Blank();
    B(0, CancelOff);
    MessageIndicatorsOff(0);
}

// Takes the same course as 5000 but without 4300, so nothing typed on the detail record reaches
// the file. A record that has gone since it was shown ends in the INVALID KEY branch, and no
// DELETE is tried.
void Writer::WriteDelete()
{
    Banner(DeleteTitle);
    Label(6000);
    SetModeIndicators(u'4');
    MessageIndicatorsOff(0);
    Blank();
    ReadRecord();
    Blank();
    ExchangeFormat(Dsp::DetailRecordName, 0);
    B(0, IfConfirmed);
    B(1, IndicatorAnd + Number(Dsp::NotFoundIndicator) + IndicatorOffTail);
    B(1, ReadForUpdate);
    B(2, ExceptionClause);
    Indicator(true, Dsp::NotFoundIndicator, 3);
    B(2, NoExceptionClause);
    B(3, DeleteData);
    ExceptionNoOp(4);
    B(3, DeleteEnd);
    Perform(8000, 3);
    B(1, ReadEnd);
    B(0, IfEndTerm);
    Blank();
    B(0, CancelOff);
    MessageIndicatorsOff(0);
}

// Neither 03 nor 12 is tested after the exchange, because nothing is written to the data file
// whichever key ends the screen.
void Writer::WriteDisplay()
{
    Banner(DisplayTitle);
    Label(7000);
    SetModeIndicators(u'5');
    MessageIndicatorsOff(0);
    Blank();
    Comment(DisplayComment);
    ReadRecord();
    Blank();
    ExchangeFormat(Dsp::DetailRecordName, 0);
    B(0, CancelOff);
    MessageIndicatorsOff(0);
}

void Writer::WriteListing()
{
    using RpgProgram::PageFullLine;
    using RpgProgram::TotalRoomLine;
    Banner(ListingTitle);
    Label(7500);
    B(0, LinesReset);
    B(0, PrintedReset);
    Blank();
    Perform(7600, 0);
    Blank();
    Comment(ListingRecordsComment);
    ClearKeysBeforePositioning();
    Position();
    Blank();
    // The loop prints a record before it reads the next, so the first one must be in DB-RECORD on
    // entry. A status other than 00 at this point skips the loop and leaves a heading and a total
    // of zero.
    B(0, LoopHead);
    Comment(PageFullComment);
    B(1, CompareHead + Cobol::LineCountName + AtLeast + QString::number(PageFullLine));
    Perform(7600, 2);
    B(1, IfEnd);
    B(1, CountPrinted);
    B(1, CountLine);
    // Has to follow the possible page change, because the heading is written through the same
    // PRINT-IMAGE area.
    Perform(7700, 1);
    B(1, PrintHead);
    B(2, FormatClause(Companion::CompanionDetailRecordName));
    B(1, WriteEnd);
    B(1, NextReadHead);
    B(2, AtEnd);
    // Nothing needs doing here: the end of the file sets the status to 10, and that ends the loop.
    B(3, NoOp);
    B(1, ReadEnd);
    B(0, LoopEnd);
    Blank();
    Comment(NoRoomComment);
    B(0, CompareHead + Cobol::LineCountName + Above + QString::number(TotalRoomLine));
    Perform(7600, 1);
    B(0, IfEndTerm);
    Blank();
    Comment(TotalComment);
    Move(Cobol::ListedCountName,
        Cobol::QualifiedOutput(Companion::CompanionCountName(), Companion::CompanionTotalRecordName));
    B(0, PrintHead);
    B(1, FormatClause(Companion::CompanionTotalRecordName));
    B(0, WriteEndTerm);
}

void Writer::WriteListingHeading()
{
    Banner(ListingHeadingTitle);
    Label(7600);
    B(0, PrintHead);
    B(1, FormatClause(Companion::CompanionHeadingRecordName));
    B(0, WriteEndTerm);
    Blank();
    Comment(HeadingLinesComment);
    Move(QString::number(RpgProgram::HeadingLines), Cobol::LineCountName);
}

// One field name serves both sides of the move, so the companion detail record must use the names
// of DB-RECORD.
void Writer::WriteListingLine()
{
    Banner(ListingLineTitle);
    Label(7700);
    // The print line's fields in the order the companion member prints them.
    const RecordLayout layout = RecordLayout::Build(m_request);
    for (const LayoutSlot& slot : layout.Slots())
        Move(DataField(slot.Field().Name()),
            Cobol::QualifiedOutput(slot.Field().Name(), Companion::CompanionDetailRecordName));
}

void Writer::WriteCheckStatus()
{
    Banner(CheckStatusTitle);
    Label(8000);
    B(0, StatusChoice);
    B(1, StatusDone);
    B(1, StatusDuplicateAlternate);
    B(1, StatusLengthDiffers);
    B(2, NoOp);
    B(1, StatusDuplicate);
    B(2, DuplicateMessage);
    // On a line of its own for width: at level 2 the text starts in column 20 and its 43
    // characters end in column 62, so a blank and UPON CONSOLE would reach column 75.
    B(3, MessageTarget);
    B(1, StatusNotFound);
    B(2, NotFoundMessage);
    B(3, MessageTarget);
    B(1, StatusLocked);
    B(2, LockedMessage);
    B(3, MessageTarget);
    B(1, WhenOther);
    B(2, OtherMessage);
    B(0, ChoiceEndTerm);
}

void Writer::WriteClose()
{
    Banner(m_companion ? CloseTitleWithListing : CloseTitle);
    Label(9000);
    B(0, CloseDisplay);
    B(0, CloseData);
    if (m_companion)
        B(0, ClosePrint);
}

} // namespace loupe::cobol
