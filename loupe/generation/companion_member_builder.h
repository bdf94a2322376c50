#pragma once
// The companion member: the source of a print file that lists the data file's records, one
// print line per record under a page heading, with a total line. The programs print through
// its record formats and its count field.

#include "loupe/generation/fixed_text.h"
#include "loupe/generation/generation_records.h"
#include "loupe/generation/generation_request.h"
#include "loupe/generation/record_layout.h"
#include "loupe/loupe_export.h"

#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT CompanionMemberBuilder {
public:
    static constexpr FixedText CompanionHeadingRecordName{"PRTHDR", 6};
    static constexpr FixedText CompanionDetailRecordName{"PRTDTL", 6};
    static constexpr FixedText CompanionTotalRecordName{"PRTTOT", 6};
    // The listing's 7-digit record count; the layout's reserved name.
    static QString CompanionCountName();
    static constexpr int CountDigits = 7;

    // Page 66 by 132, overflow at line 60.
    static constexpr int PageLength = 66;
    static constexpr int PageWidth = 132;
    static constexpr int OverflowLine = 60;

    // The member's lines; MessageException with the first issue for an invalid layout.
    static QStringList Build(const RecordLayout& layout);
    // Print n lines below the previous one; start at line n of a new page.
    static QString LineSpacingKeyword(int n);
    static QString PageSkipKeyword(int n);
    // The field's reference, and its edit code when it has one.
    static QString FieldKeywords(const GenerationRequest& request, const GenerationField& field);
};

} // namespace loupe
