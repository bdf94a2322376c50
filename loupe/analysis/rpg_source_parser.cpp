#include "loupe/analysis/rpg_source_parser.h"

#include "loupe/analysis/fixed_column_text.h"
#include "loupe/analysis/source_text.h"

namespace loupe {

bool RpgSourceParser::IsFullyFree(const QStringList& lines)
{
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        return trimmed.startsWith(QLatin1String("**FREE"), Qt::CaseInsensitive);
    }
    return false;
}

bool RpgSourceParser::IsSkippable(const QString& line, bool fullyFree)
{
    const QString code = source_text::TrimStart(line);
    if (code.isEmpty() || code.startsWith(QLatin1String("//")))
        return true;
    return !fullyFree && FixedColumnText::CharAt(line, 7) == u'*';
}

} // namespace loupe
