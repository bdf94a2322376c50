/*
 * Holds the pieces of text from which the generated C program is put together; an entry pairs a
 * text with its length in characters, an escaped quote counting as one. Some entries are whole
 * statements, others are fragments that become one only when joined in the right order around a
 * name. The variables declared here are named again inside other texts and in c_routines.cpp, so a
 * rename has to reach all of these places. A changed text needs its length changed with it.
 */
#pragma once
// The fixed texts of the C program, ILE C with record-level I/O (recio.h): the data file on the
// handle db_file, the display file on the handle display with its separate indicator area ind,
// whose element n is indicator n (the record I/O gets the area from element 1 on), the record
// layouts from the files' descriptions through #pragma mapinc. A text that names a variable
// or a type is the name its declaration uses.

#include "loupe/generation/fixed_text.h"

namespace loupe::CTexts {

// Identity.
constexpr FixedText SourceType{"C", 1};
constexpr FixedText SourceFile{"QCSRC", 5};
// CRTBNDC compiles the source and binds it into a program in one step, so no separate module is
// needed.
constexpr FixedText Command{"CRTBNDC", 7};

// Routine names: r, four digits, a low line and the routine's name.
constexpr FixedText RoutinePrefix{"r", 1};
constexpr FixedText RoutineJoiner{"_", 1};
// Around the name r1100_open these give the definition head static void r1100_open(void), the
// prototype with PrototypeTail and the call r1100_open(); with CallTail.
constexpr FixedText RoutineHead{"static void ", 12};
constexpr FixedText RoutineTail{"(void)", 6};
constexpr FixedText PrototypeTail{"(void);", 7};
constexpr FixedText CallTail{"();", 3};
constexpr FixedText BlockOpen{"{", 1};
constexpr FixedText BlockClose{"}", 1};
constexpr FixedText Terminator{";", 1};

// Tests, copies, fills and indicators.
constexpr FixedText IfWord{"if", 2};
constexpr FixedText ElseIfWords{"else if", 7};
constexpr FixedText TestOpening{" (", 2};
// The test ends up as if (x == '2'): the opening, the expression, this text, the option character
// and TestClosing. The option is compared as a character, not as a number.
constexpr FixedText EqualsCharacter{" == '", 5};
constexpr FixedText TestClosing{"')", 2};
// Starts with else, so it can only follow a chain that already has an if. With its tail it catches
// an option that is neither blank nor one of those tested before.
constexpr FixedText NotBlankOpening{"else if (", 9};
constexpr FixedText NotBlankTail{" != ' ')", 8};
constexpr FixedText ElseLine{"else", 4};
constexpr FixedText MemberSelector{".", 1};
constexpr FixedText Assign{" = ", 3};
constexpr FixedText CopyOpening{"memcpy(", 7};
constexpr FixedText CopySeparator{", ", 2};
// Ends a line at the comma without leaving a blank behind it.
constexpr FixedText CopyLineEnd{",", 1};
constexpr FixedText SizeOpening{"sizeof(", 7};
// Closes the sizeof, then the call, then the statement, so it fits only after a text that has
// opened both brackets.
constexpr FixedText CallClosing{"));", 3};
constexpr FixedText FillOpening{"memset(", 7};
// Between two mentions of the same member it gives memset(m, ' ', sizeof(m));, so the whole member
// is blanked whatever its length.
constexpr FixedText FillBlanks{", ' ', sizeof(", 14};
constexpr FixedText ZeroAssign{" = 0;", 5};
// With the number 55 and IndicatorOnTail this gives ind[55] = '1';. Indicators are the characters
// '0' and '1', and a plain 0 or 1 would not match the tests on them.
constexpr FixedText IndicatorOpening{"ind[", 4};
constexpr FixedText IndicatorOnTail{"] = '1';", 8};
constexpr FixedText IndicatorOffTail{"] = '0';", 8};
constexpr FixedText IndicatorAssign{"] = ", 4};
constexpr FixedText OnValue{"'1'", 3};
constexpr FixedText OffValue{"'0'", 3};
// Its last bracket closes the if that ConfirmedAnd opens; the two are halves of one condition.
constexpr FixedText IndicatorIsOffTail{"] == '0')", 9};

// Record-level I/O.
constexpr FixedText FormatHead{"_Rformat(", 9};
// Opens the quoted name after a handle, and FormatTail closes it. The _Rpgmdev line has the same
// shape and uses both again.
constexpr FixedText FormatJoiner{", \"", 3};
constexpr FixedText FormatTail{"\");", 3};
constexpr FixedText WriteHead{"_Rwrite(", 8};
constexpr FixedText BufferJoiner{", &", 3};
constexpr FixedText BufferSize{", sizeof(", 9};
constexpr FixedText ReadHead{"_Rreadn(", 8};
// The first bracket closes the sizeof. For ctrl the joined read is _Rreadn(display, &ctrl,
// sizeof(ctrl), __DFT);.
constexpr FixedText ReadTail{"), __DFT);", 10};
constexpr FixedText DataHandle{"db_file", 7};
constexpr FixedText DisplayHandle{"display", 7};
// The variable name with the member selector already attached; it has to stay in step with the
// declaration of ctrl.
constexpr FixedText ControlPrefix{"ctrl.", 5};
constexpr FixedText ListPrefix{"sfl.", 4};
// Picks one character out of a character array, so that it can be compared with an option
// character.
constexpr FixedText FirstCharacter{"[0]", 3};
constexpr FixedText FirstPage{" = 1;", 5};

// Header.
constexpr FixedText MakeFirst{"Make the display file first, then the program from this member.", 63};
// One comment line per entry. At level 0 a comment has room for 80 - 6 = 74 characters, and a
// longer entry would be cut; the longest here has 73.
constexpr FixedText AboutLines[] = {
    {"It works both files with record I/O: the display file with its separate", 71},
    {"indicator area, whose element n is indicator n, and the data file by key.", 73},
    {"The record layouts come from the files' own descriptions through the", 68},
    {"mapping lines below, so the program declares no field of its own: it", 68},
    {"names the fields as members, in upper case.", 43},
};
// Agrees with the option tests: 3000 leaves out the option that makes a record, 3200 takes them
// all.
constexpr FixedText ListLineOptions{"A list line takes 2, 4 or 5;", 28};
constexpr FixedText HeaderOptions{"the header 1, 2, 4 or 5 too.", 28};
constexpr FixedText KeysHeading{"The keys it uses", 16};

// Inclusions and mapping lines.
constexpr FixedText Includes[] = {
    {"#include <stdio.h>", 18},
    {"#include <stdlib.h>", 19},
    {"#include <string.h>", 19},
    {"#include <recio.h>", 18},
};
constexpr FixedText LayoutsComment{"The record layouts of both files, from their descriptions: a type", 65};
constexpr FixedText LayoutNamesComment{"per record format, named after it (FORMAT_both_t, FORMAT_key_t).", 64};
// The mapping line is this text, the file's name, (*ALL) and BothTail. The name dspf has to match
// the inclusion below, which brings in the layouts the mapping produced, so the mapping must come
// first.
constexpr FixedText DisplayMapping{"#pragma mapinc(\"dspf\",\"", 23};
constexpr FixedText DisplayLayouts{"#include \"dspf\"", 15};
constexpr FixedText DataMapping{"#pragma mapinc(\"dbf\",\"", 22};
constexpr FixedText DataLayouts{"#include \"dbf\"", 14};
constexpr FixedText KeyComment{"The key of the data file's record format.", 41};
// Uses an include name of its own, dbfkey, so the key layout stays apart from the record layout of
// the same file.
constexpr FixedText KeyMapping{"#pragma mapinc(\"dbfkey\",\"", 25};
constexpr FixedText KeyLayouts{"#include \"dbfkey\"", 17};
constexpr FixedText AllFormats{"(*ALL)", 6};
// Starts with the quote that closes the file name opened in the mapping text.
constexpr FixedText BothTail{"\",\"both\",\"d z\")", 15};
constexpr FixedText KeyTail{"\",\"key\",\"d z\")", 14};
// Appended to a format name: SFL01 gives SFL01_both_t, the layout behind list_t.
constexpr FixedText BothSuffix{"_both_t", 7};
constexpr FixedText KeySuffix{"_key_t", 6};

// Type names.
constexpr FixedText TypeComments[] = {
    {"Short names of the record layouts: the list, control, empty-list,", 65},
    {"detail and function-key records of the display file, then the data", 66},
    {"record and its key. The layouts' own names follow the formats, so", 65},
    {"these names stay the same for every file.", 41},
};
constexpr FixedText Typedef{"typedef ", 8};
constexpr FixedText TypeSeparator{" ", 1};
// The type names from here to DataKeyType are repeated in RecordDeclarations, which would not
// compile with a type renamed here alone.
constexpr FixedText ListType{"list_t", 6};
constexpr FixedText ControlType{"control_t", 9};
constexpr FixedText EmptyType{"empty_t", 7};
constexpr FixedText DetailType{"detail_t", 8};
constexpr FixedText KeysType{"keys_t", 6};
constexpr FixedText DataType{"data_t", 6};
constexpr FixedText DataKeyType{"datakey_t", 9};

// Global declarations.
constexpr FixedText GlobalsTitle{"What the routines share", 23};
constexpr FixedText GlobalsComments[] = {
    {"The two files and the options of the keyed reads; the list's record", 67},
    {"number and its limit (a subfile holds 9,999 records); the records;", 66},
    {"the indicator area and the switches of the routines.", 52},
};
// The handles start as NULL so that 9000 can tell whether a file was opened. The two option sets
// both ask for an equal key; only the first adds __NO_LOCK, for reads that just look.
constexpr FixedText FileDeclarations[] = {
    {"static _RFILE *db_file = NULL;", 30},
    {"static _RFILE *display = NULL;", 30},
    {"static const int look_options = __KEY_EQ | __NO_LOCK;", 53},
    {"static const int update_options = __KEY_EQ;", 43},
};
// The limit is compared before the next line is added, so rrn can reach 9999 but not pass it.
constexpr FixedText ListDeclarations[] = {
    {"static unsigned long rrn = 0;", 29},
    {"static const unsigned long list_limit = 9999;", 45},
};
constexpr FixedText RecordComments[] = {
    {"One variable per record layout; the display file's are read and", 63},
    {"written whole, so each keeps what the user typed.", 49},
};
// The types come from the typedef lines, which therefore have to stand before these declarations.
constexpr FixedText RecordDeclarations[] = {
    {"static list_t sfl;", 18},
    {"static control_t ctrl;", 22},
    {"static empty_t empty;", 21},
    {"static detail_t detl;", 21},
    {"static keys_t keys;", 19},
    {"static data_t rec;", 18},
    {"static datakey_t key;", 21},
};
// One element more than the 99 indicators: element n is indicator n.
constexpr FixedText SwitchDeclarations[] = {
    {"static char ind[100];", 21},
    {"static int found = 0;", 21},
    {"static int reload = 0;", 22},
    {"static int done = 0;", 20},
    {"static int leave = 0;", 21},
};

// Prototypes.
constexpr FixedText PrototypesTitle{"Prototypes of the routines, in the order of their numbers", 57};
constexpr FixedText PrototypesNote{"(the routines themselves follow the program's flow)", 51};
constexpr FixedText MainDeclaration{"int main(void);", 15};

// Auxiliary and main functions.
constexpr FixedText AuxiliaryTitle{"Whether the user pressed the key of a response indicator", 56};
constexpr FixedText AuxiliaryHead{"static int key_on(int number)", 29};
// Compares with the character '1'. The number is used directly as an index, so it has to lie
// within the 100 elements of ind.
constexpr FixedText AuxiliaryBody{"return ind[number] == '1';", 26};
constexpr FixedText MainTitle{"Main line: show the list and act on the answer", 46};
constexpr FixedText MainHead{"int main(void)", 14};
// Runs until leave is set; 1100 sets it to 0 beforehand.
constexpr FixedText MainLoop{"while (!leave)", 14};
constexpr FixedText ExitTest{"if (key_on(3) || key_on(12))", 28};
constexpr FixedText LeaveLoop{"leave = 1;", 10};
// The tests from here on start with else and continue ExitTest, so keys 3 and 12 win over 5 and 6.
constexpr FixedText ReloadTest{"else if (key_on(5))", 19};
constexpr FixedText MakeTest{"else if (key_on(6))", 19};
// key_on only looks at the element, so it reports a key as pressed for as long as its '1' stands.
constexpr FixedText KeyResets[] = {
    {"ind[5] = '0';", 13},
    {"ind[6] = '0';", 13},
    {"ind[15] = '0';", 14},
};
constexpr FixedText ReturnStatement{"return EXIT_SUCCESS;", 20};

// Routine 1100.
constexpr FixedText DataOpenHead{"db_file = _Ropen(\"", 18};
// Mode rr+ opens an existing file for reading, adding and updating, which the one handle needs for
// showing, making, changing and dropping records.
constexpr FixedText DataOpenTail{"\", \"rr+\");", 10};
constexpr FixedText DataOpenFailed{"if (db_file == NULL)", 20};
constexpr FixedText OpenFailed{"exit(EXIT_FAILURE);", 19};
constexpr FixedText DisplayOpen{"display = _Ropen(", 17};
constexpr FixedText DisplayOpenOpening{"\"", 1};
// indicators=y keeps the indicators out of the record buffers; without it the separate area given
// to _Rindara would not be used.
constexpr FixedText DisplayOpenTail{"\", \"ar+, indicators=y\");", 24};
constexpr FixedText DisplayOpenFailed{"if (display == NULL)", 20};
constexpr FixedText DeviceComments[] = {
    {"Talk to a device acquired under the display file's name, if there is", 68},
    {"one; the requester's workstation stays the device otherwise.", 60},
};
constexpr FixedText DeviceHead{"_Rpgmdev(", 9};
// Passing &ind[1] puts indicator 1 at the start of the area while the program can still write
// ind[1] for it; ind[0] stays unused by the display.
constexpr FixedText IndicatorArea{"_Rindara(display, &ind[1]);", 27};
// Fills with the character '0', which is what off means here, and not with binary zero.
constexpr FixedText IndicatorsOff{"memset(ind, '0', sizeof(ind));", 30};
constexpr FixedText LeaveCleared{"leave = 0;", 10};

// Recurring lines of the routines.
constexpr FixedText LocalDeclaration{"_RIOFB_T *fb;", 13};
constexpr FixedText FoundTest{"if (found)", 10};
// Unlike the other selections, this one has the format name written out, so it must agree with the
// name the display file gives its list record.
constexpr FixedText ListFormat{"_Rformat(display, \"SFL01\");", 27};
constexpr FixedText ReadNextData{"fb = _Rreadn(db_file, &rec, sizeof(rec),", 40};
// Loading the list only looks at the records, so none of them is locked for other users.
constexpr FixedText ReadNextDataEnd{"__NO_LOCK);", 11};
// Returns the next list line the user has changed; when there is none left num_bytes is not above
// 0 and ChangedLoop ends.
constexpr FixedText ReadNextChanged{"fb = _Rreadnc(display, &sfl, sizeof(sfl));", 42};
// Key 12 on a detail record only goes back to the list. Left on, it would meet ExitTest in the
// main line and end the program.
constexpr FixedText ClosingStatement{"ind[12] = '0';", 14};

// Routines 2000 to 3300.
constexpr FixedText FromStart{"_Rlocate(db_file, NULL, 0, __START);", 36};
// The list stops at the subfile's 9,999 records.
constexpr FixedText RecordLoop{"while (fb->num_bytes > 0 && rrn < list_limit)", 45};
constexpr FixedText NextRecordNumber{"rrn++;", 6};
// Writes the line at the position in rrn, so rrn has to be counted up first: the first line goes
// to record 1.
constexpr FixedText WriteListLine{"_Rwrited(display, &sfl, sizeof(sfl), rrn);", 42};
constexpr FixedText NoLines{"rrn = 0;", 8};
constexpr FixedText HasLines{"if (rrn > 0)", 12};
constexpr FixedText ReloadCleared{"reload = 0;", 11};
constexpr FixedText ChangedLoop{"while (fb->num_bytes > 0)", 25};
constexpr FixedText ReloadMarked{"reload = 1;", 11};
// Updates the line last read by ReadNextChanged, here to store it with its option blanked.
constexpr FixedText UpdateListLine{"_Rupdate(display, &sfl, sizeof(sfl));", 37};
constexpr FixedText ReloadTestLine{"if (reload)", 11};

// Routines 4000 to 9000.
constexpr FixedText CreateOpen{"done = 0;", 9};
constexpr FixedText CreateLoop{"while (!done)", 13};
// Neither leaving nor going back counts as a yes; the other ways to answer the detail record do.
constexpr FixedText Confirmed{"if (!key_on(3) && !key_on(12))", 30};
// Ends in && because the condition goes on in the next line with a test that an indicator is off.
constexpr FixedText ConfirmedAnd{"if (!key_on(3) && !key_on(12) &&", 32};
constexpr FixedText WriteData{"_Rwrite(db_file, &rec, sizeof(rec));", 36};
constexpr FixedText CreateEnds{"done = 1;", 9};
constexpr FixedText UpdateData{"_Rupdate(db_file, &rec, sizeof(rec));", 37};
// Names no record: it removes the one that was read for update just before.
constexpr FixedText DeleteData{"_Rdelete(db_file);", 18};
// One call spread over three lines; the entries only make sense together and in this order.
constexpr FixedText KeyedRead[] = {
    {"fb = _Rreadk(db_file, &rec, sizeof(rec),", 40},
    {"look_options,", 13},
    {"&key, sizeof(key));", 19},
};
// Sets found in the same statement and needs no fb, which is why 5000 and 6000 declare no local
// variable. Without __NO_LOCK the record stays locked for the update or delete that follows.
constexpr FixedText KeyedReadForUpdate[] = {
    {"found = _Rreadk(db_file, &rec, sizeof(rec),", 43},
    {"update_options,", 15},
    {"&key, sizeof(key))->num_bytes > 0;", 34},
};
constexpr FixedText FoundState{"found = fb->num_bytes > 0;", 26};
// Without this test a NULL handle would reach _Rclose.
constexpr FixedText DataOpenTest{"if (db_file != NULL)", 20};
constexpr FixedText CloseData{"_Rclose(db_file);", 17};
constexpr FixedText DisplayOpenTest{"if (display != NULL)", 20};
constexpr FixedText CloseDisplay{"_Rclose(display);", 17};

// Banner titles and comments of the routines.
constexpr FixedText OpenTitle{"Open both files and hand the indicator area to the display file", 63};
constexpr FixedText ClearControlTitle{"Clear the control line: its option field and key input fields", 61};
constexpr FixedText LoadTitle{"Load the list: clear it, then add a line per record read", 56};
constexpr FixedText EntryTitle{"Fill a list entry from the data record that was just read.", 58};
constexpr FixedText ClearListTitle{"Clear the list: the control record with 55 on.", 46};
constexpr FixedText ShowListTitle{"Show the list, or the empty-list record instead", 47};
constexpr FixedText ListOptionsTitle{"Process the options typed on the list lines.", 44};
constexpr FixedText KeyFromListTitle{"The key of the chosen list entry into the data key", 50};
constexpr FixedText ControlOptionTitle{"Run the option typed on the control line with the keys typed in", 63};
constexpr FixedText KeyFromControlTitle{"The keys typed on the control line into the data key", 52};
constexpr FixedText CreateTitle{"Make: show an empty detail record, and write it when it is new.", 63};
constexpr FixedText ClearDetailTitle{"Clear the detail record: blanks and zeros in every field.", 57};
constexpr FixedText DataToDetailTitle{"Data record into detail record: the fields the screen shows.", 60};
constexpr FixedText DetailToDataTitle{"Detail record to data record and its key", 40};
constexpr FixedText ChangeTitle{"Change: show the record, then update it.", 40};
constexpr FixedText DeleteTitle{"Drop: show the record and delete it when it's confirmed", 55};
constexpr FixedText DisplayTitle{"Show data: show a record with its fields locked.", 48};
constexpr FixedText ReadByKeyTitle{"Read the record of the current key, without a lock", 50};
constexpr FixedText CloseTitle{"Close both files", 16};
constexpr FixedText FromStartComment{"Read the data file from its first record.", 41};
constexpr FixedText EveryRecordComment{"Every record gives a list line.", 31};
constexpr FixedText ClearControlComment{"Clear what was typed on the control line.", 41};
constexpr FixedText FirstPageComment{"The list shows its first page.", 30};
constexpr FixedText KeysComment{"The function keys stand below the list.", 39};
constexpr FixedText ChangedLinesComment{"Every list line with an option typed.", 37};
constexpr FixedText OtherOptionComment{"Any other option is not handled.", 32};
constexpr FixedText KeyCopyComment{"The key of the record, for the keyed reads.", 43};
constexpr FixedText DuplicateComment{"Look for a record with the same key.", 36};
// Written at level 4, where a comment has room for 80 - 12 - 6 = 62 characters.
constexpr FixedText NewRecordComments[] = {
    {"No record has the key:", 22},
    {"write the new one and end the loop.", 35},
};
constexpr FixedText ChangeComments[] = {
    {"Read the record of the key and show it;", 39},
    {"a change is written back only when confirmed.", 45},
};
// The second read is needed because the first one took no lock, and the record may have changed or
// gone while it was on the screen.
constexpr FixedText UpdateComment{"Read it again, for update.", 26};
constexpr FixedText DisplayComment{"Read the record of the key and show it.", 39};

} // namespace loupe::CTexts
