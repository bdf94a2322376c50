/*
 * Turns a valid generation context into the lines of a COBOL program. CobolGenerator checks the
 * context and passes it to a short-lived cobol::Writer, whose Write runs the four divisions in
 * order, all appending to the same m_lines. Below Write come the shapes from which the division
 * and paragraph writers build statements; they take a nesting level that sets the indentation and,
 * in most of them, whether a period ends the statement. Paragraph names come from one table, so a
 * label and the PERFORM statements that refer to it agree.
 */
#include "loupe/generation/cobol/cobol_generator.h"

#include "loupe/analysis/object_name_rules.h"
#include "loupe/generation/cobol/cobol_source_lines.h"
#include "loupe/generation/cobol/cobol_texts.h"
#include "loupe/generation/cobol/cobol_writer.h"
#include "loupe/generation/companion_member_builder.h"
#include "loupe/generation/display_file_generator.h"
#include "loupe/generation/field_size_limits.h"
#include "loupe/generation/generation_texts.h"
#include "loupe/generation/plain_text.h"
#include "loupe/generation/rpg/rpg_program.h"
#include "loupe/generation/source_line_cut_error.h"
#include "platform/errors.h"

namespace loupe {
namespace {

using namespace CobolTexts;
using Dsp = DisplayFileGenerator;
using Lines = CobolSourceLines;

// The fixed name of every paragraph; those of 4000, 6000, 7500, 7600 and 9000 are the RPG
// programs' routine names.
struct Paragraph {
    int number;
    FixedText name;
};
// Looked up by number, and the first match wins, so numbers must be unique. A new paragraph needs
// its row here before Label or Perform can name it. The rows 7500 to 7700 stay in the table even
// when no listing is written.
constexpr Paragraph Paragraphs[] = {
    {1000, {"MAIN-LINE", 9}},
    {1100, {"OPENIO", 6}},
    {1200, {"CLR-CONTROL", 11}},
    {2000, {"LOAD-LINES", 10}},
    {2100, {"CLEAR-LINES", 11}},
    {2200, {"FILL-LIST-ENTRY", 15}},
    {2500, {"SHOW-SCREEN", 11}},
    {3000, {"LIST-OPT", 8}},
    {3100, {"KEYS-FROM-ENTRY", 15}},
    {3200, {"CONTROL-OP", 10}},
    {3300, {"KEYS-FROM-CNTRL", 15}},
    {4000, RpgProgram::AddRoutine},
    {4100, {"CLEAR-PANEL", 11}},
    {4200, {"RECORD-TO-PANEL", 15}},
    {4300, {"PANEL-TO-RECORD", 15}},
    {5000, {"CHGREC", 6}},
    {6000, RpgProgram::DeleteRoutine},
    {7000, {"DSPRECORD", 9}},
    {7500, RpgProgram::PrintRoutine},
    {7600, RpgProgram::PrintHeadingRoutine},
    {7700, {"FILL-PRINT-LINE", 15}},
    {8000, {"CHK-FILE-STAT", 13}},
    {9000, RpgProgram::EndRoutine},
};

} // namespace

CobolGenerator::CobolGenerator(std::shared_ptr<const ICobolDialect> dialect)
    : m_dialect(std::move(dialect))
{
    // Tests the member because the parameter has been moved from and is empty by now.
    platform::ThrowIfNull(m_dialect, "dialect");
}

platform::LocalizedMessage CobolGenerator::Validate(const GenerationRequest& request) const
{
    // The dialect picks the size limits: the classic kind gets the OPM ones, and any other kind
    // the ILE ones.
    return FieldSizeCheck::Check(request.Table(),
        m_dialect->Kind() == GenerationOption::CobolClassic ? FieldSizeCheck::OpmCobol : FieldSizeCheck::IleCobol);
}

QStringList CobolGenerator::Generate(const GenerationContext& context) const
{
    context.RequireValid();
    // The temporary writer refers to the dialect and the context without copying them; both
    // outlive this statement.
    return cobol::Writer(*m_dialect, context).Write();
}

QString CobolGenerator::CobolName(const QString& text)
{
    return ObjectNameRules::Normalize(text).replace(u'_', u'-');
}

QString CobolGenerator::Qualified(const QString& item, const QString& group)
{
    return CobolName(item) + Qualifier + CobolName(group);
}

QString CobolGenerator::InputForm(const QString& format)
{
    return format + InputSuffix;
}

QString CobolGenerator::OutputForm(const QString& format)
{
    return format + OutputSuffix;
}

QString CobolGenerator::QualifiedOutput(const QString& item, const QString& format)
{
    // The output suffix is added before the name is converted, so it passes through the same
    // normalisation as the format.
    return Qualified(item, OutputForm(format));
}

// An unknown number, say 1150, ends in the throw, so the generation stops instead of writing a
// PERFORM of a paragraph that doesn't exist.
QString CobolGenerator::ParagraphName(int number)
{
    for (const Paragraph& paragraph : Paragraphs) {
        if (paragraph.number == number)
            return CobolSourceLines::ParagraphName(number, paragraph.name);
    }
    throw platform::ArgumentOutOfRangeError(QStringLiteral("number"), QString::number(number));
}

QString CobolGenerator::FirstKeyName(const GenerationRequest& request)
{
    // A table keyed by CUSNO and ORDNO gives CUSNO: the later key fields play no part here.
    const QList<GenerationField> keys = request.Table().KeyFields();
    return keys.isEmpty() ? request.Table().File() : keys.first().Name();
}

QString CobolGenerator::StripDiacritics(const QString& text)
{
    return PlainText::StripDiacritics(text);
}

int CobolGenerator::OptionParagraph(QChar option)
{
    switch (option.unicode()) {
    case u'1':
        return 4000;
    case u'2':
        return 5000;
    case u'4':
        return 6000;
    // Option 5 arrives here, and so would an option newly added to the display file's list,
    // without any error.
    default:
        return 7000;
    }
}

namespace cobol {

// Whether a listing is wanted is read once, so that the file's SELECT, its description, its status
// item and its paragraphs are written together or not at all.
Writer::Writer(const ICobolDialect& dialect, const GenerationContext& context)
    : m_dialect(dialect)
    , m_context(context)
    , m_request(context.Request())
    , m_table(context.Request().Table())
    , m_companion(context.Request().WantsCompanion())
{
}

// COBOL requires the divisions in this order. The lines aren't emptied first, so one writer serves
// for one program.
QStringList Writer::Write()
{
    WriteIdentification();
    WriteEnvironment();
    WriteData();
    WriteProcedure();
    return m_lines;
}

// ---- lines and shapes -----------------------------------------------------------------------

void Writer::Add(int column, const QString& text)
{
    // Columns count from 1, so column 12 takes 11 blanks; with a line width of 72, a text of 61
    // characters still fits there and one of 62 throws. This string only measures; the line
    // appended is built by AtColumn.
    const QString line = QString(column - 1, u' ') + text;
    if (line.size() > Lines::LineWidth)
        throw SourceLineCutError(qint32(m_lines.size() + 1), text);
    m_lines.append(Lines::AtColumn(column, text));
}

void Writer::A(const QString& text)
{
    Add(Lines::AreaAColumn, text);
}

void Writer::B(int level, const QString& text)
{
    // A negative level counts as 0, so a statement can't start to the left of area B.
    Add(Lines::AreaBColumn + Lines::LevelWidth * std::max(level, 0), text);
}

void Writer::Comment(const QString& text)
{
    // Goes past the width check in Add, so a long comment raises no SourceLineCutError here.
    m_lines.append(Lines::Comment(text));
}

void Writer::Blank()
{
    m_lines.append(Lines::Blank());
}

void Writer::Separator()
{
    m_lines.append(Lines::Separator());
}

QString Writer::Term(int level)
{
    // In COBOL a period ends the whole sentence and with it every open IF, EVALUATE or inline
    // PERFORM. Statements at level 0 therefore get one, and nested statements must not.
    return level == 0 ? QString(Terminator) : QStringLiteral("");
}

QString Writer::Number(int n)
{
    // Pads to two digits: 5 gives 05, while 31 stays 31.
    return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

void Writer::Banner(const QString& title)
{
    Blank();
    Separator();
    Comment(CobolGenerator::StripDiacritics(title));
    Separator();
}

void Writer::Label(int number)
{
    A(CobolGenerator::ParagraphName(number) + Terminator);
}

void Writer::Perform(int number, int level)
{
    B(level, PerformHead + CobolGenerator::ParagraphName(number) + Term(level));
}

// Ends in a period whatever surrounds it, so use it only for statements at the top level of a
// paragraph; the same holds for Clear.
void Writer::Move(const QString& source, const QString& target)
{
    B(0, MoveHead + source + MoveJoiner + target + Terminator);
}

void Writer::Clear(const QString& item, bool numeric)
{
    B(0, (numeric ? ClearNumeric : ClearAlpha) + item + Terminator);
}

void Writer::Indicator(bool on, int number, int level)
{
    // Follows the rule of Term: the closing text with a period at level 0, the one without it
    // deeper down.
    B(level, (on ? IndicatorOn : IndicatorOff) + Number(number) + (level == 0 ? IndicatorCloseTerm : IndicatorClose));
}

// The phrase needs a statement of its own, so a no-op stands in it and the program goes on after
// the exception.
void Writer::ExceptionNoOp(int level)
{
    B(level, ExceptionClause);
    B(level + 1, NoOp);
}

QString Writer::FormatClause(const QString& format)
{
    return FormatHead + format + QuoteClose;
}

// Writes a format and then reads the same one back, passing the indicators both ways. No line gets
// a period, so the pair can stand inside an IF; the caller has to end the sentence.
void Writer::ExchangeFormat(const QString& format, int level)
{
    B(level, WriteHead);
    B(level + 1, FormatClause(format));
    B(level + 1, IndicatorClause);
    B(level, WriteEnd);
    B(level, ReadHead);
    B(level + 1, FormatClause(format));
    B(level + 1, IndicatorClause);
    B(level, ReadEnd);
    Blank();
}

// Used twice for one loop: at level 0 for the read ahead of it, closed by a period, and at level 1
// for the read at its bottom, where a period would cut the loop short.
void Writer::ReadChangedListRecord(int level)
{
    B(level, ChangedReadHead);
    B(level + 1, FormatClause(Dsp::ListRecordName));
    B(level + 1, IndicatorClause);
    B(level + 1, AtEnd);
    B(level + 2, NoOp);
    B(level, level == 0 ? ReadEndTerm : ReadEnd);
}

void Writer::MessageIndicatorsOff(int level)
{
    Indicator(false, Dsp::ExistsIndicator, level);
    Indicator(false, Dsp::NotFoundIndicator, level);
}

// Option 1 leaves the keys open for input, and every other option protects them; 4 and 5 protect
// the remaining fields as well. Option 2 thus gives keys protected and others open.
void Writer::SetModeIndicators(QChar option)
{
    auto set = [&](int number, bool on) {
        B(0,
            IndicatorSet.ToString() + QChar(on ? u'1' : u'0') + IndicatorSetJoiner + Number(number)
                + IndicatorCloseTerm);
    };
    set(Dsp::ProtectKeysIndicator, option != u'1');
    set(Dsp::ProtectOthersIndicator, option == u'4' || option == u'5');
    // Sets every option's indicator, on or off, so the one left from an earlier option is cleared
    // too.
    for (const DisplayOptionKey& key : Dsp::Options())
        set(key.Number(), key.Option() == option);
}

QString Writer::DataField(const QString& field) const
{
    return CobolGenerator::Qualified(field, m_table.RecordFormat());
}

QString Writer::DetailOutput(const QString& field) const
{
    return CobolGenerator::Qualified(field, CobolGenerator::OutputForm(Dsp::DetailRecordName));
}

QString Writer::DetailInput(const QString& field) const
{
    return CobolGenerator::Qualified(field, CobolGenerator::InputForm(Dsp::DetailRecordName));
}

// Alphanumeric keys start from the lowest value, numeric ones from zero.
void Writer::ClearKeysBeforePositioning()
{
    // The values go into the data file's own record area, where the positioning that follows takes
    // its key from; whatever record was there loses its key values.
    for (const GenerationField& key : m_table.KeyFields())
        B(0, (key.IsNumeric() ? ClearNumeric : ClearLow) + DataField(key.Name()) + Terminator);
}

// Positions the data file at its first key and reads the first record.
void Writer::Position()
{
    Blank();
    B(0, PositionHead);
    // Names the first key field alone, even for a table with several.
    B(1, PositionKeyPhrase + DataField(CobolGenerator::FirstKeyName(m_request)));
    B(1, ExceptionClause);
    // Nothing to position at is no error: the read below still runs and has a no-op of its own for
    // the end of the file.
    B(2, NoOp);
    B(0, PositionEnd);
    Blank();
    B(0, NextReadHead);
    B(1, AtEnd);
    B(2, NoOp);
    B(0, ReadEndTerm);
}

// The keyed read of the record paragraphs 5000, 6000 and 7000 start with.
void Writer::ReadRecord()
{
    // The key fields of the data record must be filled beforehand, which 3100 does for a list line
    // and 3300 for the control line. A failed read turns on the not-found indicator; a successful
    // one performs 4200. Both branches sit at level 2 without periods, and the one period comes
    // after the end of the read.
    B(0, KeyedReadHead);
    B(1, ExceptionClause);
    Indicator(true, Dsp::NotFoundIndicator, 2);
    B(1, NoExceptionClause);
    Perform(4200, 2);
    B(0, ReadEndTerm);
}

// ---- divisions ------------------------------------------------------------------------------

void Writer::WriteIdentification()
{
    namespace Header = GenerationTexts::ProgramHeader;
    const QString program = m_request.ProgramName();
    A(IdentificationDivision);
    A(ProgramId + program + Terminator);
    // Dialect lines go in unchanged, past the column handling and the width check of Add.
    for (const QString& line : m_dialect.IdentificationLines())
        m_lines.append(line);
    Blank();
    Separator();
    Comment(Header::Title);
    Comment(QStringLiteral(""));
    Comment(Header::ProgramLabel + program);
    Comment(Header::TextLabel + CobolGenerator::StripDiacritics(m_request.MemberText()));
    Comment(Header::FileLabel + m_table.QualifiedName());
    Comment(Header::FormatLabel + m_table.RecordFormat());
    Comment(Header::ScreensLabel + m_request.DisplayFileName());
    Comment(DialectLabel + m_dialect.Description());
    Comment(Header::CommandHeading);
    Comment(Header::Lead + m_dialect.CommandLine(program, m_request.ProgramSourceFile()));
    Comment(QStringLiteral(""));
    Comment(Header::WhatItDoes);
    Comment(OptionsOnLine);
    Comment(OptionsOnHeader);
    Comment(KeysHeading);
    Comment(Header::ExitKeys);
    Comment(Header::ReloadKeyLine);
    Comment(Header::MakeKeyLine);
    auto legend = [&](int number, const QString& description) {
        Comment(Header::Lead + QString::number(number) + description);
    };
    // The key's name needs a lead of its own to part it from the indicator number; the line
    // appears only when the program has the listing.
    if (m_companion)
        legend(Dsp::CompanionIndicator, Header::Lead + GenerationTexts::CompanionKeyName + ListingIndicator);
    legend(Dsp::ClearListIndicator, Header::ClearListIndicator);
    legend(Dsp::ProtectKeysIndicator, Header::ProtectKeysIndicator);
    legend(Dsp::ProtectOthersIndicator, Header::ProtectOthersIndicator);
    legend(Dsp::ExistsIndicator, Header::ExistsIndicator);
    legend(Dsp::NotFoundIndicator, Header::NotFoundIndicator);
    Separator();
    Blank();
}

// Each SELECT is one sentence spread over several lines: the phrases at level 1 continue the line
// at level 0, so a phrase added in the middle must not carry a period.
void Writer::WriteEnvironment()
{
    A(EnvironmentDivision);
    A(ConfigurationSection);
    A(SourceComputer);
    A(ObjectComputer);
    Blank();
    A(InputOutputSection);
    A(FileControl);
    Blank();

    Comment(DisplayFileComment);
    B(0, SelectDisplay);
    // Asks for indicators apart from the record, which is why the reads and writes of the display
    // formats carry an indicator clause.
    B(1, AssignWorkstation + m_request.DisplayFileName() + SeparateIndicators);
    B(1, TransactionOrganization);
    B(1, DynamicAccess);
    B(1, RelativeKeyPhrase);
    B(1, DisplayStatus);
    Blank();

    Comment(DataFileComment);
    B(0, SelectData);
    B(1, AssignDatabase + m_table.File());
    B(1, IndexedOrganization);
    B(1, DynamicAccess);
    B(1, ExternalKeyPhrase);
    B(1, DataStatus);
    Blank();

    if (m_companion) {
        Comment(PrintFileComment);
        B(0, SelectPrint);
        B(1, AssignFormatFile + CobolGenerator::CobolName(m_request.CompanionName()));
        B(1, SequentialOrganization);
        B(1, SequentialAccess);
        B(1, PrintStatus);
        Blank();
    }
}

void Writer::WriteData()
{
    A(DataDivision);
    A(FileSection);
    Blank();
    A(DisplayDescription);
    A(DisplayRecord);
    // The fields come from a copy of the file's formats instead of being declared, so the same
    // name can occur in several formats and has to be qualified wherever it is used.
    B(1, CopyHead + m_request.DisplayFileName() + Terminator);
    Blank();
    A(DataDescription);
    A(DataRecord);
    B(1, CopyHead + m_table.File() + Terminator);
    Blank();
    if (m_companion) {
        A(PrintDescription);
        A(PrintRecord);
        B(1, CopyHead + CobolGenerator::CobolName(m_request.CompanionName()) + Terminator);
        Blank();
    }
    A(WorkingStorageSection);
    Blank();

    Comment(IndicatorsComment);
    A(IndicatorArea);
    B(1, IndicatorTable);
    B(3, IndicatorNumbering);
    Blank();

    Comment(StatusComment);
    A(DataStatusItem);
    A(DisplayStatusItem);
    if (m_companion)
        A(PrintStatusItem);
    Blank();

    Comment(WorkComment);
    A(ReloadItem);
    A(CreateItem);
    A(ExitItem);
    A(RecordNumberItem);
    A(LimitItem);
    if (m_companion) {
        Comment(ListingItemsComment);
        Comment(CountComment);
        A(LineCountItem);
        // The width of the counter is taken from the companion member's builder, so that the
        // program and the print file keep the same number of digits.
        A(CountItemHead + CobolGenerator::ListedCountName + CountItemPicture
            + QString::number(CompanionMemberBuilder::CountDigits) + CountItemTail);
    }
    Blank();
}

// The main paragraph has to come first, since the program starts at the top of this division. The
// others are reached by PERFORM, so their order is free: 2200 is written before 2100.
void Writer::WriteProcedure()
{
    A(ProcedureDivision);
    Blank();
    // The paragraphs 1200, 3200 and 3300 exist only for a table with key fields. WriteMain and
    // WriteShowList test the same condition before they perform 1200 or 3200; if the tests
    // differed, the program would name a missing paragraph and not compile.
    const bool keyed = m_context.HasKeyFields();
    WriteMain();
    WriteOpen();
    if (keyed)
        WriteClearControl();
    WriteLoadList();
    WriteListEntry();
    WriteClearList();
    WriteShowList();
    WriteListOptions();
    WriteKeyFromList();
    if (keyed) {
        WriteControlOption();
        WriteKeyFromControl();
    }
    WriteCreate();
    WriteClearDetail();
    WriteDataToDetail();
    WriteDetailToData();
    WriteChange();
    WriteDelete();
    WriteDisplay();
    // Goes with the WHEN for 7500 in WriteMain, which depends on the same flag.
    if (m_companion) {
        WriteListing();
        WriteListingHeading();
        WriteListingLine();
    }
    WriteCheckStatus();
    WriteClose();
}

} // namespace cobol
} // namespace loupe
