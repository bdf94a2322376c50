// Paragraphs 1000 to 3300 of the COBOL program: the main line, opening the files, and the list
// with the options typed on its lines or on its control line.

#include "loupe/generation/cobol/cobol_generator.h"
#include "loupe/generation/cobol/cobol_texts.h"
#include "loupe/generation/cobol/cobol_writer.h"
#include "loupe/generation/display_file_generator.h"
#include "loupe/generation/rpg/rpg_program.h"

namespace loupe::cobol {

using namespace CobolTexts;
using Dsp = DisplayFileGenerator;
using Cobol = CobolGenerator;

// The program opens its files and loads the list once, then repeats: show the screen, act on one
// choice, reset the function keys. Exit or cancel leaves the loop, and 9000 runs before the
// program ends.
void Writer::WriteMain()
{
    Banner(MainTitle);
    Label(1000);
    Perform(1100, 0);
    Perform(2000, 0);
    Blank();
    B(0, MainLoop);
    Perform(2500, 1);
    Blank();
    // The first true WHEN wins, so the order is the priority. An option on the control line comes
    // before those on the list: if both are typed, 3200 runs, reloads the list, and the options on
    // its lines are never read.
    B(1, ChoiceHead);
    B(2, WhenExit);
    B(3, LeaveLoop);
    B(2, WhenCancel);
    B(3, LeaveLoop);
    B(2, WhenReload);
    Perform(2000, 3);
    B(2, WhenMake);
    Perform(4000, 3);
    if (m_companion) {
        B(2, WhenIndicator + Number(Dsp::CompanionIndicator) + WhenIndicatorTail);
        Perform(7500, 3);
    }
    if (m_context.HasKeyFields()) {
        B(2,
            WhenHead + Cobol::Qualified(Dsp::ControlOptionFieldName, Cobol::InputForm(Dsp::ControlRecordName))
                + WhenNotBlank);
        Perform(3200, 3);
    }
    B(2, WhenOther);
    Perform(3000, 3);
    B(1, ChoiceEnd);
    Blank();
    // Without these resets a key pressed once would be acted on again at the next pass. Exit and
    // cancel need none here because they leave the loop.
    B(1, ReloadOff);
    B(1, MakeOff);
    B(1, HelpOff);
    if (m_companion)
        Indicator(false, Dsp::CompanionIndicator, 1);
    B(0, LoopEnd);
    Blank();
    Perform(9000, 0);
    // Keeps control from falling through into 1100, which follows in the source.
    B(0, EndProgram);
}

void Writer::WriteOpen()
{
    Banner(m_companion ? OpenTitleWithListing : OpenTitle);
    Label(1100);
    B(0, OpenData);
    // Checks the status right after the data file is opened, before the display file is touched.
    Perform(8000, 0);
    B(0, OpenDisplay);
    if (m_companion)
        B(0, OpenPrint);
    Blank();
    B(0, IndicatorsOff);
    B(0, ExitOff);
}

void Writer::WriteClearControl()
{
    Banner(ClearControlTitle);
    Label(1200);
    const QString control = Cobol::OutputForm(Dsp::ControlRecordName);
    Clear(Cobol::Qualified(Dsp::ControlOptionFieldName, control), false);
    // Key entries are cleared by type, because numeric and alphanumeric items take different
    // clearing statements.
    for (const GenerationEntryIndex& entry : m_context.KeyEntries())
        Clear(Cobol::Qualified(entry.Name(), control), entry.Field().IsNumeric());
}

void Writer::WriteLoadList()
{
    Banner(LoadTitle);
    Label(2000);
    // Empties the list and sets the line count back to none, so that numbering starts afresh on a
    // reload.
    Perform(2100, 0);
    Blank();
    Comment(PositionComment);
    ClearKeysBeforePositioning();
    // Reads the first record ahead of the loop; the loop then handles a record and reads the next
    // at its bottom, so an empty file yields no lines.
    Position();
    Blank();
    // A subfile holds 9,999 records: the list stops there.
    B(0, LoopHead);
    // Continues the loop condition from the line above, hence the deeper indentation.
    B(2, StopAtLimit);
    Perform(2200, 1);
    // Must come before the write, since the record number is the relative key that decides where
    // the line goes.
    B(1, NextLine);
    B(1, ListWriteHead);
    B(2, FormatClause(Dsp::ListRecordName));
    B(2, IndicatorClause);
    ExceptionNoOp(2);
    B(1, WriteEnd);
    B(1, NextReadHead);
    B(2, AtEnd);
    B(3, NoOp);
    B(1, ReadEnd);
    B(0, LoopEnd);
}

void Writer::WriteListEntry()
{
    Banner(EntryTitle);
    Label(2200);
    const QString list = Cobol::OutputForm(Dsp::ListRecordName);
    Clear(Cobol::Qualified(Dsp::ListOptionFieldName, list), false);
    // Source and target share the field name, so only the qualification by format tells them
    // apart.
    for (const ListColumn& column : m_context.ListColumns())
        Move(DataField(column.Field().Name()), Cobol::Qualified(column.Field().Name(), list));
}

void Writer::WriteClearList()
{
    Banner(ClearListTitle);
    Label(2100);
    // The indicator is on for just this one write of the control format. Left on, it would have
    // the list cleared again by the next write of that format.
    Indicator(true, Dsp::ClearListIndicator, 0);
    B(0, WriteHead);
    B(1, FormatClause(Dsp::ControlRecordName));
    B(1, IndicatorClause);
    B(0, WriteEndTerm);
    Indicator(false, Dsp::ClearListIndicator, 0);
    Blank();
    B(0, NoLines);
}

void Writer::WriteShowList()
{
    Banner(ShowListTitle);
    Label(2500);
    if (m_context.HasKeyFields()) {
        Comment(ClearControlComment);
        Comment(ClearControlReason);
        Perform(1200, 0);
    }
    Comment(FirstPageComment);
    B(0, FirstPage + Cobol::QualifiedOutput(Dsp::RecordNumberFieldName, Dsp::ControlRecordName) + Terminator);
    Blank();
    Comment(KeysComment);
    // Written before the exchange below, because the read in that exchange waits for the user and
    // the key line has to be on the screen by then.
    B(0, WriteHead);
    B(1, FormatClause(Dsp::KeysRecordName));
    B(1, IndicatorClause);
    B(0, WriteEndTerm);
    Blank();
    // An empty list shows its own format in place of the control record. Both exchanges are
    // written without periods, since one would end the IF too early.
    B(0, HasLines);
    ExchangeFormat(Dsp::ControlRecordName, 1);
    B(0, ElseLine);
    ExchangeFormat(Dsp::EmptyListRecordName, 1);
    B(0, IfEndTerm);
}

void Writer::WriteListOptions()
{
    Banner(ListOptionsTitle);
    Label(3000);
    B(0, ReloadCleared);
    Blank();
    ReadChangedListRecord(0);
    Blank();
    Comment(ChangedLinesComment);
    B(0, ChangedLoop);
    // The key of the line has to be in the data record before an option's paragraph runs, as the
    // keyed read there depends on it.
    Perform(3100, 1);
    const QString option = Cobol::Qualified(Dsp::ListOptionFieldName, Cobol::InputForm(Dsp::ListRecordName));
    B(1, ChoiceHead);
    // Create is left out, so a 1 typed on a line matches none of these and falls to the not-blank
    // case below, as does any unknown option. That case must stay last, or it would catch the
    // valid options too.
    for (const DisplayOptionKey& key : Dsp::OptionsExceptCreate()) {
        B(2, WhenHead + option + WhenEquals + key.Option() + QuoteClose);
        Perform(Cobol::OptionParagraph(key.Option()), 3);
        B(3, ReloadMarked);
    }
    B(2, WhenHead + option + WhenNotBlank);
    Indicator(true, Dsp::ExistsIndicator, 3);
    B(1, ChoiceEnd);
    Blank();
    // Blanks the option and rewrites the line just read, so that it isn't still shown as typed
    // when the list returns.
    B(1, ClearAlpha + Cobol::Qualified(Dsp::ListOptionFieldName, Cobol::OutputForm(Dsp::ListRecordName)));
    B(1, ListRewriteHead);
    B(2, FormatClause(Dsp::ListRecordName));
    B(2, IndicatorClause);
    ExceptionNoOp(2);
    B(1, RewriteEnd);
    Blank();
    ReadChangedListRecord(1);
    B(0, LoopEnd);
    Blank();
    // Reloads after the loop and not within it, because 2000 clears the very list the loop is
    // reading. Options that matched have marked the reload, even a display; if none did, the list
    // stays as it is.
    B(0, IfReload);
    Perform(2000, 1);
    B(0, IfEndTerm);
}

void Writer::WriteKeyFromList()
{
    Banner(KeyFromListTitle);
    Label(3100);
    const QString list = Cobol::InputForm(Dsp::ListRecordName);
    // Relies on the list format holding every key field under the field's own name.
    for (const GenerationField& key : m_table.KeyFields())
        Move(Cobol::Qualified(key.Name(), list), DataField(key.Name()));
}

void Writer::WriteControlOption()
{
    Banner(ControlOptionTitle);
    Label(3200);
    // Moves the typed key into the data record first, for the option paragraphs to work with.
    Perform(3300, 0);
    Blank();
    const QString option = Cobol::Qualified(Dsp::ControlOptionFieldName, Cobol::InputForm(Dsp::ControlRecordName));
    B(0, ChoiceHead);
    // Create is included here, unlike on the list lines. An option that matches none does nothing,
    // and there is no catch-all case.
    for (const DisplayOptionKey& key : Dsp::Options()) {
        B(1, WhenHead + option + WhenEquals + key.Option() + QuoteClose);
        Perform(Cobol::OptionParagraph(key.Option()), 2);
    }
    B(0, ChoiceEndTerm);
    Blank();
    // Runs whatever was chosen, so the list is loaded anew after every option on the control line.
    Perform(2000, 0);
}

void Writer::WriteKeyFromControl()
{
    Banner(KeyFromControlTitle);
    Label(3300);
    const QString control = Cobol::InputForm(Dsp::ControlRecordName);
    // The entry on the screen can have another name than its field, so the source takes the
    // entry's name and the target the field's.
    for (const GenerationEntryIndex& entry : m_context.KeyEntries())
        Move(Cobol::Qualified(entry.Name(), control), DataField(entry.Field().Name()));
}

} // namespace loupe::cobol
