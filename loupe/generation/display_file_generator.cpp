/*
 * Produces the DDS source of a display file for maintaining one data file: a subfile list with its
 * control record, an empty-list screen, a detail record, a function-key footer and two help
 * windows. Generate checks the context and lets a Writer append the records in a fixed order to
 * one list of lines. Keywords follow the record or field they belong to, so the order of calls
 * inside a record matters as much as that of the records. The static option table feeds the
 * legend, the allowed values and the mode titles, so these agree.
 */
#include "loupe/generation/display_file_generator.h"

#include "loupe/generation/dds_source_lines.h"
#include "loupe/generation/generation_texts.h"
#include "loupe/generation/source_line_cut_error.h"
#include "platform/errors.h"

namespace loupe {
namespace {

using namespace GenerationTexts;
using Dds = DdsSourceLines;

// The option table.
constexpr FixedText MakeName{"Make", 4};
constexpr FixedText ChangeName{"Change", 6};
constexpr FixedText DropName{"Drop", 4};
constexpr FixedText ShowName{"Show data", 9};
constexpr FixedText ShowText{"Show a record", 13};
constexpr FixedText MakeHelp{"Make: adds a new record with the keys you type in.", 50};
constexpr FixedText ChangeHelp{"Change: edits the fields of a record.", 37};
constexpr FixedText DropHelp{"Drop: removes the record from the file", 38};
constexpr FixedText ShowHelp{"Show data: shows the record, changing none", 42};
constexpr FixedText OtherHelp{"Unknown option.", 15};

// Header and file-level keywords.
constexpr FixedText Over{"Display file over: ", 19};
constexpr FixedText IndicatorAreaComment{"Separate indicator area for the COBOL or C program", 50};
constexpr FixedText IndicatorArea{"INDARA", 6};
// CA keys return no typed input, so F3 and F12 leave without sending changes; CF keys send the
// input along. The number in each is the indicator the key sets: F1 sets 15 and F2 sets 20, while
// the others here match their key number.
constexpr FixedText FileKeywords[] = {
    {"DSPSIZ(24 80 *DS3)", 18},
    {"PRINT", 5},
    {"CA03(03 'Finish')", 17},
    {"CF05(05 'Reload all')", 21},
    {"CF06(06 'New one')", 18},
    {"CA12(12 'Cancel work')", 22},
    {"CF01(15 'Help text')", 20},
    {"CF02(20 'Extended help text')", 29},
};
// The indicator number and the key's name go between these three pieces, giving CF21(nn 'name
// listing').
constexpr FixedText CompanionKeyOpening{"CF21(", 5};
constexpr FixedText KeyTextOpening{" '", 2};
constexpr FixedText CompanionKeyRest{" listing')", 10};

// Keywords of records and fields.
constexpr FixedText Subfile{"SFL", 3};
constexpr FixedText SubfileControlOpening{"SFLCTL(", 7};
constexpr FixedText ValuesOpening{"VALUES(", 7};
constexpr FixedText Closing{")", 1};
// The blank is an allowed value, so that an option field left empty passes the VALUES check.
constexpr FixedText QuotedBlank{"' '", 3};
constexpr FixedText Keep{"KEEP", 4};
constexpr FixedText Overlay{"OVERLAY", 7};
constexpr FixedText SubfileDisplay{"SFLDSP", 6};
constexpr FixedText SubfileDisplayControl{"SFLDSPCTL", 9};
constexpr FixedText SubfileClear{"SFLCLR", 6};
constexpr FixedText SubfileEnd{"SFLEND", 6};
constexpr FixedText SubfileSize{"SFLSIZ", 6};
constexpr FixedText SubfilePage{"SFLPAG", 6};
constexpr FixedText NumberOpening{"(", 1};
constexpr FixedText RecordNumberKeyword{"SFLRCDNBR(CURSOR)", 17};
constexpr FixedText Underline{"DSPATR(UL)", 10};
constexpr FixedText Highlight{"DSPATR(HI)", 10};
constexpr FixedText Protect{"DSPATR(PR)", 10};
constexpr FixedText Blue{"COLOR(BLU)", 10};
constexpr FixedText Red{"COLOR(RED)", 10};
constexpr FixedText RestoreDisplay{"USRRSTDSP", 9};
constexpr FixedText FirstWindow{"WINDOW(3 5 14 60)", 17};
// Start row, start column, rows and columns. The width of 76 is repeated in SecondWindowWidth and
// must change with it.
constexpr FixedText SecondWindow{"WINDOW(1 1 20 76)", 17};
// At 42 characters this is over the 36 of one line, so it is cut after 35, inside the quoted
// border characters, and continued with a minus sign.
constexpr FixedText WindowBorder{"WDWBORDER((*COLOR BLU) (*CHAR '.-.::.-.'))", 42};
// Positions inside the second window, whose title must end within it.
constexpr int SecondWindowWidth = 76;

// The list, control and empty-list records.
constexpr FixedText ListComment{"List record: a line per record, with its option and list fields", 63};
constexpr FixedText ControlComment{"List control and headings", 25};
constexpr FixedText EmptyComment{"Empty list: shown instead of the list when the file is empty", 60};
constexpr FixedText NoRecords{"There are no records (file ", 27};
constexpr FixedText InstructionWithKeys{"Type an option plus a key, or options on lines, then press Enter.", 65};
constexpr FixedText Instruction{"Type options and then press Enter.", 34};
constexpr FixedText LegendMark{"=", 1};
constexpr FixedText Separator{"   ", 3};
constexpr FixedText HeadingComment{"Position to a record: an option and the keys typed on the header", 64};

// The detail record.
constexpr FixedText DetailComment{"Detail record: a record of the file, shown for all four options", 63};
constexpr FixedText IndicatorWord{"Indic. ", 7};
constexpr FixedText ProtectKeysText{" protects the key fields (all but Make mode).", 45};
constexpr FixedText ProtectOthersText{" protects the others (Drop and Show)", 36};
constexpr FixedText ModeComment{"The mode of the record, one indicator for every option:", 55};
constexpr FixedText ModeWord{"Mode ind ", 9};
// The text is 73 characters long and fills columns 8-80 exactly; one more would be dropped. Its
// indicator numbers are written out here, not taken from the constants, so they have to be changed
// by hand.
constexpr FixedText FieldsComment{"Each prompt and field, one per row; keys protected by 61, the rest by 62.", 73};
constexpr FixedText TitleComment{"Title of the mode: one constant for each of the four options", 60};
constexpr FixedText DetailInstruction{"Type changes, then press Enter.", 31};
constexpr FixedText Exists{"That record exists yet.", 23};
constexpr FixedText NotFound{"The record is not found.", 24};
constexpr FixedText DetailKeys{"F3=End   F12=Go back   Enter=Go ahead", 37};

// The function-key record.
constexpr FixedText KeysComments[] = {
    {"Function-key footer: written before the list control record,", 60},
    {"which overlays it, so that keys stay on rows 22 - 23 of the list", 64},
    {"and the empty list; the detail record has its own footer lines too.", 67},
};
constexpr FixedText KeyTexts[] = {
    {"F3=End", 6},
    {"F5=Refresh", 10},
    {"F6=Make", 7},
    {"F12=Go back", 11},
    {"F1=Assist", 9},
};
constexpr FixedText CompanionKeyText{"=Listing", 8};

// The help windows.
constexpr FixedText WindowComment{"First help: a window", 20};
constexpr FixedText Usage{"Usage", 5};
constexpr FixedText EndHelp{"F3=End ends the run", 19};
constexpr FixedText RefreshHelp{"F5=Refresh reads anew", 21};
constexpr FixedText MakeKeyHelp{"F6=Make adds a new record", 25};
constexpr FixedText BackHelp{"F12 goes back up", 16};
constexpr FixedText MoreHelp{"F2 for extended help", 20};
constexpr FixedText PrintHelp{" prints the list.", 17};
constexpr FixedText OptionsHelp{"Options go on the line", 22};
constexpr FixedText EnterHelp{"Enter runs options.", 19};
constexpr FixedText HelpComment{"Extended help window, opened with F2", 36};
constexpr FixedText HelpSuffix{" - usage", 8};
constexpr FixedText KeysAndOptions{"Keys and options:", 17};
constexpr FixedText BackHelpLong{"F12 goes back to the screen before it", 37};
constexpr FixedText PrintHelpLong{" prints all records of the file in order", 40};
constexpr FixedText OptionsOnLine{"Options on each line:", 21};
constexpr FixedText OptionSeparator{" - ", 3};
constexpr FixedText ReturnHelp{"Press F12 to go back to the list, F3 to end.", 44};

// Where the title block and the detail record put their texts.
constexpr int LegendColumn = 2;
constexpr int TextColumn = 2;
constexpr int PromptColumn = 4;

QString Indicator(int number)
{
    return QString::number(number);
}

// Four digits with leading zeros: SFLSIZ and 15 give SFLSIZ(0015).
QString NumberKeyword(const QString& keyword, int number)
{
    return keyword + NumberOpening + QStringLiteral("%1").arg(number, 4, 10, QChar(u'0')) + Closing;
}

// For the options without Make this gives VALUES(' ' '2' '4' '5').
QString Values(const QList<DisplayOptionKey>& options)
{
    return ValuesOpening + DisplayFileGenerator::QuotedOptions(options) + Closing;
}

// Gives "1=Make   2=Change   4=Drop   5=Show data", 40 characters. From column 2 it ends at column
// 41, leaving the rest of row 1 to the display file's name.
QString Legend()
{
    QStringList parts;
    for (const DisplayOptionKey& option : DisplayFileGenerator::Options())
        parts.append(QString(option.Option()) + LegendMark + option.Name());
    return parts.join(Separator.ToString());
}

// Collects the source from top to bottom in m_lines. It holds references into the context, which
// must outlive it, and serves for a single Write: a second call would append all the lines again.
class Writer {
public:
    explicit Writer(const GenerationContext& context)
        : m_context(context)
        , m_request(context.Request())
        , m_table(context.Request().Table())
    {
    }

    QStringList Write()
    {
        // File-level keywords have to come before the first record, and DDS wants a subfile's
        // control record directly after the subfile record.
        Header();
        FileKeywordLines();
        ListRecord();
        ControlRecord();
        EmptyListRecord();
        DetailRecord();
        KeysRecord();
        HelpRecords();
        return m_lines;
    }

private:
    void Add(const QStringList& lines) { m_lines.append(lines); }
    void Comment(const QString& text) { m_lines.append(Dds::Comment(text)); }
    // The keywords belong to whatever was written last: the file, a record or a field. Moving such
    // a call gives the attribute to something else.
    void Keyword(const QString& keywords, const QString& indicators = QString())
    {
        Add(Dds::KeywordLine(keywords, indicators));
    }
    void Constant(int row, int column, const QString& text, const QString& indicators = QString())
    {
        Add(Dds::ConstantLine(row, column, text, indicators));
    }
    // A field name goes in columns 19-28; a longer one would run into the columns after it.
    QString Name(const QString& name) const
    {
        // The check runs before the field's line is appended, so m_lines.size() + 1 is the number
        // that line would have had.
        if (name.size() > DdsSourceLines::NameWidth)
            throw SourceLineCutError(qint32(m_lines.size() + 1), name);
        return name;
    }

    QString Reference(const QString& field) const
    {
        return Dds::ReferenceKeyword(m_table.RecordFormat(), field, m_table.Library(), m_table.File());
    }

    // A rule of 79 positions from column 2: its attribute byte takes column 1, not column 80
    // of the row above, where right-aligned texts end.
    void Rule(int row)
    {
        // The blanks show as a line only through the underline attribute. With its apostrophes the
        // constant has 81 characters and takes three source lines.
        Constant(row, 2, QString(79, u' '));
        Keyword(Underline);
        Keyword(Blue);
    }

    void Header()
    {
        Comment(Asterisks);
        Comment(Opening);
        Comment(Over + m_table.QualifiedName() + OfProgram + m_request.ProgramName() + Period);
        Comment(Asterisks);
    }

    void FileKeywordLines()
    {
        // INDARA moves the indicators out of the record buffer into an area of their own, so the
        // program has to be written to match.
        if (m_request.UsesIndicatorArea()) {
            Comment(IndicatorAreaComment);
            Keyword(IndicatorArea);
        }
        for (const FixedText& keyword : FileKeywords)
            Keyword(keyword);
        // The footer and the help windows test the same setting, so they name the key only when it
        // is active.
        if (m_request.WantsCompanion())
            Keyword(CompanionKeyOpening + Indicator(DisplayFileGenerator::CompanionIndicator) + KeyTextOpening
                + CompanionKeyName + CompanionKeyRest);
    }

    void ListRecord()
    {
        Comment(QString());
        Comment(ListComment);
        Add(Dds::RecordLine(DisplayFileGenerator::ListRecordName, Subfile));
        // Make is left out of the allowed values, as a list line stands for a record that exists.
        // Decimals of -1 leave those columns blank for a character field.
        Add(Dds::FieldLine(DisplayFileGenerator::ListOptionFieldName, 1, u'A', u'B', DisplayFileGenerator::ListFirstRow,
            7, -1, Values(DisplayFileGenerator::OptionsExceptCreate())));
        // This belongs to the option field, so it has to come before the list columns.
        Keyword(Underline);
        // The columns are output only; values are changed in the detail record. They all name the
        // first list row, and the subfile repeats that row for its records.
        for (const ListColumn& column : m_context.ListColumns())
            Add(Dds::ReferenceFieldLine(Name(column.Field().Name()), u'O', DisplayFileGenerator::ListFirstRow,
                column.Column(), Reference(column.Field().Name())));
    }

    void ControlRecord()
    {
        Comment(QString());
        Comment(ControlComment);
        Add(Dds::RecordLine(DisplayFileGenerator::ControlRecordName,
            SubfileControlOpening + DisplayFileGenerator::ListRecordName + Closing));
        Keyword(Keep);
        Keyword(Overlay);
        // One indicator switches the record between two uses. When it is on, SFLCLR applies and
        // the write empties the subfile; when it is off, the list and its control record are
        // displayed and SFLEND is active.
        const QString clear = Indicator(DisplayFileGenerator::ClearListIndicator);
        Keyword(SubfileDisplay, u'N' + clear);
        Keyword(SubfileDisplayControl, u'N' + clear);
        Keyword(SubfileClear, clear);
        Keyword(SubfileEnd, u'N' + clear);
        Keyword(NumberKeyword(SubfileSize, DisplayFileGenerator::ListSize));
        Keyword(NumberKeyword(SubfilePage, DisplayFileGenerator::ListPageSize));
        // Row 0 leaves the position blank, as usage H, a hidden field, needs. The program puts a
        // record number here, and the subfile opens on the page holding that record, with the
        // cursor on it.
        Add(Dds::FieldLine(
            DisplayFileGenerator::RecordNumberFieldName, 4, u'S', u'H', 0, 0, 0, RecordNumberKeyword.ToString()));
        TitleBlock();
        HeadingBlock();
    }

    // Repeats the title and heading of the control record, so the screen keeps its look, and a
    // file with key fields still offers its option and key entries while the list is empty.
    void EmptyListRecord()
    {
        Comment(QString());
        Comment(EmptyComment);
        Add(Dds::RecordLine(DisplayFileGenerator::EmptyListRecordName));
        Keyword(Keep);
        Keyword(Overlay);
        TitleBlock();
        HeadingBlock();
        // Closing ends the sentence's own parenthesis here: There are no records (file ORDERS).
        Constant(10, 4, NoRecords + m_table.File() + Closing);
        Keyword(Highlight);
    }

    void TitleBlock()
    {
        const QString& name = m_request.DisplayFileName();
        Constant(1, GenerationContext::RightAlignColumn(name), name);
        Rule(2);
        const QString title = m_request.MemberText();
        Constant(3, GenerationContext::CenterColumn(title), title);
        Keyword(Highlight);
        // The wording has to fit what HeadingBlock writes; both depend on HasKeyFields.
        Constant(5, TextColumn, m_context.HasKeyFields() ? InstructionWithKeys.ToString() : Instruction.ToString());
        Keyword(Blue);
        Constant(1, LegendColumn, Legend());
        Keyword(Blue);
    }

    // Row 7 holds the headings and, for a file with key fields, the entry fields too. The option
    // field stands in column 7, like the one of the list lines below.
    void HeadingBlock()
    {
        for (const HeadingSegment& segment : m_context.HeadingSegments()) {
            Constant(7, segment.Column, segment.Text);
            Keyword(Highlight);
        }
        // Without key fields there is no record to name in the header, so the option field is left
        // out as well.
        if (!m_context.HasKeyFields())
            return;
        Comment(HeadingComment);
        // All four options are allowed here, Make included, because the key typed may be one that
        // does not exist yet.
        Add(Dds::FieldLine(DisplayFileGenerator::ControlOptionFieldName, 1, u'A', u'B', 7, 7, -1,
            Values(DisplayFileGenerator::Options())));
        Keyword(Underline);
        for (const GenerationEntryIndex& entry : m_context.KeyEntries()) {
            // The entry goes under its own name, while the reference uses the name of the data
            // field it takes its length and type from.
            Add(Dds::ReferenceFieldLine(Name(entry.Name()), u'B', 7, entry.Column(), Reference(entry.Field().Name())));
            Keyword(Underline);
        }
    }

    void DetailRecord()
    {
        Comment(QString());
        Comment(DetailComment);
        Comment(IndicatorWord + Indicator(DisplayFileGenerator::ProtectKeysIndicator) + ProtectKeysText);
        Comment(IndicatorWord + Indicator(DisplayFileGenerator::ProtectOthersIndicator) + ProtectOthersText);
        Comment(ModeComment);
        // Writes one comment per option, such as "Mode ind 66 Change", from the same table that
        // conditions the titles.
        for (const DisplayOptionKey& option : DisplayFileGenerator::Options())
            Comment(ModeWord + Indicator(option.Number()) + u' ' + option.Text());
        Comment(FieldsComment);
        Add(Dds::RecordLine(DisplayFileGenerator::DetailRecordName));
        const QString& name = m_request.DisplayFileName();
        Constant(1, GenerationContext::RightAlignColumn(name), name);
        Rule(2);
        Comment(TitleComment);
        // The four titles share row 3, each under its option's indicator, 65 to 68. The program is
        // to set one of them: with 67 on, the title for Drop appears. The highlight after each
        // constant belongs to that title alone.
        for (const DisplayOptionKey& option : DisplayFileGenerator::Options()) {
            const QString title = m_request.TitleFor(option.Text());
            Constant(3, GenerationContext::CenterColumn(title), title, Indicator(option.Number()));
            Keyword(Highlight);
        }
        Constant(5, TextColumn, DetailInstruction);
        Keyword(Blue);
        // Every field is open for input until DSPATR(PR) closes it, keys under one indicator and
        // the other fields under a second. Going by the comments written above, Make needs both
        // off, Change the first on, and Drop and Show both on.
        for (const DetailLine& line : m_context.DetailLines()) {
            const GenerationField& field = line.Field();
            Constant(line.Row(), PromptColumn, field.PromptText(m_context.DetailLabelWidth()));
            Add(Dds::ReferenceFieldLine(
                Name(field.Name()), u'B', line.Row(), m_context.DetailInputColumn(), Reference(field.Name())));
            Keyword(Protect,
                Indicator(field.IsKey() ? DisplayFileGenerator::ProtectKeysIndicator
                                        : DisplayFileGenerator::ProtectOthersIndicator));
        }
        // Both messages stand at row 21, column 2, each under its own indicator, so only one is
        // meant to be on in a write.
        Constant(21, TextColumn, Exists, Indicator(DisplayFileGenerator::ExistsIndicator));
        Keyword(Red);
        Constant(21, TextColumn, NotFound, Indicator(DisplayFileGenerator::NotFoundIndicator));
        Keyword(Red);
        // The record has no OVERLAY, so writing it clears the screen, and it has to bring its own
        // footer for rows 22 and 23.
        Rule(22);
        Constant(23, TextColumn, DetailKeys);
        Keyword(Blue);
    }

    // Writing this record clears the screen, as it has no OVERLAY. The control and empty-list
    // records do have it, so they leave the footer standing when written afterwards.
    void KeysRecord()
    {
        Comment(QString());
        for (const FixedText& comment : KeysComments)
            Comment(comment);
        Add(Dds::RecordLine(DisplayFileGenerator::KeysRecordName));
        Rule(22);
        Constant(23, TextColumn, DisplayFileGenerator::KeyText(m_request.WantsCompanion()));
        Keyword(Blue);
    }

    void HelpRecords()
    {
        const bool companion = m_request.WantsCompanion();
        Comment(QString());
        Comment(WindowComment);
        Add(Dds::RecordLine(DisplayFileGenerator::WindowRecordName));
        Keyword(RestoreDisplay);
        Keyword(Overlay);
        Keyword(FirstWindow);
        Keyword(WindowBorder);
        // Rows and columns in a window record count from the window's corner, not from the
        // screen's.
        Constant(1, 3, Usage);
        Keyword(Highlight);
        // The loop's 8 and 5 follow this array: eight texts, with the companion's at index 5.
        // Adding or moving an entry means changing them too.
        const QString firstRows[] = {EndHelp, RefreshHelp, MakeKeyHelp, BackHelp, MoreHelp,
            CompanionKeyName + PrintHelp, OptionsHelp, EnterHelp};
        for (int i = 0; i < 8; ++i) {
            // The row is 3 + i, so a skipped text leaves a gap: without a companion, row 8 is
            // empty and the last two texts stay on rows 9 and 10.
            if (i == 5 && !companion)
                continue;
            Constant(3 + i, 1, firstRows[i]);
        }
        // Row 12 lies below the last help text, on row 10, and within the window's 14 rows.
        Add(Dds::FieldLine(DisplayFileGenerator::WindowMessageFieldName, 25, u'A', u'O', 12, 1, -1));

        Comment(QString());
        Comment(HelpComment);
        Add(Dds::RecordLine(DisplayFileGenerator::HelpRecordName));
        Keyword(RestoreDisplay);
        Keyword(Overlay);
        Keyword(SecondWindow);
        Keyword(WindowBorder);
        // The title ends within the window, however long the member text.
        constexpr int titleColumn = 20;
        // There is room for 76 - 20 + 1 = 57 characters, columns 20-76. The cut is at the right,
        // so a long member text loses the suffix first.
        Constant(1, titleColumn, (m_request.MemberText() + HelpSuffix).left(SecondWindowWidth - titleColumn + 1));
        Keyword(Highlight);
        Constant(3, 28, KeysAndOptions);
        Constant(5, PromptColumn, EndHelp);
        Constant(6, PromptColumn, RefreshHelp);
        Constant(7, PromptColumn, MakeKeyHelp);
        Constant(8, PromptColumn, BackHelpLong);
        Constant(9, PromptColumn, MoreHelp);
        // Row 10 stays empty without a companion, and the rows below keep their place.
        if (companion)
            Constant(10, PromptColumn, CompanionKeyName + PrintHelpLong);
        Constant(11, 26, OptionsOnLine);
        // The four options take rows 13-16. With the closing line on row 18, there is room for one
        // more option.
        int row = 13;
        for (const DisplayOptionKey& option : DisplayFileGenerator::Options())
            Constant(row++, PromptColumn,
                QString(option.Option()) + OptionSeparator + DisplayFileGenerator::OptionHelpText(option.Option()));
        Constant(18, TextColumn, ReturnHelp);
    }

    const GenerationContext& m_context;
    const GenerationRequest& m_request;
    const GenerationTable& m_table;
    QStringList m_lines;
};

} // namespace

DisplayOptionKey::DisplayOptionKey(QChar option, QString name, QString text, qint32 number)
    : m_option(option)
    , m_name(std::move(name))
    , m_text(std::move(text))
    , m_number(number)
{
}

// Each entry holds the key, the short name for the legend, the text for titles and comments, and
// the mode indicator. Name and text differ only for 5. The list is built on first use and lives
// until the program ends, so references to its entries stay valid.
const QList<DisplayOptionKey>& DisplayFileGenerator::Options()
{
    static const QList<DisplayOptionKey> options = {
        DisplayOptionKey(u'1', MakeName, MakeName, 65),
        DisplayOptionKey(u'2', ChangeName, ChangeName, 66),
        DisplayOptionKey(u'4', DropName, DropName, 67),
        DisplayOptionKey(u'5', ShowName, ShowText, 68),
    };
    return options;
}

const QList<DisplayOptionKey>& DisplayFileGenerator::OptionsExceptCreate()
{
    // Drops the first entry, so Make has to stay first in Options().
    static const QList<DisplayOptionKey> options = Options().mid(1);
    return options;
}

// Throws for a character that is not in the table. That includes the blank, which the option
// fields accept, so a caller has to deal with blanks first.
const DisplayOptionKey& DisplayFileGenerator::FindOption(QChar option)
{
    for (const DisplayOptionKey& key : Options()) {
        if (key.Option() == option)
            return key;
    }
    throw platform::ArgumentOutOfRangeError(QStringLiteral("option"), QString(option));
}

// The texts are kept apart from the table: an option added to Options() needs its own case here,
// or the help window shows the text for unknown options.
QString DisplayFileGenerator::OptionHelpText(QChar option)
{
    switch (option.unicode()) {
    case u'1':
        return MakeHelp;
    case u'2':
        return ChangeHelp;
    case u'4':
        return DropHelp;
    case u'5':
        return ShowHelp;
    default:
        return OtherHelp;
    }
}

// All options give ' ' '1' '2' '4' '5'; an empty list gives just the quoted blank.
QString DisplayFileGenerator::QuotedOptions(const QList<DisplayOptionKey>& options)
{
    QStringList values = {QuotedBlank};
    for (const DisplayOptionKey& option : options)
        values.append(DdsSourceLines::Quote(QString(option.Option())));
    return values.join(u' ');
}

// The five fixed texts take 55 characters with three blanks between them; the companion's key,
// when wanted, comes last.
QString DisplayFileGenerator::KeyText(bool withCompanion)
{
    QStringList texts;
    for (const FixedText& text : KeyTexts)
        texts.append(text);
    if (withCompanion)
        texts.append(CompanionKeyName + CompanionKeyText);
    return texts.join(Separator.ToString());
}

QStringList DisplayFileGenerator::Generate(const GenerationContext& context)
{
    // An invalid context has to stop here, before the Writer reads it. The Writer lasts only for
    // the next statement, well within the life of the context it refers to.
    context.RequireValid();
    return Writer(context).Write();
}

} // namespace loupe
