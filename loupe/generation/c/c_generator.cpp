/*
 * Generates the C source of a list-and-detail screen program for one table. CGenerator checks the
 * request and hands the context to c::Writer, whose Write runs the section writers in the order of
 * the finished text, since lines are only appended to m_lines. Routine numbers tie the sections
 * together: prototypes, routine heads and calls get their names from RoutineName. Routines that
 * work on key fields are declared, defined and called only if the context has such fields, and
 * these places must agree.
 */
#include "loupe/generation/c/c_generator.h"

#include "loupe/analysis/object_name_rules.h"
#include "loupe/generation/c/c_source_lines.h"
#include "loupe/generation/c/c_texts.h"
#include "loupe/generation/c/c_writer.h"
#include "loupe/generation/display_file_generator.h"
#include "loupe/generation/field_size_limits.h"
#include "loupe/generation/generation_texts.h"
#include "loupe/generation/plain_text.h"
#include "loupe/generation/source_line_cut_error.h"
#include "platform/errors.h"

namespace loupe {
namespace {

using namespace CTexts;
using Dsp = DisplayFileGenerator;

// One numbered routine of the generated program; keyedOnly marks those left out for a table
// without key fields. In the table below, the figure beside a name is its length in characters, so
// the two change together.
struct Routine {
    int number;
    FixedText name;
    bool keyedOnly;
};
// In numeric order, the order of the prototypes.
constexpr Routine Routines[] = {
    {1100, {"open", 4}, false},
    {1200, {"clear_control", 13}, true},
    {2000, {"load_list", 9}, false},
    {2100, {"clear_list", 10}, false},
    {2200, {"fill_entry", 10}, false},
    {2500, {"show_list", 9}, false},
    {3000, {"list_options", 12}, false},
    {3100, {"key_from_list", 13}, false},
    {3200, {"control_option", 14}, true},
    {3300, {"key_from_control", 16}, true},
    {4000, {"make", 4}, false},
    {4100, {"clear_detail", 12}, false},
    {4200, {"data_to_detail", 14}, false},
    {4300, {"detail_to_data", 14}, false},
    {5000, {"change", 6}, false},
    {6000, {"drop", 4}, false},
    {7000, {"show", 4}, false},
    {8000, {"read_by_key", 11}, false},
    {9000, {"close", 5}, false},
};

} // namespace

QString CGenerator::SourceType() const
{
    return CTexts::SourceType;
}

QString CGenerator::SourceFile() const
{
    return CTexts::SourceFile;
}

QString CGenerator::CommandName() const
{
    return Command;
}

platform::LocalizedMessage CGenerator::Validate(const GenerationRequest& request) const
{
    return FieldSizeCheck::Check(request.Table(), FieldSizeCheck::IleC);
}

QStringList CGenerator::Generate(const GenerationContext& context) const
{
    // Has to come before the writer, whose constructor already reads the table. The writer is new
    // for each call, so no lines of an earlier run remain and line numbers start again at 1.
    context.RequireValid();
    return c::Writer(context).Write();
}

QString CGenerator::RoutineName(int number)
{
    // 1100 gives the prefix, "1100", the joiner and "open". A number without an entry throws, so a
    // mistyped number in a call stops the generation instead of naming a routine that does not
    // exist.
    for (const Routine& routine : Routines) {
        if (routine.number == number)
            return RoutinePrefix + QString::number(number) + RoutineJoiner + routine.name;
    }
    throw platform::ArgumentOutOfRangeError(QStringLiteral("number"), QString::number(number));
}

QStringList CGenerator::RoutineNames(const GenerationContext& context)
{
    QStringList names;
    for (const Routine& routine : Routines) {
        // Of the 19 routines three are keyedOnly (1200, 3200 and 3300), so a context without key
        // fields gets 16 names.
        if (!routine.keyedOnly || context.HasKeyFields())
            names.append(RoutineName(routine.number));
    }
    return names;
}

QString CGenerator::UpperName(const QString& text)
{
    QString name = ObjectNameRules::Normalize(text);
    // Raised one character at a time, which keeps the length Normalize gave; QString::toUpper can
    // lengthen a text, as with a sharp s.
    for (QChar& c : name)
        c = c.toUpper();
    return name;
}

QString CGenerator::StripDiacritics(const QString& text)
{
    return PlainText::StripDiacritics(text);
}

int CGenerator::OptionRoutine(QChar option)
{
    switch (option.unicode()) {
    case u'1':
        return 4000;
    case u'2':
        return 5000;
    case u'4':
        return 6000;
    // Option 5 has no case of its own: it shares routine 7000 with every character other than 1, 2
    // and 4.
    default:
        return 7000;
    }
}

namespace c {

// The record format is normalised and raised once, for the code that selects the format and names
// its types. The header comment shows the name as the table holds it.
Writer::Writer(const GenerationContext& context)
    : m_context(context)
    , m_request(context.Request())
    , m_table(context.Request().Table())
    , m_format(CGenerator::UpperName(context.Request().Table().RecordFormat()))
{
}

QStringList Writer::Write()
{
    WriteHeader();
    WriteIncludes();
    WriteTypeNames();
    WriteGlobals();
    // Prototypes stand before main, which calls routines whose bodies follow only later.
    WritePrototypes();
    WriteAuxiliary();
    WriteMain();
    WriteOpen();
    // The same test as in RoutineNames and WriteMain. If one of them differed, the generated
    // source would declare or call a routine it never defines.
    if (m_context.HasKeyFields())
        WriteClearControl();
    WriteLoadList();
    WriteListEntry();
    WriteClearList();
    WriteShowList();
    WriteListOptions();
    WriteKeyFromList();
    if (m_context.HasKeyFields()) {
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
    WriteReadByKey();
    WriteClose();
    return m_lines;
}

// ---- lines and shapes -----------------------------------------------------------------------

void Writer::Line(int level, const QString& text)
{
    if (CSourceLines::IndentWidth * std::max(level, 0) + text.size() > CSourceLines::LineWidth)
        throw SourceLineCutError(qint32(m_lines.size() + 1), text);
    m_lines.append(CSourceLines::Line(text, level));
}

void Writer::Comment(int level, const QString& text)
{
    m_lines.append(CSourceLines::Comment(text, level));
}

void Writer::Blank()
{
    m_lines.append(CSourceLines::Blank());
}

void Writer::Separator()
{
    m_lines.append(CSourceLines::Separator());
}

void Writer::Banner(const QString& title)
{
    Blank();
    Separator();
    Comment(0, CGenerator::StripDiacritics(title));
    Separator();
}

void Writer::BeginRoutine(int number)
{
    Line(0, RoutineHead + CGenerator::RoutineName(number) + RoutineTail);
    Open(0);
}

void Writer::EndRoutine()
{
    Close(0);
}

void Writer::Open(int level)
{
    Line(level, BlockOpen);
}

void Writer::Close(int level)
{
    Line(level, BlockClose);
}

void Writer::Call(int number, int level)
{
    Line(level, CGenerator::RoutineName(number) + CallTail);
}

void Writer::IfChain(bool first, const QString& expression, QChar option, int level)
{
    // Writes only the test. The caller must follow it with one statement or a block, as it must
    // after NotBlank.
    Line(level, (first ? IfWord : ElseIfWords) + TestOpening + expression + EqualsCharacter + option + TestClosing);
}

void Writer::NotBlank(const QString& expression, int level)
{
    Line(level, NotBlankOpening + expression + NotBlankTail);
}

void Writer::Indicator(int number, bool on, int level)
{
    Line(level, IndicatorOpening + QString::number(number) + (on ? IndicatorOnTail : IndicatorOffTail));
}

QString Writer::Member(const QString& variable, const QString& field) const
{
    return variable + MemberSelector + CGenerator::UpperName(field);
}

QString Writer::ControlOptionChar()
{
    return ControlPrefix + CGenerator::UpperName(Dsp::ControlOptionFieldName) + FirstCharacter;
}

QString Writer::ListOptionChar()
{
    return ListPrefix + CGenerator::UpperName(Dsp::ListOptionFieldName) + FirstCharacter;
}

// A number is assigned; characters are copied over the target's size.
void Writer::Copy(bool numeric, const QString& targetMember, const QString& sourceMember)
{
    if (numeric) {
        Line(1, targetMember + Assign + sourceMember + Terminator);
        return;
    }
    // The target is named twice, as destination and for its size. The size goes on a second,
    // deeper line, so both member names and the size need not fit the width together.
    Line(1, CopyOpening + targetMember + CopySeparator + sourceMember + CopyLineEnd);
    Line(3, SizeOpening + targetMember + CallClosing);
}

void Writer::CopyMember(const GenerationField& field, const QString& target, const QString& source)
{
    Copy(field.IsNumeric(), Member(target, field.Name()), Member(source, field.Name()));
}

void Writer::CopyFromControl(const GenerationEntryIndex& entry, const QString& target)
{
    // The two sides may have different names: the control record uses the entry's name, the target
    // the field's. The field alone decides between assignment and copy.
    Copy(entry.Field().IsNumeric(), Member(target, entry.Field().Name()), Member(QStringLiteral("ctrl"), entry.Name()));
}

void Writer::FillMember(const QString& variable, const QString& field, int level)
{
    const QString member = Member(variable, field);
    Line(level, FillOpening + member + FillBlanks + member + CallClosing);
}

void Writer::ZeroMember(const QString& variable, const QString& field)
{
    Line(1, Member(variable, field) + ZeroAssign);
}

void Writer::ExchangeFormat(const QString& format, const QString& variable, int level)
{
    // One exchange with the screen: the variable is written out and then read back into itself, so
    // afterwards it holds what the screen returned. The format is selected again before the read.
    const QString select = FormatHead + DisplayHandle + FormatJoiner + format + FormatTail;
    Line(level, select);
    Line(level, WriteHead + DisplayHandle + BufferJoiner + variable + BufferSize + variable + CallClosing);
    Line(level, select);
    Line(level, ReadHead + DisplayHandle + BufferJoiner + variable + BufferSize + variable + ReadTail);
    Blank();
}

void Writer::SelectDataFormat(int level)
{
    Line(level, FormatHead + DataHandle + FormatJoiner + m_format + FormatTail);
}

void Writer::ShowIfFound(int level)
{
    // Needs a read just before it, whose result the test looks at. No block is opened, so each
    // branch holds a single statement; a second one would need Open and Close.
    Line(level, FoundTest);
    Call(4200, level + 1);
    Line(level, ElseLine);
    Indicator(Dsp::NotFoundIndicator, true, level + 1);
    Blank();
}

void Writer::LocateForUpdate(int level)
{
    // The format is selected first so that the read works on the table's record. The read is one
    // statement over three lines: at level 1 they stand at levels 1, 3 and 3.
    SelectDataFormat(level);
    Line(level, KeyedReadForUpdate[0]);
    Line(level + 2, KeyedReadForUpdate[1]);
    Line(level + 2, KeyedReadForUpdate[2]);
    Blank();
}

void Writer::BeginIfConfirmed()
{
    // One condition over two lines: the change is confirmed and the not-found indicator is off.
    // The block opened here is left for the caller to end with Close(1).
    Line(1, ConfirmedAnd);
    Line(2, IndicatorOpening + QString::number(Dsp::NotFoundIndicator) + IndicatorIsOffTail);
    Open(1);
}

void Writer::ResetMessageIndicators(int level)
{
    Indicator(Dsp::ExistsIndicator, false, level);
    Indicator(Dsp::NotFoundIndicator, false, level);
}

void Writer::SetModeIndicators(QChar option)
{
    auto set = [&](int number, bool on) {
        Line(1, IndicatorOpening + QString::number(number) + IndicatorAssign + (on ? OnValue : OffValue) + Terminator);
    };
    set(Dsp::ProtectKeysIndicator, option != u'1');
    set(Dsp::ProtectOthersIndicator, option == u'4' || option == u'5');
    // Each option's indicator gets a line, on or off, so that one set by an earlier mode does not
    // stay on.
    for (const DisplayOptionKey& key : Dsp::Options())
        set(key.Number(), key.Option() == option);
}

// ---- sections -------------------------------------------------------------------------------

void Writer::WriteHeader()
{
    namespace Header = GenerationTexts::ProgramHeader;
    Separator();
    Comment(0, Header::Title);
    Comment(0, QStringLiteral(""));
    Comment(0, Header::ProgramLabel + m_request.ProgramName());
    Comment(0, Header::TextLabel + CGenerator::StripDiacritics(m_request.MemberText()));
    Comment(0, Header::FileLabel + m_table.QualifiedName());
    Comment(0, Header::FormatLabel + m_table.RecordFormat());
    Comment(0, Header::ScreensLabel + m_request.DisplayFileName());
    Comment(0, MakeFirst);
    Comment(0, Header::CommandHeading);
    Comment(0,
        Header::Lead + Command + Header::ProgramParameter + m_request.ProgramName() + Header::SourceFileParameter
            + m_request.ProgramSourceFile() + Header::CommandEnd);
    Comment(0, QStringLiteral(""));
    for (const FixedText& line : AboutLines)
        Comment(0, line);
    Comment(0, QStringLiteral(""));
    Comment(0, Header::WhatItDoes);
    Comment(0, ListLineOptions);
    Comment(0, HeaderOptions);
    Comment(0, KeysHeading);
    Comment(0, Header::ExitKeys);
    Comment(0, Header::ReloadKeyLine);
    Comment(0, Header::MakeKeyLine);
    // The numbers come from the same constants the indicator statements use, so the legend cannot
    // drift from the code.
    auto legend = [&](int number, const QString& description) {
        Comment(0, Header::Lead + QString::number(number) + description);
    };
    legend(Dsp::ClearListIndicator, Header::ClearListIndicator);
    legend(Dsp::ProtectKeysIndicator, Header::ProtectKeysIndicator);
    legend(Dsp::ProtectOthersIndicator, Header::ProtectOthersIndicator);
    legend(Dsp::ExistsIndicator, Header::ExistsIndicator);
    legend(Dsp::NotFoundIndicator, Header::NotFoundIndicator);
    Separator();
    Blank();
}

void Writer::WriteIncludes()
{
    for (const FixedText& line : Includes)
        Line(0, line);
    Blank();
    Comment(0, LayoutsComment);
    Comment(0, LayoutNamesComment);
    // Each mapping line goes directly before the layouts line that belongs to it. WriteTypeNames
    // builds on the format names these layouts bring in, so it has to come later.
    Line(0,
        DisplayMapping + m_request.DisplayFileLibrary() + GenerationTable::QualifierSeparator()
            + m_request.DisplayFileName() + AllFormats + BothTail);
    Line(0, DisplayLayouts);
    Blank();
    Line(0, DataMapping + m_table.QualifiedName() + AllFormats + BothTail);
    Line(0, DataLayouts);
    Blank();
    Comment(0, KeyComment);
    Line(0, KeyMapping + m_table.QualifiedName() + AllFormats + KeyTail);
    Line(0, KeyLayouts);
    Blank();
}

void Writer::WriteTypeNames()
{
    Separator();
    for (const FixedText& line : TypeComments)
        Comment(0, line);
    Separator();
    // Ties a format's layout to a fixed type name, so that other code need not contain the table's
    // format name. The table's format gets two aliases, one for the whole record and one for its
    // key.
    auto alias = [&](const QString& format, const FixedText& suffix, const FixedText& name) {
        Line(0, Typedef + CGenerator::UpperName(format) + suffix + TypeSeparator + name + Terminator);
    };
    alias(Dsp::ListRecordName, BothSuffix, ListType);
    alias(Dsp::ControlRecordName, BothSuffix, ControlType);
    alias(Dsp::EmptyListRecordName, BothSuffix, EmptyType);
    alias(Dsp::DetailRecordName, BothSuffix, DetailType);
    alias(Dsp::KeysRecordName, BothSuffix, KeysType);
    alias(m_format, BothSuffix, DataType);
    alias(m_format, KeySuffix, DataKeyType);
    Blank();
}

void Writer::WriteGlobals()
{
    Separator();
    Comment(0, GlobalsTitle);
    Separator();
    Blank();
    for (const FixedText& line : GlobalsComments)
        Comment(0, line);
    for (const FixedText& line : FileDeclarations)
        Line(0, line);
    Blank();
    for (const FixedText& line : ListDeclarations)
        Line(0, line);
    Blank();
    for (const FixedText& line : RecordComments)
        Comment(0, line);
    for (const FixedText& line : RecordDeclarations)
        Line(0, line);
    Blank();
    for (const FixedText& line : SwitchDeclarations)
        Line(0, line);
    Blank();
}

void Writer::WritePrototypes()
{
    Separator();
    Comment(0, PrototypesTitle);
    Comment(0, PrototypesNote);
    Separator();
    Line(0, MainDeclaration);
    // BeginRoutine and Call build their names from the same table, so renaming a routine there
    // changes its prototype, head and calls together.
    for (const QString& name : CGenerator::RoutineNames(m_context))
        Line(0, RoutineHead + name + PrototypeTail);
    Blank();
}

void Writer::WriteAuxiliary()
{
    Banner(AuxiliaryTitle);
    Line(0, AuxiliaryHead);
    Open(0);
    Line(1, AuxiliaryBody);
    Close(0);
}

void Writer::WriteMain()
{
    Banner(MainTitle);
    Line(0, MainHead);
    Open(0);
    // Opening and the first load stand before the loop, because its first step already shows the
    // list.
    Call(1100, 1);
    Call(2000, 1);
    Blank();
    Line(1, MainLoop);
    Open(1);
    Call(2500, 2);
    Blank();
    Line(2, ExitTest);
    Line(3, LeaveLoop);
    Line(2, ReloadTest);
    Call(2000, 3);
    Line(2, MakeTest);
    Call(4000, 3);
    // Without key fields there is no control option to test, and the else below then belongs to
    // the make test. Each branch is a single call, as no blocks are opened.
    if (m_context.HasKeyFields()) {
        NotBlank(ControlOptionChar(), 2);
        Call(3200, 3);
    }
    Line(2, ElseLine);
    Call(3000, 3);
    Blank();
    // Last in the loop body, after the tests above have used the keys; any earlier and a key would
    // be lost before it was looked at.
    for (const FixedText& line : KeyResets)
        Line(2, line);
    Close(1);
    Blank();
    // Stands after the loop, so the exit key, which only leaves the loop, still passes through the
    // closing routine before main returns.
    Call(9000, 1);
    Line(1, ReturnStatement);
    Close(0);
}

} // namespace c
} // namespace loupe
