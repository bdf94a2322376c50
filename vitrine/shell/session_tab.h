#pragma once
// One open terminal session together with the tool panels that work on its host. The tab
// gives the session its title and the text of its tab, relays the session's connection
// changes and disposes the session when it closes. The root view model creates tabs
// (MainViewModel::CreateSessionTab) and keeps exactly one of them selected.
//
// The file transfer panel works on the tab's host; the host export panel on its terminal; the
// member analysis panel reads and writes the host's members through the terminal, and exists
// when the tab is given the AI settings form. The library backup panel is given by the root
// view model (SetLibraryBackup). The tool panels of later versions (source generator,
// data-model workspace, agent panel) have no view model yet: their slots are null, and the
// root view model's commands for them do nothing.
//
// Owned by the root view model; DisposeAsync is awaited before the tab is deleted.

#include "vitrine/analysis/member_analysis_view_model.h"
#include "vitrine/backup/library_backup_view_model.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/spool_export/host_export_view_model.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/transfer/file_transfer_view_model.h"
#include "vitrine/vitrine_export.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vitrine {

class VITRINE_EXPORT SessionTab : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view model.")
    Q_PROPERTY(vitrine::TerminalSessionViewModel* terminal READ Terminal CONSTANT)
    // Null without the AI settings form (see above).
    Q_PROPERTY(vitrine::MemberAnalysisViewModel* memberAnalysis READ MemberAnalysis CONSTANT)
    Q_PROPERTY(vitrine::FileTransferViewModel* fileTransfer READ FileTransfer CONSTANT)
    Q_PROPERTY(vitrine::HostExportViewModel* hostExport READ HostExport CONSTANT)
    Q_PROPERTY(QObject* sourceGenerator READ SourceGenerator CONSTANT)
    Q_PROPERTY(vitrine::LibraryBackupViewModel* libraryBackup READ LibraryBackup CONSTANT)
    Q_PROPERTY(QObject* workspace READ Workspace CONSTANT)
    Q_PROPERTY(QObject* agentPanel READ AgentPanel CONSTANT)
    Q_PROPERTY(QString title READ Title WRITE SetTitle NOTIFY titleChanged)
    // The connected host's name, else the title.
    Q_PROPERTY(QString displayName READ DisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(bool isConnected READ IsConnected NOTIFY isConnectedChanged)
    // Set only by the root view model.
    Q_PROPERTY(bool isSelected READ IsSelected WRITE SetIsSelected NOTIFY isSelectedChanged)

public:
    // The tab takes the terminal over (as its child). A null terminal is an ArgumentNullError.
    // The panels keep their preferences in the settings (one of their own on the default
    // file without it); the AI settings form is the one the member analysis panel uses.
    SessionTab(const QString& title, TerminalSessionViewModel* terminal,
        std::shared_ptr<SettingsService> settings = nullptr, AiSettingsViewModel* aiSettings = nullptr,
        QObject* parent = nullptr);
    ~SessionTab() override;

    TerminalSessionViewModel* Terminal() const { return m_terminal; }
    MemberAnalysisViewModel* MemberAnalysis() const { return m_memberAnalysis; }
    FileTransferViewModel* FileTransfer() const { return m_fileTransfer; }
    HostExportViewModel* HostExport() const { return m_hostExport; }
    QObject* SourceGenerator() const { return nullptr; }
    LibraryBackupViewModel* LibraryBackup() const { return m_libraryBackup; }
    // The tab takes the panel over (as its child); set once, before the tab is shown.
    void SetLibraryBackup(LibraryBackupViewModel* panel);
    QObject* Workspace() const { return nullptr; }
    QObject* AgentPanel() const { return nullptr; }

    const QString& Title() const { return m_title; }
    // A plain title stays as it is; a message's follows a language switch.
    void SetTitle(const QString& title);
    void SetTitle(const platform::LocalizedMessage& title);
    QString DisplayName() const;
    bool IsConnected() const { return m_terminal->IsConnected(); }
    bool IsSelected() const { return m_isSelected; }
    void SetIsSelected(bool selected);

    // Stops following the terminal and what its panels run on it, then disposes it (its
    // session and connection). A second call does nothing more.
    QCoro::Task<void> DisposeAsync();

Q_SIGNALS:
    void titleChanged();
    void displayNameChanged();
    void isConnectedChanged();
    void isSelectedChanged();

private:
    void OnTerminalChanged();
    void ApplyTitle(const QString& title);

    TerminalSessionViewModel* m_terminal;
    HostExportViewModel* m_hostExport;
    FileTransferViewModel* m_fileTransfer;
    LibraryBackupViewModel* m_libraryBackup = nullptr;
    MemberAnalysisViewModel* m_memberAnalysis = nullptr;
    QString m_title;
    platform::LocalizedMessage m_titleMessage;
    QString m_shownDisplayName;
    bool m_shownConnected = false;
    bool m_isSelected = false;
    QMetaObject::Connection m_connectedWatch;
    QMetaObject::Connection m_hostWatch;
};

} // namespace vitrine
