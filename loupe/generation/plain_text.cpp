/*
 * Reduces accented letters to their base letters by dropping the marks that decomposition splits
 * off.
 */
#include "loupe/generation/plain_text.h"

namespace loupe::PlainText {

QString StripDiacritics(const QString& text)
{
    // An é becomes e plus a mark; ø has no decomposition and stays.
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            kept.append(c);
    }
    return kept.normalized(QString::NormalizationForm_C);
}

} // namespace loupe::PlainText
