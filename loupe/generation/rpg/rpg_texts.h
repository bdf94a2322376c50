#pragma once
// Fixed texts the RPG forms share: operation codes that keep their meaning in both fixed
// layouts, devices, figurative constants, header labels, banner titles and the comments, which
// the free form writes after its statements too.

#include "loupe/generation/fixed_text.h"

namespace loupe::RpgTexts {

// Operations of both fixed layouts.
constexpr FixedText KeyList{"KLIST", 5};
constexpr FixedText KeyField{"KFLD", 4};
constexpr FixedText Call{"EXSR", 4};
constexpr FixedText Begin{"BEGSR", 5};
constexpr FixedText EndRoutineOp{"ENDSR", 5};
constexpr FixedText Else{"ELSE", 4};
constexpr FixedText SetLowerLimit{"SETLL", 5};
constexpr FixedText Read{"READ", 4};
constexpr FixedText ReadChanged{"READC", 5};
constexpr FixedText Chain{"CHAIN", 5};
constexpr FixedText WriteOp{"WRITE", 5};
constexpr FixedText Show{"EXFMT", 5};

constexpr FixedText DatabaseDevice{"DISK", 4};
constexpr FixedText WorkstationDevice{"WORKSTN", 7};
constexpr FixedText PrinterDevice{"PRINTER", 7};
constexpr FixedText LowestKeyValue{"*LOVAL", 6};
// Resulting indicators: 73 in the equal position, 60 in the high one.
constexpr FixedText EndOfFile{"    73", 6};
constexpr FixedText NotFound{"60", 2};

// The header's labels.
constexpr FixedText Maintains{"Maintains the file ", 19};
constexpr FixedText ScreensIn{"Screens in ", 11};
constexpr FixedText FormatIs{", record format is ", 19};

// Banners: a rule, the title between two sides, the rule again.
constexpr FixedText BannerCorner{"+", 1};
constexpr FixedText BannerSide{": ", 2};
constexpr FixedText BannerSideEnd{" :", 2};
constexpr int BannerDashes = 61;
constexpr int BannerTitleWidth = 59;
constexpr FixedText MainTitle{"Main processing.", 16};
constexpr FixedText LoadTitle{"Load the list: clear it, then a line for every record.", 54};
constexpr FixedText ClearTitle{"Clear the list: write the control record with 55 set on", 55};
constexpr FixedText ShowListTitle{"Show the list, or the empty-list record when it is empty.", 57};
constexpr FixedText ProcessTitle{"Process the options typed on the list's lines.", 46};
constexpr FixedText DirectTitle{"Run the option typed on the header with the keys typed", 54};
// The fixed forms cut a banner title to 59 characters: here after "new.".
constexpr FixedText AddTitle{"Make: show an empty detail record; write it when it is new. F6", 62};
constexpr FixedText PrintTitle{"Print the listing: its heading, records, total.", 47};
constexpr FixedText PrintHeadingTitle{"Start a new page of a listing: its heading.", 43};
constexpr FixedText EndTitle{"End the program: set LR on", 26};
constexpr FixedText HelpTitle{"Help window: show it until F12.", 31};
constexpr FixedText MoreHelpTitle{"Extended help window: show it until F12 or F3 on", 48};

// Comments of statements.
constexpr FixedText FillComment{"Fill the list", 13};
constexpr FixedText ShowListComment{"Show list.", 10};
constexpr FixedText ReloadComment{"F5 reloads.", 11};
constexpr FixedText AddComment{"F6 adds.", 8};
constexpr FixedText HelpComment{"F1 is help", 10};
constexpr FixedText PrintComment{"F21 listing.", 12};
constexpr FixedText DirectComment{"Header option.", 14};
constexpr FixedText ProcessComment{"Line option", 11};
constexpr FixedText EndCaseComment{"End case", 8};
constexpr FixedText EndDoComment{"End do", 6};
constexpr FixedText ClearsComment{"Clears.", 7};
constexpr FixedText KeysComment{"Function keys", 13};
constexpr FixedText ReloadListComment{"Reload the list", 15};
constexpr FixedText OptionMark{"=", 1};
constexpr FixedText NewOneComment{"New one.", 8};
constexpr FixedText EndLoopComment{"End the loop", 12};
constexpr FixedText ExistsComment{"Exists yet", 10};
constexpr FixedText UpdateComment{"Update it.", 10};
constexpr FixedText UnlockComment{"Unlock it.", 10};
constexpr FixedText NoSuchComment{"No such one", 11};
constexpr FixedText DeleteComment{"Delete it", 9};
constexpr FixedText PageFullComment{"Page is full", 12};
constexpr FixedText NoRoomComment{"No room for total", 17};
constexpr FixedText TotalComment{"Total count.", 12};
constexpr FixedText HeadingComment{"Heading lines", 13};
constexpr FixedText MoreHelpComment{"F2 for more", 11};
constexpr FixedText KeysOpenComment{"Keys to type", 12};
constexpr FixedText KeysLockedComment{"Keys locked", 11};
constexpr FixedText ModeComment{"Mode is: ", 9};

} // namespace loupe::RpgTexts
