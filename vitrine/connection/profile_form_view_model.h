#pragma once
// The connection form: the fields of one TN5250 connection and the list of saved profiles.
// One instance serves the whole application; the connection panel binds to it and the root
// view model connects with it:
//
//   if (form->CanConnect()) { form->SaveProfile(); session->Connect(form->BuildConnectionOptions()); }
//
// A loaded profile's data-access settings and language are carried along unseen and written
// back on save, so saving the form never loses them.

#include "keel/settings/connection_profile.h"
#include "keel/settings/profile_store.h"
#include "keel/terminal/code_page_catalog.h"
#include "keel/terminal/connection_options.h"
#include "platform/localized_message.h"
#include "vitrine/settings/profile_list_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vitrine {

class VITRINE_EXPORT ProfileFormViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view model.")
    Q_PROPERTY(vitrine::ProfileListModel* profiles READ Profiles CONSTANT)
    // The row of the selected profile in profiles, -1 for none; setting it selects that row.
    Q_PROPERTY(int selectedProfileIndex READ SelectedProfileIndex WRITE SetSelectedProfileIndex NOTIFY
            selectedProfileIndexChanged)
    Q_PROPERTY(bool hasSelectedProfile READ HasSelectedProfile NOTIFY hasSelectedProfileChanged)
    Q_PROPERTY(QString host READ Host WRITE SetHost NOTIFY hostChanged)
    Q_PROPERTY(QString portText READ PortText WRITE SetPortText NOTIFY portTextChanged)
    Q_PROPERTY(bool useTls READ UseTls WRITE SetUseTls NOTIFY useTlsChanged)
    Q_PROPERTY(bool acceptAnyCertificate READ AcceptAnyCertificate WRITE SetAcceptAnyCertificate NOTIFY
            acceptAnyCertificateChanged)
    Q_PROPERTY(QString deviceName READ DeviceName WRITE SetDeviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(QString user READ User WRITE SetUser NOTIFY userChanged)
    Q_PROPERTY(bool keepAlive READ KeepAlive WRITE SetKeepAlive NOTIFY keepAliveChanged)
    Q_PROPERTY(QString terminalType READ TerminalType WRITE SetTerminalType NOTIFY terminalTypeChanged)
    Q_PROPERTY(QString profileName READ ProfileName WRITE SetProfileName NOTIFY profileNameChanged)
    // The CCSID of the selected code page; a CCSID the catalogue lacks is ignored.
    Q_PROPERTY(int selectedCcsid READ SelectedCcsid WRITE SetSelectedCcsid NOTIFY selectedCodePageChanged)
    // The catalogue as [{ccsid, name}], for a combo box with valueRole "ccsid".
    Q_PROPERTY(QVariantList codePages READ CodePageChoices CONSTANT)
    Q_PROPERTY(QStringList terminalTypes READ TerminalTypes CONSTANT)
    // The terminal types as [{type, name}], the name with the screen size ("IBM-3477-FC
    // (27x132)"), for a combo box with valueRole "type"; renewed by a language switch.
    Q_PROPERTY(QVariantList terminalTypeChoices READ TerminalTypeChoices NOTIFY terminalTypeChoicesChanged)
    Q_PROPERTY(QString validationMessage READ ValidationMessage NOTIFY validationMessageChanged)
    Q_PROPERTY(bool canConnect READ CanConnect NOTIFY canConnectChanged)
    Q_PROPERTY(bool isPortValid READ IsPortValid NOTIFY isPortValidChanged)
    // What went wrong with the profile file: damaged or unreadable at the last load, or a
    // delete that could not be written. Empty otherwise.
    Q_PROPERTY(QString storeNotice READ StoreNoticeText NOTIFY storeNoticeChanged)
    Q_PROPERTY(vitrine::Command* newProfileCommand READ NewProfileCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* deleteProfileCommand READ DeleteProfileCommand CONSTANT)

public:
    // The CCSID a new form starts with.
    static constexpr int DefaultFormCcsid = 284;
    static constexpr int PlainPort = 23;
    static constexpr int TlsPort = 992;

    static constexpr const char* HostRequiredKey = "ConnectionHostRequired";
    static constexpr const char* PortInvalidKey = "ConnectionPortInvalid";
    static constexpr const char* ProfileFileChangeFailedKey = "ProfileFileChangeFailed";
    // {0}: the type, {1}: rows, {2}: columns.
    static constexpr const char* TerminalTypeChoiceKey = "ConnectionTerminalTypeChoice";

    // Without a store the form uses one at the default location. Loads the profiles and
    // selects (and loads) the first one. A damaged profile file gives an empty list and a
    // store notice.
    explicit ProfileFormViewModel(std::shared_ptr<keel::ProfileStore> store = nullptr, QObject* parent = nullptr);
    ~ProfileFormViewModel() override;

    const std::shared_ptr<keel::ProfileStore>& Store() const { return m_store; }

    ProfileListModel* Profiles() const { return m_profiles; }
    const std::optional<keel::ConnectionProfile>& SelectedProfile() const { return m_selectedProfile; }
    // A different value (value equality) changes the selection; a present one is loaded into
    // the form. None leaves the fields as they are.
    void SetSelectedProfile(const std::optional<keel::ConnectionProfile>& profile);
    int SelectedProfileIndex() const;
    void SetSelectedProfileIndex(int index);
    bool HasSelectedProfile() const { return m_selectedProfile.has_value(); }

    const QString& Host() const { return m_host; }
    void SetHost(const QString& value);
    const QString& PortText() const { return m_portText; }
    void SetPortText(const QString& value);
    bool UseTls() const { return m_useTls; }
    // Switching TLS on moves port 23 to 992, switching it off moves 992 back to 23.
    void SetUseTls(bool value);
    bool AcceptAnyCertificate() const { return m_acceptAnyCertificate; }
    void SetAcceptAnyCertificate(bool value);
    const QString& DeviceName() const { return m_deviceName; }
    // Kept in upper case; not trimmed here.
    void SetDeviceName(const QString& value);
    const QString& User() const { return m_user; }
    void SetUser(const QString& value);
    bool KeepAlive() const { return m_keepAlive; }
    void SetKeepAlive(bool value);
    const QString& TerminalType() const { return m_terminalType; }
    void SetTerminalType(const QString& value);
    const QString& ProfileName() const { return m_profileName; }
    void SetProfileName(const QString& value);
    const keel::CodePageInfo& SelectedCodePage() const { return m_selectedCodePage; }
    void SetSelectedCodePage(const keel::CodePageInfo& value);
    int SelectedCcsid() const { return m_selectedCodePage.Ccsid(); }
    void SetSelectedCcsid(int ccsid);

    // The code-page catalogue, read each time.
    static const QList<keel::CodePageInfo>& CodePages();
    QVariantList CodePageChoices() const;
    // Four TN5250 terminal types; the first is the default.
    static const QStringList& TerminalTypes();
    static QVariantList TerminalTypeChoices();

    // The language override the form writes with the next saved profile.
    std::optional<keel::InterfaceLanguage> LanguageOverride() const { return m_carried.language; }

    // The port of the text (invariant: blanks around it and a sign allowed) when it lies in
    // 1..65535, else none.
    static std::optional<int> TryParsePort(const QString& text);
    bool IsPortValid() const { return TryParsePort(m_portText).has_value(); }
    // The first problem of the form as translated text (missing host, a host that cannot be a
    // name or address, invalid port, device name), or empty.
    QString ValidationMessage() const;
    bool CanConnect() const { return ValidationMessage().isEmpty(); }
    const platform::LocalizedMessage& StoreNotice() const { return m_storeNotice; }
    QString StoreNoticeText() const { return MessageText(m_storeNotice); }

    // The options of the form. An invalid port is an InvalidOperationError carrying the
    // validation message; a missing host or a bad device name is not checked here.
    keel::ConnectionOptions BuildConnectionOptions() const;
    // Saves the form under the trimmed profile name, reloads the list and selects the saved
    // profile. Does nothing for a blank name; an invalid port fails before anything is
    // written; errors of the store pass through.
    void SaveProfile();
    // Records the language as the form's override and, with a profile selected, stores it in
    // that profile and puts the copy into the list without reloading the form.
    void UpdateSelectedProfileSettings(qint32 language);
    // Clears the form for a new profile (the language override stays).
    void NewProfile();
    // Deletes the selected profile from the store and the list; the fields stay.
    void DeleteProfile();
    void LoadProfile(const keel::ConnectionProfile& profile);

    Command* NewProfileCommand();
    Command* DeleteProfileCommand();

Q_SIGNALS:
    void selectedProfileChanged();
    void selectedProfileIndexChanged();
    void hasSelectedProfileChanged();
    void hostChanged();
    void portTextChanged();
    void useTlsChanged();
    void acceptAnyCertificateChanged();
    void deviceNameChanged();
    void userChanged();
    void keepAliveChanged();
    void terminalTypeChanged();
    void profileNameChanged();
    void selectedCodePageChanged();
    void validationMessageChanged();
    void canConnectChanged();
    void isPortValidChanged();
    void storeNoticeChanged();
    void terminalTypeChoicesChanged();

private:
    // What the form does not show but keeps for the profile it saves.
    struct CarriedValues {
        QString databaseKind = QString::fromLatin1(keel::DefaultDatabaseKind);
        qint32 databasePort = keel::DefaultDatabasePort;
        QString databaseLibrary = QStringLiteral("");
        QString databaseOption = QString::fromLatin1(keel::DefaultDatabaseOption);
        QString databaseExtra = QStringLiteral("");
        std::optional<keel::InterfaceLanguage> language;
    };

    void ReloadProfiles();
    void SetStoreNotice(const platform::LocalizedMessage& notice);
    void NotifyValidation();
    void NotifySelectedProfileIndex();

    std::shared_ptr<keel::ProfileStore> m_store;
    ProfileListModel* m_profiles;
    std::optional<keel::ConnectionProfile> m_selectedProfile;
    int m_notifiedProfileIndex = -1;
    QString m_host = QStringLiteral("");
    QString m_portText = QString::number(PlainPort);
    bool m_useTls = false;
    bool m_acceptAnyCertificate = false;
    QString m_deviceName = QStringLiteral("");
    QString m_user = QStringLiteral("");
    bool m_keepAlive = true;
    QString m_terminalType;
    QString m_profileName = QStringLiteral("");
    keel::CodePageInfo m_selectedCodePage;
    CarriedValues m_carried;
    platform::LocalizedMessage m_storeNotice;
    bool m_suppressProfileLoad = false;
    bool m_loadingProfile = false;
    Command* m_newProfileCommand = nullptr;
    Command* m_deleteProfileCommand = nullptr;
};

} // namespace vitrine
