/*
 * Implements the member analysis panel's names, mode choice, blocking checks and request building,
 * together with the items for referenced members. Edits enter through setters that leave early
 * when the value is unchanged; otherwise they emit their signal, pass file and member names on
 * from source to target, and call Invalidate. The names stay stored as typed and are normalised
 * when SourceName, TargetName or an item's QualifiedName is built, so comparisons and requests use
 * the normalised form. BuildRequest then gathers those names, the loaded lines and the selected
 * items into one request, which the blocking check validates too. Texts are looked up from keys,
 * so they can follow a change of language.
 */
#include "vitrine/analysis/member_analysis_view_model.h"

#include "loupe/analysis/object_name_rules.h"
#include "loupe/analysis/source_language_detector.h"
#include "platform/errors.h"
#include "vitrine/analysis/analysis_result_files.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/ai_service_settings.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/localization_service.h"

#include <QLocale>
#include <QVariantMap>

namespace vitrine {

using loupe::ObjectNameRules;

// --- Mode options ---------------------------------------------------------------------------

AnalysisModeOption::AnalysisModeOption(keel::AnalysisMode value, QString nameKey, QString descriptionKey)
    : m_value(value)
    , m_nameKey(std::move(nameKey))
    , m_descriptionKey(std::move(descriptionKey))
{
}

QString AnalysisModeOption::Name() const
{
    return LocalizationService::Instance()->Get(m_nameKey);
}

QString AnalysisModeOption::Description() const
{
    return LocalizationService::Instance()->Get(m_descriptionKey);
}

// --- Member items ---------------------------------------------------------------------------

MemberItemViewModel::MemberItemViewModel(const loupe::ObjectNameEntry& entry, QObject* parent)
    : ViewModelBase(parent)
    , m_kindLabel(entry.KindLabel())
    , m_referenceText(entry.Name())
    , m_lineNumber(entry.LineNumber())
{
    // Set here because the setters below reach ResetSource only when a value changes: an entry
    // whose library, file and member are all empty would otherwise start without a status.
    ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.MemberNotLoaded")));
    SetLibrary(entry.Target().Library());
    SetFile(entry.Target().SourceFile());
    SetMember(entry.Target().Member());
    // Copy members start selected; a reference of another kind goes into the request only after
    // someone selects it.
    SetIsSelected(entry.Kind() == loupe::ObjectReferenceKind::CopyMember);
}

void MemberItemViewModel::SetLibrary(const QString& value)
{
    if (!SetField(m_library, value))
        return;
    // The old lines belong to the old name, so they go before the name signals fire. A listener
    // that reacts to libraryChanged or nameChanged then never sees the new name paired with the
    // old source.
    ResetSource();
    Q_EMIT libraryChanged();
    Q_EMIT nameChanged();
}

void MemberItemViewModel::SetFile(const QString& value)
{
    if (!SetField(m_file, value))
        return;
    ResetSource();
    Q_EMIT fileChanged();
    Q_EMIT nameChanged();
}

void MemberItemViewModel::SetMember(const QString& value)
{
    if (!SetField(m_member, value))
        return;
    ResetSource();
    Q_EMIT memberChanged();
    Q_EMIT nameChanged();
}

// Stores the result of a read without touching the status, which the caller sets separately. An
// empty optional means not loaded, while an empty list still counts as loaded.
void MemberItemViewModel::SetSourceLines(std::optional<QStringList> lines)
{
    m_sourceLines = std::move(lines);
    Q_EMIT linesChanged();
}

// Built from the normalised fields on each call, so it follows every edit. The fourth part, the
// member type, is left empty because an item has none.
loupe::QualifiedObjectName MemberItemViewModel::QualifiedName() const
{
    return loupe::QualifiedObjectName(ObjectNameRules::Normalize(m_library), ObjectNameRules::Normalize(m_file),
        ObjectNameRules::Normalize(m_member), QString());
}

QString MemberItemViewModel::DetailText() const
{
    return FormatText(QStringLiteral("MemberAnalysis.MemberDetail"), m_kindLabel, m_lineNumber);
}

// Runs on each real change of library, file or member. The selection stays as it is, so a selected
// item whose name is corrected moves from the loaded members to the not-loaded names in the
// panel's next request.
void MemberItemViewModel::ResetSource()
{
    m_sourceLines.reset();
    ShowStatus(PanelMessage(QStringLiteral("MemberAnalysis.MemberNotLoaded")));
    Q_EMIT linesChanged();
}

// --- The panel ------------------------------------------------------------------------------

MemberAnalysisViewModel::MemberAnalysisViewModel(TerminalSessionViewModel* session, AiSettingsViewModel* aiSettings,
    std::shared_ptr<loupe::IAnalysisBackend> backend, QString outputFolder, std::shared_ptr<SettingsService> settings,
    std::shared_ptr<keel::IHostTextWriter> writer, keel::ISessionAutomation* automation,
    std::shared_ptr<keel::IHostTextReader> reader, qint32 ftpPort, QObject* parent)
    : AnalysisPanelViewModel(
        {QStringLiteral("MemberAnalysis"), TrKey("MemberAnalysis.Counting"), TrKey("MemberAnalysis.CountNotAvailable"),
            TrKey("MemberAnalysis.PreviewShown"), TrKey("MemberAnalysis.PreviewClosed"),
            TrKey("MemberAnalysis.InputsChanged"), TrKey("MemberAnalysis.MaxTokensApplied"),
            TrKey("MemberAnalysis.Waiting"), TrKey("MemberAnalysis.Receiving"), TrKey("MemberAnalysis.Canceled"),
            TrKey("MemberAnalysis.NothingToSave"), TrKey("MemberAnalysis.Saved")},
        aiSettings, std::move(backend), std::move(outputFolder), std::move(settings), parent)
    , m_session(session)
    , m_transfer(automation ? automation : session, std::move(reader), std::move(writer))
    , m_ftpPort(ftpPort)
    , m_sourceFile(QLatin1String(DefaultSourceFile))
    , m_targetFile(QLatin1String(DefaultSourceFile))
{
    // The base and the transfer object are already constructed at this point, with the session
    // pointer merely passed along; throwing here stops the constructor before anything below uses
    // it.
    if (!m_session)
        throw platform::ArgumentNullError(QStringLiteral("session"));
    // The modes' texts are read anew in the new language.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        Q_EMIT modeOptionsChanged();
        // The selected index has not changed, but selectedModeDescription shares this signal and
        // its text has.
        Q_EMIT selectedModeChanged();
    });
    // The settings parameter was moved into the base above and must not be read any more;
    // SettingsUsed() gives the service in use.
    const keel::AppSettings& current = SettingsUsed()->Current();
    // A stored mode that matches no entry leaves the index at 0, which is Automatic.
    for (int i = 0; i < Modes().size(); ++i)
        if (Modes().at(i).Value() == current.MemberAnalysisMode())
            m_selectedModeIndex = i;
    // Going through the setters emits the change signals and calls SaveTargetDefaults, although
    // these values have just come from the settings. That is why m_initialised turns true only
    // after both calls.
    SetTargetLibrary(ValidNameOrDefault(current.AnalysisLibrary(), QLatin1String(DefaultLibrary)));
    SetTargetFile(ValidNameOrDefault(current.AnalysisSourceFile(), QLatin1String(DefaultSourceFile)));
    m_initialised = true;
}

MemberAnalysisViewModel::~MemberAnalysisViewModel() = default;

// The position in this list is what selectedModeIndex means, whereas the settings store the enum
// value, so reordering the entries does not alter a saved choice. The first entry is also the
// fallback for an unmatched stored mode. The list is built once and holds keys, not texts, so a
// change of language does not outdate it.
const QList<AnalysisModeOption>& MemberAnalysisViewModel::Modes()
{
    static const QList<AnalysisModeOption> modes{
        {keel::AnalysisMode::Automatic, QStringLiteral("MemberAnalysis.ModeAutomatic"),
            QStringLiteral("MemberAnalysis.ModeAutomaticHint")},
        {keel::AnalysisMode::Ftp, QStringLiteral("MemberAnalysis.ModeFtp"),
            QStringLiteral("MemberAnalysis.ModeFtpHint")},
        {keel::AnalysisMode::TerminalSession, QStringLiteral("MemberAnalysis.ModeSession"),
            QStringLiteral("MemberAnalysis.ModeSessionHint")},
        {keel::AnalysisMode::SaveOnly, QStringLiteral("MemberAnalysis.ModeSaveOnly"),
            QStringLiteral("MemberAnalysis.ModeSaveOnlyHint")},
    };
    return modes;
}

const QStringList& MemberAnalysisViewModel::SourceFileNames()
{
    return ObjectNameRules::SourceFileNames();
}

void MemberAnalysisViewModel::SetSelectedMode(const AnalysisModeOption& mode)
{
    // The search compares value and both keys, so an option with a known value but other keys is
    // not found and the call does nothing.
    const int index = int(Modes().indexOf(mode));
    if (index >= 0)
        SetSelectedModeIndex(index);
}

void MemberAnalysisViewModel::SetSelectedModeIndex(int index)
{
    // Rejecting an index outside the list keeps SelectedMode's lookup valid. For the four modes,
    // -1 and 4 are ignored, as is the index already selected, which avoids a needless settings
    // write.
    if (index < 0 || index >= Modes().size() || index == m_selectedModeIndex)
        return;
    m_selectedModeIndex = index;
    const keel::AnalysisMode value = Modes().at(index).Value();
    // The value is captured by copy, so the change function depends on neither this object nor the
    // index.
    SettingsUsed()->Change([value](const keel::AppSettings& s) { return s.WithMemberAnalysisMode(value); });
    Q_EMIT selectedModeChanged();
    // The sign-in card asks for an FTP upload that a route without FTP will not make.
    if (IsFtpUploadPromptOpen() && value != keel::AnalysisMode::Ftp && value != keel::AnalysisMode::Automatic)
        CancelFtpUpload();
}

QVariantList MemberAnalysisViewModel::ModeOptions() const
{
    QVariantList options;
    // "value" is the enum's number, not the position that selectedModeIndex expects, so the two
    // must not be swapped in the view.
    for (const AnalysisModeOption& mode : Modes())
        options.append(QVariantMap{{QStringLiteral("value"), int(mode.Value())}, {QStringLiteral("name"), mode.Name()},
            {QStringLiteral("description"), mode.Description()}});
    return options;
}

void MemberAnalysisViewModel::SetSourceLibrary(const QString& value)
{
    if (!SetField(m_sourceLibrary, value))
        return;
    Q_EMIT sourceLibraryChanged();
    // Unlike the file and the member, the library is not copied to the target; the target gets the
    // default library if it has none.
    OnSourceNameChanged();
}

void MemberAnalysisViewModel::SetSourceFile(const QString& value)
{
    if (!SetField(m_sourceFile, value))
        return;
    Q_EMIT sourceFileChanged();
    // The copying goes one way: editing the target file leaves the source alone, but the next
    // change of the source file overwrites that edit. As SetTargetFile also calls
    // SaveTargetDefaults, typing QCLSRC as source file reaches the target defaults too.
    SetTargetFile(value);
    OnSourceNameChanged();
}

void MemberAnalysisViewModel::SetSourceMember(const QString& value)
{
    if (!SetField(m_sourceMember, value))
        return;
    Q_EMIT sourceMemberChanged();
    SetTargetMember(value);
    OnSourceNameChanged();
}

void MemberAnalysisViewModel::SetSourceType(const QString& value)
{
    if (!SetField(m_sourceType, value))
        return;
    Q_EMIT sourceTypeChanged();
    // The type belongs to source and target alike, as both names are built with it, so nothing has
    // to be copied to the target here.
    Invalidate();
}

void MemberAnalysisViewModel::SetTargetLibrary(const QString& value)
{
    if (!SetField(m_targetLibrary, value))
        return;
    Q_EMIT targetLibraryChanged();
    Invalidate();
    SaveTargetDefaults();
}

void MemberAnalysisViewModel::SetTargetFile(const QString& value)
{
    if (!SetField(m_targetFile, value))
        return;
    Q_EMIT targetFileChanged();
    Invalidate();
    SaveTargetDefaults();
}

void MemberAnalysisViewModel::SetTargetMember(const QString& value)
{
    if (!SetField(m_targetMember, value))
        return;
    Q_EMIT targetMemberChanged();
    // No SaveTargetDefaults here, unlike for library and file: the constructor restores those two
    // from the settings, but no member.
    Invalidate();
}

// A source library typed where the target has none gives the target the default library.
void MemberAnalysisViewModel::OnSourceNameChanged()
{
    if (ObjectNameRules::Normalize(m_targetLibrary).isEmpty())
        SetTargetLibrary(QLatin1String(DefaultLibrary));
    // Needed even though SetTargetLibrary invalidates too, because that call is skipped when the
    // target already has a library.
    Invalidate();
}

loupe::QualifiedObjectName MemberAnalysisViewModel::SourceName() const
{
    return loupe::QualifiedObjectName(ObjectNameRules::Normalize(m_sourceLibrary),
        ObjectNameRules::Normalize(m_sourceFile), ObjectNameRules::Normalize(m_sourceMember),
        ObjectNameRules::Normalize(m_sourceType));
}

loupe::QualifiedObjectName MemberAnalysisViewModel::TargetName() const
{
    return loupe::QualifiedObjectName(ObjectNameRules::Normalize(m_targetLibrary),
        ObjectNameRules::Normalize(m_targetFile), ObjectNameRules::Normalize(m_targetMember),
        ObjectNameRules::Normalize(m_sourceType));
}

bool MemberAnalysisViewModel::IsLoadedSourceStale() const
{
    // An empty loaded name means there is nothing to compare, so an unloaded panel is not stale.
    // Typing the loaded name again makes the source current without another read.
    return !m_loadedName.isEmpty() && m_loadedName != SourceName().Format();
}

QString MemberAnalysisViewModel::SourceStateText() const
{
    // Staleness comes first because the loaded lines are still there: the line count below would
    // otherwise be shown beside a name it does not belong to.
    if (IsLoadedSourceStale())
        return FormatText(QStringLiteral("MemberAnalysis.SourceStale"), m_loadedName);
    if (!HasLoadedSource())
        return Text(QStringLiteral("MemberAnalysis.NoSource"));
    if (m_sourceType.trimmed().isEmpty())
        return FormatText(QStringLiteral("MemberAnalysis.SourceLines"), m_loadedLines.size());
    return FormatText(
        QStringLiteral("MemberAnalysis.SourceLinesOfType"), m_loadedLines.size(), SourceName().MemberType());
}

QString MemberAnalysisViewModel::LanguageText() const
{
    return AnalysisResultFiles::LanguageText(
        loupe::SourceLanguageDetector::Detect(ObjectNameRules::Normalize(m_sourceType), m_loadedLines));
}

// An empty message means that nothing blocks the analysis. The checks run from the general to the
// particular, and the first problem found is the one shown: unverified AI settings, then a stale
// source, then whatever the request itself finds wrong.
platform::LocalizedMessage MemberAnalysisViewModel::AnalyzeBlockedMessage() const
{
    if (!AiSettings()->IsConfigurationVerified())
        return PanelMessage(QStringLiteral("MemberAnalysis.ConfigurationNotVerified"));
    if (IsLoadedSourceStale())
        return PanelMessage(QStringLiteral("MemberAnalysis.SourceStale"), m_loadedName);
    return BuildRequest().Validate();
}

platform::LocalizedMessage MemberAnalysisViewModel::CountBlockedMessage() const
{
    // Counting asks for less than analysing: loaded lines are enough, even while the AI settings
    // are unverified.
    return HasLoadedSource() ? platform::LocalizedMessage()
                             : PanelMessage(QStringLiteral("MemberAnalysis.LoadSourceFirst"));
}

QString MemberAnalysisViewModel::NameCheckText() const
{
    // Both names are checked together, and a problem replaces the summary. Otherwise the text
    // names the target first and the source second, an order the translated pattern relies on.
    const platform::LocalizedMessage problem = ObjectNameRules::ValidateQualifiedName(SourceName(), TargetName());
    if (!problem.IsEmpty())
        return MessageText(problem);
    return FormatText(QStringLiteral("MemberAnalysis.NameCheck"), TargetName().Format(), SourceName().Format());
}

QString MemberAnalysisViewModel::HintText() const
{
    return Text(QStringLiteral("MemberAnalysis.ConnectHint"));
}

// Sorts the selected items into those with lines and those without; the latter are passed by name
// so that the request still tells of them. With three items, two of them selected and one of those
// read, the result is one related member and one not-loaded name.
loupe::SourceAnalysisRequest MemberAnalysisViewModel::BuildRequest() const
{
    QList<loupe::AnalysisSourceMember> related;
    QStringList notLoaded;
    for (MemberItemViewModel* item : m_memberItems.ToList()) {
        if (!item->IsSelected())
            continue;
        // Tests whether the optional is set, not whether the list has entries, so a member read as
        // empty still counts as loaded.
        if (item->SourceLines())
            related.append(loupe::AnalysisSourceMember(item->QualifiedName(), *item->SourceLines(), QString()));
        else
            notLoaded.append(item->DisplayName());
    }
    return loupe::SourceAnalysisRequest(SourceName(), TargetName(), InstructionText(), ExtraText1(), m_loadedLines,
        ExtraText2(), ExtraText3(), related, notLoaded);
}

platform::LocalizedMessage MemberAnalysisViewModel::AnalysisActivity(const loupe::AiSettings& settings) const
{
    return PanelMessage(settings.UsesCommandLineTool() ? QStringLiteral("MemberAnalysis.AnalyzingWithTool")
                                                       : QStringLiteral("MemberAnalysis.AnalyzingWithService"));
}

void MemberAnalysisViewModel::OnAnswer(const loupe::AnalysisAnswer& answer, const loupe::AiSettings& settings)
{
    const QLocale locale;
    // The token counts become text in the default locale before they enter the message, so 12345
    // appears as 12,345 under US English.
    SetUsageText(PanelMessage(settings.UsesCommandLineTool() ? QStringLiteral("MemberAnalysis.UsageTool")
                                                             : QStringLiteral("MemberAnalysis.Usage"),
        locale.toString(answer.InputTokens()), locale.toString(answer.OutputTokens()), answer.Model()));
    ShowStatus(AnalysisResultFiles::FindingsSummaryMessage(answer.Findings().size()));
}

void MemberAnalysisViewModel::ShowActivityStep(const platform::LocalizedMessage& step)
{
    ShowStatus(step);
    SetActivityLabel(step);
}

QString MemberAnalysisViewModel::ValidNameOrDefault(const QString& text, const QString& fallback)
{
    const QString name = ObjectNameRules::Normalize(text);
    // The normalised name is returned, not the text as given. The fallback is returned unchecked,
    // so the caller must pass a valid name.
    return !name.isEmpty() && ObjectNameRules::IsValid(name) ? name : fallback;
}

} // namespace vitrine
