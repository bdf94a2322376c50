/*
 * Words the time of a suggestion by how many local calendar days lie between it and now.
 */
#include "vitrine/agents/question_suggestion.h"

#include "vitrine/toolkit/view_model_base.h"

#include <QLocale>

namespace vitrine {

QString QuestionSuggestion::DetailTextAt(const QDateTime& now) const
{
    if (!time.isValid())
        return QString();
    const QDateTime local = time.toLocalTime();
    const QString timeText = QLocale().toString(local.time(), QStringLiteral("HH:mm"));
    // Counts dates, not spans of 24 hours: asked at 23:50 and read at 00:10 gives 1, yesterday.
    const qint64 days = local.date().daysTo(now.toLocalTime().date());
    if (days == 0)
        return ViewModelBase::FormatText(QString::fromLatin1(TodayKey), timeText);
    if (days == 1)
        return ViewModelBase::FormatText(QString::fromLatin1(YesterdayKey), timeText);
    return QLocale().toString(local, QStringLiteral("dd MMM HH:mm"));
}

} // namespace vitrine
