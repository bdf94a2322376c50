/*
 * Writes the maintenance program of one table as older fixed-form RPG source, one string per
 * source line. Validate turns away names and field sizes that the narrow columns cannot hold;
 * Generate hands a context that must be valid to a Writer, which is run once. The Writer adds its
 * sections in source order: remarks, file lines, main line, then subroutines, and stops with an
 * exception as soon as a specification line was cut. The written subroutines share numbered
 * indicators and the table's own fields, so those that show a detail or help screen turn the
 * cancel indicator off before they return, as the main loop also ends on it.
 */
#include "loupe/generation/rpg/fixed_rpg_generator.h"

#include "loupe/analysis/object_name_rules.h"
#include "loupe/generation/companion_member_builder.h"
#include "loupe/generation/display_file_generator.h"
#include "loupe/generation/field_size_limits.h"
#include "loupe/generation/generation_texts.h"
#include "loupe/generation/rpg/fixed_rpg_source_lines.h"
#include "loupe/generation/rpg/rpg_program.h"
#include "loupe/generation/rpg/rpg_texts.h"
#include "loupe/generation/source_line_cut_error.h"
#include "platform/text.h"

namespace loupe {
namespace {

using platform::LocalizedMessage;
using namespace RpgProgram;
using namespace RpgTexts;
using Lines = FixedRpgSourceLines;
using Dsp = DisplayFileGenerator;

// Operations of the older layout.
constexpr FixedText DoWhileEqual{"DOWEQ", 5};
// The number after a literal is its length, 5 for ANDEQ, and has to change with the text.
constexpr FixedText AndEqual{"ANDEQ", 5};
constexpr FixedText AndLess{"ANDLT", 5};
constexpr FixedText IfEqual{"IFEQ", 4};
constexpr FixedText IfNotEqual{"IFNE", 4};
constexpr FixedText IfAtLeast{"IFGE", 4};
constexpr FixedText IfGreater{"IFGT", 4};
constexpr FixedText End{"END", 3};
constexpr FixedText CaseEqual{"CASEQ", 5};
constexpr FixedText CaseNotEqual{"CASNE", 5};
constexpr FixedText Move{"MOVE", 4};
constexpr FixedText MoveLeft{"MOVEL", 5};
constexpr FixedText ZeroAdd{"Z-ADD", 5};
constexpr FixedText AddOp{"ADD", 3};
// The older layout spells its operations in at most five letters, hence the short forms of unlock,
// update and delete.
constexpr FixedText Unlock{"UNLCK", 5};
constexpr FixedText Update{"UPDAT", 5};
constexpr FixedText Delete{"DELET", 5};

constexpr FixedText Blank{"*BLANK", 6};
constexpr FixedText Blanks{"*BLANKS", 7};
constexpr FixedText LastRecord{"*INLR", 5};
// Bare digits for arithmetic and numeric comparison; On and Off quote the same two for indicators.
constexpr FixedText One{"1", 1};
constexpr FixedText Zero{"0", 1};

// Header, banners and comments.
constexpr FixedText ChangeTitle{"Change: show the record, and update it.", 39};
constexpr FixedText DeleteTitle{"Drop: show the record and delete it when Enter confirms.", 56};
constexpr FixedText ShowTitle{"Show data: show the record with all fields protected", 52};
constexpr FixedText PageBreaks{"Page breaks at line ", 20};
constexpr FixedText OverflowIs{", the overflow line is ", 23};
// The words say five while Print loads the counter from HeadingLines, so a change of that constant
// needs a change here.
constexpr FixedText HeadingLinesNote{"The heading takes five lines, so the line counter starts at five.", 65};

// Each pair has a text for one name and a text for several; LongNames picks between them.
constexpr const char* LongNameKey = "Rpg.LongName";
constexpr const char* LongNamesKey = "Rpg.LongNames";
constexpr const char* LongFileFieldKey = "Rpg.LongFileField";
constexpr const char* LongFileFieldsKey = "Rpg.LongFileFields";

// One name, or several joined.
LocalizedMessage LongNames(const char* one, const char* several, const QStringList& names, int limit)
{
    // No offending name gives the empty message, which Validate reads as nothing wrong at this
    // step.
    if (names.isEmpty())
        return LocalizedMessage::Empty();
    if (names.size() == 1)
        return LocalizedMessage::Create(QString::fromLatin1(one), {limit, names.first()});
    // Both texts take the limit first and the names second. Three names A, B and C arrive as the
    // single value "A, B, C".
    return LocalizedMessage::Create(QString::fromLatin1(several), {limit, names.join(QStringLiteral(", "))});
}

// The names longer than the limit once normalised, each once ignoring case, in order.
QStringList TooLong(const QList<GenerationField>& fields, int limit)
{
    QStringList names;
    for (const GenerationField& field : fields) {
        // The normalised length is measured, but the name is reported as the field spells it. With
        // a limit of 6, a length of 6 passes and 7 is collected.
        if (ObjectNameRules::Normalize(field.Name()).size() <= limit)
            continue;
        // Validate passes list and detail fields joined together, so a field on both would
        // otherwise be named twice. The first spelling met is the one kept.
        bool seen = false;
        for (const QString& name : names)
            seen = seen || platform::EqualsOrdinalIgnoreCase(name, field.Name());
        if (!seen)
            names.append(field.Name());
    }
    return names;
}

// Builds the member in m_lines. It keeps references into the context, so the context has to
// outlive it, and it does not empty m_lines, so one Writer serves one Write.
class Writer {
public:
    explicit Writer(const GenerationContext& context)
        : m_context(context)
        , m_request(context.Request())
        , m_table(context.Request().Table())
        , m_companion(context.Request().WantsCompanion())
    {
    }

    // RPG wants file specifications ahead of calculations, and the main line ahead of the
    // subroutines it calls. DirectOption and Print are written under the same conditions under
    // which MainLine refers to them; if the two sides part, the member calls a subroutine it does
    // not contain.
    QStringList Write()
    {
        Header();
        Files();
        MainLine();
        LoadList();
        ClearList();
        ShowList();
        ProcessList();
        if (m_context.HasKeyFields())
            DirectOption();
        AddRecord();
        ChangeRecord(ChangeTitle, u'2', Update, UpdateComment);
        ChangeRecord(DeleteTitle, u'4', Delete, DeleteComment);
        ShowRecord();
        if (m_companion)
            Print();
        EndProgram();
        Help();
        return m_lines;
    }

private:
    // Appends the line; a line its builder had to cut ends the member.
    void Add(const QString& line, const QStringList& cuts)
    {
        // The line goes in before the test, so the size of the list is the number of the cut line
        // counted from 1. Only the first cut value is named in the error.
        m_lines.append(line);
        if (!cuts.isEmpty())
            throw SourceLineCutError(qint32(m_lines.size()), cuts.first());
    }

    void Comment(QChar form, const QString& text) { m_lines.append(Lines::Comment(form, text)); }

    // Comment and resulting indicators come before length and decimals here, unlike in
    // Lines::CalcLine, so arguments cannot be passed through by position. A length on a
    // calculation defines its result field, which ClearList and Print use for their counters; the
    // other calls keep the defaults 0 and -1.
    void Calc(const QString& operation, const QString& factor1 = {}, const QString& factor2 = {},
        const QString& result = {}, const QString& comment = {}, const QString& resulting = {}, int length = 0,
        int decimals = -1)
    {
        QStringList cuts;
        Add(Lines::CalcLine(operation, factor1, factor2, result, length, decimals, resulting, {}, {}, comment, &cuts),
            cuts);
    }

    static QString Indicator(int n) { return Lines::IndicatorName(n); }
    // An indicator used as data holds the character '1' or '0', so these have to be character
    // literals and not numbers.
    static QString On() { return Lines::Quote(One); }
    static QString Off() { return Lines::Quote(Zero); }

    void SetIndicator(int n, bool on, const QString& comment = {})
    {
        Calc(Move, {}, on ? On() : Off(), Indicator(n), comment);
    }

    // Titles are padded to BannerTitleWidth and cut beyond it, so the right edge of the box stays
    // in line whatever the title's length.
    void Banner(const QString& title)
    {
        const QString rule = BannerCorner + QString(BannerDashes, u'-') + BannerCorner;
        Comment(u'C', rule);
        Comment(u'C', BannerSide + title.leftJustified(BannerTitleWidth, u' ', true) + BannerSideEnd);
        Comment(u'C', rule);
    }

    // Opens the subroutine only; the caller has to write the matching EndRoutineOp after its last
    // calculation.
    void BeginRoutine(const QString& title, const QString& name)
    {
        Banner(title);
        Calc(Begin, name);
    }

    // A loop while both indicators are off.
    void WhileOff(int a, int b)
    {
        // The AND line has to follow the DO line directly, as RPG reads the two as one condition.
        // The loop stays open until the caller writes End.
        Calc(DoWhileEqual, Indicator(a), Off());
        Calc(AndEqual, Indicator(b), Off());
    }

    // Opens the branch for a screen that came back with neither cancel nor exit. The caller closes
    // it with End.
    void IfOff(int a, int b)
    {
        Calc(IfEqual, Indicator(a), Off());
        Calc(AndEqual, Indicator(b), Off());
    }

    // Blanks are not a number, so a numeric field is set with Z-ADD 0 and only the others are
    // filled with *BLANK.
    void Clear(const GenerationField& field)
    {
        if (field.IsNumeric())
            Calc(ZeroAdd, {}, Zero, field.Name());
        else
            Calc(Move, {}, Blank, field.Name());
    }

    // Copies the key entries into the key fields themselves, since the key list that ReadByKey
    // uses is built on those names. Z-ADD keeps the decimal point aligned, and MOVEL fills from
    // the left.
    void CopyKeyEntries()
    {
        for (const GenerationEntryIndex& entry : m_context.KeyEntries())
            Calc(entry.Field().IsNumeric() ? ZeroAdd : MoveLeft, {}, entry.Name(), entry.Field().Name());
    }

    // Prepares the detail screen for an option. Option 2, for example, gives keys locked, other
    // fields open, and just its own indicator on among the mode indicators; options 4 and 5 lock
    // the other fields too. The loop also writes the off values, since the indicator of the
    // previous option would otherwise stay on.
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

    // The detail routines call this again on leaving, so that the next detail screen does not open
    // with an old message.
    void ResetMessageIndicators()
    {
        SetIndicator(Dsp::ExistsIndicator, false);
        SetIndicator(Dsp::NotFoundIndicator, false);
    }

    // The remarks carry form type F because the file specifications follow directly.
    void Header()
    {
        Comment(u'F', GenerationTexts::Asterisks);
        Comment(u'F', GenerationTexts::Opening);
        Comment(u'F', Maintains + m_table.QualifiedName() + GenerationTexts::Period);
        Comment(u'F',
            ScreensIn + m_request.DisplayFileName() + FormatIs + m_table.RecordFormat() + GenerationTexts::Period);
        Comment(u'F', GenerationTexts::Asterisks);
    }

    // U opens the table for update, C is the combined input and output of the screen, and O is
    // plain output for the printer file. F marks the first two as full procedural, so the
    // calculations do the reading and not the RPG cycle.
    void Files()
    {
        // One list serves several lines: Add throws as soon as it holds anything, so it is still
        // empty whenever the next line is built.
        QStringList cuts;
        Add(Lines::FileLine(m_table.File(), u'U', u'F', DatabaseDevice, true, true, &cuts), cuts);
        Add(Lines::FileLine(m_request.DisplayFileName(), u'C', u'F', WorkstationDevice, false, false, &cuts), cuts);
        // A continuation belongs to the file line just before it, so nothing may come between
        // them. It ties the subfile to the field that holds its record number.
        Add(Lines::FileContinuation(ListRecordNumberName, Dsp::ListRecordName, &cuts), cuts);
        if (m_companion)
            Add(Lines::FileLine(m_request.CompanionName(), u'O', u' ', PrinterDevice, false, false, &cuts), cuts);
    }

    // Loads and shows the list once, then repeats three steps: act on what the user asked for,
    // turn the request indicators off, show the list again. Exit and cancel on the list end the
    // loop. A cancel on a deeper screen does not, because its routine turns the indicator off
    // before returning.
    void MainLine()
    {
        Banner(MainTitle);
        // The fields below are named in the order of the table's key, as CHAIN matches them to the
        // file's key one by one.
        Calc(KeyList, KeyListName);
        for (const GenerationField& key : m_table.KeyFields())
            Calc(KeyField, {}, {}, key.Name());
        Calc(Call, {}, LoadListRoutine, {}, FillComment);
        Calc(Call, {}, ShowListRoutine, {}, ShowListComment);
        WhileOff(RpgProgram::ExitIndicator, CancelIndicator);
        // In a CASxx group only the first match runs its subroutine, so the order is a priority:
        // reload, add, help, print, the direct option, and last the options in the list.
        Calc(CaseEqual, Indicator(ReloadIndicator), On(), LoadListRoutine, ReloadComment);
        Calc(CaseEqual, Indicator(AddIndicator), On(), AddRoutine, AddComment);
        Calc(CaseEqual, Indicator(HelpIndicator), On(), HelpRoutine, HelpComment);
        if (m_companion)
            Calc(CaseEqual, Indicator(Dsp::CompanionIndicator), On(), PrintRoutine, PrintComment);
        if (m_context.HasKeyFields())
            Calc(CaseNotEqual, Dsp::ControlOptionFieldName, Lines::Quote(QStringLiteral(" ")), DirectOptionRoutine,
                DirectComment);
        // Holds for any list that has records, so it must stay last. With a record number of 0
        // there is no subfile record to read.
        Calc(CaseNotEqual, ListRecordNumberName, Zero, ProcessListRoutine, ProcessComment);
        Calc(End, {}, {}, {}, EndCaseComment);
        // Turned off once handled, so that no request is carried into the next pass.
        SetIndicator(ReloadIndicator, false);
        SetIndicator(AddIndicator, false);
        SetIndicator(HelpIndicator, false);
        if (m_companion)
            SetIndicator(Dsp::CompanionIndicator, false);
        Calc(Call, {}, ShowListRoutine, {}, ShowListComment);
        Calc(End, {}, {}, {}, EndDoComment);
        Calc(Call, {}, EndRoutine);
    }

    // Refills the subfile from the lowest key on. ClearListRoutine has to run first, as it sets
    // the record number to the 0 from which the loop counts.
    void LoadList()
    {
        BeginRoutine(LoadTitle, LoadListRoutine);
        Calc(Call, {}, ClearListRoutine);
        Calc(SetLowerLimit, LowestKeyValue, m_table.File());
        SetIndicator(EndOfFileIndicator, false);
        // Both conditions are tested before each pass: with 9,998 records written the loop runs
        // once more, writes record 9,999 and stops.
        Calc(DoWhileEqual, Indicator(EndOfFileIndicator), Off());
        // A subfile ends at record 9,999.
        Calc(AndLess, ListRecordNumberName, QString::number(ListLimit));
        Calc(Read, {}, m_table.File(), {}, {}, EndOfFile);
        // The read that meets the end of the file brings no record, so the rest of that pass is
        // skipped. An empty table thus leaves the record number at 0.
        Calc(IfEqual, Indicator(EndOfFileIndicator), Off());
        Calc(Move, {}, Blank, Dsp::ListOptionFieldName);
        // Counted up before the WRITE, because the subfile record is written at the number this
        // field holds; the first one gets 1.
        Calc(AddOp, {}, One, ListRecordNumberName);
        Calc(WriteOp, {}, Dsp::ListRecordName);
        Calc(End);
        Calc(End, {}, {}, {}, EndDoComment);
        Calc(ZeroAdd, {}, One, Dsp::RecordNumberFieldName);
        Calc(EndRoutineOp);
    }

    // The WRITE of the control record clears the subfile while the clearing indicator is on. It
    // goes off again at once, because the same record later displays the list.
    void ClearList()
    {
        BeginRoutine(ClearTitle, ClearListRoutine);
        SetIndicator(Dsp::ClearListIndicator, true);
        Calc(WriteOp, {}, Dsp::ControlRecordName, {}, ClearsComment);
        SetIndicator(Dsp::ClearListIndicator, false);
        // Length 5 with 0 decimals makes this line the definition of the record number field, wide
        // enough for 9,999. No other calculation gives the field a length, so it cannot simply be
        // dropped.
        Calc(ZeroAdd, {}, Zero, ListRecordNumberName, {}, {}, 5, 0);
        Calc(ZeroAdd, {}, One, Dsp::RecordNumberFieldName);
        Calc(Move, {}, Blank, Dsp::ListOptionFieldName);
        Calc(EndRoutineOp);
    }

    void ShowList()
    {
        BeginRoutine(ShowListTitle, ShowListRoutine);
        Calc(WriteOp, {}, Dsp::KeysRecordName, {}, KeysComment);
        Calc(IfNotEqual, ListRecordNumberName, Zero);
        Calc(Show, {}, Dsp::ControlRecordName);
        Calc(Else);
        Calc(Show, {}, Dsp::EmptyListRecordName);
        Calc(End);
        Calc(EndRoutineOp);
    }

    // Works through the list records that the user changed. One read before the loop and one at
    // its end mean that the body only runs for a record that was really read.
    void ProcessList()
    {
        BeginRoutine(ProcessTitle, ProcessListRoutine);
        SetIndicator(EndOfFileIndicator, false);
        SetIndicator(ProcessedIndicator, false);
        Calc(ReadChanged, {}, Dsp::ListRecordName, {}, {}, EndOfFile);
        Calc(DoWhileEqual, Indicator(EndOfFileIndicator), Off());
        // The creating option is kept out: AddRecord reloads the list, which would clear the
        // subfile while this loop is reading it.
        for (const DisplayOptionKey& key : Dsp::OptionsExceptCreate())
            Calc(CaseEqual, Dsp::ListOptionFieldName, Lines::Quote(QString(key.Option())), OptionRoutine(key.Option()),
                OptionMark + key.Name());
        Calc(End, {}, {}, {}, EndCaseComment);
        Calc(Move, {}, Blank, Dsp::ListOptionFieldName);
        Calc(Update, {}, Dsp::ListRecordName);
        SetIndicator(ProcessedIndicator, true);
        Calc(ReadChanged, {}, Dsp::ListRecordName, {}, {}, EndOfFile);
        Calc(End, {}, {}, {}, EndDoComment);
        // The reload waits until the loop is over because it refills the very subfile being read
        // and uses the same end-of-file indicator. If no record was changed, the list stays as it
        // is.
        Calc(IfEqual, Indicator(ProcessedIndicator), On());
        Calc(Call, {}, LoadListRoutine, {}, ReloadListComment);
        Calc(End);
        Calc(EndRoutineOp);
    }

    void DirectOption()
    {
        BeginRoutine(DirectTitle, DirectOptionRoutine);
        // Comes before the option runs, because the option routines find their record by the key
        // fields and not by the entries.
        CopyKeyEntries();
        for (const DisplayOptionKey& key : Dsp::Options())
            Calc(CaseEqual, Dsp::ControlOptionFieldName, Lines::Quote(QString(key.Option())),
                OptionRoutine(key.Option()), OptionMark + key.Name());
        Calc(End, {}, {}, {}, EndCaseComment);
        // MainLine starts this routine whenever the option is not blank, so it has to be blank
        // again before the list is next shown.
        Calc(Move, {}, Blank, Dsp::ControlOptionFieldName);
        for (const GenerationEntryIndex& entry : m_context.KeyEntries()) {
            if (entry.Field().IsNumeric())
                Calc(ZeroAdd, {}, Zero, entry.Name());
            else
                Calc(Move, {}, Blank, entry.Name());
        }
        Calc(Call, {}, LoadListRoutine, {}, ReloadListComment);
        Calc(EndRoutineOp);
    }

    // The table is open for update, so a CHAIN that finds its record also locks it, and each
    // caller has to end the found branch with an update, a delete or an unlock. The indicator set
    // here is the program's own; the one of the same name in Dsp switches the message on the
    // screen.
    void ReadByKey() { Calc(Chain, KeyListName, m_table.File(), {}, {}, NotFound); }

    // Repeats the detail screen until a record is written or the user leaves. A key that exists
    // already brings the message and another try.
    void AddRecord()
    {
        BeginRoutine(AddTitle, AddRoutine);
        SetModeIndicators(u'1');
        SetIndicator(CancelIndicator, false);
        for (const DetailLine& line : m_context.DetailLines())
            Clear(line.Field());
        // Has to follow the clearing, which would otherwise wipe the copied keys.
        CopyKeyEntries();
        WhileOff(CancelIndicator, RpgProgram::ExitIndicator);
        Calc(Show, {}, Dsp::DetailRecordName);
        // The message has been seen once the screen returns; another clash sets it again below.
        ResetMessageIndicators();
        IfOff(CancelIndicator, RpgProgram::ExitIndicator);
        ReadByKey();
        // Not found is the good case here: the key is free, and no lock is held.
        Calc(IfEqual, Indicator(RpgProgram::NotFoundIndicator), On());
        Calc(WriteOp, {}, m_table.RecordFormat(), {}, NewOneComment);
        Calc(Call, {}, LoadListRoutine, {}, ReloadListComment);
        // After a successful write the cancel indicator doubles as the end of this loop. It is
        // turned off after the loop so that the main line does not take it for a real cancel.
        SetIndicator(CancelIndicator, true, EndLoopComment);
        Calc(Else);
        Calc(Unlock, {}, m_table.File());
        SetIndicator(Dsp::ExistsIndicator, true, ExistsComment);
        Calc(End);
        Calc(End);
        Calc(End, {}, {}, {}, EndDoComment);
        SetIndicator(CancelIndicator, false);
        ResetMessageIndicators();
        Calc(EndRoutineOp);
    }

    // Change and delete differ in their title, mode and operation.
    void ChangeRecord(const QString& title, QChar option, const QString& operation, const QString& comment)
    {
        // The operation is carried out only when the screen comes back with neither cancel nor
        // exit. UPDAT and DELET act on the record last read, so no other read of the table may
        // come between the CHAIN and them.
        BeginRoutine(title, OptionRoutine(option));
        SetModeIndicators(option);
        SetIndicator(CancelIndicator, false);
        ResetMessageIndicators();
        ReadByKey();
        Calc(IfEqual, Indicator(RpgProgram::NotFoundIndicator), Off());
        Calc(Show, {}, Dsp::DetailRecordName);
        IfOff(CancelIndicator, RpgProgram::ExitIndicator);
        Calc(operation, {}, m_table.RecordFormat(), {}, comment);
        Calc(Else);
        Calc(Unlock, {}, m_table.File(), {}, UnlockComment);
        Calc(End);
        // This Else belongs to the not-found test. Nothing was locked, so there is nothing to
        // unlock, and the detail screen is shown just for its message.
        Calc(Else);
        SetIndicator(Dsp::NotFoundIndicator, true, NoSuchComment);
        Calc(Show, {}, Dsp::DetailRecordName);
        Calc(End);
        // Cancel leaves this screen only. The exit indicator is not touched, so exit still ends
        // the main loop.
        SetIndicator(CancelIndicator, false);
        ResetMessageIndicators();
        Calc(EndRoutineOp);
    }

    // Shows the detail screen in both cases, with the message on when the record is missing. One
    // CHAIN decides both the message before the screen and the unlock after it.
    void ShowRecord()
    {
        BeginRoutine(ShowTitle, ShowRoutine);
        SetModeIndicators(u'5');
        SetIndicator(CancelIndicator, false);
        ResetMessageIndicators();
        ReadByKey();
        Calc(IfEqual, Indicator(RpgProgram::NotFoundIndicator), On());
        SetIndicator(Dsp::NotFoundIndicator, true, NoSuchComment);
        Calc(End);
        Calc(Show, {}, Dsp::DetailRecordName);
        Calc(IfEqual, Indicator(RpgProgram::NotFoundIndicator), Off());
        Calc(Unlock, {}, m_table.File(), {}, UnlockComment);
        Calc(End);
        SetIndicator(CancelIndicator, false);
        ResetMessageIndicators();
        Calc(EndRoutineOp);
    }

    void Print()
    {
        const QString count = CompanionMemberBuilder::CompanionCountName();
        BeginRoutine(PrintTitle, PrintRoutine);
        // Gives the line counter three digits and no decimals. The record count on the next line
        // gets no length here.
        Calc(ZeroAdd, {}, Zero, LineCountName, {}, {}, 3, 0);
        Calc(ZeroAdd, {}, Zero, count);
        Calc(Call, {}, PrintHeadingRoutine, {}, HeadingComment);
        Calc(SetLowerLimit, LowestKeyValue, m_table.File());
        SetIndicator(EndOfFileIndicator, false);
        Calc(DoWhileEqual, Indicator(EndOfFileIndicator), Off());
        Calc(Read, {}, m_table.File(), {}, {}, EndOfFile);
        Calc(IfEqual, Indicator(EndOfFileIndicator), Off());
        // Tested before the detail line is written. With a heading of five lines the counter is
        // back at 5 after the heading, and this detail line makes it 6.
        Calc(IfAtLeast, LineCountName, QString::number(PageFullLine), {}, PageFullComment);
        Calc(Call, {}, PrintHeadingRoutine);
        Calc(End);
        Calc(AddOp, {}, One, count);
        Calc(AddOp, {}, One, LineCountName);
        Calc(WriteOp, {}, CompanionMemberBuilder::CompanionDetailRecordName);
        Calc(End);
        Calc(End, {}, {}, {}, EndDoComment);
        // A counter past TotalRoomLine puts the total on a new page under its own heading. An
        // empty table gets here straight from the first heading and prints a total of 0.
        Calc(IfGreater, LineCountName, QString::number(TotalRoomLine), {}, NoRoomComment);
        Calc(Call, {}, PrintHeadingRoutine);
        Calc(End);
        Calc(WriteOp, {}, CompanionMemberBuilder::CompanionTotalRecordName, {}, TotalComment);
        Calc(EndRoutineOp);

        // Banner and Begin are written apart and not through BeginRoutine, because two remarks go
        // between them.
        Banner(PrintHeadingTitle);
        Comment(u'C',
            PageBreaks + QString::number(PageFullLine) + OverflowIs
                + QString::number(CompanionMemberBuilder::OverflowLine) + GenerationTexts::Period);
        Comment(u'C', HeadingLinesNote);
        Calc(Begin, PrintHeadingRoutine);
        Calc(WriteOp, {}, CompanionMemberBuilder::CompanionHeadingRecordName, {}, HeadingComment);
        Calc(ZeroAdd, {}, QString::number(HeadingLines), LineCountName);
        Calc(EndRoutineOp);
    }

    // With *INLR on the program ends when the main line is done; without it the RPG cycle would
    // start the calculations over.
    void EndProgram()
    {
        BeginRoutine(EndTitle, EndRoutine);
        Calc(Move, {}, On(), LastRecord);
        Calc(EndRoutineOp);
    }

    // Shows the help window until cancel or exit. MoreHelpRoutine turns cancel off before it
    // returns, so the user comes back to this window, while exit stays on and ends both loops.
    void Help()
    {
        BeginRoutine(HelpTitle, HelpRoutine);
        Calc(MoveLeft, {}, Blanks, Dsp::WindowMessageFieldName);
        WhileOff(CancelIndicator, RpgProgram::ExitIndicator);
        Calc(Show, {}, Dsp::WindowRecordName);
        Calc(IfEqual, Indicator(MoreHelpIndicator), On());
        Calc(Call, {}, MoreHelpRoutine, {}, MoreHelpComment);
        Calc(End);
        Calc(End, {}, {}, {}, EndDoComment);
        SetIndicator(CancelIndicator, false);
        SetIndicator(HelpIndicator, false);
        Calc(EndRoutineOp);

        BeginRoutine(MoreHelpTitle, MoreHelpRoutine);
        // Still on from the request that led here; left on, the loop below would not show its
        // screen even once.
        SetIndicator(MoreHelpIndicator, false);
        WhileOff(CancelIndicator, RpgProgram::ExitIndicator);
        // Extends the condition written by WhileOff, so it must come right after it. Asking for
        // more help again on this screen ends the loop.
        Calc(AndEqual, Indicator(MoreHelpIndicator), Off());
        Calc(Show, {}, Dsp::HelpRecordName);
        Calc(End, {}, {}, {}, EndDoComment);
        SetIndicator(MoreHelpIndicator, false);
        SetIndicator(CancelIndicator, false);
        Calc(EndRoutineOp);
    }

    const GenerationContext& m_context;
    const GenerationRequest& m_request;
    const GenerationTable& m_table;
    // Asked once, so that the file line, the main line and the print routines agree on whether
    // there is a printer file.
    const bool m_companion;
    QStringList m_lines;
};

} // namespace

QString FixedRpgGenerator::SourceType() const
{
    return RpgSourceType;
}

QString FixedRpgGenerator::SourceFile() const
{
    return RpgSourceFile;
}

QString FixedRpgGenerator::CommandName() const
{
    return RpgCommand;
}

// Reports only the first problem, in the order of the tests; an empty message means that none was
// found. The limits are inclusive: a normalised file name of 8 characters passes, one of 9 does
// not.
LocalizedMessage FixedRpgGenerator::Validate(const GenerationRequest& request) const
{
    const GenerationTable& table = request.Table();
    if (ObjectNameRules::Normalize(table.File()).size() > FileNameLimit)
        return LocalizedMessage::Create(QStringLiteral("Rpg.FileTooLong"), {qint32(FileNameLimit), table.File()});
    if (ObjectNameRules::Normalize(request.DisplayFileName()).size() > FileNameLimit)
        return LocalizedMessage::Create(
            QStringLiteral("Rpg.DspTooLong"), {qint32(FileNameLimit), request.DisplayFileName()});
    if (request.IncludeCompanion() && ObjectNameRules::Normalize(request.CompanionName()).size() > FileNameLimit)
        return LocalizedMessage::Create(
            QStringLiteral("Rpg.PrTooLong"), {qint32(FileNameLimit), request.CompanionName()});
    // The fields chosen in the request are tested before the rest of the table, so the message
    // names those first.
    const QStringList listed = TooLong(request.ListFields() + request.DetailFields(), FieldNameLimit);
    LocalizedMessage problem = LongNames(LongNameKey, LongNamesKey, listed, FieldNameLimit);
    if (!problem.IsEmpty())
        return problem;
    // The program brings in every field of the file's record format, listed or not.
    problem = LongNames(LongFileFieldKey, LongFileFieldsKey, TooLong(table.Fields(), FieldNameLimit), FieldNameLimit);
    if (!problem.IsEmpty())
        return problem;
    problem = FieldSizeCheck::Check(table, FieldSizeCheck::OlderRpg);
    if (!problem.IsEmpty())
        return problem;
    return CheckRecordFormat(request);
}

QStringList FixedRpgGenerator::Generate(const GenerationContext& context) const
{
    return FixedRpgWriter::Write(context);
}

// RequireValid comes before any line is built, as the Writer does not check the context itself. A
// cut line throws out of here, so the caller gets a whole member or none.
QStringList FixedRpgWriter::Write(const GenerationContext& context)
{
    context.RequireValid();
    return Writer(context).Write();
}

} // namespace loupe
