/*
 * Runs the input half of the generator panel: it reads a file's fields from the host, turns the
 * user's choices into a generation request and holds the generated texts for showing and
 * publishing. LoadFieldsAsync fills the field list, Generate builds m_generation from that list
 * and the inputs, and publishing takes its members from there. A change to an input such as the
 * member names drops the generation, and another library or file name drops the loaded fields too.
 * A load runs between BeginOperation and EndOperation, which share the busy flag, the ticker and
 * the cancellation source. Shown texts are kept with the function that renders them, so a language
 * change can render them again.
 */
#include "vitrine/generator/source_generator_view_model.h"

#include "loupe/analysis/object_name_rules.h"
#include "loupe/generation/source_generation_service.h"
#include "loupe/generation/source_generator_registry.h"
#include "loupe/model/host_channel_choice.h"
#include "loupe/publishing/ftp_layout_reader.h"
#include "loupe/publishing/sql_layout_reader.h"
#include "platform/async.h"
#include "platform/errors.h"
#include "platform/message_source.h"
#include "platform/text.h"
#include "vitrine/toolkit/localization_service.h"

namespace vitrine {
namespace {

// How long StopAsync waits for a running operation to see its cancel.
constexpr std::chrono::seconds StopWait{10};

using loupe::GenerationOption;
using loupe::ObjectNameRules;
using platform::LocalizedMessage;

LocalizedMessage Message(const char* key, QVariantList arguments = {})
{
    return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// clang-format off
struct GeneratorName { GenerationOption kind; const char* key; };
// A generator whose kind has no row here gets an empty key, and the constructor then leaves it out
// of the list offered. A new generator therefore needs a row before the panel shows it.
constexpr GeneratorName GeneratorNames[] = {
    {GenerationOption::FixedRpg,     "Generator.Name.FixedRpg"},
    {GenerationOption::FixedRpgIv,   "Generator.Name.FixedRpgIv"},
    {GenerationOption::FreeRpg,      "Generator.Name.FreeRpg"},
    {GenerationOption::CobolClassic, "Generator.Name.CobolClassic"},
    {GenerationOption::CobolModern,  "Generator.Name.CobolModern"},
    {GenerationOption::CSource,      "Generator.Name.CSource"},
};
struct MemberKindName { loupe::GeneratedMemberKind kind; const char* key; };
constexpr MemberKindName MemberKindNames[] = {
    {loupe::GeneratedMemberKind::DisplayFile, "Generator.MemberKind.DisplayFile"},
    {loupe::GeneratedMemberKind::Program,     "Generator.MemberKind.Program"},
    {loupe::GeneratedMemberKind::Companion,   "Generator.MemberKind.Companion"},
};
// clang-format on

QString Normalize(const QString& text)
{
    return ObjectNameRules::Normalize(text);
}

// The stored name when the value is no object name; else the value's normal form.
QString StoredName(const QString& value, const QString& stored)
{
    return ObjectNameRules::IsValid(value) ? Normalize(value) : stored;
}

// The text is trimmed before the test, so a stored setting of nothing but blanks counts as missing
// and yields the fallback.
QString TrimmedOr(const QString& text, const char* fallback)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QString::fromLatin1(fallback) : trimmed;
}

} // namespace

// Looks the kind up in the table above; an empty string means that the kind has no name to show.
QString SourceGeneratorViewModel::GeneratorNameKey(GenerationOption kind)
{
    for (const GeneratorName& name : GeneratorNames) {
        if (name.kind == kind)
            return QString::fromLatin1(name.key);
    }
    return QString();
}

QString SourceGeneratorViewModel::MemberKindKey(loupe::GeneratedMemberKind kind)
{
    for (const MemberKindName& name : MemberKindNames) {
        if (name.kind == kind)
            return QString::fromLatin1(name.key);
    }
    return QString();
}

// The factory captures the shared pointer, so the connection object lives as long as the factory
// does. The lookup runs at every call, not once here, so a sign-in made after the panel was
// created still counts. A null answer tells ChooseReader to fall back to m_reader.
SourceGeneratorViewModel::SqlReaderFactory SourceGeneratorViewModel::SqlReaderFor(
    std::shared_ptr<ledger::DataConnection> connection)
{
    return [connection](const QString& host) -> std::shared_ptr<loupe::IHostLayoutReader> {
        std::shared_ptr<ledger::IDataSource> source = loupe::SourceReachingHost(connection.get(), host);
        return source ? std::make_shared<loupe::SqlLayoutReader>(std::move(source)) : nullptr;
    };
}

SourceGeneratorViewModel::SourceGeneratorViewModel(TerminalSessionViewModel* session,
    std::shared_ptr<keel::ProfileStore> profiles, std::shared_ptr<SettingsService> settings,
    std::shared_ptr<loupe::IHostLayoutReader> reader, SqlReaderFactory createSqlReader,
    keel::ISessionAutomation* automation, QObject* parent)
    : ViewModelBase(parent)
    , m_session(session)
    , m_automation(automation ? automation : session)
    , m_profileStore(profiles ? std::move(profiles) : std::make_shared<keel::ProfileStore>())
    , m_settings(settings ? std::move(settings) : std::make_shared<SettingsService>())
    , m_reader(reader ? std::move(reader) : std::make_shared<loupe::FtpLayoutReader>())
    , m_createSqlReader(std::move(createSqlReader))
    , m_ticker([this](const QString& text) {
        if (SetField(m_elapsedText, text))
            Q_EMIT elapsedTextChanged();
    })
    , m_profiles(new ProfileListModel(this))
    , m_fieldItems(new TypedListModel<GenerationFieldItemViewModel>(true, this))
{
    // Checked before the body first dereferences the session; the initializers above merely store
    // the pointer.
    if (session == nullptr)
        throw platform::ArgumentNullError(QStringLiteral("session"));
    for (const auto& generator : loupe::SourceGeneratorRegistry::All()) {
        const QString key = GeneratorNameKey(generator->Kind());
        if (!key.isEmpty())
            m_generators.append(GeneratorOption::From(generator.get(), key));
    }
    m_status = Say(Message(InitialStatusKey));
    // The host must be set before RefreshProfiles, since TabProfile matches the profiles against
    // m_host.
    m_host = session->Host();
    RefreshProfiles();
    // The same order holds at a host change: the new host first, then the profiles chosen by it.
    connect(session, &TerminalSessionViewModel::hostChanged, this, [this] {
        if (m_session)
            SetHost(m_session->Host());
        RefreshProfiles();
    });
    // CanGenerate depends on there being fields, so a change in their number has to announce the
    // state again.
    connect(m_fieldItems, &ObjectListModel::countChanged, this, &SourceGeneratorViewModel::stateChanged);
    // Renders the four kept texts again in the new language. One without a render function is
    // empty and stays so. The signals go out once all four are ready, so a reader of one does not
    // meet another still in the old language.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        for (Shown* shown : {&m_status, &m_result, &m_selectedMemberKind, &m_errorDetail}) {
            if (shown->render)
                shown->text = shown->render();
        }
        Q_EMIT statusChanged();
        Q_EMIT resultChanged();
        Q_EMIT errorDetailChanged();
        Q_EMIT selectedMemberChanged();
        Q_EMIT generatorLabelsChanged();
    });
    // While the flag is set, SaveSettings returns at once. Without it the first setter in
    // LoadSettings would write back source file names and a generator that have not been read yet.
    m_loading = true;
    LoadSettings();
    m_loading = false;
}

SourceGeneratorViewModel::~SourceGeneratorViewModel()
{
    // A load or a publishing still running resumes without this panel and ends there.
    if (m_cancellation != nullptr)
        m_cancellation->Cancel();
}

// --- Shown texts ----------------------------------------------------------------------------

SourceGeneratorViewModel::Shown SourceGeneratorViewModel::Say(std::function<QString()> render)
{
    // Rendered before the return line: inside the braces the function is moved out first, and
    // calling it after that would fail.
    const QString text = render();
    return {std::move(render), text};
}

// Captures the message, not its text, so that a later render gives it in the language then in
// force.
SourceGeneratorViewModel::Shown SourceGeneratorViewModel::Say(const LocalizedMessage& message)
{
    return Say([message] { return MessageText(message); });
}

void SourceGeneratorViewModel::SetStatus(Shown status)
{
    m_status = std::move(status);
    Q_EMIT statusChanged();
}

// An error is shown in the status as well; a plain result leaves the status as it is. Generate
// relies on this to keep its summary in the status beside the result.
void SourceGeneratorViewModel::SetResult(Shown message, bool isError)
{
    // Copied here, because the same text may still be moved into the status below.
    m_result = message;
    m_resultIsError = isError;
    Q_EMIT resultChanged();
    if (isError)
        SetStatus(std::move(message));
}

// An empty detail becomes a text without a render function, which is what AppendErrorDetail tests
// to see whether there is something to append to.
void SourceGeneratorViewModel::SetErrorDetail(const QString& detail)
{
    SetErrorDetail(detail.isEmpty() ? Shown{} : Say([detail] { return detail; }));
}

// The new detail is stored even when its text equals the old one, since its render function may
// give another text after a language change. The signal depends on the text alone.
void SourceGeneratorViewModel::SetErrorDetail(Shown detail)
{
    const bool changed = detail.text != m_errorDetail.text;
    m_errorDetail = std::move(detail);
    if (changed)
        Q_EMIT errorDetailChanged();
}

// Wraps the render function held so far in a new one. After a detail A, appending B and then C
// renders A, B and C in that order with the separator between them, and a language change renders
// the whole chain again.
void SourceGeneratorViewModel::AppendErrorDetail(std::function<QString()> render)
{
    std::function<QString()> before = m_errorDetail.render;
    SetErrorDetail(Say(
        [before, render] { return (before ? before() : QString()) + QLatin1String(RollBackSeparator) + render(); }));
}

// Clears the result and its detail but not the status, which keeps its last text.
void SourceGeneratorViewModel::ClearResult()
{
    m_result = {};
    m_resultIsError = false;
    Q_EMIT resultChanged();
    SetErrorDetail(QString());
}

// StopAsync waits for isBusyChanged, so the flag has to change through this method and not by
// assignment.
void SourceGeneratorViewModel::SetIsBusy(bool busy)
{
    if (!SetField(m_isBusy, busy))
        return;
    Q_EMIT isBusyChanged();
    RaiseStateChanged();
}

void SourceGeneratorViewModel::SetHost(const QString& host)
{
    if (SetField(m_host, host))
        Q_EMIT hostChanged();
}

// --- Inputs ---------------------------------------------------------------------------------

QString SourceGeneratorViewModel::UpperCase(const QString& text)
{
    return platform::ToUpperInvariant(text);
}

QStringList SourceGeneratorViewModel::GeneratorLabels() const
{
    QStringList labels;
    for (const GeneratorOption& option : m_generators)
        labels.append(option.Label());
    return labels;
}

void SourceGeneratorViewModel::SetSelectedProfile(const std::optional<keel::ConnectionProfile>& profile)
{
    if (!SetField(m_selectedProfile, profile))
        return;
    Q_EMIT selectedProfileChanged();
    RaiseStateChanged();
}

// Chooses in this order: the profile already selected, the one that fits the tab, the first
// stored. An empty store leaves none selected.
void SourceGeneratorViewModel::RefreshProfiles()
{
    // Profiles are saved elsewhere (on connect, in the connection panel): the list is read
    // again whenever the panel opens or the tab signs on.
    const QList<keel::ConnectionProfile> stored = m_profileStore->LoadAll();
    // The selected index is looked up in the list, so a new list can move it although the profile
    // stays the same; hence the signal here, besides the one SetSelectedProfile may send.
    if (stored != m_profiles->Profiles()) {
        m_profiles->Reset(stored);
        Q_EMIT selectedProfileChanged();
    }
    std::optional<keel::ConnectionProfile> chosen;
    if (m_selectedProfile) {
        // The same profile as it now stands, or none when it went.
        for (const keel::ConnectionProfile& profile : stored) {
            // Matched by name without regard to case, and the stored copy is taken, so a host or
            // user edited since then comes into force.
            if (platform::EqualsOrdinalIgnoreCase(profile.Name(), m_selectedProfile->Name()))
                chosen = profile;
        }
    }
    if (!chosen)
        chosen = TabProfile(stored);
    if (!chosen && !stored.isEmpty())
        chosen = stored.front();
    SetSelectedProfile(chosen);
}

// Prefers a profile with both the tab's host and its user, else takes the first with the host.
// With profiles A (host H, user X) and B (host H, user Y), a tab on H as Y gets B, while a tab on
// H as Z gets A.
std::optional<keel::ConnectionProfile> SourceGeneratorViewModel::TabProfile(
    const QList<keel::ConnectionProfile>& profiles) const
{
    // The profile the tab signed on with: its host, and its user where several share the host.
    const QString host = m_host.trimmed();
    // Without a host there is nothing to match; going on would pick a profile whose own host is
    // blank.
    if (host.isEmpty())
        return std::nullopt;
    const QString user = m_session ? m_session->User().trimmed() : QString();
    std::optional<keel::ConnectionProfile> sameHost;
    for (const keel::ConnectionProfile& profile : profiles) {
        if (!platform::EqualsOrdinalIgnoreCase(profile.Host().trimmed(), host))
            continue;
        // An unknown user must not match a profile that has no user name, so an empty one skips
        // this test and the first profile with the host is taken.
        if (!user.isEmpty() && platform::EqualsOrdinalIgnoreCase(profile.UserName().trimmed(), user))
            return profile;
        if (!sameHost)
            sameHost = profile;
    }
    return sameHost;
}

// The index is worked out from the list at each call, with -1 when no profile is selected.
int SourceGeneratorViewModel::SelectedProfileIndex() const
{
    return m_selectedProfile ? m_profiles->IndexOf(*m_selectedProfile) : -1;
}

// An index outside the list, such as -1 for no choice, clears the selection.
void SourceGeneratorViewModel::SetSelectedProfileIndex(int index)
{
    if (index >= 0 && index < m_profiles->Count())
        SetSelectedProfile(m_profiles->At(index));
    else
        SetSelectedProfile(std::nullopt);
}

void SourceGeneratorViewModel::SetUser(const QString& user)
{
    if (SetField(m_user, user))
        Q_EMIT userChanged();
}

void SourceGeneratorViewModel::SetPassword(const QString& password)
{
    if (SetField(m_password, password))
        Q_EMIT passwordChanged();
}

void SourceGeneratorViewModel::SetFtpPort(qint32 port)
{
    // A port outside 1 to 65535 changes nothing: 0 and 70000 both leave the port as it was.
    if (port < 1 || port > 65535) {
        Q_EMIT ftpPortChanged(); // the box shows the port in force again
        return;
    }
    if (SetField(m_ftpPort, port))
        Q_EMIT ftpPortChanged();
}

void SourceGeneratorViewModel::SetLibrary(const QString& library)
{
    // Compared after the change to upper case, so retyping the same name in small letters is no
    // change and does not drop the fields.
    if (!SetField(m_library, UpperCase(library)))
        return;
    Q_EMIT libraryChanged();
    ForgetOtherFile();
    RaiseStateChanged();
}

void SourceGeneratorViewModel::SetFile(const QString& file)
{
    if (!SetField(m_file, UpperCase(file)))
        return;
    Q_EMIT fileChanged();
    ForgetOtherFile();
    RaiseStateChanged();
}

// Runs at each change of the library or file name, and does nothing while no file is loaded. With
// LIBA/ORDERS loaded, typing LIBB drops the fields; typing LIBA again does not bring them back,
// because the loaded names are gone too.
void SourceGeneratorViewModel::ForgetOtherFile()
{
    // The fields, the format and what was made of them belong to the file they were read
    // from: another name needs a load of its own before anything is generated.
    if (m_loadedLibrary.isEmpty() || (Normalize(m_library) == m_loadedLibrary && Normalize(m_file) == m_loadedFile))
        return;
    m_loadedLibrary.clear();
    m_loadedFile.clear();
    m_fieldItems->Clear();
    SetRecordFormat(QString());
    // A text taken from the file goes with it; one the user typed stays.
    if (m_memberTextFromFile)
        SetMemberText(QString());
    ClearGenerated();
    ClearResult();
}

void SourceGeneratorViewModel::SetRecordFormat(const QString& format)
{
    if (SetField(m_recordFormat, UpperCase(format)))
        Q_EMIT recordFormatChanged();
}

void SourceGeneratorViewModel::SetProgramMember(const QString& member)
{
    if (!SetField(m_programMember, UpperCase(member)))
        return;
    Q_EMIT programMemberChanged();
    OnProgramMemberChanged();
    RaiseStateChanged();
}

// Takes the companion along while its name is blank or still derived from the program. An empty
// program name leaves the companion's last name in place, so clearing the box to type another does
// not end the following.
void SourceGeneratorViewModel::OnProgramMemberChanged()
{
    // The name is typed a key at a time: a companion named after the program follows it, one
    // the user named stays.
    const QString program = Normalize(m_programMember);
    if ((m_companionMember.trimmed().isEmpty() || m_companionFollowsProgram) && !program.isEmpty()) {
        // The suffix is added while there is room for one more character. A program name already
        // at MaximumLength serves as the companion's name unchanged.
        SetCompanionMember(
            program.size() < ObjectNameRules::MaximumLength ? program + QChar(CompanionSuffix) : program);
        // Set after SetCompanionMember, which clears the flag. In the other order the companion
        // would follow the first key typed and then stop.
        m_companionFollowsProgram = true;
    }
    ClearGenerated();
}

void SourceGeneratorViewModel::SetDisplayFileMember(const QString& member)
{
    if (!SetField(m_displayFileMember, UpperCase(member)))
        return;
    Q_EMIT displayFileMemberChanged();
    ClearGenerated();
    RaiseStateChanged();
}

void SourceGeneratorViewModel::SetMemberText(const QString& text)
{
    // A text set through here counts as the user's own. ApplyTableSelection, which fills in the
    // file's text, sets the flag again after its call.
    m_memberTextFromFile = false;
    if (SetField(m_memberText, text))
        Q_EMIT memberTextChanged();
}

void SourceGeneratorViewModel::SetIncludeCompanion(bool include)
{
    if (!SetField(m_includeCompanion, include))
        return;
    Q_EMIT includeCompanionChanged();
    ClearGenerated();
    SaveSettings();
    RaiseStateChanged();
}

void SourceGeneratorViewModel::SetCompanionMember(const QString& member)
{
    // Cleared before the comparison, so that entering the very name the panel derived also makes
    // it the user's own, and it no longer follows the program.
    m_companionFollowsProgram = false;
    if (!SetField(m_companionMember, UpperCase(member)))
        return;
    Q_EMIT companionMemberChanged();
    ClearGenerated();
    RaiseStateChanged();
}

// Switching this on overwrites the four libraries with the common one. Switching it off leaves
// them at that name, for the user to change one by one.
void SourceGeneratorViewModel::SetUseCommonLibrary(bool use)
{
    if (!SetField(m_useCommonLibrary, use))
        return;
    Q_EMIT useCommonLibraryChanged();
    if (use)
        ApplyCommonLibrary();
}

void SourceGeneratorViewModel::SetCommonLibrary(const QString& library)
{
    if (!SetField(m_commonLibrary, UpperCase(library)))
        return;
    Q_EMIT commonLibraryChanged();
    // With the switch off the common library is just stored, and the four libraries keep their own
    // names.
    if (m_useCommonLibrary)
        ApplyCommonLibrary();
    SaveSettings();
}

void SourceGeneratorViewModel::ApplyCommonLibrary()
{
    SetDisplayFileLibrary(m_commonLibrary);
    SetProgramLibrary(m_commonLibrary);
    SetCompanionLibrary(m_commonLibrary);
    SetExtraLibrary(m_commonLibrary);
}

// Not saved, and neither are the other three libraries below: of the libraries, the settings hold
// the common one.
void SourceGeneratorViewModel::SetDisplayFileLibrary(const QString& library)
{
    if (SetField(m_displayFileLibrary, UpperCase(library)))
        Q_EMIT displayFileLibraryChanged();
}

void SourceGeneratorViewModel::SetProgramLibrary(const QString& library)
{
    if (SetField(m_programLibrary, UpperCase(library)))
        Q_EMIT programLibraryChanged();
}

void SourceGeneratorViewModel::SetCompanionLibrary(const QString& library)
{
    if (SetField(m_companionLibrary, UpperCase(library)))
        Q_EMIT companionLibraryChanged();
}

void SourceGeneratorViewModel::SetExtraLibrary(const QString& library)
{
    if (SetField(m_extraLibrary, UpperCase(library)))
        Q_EMIT extraLibraryChanged();
}

void SourceGeneratorViewModel::SetDisplayFileSourceFile(const QString& file)
{
    if (!SetField(m_displayFileSourceFile, UpperCase(file)))
        return;
    Q_EMIT displayFileSourceFileChanged();
    // Saved at each change, so also for a half-typed name; StoredName then keeps the stored name
    // until the typed one is valid.
    SaveSettings();
}

void SourceGeneratorViewModel::SetProgramSourceFile(const QString& file)
{
    if (!SetField(m_programSourceFile, UpperCase(file)))
        return;
    Q_EMIT programSourceFileChanged();
    SaveSettings();
}

void SourceGeneratorViewModel::SetCompanionSourceFile(const QString& file)
{
    if (!SetField(m_companionSourceFile, UpperCase(file)))
        return;
    Q_EMIT companionSourceFileChanged();
    SaveSettings();
}

void SourceGeneratorViewModel::SetExtraSourceFile(const QString& file)
{
    if (!SetField(m_extraSourceFile, UpperCase(file)))
        return;
    Q_EMIT extraSourceFileChanged();
    SaveSettings();
}

void SourceGeneratorViewModel::SetSelectedGenerator(const std::optional<GeneratorOption>& option)
{
    if (!SetField(m_selectedGenerator, option))
        return;
    Q_EMIT selectedGeneratorChanged();
    OnSelectedGeneratorChanged();
}

// Gives -1 when no generator is selected, which SetSelectedGeneratorIndex takes back as no choice.
int SourceGeneratorViewModel::SelectedGeneratorIndex() const
{
    return m_selectedGenerator ? int(m_generators.indexOf(*m_selectedGenerator)) : -1;
}

void SourceGeneratorViewModel::SetSelectedGeneratorIndex(int index)
{
    if (index >= 0 && index < m_generators.size())
        SetSelectedGenerator(m_generators.at(index));
    else
        SetSelectedGenerator(std::nullopt);
}

void SourceGeneratorViewModel::OnSelectedGeneratorChanged()
{
    // A choice made by the user brings the generator's own source file and drops what the previous
    // generator made. While loading, LoadSettings sets the source file itself afterwards, so that
    // a stored name is not lost.
    if (m_selectedGenerator && !m_loading) {
        SetProgramSourceFile(m_selectedGenerator->SourceFile());
        ClearGenerated();
        // Told as a hint, not an error: generating still works, without the companion, since
        // WantsCompanion is then false.
        if (m_includeCompanion && !m_selectedGenerator->SupportsCompanion())
            SetResult(Say(Message(NoCompanionKey)), false);
    }
    RaiseStateChanged();
    SaveSettings();
}

// --- Settings -------------------------------------------------------------------------------

void SourceGeneratorViewModel::LoadSettings()
{
    const keel::AppSettings& stored = m_settings->Current();
    SetCommonLibrary(TrimmedOr(stored.GeneratorLibrary(), DefaultLibrary));
    // Called here as well because SetCommonLibrary passes the name on only with the switch on and
    // the name changed. This way the four libraries are filled in either case.
    ApplyCommonLibrary();
    SetDisplayFileSourceFile(TrimmedOr(stored.GeneratorName2(), DefaultDdsSourceFile));
    SetCompanionSourceFile(TrimmedOr(stored.GeneratorName4(), DefaultDdsSourceFile));
    // A setting that was never stored counts as wanting the companion.
    SetIncludeCompanion(stored.GeneratorCompanion().value_or(true));
    SetExtraSourceFile(TrimmedOr(stored.GeneratorName5(), DefaultExtraSourceFile));
    std::optional<GeneratorOption> chosen;
    for (const GeneratorOption& option : std::as_const(m_generators)) {
        // The generator is stored by its option name, not by its place in the list, so reordering
        // the list does not change the choice. A name that matches none gives the first generator.
        if (platform::EqualsOrdinalIgnoreCase(
                loupe::GenerationOptionName(option.Kind()), stored.GeneratorOptionName())) {
            chosen = option;
            break;
        }
    }
    if (!chosen && !m_generators.isEmpty())
        chosen = m_generators.front();
    SetSelectedGenerator(chosen);
    // Last, as it falls back to the generator's own source file.
    const QString program = stored.GeneratorName3().trimmed();
    SetProgramSourceFile(program.isEmpty() && m_selectedGenerator ? m_selectedGenerator->SourceFile() : program);
}

void SourceGeneratorViewModel::SaveSettings()
{
    // Holds back the saves the setters ask for while LoadSettings is still filling the fields.
    if (m_loading)
        return;
    const QString common = m_commonLibrary;
    const QString displayFile = m_displayFileSourceFile;
    const QString program = m_programSourceFile;
    const QString companion = m_companionSourceFile;
    const QString extra = m_extraSourceFile;
    const bool include = m_includeCompanion;
    const QString kind = m_selectedGenerator ? loupe::GenerationOptionName(m_selectedGenerator->Kind()) : QString();
    try {
        m_settings->Change([&](const keel::AppSettings& s) {
            // Each name falls back to the value in the settings handed in, so an invalid library
            // does not keep the valid names beside it from being saved.
            return s.WithGeneratorLibrary(StoredName(common, s.GeneratorLibrary()))
                .WithGeneratorName2(StoredName(displayFile, s.GeneratorName2()))
                .WithGeneratorName3(StoredName(program, s.GeneratorName3()))
                .WithGeneratorName4(StoredName(companion, s.GeneratorName4()))
                .WithGeneratorName5(StoredName(extra, s.GeneratorName5()))
                .WithGeneratorCompanion(include)
                .WithGeneratorOptionName(kind);
        });
    } catch (const platform::IoError& error) {
        // A failed save is told in the status alone; the inputs stay in force for this panel.
        SetStatus(Say(Message(SettingsSaveFailedKey, {error.Message()})));
    }
}

// --- What may start -------------------------------------------------------------------------

// Loading waits for the library, the first field; the file is checked when pressed, and a
// missing one is said.
bool SourceGeneratorViewModel::CanLoadFields() const
{
    return !m_library.trimmed().isEmpty() && !m_isBusy;
}

bool SourceGeneratorViewModel::GeneratorSupportsCompanion() const
{
    return m_selectedGenerator && m_selectedGenerator->SupportsCompanion();
}

// Both the user's wish and the generator's ability count. The wish itself is kept, so it applies
// again on going back to a generator that supports a companion.
bool SourceGeneratorViewModel::WantsCompanion() const
{
    return m_includeCompanion && GeneratorSupportsCompanion();
}

// Tests just that the needed names are filled in, the companion's when one is wanted. Whether they
// are valid is for BuildRequest to find, which can say what is wrong.
bool SourceGeneratorViewModel::CanGenerate() const
{
    return HasFields() && !m_programMember.trimmed().isEmpty() && !m_displayFileMember.trimmed().isEmpty()
        && (!WantsCompanion() || !m_companionMember.trimmed().isEmpty()) && !m_isBusy;
}

bool SourceGeneratorViewModel::CanPublish() const
{
    return m_generation && m_generation->Succeeded() && !m_isBusy;
}

bool SourceGeneratorViewModel::ReadsOverFtp() const
{
    // ChooseReader returns m_reader itself when it has no SQL reader to offer, so comparing the
    // pointers is enough.
    return ChooseReader() == m_reader;
}

// The library the result of a publish names. It follows the same switch between common and own
// library as BuildRequest does.
QString SourceGeneratorViewModel::EffectiveDisplayFileLibrary() const
{
    return Normalize(m_useCommonLibrary ? m_commonLibrary : m_displayFileLibrary);
}

// SQL comes first, and needs a factory, a selected profile and a connection reaching that
// profile's host. If one of them is missing, m_reader does the reading. The choice is made anew at
// each call, as the connection and the profile can change.
std::shared_ptr<loupe::IHostLayoutReader> SourceGeneratorViewModel::ChooseReader() const
{
    if (m_createSqlReader && m_selectedProfile) {
        if (std::shared_ptr<loupe::IHostLayoutReader> sql = m_createSqlReader(m_selectedProfile->Host()))
            return sql;
    }
    return m_reader;
}

// --- Loading the fields ---------------------------------------------------------------------

std::unique_ptr<platform::CancellationSource> SourceGeneratorViewModel::BeginOperation()
{
    // The caller must keep the returned source in m_cancellation, through which Cancel and the
    // destructor reach the running operation. Unless EndOperation follows, the panel stays busy
    // and nothing else can start.
    auto source = std::make_unique<platform::CancellationSource>();
    SetIsBusy(true);
    SetErrorDetail(QString());
    m_ticker.Start();
    return source;
}

void SourceGeneratorViewModel::EndOperation()
{
    m_ticker.Stop();
    SetIsBusy(false);
    // The operation is over, so from here on Cancel finds no source and does nothing.
    m_cancellation.reset();
    RaiseStateChanged();
}

// All checks come before the first change: a load refused for a bad name or a missing password
// leaves the loaded fields and the generated sources as they were. After the checks the old state
// is dropped, the fields are read, and the outcome is sorted in the order cancelled, failed with
// an exception, refused by the reader, no fields, loaded.
QCoro::Task<void> SourceGeneratorViewModel::LoadFieldsAsync()
{
    const QList<LocalizedMessage>& labels = ObjectNameRules::GenerationLabels();
    const QString library = Normalize(m_library);
    const QString file = Normalize(m_file);
    // The first two labels belong to the library and the file, in that order. The first name with
    // a problem ends the load, so one message is shown at a time.
    for (const auto& [name, label] : {std::pair{library, labels.at(0)}, std::pair{file, labels.at(1)}}) {
        const LocalizedMessage problem = ObjectNameRules::Validate(name, label);
        if (!problem.IsEmpty()) {
            SetResult(Say(problem), true);
            co_return;
        }
    }
    if (!m_selectedProfile) {
        // None chosen: the tab's own profile, if the store holds it now.
        const QList<keel::ConnectionProfile> stored = m_profileStore->LoadAll();
        if (stored != m_profiles->Profiles())
            m_profiles->Reset(stored);
        SetSelectedProfile(TabProfile(stored));
    }
    if (!m_selectedProfile) {
        SetResult(Say(Message(ProfileRequiredKey)), true);
        co_return;
    }
    std::shared_ptr<loupe::IHostLayoutReader> reader = ChooseReader();
    // The user and password are asked for only when m_reader does the work; the SQL reader goes
    // through a connection that is already signed in.
    if (reader == m_reader) {
        if (m_user.trimmed().isEmpty()) {
            SetResult(Say(Message(UserRequiredKey)), true);
            co_return;
        }
        if (m_password.isEmpty()) {
            SetResult(Say(Message(PasswordRequiredKey)), true);
            co_return;
        }
    }

    // Cleared before the read, so that a failed or cancelled one does not leave another file's
    // fields under the new name.
    m_fieldItems->Clear();
    // While this name is empty ForgetOtherFile returns at once, so editing a name during the read
    // drops nothing. ApplyTableSelection sets both names again once the fields are there.
    m_loadedLibrary.clear();
    m_loadedFile.clear();
    ClearGenerated();
    ClearResult();
    m_cancellation = BeginOperation();
    const platform::CancellationToken token = m_cancellation->Token();
    SetStatus(Say(Message(ReadingFieldsKey, {library, file})));
    QPointer<SourceGeneratorViewModel> self(this);
    std::exception_ptr failure;
    loupe::LayoutReadResult result;
    try {
        result = co_await ReadFieldsAsync(reader, library, file, token);
    } catch (...) {
        // Kept and not handled on the spot, because whether the panel still exists has to be known
        // before anything is shown.
        failure = std::current_exception();
    }
    // The panel was destroyed during the wait: its members may not be touched, and that includes
    // EndOperation.
    if (!self)
        co_return;

    // A cancel is told by the panel's own token: the FTP reader reports it as a failed run.
    if (token.IsCancellationRequested() || platform::IsOperationCanceled(failure)) {
        // Told in the status and not as an error, since the user asked for it.
        SetStatus(Say(Message(ReadCancelledKey)));
    } else if (failure) {
        SetResult(Say([failure] { return FormatText(QLatin1String(ReadFailedKey), DescribeResult(failure)); }), true);
        // Thrown again to get at its type: a platform error gives its technical text, another
        // standard exception its what(), and anything else leaves the detail empty, as ClearResult
        // left it above.
        try {
            std::rethrow_exception(failure);
        } catch (const platform::Error& e) {
            SetErrorDetail(e.TechnicalText());
        } catch (const std::exception& e) {
            SetErrorDetail(QString::fromLocal8Bit(e.what()));
        } catch (...) {
        }
    } else if (!result.Succeeded()) {
        // The reader can also refuse without throwing; its result then carries the message and the
        // detail.
        SetResult(Say(result.Message()), true);
        SetErrorDetail(result.Detail());
    } else if (result.Fields().isEmpty()) {
        SetResult(Say(Message(NoFieldsKey, {library, file})), true);
    } else {
        QList<QObject*> items;
        for (const loupe::GenerationField& field : result.Fields())
            items.append(new GenerationFieldItemViewModel(field));
        m_fieldItems->Reset(items);
        ApplyTableSelection(library, file, result.Description());
        AutoSelectFields();
        // Both counts go into the status: 12 fields with 2 keys among them give the arguments 12
        // and 2.
        const qint32 fieldCount = qint32(result.Fields().size());
        const qint32 keyCount = qint32(std::count_if(result.Fields().begin(), result.Fields().end(),
            [](const loupe::GenerationField& field) { return field.IsKey(); }));
        SetStatus(Say(Message(FieldsLoadedKey, {fieldCount, keyCount})));
        // ReadFieldsAsync left the reader's note about the keys here. The fields stay loaded and
        // usable, but the warning is set as an error, so it replaces the status with the counts
        // just above.
        if (!m_fieldWarning.isEmpty()) {
            SetResult(Say(Message(KeyWarningKey, {library, file})), true);
            SetErrorDetail(m_fieldWarning);
        }
    }
    // The password serves this load only.
    SetPassword(QString());
    // Reached after a load, a failure and a cancel alike, so none of them leaves the panel busy.
    EndOperation();
}

// The reader, names and token are taken by value, as a coroutine can outlive the arguments of its
// caller. A profile must be selected; LoadFieldsAsync has checked that.
QCoro::Task<loupe::LayoutReadResult> SourceGeneratorViewModel::ReadFieldsAsync(
    std::shared_ptr<loupe::IHostLayoutReader> reader, QString library, QString file, platform::CancellationToken token)
{
    const loupe::LayoutReadRequest request(
        m_selectedProfile->Host(), m_user.trimmed(), m_password, library, file, m_ftpPort);
    QPointer<SourceGeneratorViewModel> self(this);
    // The step is reported while the read runs, when the panel may already be closed, hence the
    // guarded pointer and not a bare one.
    const loupe::LayoutProgress progress = [self](const LocalizedMessage& step) {
        if (self)
            self->SetStatus(Say(step));
    };
    const loupe::LayoutReadResult result = co_await reader->ReadLayoutAsync(request, progress, token);
    // If the panel is gone the result is still returned, and LoadFieldsAsync makes its own check
    // before using it.
    if (self) {
        // Replaced at every finished read, so an empty note clears the warning of the file before.
        m_fieldWarning = result.KeyNote();
        if (!result.RecordFormat().isEmpty())
            SetRecordFormat(result.RecordFormat());
    }
    co_return result;
}

void SourceGeneratorViewModel::ApplyTableSelection(
    const QString& library, const QString& file, const QString& description)
{
    // Used when the reader named no format and the box is blank: the file's own name stands in.
    if (m_recordFormat.trimmed().isEmpty())
        SetRecordFormat(file);
    // Fills in the file's description, or a default text naming the file when it has none. A text
    // the user typed is kept; a blank one, or one taken from an earlier file, is replaced.
    if (m_memberText.trimmed().isEmpty() || m_memberTextFromFile) {
        SetMemberText(description.trimmed().isEmpty() ? FormatText(QLatin1String(DefaultDescriptionKey), file)
                                                      : description.trimmed());
        // Has to follow SetMemberText, which marks the text as the user's.
        m_memberTextFromFile = true;
    }
    m_loadedLibrary = library;
    m_loadedFile = file;
    // Puts the names that were read back into the boxes where these differ.
    if (m_library != library)
        SetLibrary(library);
    if (m_file != file)
        SetFile(file);
}

// --- Layout and generation ------------------------------------------------------------------

void SourceGeneratorViewModel::AutoSelectFields()
{
    // Places the fields from left to right for the list and from top to bottom for the detail
    // screen. The two choices are independent, so a field can be in one, both or neither.
    qint32 column = FirstListColumn;
    qint32 row = FirstDetailRow;
    for (GenerationFieldItemViewModel* item : m_fieldItems->ToList()) {
        const qint32 width = item->Field().DisplayWidth();
        // With a first column of 2, a last column of 80 and a gap of 2, widths 10 and 30 end at 11
        // and 43. Width 40 would start at 46 and end at 85, so it is left out, but a later width 5
        // still fits, ending at 50.
        if (column + width - 1 <= LastScreenColumn) {
            item->SetInList(true);
            // A key that does not fit is not switched off: it keeps the mark it has.
            column += width + FieldGap;
        } else if (!item->IsKey()) {
            item->SetInList(false);
        }
        // Each field takes one row, whatever its width: rows 4 to 21 would hold 18 fields. Keys
        // past the last row keep their mark here too.
        if (row <= LastDetailRow) {
            item->SetInDetail(true);
            ++row;
        } else if (!item->IsKey()) {
            item->SetInDetail(false);
        }
    }
    // Sources made from the earlier choice of fields no longer match it.
    ClearGenerated();
}

void SourceGeneratorViewModel::ClearGenerated()
{
    // Worked out before the clearing, as afterwards it would be false each time. With nothing
    // generated, as on most keys typed, generatedChanged is not sent.
    const bool had = m_generation.has_value() || HasGeneratedSource() || HasCompanionText();
    m_generation.reset();
    m_displayFileText.clear();
    m_programText.clear();
    m_companionText.clear();
    if (had)
        Q_EMIT generatedChanged();
    RaiseStateChanged();
}

std::optional<loupe::GenerationRequest> SourceGeneratorViewModel::BuildRequest()
{
    QList<loupe::GenerationField> fields;
    QStringList listNames;
    QStringList detailNames;
    // One pass keeps the list and detail names in the order of the fields.
    for (const GenerationFieldItemViewModel* item : m_fieldItems->ToList()) {
        fields.append(item->Field());
        if (item->InList())
            listNames.append(item->Name());
        if (item->InDetail())
            detailNames.append(item->Name());
    }
    // With the switch on, the common library stands in for all three member libraries, whatever
    // their own boxes hold.
    const QString common = Normalize(m_commonLibrary);
    const loupe::GenerationTable table(Normalize(m_library), Normalize(m_file), Normalize(m_recordFormat), fields);
    const loupe::GenerationRequest request(table, listNames, detailNames, Normalize(m_programMember),
        Normalize(m_displayFileMember), m_useCommonLibrary ? common : Normalize(m_programLibrary),
        Normalize(m_programSourceFile), m_useCommonLibrary ? common : Normalize(m_displayFileLibrary),
        Normalize(m_displayFileSourceFile),
        m_selectedGenerator ? m_selectedGenerator->Kind() : GenerationOption::FixedRpg, m_memberText, WantsCompanion(),
        Normalize(m_companionMember), m_useCommonLibrary ? common : Normalize(m_companionLibrary),
        Normalize(m_companionSourceFile));
    // Checks the request as a whole. A problem is shown here, so the caller just stops when it
    // gets no request.
    const LocalizedMessage problem = request.Validate();
    if (!problem.IsEmpty()) {
        SetResult(Say(problem), true);
        return std::nullopt;
    }
    return request;
}

void SourceGeneratorViewModel::Generate()
{
    // Dropped first, so that a refused or failed run leaves nothing that could be published in
    // place of what the user asked for.
    ClearGenerated();
    const std::optional<loupe::GenerationRequest> request = BuildRequest();
    if (!request)
        return;
    const loupe::GenerationResult result = loupe::SourceGenerationService::Generate(*request);
    if (!result.Succeeded()) {
        // The issues are captured as messages and joined at each render, so they follow a language
        // change.
        const QList<LocalizedMessage> issues = result.Issues();
        SetResult(Say([issues] {
            QStringList texts;
            for (const LocalizedMessage& issue : issues)
                texts.append(MessageText(issue));
            return texts.join(QChar(IssueSeparator));
        }),
            true);
        return;
    }
    // Stored after the check for success, so a failed generation does not get here and CanPublish
    // stays false.
    m_generation = result;
    const std::optional<loupe::GeneratedMember> displayFile = result.DisplayFileMember();
    const std::optional<loupe::GeneratedMember> program = result.ProgramMember();
    const std::optional<loupe::GeneratedMember> companion = result.CompanionMember();
    // A member that was not generated, such as an unwanted companion, gives an empty text.
    m_displayFileText = displayFile ? displayFile->Text() : QString();
    m_programText = program ? program->Text() : QString();
    m_companionText = companion ? companion->Text() : QString();
    Q_EMIT generatedChanged();
    QVariantList summary;
    // Adds a name and a line count for each member present: a display file ORDD of 120 lines and a
    // program ORDR of 300 give ORDD, 120, ORDR, 300. A companion adds two more, which is why it
    // has a message of its own.
    for (const std::optional<loupe::GeneratedMember>& member : {displayFile, program, companion}) {
        if (member) {
            summary.append(member->Member());
            summary.append(qint32(member->Lines().size()));
        }
    }
    SetStatus(Say(Message(companion ? SummaryCompanionKey : SummaryKey, summary)));
    SetResult(Say(Message(GeneratedKey)), false);
    RaiseStateChanged();
}

// --- Commands -------------------------------------------------------------------------------

void SourceGeneratorViewModel::Cancel()
{
    // This only asks: the running operation sees the token, cleans up and clears the busy state
    // itself. With nothing running there is no source and nothing happens.
    if (m_cancellation)
        m_cancellation->Cancel();
}

// Cancels the running operation and waits until it is no longer busy, so that a publish can still
// remove what it wrote while the terminal is there.
QCoro::Task<void> SourceGeneratorViewModel::StopAsync()
{
    if (!m_isBusy)
        co_return;
    Cancel();
    QPointer<SourceGeneratorViewModel> self(this);
    const auto deadline = std::chrono::steady_clock::now() + StopWait;
    // Waits in steps of at most 500 milliseconds, so a panel destroyed meanwhile and the deadline
    // are both noticed. After StopWait, 10 seconds, it gives up even if the operation is still
    // busy; the last step can add up to half a second.
    while (self && m_isBusy && std::chrono::steady_clock::now() < deadline)
        co_await platform::WaitForSignal(
            this, &SourceGeneratorViewModel::isBusyChanged, std::chrono::milliseconds(500));
}

AsyncCommand* SourceGeneratorViewModel::LoadFieldsCommand()
{
    return EnsureAsyncCommand(m_loadFieldsCommand, [this](QVariant) { return LoadFieldsAsync(); });
}

Command* SourceGeneratorViewModel::AutoSelectFieldsCommand()
{
    // The same layout a load applies, so it replaces the marks the user has set by hand.
    return EnsureCommand(m_autoSelectFieldsCommand, [this](const QVariant&) { AutoSelectFields(); });
}

Command* SourceGeneratorViewModel::GenerateCommand()
{
    return EnsureCommand(m_generateCommand, [this](const QVariant&) { Generate(); });
}

AsyncCommand* SourceGeneratorViewModel::PublishCommand()
{
    return EnsureAsyncCommand(m_publishCommand, [this](QVariant) { return PublishAsync(); });
}

Command* SourceGeneratorViewModel::CancelCommand()
{
    // Serves loading and publishing alike, since both keep their source in m_cancellation.
    return EnsureCommand(m_cancelCommand, [this](const QVariant&) { Cancel(); });
}

Command* SourceGeneratorViewModel::ClearResultCommand()
{
    // Removes the message and its detail; the generated sources stay and can still be published.
    return EnsureCommand(m_clearResultCommand, [this](const QVariant&) { ClearResult(); });
}

} // namespace vitrine
