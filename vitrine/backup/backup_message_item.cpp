/*
 * Turns one backup diagnostic into what a QML row shows. The message is looked up at each read, so
 * the constructor only has to pass a language change on as messageChanged.
 */
#include "vitrine/backup/backup_message_item.h"

#include "vitrine/toolkit/localization_service.h"
#include "vitrine/toolkit/view_model_base.h"

namespace vitrine {

BackupMessageItem::BackupMessageItem(keel::BackupDiagnostic diagnostic, QObject* parent)
    : QObject(parent)
    , m_diagnostic(std::move(diagnostic))
{
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this,
        &BackupMessageItem::messageChanged);
}

QString BackupMessageItem::Message() const
{
    return ViewModelBase::MessageText(m_diagnostic.Message());
}

QString BackupMessageItem::Tone() const
{
    // Passed and failed are tested first; any other severity falls through to the warning tone,
    // the same split GlyphOf makes with its default case.
    if (IsPassed())
        return QLatin1String(PassedTone);
    if (IsFailed())
        return QLatin1String(FailedTone);
    return QLatin1String(WarningTone);
}

QString BackupMessageItem::GlyphOf(keel::DiagnosticSeverity severity)
{
    switch (severity) {
    case keel::DiagnosticSeverity::Passed:
        return QString::fromUtf16(PassedGlyph);
    case keel::DiagnosticSeverity::Failed:
        return QString::fromUtf16(FailedGlyph);
    default:
        return QString::fromUtf16(WarningGlyph);
    }
}

} // namespace vitrine
