/*
 * Keeps the editable connection form and the list of stored profiles in step. Selecting a profile
 * copies it into the fields; saving turns the fields into connection options, merges them with the
 * stored record, reloads the list and selects the saved entry. Settings that the form does not
 * show, the database values and the language, travel in m_carried. Two flags steer the flow:
 * m_loadingProfile keeps a load from changing the port, and m_suppressProfileLoad lets the
 * selection change without touching the fields.
 */
#include "vitrine/connection/profile_form_view_model.h"

#include "keel/terminal/device_name_rules.h"
#include "keel/terminal/host_name_rules.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "vitrine/toolkit/localization_service.h"

#include <QScopeGuard>
#include <QVariantMap>

namespace vitrine {
namespace {

// Falls back to the catalogue's first entry for an unknown CCSID, so the catalogue must not be
// empty. Returns a reference into the catalogue, not a copy.
const keel::CodePageInfo& CatalogueEntry(int ccsid)
{
    for (const keel::CodePageInfo& info : keel::CodePageCatalog::All()) {
        if (info.Ccsid() == ccsid)
            return info;
    }
    return keel::CodePageCatalog::All().front();
}

} // namespace

// A null store is replaced by a default one, so the other methods use m_store without a test.
// Selecting the first profile loads it into the form; with no profiles the defaults stay.
ProfileFormViewModel::ProfileFormViewModel(std::shared_ptr<keel::ProfileStore> store, QObject* parent)
    : ViewModelBase(parent)
    , m_store(store ? std::move(store) : std::make_shared<keel::ProfileStore>())
    , m_profiles(new ProfileListModel(this))
    , m_terminalType(TerminalTypes().front())
    , m_selectedCodePage(CatalogueEntry(DefaultFormCcsid))
{
    // These texts are made in the current language when they are read, so a language change has to
    // make the view read them again.
    connect(LocalizationService::Instance(), &LocalizationService::languageChanged, this, [this] {
        Q_EMIT validationMessageChanged();
        Q_EMIT storeNoticeChanged();
        Q_EMIT terminalTypeChoicesChanged();
    });
    ReloadProfiles();
    if (m_profiles->Count() > 0)
        SetSelectedProfile(m_profiles->At(0));
}

ProfileFormViewModel::~ProfileFormViewModel() = default;

// The order matters: the constructor and NewProfile take the first entry as the default.
const QStringList& ProfileFormViewModel::TerminalTypes()
{
    // 24x80 monochrome, 24x80 colour, then the two 27x132 displays the connection options know.
    static const QStringList types{
        QString::fromLatin1(keel::DefaultTerminalType),
        QStringLiteral("IBM-3179-2"),
        QString::fromLatin1(keel::WideTerminalTypeMonochrome),
        QString::fromLatin1(keel::WideTerminalTypeColor),
    };
    return types;
}

QVariantList ProfileFormViewModel::TerminalTypeChoices()
{
    QVariantList choices;
    for (const QString& type : TerminalTypes()) {
        // The size is asked from the connection options rather than written here, so the label
        // agrees with what they derive from the type. For the first type the name is formatted
        // from the type, 24 and 80.
        const keel::ScreenSize size = keel::ConnectionOptions().WithTerminalType(type).ScreenSizeForTerminalType();
        const QString name
            = FormatText(QString::fromLatin1(TerminalTypeChoiceKey), type, qint32(size.Rows()), qint32(size.Columns()));
        choices.append(QVariantMap{{QStringLiteral("type"), type}, {QStringLiteral("name"), name}});
    }
    return choices;
}

const QList<keel::CodePageInfo>& ProfileFormViewModel::CodePages()
{
    return keel::CodePageCatalog::All();
}

QVariantList ProfileFormViewModel::CodePageChoices() const
{
    QVariantList choices;
    for (const keel::CodePageInfo& info : CodePages())
        choices.append(QVariantMap{{QStringLiteral("ccsid"), info.Ccsid()}, {QStringLiteral("name"), info.Name()}});
    return choices;
}

std::optional<int> ProfileFormViewModel::TryParsePort(const QString& text)
{
    return keel::ConnectionProfile::ParsePort(text);
}

QString ProfileFormViewModel::ValidationMessage() const
{
    // The first problem wins: with a bad host and a bad port only the host is mentioned. The
    // device name comes last, so its result stands for the whole form once the other tests have
    // passed.
    if (platform::IsNullOrWhiteSpace(m_host))
        return Text(QString::fromLatin1(HostRequiredKey));
    if (const platform::LocalizedMessage host = keel::HostNameRules::Validate(m_host); !host.IsEmpty())
        return MessageText(host);
    if (!IsPortValid())
        return Text(QString::fromLatin1(PortInvalidKey));
    return MessageText(keel::DeviceNameRules::Validate(m_deviceName));
}

void ProfileFormViewModel::NotifyValidation()
{
    Q_EMIT validationMessageChanged();
    Q_EMIT canConnectChanged();
}

void ProfileFormViewModel::SetHost(const QString& value)
{
    if (!SetField(m_host, value))
        return;
    Q_EMIT hostChanged();
    NotifyValidation();
}

void ProfileFormViewModel::SetPortText(const QString& value)
{
    if (!SetField(m_portText, value))
        return;
    Q_EMIT portTextChanged();
    NotifyValidation();
    Q_EMIT isPortValidChanged();
}

void ProfileFormViewModel::SetUseTls(bool value)
{
    if (!SetField(m_useTls, value))
        return;
    Q_EMIT useTlsChanged();
    // The switch follows the user's toggle; a profile being loaded keeps the port it stored.
    if (m_loadingProfile)
        return;
    // Only the two standard ports are swapped: the plain port becomes the TLS one on switching on,
    // and the reverse on switching off. Any other number, or text that is no port, stays as typed.
    const std::optional<int> port = TryParsePort(m_portText);
    if (value && port == PlainPort)
        SetPortText(QString::number(TlsPort));
    else if (!value && port == TlsPort)
        SetPortText(QString::number(PlainPort));
}

void ProfileFormViewModel::SetAcceptAnyCertificate(bool value)
{
    if (SetField(m_acceptAnyCertificate, value))
        Q_EMIT acceptAnyCertificateChanged();
}

// Typing "abc" runs this twice: the first pass stores it, signals, and calls itself with "ABC";
// the second stores that, signals again and notifies the validation once. The upper case text maps
// to itself, which ends the recursion.
void ProfileFormViewModel::SetDeviceName(const QString& value)
{
    if (!SetField(m_deviceName, value))
        return;
    Q_EMIT deviceNameChanged();
    const QString upper = platform::ToUpperInvariant(value);
    if (upper != value)
        SetDeviceName(upper); // notifies the validation itself
    else
        NotifyValidation();
}

void ProfileFormViewModel::SetUser(const QString& value)
{
    if (SetField(m_user, value))
        Q_EMIT userChanged();
}

void ProfileFormViewModel::SetKeepAlive(bool value)
{
    if (SetField(m_keepAlive, value))
        Q_EMIT keepAliveChanged();
}

void ProfileFormViewModel::SetTerminalType(const QString& value)
{
    if (SetField(m_terminalType, value))
        Q_EMIT terminalTypeChanged();
}

void ProfileFormViewModel::SetProfileName(const QString& value)
{
    if (SetField(m_profileName, value))
        Q_EMIT profileNameChanged();
}

void ProfileFormViewModel::SetSelectedCodePage(const keel::CodePageInfo& value)
{
    if (SetField(m_selectedCodePage, value))
        Q_EMIT selectedCodePageChanged();
}

void ProfileFormViewModel::SetSelectedCcsid(int ccsid)
{
    for (const keel::CodePageInfo& info : CodePages()) {
        if (info.Ccsid() == ccsid) {
            SetSelectedCodePage(info);
            return;
        }
    }
}

int ProfileFormViewModel::SelectedProfileIndex() const
{
    return m_selectedProfile ? m_profiles->IndexOf(*m_selectedProfile) : -1;
}

void ProfileFormViewModel::SetSelectedProfileIndex(int index)
{
    if (index >= 0 && index < m_profiles->Count())
        SetSelectedProfile(m_profiles->At(index));
    else
        SetSelectedProfile(std::nullopt);
}

// The index can change while the selection does not, for instance when a reload moves the profile
// from row 2 to row 1. Comparing with the last index announced catches both cases and keeps an
// unchanged index silent.
void ProfileFormViewModel::NotifySelectedProfileIndex()
{
    const int index = SelectedProfileIndex();
    if (index == m_notifiedProfileIndex)
        return;
    m_notifiedProfileIndex = index;
    Q_EMIT selectedProfileIndexChanged();
}

void ProfileFormViewModel::SetSelectedProfile(const std::optional<keel::ConnectionProfile>& profile)
{
    // Selecting the same record again does nothing, so edits in the fields are kept and not
    // overwritten by a load.
    if (m_selectedProfile == profile)
        return;
    const bool hadSelection = m_selectedProfile.has_value();
    m_selectedProfile = profile;
    Q_EMIT selectedProfileChanged();
    NotifySelectedProfileIndex();
    if (hadSelection != profile.has_value())
        Q_EMIT hasSelectedProfileChanged();
    if (m_deleteProfileCommand)
        m_deleteProfileCommand->RaiseCanExecuteChanged();
    if (profile && !m_suppressProfileLoad)
        LoadProfile(*profile);
}

void ProfileFormViewModel::LoadProfile(const keel::ConnectionProfile& profile)
{
    m_loadingProfile = true;
    const auto done = qScopeGuard([this] { m_loadingProfile = false; });
    SetHost(profile.Host());
    SetPortText(QString::number(profile.Port()));
    SetUseTls(profile.UseTls());
    SetAcceptAnyCertificate(profile.AcceptAnyServerCertificate());
    SetDeviceName(profile.DeviceName().isNull() ? QStringLiteral("") : profile.DeviceName());
    SetUser(profile.UserName().isNull() ? QStringLiteral("") : profile.UserName());
    SetTerminalType(profile.TerminalType());
    SetKeepAlive(profile.KeepAlive());
    SetProfileName(profile.Name());
    SetSelectedCcsid(profile.Ccsid()); // a CCSID the catalogue lacks keeps the current page
    m_carried.databaseKind = profile.DatabaseKind();
    m_carried.databasePort = profile.DatabasePort();
    m_carried.databaseLibrary = profile.DatabaseLibrary();
    m_carried.databaseOption = profile.DatabaseOption();
    m_carried.databaseExtra = profile.DatabaseExtra();
    m_carried.language = profile.Language();
}

keel::ConnectionOptions ProfileFormViewModel::BuildConnectionOptions() const
{
    // Throws when the port text cannot be parsed, so the form has to be tested first; ConnectAsync
    // asks CanConnect before it gets here.
    const std::optional<int> port = TryParsePort(m_portText);
    if (!port)
        throw platform::InvalidOperationError(ValidationMessage());
    // An empty device name or a blank user goes out as a null string, which is also how
    // LoadProfile meets a value the profile does not have.
    const QString device = keel::DeviceNameRules::Normalize(m_deviceName);
    return keel::ConnectionOptions()
        .WithHost(m_host.trimmed())
        .WithPort(*port)
        .WithUseTls(m_useTls)
        .WithAcceptAnyServerCertificate(m_acceptAnyCertificate)
        .WithTerminalType(m_terminalType)
        .WithDeviceName(device.isEmpty() ? QString() : device)
        .WithUserName(platform::IsNullOrWhiteSpace(m_user) ? QString() : m_user.trimmed())
        .WithCcsid(m_selectedCodePage.Ccsid())
        .WithKeepAlive(m_keepAlive);
}

void ProfileFormViewModel::SaveProfile()
{
    // A form without a profile name is not stored, which lets the user connect without keeping a
    // profile.
    if (platform::IsNullOrWhiteSpace(m_profileName))
        return;
    const QString name = m_profileName.trimmed();
    const keel::ConnectionProfile formed = keel::ConnectionProfile::FromOptions(name, BuildConnectionOptions());
    // The form owns the connection fields; the rest comes from the stored record, which the
    // database panel may have changed since this form loaded it.
    const keel::ConnectionProfile carried = formed.WithDatabaseKind(m_carried.databaseKind)
                                                .WithDatabasePort(m_carried.databasePort)
                                                .WithDatabaseLibrary(m_carried.databaseLibrary)
                                                .WithDatabaseOption(m_carried.databaseOption)
                                                .WithDatabaseExtra(m_carried.databaseExtra)
                                                .WithLanguage(m_carried.language);
    m_store->Update(
        name,
        [&](const keel::ConnectionProfile& stored) {
            return formed.WithDatabaseKind(stored.DatabaseKind())
                .WithDatabasePort(stored.DatabasePort())
                .WithDatabaseLibrary(stored.DatabaseLibrary())
                .WithDatabaseOption(stored.DatabaseOption())
                .WithDatabaseExtra(stored.DatabaseExtra())
                .WithLanguage(stored.Language());
        },
        carried);
    // After the reload the saved entry is looked up by its trimmed name, so " Office " is found as
    // "Office". If it differs from the former selection, selecting it loads the fields again from
    // what was stored; if the list lacks it, the selection is cleared.
    ReloadProfiles();
    std::optional<keel::ConnectionProfile> saved;
    for (const keel::ConnectionProfile& entry : m_profiles->Profiles()) {
        if (entry.Name() == name) {
            saved = entry;
            break;
        }
    }
    SetSelectedProfile(saved);
}

void ProfileFormViewModel::UpdateSelectedProfileSettings(qint32 language)
{
    const auto chosen = static_cast<keel::InterfaceLanguage>(language);
    // Remembered even with no profile selected, so a profile saved later can take the language
    // along.
    m_carried.language = chosen;
    if (!m_selectedProfile)
        return;
    // The stored record with the language changed, never this form's older copy of it.
    const keel::ConnectionProfile copy = m_store->Update(
        m_selectedProfile->Name(),
        [chosen](const keel::ConnectionProfile& stored) { return stored.WithLanguage(chosen); },
        m_selectedProfile->WithLanguage(chosen));
    const int index = m_profiles->IndexOf(*m_selectedProfile);
    if (index < 0)
        return;
    // The fields may hold edits not yet saved. The flag lets the selection take the new record
    // without a load that would overwrite them.
    m_suppressProfileLoad = true;
    const auto done = qScopeGuard([this] { m_suppressProfileLoad = false; });
    // The row goes first, so that SetSelectedProfile finds the new record in the list at the same
    // index and does not announce a change to -1.
    m_profiles->Replace(index, copy);
    SetSelectedProfile(copy);
    // The load was held back, so the carried database values have to be refreshed by hand; the
    // language was already set at the top.
    m_carried.databaseKind = copy.DatabaseKind();
    m_carried.databasePort = copy.DatabasePort();
    m_carried.databaseLibrary = copy.DatabaseLibrary();
    m_carried.databaseOption = copy.DatabaseOption();
    m_carried.databaseExtra = copy.DatabaseExtra();
}

void ProfileFormViewModel::NewProfile()
{
    SetSelectedProfile(std::nullopt);
    SetHost(QStringLiteral(""));
    SetPortText(QString::number(PlainPort));
    SetUseTls(false);
    SetAcceptAnyCertificate(false);
    SetDeviceName(QStringLiteral(""));
    SetUser(QStringLiteral(""));
    SetProfileName(QStringLiteral(""));
    SetKeepAlive(true);
    SetTerminalType(TerminalTypes().front());
    SetSelectedCcsid(DefaultFormCcsid);
    // The database values go back to their defaults, but the language is put back afterwards, so
    // starting a new profile does not lose the one carried so far.
    const std::optional<keel::InterfaceLanguage> language = m_carried.language;
    m_carried = CarriedValues();
    m_carried.language = language;
}

void ProfileFormViewModel::DeleteProfile()
{
    if (!m_selectedProfile)
        return;
    const keel::ConnectionProfile selected = *m_selectedProfile;
    // The store comes first: if it throws, neither the list nor the selection has changed.
    m_store->Delete(selected.Name());
    const int index = m_profiles->IndexOf(selected);
    if (index >= 0)
        m_profiles->RemoveAt(index);
    // Only the name is emptied; the connection fields stay, so the user can still connect with
    // them, and SaveProfile stores nothing until a name is given.
    SetSelectedProfile(std::nullopt);
    SetProfileName(QStringLiteral(""));
}

void ProfileFormViewModel::ReloadProfiles()
{
    m_profiles->Reset(m_store->LoadAll());
    SetStoreNotice(m_store->LoadNotice());
    NotifySelectedProfileIndex();
}

void ProfileFormViewModel::SetStoreNotice(const platform::LocalizedMessage& notice)
{
    if (SetField(m_storeNotice, notice))
        Q_EMIT storeNoticeChanged();
}

Command* ProfileFormViewModel::NewProfileCommand()
{
    return EnsureCommand(m_newProfileCommand, [this](const QVariant&) { NewProfile(); });
}

Command* ProfileFormViewModel::DeleteProfileCommand()
{
    // A file that cannot be changed is told in the store notice; the list stays as it was.
    return EnsureCommand(m_deleteProfileCommand, [this](const QVariant&) {
        try {
            DeleteProfile();
        } catch (const platform::IoError& e) {
            SetStoreNotice(
                platform::LocalizedMessage::Create(QString::fromLatin1(ProfileFileChangeFailedKey), {e.Message()}));
        }
    });
}

} // namespace vitrine
