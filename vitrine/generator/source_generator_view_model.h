#pragma once
// The source generator panel of one session tab: reads the fields of a data file on the host
// (over FTP, or through the open SQL data connection when it reaches the same host), lets the
// user choose the fields of the list and of the detail screen and the program generator, and
// generates a display file, a program and, when the generator has one and it is wanted, a
// print file (loupe/generation). Publishing writes the members into the host through the
// tab's terminal session, reads each back, and removes what it wrote when anything goes wrong.
//
//   SourceGeneratorPanel { generator: root.currentSourceGenerator }
//   TextBox { text: generator.library; onTextEdited: generator.library = text }
//   PrimaryButton { enabled: generator.canGenerate; onClicked: generator.generateCommand.execute() }
//
// Names typed into it are upper-cased. The password serves one field load and is emptied after
// it; FTP carries it in clear (the panel says so). The common library, the four source files,
// the companion flag and the generator go into the settings through the application's shared
// settings service. Texts follow a language switch. UI thread only.
//
// Where the pieces live: source_generator_view_model.cpp (fields, settings, field load, layout,
// generation), source_generator_publishing.cpp (publishing and its roll-back).

#include "keel/automation/session_automation.h"
#include "keel/settings/connection_profile.h"
#include "keel/settings/profile_store.h"
#include "loupe/generation/generation_request.h"
#include "loupe/generation/generation_result.h"
#include "loupe/publishing/host_layout_reader.h"
#include "platform/cancellation.h"
#include "vitrine/generator/generation_field_item_view_model.h"
#include "vitrine/generator/generator_option.h"
#include "vitrine/settings/profile_list_model.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/elapsed_time_ticker.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace ledger {
class DataConnection;
}

namespace vitrine {

class VITRINE_EXPORT SourceGeneratorViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the session tab.")

    // The source.
    Q_PROPERTY(vitrine::ProfileListModel* profiles READ Profiles CONSTANT)
    Q_PROPERTY(
        int selectedProfileIndex READ SelectedProfileIndex WRITE SetSelectedProfileIndex NOTIFY selectedProfileChanged)
    Q_PROPERTY(QString user READ User WRITE SetUser NOTIFY userChanged)
    Q_PROPERTY(QString password READ Password WRITE SetPassword NOTIFY passwordChanged)
    // The host's FTP port (21 unless the host serves FTP elsewhere, as a test host does).
    Q_PROPERTY(int ftpPort READ FtpPort WRITE SetFtpPort NOTIFY ftpPortChanged)
    Q_PROPERTY(QString library READ Library WRITE SetLibrary NOTIFY libraryChanged)
    Q_PROPERTY(QString file READ File WRITE SetFile NOTIFY fileChanged)
    Q_PROPERTY(QString recordFormat READ RecordFormat WRITE SetRecordFormat NOTIFY recordFormatChanged)
    // The fields come over FTP, which needs the user and password (and sends it in clear).
    Q_PROPERTY(bool readsOverFtp READ ReadsOverFtp NOTIFY stateChanged)
    Q_PROPERTY(vitrine::ObjectListModel* fieldItems READ FieldItemsModel CONSTANT)

    // The generation.
    Q_PROPERTY(QString programMember READ ProgramMember WRITE SetProgramMember NOTIFY programMemberChanged)
    Q_PROPERTY(
        QString displayFileMember READ DisplayFileMember WRITE SetDisplayFileMember NOTIFY displayFileMemberChanged)
    Q_PROPERTY(QString memberText READ MemberText WRITE SetMemberText NOTIFY memberTextChanged)
    Q_PROPERTY(QStringList generatorLabels READ GeneratorLabels NOTIFY generatorLabelsChanged)
    Q_PROPERTY(int selectedGeneratorIndex READ SelectedGeneratorIndex WRITE SetSelectedGeneratorIndex NOTIFY
            selectedGeneratorChanged)
    Q_PROPERTY(bool includeCompanion READ IncludeCompanion WRITE SetIncludeCompanion NOTIFY includeCompanionChanged)
    Q_PROPERTY(QString companionMember READ CompanionMember WRITE SetCompanionMember NOTIFY companionMemberChanged)
    Q_PROPERTY(bool useCommonLibrary READ UseCommonLibrary WRITE SetUseCommonLibrary NOTIFY useCommonLibraryChanged)
    Q_PROPERTY(QString commonLibrary READ CommonLibrary WRITE SetCommonLibrary NOTIFY commonLibraryChanged)
    Q_PROPERTY(
        QString displayFileLibrary READ DisplayFileLibrary WRITE SetDisplayFileLibrary NOTIFY displayFileLibraryChanged)
    Q_PROPERTY(QString programLibrary READ ProgramLibrary WRITE SetProgramLibrary NOTIFY programLibraryChanged)
    Q_PROPERTY(QString companionLibrary READ CompanionLibrary WRITE SetCompanionLibrary NOTIFY companionLibraryChanged)
    Q_PROPERTY(QString extraLibrary READ ExtraLibrary WRITE SetExtraLibrary NOTIFY extraLibraryChanged)
    Q_PROPERTY(QString displayFileSourceFile READ DisplayFileSourceFile WRITE SetDisplayFileSourceFile NOTIFY
            displayFileSourceFileChanged)
    Q_PROPERTY(
        QString programSourceFile READ ProgramSourceFile WRITE SetProgramSourceFile NOTIFY programSourceFileChanged)
    Q_PROPERTY(QString companionSourceFile READ CompanionSourceFile WRITE SetCompanionSourceFile NOTIFY
            companionSourceFileChanged)
    Q_PROPERTY(QString extraSourceFile READ ExtraSourceFile WRITE SetExtraSourceFile NOTIFY extraSourceFileChanged)

    // What the panel does and did.
    Q_PROPERTY(QString host READ Host NOTIFY hostChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(QString status READ Status NOTIFY statusChanged)
    Q_PROPERTY(QString elapsedText READ ElapsedText NOTIFY elapsedTextChanged)
    Q_PROPERTY(QString selectedMemberKindText READ SelectedMemberKindText NOTIFY selectedMemberChanged)
    Q_PROPERTY(QString selectedMemberName READ SelectedMemberName NOTIFY selectedMemberChanged)
    Q_PROPERTY(bool hasSelectedMember READ HasSelectedMember NOTIFY selectedMemberChanged)
    Q_PROPERTY(QString resultMessage READ ResultMessage NOTIFY resultChanged)
    Q_PROPERTY(bool resultIsError READ ResultIsError NOTIFY resultChanged)
    Q_PROPERTY(bool hasResultMessage READ HasResultMessage NOTIFY resultChanged)
    Q_PROPERTY(QString errorDetail READ ErrorDetail NOTIFY errorDetailChanged)
    Q_PROPERTY(bool hasErrorDetail READ HasErrorDetail NOTIFY errorDetailChanged)
    Q_PROPERTY(QString displayFileText READ DisplayFileText NOTIFY generatedChanged)
    Q_PROPERTY(QString programText READ ProgramText NOTIFY generatedChanged)
    Q_PROPERTY(QString companionText READ CompanionText NOTIFY generatedChanged)
    Q_PROPERTY(bool hasGeneratedSource READ HasGeneratedSource NOTIFY generatedChanged)
    Q_PROPERTY(bool hasCompanionText READ HasCompanionText NOTIFY generatedChanged)

    // What may start.
    Q_PROPERTY(bool canLoadFields READ CanLoadFields NOTIFY stateChanged)
    Q_PROPERTY(bool generatorSupportsCompanion READ GeneratorSupportsCompanion NOTIFY stateChanged)
    Q_PROPERTY(bool wantsCompanion READ WantsCompanion NOTIFY stateChanged)
    Q_PROPERTY(bool canGenerate READ CanGenerate NOTIFY stateChanged)
    Q_PROPERTY(bool canPublish READ CanPublish NOTIFY stateChanged)
    Q_PROPERTY(bool hasFields READ HasFields NOTIFY stateChanged)

    Q_PROPERTY(vitrine::AsyncCommand* loadFieldsCommand READ LoadFieldsCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* autoSelectFieldsCommand READ AutoSelectFieldsCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* generateCommand READ GenerateCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* publishCommand READ PublishCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* cancelCommand READ CancelCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* clearResultCommand READ ClearResultCommand CONSTANT)

public:
    // The defaults where the settings hold nothing.
    static constexpr const char* DefaultLibrary = "GENSRCLB";
    static constexpr const char* DefaultDdsSourceFile = "QDDSSRC";
    static constexpr const char* DefaultExtraSourceFile = "QCLSRC";
    // Ends the companion member named after a program member shorter than 10.
    static constexpr char16_t CompanionSuffix = u'P';
    static constexpr qint32 DefaultFtpPort = 21;
    // The list line starts at column 11 and fields stand two apart; the detail screen takes
    // rows 8 to 20.
    static constexpr qint32 FirstListColumn = 11;
    static constexpr qint32 LastScreenColumn = 80;
    static constexpr qint32 FieldGap = 2;
    static constexpr qint32 FirstDetailRow = 8;
    static constexpr qint32 LastDetailRow = 20;
    // Between generation issues; around the conjunction of a list of names; before each
    // roll-back failure in the detail.
    static constexpr char16_t IssueSeparator = u'\n';
    static constexpr char16_t NameSeparator = u' ';
    static constexpr const char* RollBackSeparator = "\n\n--- ";

    // clang-format off
    static constexpr const char* InitialStatusKey       = "Generator.InitialStatus";
    static constexpr const char* ProfileRequiredKey     = "Generator.ProfileRequired";
    static constexpr const char* UserRequiredKey        = "Generator.UserRequired";
    static constexpr const char* PasswordRequiredKey    = "Generator.PasswordRequired";
    static constexpr const char* ReadingFieldsKey       = "Generator.ReadingFields";    // {0} library, {1} file
    static constexpr const char* NoFieldsKey            = "Generator.NoFields";         // {0} library, {1} file
    static constexpr const char* DefaultDescriptionKey  = "Generator.DefaultDescription"; // {0} file
    static constexpr const char* FieldsLoadedKey        = "Generator.FieldsLoaded";     // {0} fields, {1} key fields
    static constexpr const char* KeyWarningKey          = "Generator.KeyWarning";       // {0} library, {1} file
    static constexpr const char* ReadCancelledKey       = "Generator.ReadCancelled";
    static constexpr const char* ReadFailedKey          = "Generator.ReadFailed";       // {0} why
    static constexpr const char* NoCompanionKey         = "Generator.NoCompanion";
    static constexpr const char* GeneratedKey           = "Generator.Generated";
    static constexpr const char* SummaryKey             = "Generator.Summary";          // {0}, {1}: display file, lines; {2}, {3}: program
    static constexpr const char* SummaryCompanionKey    = "Generator.SummaryCompanion"; // ... {4}, {5}: companion
    static constexpr const char* SettingsSaveFailedKey  = "SettingsSaveFailed";         // {0} why
    static constexpr const char* PasswordInClearKey     = "Generator.PasswordInClear";
    // Publishing.
    static constexpr const char* GenerateFirstKey       = "Generator.GenerateFirst";
    static constexpr const char* CheckingKey            = "Generator.Checking";         // {0} member
    static constexpr const char* OneExistsKey           = "Generator.OneExists";        // {0} member
    static constexpr const char* SeveralExistKey        = "Generator.SeveralExist";     // {0} members
    static constexpr const char* WritingKey             = "Generator.Writing";          // {0} member
    static constexpr const char* ReadBackDiffersKey     = "Generator.ReadBackDiffers";  // {0} member, {1} difference
    static constexpr const char* PublishedKey           = "Generator.Published";        // {0} members, {1} library
    static constexpr const char* TextFittedKey          = "Generator.TextFitted";       // {0} member, {1} text, {2} command length
    static constexpr const char* PublishFailedKey       = "Generator.PublishFailed";    // {0} why
    static constexpr const char* RemoveFailedKey        = "Generator.RemoveFailed";     // {0} member, {1} why, {2} command
    static constexpr const char* RemoveRefusedKey       = "Generator.RemoveRefused";
    static constexpr const char* SessionEndedKey        = "Generator.SessionEnded";      // {0} member
    static constexpr const char* SessionEndedShortKey   = "Generator.SessionEndedShort";
    static constexpr const char* RemovedAgainKey        = "Generator.RemovedAgain";      // {0} members
    static constexpr const char* LeftOnHostKey          = "Generator.LeftOnHost";        // {0} members
    static constexpr const char* CreatedLeftKey         = "Generator.CreatedLeft";       // {0} libraries and files
    static constexpr const char* ConjunctionKey         = "Generator.And";
    static constexpr const char* CancelledKey           = "Generator.PublishCancelled";
    static constexpr const char* CancelledRemovedKey    = "Generator.PublishCancelledRemoved"; // {0} members
    static constexpr const char* CancelledLeftKey       = "Generator.PublishCancelledLeft";    // {0} members
    // clang-format on

    // The generators the panel offers, by kind, with the key of each one's name.
    static QString GeneratorNameKey(loupe::GenerationOption kind);
    // Display file, program, companion.
    static QString MemberKindKey(loupe::GeneratedMemberKind kind);

    // Gives the SQL layout reader for a host, or null when the FTP reader is to be used.
    using SqlReaderFactory = std::function<std::shared_ptr<loupe::IHostLayoutReader>(const QString& host)>;
    // The SQL reader over the application's data connection, only when that reaches the host
    // asked for; null otherwise, and for a null connection.
    static SqlReaderFactory SqlReaderFor(std::shared_ptr<ledger::DataConnection> connection);

    // A null session is an ArgumentNullError. Without a profile store: one on the default file;
    // without settings: a settings service on the default file; without a reader: an
    // FtpLayoutReader; without a factory: always FTP; without an automation: the session's.
    explicit SourceGeneratorViewModel(TerminalSessionViewModel* session,
        std::shared_ptr<keel::ProfileStore> profiles = nullptr, std::shared_ptr<SettingsService> settings = nullptr,
        std::shared_ptr<loupe::IHostLayoutReader> reader = nullptr, SqlReaderFactory createSqlReader = {},
        keel::ISessionAutomation* automation = nullptr, QObject* parent = nullptr);
    ~SourceGeneratorViewModel() override;

    // The FTP port of the field loads: 21 unless set; outside 1 to 65535 it stays as it was.
    qint32 FtpPort() const { return m_ftpPort; }
    void SetFtpPort(qint32 port);

    const QList<GeneratorOption>& Generators() const { return m_generators; }
    QStringList GeneratorLabels() const;
    ProfileListModel* Profiles() const { return m_profiles; }
    const std::optional<keel::ConnectionProfile>& SelectedProfile() const { return m_selectedProfile; }
    void SetSelectedProfile(const std::optional<keel::ConnectionProfile>& profile);
    int SelectedProfileIndex() const;
    void SetSelectedProfileIndex(int index);
    // Reads the profile store again; keeps the chosen profile, else takes the tab's own (its
    // host and user), else the first.
    Q_INVOKABLE void RefreshProfiles();

    const QString& User() const { return m_user; }
    void SetUser(const QString& user);
    const QString& Password() const { return m_password; }
    void SetPassword(const QString& password);
    const QString& Library() const { return m_library; }
    void SetLibrary(const QString& library);
    const QString& File() const { return m_file; }
    void SetFile(const QString& file);
    const QString& RecordFormat() const { return m_recordFormat; }
    void SetRecordFormat(const QString& format);
    const QString& ProgramMember() const { return m_programMember; }
    void SetProgramMember(const QString& member);
    const QString& DisplayFileMember() const { return m_displayFileMember; }
    void SetDisplayFileMember(const QString& member);
    const QString& MemberText() const { return m_memberText; }
    void SetMemberText(const QString& text);
    bool IncludeCompanion() const { return m_includeCompanion; }
    void SetIncludeCompanion(bool include);
    const QString& CompanionMember() const { return m_companionMember; }
    void SetCompanionMember(const QString& member);
    bool UseCommonLibrary() const { return m_useCommonLibrary; }
    void SetUseCommonLibrary(bool use);
    const QString& CommonLibrary() const { return m_commonLibrary; }
    void SetCommonLibrary(const QString& library);
    const QString& DisplayFileLibrary() const { return m_displayFileLibrary; }
    void SetDisplayFileLibrary(const QString& library);
    const QString& ProgramLibrary() const { return m_programLibrary; }
    void SetProgramLibrary(const QString& library);
    const QString& CompanionLibrary() const { return m_companionLibrary; }
    void SetCompanionLibrary(const QString& library);
    const QString& ExtraLibrary() const { return m_extraLibrary; }
    void SetExtraLibrary(const QString& library);
    const QString& DisplayFileSourceFile() const { return m_displayFileSourceFile; }
    void SetDisplayFileSourceFile(const QString& file);
    const QString& ProgramSourceFile() const { return m_programSourceFile; }
    void SetProgramSourceFile(const QString& file);
    const QString& CompanionSourceFile() const { return m_companionSourceFile; }
    void SetCompanionSourceFile(const QString& file);
    const QString& ExtraSourceFile() const { return m_extraSourceFile; }
    void SetExtraSourceFile(const QString& file);
    const std::optional<GeneratorOption>& SelectedGenerator() const { return m_selectedGenerator; }
    void SetSelectedGenerator(const std::optional<GeneratorOption>& option);
    int SelectedGeneratorIndex() const;
    void SetSelectedGeneratorIndex(int index);

    const QString& Host() const { return m_host; }
    void SetHost(const QString& host);
    bool IsBusy() const { return m_isBusy; }
    const QString& Status() const { return m_status.text; }
    const QString& ElapsedText() const { return m_elapsedText; }
    const QString& SelectedMemberKindText() const { return m_selectedMemberKind.text; }
    const QString& SelectedMemberName() const { return m_selectedMemberName; }
    bool HasSelectedMember() const { return !SelectedMemberKindText().isEmpty(); }
    const QString& ResultMessage() const { return m_result.text; }
    bool ResultIsError() const { return m_resultIsError; }
    bool HasResultMessage() const { return !ResultMessage().isEmpty(); }
    const QString& ErrorDetail() const { return m_errorDetail.text; }
    bool HasErrorDetail() const { return !m_errorDetail.text.isEmpty(); }
    const QString& DisplayFileText() const { return m_displayFileText; }
    const QString& ProgramText() const { return m_programText; }
    const QString& CompanionText() const { return m_companionText; }
    bool HasGeneratedSource() const { return !m_displayFileText.isEmpty() || !m_programText.isEmpty(); }
    bool HasCompanionText() const { return !m_companionText.isEmpty(); }
    // The last successful generation, or none.
    const std::optional<loupe::GenerationResult>& GenerationResult() const { return m_generation; }

    TypedListModel<GenerationFieldItemViewModel>* FieldItems() const { return m_fieldItems; }
    ObjectListModel* FieldItemsModel() const { return m_fieldItems; }

    bool CanLoadFields() const;
    bool GeneratorSupportsCompanion() const;
    bool WantsCompanion() const;
    bool CanGenerate() const;
    bool CanPublish() const;
    bool HasFields() const { return m_fieldItems->Count() > 0; }
    // No SQL reader reaches the selected profile's host.
    bool ReadsOverFtp() const;
    // The common library when it is used, else the display file's, normalised.
    QString EffectiveDisplayFileLibrary() const;

    QCoro::Task<void> LoadFieldsAsync();
    void AutoSelectFields();
    void Generate();
    // The request of the current inputs; none (and the problem shown) when it is not valid.
    std::optional<loupe::GenerationRequest> BuildRequest();
    QCoro::Task<void> PublishAsync();
    void Cancel();
    // Cancels what runs and waits (a bounded time) until it has ended: a publish drives the
    // session, which must not go before it.
    QCoro::Task<void> StopAsync();
    void ClearResult();
    void ClearGenerated();

    AsyncCommand* LoadFieldsCommand();
    Command* AutoSelectFieldsCommand();
    Command* GenerateCommand();
    AsyncCommand* PublishCommand();
    Command* CancelCommand();
    Command* ClearResultCommand();

Q_SIGNALS:
    void selectedProfileChanged();
    void userChanged();
    void passwordChanged();
    void ftpPortChanged();
    void libraryChanged();
    void fileChanged();
    void recordFormatChanged();
    void programMemberChanged();
    void displayFileMemberChanged();
    void memberTextChanged();
    void generatorLabelsChanged();
    void selectedGeneratorChanged();
    void includeCompanionChanged();
    void companionMemberChanged();
    void useCommonLibraryChanged();
    void commonLibraryChanged();
    void displayFileLibraryChanged();
    void programLibraryChanged();
    void companionLibraryChanged();
    void extraLibraryChanged();
    void displayFileSourceFileChanged();
    void programSourceFileChanged();
    void companionSourceFileChanged();
    void extraSourceFileChanged();
    void hostChanged();
    void isBusyChanged();
    void statusChanged();
    void elapsedTextChanged();
    void selectedMemberChanged();
    void resultChanged();
    void errorDetailChanged();
    void generatedChanged();
    void stateChanged();

private:
    // A shown text and how to say it again after a language switch.
    struct Shown {
        std::function<QString()> render;
        QString text;
    };
    static Shown Say(std::function<QString()> render);
    static Shown Say(const platform::LocalizedMessage& message);

    void SetStatus(Shown status);
    void SetResult(Shown message, bool isError);
    void SetErrorDetail(const QString& detail);
    // A detail that is said again in the new language after a switch, like the result.
    void SetErrorDetail(Shown detail);
    void AppendErrorDetail(std::function<QString()> render);
    void SetIsBusy(bool busy);
    void RaiseStateChanged() { Q_EMIT stateChanged(); }
    void OnProgramMemberChanged();
    void OnSelectedGeneratorChanged();
    void ApplyCommonLibrary();
    // Drops the loaded fields and what came of them once the library or file names another.
    void ForgetOtherFile();
    std::optional<keel::ConnectionProfile> TabProfile(const QList<keel::ConnectionProfile>& profiles) const;
    void ApplyTableSelection(const QString& library, const QString& file, const QString& description);
    void LoadSettings();
    void SaveSettings();
    std::shared_ptr<loupe::IHostLayoutReader> ChooseReader() const;
    QCoro::Task<loupe::LayoutReadResult> ReadFieldsAsync(std::shared_ptr<loupe::IHostLayoutReader> reader,
        QString library, QString file, platform::CancellationToken token);
    std::unique_ptr<platform::CancellationSource> BeginOperation();
    void EndOperation();
    void ShowSelectedMember(const loupe::GeneratedMember* member);
    // The tab's session is gone or no longer connected.
    bool SessionGone() const;
    // The shown names joined by the conjunction: "A and B and C".
    static QString JoinNames(const QStringList& names);
    static QString ShownName(const loupe::GeneratedMember& member);
    QCoro::Task<QStringList> FindExistingMembersAsync(
        QList<loupe::GeneratedMember> members, platform::CancellationToken token);
    // Removes the written members again, in the order written; the names removed.
    QCoro::Task<QStringList> RollBackAsync(QList<loupe::GeneratedMember> written);
    // An upper-case copy of the text.
    static QString UpperCase(const QString& text);

    QPointer<TerminalSessionViewModel> m_session;
    keel::ISessionAutomation* m_automation;
    std::shared_ptr<keel::ProfileStore> m_profileStore;
    std::shared_ptr<SettingsService> m_settings;
    std::shared_ptr<loupe::IHostLayoutReader> m_reader;
    SqlReaderFactory m_createSqlReader;
    qint32 m_ftpPort = DefaultFtpPort;
    ElapsedTimeTicker m_ticker;
    bool m_loading = false;

    QList<GeneratorOption> m_generators;
    ProfileListModel* m_profiles;
    TypedListModel<GenerationFieldItemViewModel>* m_fieldItems;
    std::optional<keel::ConnectionProfile> m_selectedProfile;
    std::optional<GeneratorOption> m_selectedGenerator;
    QString m_user;
    QString m_password;
    QString m_library;
    QString m_file;
    QString m_recordFormat;
    QString m_programMember;
    QString m_displayFileMember;
    QString m_memberText;
    // The member text is the loaded file's own, not the user's.
    bool m_memberTextFromFile = false;
    // The names the fields were read from (normalised), empty without fields.
    QString m_loadedLibrary;
    QString m_loadedFile;
    bool m_includeCompanion = true;
    QString m_companionMember;
    // The companion member was named after the program member, not by the user.
    bool m_companionFollowsProgram = false;
    bool m_useCommonLibrary = true;
    QString m_commonLibrary;
    QString m_displayFileLibrary;
    QString m_programLibrary;
    QString m_companionLibrary;
    QString m_extraLibrary;
    QString m_displayFileSourceFile;
    QString m_programSourceFile;
    QString m_companionSourceFile;
    QString m_extraSourceFile;

    QString m_host;
    bool m_isBusy = false;
    Shown m_status;
    QString m_elapsedText;
    Shown m_selectedMemberKind;
    QString m_selectedMemberName;
    Shown m_result;
    bool m_resultIsError = false;
    Shown m_errorDetail;
    QString m_displayFileText;
    QString m_programText;
    QString m_companionText;
    std::optional<loupe::GenerationResult> m_generation;
    QString m_fieldWarning;
    std::unique_ptr<platform::CancellationSource> m_cancellation;

    AsyncCommand* m_loadFieldsCommand = nullptr;
    Command* m_autoSelectFieldsCommand = nullptr;
    Command* m_generateCommand = nullptr;
    AsyncCommand* m_publishCommand = nullptr;
    Command* m_cancelCommand = nullptr;
    Command* m_clearResultCommand = nullptr;
};

} // namespace vitrine
