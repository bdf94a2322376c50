/*
 * Builds the source of a free-form RPG program that maintains one keyed file through a subfile
 * list and detail screens, as a list of text lines. FreeRpgGenerator checks the request and passes
 * the context to FreeRpgWriter, which runs a Writer over it. The Writer's methods append to one
 * shared line list, so the order in which they are called is the order of the source. The
 * generated routines work together through numbered indicators, the counter rrn and the key
 * fields, so a routine that sets one of these has to agree with those that test it.
 */
#include "loupe/generation/rpg/free_rpg_generator.h"

#include "loupe/generation/companion_member_builder.h"
#include "loupe/generation/display_file_generator.h"
#include "loupe/generation/field_size_limits.h"
#include "loupe/generation/generation_texts.h"
#include "loupe/generation/rpg/rpg_program.h"
#include "loupe/generation/rpg/rpg_texts.h"
#include "platform/errors.h"

namespace loupe {
namespace {

using platform::LocalizedMessage;
using Dsp = DisplayFileGenerator;
using Free = FreeRpgWriter;
using RpgProgram::CancelIndicator;
using RpgProgram::ExitIndicator;

// Pieces lines are made of.
constexpr FixedText Unit{"  ", 2};
// The number beside a text is its length with blanks counted, as 3 for two slashes and a blank, so
// text and number have to be changed together.
constexpr FixedText CommentIntroducer{"// ", 3};
constexpr FixedText Terminator{";", 1};
constexpr FixedText IndicatorPrefix{"*in", 3};
constexpr FixedText OnValue{"*on", 3};
constexpr FixedText OffValue{"*off", 4};
constexpr FixedText Assign{" = ", 3};
constexpr FixedText BlankAssign{" = *blank;", 10};
constexpr FixedText ZeroAssign{" = 0;", 5};
constexpr FixedText Increment{" += 1;", 6};
constexpr FixedText DeclareFile{"dcl-f ", 6};
// Closes the parenthesis left open by SubfileOpening, Found and NotFound, and ends the statement
// too.
constexpr FixedText Closing{");", 2};
constexpr FixedText KeySeparator{": ", 2};
constexpr FixedText WhenPrefix{"when ", 5};
constexpr FixedText OptionComparison{" = '", 4};
constexpr FixedText OptionEnd{"';", 2};
constexpr FixedText OptionComment{"   // ", 6};
constexpr FixedText CallPrefix{"exsr ", 5};
constexpr FixedText KeyedRead{"chain ", 6};
constexpr FixedText WritePrefix{"write ", 6};
constexpr FixedText UpdatePrefix{"update ", 7};
constexpr FixedText DeletePrefix{"delete ", 7};
constexpr FixedText ReleasePrefix{"unlock ", 7};
constexpr FixedText ReadPrefix{"read ", 5};
constexpr FixedText OpenParenthesis{"(", 1};
constexpr FixedText CloseParenthesis{")", 1};
// Two blanks between a statement and the comment after it.
constexpr FixedText TrailingComment{"  // ", 5};

// Statements with names of their own.
constexpr FixedText Dashes{"--------------------------------------------------------------------", 68};
constexpr FixedText FileLabel{"Maintained file: ", 17};
constexpr FixedText ScreensLabel{"Screens: ", 9};
// RPG accepts actgrp(*caller) only together with dftactgrp(*no), so the two keywords stay side by
// side.
constexpr FixedText ControlOptions{"ctl-opt dftactgrp(*no) actgrp(*caller) option(*srcstmt: *nodebugio);", 68};
// The routines write, update and delete records, and free-form RPG does not take *delete as
// implied by *update, so the three usages are spelled out. The keyed access serves chain and
// setll.
constexpr FixedText UpdateFileRest{" usage(*update: *delete: *output) keyed;", 40};
constexpr FixedText Workstation{" workstn ", 9};
constexpr FixedText SubfileOpening{"sfile(", 6};
constexpr FixedText PrinterRest{" printer;", 9};
constexpr FixedText DeclareField{"dcl-s ", 6};
// Five digits leave room for the list limit of 9,999, and the three of the line counter for its
// page limit of 59.
constexpr FixedText RecordNumberType{" packed(5: 0);", 14};
constexpr FixedText LineCountType{" packed(3: 0);", 14};
// Set when a list line was processed, so that the list is loaded again.
constexpr FixedText ReloadFlag{"doReload", 8};
constexpr FixedText IndicatorType{" ind inz(*off);", 15};
constexpr FixedText Begin{"begsr ", 6};
constexpr FixedText EndRoutineLine{"endsr;", 6};
constexpr FixedText DoWhile{"dow ", 4};
// Loops while the end is not reached, whatever the constant's name suggests. It is left open so
// that a file in parentheses, a further condition or just the semicolon can follow.
constexpr FixedText DoUntilEnd{"dow not %eof", 12};
constexpr FixedText And{" and ", 5};
constexpr FixedText NotEqual{" <> ", 4};
constexpr FixedText Less{" < ", 3};
constexpr FixedText AtLeast{" >= ", 4};
constexpr FixedText Greater{" > ", 3};
constexpr FixedText Blank{"*blank", 6};
constexpr FixedText Select{"select;", 7};
constexpr FixedText EndSelect{"endsl;", 6};
constexpr FixedText EndDo{"enddo;", 6};
constexpr FixedText If{"if ", 3};
constexpr FixedText Else{"else;", 5};
constexpr FixedText EndIf{"endif;", 6};
constexpr FixedText Found{"if %found(", 10};
constexpr FixedText NotFound{"if not %found(", 14};
constexpr FixedText Show{"exfmt ", 6};
constexpr FixedText ReadChanged{"readc ", 6};
constexpr FixedText SetLowest{"setll *loval ", 13};
constexpr FixedText LastRecord{"*inlr", 5};
constexpr FixedText Return{"return;", 7};
constexpr FixedText One{"1", 1};
constexpr FixedText AddName{"addr", 4};
constexpr FixedText ChangeName{"chgr", 4};
constexpr FixedText DeleteName{"dltr", 4};
constexpr FixedText ShowName{"dspr", 4};

// Banner titles of this form.
constexpr FixedText ChangeTitle{"Change: show the record, and update it.", 39};
constexpr FixedText DeleteTitle{"Drop: show the record and delete it when confirmed", 50};
constexpr FixedText ShowTitle{"Show data: show the record with fields locked.", 46};

QString Indent(int levels)
{
    return QString(levels * Unit.Length(), u' ');
}

// Pads the number to two digits, as RPG names its indicators: 3 gives *in03 and 12 gives *in12.
QString Indicator(int n)
{
    return IndicatorPrefix + QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}

QString IsOff(int n)
{
    return Indicator(n) + Assign + OffValue;
}

// Gives a condition without a semicolon, for use after when or if. RPG writes comparison and
// assignment with the same sign, so only the place in the statement tells them apart.
QString IsOn(int n)
{
    return Indicator(n) + Assign + OnValue;
}

QString BothOff(int a, int b)
{
    return IsOff(a) + And + IsOff(b);
}

QString Commented(const QString& statement, const QString& comment)
{
    return statement + TrailingComment + comment;
}

// Holds the context by reference and must not outlive it. One object serves one program: the line
// list is never emptied, so a second Write would append the whole source again.
class Writer {
public:
    explicit Writer(const GenerationContext& context)
        : m_context(context)
        , m_request(context.Request())
        , m_table(context.Request().Table())
        , m_companion(context.Request().WantsCompanion())
    {
    }

    // The directive has to be the first line, the declarations come before the calculations, and
    // the main calculations before the subroutines. The conditions on Print and DirectOption must
    // match those in Declarations and MainProcedure, or the program would call a subroutine or use
    // a field that it does not have.
    QStringList Write()
    {
        Header();
        Declarations();
        MainProcedure();
        LoadList();
        ClearList();
        ShowList();
        ProcessList();
        if (m_context.HasKeyFields())
            DirectOption();
        AddRecord();
        ChangeRecord(ChangeTitle, u'2', UpdatePrefix, RpgTexts::UpdateComment);
        ChangeRecord(DeleteTitle, u'4', DeletePrefix, RpgTexts::DeleteComment);
        ShowRecord();
        if (m_companion)
            Print();
        EndProgram();
        Help();
        return m_lines;
    }

private:
    void Line(const QString& text = QStringLiteral("")) { m_lines.append(text); }
    void Line(int levels, const QString& text) { m_lines.append(Indent(levels) + text); }

    // Builds an assignment with an optional comment after it: level 1, indicator 12 and false give
    // two blanks and "*in12 = *off;".
    void SetIndicator(int levels, int n, bool on, const QString& comment = {})
    {
        const QString statement = Indent(levels) + Indicator(n) + Assign + Free::OnOffText(on) + Terminator;
        Line(comment.isEmpty() ? statement : Commented(statement, comment));
    }

    void Banner(const QString& title)
    {
        Line();
        Line(CommentIntroducer + Dashes);
        Line(CommentIntroducer + title);
        Line(CommentIntroducer + Dashes);
    }

    void BeginRoutine(const QString& title, const QString& name)
    {
        Banner(title);
        Line(Begin + name + Terminator);
    }

    void Call(int levels, const QString& routine, const QString& comment = {})
    {
        const QString statement = Indent(levels) + CallPrefix + routine + Terminator;
        Line(comment.isEmpty() ? statement : Commented(statement, comment));
    }

    // The value depends on the field's type because RPG does not let *blank be assigned to a
    // numeric field.
    void Clear(int levels, const GenerationField& field, const QString& name)
    {
        Line(levels, name + (field.IsNumeric() ? ZeroAssign : BlankAssign));
    }

    // Moves the keys typed on the list's header into the file's own key fields, which are the ones
    // ReadByKey searches with.
    void CopyKeyEntries(int levels)
    {
        for (const GenerationEntryIndex& entry : m_context.KeyEntries())
            Line(levels, entry.Field().Name() + Assign + entry.Name() + Terminator);
    }

    // Prepares the detail screen for one option. Option 1 opens the keys and the other fields, 2
    // locks only the keys, and 4 and 5 lock both groups.
    void SetModeIndicators(QChar option)
    {
        const bool make = option == u'1';
        SetIndicator(
            1, Dsp::ProtectKeysIndicator, !make, make ? RpgTexts::KeysOpenComment : RpgTexts::KeysLockedComment);
        SetIndicator(1, Dsp::ProtectOthersIndicator, option == u'4' || option == u'5');
        // Writes an assignment for the other options as well, so that the mode of an earlier
        // routine does not stay on beside the new one.
        for (const DisplayOptionKey& key : Dsp::Options()) {
            if (key.Option() == option)
                SetIndicator(1, key.Number(), true, RpgTexts::ModeComment + key.Text());
            else
                SetIndicator(1, key.Number(), false);
        }
    }

    void ResetMessageIndicators(int levels)
    {
        SetIndicator(levels, Dsp::ExistsIndicator, false);
        SetIndicator(levels, Dsp::NotFoundIndicator, false);
    }

    QString File() const { return m_table.File(); }

    void Header()
    {
        Line(Free::Directive);
        Line();
        Line(CommentIntroducer + Dashes);
        Line(CommentIntroducer + GenerationTexts::Opening);
        Line(CommentIntroducer + FileLabel + m_table.QualifiedName() + GenerationTexts::Period);
        Line(CommentIntroducer + ScreensLabel + m_request.DisplayFileName() + RpgTexts::FormatIs
            + m_table.RecordFormat() + GenerationTexts::Period);
        Line(CommentIntroducer + Dashes);
        Line();
    }

    void Declarations()
    {
        Line(ControlOptions);
        Line();
        Line(DeclareFile + File() + UpdateFileRest);
        // Ties the list record to rrn: the number in rrn at a write decides which line of the
        // subfile is filled.
        Line(DeclareFile + m_request.DisplayFileName() + Workstation + SubfileOpening + Dsp::ListRecordName
            + KeySeparator + Free::ListRecordNumberName + Closing);
        if (m_companion)
            Line(DeclareFile + m_request.CompanionName() + PrinterRest);
        Line();
        Line(DeclareField + Free::ListRecordNumberName + RecordNumberType);
        Line(DeclareField + ReloadFlag + IndicatorType);
        if (m_companion)
            Line(DeclareField + Free::LineCountName + LineCountType);
        Line();
    }

    // Writes the case and, one level deeper, the call it leads to. The comment goes after the
    // semicolon, so it is no part of the condition.
    void When(int levels, const QString& condition, const QString& comment, const QString& routine)
    {
        Line(Commented(Indent(levels) + WhenPrefix + condition + Terminator, comment));
        Call(levels + 1, routine);
    }

    // Loads and shows the list once before the loop, so that the first pass already has a screen's
    // answer to work on.
    void MainProcedure()
    {
        using namespace RpgProgram;
        Banner(RpgTexts::MainTitle);
        Call(0, LoadListRoutine);
        Call(0, ShowListRoutine);
        Line();
        Line(DoWhile + BothOff(ExitIndicator, CancelIndicator) + Terminator);
        Line(1, Select);
        // A select runs only the first case that is true, so the order is a ranking: function keys
        // go before the header's option, and that before the lines. The test of rrn comes last
        // because it holds whenever the list has lines and would hide a case placed after it.
        When(2, IsOn(ReloadIndicator), RpgTexts::ReloadComment, LoadListRoutine);
        When(2, IsOn(AddIndicator), RpgTexts::AddComment, Free::OptionRoutine(u'1'));
        When(2, IsOn(HelpIndicator), RpgTexts::HelpComment, HelpRoutine);
        if (m_companion)
            When(2, IsOn(Dsp::CompanionIndicator), RpgTexts::PrintComment, PrintRoutine);
        if (m_context.HasKeyFields())
            When(2, Dsp::ControlOptionFieldName + NotEqual + Blank, RpgTexts::DirectComment, DirectOptionRoutine);
        When(2, Free::ListRecordNumberName + NotEqual + QStringLiteral("0"), RpgTexts::ProcessComment,
            ProcessListRoutine);
        Line(1, EndSelect);
        Line();
        // The keys handled in this pass are switched off before the list is shown again, so that
        // they do not choose a case a second time.
        SetIndicator(1, ReloadIndicator, false);
        SetIndicator(1, AddIndicator, false);
        SetIndicator(1, HelpIndicator, false);
        if (m_companion)
            SetIndicator(1, Dsp::CompanionIndicator, false);
        Line();
        // Stands last in the loop, so that the loop's condition tests the keys pressed on this
        // very screen.
        Call(1, ShowListRoutine);
        Line(EndDo);
        Line();
        // The routine sets LR on, which has to happen before the return for the program to end
        // fully.
        Call(0, EndRoutine);
        Line(Return);
    }

    // Clears first, then reads the file from its lowest key. Clearing puts rrn back to 0, on which
    // the numbering of the new lines relies.
    void LoadList()
    {
        BeginRoutine(RpgTexts::LoadTitle, RpgProgram::LoadListRoutine);
        Call(1, RpgProgram::ClearListRoutine);
        Line(1, SetLowest + File() + Terminator);
        Line();
        Line(1, ReadPrefix + File() + Terminator);
        // A subfile ends at record 9,999.
        Line(1,
            DoUntilEnd + OpenParenthesis + File() + CloseParenthesis + And + Free::ListRecordNumberName + Less
                + QString::number(RpgProgram::ListLimit) + Terminator);
        Line(2, Dsp::ListOptionFieldName + BlankAssign);
        // Raised before the write, since subfile records are numbered from 1.
        Line(2, Free::ListRecordNumberName + Increment);
        Line(2, WritePrefix + Dsp::ListRecordName + Terminator);
        Line(2, ReadPrefix + File() + Terminator);
        Line(1, EndDo);
        Line();
        Line(1, Dsp::RecordNumberFieldName + Assign + One + Terminator);
        Line(EndRoutineLine);
    }

    // The subfile is emptied by writing the control record while the clear indicator is on. The
    // indicator goes off right after, so that the next write or show of that record does not clear
    // the list again.
    void ClearList()
    {
        BeginRoutine(RpgTexts::ClearTitle, RpgProgram::ClearListRoutine);
        SetIndicator(1, Dsp::ClearListIndicator, true);
        Line(Commented(Indent(1) + WritePrefix + Dsp::ControlRecordName + Terminator, RpgTexts::ClearsComment));
        SetIndicator(1, Dsp::ClearListIndicator, false);
        Line();
        // Zero also means "no lines" to ShowList and to the main select.
        Line(1, Free::ListRecordNumberName + ZeroAssign);
        Line(1, Dsp::RecordNumberFieldName + Assign + One + Terminator);
        Line(1, Dsp::ListOptionFieldName + BlankAssign);
        Line(EndRoutineLine);
    }

    void ShowList()
    {
        BeginRoutine(RpgTexts::ShowListTitle, RpgProgram::ShowListRoutine);
        // A write sends its record without waiting for an answer, so the function keys are on the
        // screen before the exfmt below waits for input.
        Line(Commented(Indent(1) + WritePrefix + Dsp::KeysRecordName + Terminator, RpgTexts::KeysComment));
        Line();
        // A subfile without records cannot be displayed, so rrn decides between the control record
        // and the record for an empty list.
        Line(1, If + Free::ListRecordNumberName + NotEqual + QStringLiteral("0") + Terminator);
        Line(2, Show + Dsp::ControlRecordName + Terminator);
        Line(1, Else);
        Line(2, Show + Dsp::EmptyListRecordName + Terminator);
        Line(1, EndIf);
        Line(EndRoutineLine);
    }

    // Writes a case and a call for each option given. OptionRoutine throws for a character it has
    // no routine for, so an option added to the display file's list needs one there too.
    void OptionWhens(int levels, const QString& field, const QList<DisplayOptionKey>& options)
    {
        for (const DisplayOptionKey& key : options) {
            Line(levels, WhenPrefix + field + OptionComparison + key.Option() + OptionEnd + OptionComment + key.Name());
            Call(levels + 1, Free::OptionRoutine(key.Option()));
        }
    }

    // Goes through the changed lines with readc. Option 1 is left out of the cases: its routine
    // loads the list itself, which would clear the subfile while it is being read.
    void ProcessList()
    {
        BeginRoutine(RpgTexts::ProcessTitle, RpgProgram::ProcessListRoutine);
        Line(1, ReloadFlag + Assign + OffValue + Terminator);
        Line();
        Line(1, ReadChanged + Dsp::ListRecordName + Terminator);
        Line(1, DoUntilEnd + Terminator);
        Line(2, Select);
        OptionWhens(3, Dsp::ListOptionFieldName, Dsp::OptionsExceptCreate());
        Line(2, EndSelect);
        Line();
        // Blanks the option and writes the line back, also when the option matched no case.
        Line(2, Dsp::ListOptionFieldName + BlankAssign);
        Line(2, UpdatePrefix + Dsp::ListRecordName + Terminator);
        Line(2, ReloadFlag + Assign + OnValue + Terminator);
        Line();
        // The loop's %eof names no file and so reflects the latest operation that sets it. This
        // readc has to stay the last statement in the loop, after the option routines with their
        // own file operations.
        Line(2, ReadChanged + Dsp::ListRecordName + Terminator);
        Line(1, EndDo);
        Line();
        // The reload waits until all changed lines are done, because it empties the subfile and
        // starts rrn again. Without a changed line the flag stays off and the list is kept.
        Line(1, If + ReloadFlag + Terminator);
        Call(2, RpgProgram::LoadListRoutine, RpgTexts::ReloadListComment);
        Line(1, EndIf);
        Line(EndRoutineLine);
    }

    void DirectOption()
    {
        BeginRoutine(RpgTexts::DirectTitle, RpgProgram::DirectOptionRoutine);
        // The option routines read by the file's key fields, so the typed keys have to be there
        // before one is called.
        CopyKeyEntries(1);
        Line();
        Line(1, Select);
        OptionWhens(2, Dsp::ControlOptionFieldName, Dsp::Options());
        Line(1, EndSelect);
        Line();
        // Option and keys are blanked once the routine has run, so that the header's case in the
        // main select is not met again by the same entry.
        Line(1, Dsp::ControlOptionFieldName + BlankAssign);
        for (const GenerationEntryIndex& entry : m_context.KeyEntries())
            Clear(1, entry.Field(), entry.Name());
        Call(1, RpgProgram::LoadListRoutine, RpgTexts::ReloadListComment);
        Line(EndRoutineLine);
    }

    void ReadByKey(int levels)
    {
        Line(levels, KeyedRead + Free::KeyExpression(m_request) + u' ' + File() + Terminator);
    }

    // Repeats the detail screen until a record is written or F12 or F3 is pressed. A key that
    // exists already sets a message indicator and shows the screen again.
    void AddRecord()
    {
        BeginRoutine(RpgTexts::AddTitle, Free::OptionRoutine(u'1'));
        SetModeIndicators(u'1');
        SetIndicator(1, CancelIndicator, false);
        Line();
        for (const DetailLine& line : m_context.DetailLines())
            Clear(1, line.Field(), line.Field().Name());
        // Comes after the clearing above, which would otherwise wipe out keys copied from the
        // header.
        CopyKeyEntries(1);
        Line();
        Line(1, DoWhile + BothOff(CancelIndicator, ExitIndicator) + Terminator);
        Line(2, Show + Dsp::DetailRecordName + Terminator);
        // Switched off only after the screen was shown, so that a message set in the previous pass
        // is seen once and then goes.
        ResetMessageIndicators(2);
        Line();
        Line(2, If + BothOff(CancelIndicator, ExitIndicator) + Terminator);
        // The chain only finds out whether the key is taken. When it is, the record found is
        // locked, as the file is open for update, and the else branch releases it.
        ReadByKey(3);
        Line(3, NotFound + File() + Closing);
        Line(Commented(Indent(4) + WritePrefix + m_table.RecordFormat() + Terminator, RpgTexts::NewOneComment));
        Call(4, RpgProgram::LoadListRoutine);
        SetIndicator(4, CancelIndicator, true, RpgTexts::EndLoopComment);
        Line(3, Else);
        Line(4, ReleasePrefix + File() + Terminator);
        SetIndicator(4, Dsp::ExistsIndicator, true, RpgTexts::ExistsComment);
        Line(3, EndIf);
        Line(2, EndIf);
        Line(1, EndDo);
        Line();
        // The routine sets 12 itself to leave its loop, and the main loop tests the same
        // indicator, so it goes off again here. Indicator 3 is not touched.
        SetIndicator(1, CancelIndicator, false);
        ResetMessageIndicators(1);
        Line(EndRoutineLine);
    }

    // Serves options 2 and 4, which differ only in the mode indicators, the operation and the
    // texts. The operation must be a prefix that a record format can follow, as "update " or
    // "delete ".
    void ChangeRecord(const QString& title, QChar option, const QString& operation, const QString& comment)
    {
        BeginRoutine(title, Free::OptionRoutine(option));
        SetModeIndicators(option);
        SetIndicator(1, CancelIndicator, false);
        ResetMessageIndicators(1);
        Line();
        // Reads before the screen is shown, so that it has the record's data. The record stays
        // locked until the update, the delete or the unlock, one of which follows on each path
        // where it was found.
        ReadByKey(1);
        Line(1, Found + File() + Closing);
        Line(2, Show + Dsp::DetailRecordName + Terminator);
        Line(2, If + BothOff(CancelIndicator, ExitIndicator) + Terminator);
        Line(Commented(Indent(3) + operation + m_table.RecordFormat() + Terminator, comment));
        Line(2, Else);
        Line(Commented(Indent(3) + ReleasePrefix + File() + Terminator, RpgTexts::UnlockComment));
        Line(2, EndIf);
        Line(1, Else);
        SetIndicator(2, Dsp::NotFoundIndicator, true, RpgTexts::NoSuchComment);
        Line(2, Show + Dsp::DetailRecordName + Terminator);
        Line(1, EndIf);
        Line();
        SetIndicator(1, CancelIndicator, false);
        ResetMessageIndicators(1);
        Line(EndRoutineLine);
    }

    // Shows the screen whether or not the record was found; a missing one only adds the message
    // indicator.
    void ShowRecord()
    {
        BeginRoutine(ShowTitle, Free::OptionRoutine(u'5'));
        SetModeIndicators(u'5');
        SetIndicator(1, CancelIndicator, false);
        ResetMessageIndicators(1);
        Line();
        ReadByKey(1);
        Line(1, NotFound + File() + Closing);
        SetIndicator(2, Dsp::NotFoundIndicator, true, RpgTexts::NoSuchComment);
        Line(1, EndIf);
        Line();
        Line(1, Show + Dsp::DetailRecordName + Terminator);
        Line();
        // The file is open for update, so even a record that is only shown gets locked and has to
        // be released. The test names the file, so that it still refers to the chain after the
        // screen operation between.
        Line(1, Found + File() + Closing);
        Line(Commented(Indent(2) + ReleasePrefix + File() + Terminator, RpgTexts::UnlockComment));
        Line(1, EndIf);
        Line();
        SetIndicator(1, CancelIndicator, false);
        ResetMessageIndicators(1);
        Line(EndRoutineLine);
    }

    // Writes two subroutines, the listing and its page heading. The heading routine sets the line
    // counter, so the listing's page tests work only if it is called first.
    void Print()
    {
        const QString count = CompanionMemberBuilder::CompanionCountName();
        BeginRoutine(RpgTexts::PrintTitle, RpgProgram::PrintRoutine);
        Line(1, Free::LineCountName + ZeroAssign);
        Line(1, count + ZeroAssign);
        Line();
        Call(1, RpgProgram::PrintHeadingRoutine);
        Line(1, SetLowest + File() + Terminator);
        Line();
        Line(1, ReadPrefix + File() + Terminator);
        Line(1, DoUntilEnd + OpenParenthesis + File() + Closing);
        // Tested before a record is printed. The heading leaves the counter at 5, so 54 records
        // bring it to 59 and the 55th starts a new page.
        Line(2, If + Free::LineCountName + AtLeast + QString::number(RpgProgram::PageFullLine) + Terminator);
        Call(3, RpgProgram::PrintHeadingRoutine);
        Line(2, EndIf);
        Line();
        Line(2, count + Increment);
        Line(2, Free::LineCountName + Increment);
        Line(2, WritePrefix + CompanionMemberBuilder::CompanionDetailRecordName + Terminator);
        Line(2, ReadPrefix + File() + Terminator);
        Line(1, EndDo);
        Line();
        // After 50 records on a page the counter is 55 and the total still fits there; after 51 it
        // is 56 and the total gets a new page.
        Line(1, If + Free::LineCountName + Greater + QString::number(RpgProgram::TotalRoomLine) + Terminator);
        Call(2, RpgProgram::PrintHeadingRoutine);
        Line(1, EndIf);
        Line();
        Line(Commented(Indent(1) + WritePrefix + CompanionMemberBuilder::CompanionTotalRecordName + Terminator,
            RpgTexts::TotalComment));
        Line(EndRoutineLine);

        BeginRoutine(RpgTexts::PrintHeadingTitle, RpgProgram::PrintHeadingRoutine);
        Line(Commented(Indent(1) + WritePrefix + CompanionMemberBuilder::CompanionHeadingRecordName + Terminator,
            RpgTexts::HeadingComment));
        // Set to the heading's lines, not to zero, so that the counter stands for the lines used
        // on the page.
        Line(1, Free::LineCountName + Assign + QString::number(RpgProgram::HeadingLines) + Terminator);
        Line(EndRoutineLine);
    }

    void EndProgram()
    {
        BeginRoutine(RpgTexts::EndTitle, RpgProgram::EndRoutine);
        Line(1, LastRecord + Assign + OnValue + Terminator);
        Line(EndRoutineLine);
    }

    // Writes two nested windows that share 12 and 3. The inner routine switches 12 off before it
    // returns, so F12 there leads back to the first window, while 3 stays on and ends the outer
    // loop too.
    void Help()
    {
        using RpgProgram::MoreHelpIndicator;
        BeginRoutine(RpgTexts::HelpTitle, RpgProgram::HelpRoutine);
        Line(1, Dsp::WindowMessageFieldName + BlankAssign);
        Line();
        Line(1, DoWhile + BothOff(CancelIndicator, ExitIndicator) + Terminator);
        Line(2, Show + Dsp::WindowRecordName + Terminator);
        Line(2, If + IsOn(MoreHelpIndicator) + Terminator);
        Call(3, RpgProgram::MoreHelpRoutine, RpgTexts::MoreHelpComment);
        Line(2, EndIf);
        Line(1, EndDo);
        Line();
        SetIndicator(1, CancelIndicator, false);
        SetIndicator(1, RpgProgram::HelpIndicator, false);
        Line(EndRoutineLine);

        BeginRoutine(RpgTexts::MoreHelpTitle, RpgProgram::MoreHelpRoutine);
        // The key that opened this window is still on and would end the loop below before its
        // first pass. Pressed again inside, it closes the window.
        SetIndicator(1, MoreHelpIndicator, false);
        Line();
        Line(1, DoWhile + BothOff(CancelIndicator, ExitIndicator) + And + IsOff(MoreHelpIndicator) + Terminator);
        Line(2, Show + Dsp::HelpRecordName + Terminator);
        Line(1, EndDo);
        Line();
        SetIndicator(1, MoreHelpIndicator, false);
        SetIndicator(1, CancelIndicator, false);
        Line(EndRoutineLine);
    }

    const GenerationContext& m_context;
    const GenerationRequest& m_request;
    const GenerationTable& m_table;
    const bool m_companion;
    QStringList m_lines;
};

} // namespace

QString FreeRpgGenerator::SourceType() const
{
    return RpgProgram::RpgIvSourceType;
}

QString FreeRpgGenerator::SourceFile() const
{
    return RpgProgram::RpgIvSourceFile;
}

QString FreeRpgGenerator::CommandName() const
{
    return RpgProgram::RpgIvCommand;
}

LocalizedMessage FreeRpgGenerator::Validate(const GenerationRequest& request) const
{
    // The record format is checked only when the field sizes gave no message, so the caller gets
    // one message at most, and an empty one when both checks pass.
    const LocalizedMessage sizes = FieldSizeCheck::Check(request.Table(), FieldSizeCheck::IleRpg);
    return sizes.IsEmpty() ? RpgProgram::CheckRecordFormat(request) : sizes;
}

QStringList FreeRpgGenerator::Generate(const GenerationContext& context) const
{
    return FreeRpgWriter::Write(context);
}

QStringList FreeRpgWriter::Write(const GenerationContext& context)
{
    // Called before the Writer is made, so that no line is built from a context that is refused.
    context.RequireValid();
    return Writer(context).Write();
}

QString FreeRpgWriter::KeyExpression(const GenerationRequest& request)
{
    // The names keep the order in which the table gives its key fields, as chain matches its
    // values to the file's keys by position.
    QStringList names;
    for (const GenerationField& key : request.Table().KeyFields())
        names.append(key.Name());
    return OpenParenthesis + names.join(KeySeparator.ToString()) + CloseParenthesis;
}

QString FreeRpgWriter::OptionRoutine(QChar option)
{
    // Returns the free form's own lower-case names. BeginRoutine and the calls both take them from
    // here, so the two cannot differ.
    switch (option.unicode()) {
    case u'1':
        return AddName;
    case u'2':
        return ChangeName;
    case u'4':
        return DeleteName;
    case u'5':
        return ShowName;
    default:
        throw platform::ArgumentOutOfRangeError(QStringLiteral("option"), QString(option));
    }
}

QString FreeRpgWriter::OnOffText(bool on)
{
    return on ? OnValue : OffValue;
}

} // namespace loupe
