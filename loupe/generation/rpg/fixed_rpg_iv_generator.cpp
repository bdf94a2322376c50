/*
 * Writes the maintenance program of one table as RPG IV source, whose wider columns take whole
 * expressions. The Writer goes through control line, files, definitions, main line and subroutines
 * in that order. Calc writes the operations that still work with factors, such as the keyed lookup
 * and the reads, while Expression writes EVAL, DOW, IF and WHEN from text that small helpers put
 * together. The written subroutines work on shared indicators and on the table's own fields, so a
 * routine that looks up a record also has to release its lock. Validate checks field sizes and the
 * record format, and Write insists on a valid context before the Writer starts.
 */
#include "loupe/generation/rpg/fixed_rpg_iv_generator.h"

#include "loupe/generation/companion_member_builder.h"
#include "loupe/generation/display_file_generator.h"
#include "loupe/generation/field_size_limits.h"
#include "loupe/generation/generation_texts.h"
#include "loupe/generation/rpg/fixed_rpg_source_lines.h"
#include "loupe/generation/rpg/rpg_program.h"
#include "loupe/generation/rpg/rpg_texts.h"
#include "loupe/generation/source_line_cut_error.h"

namespace loupe {
namespace {

using platform::LocalizedMessage;
using namespace RpgProgram;
using Lines = FixedRpgIvSourceLines;
using Dsp = DisplayFileGenerator;

// Operations of the wider layout; the others are the older layout's.
constexpr FixedText DoWhile{"DOW", 3};
// Blocks are closed by their own names in this form: ENDDO for DOW, ENDIF for IF and ENDSL for
// SELECT. Each opening below has to be paired with its own kind.
constexpr FixedText If{"IF", 2};
constexpr FixedText Evaluate{"EVAL", 4};
constexpr FixedText Select{"SELECT", 6};
constexpr FixedText When{"WHEN", 4};
constexpr FixedText EndSelect{"ENDSL", 5};
constexpr FixedText EndDo{"ENDDO", 5};
constexpr FixedText EndIf{"ENDIF", 5};
constexpr FixedText UpdateOp{"UPDATE", 6};
constexpr FixedText DeleteOp{"DELETE", 6};
constexpr FixedText UnlockOp{"UNLOCK", 6};

// ACTGRP is accepted only together with DFTACTGRP(*NO), so the two keywords stay in one text. The
// program then runs in the activation group of its caller.
constexpr FixedText Keywords{"DFTACTGRP(*NO) ACTGRP(*CALLER)", 30};
// Files joins these pieces with two names into the shape SFILE(record:field).
constexpr FixedText SubfileOpening{"SFILE(", 6};
constexpr FixedText SubfileSeparator{":", 1};
constexpr FixedText Closing{")", 1};

// Expression pieces.
constexpr FixedText OffSuffix{" = *OFF", 7};
constexpr FixedText OnSuffix{" = *ON", 6};
// Serves as the assignment in EVAL and as the comparison in OptionWhen, since RPG IV writes both
// with an equals sign.
constexpr FixedText Assign{" = ", 3};
constexpr FixedText OffValue{"*OFF", 4};
constexpr FixedText OnValue{"*ON", 3};
// The blanks around an operator belong to its text, because expressions are built by plain
// joining.
constexpr FixedText And{" AND ", 5};
constexpr FixedText NotEqual{" <> ", 4};
constexpr FixedText Plus{" + ", 3};
constexpr FixedText AtLeast{" >= ", 4};
constexpr FixedText Greater{" > ", 3};
constexpr FixedText Less{" < ", 3};
constexpr FixedText BlankValue{"*BLANK", 6};
constexpr FixedText LastRecord{"*INLR", 5};
// Used as numbers only; indicators take *ON and *OFF in this form.
constexpr FixedText One{"1", 1};
constexpr FixedText Zero{"0", 1};

// Header and banners; the others are the older form's.
constexpr int HeaderAsterisks = 68;
// Wording of this form alone. Shared texts are written with RpgTexts in front, so equal names
// there do not clash with these.
constexpr FixedText ChangeTitle{"Change: show and update a record.", 33};
constexpr FixedText DeleteTitle{"Drop: show the record and delete it when confirmed", 50};
constexpr FixedText ShowTitle{"Show data: show the record with fields locked.", 46};
constexpr FixedText KeysOpenComment{"Keys typed.", 11};
constexpr FixedText KeysLockedComment{"Keys fixed", 10};
constexpr FixedText ModeComment{"Mode is ", 8};

QString Indicator(int n)
{
    return Lines::IndicatorName(n);
}

QString IsOff(int n)
{
    return Indicator(n) + OffSuffix;
}

QString IsOn(int n)
{
    return Indicator(n) + OnSuffix;
}

// Gives a condition of the shape a = *OFF AND b = *OFF, which holds until one of the two
// indicators comes on. Further conditions can be joined with And, as Help does.
QString BothOff(int a, int b)
{
    return IsOff(a) + And + IsOff(b);
}

QString Assignment(const QString& target, const QString& value)
{
    return target + Assign + value;
}

// Collects the member in m_lines for a single Write. Its references point into the context, which
// has to live as long as the Writer.
class Writer {
public:
    explicit Writer(const GenerationContext& context)
        : m_context(context)
        , m_request(context.Request())
        , m_table(context.Request().Table())
        , m_companion(context.Request().WantsCompanion())
    {
    }

    // RPG IV fixes the order of control, file, definition and calculation specifications, so
    // Definitions has to stay between Files and MainLine. The condition on DirectOption is
    // repeated in MainLine, and the one on Print also in Files and Definitions; they must change
    // together.
    QStringList Write()
    {
        Header();
        Files();
        Definitions();
        MainLine();
        LoadList();
        ClearList();
        ShowList();
        ProcessList();
        if (m_context.HasKeyFields())
            DirectOption();
        AddRecord();
        ChangeRecord(ChangeTitle, u'2', UpdateOp, RpgTexts::UpdateComment);
        ChangeRecord(DeleteTitle, u'4', DeleteOp, RpgTexts::DeleteComment);
        ShowRecord();
        if (m_companion)
            Print();
        EndProgram();
        Help();
        return m_lines;
    }

private:
    void Append(const QString& line, const QStringList& cuts)
    {
        m_lines.append(line);
        if (!cuts.isEmpty())
            throw SourceLineCutError(qint32(m_lines.size()), cuts.first());
    }

    void Comment(QChar form, const QString& text) { m_lines.append(Lines::Comment(form, text)); }

    // Passes -1 for length and decimals, as no calculation defines a field in this form;
    // Definitions does that for the counters.
    void Calc(const QString& operation, const QString& factor1 = {}, const QString& factor2 = {},
        const QString& result = {}, const QString& comment = {}, const QString& resulting = {})
    {
        QStringList cuts;
        Append(Lines::CalcLine(operation, factor1, factor2, result, -1, -1, resulting, {}, comment, &cuts), cuts);
    }

    // Takes no cut list, so an expression cannot raise the error that Append throws;
    // ExpressionLines alone decides how the text is laid out.
    void Expression(const QString& operation, const QString& expression, const QString& comment = {})
    {
        m_lines.append(Lines::ExpressionLines(operation, expression, comment));
    }

    void Eval(const QString& target, const QString& value, const QString& comment = {})
    {
        Expression(Evaluate, Assignment(target, value), comment);
    }

    void SetIndicator(int n, bool on, const QString& comment = {})
    {
        Eval(Indicator(n), on ? OnValue.ToString() : OffValue.ToString(), comment);
    }

    // The last argument of leftJustified cuts a title that is too long, so the side mark lands in
    // the same column on each banner.
    void Banner(const QString& title)
    {
        const QString rule = RpgTexts::BannerCorner + QString(RpgTexts::BannerDashes, u'-') + RpgTexts::BannerCorner;
        Comment(u'C', rule);
        Comment(u'C',
            RpgTexts::BannerSide + title.leftJustified(RpgTexts::BannerTitleWidth, u' ', true)
                + RpgTexts::BannerSideEnd);
        Comment(u'C', rule);
    }

    void BeginRoutine(const QString& title, const QString& name)
    {
        Banner(title);
        Calc(RpgTexts::Begin, name);
    }

    void EndRoutineLine() { Calc(RpgTexts::EndRoutineOp); }

    void Call(const QString& routine, const QString& comment = {}) { Calc(RpgTexts::Call, {}, routine, {}, comment); }

    // The name is passed apart from the field because DirectOption clears a key entry, which has a
    // name of its own but the type of its key field. AddRecord passes the field's own name.
    void Clear(const GenerationField& field, const QString& name)
    {
        Eval(name, field.IsNumeric() ? Zero.ToString() : BlankValue.ToString());
    }

    // EVAL takes numeric and character fields alike, so the type is not asked. The key fields have
    // to be filled before ReadByKey, as the key list is made of them.
    void CopyKeyEntries()
    {
        for (const GenerationEntryIndex& entry : m_context.KeyEntries())
            Eval(entry.Field().Name(), entry.Name());
    }

    // Writes each mode indicator and not just the chosen one, so nothing is left of the previous
    // option. Option 1 leaves keys and other fields open, option 2 locks the keys alone, and
    // options 4 and 5 lock both.
    void SetModeIndicators(QChar option)
    {
        const bool make = option == u'1';
        SetIndicator(Dsp::ProtectKeysIndicator, !make, make ? KeysOpenComment : KeysLockedComment);
        SetIndicator(Dsp::ProtectOthersIndicator, option == u'4' || option == u'5');
        for (const DisplayOptionKey& key : Dsp::Options()) {
            if (key.Option() == option)
                SetIndicator(key.Number(), true, ModeComment + key.Text());
            else
                SetIndicator(key.Number(), false);
        }
    }

    // Concerns the two screen messages only and leaves the program's own not-found indicator as
    // the last lookup set it.
    void ResetMessageIndicators()
    {
        SetIndicator(Dsp::ExistsIndicator, false);
        SetIndicator(Dsp::NotFoundIndicator, false);
    }

    // The remarks carry form type H because they lead up to the control line, which has to stand
    // before the file lines.
    void Header()
    {
        const QString asterisks = QString(HeaderAsterisks, u'*');
        Comment(u'H', asterisks);
        Comment(u'H', GenerationTexts::Opening);
        Comment(u'H', RpgTexts::Maintains + m_table.QualifiedName() + GenerationTexts::Period);
        Comment(u'H',
            RpgTexts::ScreensIn + m_request.DisplayFileName() + RpgTexts::FormatIs + m_table.RecordFormat()
                + GenerationTexts::Period);
        Comment(u'H', asterisks);
        QStringList cuts;
        Append(Lines::ControlLine(Keywords, &cuts), cuts);
    }

    void Files()
    {
        QStringList cuts;
        Append(Lines::FileLine(m_table.File(), u'U', u'F', RpgTexts::DatabaseDevice, true, true, {}, &cuts), cuts);
        // The subfile and its record number field go into a keyword on the file line itself, so no
        // continuation line is needed as in the older form.
        Append(Lines::FileLine(m_request.DisplayFileName(), u'C', u'F', RpgTexts::WorkstationDevice, false, false,
                   SubfileOpening + Dsp::ListRecordName + SubfileSeparator + ListRecordNumberName + Closing, &cuts),
            cuts);
        if (m_companion)
            Append(Lines::FileLine(
                       m_request.CompanionName(), u'O', u' ', RpgTexts::PrinterDevice, false, false, {}, &cuts),
                cuts);
    }

    // P is packed decimal. Five digits hold the highest subfile record number, 9,999. The
    // three-digit line counter is defined only with a printer file, since Print alone uses it.
    void Definitions()
    {
        QStringList cuts;
        Append(Lines::DefinitionLine(ListRecordNumberName, 5, u'P', 0, &cuts), cuts);
        if (m_companion)
            Append(Lines::DefinitionLine(LineCountName, 3, u'P', 0, &cuts), cuts);
    }

    // Each pass acts on the last screen before it shows the list again, which is why the list is
    // loaded and shown once ahead of the loop. The loop ends with exit, or with cancel on the list
    // itself.
    void MainLine()
    {
        Banner(RpgTexts::MainTitle);
        Calc(RpgTexts::KeyList, KeyListName);
        // The order of these lines has to be that of the file's key, or the lookup would compare
        // the wrong values.
        for (const GenerationField& key : m_table.KeyFields())
            Calc(RpgTexts::KeyField, {}, {}, key.Name());
        Call(LoadListRoutine, RpgTexts::FillComment);
        Call(ShowListRoutine, RpgTexts::ShowListComment);
        Expression(DoWhile, BothOff(RpgProgram::ExitIndicator, CancelIndicator));
        // SELECT runs the first WHEN that holds and passes over the rest, so a reload, add, help
        // or print request goes before any typed option.
        Calc(Select);
        Expression(When, IsOn(ReloadIndicator), RpgTexts::ReloadComment);
        Call(LoadListRoutine);
        Expression(When, IsOn(AddIndicator), RpgTexts::AddComment);
        Call(AddRoutine);
        Expression(When, IsOn(HelpIndicator), RpgTexts::HelpComment);
        Call(HelpRoutine);
        if (m_companion) {
            Expression(When, IsOn(Dsp::CompanionIndicator), RpgTexts::PrintComment);
            Call(PrintRoutine);
        }
        if (m_context.HasKeyFields()) {
            Expression(When, Dsp::ControlOptionFieldName + NotEqual + BlankValue, RpgTexts::DirectComment);
            Call(DirectOptionRoutine);
        }
        // Comes last because it holds for any list that is not empty, even if nothing was typed;
        // ProcessList then finds no changed record and leaves the list alone.
        Expression(When, ListRecordNumberName + NotEqual + Zero, RpgTexts::ProcessComment);
        Call(ProcessListRoutine);
        Calc(EndSelect, {}, {}, {}, RpgTexts::EndCaseComment);
        // The requests have been dealt with and must not reach the next pass.
        SetIndicator(ReloadIndicator, false);
        SetIndicator(AddIndicator, false);
        SetIndicator(HelpIndicator, false);
        if (m_companion)
            SetIndicator(Dsp::CompanionIndicator, false);
        Call(ShowListRoutine, RpgTexts::ShowListComment);
        Calc(EndDo, {}, {}, {}, RpgTexts::EndDoComment);
        Call(EndRoutine);
    }

    // Starts from an emptied subfile and reads the table from its lowest key. At the end the
    // record number is the count of list lines, 0 for an empty table, and both ShowList and
    // MainLine go by it.
    void LoadList()
    {
        BeginRoutine(RpgTexts::LoadTitle, LoadListRoutine);
        Call(ClearListRoutine);
        Calc(RpgTexts::SetLowerLimit, RpgTexts::LowestKeyValue, m_table.File());
        SetIndicator(EndOfFileIndicator, false);
        // A subfile ends at record 9,999.
        Expression(DoWhile, IsOff(EndOfFileIndicator) + And + ListRecordNumberName + Less + QString::number(ListLimit));
        // The limit is tested before the read, so no record is read and then dropped: after 9,998
        // lines one more is read and written, and at 9,999 the loop ends.
        Calc(RpgTexts::Read, {}, m_table.File(), {}, {}, RpgTexts::EndOfFile);
        // The end of the file shows up in the middle of a pass, after the loop condition was
        // tested, hence this second test.
        Expression(If, IsOff(EndOfFileIndicator));
        Eval(Dsp::ListOptionFieldName, BlankValue);
        // Has to come before the write, since the new subfile record takes this number.
        Eval(ListRecordNumberName, ListRecordNumberName + Plus + One);
        Calc(RpgTexts::WriteOp, {}, Dsp::ListRecordName);
        Calc(EndIf);
        Calc(EndDo, {}, {}, {}, RpgTexts::EndDoComment);
        Eval(Dsp::RecordNumberFieldName, One);
        EndRoutineLine();
    }

    // Sets the record number to 0 as well, without which LoadList would count on from the old
    // list. The clearing indicator is on for the one write only, because the same control record
    // later displays the list.
    void ClearList()
    {
        BeginRoutine(RpgTexts::ClearTitle, ClearListRoutine);
        SetIndicator(Dsp::ClearListIndicator, true);
        Calc(RpgTexts::WriteOp, {}, Dsp::ControlRecordName, {}, RpgTexts::ClearsComment);
        SetIndicator(Dsp::ClearListIndicator, false);
        Eval(ListRecordNumberName, Zero);
        Eval(Dsp::RecordNumberFieldName, One);
        Eval(Dsp::ListOptionFieldName, BlankValue);
        EndRoutineLine();
    }

    // The record number left by LoadList decides which record is shown, since a subfile with
    // nothing in it cannot be displayed.
    void ShowList()
    {
        BeginRoutine(RpgTexts::ShowListTitle, ShowListRoutine);
        Calc(RpgTexts::WriteOp, {}, Dsp::KeysRecordName, {}, RpgTexts::KeysComment);
        Expression(If, ListRecordNumberName + NotEqual + Zero);
        Calc(RpgTexts::Show, {}, Dsp::ControlRecordName);
        Calc(RpgTexts::Else);
        Calc(RpgTexts::Show, {}, Dsp::EmptyListRecordName);
        Calc(EndIf);
        EndRoutineLine();
    }

    // Writes one branch, a WHEN and the call under it, so it may only be used between Select and
    // EndSelect. The option is quoted because it is compared as a character.
    void OptionWhen(const QString& field, const DisplayOptionKey& key)
    {
        Expression(When, field + Assign + Lines::Quote(QString(key.Option())), RpgTexts::OptionMark + key.Name());
        Call(OptionRoutine(key.Option()));
    }

    // The first read stands before the loop, so the body is skipped altogether when nothing was
    // changed. Each handled record gets its option blanked and is updated before the next read
    // moves on.
    void ProcessList()
    {
        BeginRoutine(RpgTexts::ProcessTitle, ProcessListRoutine);
        SetIndicator(EndOfFileIndicator, false);
        SetIndicator(ProcessedIndicator, false);
        Calc(RpgTexts::ReadChanged, {}, Dsp::ListRecordName, {}, {}, RpgTexts::EndOfFile);
        Expression(DoWhile, IsOff(EndOfFileIndicator));
        Calc(Select);
        // Creation has no branch here, since its routine reloads the subfile that this loop is
        // still reading.
        for (const DisplayOptionKey& key : Dsp::OptionsExceptCreate())
            OptionWhen(Dsp::ListOptionFieldName, key);
        Calc(EndSelect, {}, {}, {}, RpgTexts::EndCaseComment);
        Eval(Dsp::ListOptionFieldName, BlankValue);
        Calc(UpdateOp, {}, Dsp::ListRecordName);
        // Remembers that at least one line was handled, so that the list is reloaded once after
        // the loop and not once for each line.
        SetIndicator(ProcessedIndicator, true);
        Calc(RpgTexts::ReadChanged, {}, Dsp::ListRecordName, {}, {}, RpgTexts::EndOfFile);
        Calc(EndDo, {}, {}, {}, RpgTexts::EndDoComment);
        Expression(If, IsOn(ProcessedIndicator));
        Call(LoadListRoutine, RpgTexts::ReloadListComment);
        Calc(EndIf);
        EndRoutineLine();
    }

    void DirectOption()
    {
        BeginRoutine(RpgTexts::DirectTitle, DirectOptionRoutine);
        // The routines called in the SELECT look up their record by the key fields, so these are
        // filled first.
        CopyKeyEntries();
        Calc(Select);
        for (const DisplayOptionKey& key : Dsp::Options())
            OptionWhen(Dsp::ControlOptionFieldName, key);
        Calc(EndSelect, {}, {}, {}, RpgTexts::EndCaseComment);
        // Option and entries are emptied only after the option has run, because AddRecord copies
        // the entries a second time.
        Eval(Dsp::ControlOptionFieldName, BlankValue);
        for (const GenerationEntryIndex& entry : m_context.KeyEntries())
            Clear(entry.Field(), entry.Name());
        // The list is loaded again after any option, including the one that only shows the record.
        Call(LoadListRoutine, RpgTexts::ReloadListComment);
        EndRoutineLine();
    }

    // A record that is found is locked, since the table is open for update. The caller ends the
    // lock by updating, deleting or unlocking.
    void ReadByKey() { Calc(RpgTexts::Chain, KeyListName, m_table.File(), {}, {}, RpgTexts::NotFound); }

    // Stays on the detail screen after a key clash, and ends once the record is written or the
    // user leaves. Nothing is written when the screen comes back with cancel or exit.
    void AddRecord()
    {
        BeginRoutine(RpgTexts::AddTitle, AddRoutine);
        SetModeIndicators(u'1');
        SetIndicator(CancelIndicator, false);
        for (const DetailLine& line : m_context.DetailLines())
            Clear(line.Field(), line.Field().Name());
        // Follows the clearing, so that keys already entered appear on the new screen.
        CopyKeyEntries();
        Expression(DoWhile, BothOff(CancelIndicator, RpgProgram::ExitIndicator));
        Calc(RpgTexts::Show, {}, Dsp::DetailRecordName);
        ResetMessageIndicators();
        Expression(If, BothOff(CancelIndicator, RpgProgram::ExitIndicator));
        ReadByKey();
        // A failed lookup means that the key is free, so this is the branch that writes.
        Expression(If, IsOn(RpgProgram::NotFoundIndicator));
        Calc(RpgTexts::WriteOp, {}, m_table.RecordFormat(), {}, RpgTexts::NewOneComment);
        Call(LoadListRoutine, RpgTexts::ReloadListComment);
        // Ends the loop the way a cancel would, and is turned off below so that the caller does
        // not see it.
        SetIndicator(CancelIndicator, true, RpgTexts::EndLoopComment);
        Calc(RpgTexts::Else);
        // Found means locked; the existing record is let go unchanged before the next pass shows
        // the message.
        Calc(UnlockOp, {}, m_table.File());
        SetIndicator(Dsp::ExistsIndicator, true, RpgTexts::ExistsComment);
        Calc(EndIf);
        Calc(EndIf);
        Calc(EndDo, {}, {}, {}, RpgTexts::EndDoComment);
        SetIndicator(CancelIndicator, false);
        ResetMessageIndicators();
        EndRoutineLine();
    }

    // Serves options 2 and 4, which differ in title, mode and operation. UPDATE and DELETE apply
    // to the record that ReadByKey locked, so lookup, screen and operation have to stay in this
    // order.
    void ChangeRecord(const QString& title, QChar option, const QString& operation, const QString& comment)
    {
        BeginRoutine(title, OptionRoutine(option));
        SetModeIndicators(option);
        SetIndicator(CancelIndicator, false);
        ResetMessageIndicators();
        ReadByKey();
        Expression(If, IsOff(RpgProgram::NotFoundIndicator));
        Calc(RpgTexts::Show, {}, Dsp::DetailRecordName);
        Expression(If, BothOff(CancelIndicator, RpgProgram::ExitIndicator));
        Calc(operation, {}, m_table.RecordFormat(), {}, comment);
        // Leaving the screen has to release the record too; the update or delete would have done
        // it otherwise.
        Calc(RpgTexts::Else);
        Calc(UnlockOp, {}, m_table.File(), {}, RpgTexts::UnlockComment);
        Calc(EndIf);
        // The other side of the lookup: no record is held, and the screen only carries the
        // message.
        Calc(RpgTexts::Else);
        SetIndicator(Dsp::NotFoundIndicator, true, RpgTexts::NoSuchComment);
        Calc(RpgTexts::Show, {}, Dsp::DetailRecordName);
        Calc(EndIf);
        // Exit is left on for the main loop to see; only cancel ends here.
        SetIndicator(CancelIndicator, false);
        ResetMessageIndicators();
        EndRoutineLine();
    }

    // The screen appears whether or not the record exists. The message has to be set before it,
    // and the unlock after it is written only for a record that was found.
    void ShowRecord()
    {
        BeginRoutine(ShowTitle, ShowRoutine);
        SetModeIndicators(u'5');
        SetIndicator(CancelIndicator, false);
        ResetMessageIndicators();
        ReadByKey();
        Expression(If, IsOn(RpgProgram::NotFoundIndicator));
        SetIndicator(Dsp::NotFoundIndicator, true, RpgTexts::NoSuchComment);
        Calc(EndIf);
        Calc(RpgTexts::Show, {}, Dsp::DetailRecordName);
        Expression(If, IsOff(RpgProgram::NotFoundIndicator));
        Calc(UnlockOp, {}, m_table.File(), {}, RpgTexts::UnlockComment);
        Calc(EndIf);
        SetIndicator(CancelIndicator, false);
        ResetMessageIndicators();
        EndRoutineLine();
    }

    // The first heading is printed before any read, so an empty table gives a heading and a total
    // of 0.
    void Print()
    {
        const QString count = CompanionMemberBuilder::CompanionCountName();
        BeginRoutine(RpgTexts::PrintTitle, PrintRoutine);
        Eval(LineCountName, Zero);
        Eval(count, Zero);
        Call(PrintHeadingRoutine, RpgTexts::HeadingComment);
        Calc(RpgTexts::SetLowerLimit, RpgTexts::LowestKeyValue, m_table.File());
        SetIndicator(EndOfFileIndicator, false);
        Expression(DoWhile, IsOff(EndOfFileIndicator));
        Calc(RpgTexts::Read, {}, m_table.File(), {}, {}, RpgTexts::EndOfFile);
        Expression(If, IsOff(EndOfFileIndicator));
        // A counter equal to PageFullLine already turns the page, while for the total below one
        // equal to TotalRoomLine still stays on it.
        Expression(If, LineCountName + AtLeast + QString::number(PageFullLine), RpgTexts::PageFullComment);
        Call(PrintHeadingRoutine);
        Calc(EndIf);
        // Counts records over the whole run, while the line counter starts again at each heading.
        Eval(count, count + Plus + One);
        Eval(LineCountName, LineCountName + Plus + One);
        Calc(RpgTexts::WriteOp, {}, CompanionMemberBuilder::CompanionDetailRecordName);
        Calc(EndIf);
        Calc(EndDo, {}, {}, {}, RpgTexts::EndDoComment);
        Expression(If, LineCountName + Greater + QString::number(TotalRoomLine), RpgTexts::NoRoomComment);
        Call(PrintHeadingRoutine);
        Calc(EndIf);
        Calc(RpgTexts::WriteOp, {}, CompanionMemberBuilder::CompanionTotalRecordName, {}, RpgTexts::TotalComment);
        EndRoutineLine();

        BeginRoutine(RpgTexts::PrintHeadingTitle, PrintHeadingRoutine);
        Calc(RpgTexts::WriteOp, {}, CompanionMemberBuilder::CompanionHeadingRecordName, {}, RpgTexts::HeadingComment);
        // Replaces the counter and does not add to it, so that it starts each page at the height
        // of the heading.
        Eval(LineCountName, QString::number(HeadingLines));
        EndRoutineLine();
    }

    // Called as the last step of the main line. With *INLR on, RPG closes the files and ends the
    // program instead of going round its cycle again.
    void EndProgram()
    {
        BeginRoutine(RpgTexts::EndTitle, EndRoutine);
        Eval(LastRecord, OnValue);
        EndRoutineLine();
    }

    // Stays in the help window until cancel or exit, and opens the further help from inside that
    // loop. Cancel is turned off at the end, so leaving help returns to the list.
    void Help()
    {
        BeginRoutine(RpgTexts::HelpTitle, HelpRoutine);
        Eval(Dsp::WindowMessageFieldName, BlankValue);
        Expression(DoWhile, BothOff(CancelIndicator, RpgProgram::ExitIndicator));
        Calc(RpgTexts::Show, {}, Dsp::WindowRecordName);
        Expression(If, IsOn(MoreHelpIndicator));
        Call(MoreHelpRoutine, RpgTexts::MoreHelpComment);
        Calc(EndIf);
        Calc(EndDo, {}, {}, {}, RpgTexts::EndDoComment);
        SetIndicator(CancelIndicator, false);
        SetIndicator(HelpIndicator, false);
        EndRoutineLine();

        BeginRoutine(RpgTexts::MoreHelpTitle, MoreHelpRoutine);
        // It is on at entry, being what brought the program here, and the loop needs it off to
        // show its screen.
        SetIndicator(MoreHelpIndicator, false);
        Expression(DoWhile, BothOff(CancelIndicator, RpgProgram::ExitIndicator) + And + IsOff(MoreHelpIndicator));
        Calc(RpgTexts::Show, {}, Dsp::HelpRecordName);
        Calc(EndDo, {}, {}, {}, RpgTexts::EndDoComment);
        // Help goes on with its window once these are off. Exit is not reset, so it leaves both
        // loops.
        SetIndicator(MoreHelpIndicator, false);
        SetIndicator(CancelIndicator, false);
        EndRoutineLine();
    }

    const GenerationContext& m_context;
    const GenerationRequest& m_request;
    const GenerationTable& m_table;
    // Fixed when the Writer is made, so that the sections that depend on the printer file cannot
    // disagree.
    const bool m_companion;
    QStringList m_lines;
};

} // namespace

QString FixedRpgIvGenerator::SourceType() const
{
    return RpgIvSourceType;
}

QString FixedRpgIvGenerator::SourceFile() const
{
    return RpgIvSourceFile;
}

QString FixedRpgIvGenerator::CommandName() const
{
    return RpgIvCommand;
}

// Sizes come before the record format, and only the first problem is reported. Name lengths have
// no test of their own here; a specification line that had to cut one ends the writing in Append.
LocalizedMessage FixedRpgIvGenerator::Validate(const GenerationRequest& request) const
{
    const LocalizedMessage sizes = FieldSizeCheck::Check(request.Table(), FieldSizeCheck::IleRpg);
    return sizes.IsEmpty() ? CheckRecordFormat(request) : sizes;
}

QStringList FixedRpgIvGenerator::Generate(const GenerationContext& context) const
{
    return FixedRpgIvWriter::Write(context);
}

// The context is checked first because the Writer relies on it without asking again. The Writer
// lives for this one call, so its references into the context stay good.
QStringList FixedRpgIvWriter::Write(const GenerationContext& context)
{
    context.RequireValid();
    return Writer(context).Write();
}

} // namespace loupe
