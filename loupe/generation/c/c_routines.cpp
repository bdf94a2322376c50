// The routines 1100 to 9000 of the C program: open the files, load, show and work the list,
// one record through the detail record (make, change, drop, show), the keyed read and the end.

#include "loupe/generation/c/c_generator.h"
#include "loupe/generation/c/c_texts.h"
#include "loupe/generation/c/c_writer.h"
#include "loupe/generation/display_file_generator.h"
#include "loupe/generation/generation_records.h"

namespace loupe::c {

using namespace CTexts;
using Dsp = DisplayFileGenerator;

namespace {

// These names go into the generated statements as they stand, so they have to equal the variables
// in RecordDeclarations: sfl, ctrl, empty, detl, rec and key. A rename on one side only gives a
// program that does not compile.
const QString Control = QStringLiteral("ctrl");
const QString List = QStringLiteral("sfl");
const QString Empty = QStringLiteral("empty");
const QString Detail = QStringLiteral("detl");
const QString Data = QStringLiteral("rec");
const QString DataKeyHandle = QStringLiteral("key");

// Select("display", "SFL01") gives _Rformat(display, "SFL01");. The choice holds for the handle
// until the next one, so later reads and writes on that handle depend on it.
QString Select(const QString& handle, const QString& format)
{
    return FormatHead + handle + FormatJoiner + format + FormatTail;
}

// WriteRecord("ctrl") gives _Rwrite(display, &ctrl, sizeof(ctrl));. It names no format, so the
// matching Select line has to be emitted before it.
QString WriteRecord(const QString& variable)
{
    return WriteHead + DisplayHandle + BufferJoiner + variable + BufferSize + variable + CallClosing;
}

} // namespace

// The data file is opened first, and a failed open of either file ends the program there, so the
// lines after the tests can use both handles. The indicator area is registered and then set to '0'
// before a record goes to the display.
void Writer::WriteOpen()
{
    Banner(OpenTitle);
    BeginRoutine(1100);
    Line(1, DataOpenHead + m_table.QualifiedName() + DataOpenTail);
    Line(1, DataOpenFailed);
    Line(2, OpenFailed);
    Blank();
    Line(1, DisplayOpen);
    Line(3,
        DisplayOpenOpening + m_request.DisplayFileLibrary() + GenerationTable::QualifierSeparator()
            + m_request.DisplayFileName() + DisplayOpenTail);
    Line(1, DisplayOpenFailed);
    Line(2, OpenFailed);
    Blank();
    for (const FixedText& line : DeviceComments)
        Comment(1, line);
    Line(1, DeviceHead + DisplayHandle + FormatJoiner + m_request.DisplayFileName() + FormatTail);
    // Element 0 is left out, so that element n is indicator n.
    Line(1, IndicatorArea);
    Blank();
    Line(1, IndicatorsOff);
    Line(1, LeaveCleared);
    EndRoutine();
}

// A numeric entry is set to zero and the others to blanks, because blank characters are no valid
// number in a numeric member.
void Writer::WriteClearControl()
{
    Banner(ClearControlTitle);
    BeginRoutine(1200);
    FillMember(Control, Dsp::ControlOptionFieldName, 1);
    for (const GenerationEntryIndex& entry : m_context.KeyEntries()) {
        if (entry.Field().IsNumeric())
            ZeroMember(Control, entry.Name());
        else
            FillMember(Control, entry.Name(), 1);
    }
    EndRoutine();
}

// Reads once before the loop and again at the end of its body, so an empty file adds no line and
// rrn stays 0 from 2100. The limit is tested after the read: with 10,000 records the last one is
// read but gets no list line.
void Writer::WriteLoadList()
{
    Banner(LoadTitle);
    BeginRoutine(2000);
    Line(1, LocalDeclaration);
    Blank();
    Call(2100, 1);
    Blank();
    Comment(1, FromStartComment);
    SelectDataFormat(1);
    Line(1, FromStart);
    Blank();
    Comment(1, EveryRecordComment);
    Line(1, ReadNextData);
    Line(3, ReadNextDataEnd);
    Blank();
    Line(1, RecordLoop);
    Open(1);
    Call(2200, 2);
    // Counted up before the write, so the first line is written as record 1 and rrn ends as the
    // number of lines, which 2500 tests.
    Line(2, NextRecordNumber);
    Blank();
    Line(2, ListFormat);
    Line(2, WriteListLine);
    Blank();
    Line(2, ReadNextData);
    Line(4, ReadNextDataEnd);
    Close(1);
    Blank();
    EndRoutine();
}

// CopyMember takes the target before the source, as memcpy does. The option field is blanked first
// because sfl is one variable used again for the next line and may still hold a typed option.
void Writer::WriteListEntry()
{
    Banner(EntryTitle);
    BeginRoutine(2200);
    FillMember(List, Dsp::ListOptionFieldName, 1);
    for (const ListColumn& column : m_context.ListColumns())
        CopyMember(column.Field(), List, Data);
    EndRoutine();
}

void Writer::WriteClearList()
{
    Banner(ClearListTitle);
    BeginRoutine(2100);
    // The indicator has to be on when the control record is written, since that write does the
    // clearing, and off again afterwards, or the next write of the control record would clear the
    // new list too.
    Indicator(Dsp::ClearListIndicator, true, 1);
    Line(1, Select(DisplayHandle, Dsp::ControlRecordName));
    Line(1, WriteRecord(Control));
    Indicator(Dsp::ClearListIndicator, false, 1);
    Blank();
    Line(1, NoLines);
    EndRoutine();
}

// The function-key record is written before the exchange, because the exchange waits for the user
// and the keys must already be on the screen. With rrn at 0 the empty-list record takes the place
// of the control record.
void Writer::WriteShowList()
{
    Banner(ShowListTitle);
    BeginRoutine(2500);
    if (m_context.HasKeyFields()) {
        Comment(1, ClearControlComment);
        Call(1200, 1);
    }
    Comment(1, FirstPageComment);
    Line(1, ControlPrefix + CGenerator::UpperName(Dsp::RecordNumberFieldName) + FirstPage);
    Blank();
    Comment(1, KeysComment);
    Line(1, Select(DisplayHandle, Dsp::KeysRecordName));
    Line(1, WriteRecord(QStringLiteral("keys")));
    Blank();
    Line(1, HasLines);
    Open(1);
    ExchangeFormat(Dsp::ControlRecordName, Control, 2);
    Close(1);
    Line(1, ElseLine);
    Open(1);
    ExchangeFormat(Dsp::EmptyListRecordName, Empty, 2);
    Close(1);
    EndRoutine();
}

// Works through the changed lines one by one: key into the data key, option routine, option
// blanked, line updated. The list is loaded again only after the loop, since 2000 clears the very
// list that the loop is still reading.
void Writer::WriteListOptions()
{
    Banner(ListOptionsTitle);
    BeginRoutine(3000);
    Line(1, LocalDeclaration);
    Blank();
    Line(1, ReloadCleared);
    Blank();
    Line(1, ListFormat);
    Line(1, ReadNextChanged);
    Blank();
    Comment(1, ChangedLinesComment);
    Line(1, ChangedLoop);
    Open(1);
    // The option routines find their record through the data key alone, so the key has to be
    // filled before the chain of tests.
    Call(3100, 2);
    Blank();
    const QString option = ListOptionChar();
    bool first = true;
    // Gives if for the first option and else if for the rest: 2 calls 5000, 4 calls 6000 and 5
    // calls 7000. Making a record is left out, as a list line stands for an existing one.
    for (const DisplayOptionKey& key : Dsp::OptionsExceptCreate()) {
        IfChain(first, option, key.Option(), 2);
        first = false;
        Open(2);
        Call(CGenerator::OptionRoutine(key.Option()), 3);
        Line(3, ReloadMarked);
        Close(2);
    }
    Comment(2, OtherOptionComment);
    NotBlank(option, 2);
    Indicator(Dsp::ExistsIndicator, true, 3);
    Blank();
    FillMember(List, Dsp::ListOptionFieldName, 2);
    // An option routine may have selected the detail format on the same handle, so the list format
    // is chosen again before the line is updated.
    Line(2, ListFormat);
    Line(2, UpdateListLine);
    Blank();
    Line(2, ListFormat);
    Line(2, ReadNextChanged);
    Close(1);
    Blank();
    Line(1, ReloadTestLine);
    Call(2000, 2);
    EndRoutine();
}

void Writer::WriteKeyFromList()
{
    Banner(KeyFromListTitle);
    BeginRoutine(3100);
    for (const GenerationField& key : m_table.KeyFields())
        CopyMember(key, DataKeyHandle, List);
    EndRoutine();
}

// Copies the typed keys first, because the option routines read by them. Unlike 3000 it loads the
// list again without a test, even when no option matched.
void Writer::WriteControlOption()
{
    Banner(ControlOptionTitle);
    BeginRoutine(3200);
    Call(3300, 1);
    Blank();
    bool first = true;
    for (const DisplayOptionKey& key : Dsp::Options()) {
        IfChain(first, ControlOptionChar(), key.Option(), 1);
        first = false;
        Call(CGenerator::OptionRoutine(key.Option()), 2);
    }
    Blank();
    Call(2000, 1);
    EndRoutine();
}

void Writer::WriteKeyFromControl()
{
    Banner(KeyFromControlTitle);
    BeginRoutine(3300);
    for (const GenerationEntryIndex& entry : m_context.KeyEntries())
        CopyFromControl(entry, DataKeyHandle);
    EndRoutine();
}

// The loop goes on until the record is written or the user gives up. A key that exists turns the
// indicator on and leaves done at 0, so the same detail record comes back with what was typed and
// the message.
void Writer::WriteCreate()
{
    Banner(CreateTitle);
    BeginRoutine(4000);
    SetModeIndicators(u'1');
    // A refused list option left 63 on; the empty record must not say that it exists.
    ResetMessageIndicators(1);
    Line(1, CreateOpen);
    Call(4100, 1);
    // Comes after 4100, which would otherwise wipe the keys taken over from the control line.
    for (const GenerationEntryIndex& entry : m_context.KeyEntries())
        CopyFromControl(entry, Detail);
    Blank();
    Line(1, CreateLoop);
    Open(1);
    ExchangeFormat(Dsp::DetailRecordName, Detail, 2);
    // Reset right after the exchange, so a message from the previous turn is shown once and does
    // not stay for the next answer.
    ResetMessageIndicators(2);
    Blank();
    Line(2, Confirmed);
    Open(2);
    Call(4300, 3);
    Blank();
    Comment(3, DuplicateComment);
    Call(8000, 3);
    Blank();
    Line(3, FoundTest);
    Indicator(Dsp::ExistsIndicator, true, 4);
    Line(3, ElseLine);
    Open(3);
    for (const FixedText& line : NewRecordComments)
        Comment(4, line);
    // 8000 uses rec as its read buffer, so the detail values are copied into it again before the
    // write. The first 4300 call was needed to fill the key for that read.
    Call(4300, 4);
    SelectDataFormat(4);
    Line(4, WriteData);
    Line(4, CreateEnds);
    Close(3);
    Close(2);
    Line(2, ElseLine);
    Line(3, CreateEnds);
    Close(1);
    Blank();
    // Turns key 12 off so that the main line does not take a cancelled detail record for leaving
    // the program. Key 3 is left as it is.
    Line(1, ClosingStatement);
    ResetMessageIndicators(1);
    EndRoutine();
}

void Writer::WriteClearDetail()
{
    Banner(ClearDetailTitle);
    BeginRoutine(4100);
    for (const DetailLine& line : m_context.DetailLines()) {
        if (line.Field().IsNumeric())
            ZeroMember(Detail, line.Field().Name());
        else
            FillMember(Detail, line.Field().Name(), 1);
    }
    EndRoutine();
}

void Writer::WriteDataToDetail()
{
    Banner(DataToDetailTitle);
    BeginRoutine(4200);
    for (const DetailLine& line : m_context.DetailLines())
        CopyMember(line.Field(), Detail, Data);
    EndRoutine();
}

// Copies only the fields that have a detail line; other members of rec keep what they held. It
// also refreshes the data key, which 4000 needs before its keyed read.
void Writer::WriteDetailToData()
{
    Banner(DetailToDataTitle);
    BeginRoutine(4300);
    for (const DetailLine& line : m_context.DetailLines())
        CopyMember(line.Field(), Data, Detail);
    Blank();
    Comment(1, KeyCopyComment);
    for (const GenerationField& key : m_table.KeyFields())
        CopyMember(key, DataKeyHandle, Detail);
    EndRoutine();
}

// The record is first read without a lock, so none is held while the user types. After the
// confirmation it is read again for update.
void Writer::WriteChange()
{
    Banner(ChangeTitle);
    BeginRoutine(5000);
    SetModeIndicators(u'2');
    ResetMessageIndicators(1);
    Blank();
    for (const FixedText& line : ChangeComments)
        Comment(1, line);
    Call(8000, 1);
    Blank();
    ShowIfFound(1);
    ExchangeFormat(Dsp::DetailRecordName, Detail, 1);
    BeginIfConfirmed();
    Comment(2, UpdateComment);
    LocateForUpdate(2);
    Line(2, FoundTest);
    Open(2);
    // Follows the second read, which fills rec afresh: the detail values are laid over the current
    // record, and a field without a detail line keeps its stored value.
    Call(4300, 3);
    Line(3, UpdateData);
    Close(2);
    Line(2, ElseLine);
    Indicator(Dsp::NotFoundIndicator, true, 3);
    Close(1);
    Blank();
    Line(1, ClosingStatement);
    ResetMessageIndicators(1);
    EndRoutine();
}

void Writer::WriteDelete()
{
    Banner(DeleteTitle);
    BeginRoutine(6000);
    SetModeIndicators(u'4');
    ResetMessageIndicators(1);
    Blank();
    Call(8000, 1);
    Blank();
    ShowIfFound(1);
    ExchangeFormat(Dsp::DetailRecordName, Detail, 1);
    BeginIfConfirmed();
    // _Rdelete takes no key and works on the record last read for update, so this read has to come
    // directly before it.
    LocateForUpdate(2);
    Line(2, FoundTest);
    Line(3, DeleteData);
    Line(2, ElseLine);
    Indicator(Dsp::NotFoundIndicator, true, 3);
    Close(1);
    Blank();
    Line(1, ClosingStatement);
    ResetMessageIndicators(1);
    EndRoutine();
}

// Nothing is written back, so the answer to the exchange needs no test and the record is read
// without a lock.
void Writer::WriteDisplay()
{
    Banner(DisplayTitle);
    BeginRoutine(7000);
    SetModeIndicators(u'5');
    ResetMessageIndicators(1);
    Blank();
    Comment(1, DisplayComment);
    Call(8000, 1);
    Blank();
    ShowIfFound(1);
    ExchangeFormat(Dsp::DetailRecordName, Detail, 1);
    Line(1, ClosingStatement);
    ResetMessageIndicators(1);
    EndRoutine();
}

// Callers fill the data key first. The read overwrites rec and leaves its outcome in found, which
// is 1 when bytes came back and 0 when no record has the key.
void Writer::WriteReadByKey()
{
    Banner(ReadByKeyTitle);
    BeginRoutine(8000);
    Line(1, LocalDeclaration);
    Blank();
    SelectDataFormat(1);
    Line(1, KeyedRead[0]);
    Line(3, KeyedRead[1]);
    Line(3, KeyedRead[2]);
    Blank();
    Line(1, FoundState);
    EndRoutine();
}

// Both handles start as NULL, so a file that was not opened is passed over.
void Writer::WriteClose()
{
    Banner(CloseTitle);
    BeginRoutine(9000);
    Line(1, DataOpenTest);
    Line(2, CloseData);
    Line(1, DisplayOpenTest);
    Line(2, CloseDisplay);
    EndRoutine();
}

} // namespace loupe::c
