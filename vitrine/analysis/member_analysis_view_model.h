/*
 * Declares the state and commands that the member analysis view binds to. MemberAnalysisViewModel
 * owns a list of MemberItemViewModel objects, one for each referenced member, and picks its
 * sending route from a fixed list of AnalysisModeOption values. Names typed by the user and lines
 * read from the host are kept apart: the name under which the lines were loaded is remembered and
 * compared with the current one, so a source must be read again once its name has been edited.
 * Most display texts are computed on demand and refreshed through the shared computedChanged
 * signal instead of being stored. The overrides supply the base panel with the request, the checks
 * and the messages particular to members.
 */
#pragma once
// The member analysis panel of one session tab: a host source member is read through the
// session's source editor (or over FTP when the editor cannot show it whole), sent with the
// members it refers to to the AI backend, and the answer's generated source goes back to a
// target member by the chosen way, always read back and compared. What both analysis panels do
// alike is its base's (AnalysisPanelViewModel).
//
//   TextField { text: member.sourceMember; onTextEdited: member.sourceMember = text }
//   Button { enabled: !member.isBusy; onClicked: member.readMemberCommand.execute() }
//   PrimaryButton { enabled: member.canAnalyze; onClicked: member.analyzeCommand.execute() }

#include "keel/automation/session_automation.h"
#include "keel/ftp/host_text_reader.h"
#include "keel/ftp/host_text_writer.h"
#include "keel/settings/app_settings.h"
#include "loupe/analysis/member_source_transfer.h"
#include "loupe/analysis/object_name_list_parser.h"
#include "loupe/analysis/program_call_tree.h"
#include "loupe/analysis/qualified_object_name.h"
#include "vitrine/analysis/analysis_panel_view_model.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/object_list_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vitrine {

// Forward declarations are enough here, as this header uses both classes only through pointers.
class AiSettingsViewModel;
class TerminalSessionViewModel;

// One way of sending generated source back, as the mode picker lists it. The texts are read
// anew each time, so that they follow the interface language.
class VITRINE_EXPORT AnalysisModeOption {
public:
    // Takes localisation keys, not finished texts; Name() and Description() look them up on each
    // call.
    AnalysisModeOption(keel::AnalysisMode value, QString nameKey, QString descriptionKey);

    keel::AnalysisMode Value() const { return m_value; }
    const QString& NameKey() const { return m_nameKey; }
    const QString& DescriptionKey() const { return m_descriptionKey; }
    QString Name() const;
    QString Description() const;
    QString ToString() const { return Name(); }

    // Compares the value and both keys. SetSelectedMode finds an option in Modes() by this
    // comparison.
    bool operator==(const AnalysisModeOption&) const = default;

private:
    keel::AnalysisMode m_value;
    QString m_nameKey;
    QString m_descriptionKey;
};

// A member the loaded source refers to: its name can be corrected; once read it holds the
// lines of exactly the name it shows.
class VITRINE_EXPORT MemberItemViewModel : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the member analysis panel.")
    Q_PROPERTY(QString kindLabel READ KindLabel CONSTANT)
    Q_PROPERTY(QString referenceText READ ReferenceText CONSTANT)
    Q_PROPERTY(int lineNumber READ LineNumber CONSTANT)
    BRIDGE_PROPERTY(bool, isSelected, IsSelected, false)
    Q_PROPERTY(QString library READ Library WRITE SetLibrary NOTIFY libraryChanged)
    Q_PROPERTY(QString file READ File WRITE SetFile NOTIFY fileChanged)
    Q_PROPERTY(QString member READ Member WRITE SetMember NOTIFY memberChanged)
    BRIDGE_MESSAGE_PROPERTY(status, Status)
    Q_PROPERTY(QString displayName READ DisplayName NOTIFY nameChanged)
    Q_PROPERTY(QString detailText READ DetailText CONSTANT)
    Q_PROPERTY(bool hasLines READ HasLines NOTIFY linesChanged)

public:
    // Copies what it needs out of the entry and keeps no reference to it, so the entry may go away
    // afterwards.
    explicit MemberItemViewModel(const loupe::ObjectNameEntry& entry, QObject* parent = nullptr);

    const QString& KindLabel() const { return m_kindLabel; }
    const QString& ReferenceText() const { return m_referenceText; }
    qint32 LineNumber() const { return m_lineNumber; }
    const QString& Library() const { return m_library; }
    void SetLibrary(const QString& value);
    const QString& File() const { return m_file; }
    void SetFile(const QString& value);
    const QString& Member() const { return m_member; }
    void SetMember(const QString& value);
    // Unset means that no lines are held for the current name; a set but empty list means the
    // member was read and has no lines. Test HasLines() rather than the list's size to tell the
    // two apart.
    const std::optional<QStringList>& SourceLines() const { return m_sourceLines; }
    // Set by the panel's batch read, with the item's status.
    void SetSourceLines(std::optional<QStringList> lines);
    bool HasLines() const { return m_sourceLines.has_value(); }
    loupe::QualifiedObjectName QualifiedName() const;
    // Shows the normalised name, which can differ from the text in the three edit fields.
    QString DisplayName() const { return QualifiedName().Format(); }
    QString DetailText() const;
    // No lines, the not-loaded status.
    void ResetSource();
    void ShowStatus(const platform::LocalizedMessage& message) { SetStatus(message); }

Q_SIGNALS:
    void libraryChanged();
    void fileChanged();
    void memberChanged();
    // Follows each of the three signals above, so a view of the whole name needs this one alone.
    void nameChanged();
    // Emitted when lines are stored and also on every reset, even if there were none before.
    void linesChanged();

private:
    // This label, the reference text and the line number come from the entry and have no setter.
    // They keep describing the place in the loaded source after the name below has been corrected.
    QString m_kindLabel;
    QString m_referenceText;
    qint32 m_lineNumber;
    // Library, file and member are kept as typed; QualifiedName() normalises them. Assigning one
    // directly instead of through its setter would leave lines of another member in place.
    QString m_library;
    QString m_file;
    QString m_member;
    std::optional<QStringList> m_sourceLines;
};

// Holds the source and target names, the loaded source with its referenced members, and the state
// of the FTP prompts for one terminal session. The properties notified by computedChanged have no
// signal of their own, so a change to the data behind them must reach the view through that shared
// signal. The commands are thin wrappers that call the public methods below.
class VITRINE_EXPORT MemberAnalysisViewModel : public AnalysisPanelViewModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by its panel's descriptor.")
    Q_PROPERTY(int selectedModeIndex READ SelectedModeIndex WRITE SetSelectedModeIndex NOTIFY selectedModeChanged)
    Q_PROPERTY(QVariantList modeOptions READ ModeOptions NOTIFY modeOptionsChanged)
    Q_PROPERTY(QString selectedModeDescription READ SelectedModeDescription NOTIFY selectedModeChanged)
    Q_PROPERTY(QString sourceLibrary READ SourceLibrary WRITE SetSourceLibrary NOTIFY sourceLibraryChanged)
    Q_PROPERTY(QString sourceFile READ SourceFile WRITE SetSourceFile NOTIFY sourceFileChanged)
    Q_PROPERTY(QString sourceMember READ SourceMember WRITE SetSourceMember NOTIFY sourceMemberChanged)
    Q_PROPERTY(QString sourceType READ SourceType WRITE SetSourceType NOTIFY sourceTypeChanged)
    Q_PROPERTY(QString targetLibrary READ TargetLibrary WRITE SetTargetLibrary NOTIFY targetLibraryChanged)
    Q_PROPERTY(QString targetFile READ TargetFile WRITE SetTargetFile NOTIFY targetFileChanged)
    Q_PROPERTY(QString targetMember READ TargetMember WRITE SetTargetMember NOTIFY targetMemberChanged)
    BRIDGE_READONLY_PROPERTY(bool, isConnectHintVisible, IsConnectHintVisible, false)
    BRIDGE_READONLY_PROPERTY(bool, isFtpReadPromptOpen, IsFtpReadPromptOpen, false)
    BRIDGE_READONLY_PROPERTY(bool, isFtpUploadPromptOpen, IsFtpUploadPromptOpen, false)
    BRIDGE_READONLY_MESSAGE_PROPERTY(ftpPromptReason, FtpPromptReason)
    BRIDGE_PROPERTY(QString, ftpUser, FtpUser)
    BRIDGE_PROPERTY(QString, ftpPassword, FtpPassword)
    BRIDGE_READONLY_PROPERTY(bool, isReferenceTreeVisible, IsReferenceTreeVisible, false)
    Q_PROPERTY(QObject* memberItems READ MemberItemsObject CONSTANT)
    Q_PROPERTY(QStringList sourceFileNames READ SourceFileNames CONSTANT)
    Q_PROPERTY(bool hasLoadedSource READ HasLoadedSource NOTIFY computedChanged)
    Q_PROPERTY(bool isLoadedSourceStale READ IsLoadedSourceStale NOTIFY computedChanged)
    Q_PROPERTY(QString sourceStateText READ SourceStateText NOTIFY computedChanged)
    Q_PROPERTY(QString languageText READ LanguageText NOTIFY computedChanged)
    Q_PROPERTY(QString nameCheckText READ NameCheckText NOTIFY computedChanged)
    Q_PROPERTY(bool hasFtpPromptReason READ HasFtpPromptReason NOTIFY ftpPromptReasonChanged)
    Q_PROPERTY(bool hasMemberItems READ HasMemberItems NOTIFY computedChanged)
    Q_PROPERTY(QString memberSummaryText READ MemberSummaryText NOTIFY computedChanged)
    Q_PROPERTY(bool hasReferenceTree READ HasReferenceTree NOTIFY computedChanged)
    Q_PROPERTY(QString referenceTreeSummaryText READ ReferenceTreeSummaryText NOTIFY computedChanged)
    Q_PROPERTY(QString setupCommandsText READ SetupCommandsText NOTIFY computedChanged)
    Q_PROPERTY(QString hintText READ HintText NOTIFY computedChanged)
    BRIDGE_COMMAND(hideConnectHintCommand, HideConnectHintCommand, HideConnectHint())
    BRIDGE_ASYNC_COMMAND(readMemberCommand, ReadMemberCommand, ReadMemberAsync())
    BRIDGE_COMMAND(openFtpReadCommand, OpenFtpReadCommand, OpenFtpRead())
    BRIDGE_COMMAND(cancelFtpReadCommand, CancelFtpReadCommand, CancelFtpRead())
    BRIDGE_ASYNC_COMMAND(readMemberOverFtpCommand, ReadMemberOverFtpCommand, ReadMemberOverFtpAsync())
    BRIDGE_ASYNC_COMMAND(readSelectedMembersCommand, ReadSelectedMembersCommand, ReadSelectedMembersAsync())
    BRIDGE_COMMAND(selectAllMembersCommand, SelectAllMembersCommand, SelectAllMembers(parameter.toBool()))
    BRIDGE_COMMAND(showReferenceTreeCommand, ShowReferenceTreeCommand, ShowReferenceTree())
    BRIDGE_COMMAND(hideReferenceTreeCommand, HideReferenceTreeCommand, HideReferenceTree())
    BRIDGE_ASYNC_COMMAND(saveAndSendCommand, SaveAndSendCommand, SaveAndSendAsync())
    BRIDGE_ASYNC_COMMAND(confirmFtpUploadCommand, ConfirmFtpUploadCommand, ConfirmFtpUploadAsync())
    BRIDGE_COMMAND(cancelFtpUploadCommand, CancelFtpUploadCommand, CancelFtpUpload())

public:
    // Default for the constructor's ftpPort argument; another port has to be passed in when the
    // object is made, as there is no setter.
    static constexpr qint32 DefaultFtpPort = 21;
    static constexpr int MaxGeneratedLineLength = 80;
    // Used when the stored library is empty or invalid, and again when a source name is edited
    // while the target library is empty. A cleared target library therefore fills itself in at the
    // next edit of the source library, file or member.
    static constexpr const char* DefaultLibrary = "BRIDGEAI";
    // Starting value of both file fields, and the fallback when the stored target file is not a
    // valid name. A valid stored file replaces the target's value only, so source and target file
    // can differ until the source file is edited.
    static constexpr const char* DefaultSourceFile = "QRPGLESRC";
    static constexpr const char* DefaultSourceType = "RPGLE";
    static constexpr const char* GeneratedMemberText = "Generated by Bridge";

    // The session and the AI settings form are required (ArgumentNullError). A null backend
    // uses the selector's two default backends (a given one serves both providers); an empty
    // output folder the default; null services their defaults; a null automation the session.
    // ftpPort is where the host's FTP server listens (21 on a real host).
    MemberAnalysisViewModel(TerminalSessionViewModel* session, AiSettingsViewModel* aiSettings,
        std::shared_ptr<loupe::IAnalysisBackend> backend = nullptr, QString outputFolder = QString(),
        std::shared_ptr<SettingsService> settings = nullptr, std::shared_ptr<keel::IHostTextWriter> writer = nullptr,
        keel::ISessionAutomation* automation = nullptr, std::shared_ptr<keel::IHostTextReader> reader = nullptr,
        qint32 ftpPort = DefaultFtpPort, QObject* parent = nullptr);
    ~MemberAnalysisViewModel() override;

    static const QList<AnalysisModeOption>& Modes();
    static const QStringList& SourceFileNames();

    // The returned reference points into the static list and stays valid after the mode changes;
    // it then still denotes the earlier mode. The lookup relies on the index being in range, which
    // SetSelectedModeIndex ensures.
    const AnalysisModeOption& SelectedMode() const { return Modes().at(m_selectedModeIndex); }
    void SetSelectedMode(const AnalysisModeOption& mode);
    int SelectedModeIndex() const { return m_selectedModeIndex; }
    void SetSelectedModeIndex(int index);
    // {value, name, description} per mode.
    QVariantList ModeOptions() const;
    // Read again on selectedModeChanged, which is also emitted when the language changes.
    QString SelectedModeDescription() const { return SelectedMode().Description(); }

    const QString& SourceLibrary() const { return m_sourceLibrary; }
    // Does not touch the target library unless that is empty.
    void SetSourceLibrary(const QString& value);
    const QString& SourceFile() const { return m_sourceFile; }
    // The target file follows.
    void SetSourceFile(const QString& value);
    const QString& SourceMember() const { return m_sourceMember; }
    // The target member follows.
    void SetSourceMember(const QString& value);
    const QString& SourceType() const { return m_sourceType; }
    void SetSourceType(const QString& value);
    const QString& TargetLibrary() const { return m_targetLibrary; }
    // Also calls SaveTargetDefaults, so a change here concerns the stored defaults as well as this
    // panel.
    void SetTargetLibrary(const QString& value);
    const QString& TargetFile() const { return m_targetFile; }
    void SetTargetFile(const QString& value);
    const QString& TargetMember() const { return m_targetMember; }
    // Lasts until the source member changes, which copies the new source member over it.
    void SetTargetMember(const QString& value);

    const TypedListModel<MemberItemViewModel>& MemberItems() const { return m_memberItems; }
    // The same list as MemberItems(), as a plain object for the view. It is a member of the panel,
    // so the pointer is valid only as long as the panel is and must not be deleted.
    QObject* MemberItemsObject() { return &m_memberItems; }
    const QStringList& LoadedSourceLines() const { return m_loadedLines; }
    const std::optional<loupe::ProgramCallNode>& ReferenceTree() const { return m_referenceTree; }

    // Made afresh from the four source fields on each call, normalised. Its formatted text is what
    // the loaded name is compared with.
    loupe::QualifiedObjectName SourceName() const;
    // Takes library, file and member from the target fields but the type from the source.
    loupe::QualifiedObjectName TargetName() const;
    // Judged by the lines alone: a member without any lines counts as not loaded here, unlike a
    // referenced member's item, where an empty list is a result.
    bool HasLoadedSource() const { return !m_loadedLines.isEmpty(); }
    // True when lines were loaded under a name other than the one now in the source fields. The
    // lines are kept in that state, so HasLoadedSource() can be true at the same time and does not
    // prove that they match.
    bool IsLoadedSourceStale() const;
    QString SourceStateText() const;
    QString LanguageText() const;
    platform::LocalizedMessage AnalyzeBlockedMessage() const override;
    QString NameCheckText() const;
    // Follows the message itself, so there is no separate flag to keep in step.
    bool HasFtpPromptReason() const { return !FtpPromptReasonMessage().IsEmpty(); }
    bool HasMemberItems() const { return m_memberItems.Count() > 0; }
    QString MemberSummaryText() const;
    // A tree whose root calls nothing is treated as no tree, since a single node has nothing to
    // show.
    bool HasReferenceTree() const { return m_referenceTree && !m_referenceTree->IsLeaf(); }
    QString ReferenceTreeSummaryText() const;
    QString SetupCommandsText() const;
    QString HintText() const;

    // Assembles the request from the current state without changing it. The checks call it as well
    // as the analysis, so it has to stay free of side effects.
    loupe::SourceAnalysisRequest BuildRequest() const override;
    bool HasInput() const override { return HasLoadedSource(); }

    // Only hides the hint; no setting is written, so nothing here keeps it hidden for later.
    void HideConnectHint() { SetIsConnectHintVisible(false); }

    QCoro::Task<void> ReadMemberAsync();
    void OpenFtpRead();
    void CancelFtpRead();
    QCoro::Task<void> ReadMemberOverFtpAsync();
    QCoro::Task<void> ReadSelectedMembersAsync();
    void SelectAllMembers(bool selected);
    void ShowReferenceTree();
    // Changes visibility alone; the tree stays in m_referenceTree and can be shown again.
    void HideReferenceTree() { SetIsReferenceTreeVisible(false); }
    QCoro::Task<void> SaveAndSendAsync();
    QCoro::Task<void> ConfirmFtpUploadAsync();
    void CancelFtpUpload();
    void Reset() override;
    QString BuildReportText() const override;
    // Writes the session's screen report (a fresh one, or the one kept of the last failed
    // step) to the output folder; the text that tells where, or that it failed.
    QString WriteScreenText(bool fresh);
    // Gives the view the fresh report only; the kept one is for callers in C++ that pass false.
    Q_INVOKABLE QString saveScreenText() { return WriteScreenText(true); }

    // Static and without side effects: gives the normalised text if it is a valid, non-empty name,
    // otherwise the fallback as passed.
    static QString ValidNameOrDefault(const QString& text, const QString& fallback);
    static platform::LocalizedMessage ValidateMemberNames(
        const QString& library, const QString& file, const QString& member);
    static QString RemoveMemberCommandText(const loupe::QualifiedObjectName& name);

Q_SIGNALS:
    void selectedModeChanged();
    // Separate from selectedModeChanged because picking a mode leaves the list as it is, while a
    // change of language alters the texts of both.
    void modeOptionsChanged();
    void sourceLibraryChanged();
    void sourceFileChanged();
    void sourceMemberChanged();
    void sourceTypeChanged();
    void targetLibraryChanged();
    void targetFileChanged();
    void targetMemberChanged();

protected:
    // Inverts the stale check: the base asks whether the input is current. Not const, because the
    // check also shows its finding to the user.
    bool CheckInputCurrent() override { return !CheckLoadedSourceStale(); }
    platform::LocalizedMessage CountBlockedMessage() const override;
    // Validates the request but does not ask for verified AI settings or a current source, which
    // AnalyzeBlockedMessage does in addition. A preview can thus be allowed while the analysis is
    // still blocked.
    platform::LocalizedMessage PreviewBlockedMessage() const override { return BuildRequest().Validate(); }
    platform::LocalizedMessage AnalysisActivity(const loupe::AiSettings& settings) const override;
    void OnAnswer(const loupe::AnalysisAnswer& answer, const loupe::AiSettings& settings) override;
    platform::LocalizedMessage FailureMessage(const platform::LocalizedMessage& classified) const override
    {
        // The base's classified message already suits this panel, so it is passed on unchanged.
        return classified;
    }
    // The normalised target member, which is empty as long as no target member is given.
    QString ResultBaseName() const override { return TargetName().Member(); }
    std::optional<loupe::DocumentExportRequest> DocumentRequest(const loupe::AnalysisAnswer& answer) override;
    std::optional<loupe::ProgramCallNode> DiagramTree() override;

private:
    void OnSourceNameChanged();
    void ShowActivityStep(const platform::LocalizedMessage& step);
    void SetLoadedSource(const QStringList& lines);
    void ClearLoadedSource();
    // A loaded source that no longer matches the names is said on the status line and in the
    // banner; true when it is stale.
    bool CheckLoadedSourceStale();
    bool PrepareFtpRead();
    void RebuildMemberItems();
    void RefreshReferenceTree();
    void ClearAnswerAndMembers();
    void ShowLoadedCounts();
    QCoro::Task<bool> ProbeFtpAsync();
    void OpenFtpUploadPrompt();
    QCoro::Task<void> UploadOverFtpAsync();
    QCoro::Task<void> SendThroughSessionAsync();
    // The name is taken by value on purpose: a coroutine may suspend, and a reference could then
    // outlive the caller's object. The copy lives in the coroutine's own frame.
    QCoro::Task<platform::LocalizedMessage> RemoveMemberAfterFailureAsync(loupe::QualifiedObjectName target);
    bool CheckGeneratedLineLengths(const platform::LocalizedMessage& label);
    void ReportSendOutcome(const QStringList& written, const QStringList& readBack, const char* mismatchKey);
    void SaveTargetDefaults();
    QStringList GeneratedLines() const;
    QString TargetSourceType() const;

    // Not owned: the defaulted destructor leaves it alone, so the session has to outlive this
    // panel. The constructor refuses null, so methods can use it without a check.
    TerminalSessionViewModel* m_session;
    // The host work: the session's editor and FTP.
    loupe::MemberSourceTransfer m_transfer;
    qint32 m_ftpPort;
    // Position in Modes(), not the enum's number. It must stay within the list, as SelectedMode()
    // looks it up directly.
    int m_selectedModeIndex = 0;
    // The seven names below hold the text as typed. Compare or send them through SourceName() and
    // TargetName(), which normalise, never field by field.
    QString m_sourceLibrary;
    QString m_sourceFile;
    QString m_sourceMember;
    QString m_sourceType;
    QString m_targetLibrary;
    QString m_targetFile;
    QString m_targetMember;
    // Empty stands for no loaded source. The lines belong to m_loadedName, so the two have to
    // change together.
    QStringList m_loadedLines;
    // Formatted source name that the lines were loaded under. While it is empty, the stale check
    // is off.
    QString m_loadedName;
    TypedListModel<MemberItemViewModel> m_memberItems{true};
    // Unset means there is no tree; a set tree can still be a single leaf, which
    // HasReferenceTree() reports as none.
    std::optional<loupe::ProgramCallNode> m_referenceTree;
    // False while the constructor puts the stored target names in place, true from its last
    // statement on. It tells that first filling apart from later edits.
    bool m_initialised = false;
};

} // namespace vitrine
