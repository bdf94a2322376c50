#pragma once
// The DDS source of the logical file a workspace model describes, a join logical file over
// several tables (kind Join) or a logical file over one physical file (any other kind), and
// the command that creates the file from it. Every line is laid out by DdsSourceLines with
// fixed-width continuation.
//
// Nothing is written before HostTextRules::RequireSafe has passed the model: a name or text
// that would change the source or the command is a HostTextError naming it.

#include "loupe/loupe_export.h"
#include "loupe/model/workspace_model.h"

#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT LogicalFileSource {
public:
    // The header comment, the file keywords (and JDFTVAL for an outer join), the record
    // format with its JFILE and join specifications or its PFILE, the field lines when the
    // file does not simply take the based-on table's fields, the key lines unless the access
    // path is shared, and the select/omit lines.
    static QStringList BuildLines(const WorkspaceModel& model);
    // The lines joined by line feeds.
    static QString BuildText(const WorkspaceModel& model);
    // CRTLF FILE(LIB/FILE) SRCFILE(LIB/SRCFILE) SRCMBR(FILE) TEXT('text'): the names trimmed
    // and upper-cased, the text's apostrophes doubled, TEXT only for a text.
    static QString BuildCreateCommand(const WorkspaceModel& model);
};

} // namespace loupe
