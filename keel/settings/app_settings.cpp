/*
 * Implements the settings record around one table, Fields(), that ties each stored name to its
 * data member. Comparison, diagnostic text and hashing all walk that table instead of naming
 * members themselves, so they cover exactly the members listed there. Normalize works separately:
 * it names the few members it corrects and returns a corrected copy, leaving the record it is
 * called on unchanged.
 */
#include "keel/settings/app_settings.h"

#include "keel/settings/record_fields.h"

#include "platform/text.h"

namespace keel {
namespace {

// Below the range gives the lower bound, above it the upper one; anything else (NaN included)
// is kept.
double ClampTo(double value, double low, double high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

} // namespace

// Numbers, flags and enumerations take their defaults from the initializers in the class. Texts
// not set here start as null strings, and the optional flag starts without a value.
AppSettings::AppSettings()
    : m_paletteName(QString::fromLatin1(DefaultPaletteName))
    , m_skippedVersion(QStringLiteral(""))
{
}

// A new preference needs a row here besides its member, getter and With method; without the row,
// two records that differ in it would compare equal, and ToString would leave it out. The row
// order carries meaning as well, so moving a row changes the order of the settings file and of the
// diagnostic text.
const std::vector<detail::RecordField<AppSettings>>& AppSettings::Fields()
{
    using detail::Field;
    // Built once, on the first call, and kept until the program ends, so callers may hold on to
    // the returned reference. The language makes this first construction safe when several threads
    // call at the same time.
    static const std::vector<detail::RecordField<AppSettings>> fields{
        Field<&AppSettings::m_language>("Language"),
        Field<&AppSettings::m_memberAnalysisMode>("MemberAnalysisMode"),
        Field<&AppSettings::m_analysisLibrary>("AnalysisLibrary"),
        Field<&AppSettings::m_analysisSourceFile>("AnalysisSourceFile"),
        Field<&AppSettings::m_paletteName>("PaletteName"),
        Field<&AppSettings::m_theme>("Theme"),
        Field<&AppSettings::m_checkForUpdatesAtStartup>("CheckForUpdatesAtStartup"),
        Field<&AppSettings::m_skippedVersion>("SkippedVersion"),
        Field<&AppSettings::m_guideMode>("GuideMode"),
        Field<&AppSettings::m_reservedFactor>("ReservedFactor"),
        Field<&AppSettings::m_reservedFlag>("ReservedFlag"),
        Field<&AppSettings::m_alarmEnabled>("AlarmEnabled"),
        Field<&AppSettings::m_upperKeyBarVisible>("UpperKeyBarVisible"),
        Field<&AppSettings::m_lowerKeyBarsVisible>("LowerKeyBarsVisible"),
        Field<&AppSettings::m_minimumFontSize>("MinimumFontSize"),
        Field<&AppSettings::m_zoom>("Zoom"),
        Field<&AppSettings::m_reservedText>("ReservedText"),
        Field<&AppSettings::m_transferHostFileKind>("TransferHostFileKind"),
        Field<&AppSettings::m_transferMode>("TransferMode"),
        Field<&AppSettings::m_transferLibrary>("TransferLibrary"),
        Field<&AppSettings::m_transferFile>("TransferFile"),
        Field<&AppSettings::m_transferLocalFolder>("TransferLocalFolder"),
        Field<&AppSettings::m_fileAnalysisFolder>("FileAnalysisFolder"),
        Field<&AppSettings::m_generatorLibrary>("GeneratorLibrary"),
        Field<&AppSettings::m_generatorName2>("GeneratorName2"),
        Field<&AppSettings::m_generatorName3>("GeneratorName3"),
        Field<&AppSettings::m_generatorName4>("GeneratorName4"),
        Field<&AppSettings::m_generatorCompanion>("GeneratorCompanion"),
        Field<&AppSettings::m_generatorName5>("GeneratorName5"),
        Field<&AppSettings::m_generatorOptionName>("GeneratorOptionName"),
        Field<&AppSettings::m_backupSaveFileLibrary>("BackupSaveFileLibrary"),
        Field<&AppSettings::m_backupFolder>("BackupFolder"),
        Field<&AppSettings::m_workspaceSource>("WorkspaceSource"),
        Field<&AppSettings::m_workspaceRecentDocuments>("WorkspaceRecentDocuments"),
        Field<&AppSettings::m_workspaceLeftPanelVisible>("WorkspaceLeftPanelVisible"),
        Field<&AppSettings::m_workspaceRightPanelVisible>("WorkspaceRightPanelVisible"),
        Field<&AppSettings::m_workspaceBottomPanelVisible>("WorkspaceBottomPanelVisible"),
        Field<&AppSettings::m_workspaceLeftPanelWidth>("WorkspaceLeftPanelWidth"),
        Field<&AppSettings::m_workspaceRightPanelWidth>("WorkspaceRightPanelWidth"),
        Field<&AppSettings::m_workspaceBottomPanelHeight>("WorkspaceBottomPanelHeight"),
        Field<&AppSettings::m_workspaceBottomPanelDetached>("WorkspaceBottomPanelDetached"),
        Field<&AppSettings::m_backupOptionFlag>("BackupOptionFlag"),
        Field<&AppSettings::m_backupSaveActiveMode>("BackupSaveActiveMode"),
        Field<&AppSettings::m_backupCompression>("BackupCompression"),
        Field<&AppSettings::m_backupTargetRelease>("BackupTargetRelease"),
        Field<&AppSettings::m_backupSaveFlag>("BackupSaveFlag"),
        Field<&AppSettings::m_backupMessageRecipient>("BackupMessageRecipient"),
        Field<&AppSettings::m_updatePublicKeyPem>("UpdatePublicKeyPem"),
        Field<&AppSettings::m_updateManifestAddress>("UpdateManifestAddress"),
        Field<&AppSettings::m_productWebAddress>("ProductWebAddress"),
    };
    return fields;
}

AppSettings AppSettings::Normalize() const
{
    AppSettings copy = Clone();
    // The bounds themselves are allowed: 0.3 becomes 0.5, 1.2 becomes 1.0, and the default of 1.0
    // stays as it is.
    copy.m_reservedFactor = ClampTo(copy.m_reservedFactor, 0.5, 1.0);
    // Both built-in defaults, 13 on Android and 0 elsewhere, lie inside this range and pass
    // unchanged, while 60 becomes 48.
    copy.m_minimumFontSize = ClampTo(copy.m_minimumFontSize, 0.0, 48.0);
    copy.m_zoom = ClampTo(copy.m_zoom, 1.0, 6.0);
    // A name made of blanks counts as missing too. A name that is not blank is kept without
    // checking that such a palette exists.
    if (platform::IsNullOrWhiteSpace(copy.m_paletteName))
        copy.m_paletteName = QString::fromLatin1(DefaultPaletteName);
    return copy;
}

bool AppSettings::operator==(const AppSettings& other) const
{
    return detail::EqualRecords(Fields(), *this, other);
}

QString AppSettings::ToString() const
{
    return detail::RecordText(Fields(), "AppSettings", *this);
}

// Hashes over the same table that operator== compares. The two must stay on one table, because a
// hash container needs equal records to have equal hashes.
size_t qHash(const AppSettings& settings, size_t seed) noexcept
{
    return detail::HashRecord(AppSettings::Fields(), settings, seed);
}

} // namespace keel
