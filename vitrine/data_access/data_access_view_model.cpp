/*
 * Runs the SQL panel: it signs in with a saved profile, checks and runs a statement, pages its
 * rows into a table model and exports them to a file. Connecting, running, paging and exporting
 * are coroutines that share one cancellation source, clock and busy flag, set by BeginOperation
 * and cleared by EndOperation. The connection may be shared, so OnConnectionChanged brings the
 * panel's state in line with it whoever opened or closed it. The view model can be destroyed while
 * a coroutine waits, so after a wait the coroutines test a QPointer to it before they touch
 * members.
 */
#include "vitrine/data_access/data_access_view_model.h"

#include "ledger/data_feature_switches.h"
#include "ledger/data_provider_kind.h"
#include "ledger/read_only_sql_check.h"
#include "loupe/ai/protected_secret_store.h"
#include "platform/async.h"
#include "platform/atomic_file.h"
#include "platform/decimal.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "vitrine/settings/memory_secret_store.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFuture>
#include <QLocale>
#include <QPointer>
#include <QPromise>
#include <QStandardPaths>
#include <QThreadPool>

#include <chrono>

namespace vitrine {
namespace {

// The column's values are numbers: the grid sorts them by value.
bool IsNumericColumn(const ledger::DataColumn& column)
{
    static const QStringList numericTypes{QStringLiteral("DECIMAL"), QStringLiteral("DEC"), QStringLiteral("NUMERIC"),
        QStringLiteral("INTEGER"), QStringLiteral("INT"), QStringLiteral("SMALLINT"), QStringLiteral("BIGINT"),
        QStringLiteral("TINYINT"), QStringLiteral("REAL"), QStringLiteral("FLOAT"), QStringLiteral("DOUBLE"),
        QStringLiteral("DECFLOAT")};
    // Cuts the type name at the first blank and then at the first parenthesis, so "decimal(9,2)"
    // is looked up as DECIMAL and "DOUBLE PRECISION" as DOUBLE.
    const QString first
        = platform::ToUpperInvariant(column.TypeName().trimmed()).section(u' ', 0, 0).section(u'(', 0, 0);
    return numericTypes.contains(first);
}

std::shared_ptr<loupe::ISecretStore> DefaultSecretStore()
{
    try {
        return std::make_shared<loupe::ProtectedSecretStore>();
    } catch (const platform::IoError&) {
        // The file is there but cannot be read: remember for this run only, write nothing.
        return std::make_shared<MemorySecretStore>();
    }
}

} // namespace

// The picker's export, started without waiting; the view model may go meanwhile.
QCoro::Task<void> DataAccessViewModel::ExportLater(
    QPointer<DataAccessViewModel> self, QString path, ledger::ExportFormat format)
{
    // The parameters are taken by value because they must live in the coroutine's frame;
    // references to the caller's locals would dangle after the first wait.
    if (self)
        co_await self->ExportToFileAsync(path, format);
}

// A store or secret store not passed in is replaced by a default one. The guard is used only when
// no connection is given, and without either the new connection gets a guard with no feature
// switched on.
DataAccessViewModel::DataAccessViewModel(std::shared_ptr<keel::ProfileStore> profiles,
    std::shared_ptr<loupe::ISecretStore> secrets, std::shared_ptr<ledger::DataAccessGuard> guard,
    std::shared_ptr<ledger::DataConnection> connection, QObject* parent)
    : ViewModelBase(parent)
    , m_store(profiles ? std::move(profiles) : std::make_shared<keel::ProfileStore>())
    , m_secrets(secrets ? std::move(secrets) : DefaultSecretStore())
    , m_profiles(new ProfileListModel(this))
    , m_result(new QueryResultTableModel(this))
    , m_ticker([this](const QString& text) { SetElapsedText(text); })
{
    m_status = PanelMessage(QString::fromLatin1(ReadyKey));
    connect(m_result, &QueryResultTableModel::rowCountChanged, this, &DataAccessViewModel::NotifyState);
    connect(m_result, &QueryResultTableModel::columnsChanged, this, &DataAccessViewModel::NotifyState);
    // What an export said is about the statement that gave it: it goes once the text changes.
    auto* leaves = new MessageLeaves(
        this, [this] { return StatusMessage(); }, [this] { SetStatus(platform::LocalizedMessage::Empty()); });
    leaves->About({QString::fromLatin1(ExportDoneKey), QString::fromLatin1(ExportTruncatedKey)}, this,
        &DataAccessViewModel::sqlChanged);
    // One watcher serves the background checks of long statements one after the other;
    // StartSqlCheck gives it a new future each time.
    m_sqlCheck = new QFutureWatcher<ledger::SqlCheckResult>(this);
    connect(m_sqlCheck, &QFutureWatcherBase::finished, this, &DataAccessViewModel::OnSqlCheckFinished);
    if (!connection) {
        connection = std::make_shared<ledger::DataConnection>(
            guard ? std::move(guard) : std::make_shared<ledger::DataAccessGuard>(ledger::DataFeatureSwitches::None()));
    }
    // Set before the two calls below: OnConnectionChanged reads it, and so does ValidateSql, which
    // that call can reach. Calling the handler by hand picks up a connection that was already open
    // and so sends no signal.
    m_connection = std::move(connection);
    connect(m_connection.get(), &ledger::DataConnection::changed, this, &DataAccessViewModel::OnConnectionChanged);
    ReloadProfiles();
    OnConnectionChanged();
}

// The conversion to the base needs the full class, which is known here; a caller can do with
// forward declarations. Null stays null.
IDataConnectionAccess* DataConnectionAccessOf(DataAccessViewModel* dataAccess)
{
    return dataAccess;
}

// Asks a running operation to stop. Its coroutine may resume after this object is gone, finds its
// QPointer null and leaves the members alone.
DataAccessViewModel::~DataAccessViewModel()
{
    if (m_operation)
        m_operation->Cancel();
}

// --- Profiles --------------------------------------------------------------------------------

void DataAccessViewModel::ReloadProfiles()
{
    m_profiles->Reset(m_store->LoadAll());
    // An existing selection is kept as it was, even when its stored record has changed; with none,
    // the first profile is selected and loaded into the form.
    if (!m_selectedProfile)
        SetSelectedProfile(m_profiles->Count() > 0 ? std::optional(m_profiles->At(0)) : std::nullopt);
    else
        Q_EMIT selectedProfileChanged(); // its row may have moved
}

// Compares by value, so a profile whose fields changed counts as a new selection even under the
// same name. The signal goes out before the form is loaded from the profile.
void DataAccessViewModel::SetSelectedProfile(const std::optional<keel::ConnectionProfile>& profile)
{
    if (m_selectedProfile == profile)
        return;
    m_selectedProfile = profile;
    Q_EMIT selectedProfileChanged();
    OnSelectedProfileChanged();
    NotifyState();
}

int DataAccessViewModel::SelectedProfileIndex() const
{
    return m_selectedProfile ? m_profiles->IndexOf(*m_selectedProfile) : -1;
}

// An index outside the list is ignored, including the -1 a combo box reports when it has no
// current row, so the selection cannot be cleared this way.
void DataAccessViewModel::SetSelectedProfileIndex(int index)
{
    if (index < 0 || index >= m_profiles->Count())
        return;
    SetSelectedProfile(m_profiles->At(index));
}

void DataAccessViewModel::OnSelectedProfileChanged()
{
    // SaveProfileSettings raises the flag while it selects the saved copy again; without it the
    // stored values would replace the user name and password just typed for this sign-in.
    if (!m_selectedProfile || m_suppressProfileLoad)
        return;
    const keel::ConnectionProfile& profile = *m_selectedProfile;
    // The form's text is kept empty rather than null.
    SetUser(profile.UserName().isNull() ? QStringLiteral("") : profile.UserName());
    // The password comes from the secret store and not from the profile; the tick for remembering
    // it follows from whether one was found.
    SetPassword(m_secrets->Get(SecretKeyFor(profile)).value_or(QStringLiteral("")));
    SetRememberPassword(!m_password.isEmpty());
    m_suppressProfileLoad = true;
    SetPortText(QString::number(NormalizeDataPort(profile.DatabasePort())));
    SetLibrary(profile.DatabaseLibrary());
    SetProviderIndex(int(ledger::ParseDataProviderKind(profile.DatabaseKind())));
    SetOptions(profile.DatabaseExtra());
    m_suppressProfileLoad = false;
    RefreshHistory();
}

QStringList DataAccessViewModel::ProfileNames() const
{
    QStringList names;
    for (const keel::ConnectionProfile& profile : m_profiles->Profiles())
        names.append(profile.Name());
    return names;
}

QString DataAccessViewModel::ProfileForHost(const QString& host) const
{
    const QStringList names = ProfileNamesForHost(host);
    return names.isEmpty() ? QString() : names.first();
}

// Compares the hosts trimmed and without regard to case, so " HOST1 " finds a profile for "host1".
// A blank host matches nothing; otherwise it would find each profile that has no host.
QStringList DataAccessViewModel::ProfileNamesForHost(const QString& host) const
{
    QStringList names;
    if (host.trimmed().isEmpty())
        return names;
    for (const keel::ConnectionProfile& profile : m_profiles->Profiles()) {
        if (platform::EqualsOrdinalIgnoreCase(profile.Host().trimmed(), host.trimmed()))
            names.append(profile.Name());
    }
    return names;
}

QString DataAccessViewModel::SelectedProfileName() const
{
    return m_selectedProfile ? m_selectedProfile->Name() : QString();
}

// The name must match exactly, case included. When it is not found the selection stays and the
// result is false.
bool DataAccessViewModel::SelectProfile(const QString& name)
{
    for (const keel::ConnectionProfile& profile : m_profiles->Profiles()) {
        if (profile.Name() == name) {
            SetSelectedProfile(profile);
            return true;
        }
    }
    return false;
}

QString DataAccessViewModel::StoredPassword() const
{
    return m_selectedProfile ? m_secrets->Get(SecretKeyFor(*m_selectedProfile)).value_or(QStringLiteral(""))
                             : QStringLiteral("");
}

// Another user of the connection (an agent, a second tab) may open or close it: the panel
// shows what is.
void DataAccessViewModel::OnConnectionChanged()
{
    const bool open = m_connection->IsOpen();
    // Source is read only while the connection is open. The read-only state is set before the
    // connected state, so whoever reacts to the latter finds the SQL message already judged for
    // the new source.
    if (open)
        SetIsReadOnlySource(m_connection->Source()->IsReadOnly());
    const bool was = m_isConnected;
    SetIsConnected(open);
    // Only the step from open to closed cleans up; a change signal during a connection that stays
    // open, or while it is closed, leaves the result and the form alone.
    if (was && !open) {
        // The result belonged to the source that went.
        if (m_lastResult)
            platform::FireAndForget(ReleaseResultAsync(), QStringLiteral("query result release"));
        SetHasMoreRows(false);
        SetReadOnlyNotice(QStringLiteral(""));
        ValidateSql();
        // The form shows the remembered password again, as a newly selected profile does.
        if (m_password.isEmpty())
            SetPassword(StoredPassword());
    }
}

// The key hangs on the profile's name alone, so a profile saved under another name looks for its
// password under another key.
QString DataAccessViewModel::SecretKeyFor(const keel::ConnectionProfile& profile)
{
    return QString::fromLatin1(loupe::SecretNames::DatabasePasswordPrefix) + profile.Name();
}

// Ports outside 1..65535 and the former default both become DefaultPort: 0 and 65536 are replaced,
// while 1 and 65535 are within the range.
qint32 DataAccessViewModel::NormalizeDataPort(qint32 port)
{
    return port < 1 || port > 65535 || port == OldDefaultPort ? DefaultPort : port;
}

// Writes the panel's provider, port, library and options into the stored profile and returns the
// profile as now selected. Errors of the store pass through to ConnectAsync, which reports them.
keel::ConnectionProfile DataAccessViewModel::SaveProfileSettings(const keel::ConnectionProfile& profile)
{
    const std::optional<int> port = keel::ConnectionProfile::ParsePort(m_portText);
    const ledger::DataProviderKind kind
        = m_providerIndex == 1 ? ledger::DataProviderKind::OdbcDsn : ledger::DataProviderKind::Odbc;
    // Given to the store as a function so that it works on the record found there; the user name
    // is not among the changed fields. A port text that does not parse is stored as DefaultPort.
    const auto change = [&](const keel::ConnectionProfile& stored) {
        return stored.WithDatabaseKind(ledger::DataProviderKindName(kind))
            .WithDatabasePort(port.value_or(DefaultPort))
            .WithDatabaseLibrary(m_library.trimmed())
            .WithDatabaseExtra(m_options.trimmed());
    };
    // The stored record with this panel's fields applied: the language or the connection
    // fields another form wrote since the list was read stay.
    const keel::ConnectionProfile copy = m_store->Update(profile.Name(), change, change(profile));
    // With nothing changed, the list is not read again and the selection stays.
    if (copy == profile)
        return profile;
    // Held over the reload and the selection, so that neither loads the form from the profile.
    // SelectByName leaves a selection in either of its branches, so the dereference below has a
    // value.
    m_suppressProfileLoad = true;
    ReloadProfiles();
    SelectByName(copy.Name(), copy);
    m_suppressProfileLoad = false;
    return *m_selectedProfile;
}

// Selects the record from the freshly read list when the name is there, so that its values equal
// those of its row; otherwise the given copy is selected without a row.
void DataAccessViewModel::SelectByName(const QString& name, const keel::ConnectionProfile& fallback)
{
    for (const keel::ConnectionProfile& candidate : m_profiles->Profiles()) {
        if (candidate.Name() == name) {
            SetSelectedProfile(candidate);
            return;
        }
    }
    SetSelectedProfile(fallback);
}

// The user name and password come from the form, the rest from the profile, which
// SaveProfileSettings has just brought up to date. The last argument asks for read-only access and
// is true unless the build allows writing.
ledger::DataAccessRequest DataAccessViewModel::BuildRequest(const keel::ConnectionProfile& profile) const
{
    return ledger::DataAccessRequest(profile.Host(), profile.DatabasePort(), m_user.trimmed(), m_password,
        ledger::ParseDataProviderKind(profile.DatabaseKind()), profile.DatabaseLibrary(),
        ledger::ParseSqlNaming(profile.DatabaseOption()), profile.DatabaseExtra(),
        !ledger::DataFeatureSwitches::Current().WriteAccess());
}

// --- Form ------------------------------------------------------------------------------------

void DataAccessViewModel::SetUser(const QString& value)
{
    Update(m_user, value, &DataAccessViewModel::userChanged);
}

void DataAccessViewModel::SetPassword(const QString& value)
{
    Update(m_password, value, &DataAccessViewModel::passwordChanged);
}

void DataAccessViewModel::SetRememberPassword(bool value)
{
    if (SetField(m_rememberPassword, value))
        Q_EMIT rememberPasswordChanged();
}

void DataAccessViewModel::SetPortText(const QString& value)
{
    Update(m_portText, value, &DataAccessViewModel::portTextChanged);
}

// Raised to upper case before the comparison, so "mylib" over "MYLIB" is no change and sends no
// signal.
void DataAccessViewModel::SetLibrary(const QString& value)
{
    if (SetField(m_library, platform::ToUpperInvariant(value))) {
        Q_EMIT libraryChanged();
        NotifyState();
    }
}

// Any value but 1 becomes 0, so the index stays one of the two choices that SaveProfileSettings
// turns into a provider kind.
void DataAccessViewModel::SetProviderIndex(int value)
{
    if (SetField(m_providerIndex, value == 1 ? 1 : 0))
        Q_EMIT providerIndexChanged();
}

void DataAccessViewModel::SetOptions(const QString& value)
{
    if (SetField(m_options, value))
        Q_EMIT optionsChanged();
}

void DataAccessViewModel::SetSql(const QString& value)
{
    if (SetField(m_sql, value)) {
        Q_EMIT sqlChanged();
        ValidateSql();
        NotifyState();
    }
}

// Read as the connected engine reads it; before a connection, every way an engine might.
void DataAccessViewModel::ValidateSql()
{
    // Each call gets a new number, even when the text is the same, because the dialect may have
    // changed. OnSqlCheckFinished compares numbers to tell whether its verdict is still current.
    ++m_sqlGeneration;
    // Short text is checked at once on this thread. Clearing the flag afterwards also makes a
    // background check still under way for an earlier long text lose its say.
    if (m_sql.size() <= InlineCheckLength) {
        const std::shared_ptr<ledger::IDataSource> source = m_connection->DataSource();
        const ledger::SqlDialect dialect = source ? source->Dialect() : ledger::SqlDialect::Any;
        ApplySqlCheck(ledger::ReadOnlySqlCheck::Check(m_sql, dialect));
        if (SetField(m_isCheckingSql, false))
            NotifyState();
        return;
    }
    // While the flag is set CanRun is false, so a long statement cannot be started from the
    // command before its verdict is in.
    if (SetField(m_isCheckingSql, true))
        NotifyState();
    // One check at a time; the one that ends finds out whether the text changed meanwhile.
    if (!m_sqlCheck->isRunning())
        StartSqlCheck();
}

void DataAccessViewModel::StartSqlCheck()
{
    // Notes which text the check is for. If the check starts at number 1 and typing goes on to 3,
    // the end finds 1 against 3 and checks once more, skipping 2.
    m_sqlCheckGeneration = m_sqlGeneration;
    // QPromise cannot be copied, so the task holds it through a shared pointer, which also keeps
    // it alive until the check ends should the view model go first.
    auto promise = std::make_shared<QPromise<ledger::SqlCheckResult>>();
    QFuture<ledger::SqlCheckResult> future = promise->future();
    promise->start();
    const std::shared_ptr<ledger::IDataSource> source = m_connection->DataSource();
    // The text and the dialect are captured by value: the worker thread reads no member of the
    // view model, and later typing does not reach the text being checked.
    QThreadPool::globalInstance()->start(
        [promise, text = m_sql, dialect = source ? source->Dialect() : ledger::SqlDialect::Any] {
            promise->addResult(ledger::ReadOnlySqlCheck::Check(text, dialect));
            promise->finish();
        });
    m_sqlCheck->setFuture(future);
}

void DataAccessViewModel::OnSqlCheckFinished()
{
    if (!m_isCheckingSql)
        return; // a short text was checked meanwhile
    // The text or the dialect changed during the check, so this verdict is dropped and the present
    // state is checked. The checking flag stays set meanwhile.
    if (m_sqlCheckGeneration != m_sqlGeneration) {
        StartSqlCheck();
        return;
    }
    ApplySqlCheck(m_sqlCheck->result());
    if (SetField(m_isCheckingSql, false))
        NotifyState();
}

void DataAccessViewModel::ApplySqlCheck(const ledger::SqlCheckResult& check)
{
    SetIsReadOnlyStatement(check.IsReadOnly());
    // A refusal is shown only against a read-only source. The message is more than a display:
    // CanRun demands that it be empty, so setting it also blocks the run command.
    SetSqlMessage(!check.IsAllowed() && m_isReadOnlySource ? check.Message() : QStringLiteral(""));
}

void DataAccessViewModel::SetReadOnlyNotice(const QString& value)
{
    if (SetField(m_readOnlyNotice, value))
        Q_EMIT readOnlyNoticeChanged();
}

void DataAccessViewModel::SetErrorMessage(const QString& value)
{
    Update(m_errorMessage, value, &DataAccessViewModel::errorMessageChanged);
}

void DataAccessViewModel::SetSuggestedOptions(const QString& value)
{
    Update(m_suggestedOptions, value, &DataAccessViewModel::suggestedOptionsChanged);
}

void DataAccessViewModel::SetSqlMessage(const QString& value)
{
    Update(m_sqlMessage, value, &DataAccessViewModel::sqlMessageChanged);
}

void DataAccessViewModel::SetIsReadOnlyStatement(bool value)
{
    Update(m_isReadOnlyStatement, value, &DataAccessViewModel::isReadOnlyStatementChanged);
}

void DataAccessViewModel::SetIsReadOnlySource(bool value)
{
    // The message from ApplySqlCheck depends on this value, so the same text has to be judged
    // again when it changes.
    if (SetField(m_isReadOnlySource, value)) {
        Q_EMIT isReadOnlySourceChanged();
        ValidateSql();
        NotifyState();
    }
}

void DataAccessViewModel::SetIsConnected(bool value)
{
    Update(m_isConnected, value, &DataAccessViewModel::isConnectedChanged);
}

void DataAccessViewModel::SetIsBusy(bool value)
{
    Update(m_isBusy, value, &DataAccessViewModel::isBusyChanged);
}

void DataAccessViewModel::SetHasMoreRows(bool value)
{
    Update(m_hasMoreRows, value, &DataAccessViewModel::hasMoreRowsChanged);
}

void DataAccessViewModel::SetElapsedText(const QString& value)
{
    if (SetField(m_elapsedText, value))
        Q_EMIT elapsedTextChanged();
}

void DataAccessViewModel::SetLastDuration(const QString& value)
{
    if (SetField(m_lastDuration, value))
        Q_EMIT lastDurationChanged();
}

// The commands are made when first asked for, so a pointer may still be null here, as during
// construction. A new command whose condition reads this state belongs in the list, or its button
// keeps an outdated state.
void DataAccessViewModel::NotifyState()
{
    Q_EMIT stateChanged();
    for (AsyncCommand* command :
        {m_connectCommand, m_disconnectCommand, m_runCommand, m_loadMoreRowsCommand, m_applySuggestedOptionsCommand}) {
        if (command)
            command->RaiseCanExecuteChanged();
    }
}

// ConnectWaitsFor tests the same conditions to name the one that is missing; a change to one must
// be made in the other, or the button is disabled without a reason.
bool DataAccessViewModel::CanConnect() const
{
    return !m_isConnected && !m_isBusy && m_selectedProfile && keel::ConnectionProfile::ParsePort(m_portText)
        && !m_user.trimmed().isEmpty() && !m_password.isEmpty();
}

platform::LocalizedMessage DataAccessViewModel::ConnectWaitsFor() const
{
    if (m_isConnected || m_isBusy)
        return {};
    // Names the first gap in the order of the form: with neither a profile nor a password, the
    // profile is asked for first. Null means nothing is missing.
    const char* key = !m_selectedProfile                  ? ConnectNeedsProfileKey
        : !keel::ConnectionProfile::ParsePort(m_portText) ? ConnectNeedsPortKey
        : m_user.trimmed().isEmpty()                      ? ConnectNeedsUserKey
        : m_password.isEmpty()                            ? ConnectNeedsPasswordKey
                                                          : nullptr;
    return key != nullptr ? PanelMessage(QString::fromLatin1(key)) : platform::LocalizedMessage();
}

// The statement must also have passed its check: a check still running or a message from
// ApplySqlCheck keeps the command off.
bool DataAccessViewModel::CanRun() const
{
    return m_isConnected && !m_isBusy && !m_isCheckingSql && !m_sql.trimmed().isEmpty() && m_sqlMessage.isEmpty();
}

// Counts columns and not rows, so a query that found no rows can still be exported with its column
// heads.
bool DataAccessViewModel::CanExport() const
{
    return m_isConnected && !m_isBusy && m_result->ColumnCount() > 0;
}

// The host is that of the selected profile, while port and library are read from the form and so
// may not be saved yet.
QString DataAccessViewModel::ConnectionSummary() const
{
    if (!m_selectedProfile)
        return Text(QString::fromLatin1(NoProfileKey));
    const QString library = m_library.isEmpty() ? Text(QString::fromLatin1(DefaultLibraryKey)) : m_library;
    return FormatText(QString::fromLatin1(ConnectionLineKey), m_selectedProfile->Host(), m_portText, library);
}

bool DataAccessViewModel::IsReadOnlyBuild()
{
    return !ledger::DataFeatureSwitches::Current().WriteAccess();
}

QStringList DataAccessViewModel::History() const
{
    return m_shownHistory;
}

// Asks the connection and not the selected profile, since the selection can change while connected
// and another user may have opened the connection. Null when closed.
QString DataAccessViewModel::GetConnectionHost() const
{
    return m_connection->IsOpen() ? m_connection->Host() : QString();
}

QString DataAccessViewModel::GetConnectionUser() const
{
    return m_connection->IsOpen() ? m_connection->User() : QString();
}

// Turns one value into the text of a grid cell in the default locale; an invalid or null value
// gives an empty text.
QString DataAccessViewModel::FormatCell(const ledger::DataValue& value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("");
    const QLocale culture;
    switch (value.metaType().id()) {
    case QMetaType::QDateTime:
        return culture.toString(value.toDateTime(), QString::fromLatin1(DateTimePattern));
    case QMetaType::QDate:
        // A DATE column: the date alone, with no midnight it does not hold.
        return culture.toString(value.toDate(), QString::fromLatin1(DatePattern));
    case QMetaType::QByteArray:
        // Binary values show their size alone: 1500 bytes read as "[1,500 bytes]" in an English
        // locale.
        return u'[' + culture.toString(value.toByteArray().size()) + QStringLiteral(" bytes]");
    default:
        break;
    }
    // The id of a type that is not built into Qt is given out at run time, so it cannot be a case
    // label above and is compared here.
    if (value.metaType() == QMetaType::fromType<platform::Decimal>())
        return value.value<platform::Decimal>().ToString(culture);
    const QString text = platform::FormatValue(value, culture);
    return text.isNull() ? QStringLiteral("") : text;
}

// --- Operations ------------------------------------------------------------------------------

platform::CancellationToken DataAccessViewModel::BeginOperation(const platform::LocalizedMessage& status)
{
    // The caller makes sure that nothing is running, since this replaces the cancellation source
    // of an earlier operation. Each call needs its EndOperation, or the panel stays busy and the
    // ticker runs on.
    m_operation = std::make_unique<platform::CancellationSource>();
    m_operationClock.start();
    SetIsBusy(true);
    SetErrorMessage(QStringLiteral(""));
    SetStatus(status);
    m_ticker.Start();
    return m_operation->Token();
}

// Reads the running clock, so a status text can carry the duration before EndOperation is called.
QString DataAccessViewModel::FinishedDuration() const
{
    return ElapsedTimeTicker::FormatElapsed(std::chrono::nanoseconds(m_operationClock.nsecsElapsed()));
}

void DataAccessViewModel::EndOperation()
{
    // The time of the operation that ends, not the ticker's last half-second step.
    SetLastDuration(FinishedDuration());
    m_ticker.Stop();
    SetIsBusy(false);
    // With the source gone, Cancel does nothing until the next operation begins.
    m_operation.reset();
}

void DataAccessViewModel::ReportError(const ledger::DataAccessException& error)
{
    // A driver's failure reads with its translated lead; any other as its text stands.
    const platform::LocalizedMessage told = error.UserMessage();
    SetStatus(told.IsEmpty() ? PlainMessage(error.DisplayText()) : told);
    SetErrorMessage(error.Detail());
}

// Only asks. The operation stays busy until its wait throws OperationCanceled, and its own handler
// then sets the status.
void DataAccessViewModel::Cancel()
{
    if (m_operation)
        m_operation->Cancel();
}

void DataAccessViewModel::Activate()
{
    // Opening the panel again rereads the profiles and clears old messages, but leaves the
    // connection, the statement and the rows as they are.
    ReloadProfiles();
    SetErrorMessage(QStringLiteral(""));
    SetSuggestedOptions(QStringLiteral(""));
    SetStatus(PanelMessage(
        QString::fromLatin1(ledger::DataFeatureSwitches::Current().DataAccess() ? ReadyKey : NotAvailableKey)));
}

QCoro::Task<void> DataAccessViewModel::ReleaseResultAsync()
{
    // Moved out of the member before the wait, so a second call meanwhile finds nothing and the
    // result is not disposed of twice. No member is touched after the wait.
    std::shared_ptr<ledger::IQueryResult> result = std::move(m_lastResult);
    m_lastResult.reset();
    if (result)
        co_await result->DisposeAsync();
}

QCoro::Task<void> DataAccessViewModel::CloseConnectionAsync()
{
    // The local pointer keeps the connection alive when the view model goes during the first wait.
    // The result is released before the connection it was read from closes.
    const std::shared_ptr<ledger::DataConnection> connection = m_connection;
    co_await ReleaseResultAsync();
    co_await connection->DisconnectAsync();
}

// Saves the form, closes what was open and signs in anew. The conditions are tested here again
// because the call need not come through the command.
QCoro::Task<void> DataAccessViewModel::ConnectAsync()
{
    if (!m_selectedProfile || m_isBusy)
        co_return;
    QPointer<DataAccessViewModel> self(this);
    keel::ConnectionProfile profile = *m_selectedProfile;
    try {
        // Saved before anything is closed, so a failed save ends here with the existing connection
        // and result untouched.
        profile = SaveProfileSettings(profile);
    } catch (const platform::Error& e) {
        SetStatus(PanelMessage(QString::fromLatin1(ProfileSaveFailedKey), e.Message()));
        co_return;
    }
    // Copies user, password and profile before the first wait; edits made while the old connection
    // closes do not alter this sign-in.
    const ledger::DataAccessRequest request = BuildRequest(profile);
    co_await CloseConnectionAsync();
    if (!self)
        co_return;
    SetReadOnlyNotice(QStringLiteral(""));
    const platform::CancellationToken token
        = BeginOperation(PanelMessage(QString::fromLatin1(ConnectingKey), profile.Host()));
    try {
        const std::shared_ptr<ledger::DataConnection> connection = m_connection;
        co_await connection->ConnectAsync(request, profile.Name(), token);
        if (!self)
            co_return;
        SetSuggestedOptions(QStringLiteral(""));
        // A remembered password is stored, a forgotten one removed. A store that cannot seal
        // leaves the connection as it is and says why.
        try {
            // Reached only after a successful sign-in, so a password the host refused does not
            // replace the stored one. It must come before the field is emptied below, because it
            // reads the password from there.
            m_secrets->Set(SecretKeyFor(profile), m_rememberPassword ? std::optional(m_password) : std::nullopt);
        } catch (const platform::Error& e) {
            SetErrorMessage(DescribeResult(e));
        }
        // The typed password served this sign-in; the form keeps none while signed in.
        SetPassword(QStringLiteral(""));
        // Where the driver does not keep to read-only, the panel says so as long as it is connected.
        const char* connected = ConnectedWritableKey;
        switch (m_connection->DataSource()->Enforcement()) {
        case ledger::ReadOnlyEnforcement::Driver:
            connected = ConnectedReadOnlyKey;
            break;
        case ledger::ReadOnlyEnforcement::Rollback:
            connected = ConnectedRollbackKey;
            break;
        case ledger::ReadOnlyEnforcement::CheckOnly:
            connected = ConnectedCheckOnlyKey;
            break;
        case ledger::ReadOnlyEnforcement::None:
            break;
        }
        SetStatus(PanelMessage(QString::fromLatin1(connected), profile.Host()));
        // Taken from the status just set, so it has to follow that call. The status is overwritten
        // by the next operation, while the notice stays until the connection ends. The key
        // pointers can be compared because the variable was assigned from these same constants.
        SetReadOnlyNotice(
            connected == ConnectedRollbackKey || connected == ConnectedCheckOnlyKey ? Status() : QStringLiteral(""));
        // The engine's dialect is known now, so the statement is judged by it instead of by every
        // dialect at once.
        ValidateSql();
    } catch (const ledger::DataAccessException& e) {
        if (self) {
            ReportError(e);
            // The options are offered only when the driver's message contains the trigger text in
            // any case; they take effect through ApplySuggestedOptionsAsync.
            const QString hint = ledger::DataAccessHints::ConnectionHint();
            if (!hint.isEmpty()
                && e.Message().contains(QLatin1String(ledger::DataAccessHints::HintTrigger), Qt::CaseInsensitive))
                SetSuggestedOptions(hint);
        }
    } catch (const platform::OperationCanceled&) {
        if (self)
            SetStatus(PanelMessage(QString::fromLatin1(ConnectCancelledKey)));
    }
    // Success, a driver error and a cancel all meet here, so the busy state ends on each of these
    // ways.
    if (self)
        EndOperation();
}

// Closes the connection itself, so anyone who shares it is disconnected too.
QCoro::Task<void> DataAccessViewModel::DisconnectAsync()
{
    QPointer<DataAccessViewModel> self(this);
    co_await CloseConnectionAsync();
    if (!self)
        co_return;
    SetIsConnected(false);
    SetReadOnlyNotice(QStringLiteral(""));
    ValidateSql();
    SetHasMoreRows(false);
    SetStatus(PlainMessage(QString::fromLatin1(DisconnectedText)));
}

QCoro::Task<void> DataAccessViewModel::ApplySuggestedOptionsAsync()
{
    if (!m_selectedProfile || m_suggestedOptions.isEmpty())
        co_return;
    // A copy, because the member is cleared below before the reconnect.
    const QString options = m_suggestedOptions;
    const keel::ConnectionProfile copy = m_store->Update(
        m_selectedProfile->Name(),
        [&options](const keel::ConnectionProfile& stored) { return stored.WithDatabaseExtra(options); },
        m_selectedProfile->WithDatabaseExtra(options));
    ReloadProfiles();
    SelectByName(copy.Name(), copy);
    // The form must hold the new options before ConnectAsync runs, since SaveProfileSettings
    // writes the form's options to the profile and old ones would undo the update.
    SetOptions(copy.DatabaseExtra());
    SetSuggestedOptions(QStringLiteral(""));
    co_await ConnectAsync();
}

// Appends the next page to the grid, for the first page of a query as for later ones. The caller
// has begun the operation and handles what the read throws.
QCoro::Task<void> DataAccessViewModel::ReadRowsAsync(platform::CancellationToken token)
{
    if (!m_lastResult)
        co_return;
    // The own reference keeps the result object in existence while the page is read, even if
    // ReleaseResultAsync empties the member meanwhile.
    std::shared_ptr<ledger::IQueryResult> result = m_lastResult;
    QPointer<DataAccessViewModel> self(this);
    const QList<ledger::DataRow> page = co_await result->ReadPageAsync(PageRows, token);
    if (!self)
        co_return;
    QList<QueryResultRow> rows;
    rows.reserve(page.size());
    for (const ledger::DataRow& values : page) {
        QStringList cells;
        cells.reserve(values.size());
        for (const ledger::DataValue& value : values)
            cells.append(FormatCell(value));
        rows.append(QueryResultRow(std::move(cells)));
    }
    m_result->AppendRows(rows);
    SetHasMoreRows(!result->IsComplete());
}

QCoro::Task<void> DataAccessViewModel::RunAsync()
{
    if (!m_connection->IsOpen() || m_isBusy)
        co_return;
    QPointer<DataAccessViewModel> self(this);
    const QString statement = m_sql.trimmed();
    // Copied into the coroutine's frame, so the object in use does not depend on what the
    // connection holds after a wait.
    const ledger::ReadOnlyDataSource source = *m_connection->Source();
    const platform::CancellationToken token = BeginOperation(PlainMessage(QString::fromLatin1(RunningText)));
    // The old rows go before the new statement is tried, so after a failure the grid does not show
    // rows of another statement.
    m_result->Clear();
    SetHasMoreRows(false);
    try {
        // Decides the way: a statement that is allowed and not read-only is executed and gives a
        // count, anything else goes to the query call.
        const ledger::SqlCheckResult check = source.Check(statement);
        if (check.IsAllowed() && !check.IsReadOnly()) {
            const qint32 count = co_await source.ExecuteAsync(statement, token);
            if (!self)
                co_return;
            RememberQuery(statement);
            // A negative count is no row number, so the status then reports success without one; 0
            // is a real count and is shown.
            SetStatus(count < 0 ? PanelMessage(QString::fromLatin1(ExecuteDoneKey))
                                : PanelMessage(QString::fromLatin1(ExecuteCountKey), count));
        } else {
            // The previous result is given up before the next query opens its own.
            co_await ReleaseResultAsync();
            // Every row stays reachable: the panel pages through them, the export writes them all.
            std::shared_ptr<ledger::IQueryResult> result
                = co_await source.QueryAsync(statement, ledger::ReadOnlyDataSource::NoRowCap, token);
            // The new result is not yet held by a member, so nobody else would release it once the
            // panel is gone.
            if (!self) {
                co_await result->DisposeAsync();
                co_return;
            }
            // ReadRowsAsync reads from this member, so it is set first. The statement is kept
            // beside it for the export, because the text in the form may change afterwards.
            m_lastResult = result;
            m_lastStatement = statement;
            QList<QueryResultColumn> columns;
            for (const ledger::DataColumn& column : result->Columns())
                columns.append(QueryResultColumn(column.DisplayName(), IsNumericColumn(column)));
            // Puts the columns in place before the first rows are appended.
            m_result->Reset(columns);
            co_await ReadRowsAsync(token);
            if (!self)
                co_return;
            // Remembered only once the first page has arrived, so a failed or cancelled query does
            // not enter the history.
            RememberQuery(statement);
            SetStatus(PanelMessage(QString::fromLatin1(QueryDoneKey), RowCount(), FinishedDuration()));
        }
    } catch (const ledger::DataAccessException& e) {
        if (self)
            ReportError(e);
    } catch (const platform::OperationCanceled&) {
        if (self)
            SetStatus(PanelMessage(QString::fromLatin1(CancelledKey)));
    }
    if (self) {
        EndOperation();
        NotifyState();
    }
}

// Fetches one more page of the open result. A failure leaves the rows already shown, and the
// duration in the status is that of this page, as BeginOperation restarts the clock.
QCoro::Task<void> DataAccessViewModel::LoadMoreRowsAsync()
{
    if (!m_lastResult || m_isBusy || !m_hasMoreRows)
        co_return;
    QPointer<DataAccessViewModel> self(this);
    const platform::CancellationToken token = BeginOperation(PlainMessage(QString::fromLatin1(RunningText)));
    try {
        co_await ReadRowsAsync(token);
        if (self)
            SetStatus(PanelMessage(QString::fromLatin1(QueryDoneKey), RowCount(), FinishedDuration()));
    } catch (const ledger::DataAccessException& e) {
        if (self)
            ReportError(e);
    } catch (const platform::OperationCanceled&) {
        if (self)
            SetStatus(PanelMessage(QString::fromLatin1(CancelledKey)));
    }
    if (self)
        EndOperation();
}

void DataAccessViewModel::RememberQuery(const QString& statement)
{
    // Kept per selected profile, under an empty name when none is selected.
    const QString key = m_selectedProfile ? m_selectedProfile->Name() : QStringLiteral("");
    QStringList& list = m_history[key];
    // Removing before prepending moves a repeated statement to the front instead of listing it
    // twice: running A, B and A again leaves A, B. The oldest entries drop off beyond
    // HistoryLength.
    list.removeAll(statement);
    list.prepend(statement);
    while (list.size() > HistoryLength)
        list.removeLast();
    RefreshHistory();
}

void DataAccessViewModel::RefreshHistory()
{
    const QString key = m_selectedProfile ? m_selectedProfile->Name() : QStringLiteral("");
    // Reading with value() does not add an empty list for a profile without history, as the index
    // operator would.
    const QStringList shown = m_history.value(key);
    if (SetField(m_shownHistory, shown))
        Q_EMIT historyChanged();
}

void DataAccessViewModel::SelectHistoryEntry(const QString& text)
{
    // Puts the text into the form without running it; blank text is ignored, so it cannot wipe the
    // statement.
    if (!platform::IsNullOrWhiteSpace(text))
        SetSql(text);
}

// Writes the rows to the device and returns whether the export finished. The caller owns the
// device and must keep it open until the task ends. A closed connection or a running operation
// gives false with no message.
QCoro::Task<bool> DataAccessViewModel::ExportResultAsync(QIODevice* target, ledger::ExportFormat format)
{
    platform::ThrowIfNull(target, "target");
    if (!m_connection->IsOpen() || m_isBusy)
        co_return false;
    QPointer<DataAccessViewModel> self(this);
    const ledger::ReadOnlyDataSource source = *m_connection->Source();
    // The shown result's statement, run again uncapped: the file holds every row of it.
    const QString statement = m_lastStatement.isEmpty() ? m_sql.trimmed() : m_lastStatement;
    const platform::CancellationToken token = BeginOperation(PanelMessage(QString::fromLatin1(ExportingKey)));
    // A result of its own beside m_lastResult, so the grid's result is not the one read to its
    // end. It is declared outside the try block so that it can be released after any of the
    // handlers.
    std::shared_ptr<ledger::IQueryResult> result;
    bool written = false;
    try {
        result = co_await source.QueryAsync(statement, ledger::ReadOnlyDataSource::NoRowCap, token);
        // Called during the export, when the view model may already be gone, hence the test of the
        // captured pointer.
        const ledger::ExportProgress progress = [self](qint64 rows) {
            if (self)
                self->SetStatus(PanelMessage(QString::fromLatin1(ExportProgressKey), QLocale().toString(rows)));
        };
        const ledger::ExportResult exported
            = co_await ledger::ReadOnlyDataSource::ExportAsync(target, result, format, 0, progress, token);
        // Set apart from the status, so a finished export counts as written even when the panel
        // went meanwhile and the file is still committed.
        written = true;
        if (self) {
            const QString count = QLocale().toString(exported.RowCount());
            SetStatus(exported.IsTruncated()
                    ? PanelMessage(QString::fromLatin1(ExportTruncatedKey), count)
                    : PanelMessage(QString::fromLatin1(ExportDoneKey), count, FinishedDuration()));
        }
    } catch (const ledger::DataAccessException& e) {
        if (self)
            ReportError(e);
    } catch (const platform::OperationCanceled&) {
        if (self)
            SetStatus(PanelMessage(QString::fromLatin1(ExportCancelledKey)));
    } catch (const platform::Error& e) {
        if (self) {
            SetStatus(PanelMessage(QString::fromLatin1(ExportFailedKey)));
            SetErrorMessage(e.Message());
        }
    }
    // C++ does not allow co_await inside a catch handler, so the release waits until after them.
    // The panel stays busy until it is done.
    if (result)
        co_await result->DisposeAsync();
    if (self)
        EndOperation();
    co_return written;
}

QCoro::Task<bool> DataAccessViewModel::ExportToFileAsync(QString path, ledger::ExportFormat format)
{
    QPointer<DataAccessViewModel> self(this);
    // Streamed beside the target, every write checked; the target is replaced after the last byte.
    platform::AtomicFileWriter file(path);
    // No wait has happened yet, so the members can be used here without testing the pointer.
    if (!file.Open()) {
        SetStatus(PanelMessage(QString::fromLatin1(ExportFailedKey)));
        SetErrorMessage(file.Reason());
        co_return false;
    }
    const bool written = co_await ExportResultAsync(&file.Device(), format);
    // Covers errors, a cancel and an export that could not start; the temporary output is dropped
    // and an existing target file stays as it was.
    if (!written) {
        file.Discard();
        co_return false;
    }
    // ExportResultAsync has already reported success, so a failed replacement must overwrite that
    // status.
    if (!file.Commit()) {
        if (self) {
            SetStatus(PanelMessage(QString::fromLatin1(ExportFailedKey)));
            SetErrorMessage(file.Reason());
        }
        co_return false;
    }
    co_return true;
}

// Turns the picker's answer into a local path. An empty return means that refusal holds the
// reason; otherwise refusal is left alone.
QString DataAccessViewModel::ExportPath(
    const QUrl& file, const QUrl& folder, ledger::ExportFormat format, platform::LocalizedMessage& refusal)
{
    const QString suffix = format == ledger::ExportFormat::Json ? QStringLiteral("json") : QStringLiteral("xlsx");
    QString path;
    if (file.isLocalFile()) {
        path = file.toLocalFile();
    } else if (file.isRelative() && !file.path().trimmed().isEmpty() && folder.isLocalFile()) {
        // A bare name is placed in the chosen folder: "orders" with the folder /tmp/out becomes
        // /tmp/out/orders, and the suffix follows below.
        path = QDir(folder.toLocalFile()).filePath(file.path().trimmed());
    } else if (file.isEmpty() || file.path().trimmed().isEmpty()) {
        refusal = PanelMessage(QString::fromLatin1(ExportNoFileKey));
        return QString();
    } else {
        // Reached by an address that is not a local file, and also by a bare name when the folder
        // is not local.
        refusal = PanelMessage(QString::fromLatin1(ExportNotLocalKey), file.toDisplayString());
        return QString();
    }
    const QFileInfo info(path);
    // isDir recognises folders that exist; the trailing slash catches one that does not exist yet.
    if (info.isDir() || path.endsWith(u'/')) {
        refusal = PanelMessage(QString::fromLatin1(ExportIsFolderKey), QDir::toNativeSeparators(path));
        return QString();
    }
    // Only a name without a suffix gets one. A typed "report.txt" is kept, though its content
    // follows the chosen format.
    if (info.suffix().isEmpty())
        path += u'.' + suffix;
    return path;
}

void DataAccessViewModel::exportToFile(const QUrl& file, const QUrl& folder, int format)
{
    const auto kind = static_cast<ledger::ExportFormat>(format);
    platform::LocalizedMessage refusal;
    const QString path = ExportPath(file, folder, kind, refusal);
    // Refused before any task starts; the old error detail is cleared so that it does not stand
    // beside the new reason.
    if (path.isEmpty()) {
        SetStatus(refusal);
        SetErrorMessage(QStringLiteral(""));
        return;
    }
    // The caller gets no result: the outcome shows in the status, and the weak pointer lets the
    // panel go while the export runs.
    const QPointer<DataAccessViewModel> self(this);
    platform::FireAndForget(ExportLater(self, path, kind), QStringLiteral("query result export"));
}

QUrl DataAccessViewModel::exportFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a documents folder the picker starts in the home folder.
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QUrl::fromLocalFile(folder);
}

QString DataAccessViewModel::exportFileName(int format)
{
    // As in ExportPath, any format other than Json gets the xlsx suffix; the two must agree.
    return QString::fromLatin1(ExportBaseName)
        + (static_cast<ledger::ExportFormat>(format) == ledger::ExportFormat::Json ? QStringLiteral(".json")
                                                                                   : QStringLiteral(".xlsx"));
}

QCoro::Task<void> DataAccessViewModel::DisposeAsync()
{
    // Cancelled first, so a running operation is asked to stop before its result and connection
    // are closed. The panel's stop step waits for this task.
    Cancel();
    co_await CloseConnectionAsync();
}

// --- Commands --------------------------------------------------------------------------------

AsyncCommand* DataAccessViewModel::ConnectCommand()
{
    // The command asks CanConnect again whenever NotifyState tells it that its condition may have
    // changed.
    return EnsureAsyncCommand(
        m_connectCommand, [this](QVariant) { return ConnectAsync(); }, [this] { return CanConnect(); });
}

AsyncCommand* DataAccessViewModel::DisconnectCommand()
{
    return EnsureAsyncCommand(
        m_disconnectCommand, [this](QVariant) { return DisconnectAsync(); },
        [this] { return m_isConnected && !m_isBusy; });
}

AsyncCommand* DataAccessViewModel::RunCommand()
{
    return EnsureAsyncCommand(
        m_runCommand, [this](QVariant) { return RunAsync(); }, [this] { return CanRun(); });
}

AsyncCommand* DataAccessViewModel::LoadMoreRowsCommand()
{
    // The condition matches the tests in LoadMoreRowsAsync, apart from the open result that is
    // also needed there.
    return EnsureAsyncCommand(
        m_loadMoreRowsCommand, [this](QVariant) { return LoadMoreRowsAsync(); },
        [this] { return m_hasMoreRows && !m_isBusy; });
}

AsyncCommand* DataAccessViewModel::ApplySuggestedOptionsCommand()
{
    return EnsureAsyncCommand(
        m_applySuggestedOptionsCommand, [this](QVariant) { return ApplySuggestedOptionsAsync(); },
        [this] { return m_selectedProfile && !m_suggestedOptions.isEmpty() && !m_isBusy; });
}

Command* DataAccessViewModel::CancelCommand()
{
    // Has no condition and is not in NotifyState's list, since cancelling with nothing running
    // does nothing.
    return EnsureCommand(m_cancelCommand, [this](const QVariant&) { Cancel(); });
}

Command* DataAccessViewModel::SelectHistoryEntryCommand()
{
    return EnsureCommand(
        m_selectHistoryEntryCommand, [this](const QVariant& text) { SelectHistoryEntry(text.toString()); });
}

} // namespace vitrine
