#pragma once
// Reads the lines of one DDS source member into a DdsSource. Fixed columns: A in 6 makes a
// specification line, * in 7 a comment; three conditioning indicators in 8-16; the name type
// in 17 (R record, K key, S select, O omit, J join, H help, anything else a field); the name
// in 19-28; R in 29 a reference; length, data type, decimals, usage, line and position in
// 30-44; keywords in 45-80, continued onto the next specification line by a final '-' or
// '+'. No content is refused: what does not read as a number is 0, what fits no rule is
// passed over. Stateless; any number of parses may run at once.

#include "loupe/loupe_export.h"
#include "loupe/model/dds_source.h"

#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT IDdsParser {
public:
    virtual ~IDdsParser() = default;
    // A null line counts as empty. The kind hint is the member's source type: DSPF, PF, PF38,
    // LF, LF38 or PRTF decide the kind; anything else lets the content decide.
    virtual DdsSource Parse(const QStringList& lines, const QString& kindHint) const = 0;
};

class LOUPE_EXPORT DdsParser : public IDdsParser {
public:
    DdsSource Parse(const QStringList& lines, const QString& kindHint = QString()) const override;
};

} // namespace loupe
