#pragma once
// The database panel: signs in to the SQL service of a saved connection profile through the
// request guard, runs one statement at a time through the read-only wrapper, shows the result
// page by page (200 rows a page from a result that holds every row), keeps the last 20
// statements of each profile for this run, and exports the shown result as a workbook or a
// JSON file with every row. One instance for the application; the root view model makes it
// and calls Activate when the panel opens.
//
//   DataAccessPanel { dataAccess: root.dataAccess }      // binds the properties below
//   co_await vm.ExportResultAsync(&file, ledger::ExportFormat::Workbook);
//
// A password never reaches a status, the history or a log; the remembered one lives in the
// secret store under SecretKeyFor(profile) (the database-password prefix and the profile's
// name), and connecting with remember off removes it. A typed password serves the next sign-in
// only: once signed in the form holds none, and on disconnect it shows the remembered one again.
//
// The connection itself is the application's DataConnection (given, or one of its own on the
// guard); this view model is its editor and view, and follows it when another user of it
// connects or disconnects.

#include "keel/settings/connection_profile.h"
#include "keel/settings/profile_store.h"
#include "ledger/data_access_exception.h"
#include "ledger/data_access_guard.h"
#include "ledger/data_connection.h"
#include "ledger/data_source.h"
#include "ledger/read_only_data_source.h"
#include "loupe/ai/secret_store.h"
#include "platform/cancellation.h"
#include "vitrine/settings/profile_list_model.h"
#include "vitrine/toolkit/command.h"
#include "vitrine/toolkit/data_connection_access.h"
#include "vitrine/toolkit/elapsed_time_ticker.h"
#include "vitrine/toolkit/message_leaves.h"
#include "vitrine/toolkit/messages.h"
#include "vitrine/toolkit/query_result_table.h"
#include "vitrine/toolkit/view_model_base.h"
#include "vitrine/vitrine_export.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QHash>
#include <QIODevice>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vitrine {

class VITRINE_EXPORT DataAccessViewModel : public ViewModelBase, public IDataConnectionAccess {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the root view model.")

    Q_PROPERTY(vitrine::ProfileListModel* profiles READ Profiles CONSTANT)
    Q_PROPERTY(
        int selectedProfileIndex READ SelectedProfileIndex WRITE SetSelectedProfileIndex NOTIFY selectedProfileChanged)
    Q_PROPERTY(QString user READ User WRITE SetUser NOTIFY userChanged)
    Q_PROPERTY(QString password READ Password WRITE SetPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool rememberPassword READ RememberPassword WRITE SetRememberPassword NOTIFY rememberPasswordChanged)
    Q_PROPERTY(QString portText READ PortText WRITE SetPortText NOTIFY portTextChanged)
    Q_PROPERTY(QString library READ Library WRITE SetLibrary NOTIFY libraryChanged)
    // 0: the IBM i database through its ODBC driver; 1: the ODBC data source that options names.
    Q_PROPERTY(int providerIndex READ ProviderIndex WRITE SetProviderIndex NOTIFY providerIndexChanged)
    // Further connection settings (KEY=VALUE;...), or the data source of provider 1.
    Q_PROPERTY(QString options READ Options WRITE SetOptions NOTIFY optionsChanged)
    Q_PROPERTY(QString suggestedOptions READ SuggestedOptions NOTIFY suggestedOptionsChanged)
    Q_PROPERTY(QString sql READ Sql WRITE SetSql NOTIFY sqlChanged)
    Q_PROPERTY(QString sqlMessage READ SqlMessage NOTIFY sqlMessageChanged)
    Q_PROPERTY(bool isReadOnlyStatement READ IsReadOnlyStatement NOTIFY isReadOnlyStatementChanged)
    Q_PROPERTY(bool isReadOnlySource READ IsReadOnlySource NOTIFY isReadOnlySourceChanged)
    // What the driver of a read-only connection does not keep of it (empty: it keeps all).
    Q_PROPERTY(QString readOnlyNotice READ ReadOnlyNotice NOTIFY readOnlyNoticeChanged)
    Q_PROPERTY(bool isConnected READ IsConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(bool isBusy READ IsBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool hasMoreRows READ HasMoreRows NOTIFY hasMoreRowsChanged)
    Q_PROPERTY(vitrine::QueryResultTableModel* result READ Result CONSTANT)
    Q_PROPERTY(QStringList history READ History NOTIFY historyChanged)
    // A message, translated where it is shown; the host's own words stay as they are.
    BRIDGE_MESSAGE_PROPERTY(status, Status)
    Q_PROPERTY(QString errorMessage READ ErrorMessage WRITE SetErrorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QString elapsedText READ ElapsedText NOTIFY elapsedTextChanged)
    Q_PROPERTY(QString lastDuration READ LastDuration NOTIFY lastDurationChanged)
    // Computed; they change together.
    Q_PROPERTY(bool canConnect READ CanConnect NOTIFY stateChanged)
    // Why Connect waits, while it does (the profile, the port, the user, the password); empty
    // otherwise.
    Q_PROPERTY(platform::LocalizedMessage connectWaitsFor READ ConnectWaitsFor NOTIFY stateChanged)
    Q_PROPERTY(bool canRun READ CanRun NOTIFY stateChanged)
    Q_PROPERTY(bool canExport READ CanExport NOTIFY stateChanged)
    Q_PROPERTY(bool showWriteWarning READ ShowWriteWarning NOTIFY stateChanged)
    Q_PROPERTY(bool hasSqlMessage READ HasSqlMessage NOTIFY stateChanged)
    Q_PROPERTY(bool hasErrorMessage READ HasErrorMessage NOTIFY stateChanged)
    Q_PROPERTY(bool hasSuggestedOptions READ HasSuggestedOptions NOTIFY stateChanged)
    Q_PROPERTY(bool isIdle READ IsIdle NOTIFY stateChanged)
    Q_PROPERTY(int rowCount READ RowCount NOTIFY stateChanged)
    Q_PROPERTY(QString connectionSummary READ ConnectionSummary NOTIFY stateChanged)
    // The build opens read-only connections only: the panel wears a badge that says so.
    Q_PROPERTY(bool isReadOnlyBuild READ IsReadOnlyBuild CONSTANT)

    Q_PROPERTY(vitrine::AsyncCommand* connectCommand READ ConnectCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* disconnectCommand READ DisconnectCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* runCommand READ RunCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* loadMoreRowsCommand READ LoadMoreRowsCommand CONSTANT)
    Q_PROPERTY(vitrine::AsyncCommand* applySuggestedOptionsCommand READ ApplySuggestedOptionsCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* cancelCommand READ CancelCommand CONSTANT)
    Q_PROPERTY(vitrine::Command* selectHistoryEntryCommand READ SelectHistoryEntryCommand CONSTANT)

public:
    static constexpr qint32 PageRows = 200;
    static constexpr qsizetype HistoryLength = 20;
    static constexpr qint32 DefaultPort = 8471;
    // A stored port that an older form wrote for the host's SQL service; read as the default.
    static constexpr qint32 OldDefaultPort = 8076;
    static constexpr const char* RunningText = "Running SQL";
    static constexpr const char* DisconnectedText = "Disconnected.";
    static constexpr const char* DateTimePattern = "yyyy-MM-dd HH:mm:ss";
    static constexpr const char* DatePattern = "yyyy-MM-dd";
    // A statement up to this long is checked at each change of the text, in well under a
    // millisecond; a longer one off the UI thread, and it cannot run before its check is in.
    static constexpr qsizetype InlineCheckLength = 16 * 1024;
    // The file name the export's save picker suggests, before the format's extension.
    static constexpr const char* ExportBaseName = "SqlResult";

    static constexpr const char* ReadyKey = "DataAccessReady";
    static constexpr const char* NotAvailableKey = "DataAccessNotAvailable";
    static constexpr const char* ConnectingKey = "DataAccessConnecting";
    static constexpr const char* ConnectCancelledKey = "DataAccessConnectCancelled";
    static constexpr const char* ConnectedReadOnlyKey = "DataAccessConnectedReadOnly";
    static constexpr const char* ConnectedWritableKey = "DataAccessConnectedWritable";
    static constexpr const char* ConnectedRollbackKey = "DataAccessConnectedRollback";
    static constexpr const char* ConnectedCheckOnlyKey = "DataAccessConnectedCheckOnly";
    static constexpr const char* QueryDoneKey = "DataAccessQueryDone";
    static constexpr const char* ExecuteDoneKey = "DataAccessExecuteDone";
    static constexpr const char* ExecuteCountKey = "DataAccessExecuteCount";
    static constexpr const char* CancelledKey = "DataAccessCancelled";
    static constexpr const char* ExportingKey = "DataAccessExporting";
    static constexpr const char* ExportProgressKey = "DataAccessExportProgress";
    static constexpr const char* ConnectNeedsProfileKey = "DataAccessConnectNeedsProfile";
    static constexpr const char* ConnectNeedsPortKey = "DataAccessConnectNeedsPort";
    static constexpr const char* ConnectNeedsUserKey = "DataAccessConnectNeedsUser";
    static constexpr const char* ConnectNeedsPasswordKey = "DataAccessConnectNeedsPassword";
    static constexpr const char* ExportDoneKey = "DataAccessExportDone";
    static constexpr const char* ExportTruncatedKey = "DataAccessExportTruncated";
    static constexpr const char* ExportCancelledKey = "DataAccessExportCancelled";
    static constexpr const char* ExportFailedKey = "DataAccessExportFailed";
    static constexpr const char* ExportNoFileKey = "DataAccessExportNoFile";
    static constexpr const char* ExportNotLocalKey = "DataAccessExportNotLocal";
    static constexpr const char* ExportIsFolderKey = "DataAccessExportIsFolder";
    static constexpr const char* NoProfileKey = "DataAccessNoProfile";
    static constexpr const char* ConnectionLineKey = "DataAccessConnectionLine";
    static constexpr const char* DefaultLibraryKey = "DataAccessDefaultLibrary";
    static constexpr const char* ProfileSaveFailedKey = "DataAccessProfileSaveFailed";

    // Absent arguments: a profile store on the default file, the protected secret store on its
    // default file (secrets kept for this run only when that cannot be read), a guard with
    // every switch off, a connection of its own on the guard (given one, the guard is its).
    // Loads the profiles.
    explicit DataAccessViewModel(std::shared_ptr<keel::ProfileStore> profiles = nullptr,
        std::shared_ptr<loupe::ISecretStore> secrets = nullptr,
        std::shared_ptr<ledger::DataAccessGuard> guard = nullptr,
        std::shared_ptr<ledger::DataConnection> connection = nullptr, QObject* parent = nullptr);
    ~DataAccessViewModel() override;

    ProfileListModel* Profiles() const { return m_profiles; }
    const std::optional<keel::ConnectionProfile>& SelectedProfile() const { return m_selectedProfile; }
    void SetSelectedProfile(const std::optional<keel::ConnectionProfile>& profile);
    int SelectedProfileIndex() const;
    void SetSelectedProfileIndex(int index);

    const QString& User() const override { return m_user; }
    void SetUser(const QString& value) override;
    const QString& Password() const override { return m_password; }
    void SetPassword(const QString& value) override;
    bool RememberPassword() const override { return m_rememberPassword; }
    void SetRememberPassword(bool value) override;
    const QString& PortText() const { return m_portText; }
    void SetPortText(const QString& value);
    const QString& Library() const { return m_library; }
    void SetLibrary(const QString& value);
    int ProviderIndex() const { return m_providerIndex; }
    void SetProviderIndex(int value);
    const QString& Options() const { return m_options; }
    void SetOptions(const QString& value);
    const QString& SuggestedOptions() const { return m_suggestedOptions; }
    const QString& Sql() const { return m_sql; }
    void SetSql(const QString& value);
    const QString& SqlMessage() const { return m_sqlMessage; }
    bool IsReadOnlyStatement() const { return m_isReadOnlyStatement; }
    bool IsReadOnlySource() const { return m_isReadOnlySource; }
    const QString& ReadOnlyNotice() const { return m_readOnlyNotice; }
    // The check of the statement text is still running off the UI thread.
    bool IsCheckingSql() const { return m_isCheckingSql; }
    bool IsConnected() const { return m_isConnected; }
    bool IsBusy() const { return m_isBusy; }
    bool HasMoreRows() const { return m_hasMoreRows; }
    QueryResultTableModel* Result() const { return m_result; }
    const QList<QueryResultColumn>& Columns() const { return m_result->Columns(); }
    const QList<QueryResultRow>& Rows() const { return m_result->Rows(); }
    QStringList History() const;
    const QString& ErrorMessage() const override { return m_errorMessage; }
    void SetErrorMessage(const QString& value);
    const QString& ElapsedText() const { return m_elapsedText; }
    const QString& LastDuration() const { return m_lastDuration; }

    bool CanConnect() const override;
    platform::LocalizedMessage ConnectWaitsFor() const;
    bool CanRun() const;
    bool CanExport() const;
    bool ShowWriteWarning() const { return !m_isReadOnlySource && !m_isReadOnlyStatement; }
    bool HasSqlMessage() const { return !m_sqlMessage.isEmpty(); }
    bool HasErrorMessage() const { return !m_errorMessage.isEmpty(); }
    bool HasSuggestedOptions() const { return !m_suggestedOptions.isEmpty(); }
    bool IsIdle() const { return !m_isBusy; }
    int RowCount() const { return m_result->RowCount(); }
    QString ConnectionSummary() const;
    static bool IsReadOnlyBuild();

    const std::shared_ptr<ledger::DataConnection>& Connection() const override { return m_connection; }
    QStringList ProfileNames() const override;
    QString ProfileForHost(const QString& host) const override;
    QStringList ProfileNamesForHost(const QString& host) const override;
    QString SelectedProfileName() const override;
    bool SelectProfile(const QString& name) override;
    QString StatusText() const override { return Status(); }
    // The connection's open source, or null.
    std::shared_ptr<ledger::IDataSource> DataSource() const { return m_connection->DataSource(); }
    // The selected profile's host, or empty when not connected; the trimmed user likewise.
    QString GetConnectionHost() const;
    QString GetConnectionUser() const;

    static QString SecretKeyFor(const keel::ConnectionProfile& profile);
    // Outside 1..65535, or the old default, gives the default port.
    static qint32 NormalizeDataPort(qint32 port);
    // The text of a cell under the current culture: dates by DateTimePattern, bytes as their
    // count, null empty.
    static QString FormatCell(const ledger::DataValue& value);

    // Called when the panel opens: reloads the profiles and says whether data access exists.
    void Activate();
    void ReloadProfiles();
    QCoro::Task<void> ConnectAsync() override;
    QCoro::Task<void> DisconnectAsync();
    QCoro::Task<void> RunAsync();
    QCoro::Task<void> LoadMoreRowsAsync();
    QCoro::Task<void> ApplySuggestedOptionsAsync();
    void Cancel();
    void SelectHistoryEntry(const QString& text);
    // Runs the shown result's statement again and writes every row of it to the target; true
    // when the export was written. The outcome is told in the status.
    QCoro::Task<bool> ExportResultAsync(QIODevice* target, ledger::ExportFormat format);
    // The same into a file, replaced only once the export is complete.
    QCoro::Task<bool> ExportToFileAsync(QString path, ledger::ExportFormat format);
    // For the view's save picker: exports into the chosen file without waiting. A name without
    // a folder lands in `folder`, the one the picker shows; a choice that names no local file
    // is refused in the status, writing nothing.
    Q_INVOKABLE void exportToFile(const QUrl& file, const QUrl& folder, int format);
    // The path the picker's choice names, or empty with the refusal in `refusal`.
    static QString ExportPath(
        const QUrl& file, const QUrl& folder, ledger::ExportFormat format, platform::LocalizedMessage& refusal);
    // Where the save picker starts: the user's documents folder.
    Q_INVOKABLE static QUrl exportFolder();
    Q_INVOKABLE static QString exportFileName(int format);
    // Releases the result and the connection.
    QCoro::Task<void> DisposeAsync();

    AsyncCommand* ConnectCommand();
    AsyncCommand* DisconnectCommand();
    AsyncCommand* RunCommand();
    AsyncCommand* LoadMoreRowsCommand();
    AsyncCommand* ApplySuggestedOptionsCommand();
    Command* CancelCommand();
    Command* SelectHistoryEntryCommand();

Q_SIGNALS:
    void selectedProfileChanged();
    void userChanged();
    void passwordChanged();
    void rememberPasswordChanged();
    void portTextChanged();
    void libraryChanged();
    void providerIndexChanged();
    void optionsChanged();
    void suggestedOptionsChanged();
    void sqlChanged();
    void sqlMessageChanged();
    void isReadOnlyStatementChanged();
    void isReadOnlySourceChanged();
    void readOnlyNoticeChanged();
    void isConnectedChanged();
    void isBusyChanged();
    void hasMoreRowsChanged();
    void historyChanged();
    void errorMessageChanged();
    void elapsedTextChanged();
    void lastDurationChanged();
    void stateChanged();

private:
    static QCoro::Task<void> ExportLater(QPointer<DataAccessViewModel> self, QString path, ledger::ExportFormat format);
    void OnSelectedProfileChanged();
    void OnConnectionChanged();
    void ValidateSql();
    void StartSqlCheck();
    void OnSqlCheckFinished();
    void ApplySqlCheck(const ledger::SqlCheckResult& check);
    void SetReadOnlyNotice(const QString& value);
    keel::ConnectionProfile SaveProfileSettings(const keel::ConnectionProfile& profile);
    ledger::DataAccessRequest BuildRequest(const keel::ConnectionProfile& profile) const;
    // The stored password of the selected profile, or empty.
    QString StoredPassword() const;
    void SelectByName(const QString& name, const keel::ConnectionProfile& fallback);
    QCoro::Task<void> CloseConnectionAsync();
    QCoro::Task<void> ReleaseResultAsync();
    QCoro::Task<void> ReadRowsAsync(platform::CancellationToken token);
    void RememberQuery(const QString& statement);
    void RefreshHistory();
    platform::CancellationToken BeginOperation(const platform::LocalizedMessage& status);
    void EndOperation();
    QString FinishedDuration() const;
    void ReportError(const ledger::DataAccessException& error);
    void SetIsBusy(bool value);
    void SetIsConnected(bool value);
    void SetIsReadOnlySource(bool value);
    void SetHasMoreRows(bool value);
    void SetSuggestedOptions(const QString& value);
    void SetSqlMessage(const QString& value);
    void SetIsReadOnlyStatement(bool value);
    void SetElapsedText(const QString& value);
    void SetLastDuration(const QString& value);
    void NotifyState();
    // Stores a changed value, tells its own signal, then the computed state.
    template <typename T>
    void Update(T& field, const T& value, void (DataAccessViewModel::*signal)())
    {
        if (!SetField(field, value))
            return;
        Q_EMIT(this->*signal)();
        NotifyState();
    }

    std::shared_ptr<keel::ProfileStore> m_store;
    std::shared_ptr<loupe::ISecretStore> m_secrets;
    ProfileListModel* m_profiles;
    QueryResultTableModel* m_result;
    std::optional<keel::ConnectionProfile> m_selectedProfile;
    bool m_suppressProfileLoad = false;

    QString m_user = QStringLiteral("");
    QString m_password = QStringLiteral("");
    bool m_rememberPassword = false;
    QString m_portText = QString::number(DefaultPort);
    QString m_library = QStringLiteral("");
    int m_providerIndex = 0;
    QString m_options = QStringLiteral("");
    QString m_suggestedOptions = QStringLiteral("");
    QString m_sql = QStringLiteral("");
    QString m_sqlMessage = QStringLiteral("");
    bool m_isReadOnlyStatement = true;
    bool m_isReadOnlySource = true;
    QString m_readOnlyNotice = QStringLiteral("");
    // The check of a long statement: the text's generation it was started for, and the
    // generation of the text now.
    QFutureWatcher<ledger::SqlCheckResult>* m_sqlCheck = nullptr;
    quint64 m_sqlGeneration = 0;
    quint64 m_sqlCheckGeneration = 0;
    bool m_isCheckingSql = false;
    bool m_isConnected = false;
    bool m_isBusy = false;
    bool m_hasMoreRows = false;
    QString m_errorMessage = QStringLiteral("");
    QString m_elapsedText = QStringLiteral("");
    QString m_lastDuration = QStringLiteral("");

    std::shared_ptr<ledger::DataConnection> m_connection;
    std::shared_ptr<ledger::IQueryResult> m_lastResult;
    // The statement whose result is shown: what an export runs again.
    QString m_lastStatement;
    std::unique_ptr<platform::CancellationSource> m_operation;
    QElapsedTimer m_operationClock;
    ElapsedTimeTicker m_ticker;
    QHash<QString, QStringList> m_history;
    QStringList m_shownHistory;

    AsyncCommand* m_connectCommand = nullptr;
    AsyncCommand* m_disconnectCommand = nullptr;
    AsyncCommand* m_runCommand = nullptr;
    AsyncCommand* m_loadMoreRowsCommand = nullptr;
    AsyncCommand* m_applySuggestedOptionsCommand = nullptr;
    Command* m_cancelCommand = nullptr;
    Command* m_selectHistoryEntryCommand = nullptr;
};

} // namespace vitrine
