// A second process for the file writers' test: runs one of the program's writers into a
// folder, so that the test can run it under a file size limit of its own and look at what the
// writer left behind and what it said.
//
//   file_writer_tool WRITER FOLDER small     writes the writer's file with a few bytes
//   file_writer_tool WRITER FOLDER large     writes it again with tens of kilobytes
//
// Exit 0 when the writer reported success, 1 when it reported a failure (its words on
// standard error), 2 on a wrong call.

#include "keel/backup/backup_log_file.h"
#include "keel/ftp/host_file_transfer_service.h"
#include "keel/ftp/spooled_file_exporter.h"
#include "keel/settings/app_settings.h"
#include "keel/settings/connection_profile.h"
#include "keel/settings/profile_store.h"
#include "keel/settings/settings_store.h"
#include "ledger/data_feature_switches.h"
#include "ledger/odbc/odbc_connector.h"
#include "loupe/ai/ai_settings_store.h"
#include "loupe/ai/protected_secret_store.h"
#include "loupe/ai/secret_vault.h"
#include "loupe/analysis/docx_exporter.h"
#include "pilot/agents/agent_file_store.h"
#include "pilot/history/agent_history_store.h"
#include "pilot/history/speech_model_downloader.h"
#include "pilot/history/voice_settings_store.h"
#include "pilot/runtime/agent_workbook_export.h"
#include "platform/errors.h"
#include "testing/ftphost/ftp_host_server.h"
#include "vitrine/analysis/analysis_result_files.h"
#include "vitrine/data_access/data_access_view_model.h"
#include "vitrine/settings/memory_secret_store.h"
#include "vitrine/terminal/terminal_session_view_model.h"
#include "vitrine/voice/voice_settings_view_model.h"
#include "vitrine/workspace/workspace_window_actions.h"

#include <testsupport/sqlite_database.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <map>

namespace {

// Looks up a writer by name in a table, runs it as a coroutine on one Call and turns the outcome
// into the exit code. A writer takes its folder and size from the Call, builds its input and hands
// it to a class of the program. Failure comes back either as a result, which the writer passes to
// Fail, or as a platform::Error, which Main catches and passes to Fail. HistoryRating and
// DataExport need the small call to have run first in the same folder, since their large call
// works on what it stored there.
int Fail(const QString& text)
{
    // The text goes in as an argument and not as the format, so a percent sign in a writer's
    // message prints as it is. The returned 1 lets callers write co_return Fail(...).
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

// Letters that do not compress, so a zipped writer's file is as large as its text.
QString Noise(qsizetype size)
{
    // The characters start out uninitialized, which is fine because the loop below assigns each
    // one before the text is read.
    QString text(size, Qt::Uninitialized);
    // The fixed seed makes the text the same in every process, so a given size yields the same
    // letters in each run.
    quint32 state = 12345;
    for (QChar& c : text) {
        // The unsigned arithmetic wraps at 32 bits. The letter comes from the upper half of the
        // state, because the low bits of such a generator repeat quickly. From 12345 the first
        // state is 3554416254, its upper half is 54236, and 54236 % 26 is 0, so the text begins
        // with 'a'.
        state = state * 1103515245u + 12345u;
        c = QChar(u'a' + char16_t((state >> 16) % 26));
    }
    return text;
}

// What one run of the tool is asked to do. Text() builds its value anew at each use: 12 characters
// for a small call, 60,000 ASCII letters for a large one, so 60,000 bytes in UTF-8 before any
// markup.
struct Call {
    QDir folder;
    bool large = false;
    QString Text() const { return large ? Noise(60'000) : QStringLiteral("the old file"); }
    QString Path(const char* name) const { return folder.filePath(QString::fromLatin1(name)); }
};

using Writer = std::function<QCoro::Task<int>(const Call&)>;

// The co_return makes this a coroutine that fits Writer although it awaits nothing. WriteText
// gives no result that is looked at here, so a failure can reach Main only as an exception; the
// same holds for the other writers that end in a plain co_return 0.
QCoro::Task<int> ResultText(const Call& call)
{
    vitrine::AnalysisResultFiles::WriteText(call.Path("ORDERS_analysis.md"), call.Text());
    co_return 0;
}

QCoro::Task<int> WordDocument(const Call& call)
{
    // The text goes in twice, as a direct argument and as the analysis answer, so both grow with
    // the large call. The time is fixed at the epoch, so it does not vary between runs.
    const loupe::DocumentExportRequest request(
        loupe::QualifiedObjectName(
            QStringLiteral("ORDLIB"), QStringLiteral("QRPGLESRC"), QStringLiteral("ORDERS"), QStringLiteral("RPGLE")),
        loupe::QualifiedObjectName(), call.Text(), QString(), loupe::AnalysisAnswer(call.Text(), {}, QString()), {},
        QString(), QDateTime::fromSecsSinceEpoch(0, Qt::UTC));
    loupe::DocxExporter::Export(call.Path("ORDERS_analysis.docx"), request);
    co_return 0;
}

QCoro::Task<int> Download(const Call& call)
{
    // The host is a local of the coroutine, so it stays alive across the awaited transfer. It has
    // to listen before the request is built, because the request takes its port from it.
    ftphost::FtpHostServer host(ftphost::FtpHostState::Sample());
    if (!host.Listen())
        co_return Fail(QStringLiteral("the FTP host did not listen"));
    const QString served = QStringLiteral("/home/served.bin");
    // The size is set on the served file and not through Text(): 60,000 bytes for the large call,
    // 12 for the small one.
    host.State().generatedFiles.insert(served, ftphost::FtpHostState::Pattern(call.large ? 60'000 : 12));
    const keel::FileTransferRequest request(QStringLiteral("127.0.0.1"), host.Port(), QStringLiteral("TESTUSR"),
        QStringLiteral("TESTPSW"), keel::HostFileLocation::ForStreamFile(served), call.Path("served.bin"),
        keel::TransferMode::Binary, true);
    keel::HostFileTransferService service;
    const keel::TransferProgress progress = [](const platform::LocalizedMessage&) {};
    const keel::FileTransferResult result
        = co_await service.DownloadAsync(request, progress, platform::CancellationToken());
    // A failed transfer comes back as a value here, so its message key and detail are put together
    // for standard error.
    if (!result.Success())
        co_return Fail(result.Message().Key() + QStringLiteral(": ") + result.Detail());
    co_return 0;
}

// A spooled file of the host exported into the folder, replacing the one of the small call.
// Its large form is a long report, cut while it downloads; with pages, a short report of a page
// per line, whose download fits under the limit and whose PDF does not.
QCoro::Task<int> SpoolExport(const Call& call, keel::SpoolExportFormat format, bool pages = false)
{
    ftphost::FtpHostServer host(ftphost::FtpHostState::Sample());
    if (!host.Listen())
        co_return Fail(QStringLiteral("the FTP host did not listen"));
    // This is a reference into the host's own state, so the records set below are the ones it
    // serves. The sample state must hold at least one spooled file.
    ibmi::HostSpooledFile& file = host.State().library.spooledFiles.front();
    // The first character of a record is its carriage control: '1' starts a new page and a blank
    // moves to the next line.
    file.records = QStringList{QStringLiteral("1the old report")};
    if (call.large && pages) {
        // These 800 records follow the first one, and each starts a page, which gives 801 pages
        // from very little text.
        for (int page = 0; page < 800; ++page)
            file.records.append(QStringLiteral("1x"));
    } else if (call.large) {
        // The 60,000 letters are cut into pieces of 60, which gives 1,000 records of 61 characters
        // with the leading blank.
        const QString noise = Noise(60'000);
        for (qsizetype at = 0; at < noise.size(); at += 60)
            file.records.append(QLatin1Char(' ') + noise.mid(at, 60));
    }
    // The entry is filled from the same spooled file that the host serves, so the name, number and
    // job in the request match it.
    const keel::HostObjectListEntry entry = keel::HostObjectListEntry()
                                                .WithName(file.name)
                                                .WithNumber(file.number)
                                                .WithJobName(file.jobName)
                                                .WithJobUser(file.jobUser)
                                                .WithJobNumber(file.jobNumber)
                                                .WithColumn19(file.user);
    // Overwriting is on because the large call exports the same spooled file into a folder that
    // already holds the small call's export.
    const keel::SpooledFileExportOptions options
        = keel::SpooledFileExportOptions().WithFormat(format).WithOverwrite(true);
    const keel::SpooledFileExportRequest request(QStringLiteral("127.0.0.1"), host.Port(), QStringLiteral("TESTUSR"),
        QStringLiteral("TESTPSW"), {entry}, call.folder.path(), options);
    keel::SpooledFileExporter exporter;
    const keel::SpooledFileExportResult result
        = co_await exporter.ExportAsync(request, [](const keel::SpooledFileExportProgress&) {}, {});
    // The loop returns at the first failed item, so only that one is reported; with no failed
    // items it falls through to the count below.
    for (const keel::SpooledFileExportItem& item : result.Failed())
        co_return Fail(
            item.Message().value_or(platform::LocalizedMessage()).Key() + QStringLiteral(": ") + item.Detail());
    // One file was asked for, so a result that lists neither a failure nor exactly one export
    // still counts as a failure.
    co_return result.Exported().size() == 1 ? 0 : Fail(QStringLiteral("nothing was exported"));
}

// A library backup's log, the same library and time each call.
QCoro::Task<int> BackupLog(const Call& call)
{
    // The text is the single entry of the log's list. Write answers with an optional, and an empty
    // one is reported as the failure.
    const std::optional<QString> written = keel::BackupLogFile::Write(call.folder.path(), QStringLiteral("ORDLIB"),
        QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC), QStringList{call.Text()}, QString());
    co_return written ? 0 : Fail(QStringLiteral("the backup log could not be written"));
}

// An agent's answer exported as a workbook.
QCoro::Task<int> AgentWorkbook(const Call& call)
{
    // Only the answer text depends on the size of the call; the question, statement, time and
    // names are constant.
    const pilot::AgentExportRequest request(pilot::AgentDefinition(QStringLiteral("sales")),
        QStringLiteral("How many?"), call.Text(), QString(), QStringLiteral("SELECT 1"), std::nullopt,
        QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC), QStringLiteral("ANNA"), QStringLiteral("host.example"));
    pilot::AgentWorkbookExport::SaveWorkbook(call.Path("answer.xlsx"), request);
    co_return 0;
}

// The data-model workspace window's document, saved as.
QCoro::Task<int> WorkspaceDocument(const Call& call)
{
    // A host access that offers nothing: no data connection, nothing without login, and an
    // exception for whoever asks for a channel.
    class NoHost : public loupe::IHostAccess {
    public:
        bool IsDataConnectionAvailable() const override { return false; }
        bool ServesWithoutLogin(loupe::HostAccessNeed) const override { return false; }
        QCoro::Task<std::unique_ptr<loupe::IHostChannel>> GetHostChannelAsync(
            QString, QString, loupe::HostAccessNeed, platform::CancellationToken) override
        {
            // The co_return after the throw is never reached, but it makes the function a
            // coroutine. The exception is therefore kept in the task and thrown at the co_await,
            // not at the call.
            throw platform::InvalidOperationError(QStringLiteral("no host here"));
            co_return std::unique_ptr<loupe::IHostChannel>();
        }
    };
    // The workspace is given a pointer to the session and the actions a pointer to the workspace,
    // so the order of declaration matters: locals are destroyed in reverse, and each one outlives
    // its user.
    vitrine::TerminalSessionViewModel session;
    vitrine::DataModelWorkspaceViewModel workspace(&session, std::make_shared<NoHost>(),
        std::make_shared<vitrine::SettingsService>(
            std::make_shared<keel::SettingsStore>(call.folder.filePath(QStringLiteral("settings/settings.json")))));
    // The description is what makes the saved document small or large.
    workspace.SetSourceDescription(call.Text());
    vitrine::WorkspaceWindowActions actions;
    actions.SetViewModel(&workspace);
    const bool saved = actions.saveAs(QUrl::fromLocalFile(call.Path("orders.datamodel")));
    co_return saved ? 0 : Fail(workspace.Status());
}

QCoro::Task<int> AgentFile(const Call& call)
{
    // The agent is named the same in both calls and only its description changes, so the large
    // call saves the same agent again.
    pilot::AgentFileStore(call.folder.path())
        .Save(pilot::AgentDefinition(QStringLiteral("sales")).WithDescription(call.Text()));
    co_return 0;
}

// The id and the time are constant, so a run built in one process can be addressed from another by
// the same id and time.
pilot::StoredAgentRun Run(const QString& question)
{
    return pilot::StoredAgentRun(QStringLiteral("run-1"), QStringLiteral("sales"), QStringLiteral("Sales"),
        QStringLiteral("ANNA"), QStringLiteral("host.example"), QDateTime(QDate(2026, 12, 1), QTime(9, 30), Qt::UTC),
        question);
}

// The month's file takes a run, then the large call rates it: the rewrite is what is cut.
QCoro::Task<int> HistoryRating(const Call& call)
{
    const pilot::AgentHistoryStore store(call.folder.path());
    // The small call is deliberately not small here: it stores a question of 30,000 letters, so
    // that the later rewrite has much to write although a rating adds little.
    if (!call.large) {
        co_return store.Save(Run(Noise(30'000))) ? 0 : Fail(QStringLiteral("the run was not stored"));
    }
    // The run built here only supplies the time that goes with the id; its empty question is not
    // passed on.
    co_return store.Update(QStringLiteral("run-1"), Run(QString()).AskedAt(), pilot::RunRating::Helpful)
        ? 0
        : Fail(QStringLiteral("the rating was not written"));
}

// An appended run cut short is taken back.
QCoro::Task<int> HistoryAppend(const Call& call)
{
    const pilot::AgentHistoryStore store(call.folder.path());
    // Both calls store a run with the same id and time; only the length of the question differs.
    co_return store.Save(Run(call.Text())) ? 0 : Fail(QStringLiteral("the run was not appended"));
}

QCoro::Task<int> Settings(const Call& call)
{
    // The settings are otherwise defaults, so the reserved text alone decides the size of the
    // file.
    keel::SettingsStore(call.Path("settings.json")).Save(keel::AppSettings().WithReservedText(call.Text()));
    co_return 0;
}

// The voice settings window's save, its words in the form's status.
QCoro::Task<int> VoiceSettings(const Call& call)
{
    vitrine::VoiceSettingsServices services;
    services.store = std::make_shared<pilot::VoiceSettingsStore>(call.Path("vox.json"));
    services.downloader = std::make_shared<pilot::SpeechModelDownloader>(nullptr, call.Path("models"));
    vitrine::VoiceSettingsViewModel form(services);
    // The device is set after Load, so loading cannot replace the text that the save is meant to
    // write.
    form.Load();
    form.SetSelectedInputDevice(call.Text());
    co_return form.Save() ? 0 : Fail(form.StatusMessage());
}

QCoro::Task<int> Profiles(const Call& call)
{
    QList<keel::ConnectionProfile> profiles;
    // The size comes from the number of profiles and not from Text(): the large call saves "Host
    // 0" to "Host 399", the small one just "Host 0".
    for (int i = 0; i < (call.large ? 400 : 1); ++i)
        profiles.append(keel::ConnectionProfile().WithName(QStringLiteral("Host %1").arg(i)));
    keel::ProfileStore(call.Path("profiles.json")).SaveAll(profiles);
    co_return 0;
}

QCoro::Task<int> AiSettings(const Call& call)
{
    // The file name is the store's own constant, so it follows if the store renames its file.
    loupe::AiSettingsStore(call.Path(loupe::AiSettingsStore::FileName))
        .Save(loupe::AiSettings().WithModel(call.Text()));
    co_return 0;
}

QCoro::Task<int> Secrets(const Call& call)
{
    loupe::SecretVault::Options options;
    // With the platform's key store switched off and the folder set to the call's own, the tool
    // does not depend on the key store of the machine it runs on.
    options.usePlatformKeyStore = false;
    options.folder = call.folder.absolutePath();
    // The vault must be open before the store is made, because the store takes the keys as an
    // argument.
    const auto keys = co_await loupe::SecretVault::OpenAsync(options);
    loupe::ProtectedSecretStore store(call.Path(loupe::ProtectedSecretStore::FileName), keys);
    store.Set(QStringLiteral("ai.key"), call.Text());
    co_return 0;
}

// The data access panel's export of a query's rows: the database and its profile lie in a
// folder of their own beside the export, made by the small call.
QCoro::Task<int> DataExport(const Call& call, ledger::ExportFormat format)
{
    const testsupport::SqliteOdbcDriver driver;
    const QString source = call.Path("source");
    const QString database = QDir(source).filePath(QStringLiteral("rows.db"));
    const QString profiles = QDir(source).filePath(QStringLiteral("profiles.json"));
    if (!call.large) {
        // The folder has to exist before a database file can be created in it.
        QDir().mkpath(source);
        // The recursive query counts from 1 and stops adding at x < 2000, so the table gets the
        // rows 1 to 2000.
        testsupport::SqliteDatabase(database).Execute(
            QStringLiteral("CREATE TABLE numbers (n INTEGER, text TEXT);"
                           "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000) "
                           "INSERT INTO numbers SELECT x, 'row number ' || x FROM c;"));
        keel::ProfileStore(profiles).SaveAll(
            {keel::ConnectionProfile()
                    .WithName(QStringLiteral("Rows"))
                    .WithHost(QStringLiteral("rows.example"))
                    .WithUserName(QStringLiteral("CLERK"))
                    .WithDatabaseKind(QStringLiteral("OdbcDsn"))
                    .WithDatabaseExtra(testsupport::SqliteOdbcDriver::ConnectionString(database))
                    .Normalize()});
    }
    auto guard = std::make_shared<ledger::DataAccessGuard>(
        ledger::DataFeatureSwitches(true, false, true, false, false, false));
    // The connectors are registered on the guard before the view model connects through it.
    ledger::RegisterOdbcConnectors(*guard);
    vitrine::DataAccessViewModel vm(
        std::make_shared<keel::ProfileStore>(profiles), std::make_shared<vitrine::MemorySecretStore>(), guard);
    vm.SetPassword(QStringLiteral("pw"));
    co_await vm.ConnectAsync();
    // ConnectAsync's outcome is read from the view model's state, and its status supplies the
    // words for the failure.
    if (!vm.IsConnected())
        co_return Fail(QStringLiteral("not connected: ") + vm.Status());
    // The small call exports a single row; the large one exports all 2,000 rows of the table that
    // the small call made.
    vm.SetSql(call.large ? QStringLiteral("SELECT n, text FROM numbers") : QStringLiteral("SELECT 1 AS n"));
    co_await vm.RunAsync();
    const char* name = format == ledger::ExportFormat::Json ? "rows.json" : "rows.xlsx";
    const bool written = co_await vm.ExportToFileAsync(call.Path(name), format);
    // The words are copied before DisposeAsync, so they are those of the export whatever disposing
    // does to the view model.
    const QString status = vm.Status() + QStringLiteral(" | ") + vm.ErrorMessage();
    co_await vm.DisposeAsync();
    co_return written ? 0 : Fail(status);
}

// The arguments are taken by value, so the coroutine keeps its own copy while it is suspended. The
// lambdas in the table fix the extra parameters of SpoolExport and DataExport, so that they too
// fit Writer.
QCoro::Task<int> Main(QStringList arguments)
{
    const std::map<QString, Writer> writers = {
        {QStringLiteral("result-text"), ResultText},
        {QStringLiteral("word-document"), WordDocument},
        {QStringLiteral("download"), Download},
        {QStringLiteral("spool-export-pdf"),
            [](const Call& call) { return SpoolExport(call, keel::SpoolExportFormat::Pdf); }},
        {QStringLiteral("spool-export-pdf-pages"),
            [](const Call& call) { return SpoolExport(call, keel::SpoolExportFormat::Pdf, true); }},
        {QStringLiteral("spool-export-workbook"),
            [](const Call& call) { return SpoolExport(call, keel::SpoolExportFormat::Workbook); }},
        {QStringLiteral("spool-export-text"),
            [](const Call& call) { return SpoolExport(call, keel::SpoolExportFormat::Text); }},
        {QStringLiteral("backup-log"), BackupLog},
        {QStringLiteral("agent-workbook"), AgentWorkbook},
        {QStringLiteral("workspace-document"), WorkspaceDocument},
        {QStringLiteral("agent-file"), AgentFile},
        {QStringLiteral("history-rating"), HistoryRating},
        {QStringLiteral("history-append"), HistoryAppend},
        {QStringLiteral("settings"), Settings},
        {QStringLiteral("voice-settings"), VoiceSettings},
        {QStringLiteral("profiles"), Profiles},
        {QStringLiteral("ai-settings"), AiSettings},
        {QStringLiteral("secrets"), Secrets},
        {QStringLiteral("data-export-json"),
            [](const Call& call) { return DataExport(call, ledger::ExportFormat::Json); }},
        {QStringLiteral("data-export-workbook"),
            [](const Call& call) { return DataExport(call, ledger::ExportFormat::Workbook); }},
    };
    // A wrong number of arguments gives end() without reading the list, and the check below then
    // stops at its first condition, before it reaches arguments[2].
    const auto writer = arguments.size() == 3 ? writers.find(arguments[0]) : writers.end();
    if (writer == writers.end()
        || (arguments[2] != QStringLiteral("small") && arguments[2] != QStringLiteral("large"))) {
        // The 1 from Fail is dropped here, since a wrong call has its own exit code.
        Fail(QStringLiteral("usage: file_writer_tool WRITER FOLDER small|large"));
        co_return 2;
    }
    // Named: g++ 12 destroys a temporary argument of a coroutine twice.
    const Call call{QDir(arguments[1]), arguments[2] == QStringLiteral("large")};
    try {
        // The await has to stand inside the try: an exception thrown in a writer is kept in its
        // task and comes out here. The Call is a local of this coroutine, so the writer's
        // reference to it stays valid until the writer ends.
        co_return co_await writer->second(call);
    } catch (const platform::Error& e) {
        co_return Fail(e.TechnicalText());
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The code stays 2 until Main has delivered its result.
    int code = 2;
    // The zero timer fires once app.exec() is running. Started directly, a writer that never
    // suspends would call exit before there was a loop to end, and exec would then wait on.
    QTimer::singleShot(0, &app, [&] {
        // The lambda captures nothing and takes all it needs as parameters, because a coroutine's
        // frame keeps its parameters but not the closure, which is gone after this statement. The
        // reference leads to main's code, which lives until exec returns.
        [](QStringList arguments, int& result) -> QCoro::Task<void> {
            result = co_await Main(std::move(arguments));
            // This only ends the event loop; the exit code of the process travels through the
            // variable.
            QCoreApplication::exit(0);
        }(app.arguments().mid(1), code);
    });
    app.exec();
    return code;
}
