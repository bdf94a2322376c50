#pragma once
// What the three RPG forms share: the names only the program uses, the routine of each option,
// the identity texts of the host (member types, source files, create commands) and the limit
// of the list. The display file's names and indicators are DisplayFileGenerator's.

#include "loupe/generation/fixed_text.h"
#include "loupe/loupe_export.h"
#include "platform/localized_message.h"

#include <QChar>
#include <QString>

namespace loupe {

class GenerationRequest;

namespace RpgProgram {

constexpr FixedText KeyListName{"DBKEY", 5};
constexpr FixedText ListRecordNumberName{"RRN", 3};
constexpr FixedText LineCountName{"LCNT", 4};
constexpr FixedText LoadListRoutine{"LOADSF", 6};
constexpr FixedText ClearListRoutine{"CLRSFL", 6};
constexpr FixedText ShowListRoutine{"SHOWSF", 6};
constexpr FixedText ProcessListRoutine{"PROCSF", 6};
constexpr FixedText DirectOptionRoutine{"OPTCTL", 6};
constexpr FixedText AddRoutine{"ADDR", 4};
constexpr FixedText ChangeRoutine{"CHGR", 4};
constexpr FixedText DeleteRoutine{"DLTR", 4};
constexpr FixedText ShowRoutine{"DSPR", 4};
constexpr FixedText HelpRoutine{"HLPWIN", 6};
constexpr FixedText MoreHelpRoutine{"HLPMOR", 6};
constexpr FixedText PrintRoutine{"PRTLST", 6};
constexpr FixedText PrintHeadingRoutine{"PRTHED", 6};
constexpr FixedText EndRoutine{"ENDPG", 5};

// The older form's member type, source file and command, and the newer forms' ones.
constexpr FixedText RpgSourceType{"RPG", 3};
constexpr FixedText RpgSourceFile{"QRPGSRC", 7};
constexpr FixedText RpgCommand{"CRTRPGPGM", 9};
constexpr FixedText RpgIvSourceType{"RPGLE", 5};
constexpr FixedText RpgIvSourceFile{"QRPGLESRC", 9};
constexpr FixedText RpgIvCommand{"CRTBNDRPG", 9};

// Program indicators beside the display file's.
constexpr int ExitIndicator = 3;
constexpr int ReloadIndicator = 5;
constexpr int AddIndicator = 6;
constexpr int CancelIndicator = 12;
constexpr int HelpIndicator = 15;
constexpr int MoreHelpIndicator = 20;
constexpr int NotFoundIndicator = 60;
constexpr int EndOfFileIndicator = 73;
constexpr int ProcessedIndicator = 74;

// A subfile holds at most 9,999 records: the list load stops there.
constexpr int ListLimit = 9999;
// The listing starts a new page from this line, and before the total past the other; the
// heading takes the lines up to the first.
constexpr int PageFullLine = 59;
constexpr int TotalRoomLine = 55;
constexpr int HeadingLines = 5;

// The routine of option 1, 2, 4 or 5; ArgumentOutOfRangeError carrying any other character.
LOUPE_EXPORT QString OptionRoutine(QChar option);

// The shared checks of the three forms: a record format named like its file, which RPG
// cannot tell apart.
LOUPE_EXPORT platform::LocalizedMessage CheckRecordFormat(const GenerationRequest& request);

} // namespace RpgProgram
} // namespace loupe
