#pragma once
// One open terminal session together with the tool panels that work on its host. The tab
// gives the session its title and the text of its tab, relays the session's connection
// changes and disposes the session when it closes. The root view model creates tabs
// (MainViewModel::CreateSessionTab) and keeps exactly one of them selected.
//
// Its panels are those the registry knows to live per tab, each made by its feature's factory
// on the tab's terminal (Part(id)); the named members below are forwards to them, each by its
// panel's id constant. A tab made without a registry has its terminal only.
//
// Owned by the root view model; DisposeAsync is awaited before the tab is deleted.

#include "vitrine/analysis/analysis_panels.h"
#include "vitrine/analysis/member_analysis_view_model.h"
#include "vitrine/backup/library_backup_panel.h"
#include "vitrine/backup/library_backup_view_model.h"
#include "vitrine/generator/source_generator_panel.h"
#include "vitrine/generator/source_generator_view_model.h"
#include "vitrine/spool_export/host_export_panel.h"
#include "vitrine/spool_export/host_export_view_model.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/transfer/file_transfer_panel.h"
#include "vitrine/transfer/file_transfer_view_model.h"
#include "vitrine/vitrine_export.h"
#include "vitrine/workspace/workspace_panel.h"

#include <QCoroTask>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vitrine {

class PanelRegistry;

class VITRINE_EXPORT SessionTab : public ViewModelBase {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view model.")
    // The parts: the terminal, then the per-tab panels' view models (null when not registered).
    BRIDGE_FORWARD_CONSTANT(vitrine::TerminalSessionViewModel*, terminal, Terminal, m_terminal)
    BRIDGE_FORWARD_CONSTANT(vitrine::MemberAnalysisViewModel*, memberAnalysis, MemberAnalysis,
        Part<MemberAnalysisViewModel>(MemberAnalysisPanelId))
    BRIDGE_FORWARD_CONSTANT(
        vitrine::FileTransferViewModel*, fileTransfer, FileTransfer, Part<FileTransferViewModel>(FileTransferPanelId))
    BRIDGE_FORWARD_CONSTANT(
        vitrine::HostExportViewModel*, hostExport, HostExport, Part<HostExportViewModel>(HostExportPanelId))
    BRIDGE_FORWARD_CONSTANT(vitrine::SourceGeneratorViewModel*, sourceGenerator, SourceGenerator,
        Part<SourceGeneratorViewModel>(SourceGeneratorPanelId))
    BRIDGE_FORWARD_CONSTANT(vitrine::LibraryBackupViewModel*, libraryBackup, LibraryBackup,
        Part<LibraryBackupViewModel>(LibraryBackupPanelId))
    BRIDGE_FORWARD_CONSTANT(QObject*, workspace, Workspace, Part<QObject>(WorkspacePanelId))
    BRIDGE_FORWARD_CONSTANT(QObject*, agentPanel, AgentPanel, Part<QObject>(AgentPanelId))
    // Messages, translated where they are shown: the title, and the connected host's name or
    // else the title.
    BRIDGE_FORWARD(platform::LocalizedMessage, title, TitleMessage, titleChanged, m_title)
    Q_PROPERTY(platform::LocalizedMessage displayName READ DisplayNameMessage NOTIFY displayNameChanged)
    Q_PROPERTY(bool isConnected READ IsConnected NOTIFY isConnectedChanged)
    // Set only by the root view model.
    BRIDGE_PROPERTY(bool, isSelected, IsSelected, false)

public:
    // The tab takes the terminal over (as its child) and makes the registry's per-tab panels
    // on it. A null terminal is an ArgumentNullError.
    SessionTab(const QString& title, TerminalSessionViewModel* terminal, PanelRegistry* panels = nullptr,
        QObject* parent = nullptr);
    ~SessionTab() override;

    // The tab's view model of the panel, or null.
    QObject* Part(const QString& id) const { return m_parts.value(id); }
    template <typename T>
    T* Part(const char* id) const
    {
        return qobject_cast<T*>(Part(QString::fromLatin1(id)));
    }
    QString Title() const { return MessageText(m_title); }
    // A plain title stays as it is; a message's follows a language switch.
    void SetTitle(const QString& title) { SetTitle(PlainMessage(title)); }
    void SetTitle(const platform::LocalizedMessage& title);
    platform::LocalizedMessage DisplayNameMessage() const;
    QString DisplayName() const { return MessageText(DisplayNameMessage()); }
    bool IsConnected() const { return m_terminal->IsConnected(); }

    // Stops following the terminal and what its panels run on it (their stops), then disposes
    // it (its session and connection). A second call does nothing more.
    QCoro::Task<void> DisposeAsync();

Q_SIGNALS:
    void titleChanged();
    void displayNameChanged();
    void isConnectedChanged();

private:
    void OnTerminalChanged();

    TerminalSessionViewModel* m_terminal;
    QPointer<PanelRegistry> m_panels;
    QHash<QString, QObject*> m_parts;
    platform::LocalizedMessage m_title;
    platform::LocalizedMessage m_shownDisplayName;
    bool m_shownConnected = false;
    QMetaObject::Connection m_connectedWatch;
    QMetaObject::Connection m_hostWatch;
};

} // namespace vitrine
