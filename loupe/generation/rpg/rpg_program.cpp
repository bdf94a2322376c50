/*
 * Maps an option's character to the upper-case name of its subroutine and refuses a table whose
 * record format is named like its file; neither function keeps state.
 */
#include "loupe/generation/rpg/rpg_program.h"

#include "loupe/generation/generation_request.h"
#include "platform/errors.h"

namespace loupe::RpgProgram {

QString OptionRoutine(QChar option)
{
    switch (option.unicode()) {
    case u'1':
        return AddRoutine;
    case u'2':
        return ChangeRoutine;
    case u'4':
        return DeleteRoutine;
    case u'5':
        return ShowRoutine;
    default:
        throw platform::ArgumentOutOfRangeError(QStringLiteral("option"), QString(option));
    }
}

platform::LocalizedMessage CheckRecordFormat(const GenerationRequest& request)
{
    const GenerationTable& table = request.Table();
    // The message carries the format's name; an empty message means the names differ and the check
    // has passed.
    if (GenerationRequest::NamesEqual(table.RecordFormat(), table.File()))
        return platform::LocalizedMessage::Create(QStringLiteral("Rpg.FormatIsFile"), {table.RecordFormat()});
    return platform::LocalizedMessage::Empty();
}

} // namespace loupe::RpgProgram
