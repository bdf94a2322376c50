/*
 * Holds the COBOL statements, clauses, declarations and comment texts from which the writer puts
 * the program together, roughly in the order of its divisions and paragraphs. Some texts are whole
 * lines; others are heads, joiners and tails that take a name or a number between them. None has a
 * column of its own: the writer gives the level, and a statement must still end by column 72
 * there. The number beside a text is its length, an escaped quote counting as one character, so
 * the two change together.
 */
#pragma once
// The fixed texts of the COBOL program, ILE COBOL with record-level I/O that OPM COBOL accepts
// too: the display file SCREENFILE (its formats over the record SCREEN-IMAGE, the indicators in
// the separate area WS-INDICATORS, element n of INDTB being indicator n), the data file DB-FILE
// (record DB-RECORD, keyed by its external description) and the print file PRINTFILE (record
// PRINT-IMAGE). A text that names a file or an item is the name its declaration uses.

#include "loupe/generation/fixed_text.h"

namespace loupe::CobolTexts {

// Pieces statements are built from.
constexpr FixedText Terminator{".", 1};
// Heads and joiners carry their own blanks: MoveHead, a source, MoveJoiner and a target make a
// whole MOVE with nothing added between them.
constexpr FixedText PerformHead{"PERFORM ", 8};
constexpr FixedText MoveHead{"MOVE ", 5};
constexpr FixedText MoveJoiner{" TO ", 4};
constexpr FixedText ClearAlpha{"MOVE SPACES TO ", 15};
constexpr FixedText ClearNumeric{"MOVE ZERO TO ", 13};
// LOW-VALUES is the lowest value a character can have, below a blank, so a start key filled with
// it passes over no character key.
constexpr FixedText ClearLow{"MOVE LOW-VALUES TO ", 19};
// INDTB is declared PIC 1, a Boolean item, hence the literal B"1" and not a plain "1". With 12 and
// IndicatorClose the statement reads MOVE B"1" TO INDTB(12).
constexpr FixedText IndicatorOn{"MOVE B\"1\" TO INDTB(", 19};
constexpr FixedText IndicatorOff{"MOVE B\"0\" TO INDTB(", 19};
// For a value known only while generating: IndicatorSet, 0 or 1, IndicatorSetJoiner, the indicator
// number and a closing text.
constexpr FixedText IndicatorSet{"MOVE B\"", 7};
constexpr FixedText IndicatorSetJoiner{"\" TO INDTB(", 11};
constexpr FixedText IndicatorClose{")", 1};
constexpr FixedText IndicatorCloseTerm{").", 2};
constexpr FixedText IndicatorIf{"IF INDTB(", 9};
// Goes on with an IF that is still open, so the line before it must not end in a period.
constexpr FixedText IndicatorAnd{"AND INDTB(", 10};
constexpr FixedText IndicatorOffTail{") = B\"0\"", 8};
constexpr FixedText WhenIndicator{"WHEN INDTB(", 11};
constexpr FixedText WhenIndicatorTail{") = B\"1\"", 8};
constexpr FixedText WriteHead{"WRITE SCREEN-IMAGE", 18};
constexpr FixedText WriteEnd{"END-WRITE", 9};
// The forms with a period belong at level 0. A period ends every statement still open, so inside
// an IF or a PERFORM it would close the outer one as well; nested lines take the form without it.
constexpr FixedText WriteEndTerm{"END-WRITE.", 10};
constexpr FixedText ReadHead{"READ SCREENFILE", 15};
constexpr FixedText ReadEnd{"END-READ", 8};
constexpr FixedText ReadEndTerm{"END-READ.", 9};
constexpr FixedText FormatHead{"FORMAT IS \"", 11};
constexpr FixedText QuoteClose{"\"", 1};
constexpr FixedText IndicatorClause{"INDICATORS ARE WS-INDICATORS", 28};
constexpr FixedText ListWriteHead{"WRITE SUBFILE SCREEN-IMAGE", 26};
constexpr FixedText ListRewriteHead{"REWRITE SUBFILE SCREEN-IMAGE", 28};
constexpr FixedText RewriteEnd{"END-REWRITE", 11};
// NEXT MODIFIED hands over just the subfile lines the user has changed, and a status other than 00
// tells that there are no more.
constexpr FixedText ChangedReadHead{"READ SUBFILE SCREENFILE NEXT MODIFIED RECORD", 44};
constexpr FixedText ExceptionClause{"INVALID KEY", 11};
constexpr FixedText NoExceptionClause{"NOT INVALID KEY", 15};
constexpr FixedText NoOp{"CONTINUE", 8};
constexpr FixedText AtEnd{"AT END", 6};
// START only positions the file and reads nothing; a READ NEXT has to follow before DB-RECORD
// holds a record. NOT LESS THAN stops at the first key equal to or above the one given.
constexpr FixedText PositionHead{"START DB-FILE", 13};
constexpr FixedText PositionKeyPhrase{"KEY IS NOT LESS THAN ", 21};
constexpr FixedText PositionEnd{"END-START.", 10};
// The file is open for I-O, where a plain READ locks the record. NO LOCK leaves it free for other
// jobs while it is only listed or looked up.
constexpr FixedText NextReadHead{"READ DB-FILE NEXT RECORD NO LOCK", 32};
constexpr FixedText KeyedReadHead{"READ DB-FILE RECORD NO LOCK", 27};
// The condition is tested before each pass, so a status other than 00 from the operation before
// the loop means no pass at all. The body must end with an operation that sets FILE-STATUS, or the
// loop does not end.
constexpr FixedText LoopHead{"PERFORM UNTIL FILE-STATUS NOT = \"00\"", 36};
// Carries the period, so a loop closed with it has to stand at level 0.
constexpr FixedText LoopEnd{"END-PERFORM.", 12};
constexpr FixedText ChoiceHead{"EVALUATE TRUE", 13};
constexpr FixedText WhenHead{"WHEN ", 5};
// Stands between the item and the value, and QuoteClose ends the literal: WHEN, an item, = "2" for
// the value 2.
constexpr FixedText WhenEquals{" = \"", 4};
constexpr FixedText WhenNotBlank{" NOT = SPACES", 13};
constexpr FixedText WhenOther{"WHEN OTHER", 10};
constexpr FixedText ChoiceEnd{"END-EVALUATE", 12};
constexpr FixedText ChoiceEndTerm{"END-EVALUATE.", 13};
constexpr FixedText ElseLine{"ELSE", 4};
constexpr FixedText IfEnd{"END-IF", 6};
constexpr FixedText IfEndTerm{"END-IF.", 7};
constexpr FixedText PrintHead{"WRITE PRINT-IMAGE", 17};

// Names: the input and output forms the copy of all formats makes of a display or print
// record, and the qualifier of a name inside its group.
constexpr FixedText InputSuffix{"-I", 2};
constexpr FixedText OutputSuffix{"-O", 2};
// The same field name occurs in DB-RECORD and in several screen and print formats, so a bare name
// would be ambiguous to the compiler.
constexpr FixedText Qualifier{" OF ", 4};

// Identification division and header.
constexpr FixedText IdentificationDivision{"IDENTIFICATION DIVISION.", 24};
constexpr FixedText ProgramId{"PROGRAM-ID. ", 12};
constexpr FixedText DialectLabel{"Dialect . . : ", 14};
constexpr FixedText OptionsOnLine{"Options on a list line: 2, 4", 28};
constexpr FixedText OptionsOnHeader{"or 5; on the header: 1 to 5.", 28};
constexpr FixedText KeysHeading{"Keys of the list", 16};
constexpr FixedText ListingIndicator{" = prints the listing", 21};

// Environment division.
constexpr FixedText EnvironmentDivision{"ENVIRONMENT DIVISION.", 21};
constexpr FixedText ConfigurationSection{"CONFIGURATION SECTION.", 22};
constexpr FixedText SourceComputer{"SOURCE-COMPUTER. IBM-AS400.", 27};
constexpr FixedText ObjectComputer{"OBJECT-COMPUTER. IBM-AS400.", 27};
constexpr FixedText InputOutputSection{"INPUT-OUTPUT SECTION.", 21};
constexpr FixedText FileControl{"FILE-CONTROL.", 13};
constexpr FixedText DisplayFileComment{"The display file: its screens, list, indicators.", 48};
constexpr FixedText SelectDisplay{"SELECT SCREENFILE", 17};
constexpr FixedText AssignWorkstation{"ASSIGN TO WORKSTATION-", 22};
// The indicators in an area of their own, as the display file's INDARA keyword has them.
constexpr FixedText SeparateIndicators{"-SI", 3};
constexpr FixedText TransactionOrganization{"ORGANIZATION IS TRANSACTION", 27};
// Dynamic access allows both keyed reads and READ NEXT on one file, and the program uses both on
// DB-FILE.
constexpr FixedText DynamicAccess{"ACCESS MODE IS DYNAMIC", 22};
// SFRRN is the number of the subfile line that a write or rewrite goes to, so it must be set
// before either of them.
constexpr FixedText RelativeKeyPhrase{"RELATIVE KEY IS SFRRN", 21};
constexpr FixedText DisplayStatus{"FILE STATUS IS DISPLAY-STATUS.", 30};
constexpr FixedText DataFileComment{"The data file, read and updated by key.", 39};
constexpr FixedText SelectData{"SELECT DB-FILE", 14};
constexpr FixedText AssignDatabase{"ASSIGN TO DATABASE-", 19};
constexpr FixedText IndexedOrganization{"ORGANIZATION IS INDEXED", 23};
constexpr FixedText ExternalKeyPhrase{"RECORD KEY IS EXTERNALLY-DESCRIBED-KEY", 38};
constexpr FixedText DataStatus{"FILE STATUS IS FILE-STATUS.", 27};
constexpr FixedText PrintFileComment{"The print file of the listing, from the companion member.", 57};
constexpr FixedText SelectPrint{"SELECT PRINTFILE", 16};
// FORMATFILE stands for an externally described printer file, whose WRITE names a record format.
// That is why a format clause follows each WRITE PRINT-IMAGE of the listing.
constexpr FixedText AssignFormatFile{"ASSIGN TO FORMATFILE-", 21};
constexpr FixedText SequentialOrganization{"ORGANIZATION IS SEQUENTIAL", 26};
constexpr FixedText SequentialAccess{"ACCESS MODE IS SEQUENTIAL", 25};
constexpr FixedText PrintStatus{"FILE STATUS IS REPORT-STATUS.", 29};

// Data division.
constexpr FixedText DataDivision{"DATA DIVISION.", 14};
constexpr FixedText FileSection{"FILE SECTION.", 13};
constexpr FixedText DisplayDescription{"FD  SCREENFILE.", 15};
constexpr FixedText DisplayRecord{"01  SCREEN-IMAGE.", 17};
constexpr FixedText CopyHead{"COPY DDS-ALL-FORMATS OF ", 24};
constexpr FixedText DataDescription{"FD  DB-FILE.", 12};
constexpr FixedText DataRecord{"01  DB-RECORD.", 14};
constexpr FixedText PrintDescription{"FD  PRINTFILE.", 14};
constexpr FixedText PrintRecord{"01  PRINT-IMAGE.", 16};
constexpr FixedText WorkingStorageSection{"WORKING-STORAGE SECTION.", 24};
constexpr FixedText IndicatorsComment{"Indicators of the screens: INDTB(n) is number n", 47};
constexpr FixedText IndicatorArea{"01  WS-INDICATORS.", 18};
// Has no period, because IndicatorNumbering on the next line completes the entry. INDICATOR 1
// there makes the first element indicator 1.
constexpr FixedText IndicatorTable{"05  INDTB   PIC 1   OCCURS 99", 29};
constexpr FixedText IndicatorNumbering{"TIMES INDICATOR 1.", 18};
constexpr FixedText StatusComment{"Status of every file after each of its operations", 49};
// Starts as blanks, not 00, so a test for 00 fails until an operation on the data file has set it.
constexpr FixedText DataStatusItem{"01  FILE-STATUS        PIC X(2) VALUE SPACES.", 45};
constexpr FixedText DisplayStatusItem{"01  DISPLAY-STATUS     PIC X(2) VALUE SPACES.", 45};
constexpr FixedText PrintStatusItem{"01  REPORT-STATUS      PIC X(2) VALUE SPACES.", 45};
constexpr FixedText WorkComment{"Switches, the list's record number and the list's limit", 55};
// Blank at the start counts as no, since the test is for "Y" alone.
constexpr FixedText ReloadItem{"01  LOAD-AGAIN         PIC X VALUE SPACE.", 41};
constexpr FixedText CreateItem{"01  CREATE-DONE        PIC X VALUE SPACE.", 41};
constexpr FixedText ExitItem{"01  EXIT-SW            PIC 9(1) VALUE ZERO.", 43};
constexpr FixedText RecordNumberItem{"01  SFRRN              PIC 9(4) VALUE ZERO.", 43};
// A subfile holds at most 9,999 records, and SFRRN four digits.
constexpr FixedText LimitItem{"01  LIST-LIMIT         PIC 9(4) VALUE IS 9999.", 46};
constexpr FixedText ListingItemsComment{"The listing: lines used on the page in print,", 45};
constexpr FixedText CountComment{"and the records printed (seven digits).", 39};
constexpr FixedText LineCountItem{"01  LNCNT              PIC 9(3) VALUE ZERO.", 43};
constexpr FixedText CountItemHead{"01  ", 4};
// The blanks bring PIC into line with the items above for a name of five characters: 4 + 5 + 14
// puts it after 23, as in LineCountItem.
constexpr FixedText CountItemPicture{"              PIC 9(", 20};
constexpr FixedText CountItemTail{") VALUE ZERO.", 13};
constexpr FixedText ProcedureDivision{"PROCEDURE DIVISION.", 19};

// Paragraph 1000.
constexpr FixedText MainLoop{"PERFORM UNTIL EXIT-SW = 1", 25};
constexpr FixedText LeaveLoop{"MOVE 1 TO EXIT-SW", 17};
// The numbers 03, 05, 06, 12 and 15 are written into these texts, while the exists and not-found
// indicators come from constants of DisplayFileGenerator. If the display file gave a key another
// indicator, the texts here would have to follow.
constexpr FixedText WhenExit{"WHEN INDTB(03) = B\"1\"", 21};
constexpr FixedText WhenCancel{"WHEN INDTB(12) = B\"1\"", 21};
constexpr FixedText WhenReload{"WHEN INDTB(05) = B\"1\"", 21};
constexpr FixedText WhenMake{"WHEN INDTB(06) = B\"1\"", 21};
// Without a period, so that it can stand inside a WHEN branch; CancelOff, used at level 0, has
// one.
constexpr FixedText ReloadOff{"MOVE B\"0\" TO INDTB(05)", 22};
constexpr FixedText MakeOff{"MOVE B\"0\" TO INDTB(06)", 22};
constexpr FixedText HelpOff{"MOVE B\"0\" TO INDTB(15)", 22};
constexpr FixedText EndProgram{"GOBACK.", 7};

// Paragraph 1100.
constexpr FixedText OpenData{"OPEN I-O DB-FILE.", 17};
constexpr FixedText OpenDisplay{"OPEN I-O SCREENFILE.", 20};
constexpr FixedText OpenPrint{"OPEN OUTPUT PRINTFILE.", 22};
// A move to the group fills it as characters, one for each of the 99 indicators, so a single
// statement switches them all off.
constexpr FixedText IndicatorsOff{"MOVE ALL \"0\" TO WS-INDICATORS.", 30};
constexpr FixedText ExitOff{"MOVE 0 TO EXIT-SW.", 18};

// Paragraphs 2000 to 3300.
constexpr FixedText StopAtLimit{"OR SFRRN NOT < LIST-LIMIT", 25};
constexpr FixedText NextLine{"ADD 1 TO SFRRN", 14};
constexpr FixedText NoLines{"MOVE ZERO TO SFRRN.", 19};
constexpr FixedText FirstPage{"MOVE 1 TO ", 10};
// SFRRN starts from zero and grows by one a line, so after loading it is also the number of lines,
// and zero means an empty list.
constexpr FixedText HasLines{"IF SFRRN NOT = ZERO", 19};
constexpr FixedText ReloadCleared{"MOVE \"N\" TO LOAD-AGAIN.", 23};
// The longest loop head: at level 0 its 59 characters end in column 70, and one level deeper they
// would pass column 72. The test of 03 lets an exit from one record's screen skip the remaining
// lines.
constexpr FixedText ChangedLoop{"PERFORM UNTIL DISPLAY-STATUS NOT = \"00\" OR INDTB(03) = B\"1\"", 59};
constexpr FixedText ReloadMarked{"MOVE \"Y\" TO LOAD-AGAIN", 22};
constexpr FixedText IfReload{"IF LOAD-AGAIN = \"Y\"", 19};

// Paragraphs 4000 to 7000.
constexpr FixedText CreateOpen{"MOVE \"N\" TO CREATE-DONE.", 24};
constexpr FixedText CreateLoop{"PERFORM UNTIL CREATE-DONE = \"Y\" OR INDTB(03) = B\"1\"", 51};
// Any answer other than 03 or 12 counts as confirmation. There is no period, so a further AND line
// may follow.
constexpr FixedText IfConfirmed{"IF INDTB(03) = B\"0\" AND INDTB(12) = B\"0\"", 40};
constexpr FixedText WriteDataRecord{"WRITE DB-RECORD", 15};
constexpr FixedText CreateEnds{"MOVE \"Y\" TO CREATE-DONE", 23};
constexpr FixedText CancelOff{"MOVE B\"0\" TO INDTB(12).", 23};
// Without NO LOCK, so the record stays locked for the REWRITE or DELETE that follows.
constexpr FixedText ReadForUpdate{"READ DB-FILE RECORD", 19};
constexpr FixedText RewriteData{"REWRITE DB-RECORD", 17};
// DELETE names the file, whereas WRITE and REWRITE name the record, as COBOL requires.
constexpr FixedText DeleteData{"DELETE DB-FILE RECORD", 21};
constexpr FixedText DeleteEnd{"END-DELETE", 10};

// Paragraphs 7500 to 7700.
constexpr FixedText LinesReset{"MOVE ZERO TO LNCNT.", 19};
constexpr FixedText PrintedReset{"MOVE ZERO TO PRCNT.", 19};
constexpr FixedText CompareHead{"IF ", 3};
constexpr FixedText AtLeast{" >= ", 4};
constexpr FixedText Above{" > ", 3};
constexpr FixedText CountPrinted{"ADD 1 TO PRCNT", 14};
constexpr FixedText CountLine{"ADD 1 TO LNCNT", 14};

// Paragraph 8000: three statuses that are no failure, then three that are, with a message each.
constexpr FixedText StatusChoice{"EVALUATE FILE-STATUS", 20};
// The WHEN lines for 00, 02 and 04 follow each other without a statement, so they share the
// CONTINUE after the last of them.
constexpr FixedText StatusDone{"WHEN \"00\"", 9};
constexpr FixedText StatusDuplicateAlternate{"WHEN \"02\"", 9};
constexpr FixedText StatusLengthDiffers{"WHEN \"04\"", 9};
constexpr FixedText StatusDuplicate{"WHEN \"22\"", 9};
constexpr FixedText DuplicateMessage{"DISPLAY \"A record with the key exists yet.\"", 43};
constexpr FixedText StatusNotFound{"WHEN \"23\"", 9};
constexpr FixedText NotFoundMessage{"DISPLAY \"The record is not found.\"", 34};
constexpr FixedText StatusLocked{"WHEN \"9D\"", 9};
constexpr FixedText LockedMessage{"DISPLAY \"The record is locked, try again\"", 41};
constexpr FixedText MessageTarget{"UPON CONSOLE", 12};
// Shows the code itself for a status without a message of its own: a status of 30 gives "File
// status is 30".
constexpr FixedText OtherMessage{"DISPLAY \"File status is \" FILE-STATUS", 37};

// Paragraph 9000.
constexpr FixedText CloseDisplay{"CLOSE SCREENFILE.", 17};
constexpr FixedText CloseData{"CLOSE DB-FILE.", 14};
constexpr FixedText ClosePrint{"CLOSE PRINTFILE.", 16};

// Banner titles and comments.
constexpr FixedText MainTitle{"Main line: show the list, act on the answer", 43};
constexpr FixedText OpenTitleWithListing{"Open the files: data, screens, list.", 36};
constexpr FixedText OpenTitle{"Open both files: the data, screens.", 35};
constexpr FixedText ClearControlTitle{"Clear the control line: its option field and key input fields", 61};
constexpr FixedText LoadTitle{"Load the list: clear it, then add a line per record read", 56};
constexpr FixedText EntryTitle{"Fill a list entry from the data record that was just read.", 58};
constexpr FixedText ClearListTitle{"Clear the list: the control record with 55 on.", 46};
constexpr FixedText ShowListTitle{"Show the list, or the empty-list record instead", 47};
constexpr FixedText ListOptionsTitle{"Process the options typed on the list lines.", 44};
constexpr FixedText KeyFromListTitle{"The key of the chosen list entry into the data file", 51};
constexpr FixedText ControlOptionTitle{"Run the option typed on the control line with the keys typed in", 63};
constexpr FixedText KeyFromControlTitle{"The keys typed on the control line into the data record", 55};
// Cut after "new." on its comment line, which holds 64 characters.
constexpr FixedText CreateTitle{"Make: show an empty detail record, and write it when it is new. F6.", 67};
constexpr FixedText ClearDetailTitle{"Clear the detail record: blanks and zeros in every field.", 57};
constexpr FixedText DataToDetailTitle{"Data record into detail record: the fields the screen shows.", 60};
constexpr FixedText DetailToDataTitle{"Detail record to data record: the fields the user has typed.", 60};
constexpr FixedText ChangeTitle{"Change: show the record, then update it.", 40};
constexpr FixedText DeleteTitle{"Drop: show the record and delete it when it's confirmed", 55};
constexpr FixedText DisplayTitle{"Show data: show a record with its fields locked.", 48};
constexpr FixedText ListingTitle{"Print the listing: its heading, its records, a total", 52};
constexpr FixedText ListingHeadingTitle{"Listing heading: start a page with its captions.", 48};
constexpr FixedText ListingLineTitle{"Fill the listing line from the data record just read in.", 56};
constexpr FixedText CheckStatusTitle{"Check the file status of the last operation on the data file.", 61};
constexpr FixedText CloseTitleWithListing{"Close the files: screens, data, list.", 37};
constexpr FixedText CloseTitle{"Close both files: screen, data file.", 36};
constexpr FixedText PositionComment{"Position the file before its first key.", 39};
// The sentence runs on in ClearControlReason, so the two belong on consecutive comment lines.
constexpr FixedText ClearControlComment{"Clear the option and keys typed on the control line", 51};
constexpr FixedText ClearControlReason{"so that they do not run a second time.", 38};
constexpr FixedText FirstPageComment{"The list shows its first page: record one.", 42};
constexpr FixedText KeysComment{"The function keys stand below all the list", 42};
constexpr FixedText ChangedLinesComment{"Every list line with an option typed", 36};
constexpr FixedText DuplicateComment{"Look for a record with the key: it must not exist yet", 53};
constexpr FixedText NewRecordComment{"No record has the key: write the new one and end the loop", 57};
constexpr FixedText ChangeComment{"Read the record and then show it", 32};
constexpr FixedText UpdateComment{"Read it again for update and write it back.", 43};
constexpr FixedText DisplayComment{"Read the record, then show it locked.", 37};
constexpr FixedText ListingRecordsComment{"Every record of the file, from the first key on.", 48};
// The 59 is fixed text, while the comparison takes its number from RpgProgram::PageFullLine. A
// change of that constant has to be made here too.
constexpr FixedText PageFullComment{"A new page when the page is full: from line 59 onwards.", 55};
constexpr FixedText NoRoomComment{"No room for the total lines: start a new page.", 46};
constexpr FixedText TotalComment{"The total line: the number of all records printed", 49};
constexpr FixedText HeadingLinesComment{"The heading takes the first lines of every page.", 48};

} // namespace loupe::CobolTexts
