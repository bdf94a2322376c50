// The source generator panel over a scripted layout reader and a recording session automation:
// the field load and its checks, the automatic layout of the screens, the names and settings it
// keeps, generation, and publishing with its pre-check, read-back and roll-back.

#include "vitrine/generator/source_generator_view_model.h"

#include "keel/automation/host_command_text.h"
#include "keel/settings/settings_store.h"
#include "ledger/data_connection.h"
#include "ledger/odbc/odbc_connector.h"
#include "loupe/analysis/object_name_rules.h"
#include "loupe/analysis/source_selection_checks.h"
#include "loupe/generation/source_generator_registry.h"
#include "loupe/publishing/sql_layout_reader.h"
#include "platform/errors.h"
#include "testsupport/sqlite_database.h"
#include "testsupport/tasks.h"
#include "vitrine/settings/settings_service.h"
#include "vitrine/toolkit/localization_service.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

// Drives the source generator panel without a host or a network: the fixture's Make puts a fresh
// panel on a scripted layout reader and a recording automation, Loaded takes it through a field
// load, and Generated goes on to three generated members ready to publish. A test scripts the
// fakes first, runs one of the panel's tasks to its end, and then compares the panel's texts and
// the recorded calls. Expected texts are built from the panel's own keys and arguments, so the
// tests check which message appears and not its wording. Profiles and settings are real files in a
// temporary folder, and one settings service is shared by the panels a test makes.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vitrine {
namespace {

using VM = SourceGeneratorViewModel;
using loupe::GenerationField;
using loupe::GenerationOption;
using loupe::LayoutReadRequest;
using loupe::LayoutReadResult;
using platform::LocalizedMessage;

// Renders the key in the language set at the moment of the call, so an expectation kept across a
// switch of language holds the old wording.
QString Text(const char* key, QVariantList arguments = {})
{
    return ViewModelBase::FormatText(QString::fromLatin1(key), arguments);
}

// Answers every read with its result and records the requests; a cancel of the caller's token
// gives the FTP reader's answer to one.
class FakeReader : public loupe::IHostLayoutReader {
public:
    // Copied out by each read, so one script serves several loads until a test replaces it.
    LayoutReadResult result;
    // Holds a read that was cancelled too, because the request is stored before the token is
    // looked at.
    QList<LayoutReadRequest> requests;
    // Runs inside the read, between the recording and the token check, so a cancel made here is
    // noticed by that same read.
    std::function<void(const loupe::LayoutProgress&)> during = [](const loupe::LayoutProgress&) {};

    QCoro::Task<bool> TestConnectionAsync(
        QString, qint32, std::chrono::milliseconds, platform::CancellationToken) override
    {
        // Leaves no trace in the requests, which therefore count layout reads alone.
        co_return true;
    }
    QCoro::Task<LayoutReadResult> ReadLayoutAsync(
        LayoutReadRequest request, loupe::LayoutProgress progress, platform::CancellationToken token) override
    {
        requests.append(request);
        during(progress);
        // The cancel comes back as an ordinary failed result and not as an exception, so the panel
        // has to work out from its own token that it was a cancel.
        if (token.IsCancellationRequested())
            co_return LayoutReadResult::Failed(keel::TransferErrorKind::Connection,
                LocalizedMessage::Create(QStringLiteral("Layout.RunFailed"), {request.Host()}),
                QStringLiteral("The operation was canceled."));
        co_return result;
    }
};

// Members that exist, writes that read back what was typed (or as told), removals as told; a
// log of every call.
class FakeAutomation : public keel::ISessionAutomation {
public:
    // Compared by member name alone; the library and file of the check play no part.
    QStringList existing;
    // Publishing three members first logs three checks, then up to three writes, then the
    // removals. The tests slice on that: mid(3) starts at the first write, and mid(6) at the first
    // removal when all three were written.
    QStringList calls;
    // The lines a write reads back, given the member and what was typed.
    std::function<QStringList(const QString& member, const QStringList& lines)> readBack
        = [](const QString&, const QStringList& lines) { return lines; };
    // Before a write returns (to cancel, or to fail it).
    std::function<void(const QString& member)> writing = [](const QString&) {};
    // How the command line looks after a removal, by member; Empty when not named.
    QMap<QString, keel::FieldTextMatch> removal;
    // Members whose removal throws. This wins over an entry for the same member in the removal
    // map.
    QStringList removalFailures;

    QCoro::Task<void> PrepareSourceFileAsync(
        QString, QString, QString, keel::AutomationProgress, platform::CancellationToken) override
    {
        // With no co_await or co_return in its body this is a plain function, so the error leaves
        // at the call itself and not when a task is awaited.
        throw platform::InvalidOperationError(QStringLiteral("not expected"));
    }
    QCoro::Task<bool> RunMemberCommandAsync(
        QString library, QString file, QString member, platform::CancellationToken token) override
    {
        // Looked at before logging, so a check that is already cancelled adds nothing to the
        // calls.
        token.ThrowIfCancellationRequested();
        calls.append(QStringLiteral("check ") + library + u'/' + file + u'(' + member + u')');
        co_return existing.contains(member);
    }
    QCoro::Task<keel::FieldTextMatch> RemoveMemberAsync(
        QString library, QString file, QString member, platform::CancellationToken token) override
    {
        // The suffix shows up only for a token that can be cancelled. A bare "remove CUSDSP" in an
        // expectation therefore also proves that the roll-back runs on a token nobody can cancel,
        // so the cancel that caused it cannot cut it short.
        calls.append(
            QStringLiteral("remove ") + member + (token.CanBeCanceled() ? QStringLiteral(" token") : QString()));
        // Thrown after the logging, so a removal that fails still counts as attempted.
        if (removalFailures.contains(member))
            throw platform::InvalidOperationError(QStringLiteral("The session is not connected."));
        Q_UNUSED(library);
        Q_UNUSED(file);
        // The panel takes Empty as a removal that worked; a test that wants a refusal maps the
        // member to Equal.
        co_return removal.value(member, keel::FieldTextMatch::Empty);
    }
    QCoro::Task<void> AddMemberAsync(QString, QString, QString, QString, QString, platform::CancellationToken) override
    {
        throw platform::InvalidOperationError(QStringLiteral("not expected"));
    }
    QCoro::Task<QStringList> ReadSourceMemberAsync(
        QString, QString, QString, keel::AutomationProgress, platform::CancellationToken) override
    {
        // Publishing does not read a member separately: the lines to compare are the return value
        // of the write.
        throw platform::InvalidOperationError(QStringLiteral("not expected"));
    }
    QCoro::Task<QStringList> WriteSourceMemberAsync(QString library, QString file, QString member, QString sourceType,
        QStringList lines, QString text, keel::AutomationProgress progress, platform::CancellationToken token) override
    {
        // Logged as the write starts, so a write that is then cancelled appears here although its
        // member never counts as written.
        calls.append(
            QStringLiteral("write ") + library + u'/' + file + u'(' + member + QStringLiteral(") ") + sourceType);
        Q_UNUSED(text);
        if (progress)
            progress(LocalizedMessage::Create(QStringLiteral("MemberOpeningEditor")));
        // The hook comes before the token check, so a cancel made in it ends this very write with
        // an exception.
        writing(member);
        token.ThrowIfCancellationRequested();
        // What is returned here is what the panel compares with the lines it sent, so a changed
        // answer plays the part of a host that stored something else.
        co_return readBack(member, lines);
    }
};

// Mind the order of the arguments: the decimals come last here, but stand directly after the
// length in GenerationField.
GenerationField Field(const char* name, int length, bool numeric = false, bool key = false, int decimals = 0)
{
    return GenerationField(QString::fromLatin1(name), length, decimals, numeric, key,
        QStringLiteral("Text of ") + QString::fromLatin1(name), QString());
}

QList<GenerationField> CustomerFields()
{
    // One numeric key, two character fields and a number with two decimals. Tests address them by
    // position: index 1 is CUSNAM with 30 characters, index 3 is CUSBAL with 9 digits and 2
    // decimals.
    return {
        Field("CUSNO", 7, true, true), Field("CUSNAM", 30), Field("CUSCTY", 20), Field("CUSBAL", 9, true, false, 2)};
}

// Builds a read that succeeded. A key note does not make it a failure: it travels beside the
// fields, and the panel turns it into a warning.
LayoutReadResult Read(
    QList<GenerationField> fields, QString keyNote = {}, QString description = {}, QString format = {})
{
    // Taken before the fields are moved into the result. The order in which arguments are
    // evaluated is not fixed, so a size read among them could come from a list already emptied.
    const qint32 count = qint32(fields.size());
    return LayoutReadResult(true, keel::TransferErrorKind::None,
        LocalizedMessage::Create(QStringLiteral("Layout.Read"), {count, 1}), QStringLiteral("250 done"),
        std::move(fields), std::move(keyNote), std::move(description), std::move(format));
}

class SourceGeneratorPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Has to be on disk before Make opens a store on the same path, because the panel picks
        // its first profile while it is constructed.
        keel::ProfileStore(ProfilePath())
            .SaveAll({keel::ConnectionProfile()
                          .WithName(QStringLiteral("Shop"))
                          .WithHost(QStringLiteral("shop.example"))
                          .Normalize()});
        // Made once for each test and not for each panel, so a second Make sees the choices the
        // first panel stored.
        m_settings = std::make_shared<SettingsService>(std::make_shared<keel::SettingsStore>(SettingsPath()));
    }

    QString ProfilePath() const { return QDir(m_folder.path()).filePath(QStringLiteral("profiles.json")); }
    QString SettingsPath() const { return QDir(m_folder.path()).filePath(QStringLiteral("settings.json")); }

    // Replaces the panel of an earlier call, whose reference dangles from then on; the old panel
    // is destroyed only after the new one has been constructed. Without a factory the panel reads
    // through the FTP reader.
    VM& Make(VM::SqlReaderFactory sql = {})
    {
        m_panel = std::make_unique<VM>(&m_session, std::make_shared<keel::ProfileStore>(ProfilePath()), m_settings,
            m_reader, std::move(sql), &m_automation);
        return *m_panel;
    }

    // The customer file's fields loaded over FTP.
    VM& Loaded(QList<GenerationField> fields = CustomerFields())
    {
        VM& panel = Make();
        // The script must be in place before the load runs, since the fake answers at once with
        // whatever it holds.
        m_reader->result = Read(std::move(fields));
        panel.SetLibrary(QStringLiteral("saleslib"));
        panel.SetFile(QStringLiteral("custmast"));
        // Lower case names and blanks around the user are deliberate: each test that starts here
        // also passes through the tidying of the inputs.
        panel.SetUser(QStringLiteral(" clerk "));
        panel.SetPassword(QStringLiteral("pw"));
        testsupport::Run(panel.LoadFieldsAsync());
        // An EXPECT, as the ASSERT macros return without a value and cannot be used in a function
        // that returns a reference.
        EXPECT_TRUE(panel.HasFields()) << panel.Status().toStdString();
        return panel;
    }

    // Loaded and generated with the COBOL generator and its print file.
    VM& Generated()
    {
        VM& panel = Loaded();
        // This choice also sets the program's source file, QCBLLESRC in the calls that publishing
        // records.
        panel.SetSelectedGeneratorIndex(int(GenerationOption::CobolModern));
        // The companion is not named anywhere here: it follows the program member and becomes
        // CUSPGMP.
        panel.SetProgramMember(QStringLiteral("cuspgm"));
        panel.SetDisplayFileMember(QStringLiteral("cusdsp"));
        // The common library is in use by default, so this one call sends all the members to
        // GENLIB.
        panel.SetCommonLibrary(QStringLiteral("genlib"));
        panel.Generate();
        EXPECT_TRUE(panel.CanPublish()) << panel.ResultMessage().toStdString();
        // Lets the positions in the log count from the start of the publishing that follows.
        m_automation.calls.clear();
        return panel;
    }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // panel goes while the session, the reader and the automation it points to still exist, and
    // the folder goes last.
    QTemporaryDir m_folder;
    TerminalSessionViewModel m_session;
    std::shared_ptr<SettingsService> m_settings;
    std::shared_ptr<FakeReader> m_reader = std::make_shared<FakeReader>();
    FakeAutomation m_automation;
    std::unique_ptr<VM> m_panel;
};

// Library, file and member as the panel spells them in its messages, in upper case, for the inputs
// typed in Generated.
const QString DisplayFile = QStringLiteral("GENLIB/QDDSSRC(CUSDSP)");
const QString Program = QStringLiteral("GENLIB/QCBLLESRC(CUSPGM)");
const QString Companion = QStringLiteral("GENLIB/QDDSSRC(CUSPGMP)");

} // namespace

TEST_F(SourceGeneratorPanel, OffersTheSixGeneratorsAndTakesTheFirstProfile)
{
    VM& panel = Make();
    ASSERT_EQ(panel.Generators().size(), 6);
    // The position in the list equals the value of the option, which is why other tests may select
    // a generator with int(GenerationOption::CSource).
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(panel.Generators()[i].Kind(), GenerationOption(i));
        EXPECT_EQ(panel.Generators()[i],
            GeneratorOption::From(
                loupe::SourceGeneratorRegistry::All()[i].get(), VM::GeneratorNameKey(GenerationOption(i))));
    }
    EXPECT_FALSE(panel.Generators()[5].SupportsCompanion()) << "C makes no print file";
    EXPECT_EQ(panel.SelectedGeneratorIndex(), 0);
    EXPECT_EQ(panel.SelectedProfileIndex(), 0);
    EXPECT_EQ(panel.Status(), Text(VM::InitialStatusKey));
    EXPECT_TRUE(panel.GeneratorLabels()[2].contains(QStringLiteral("RPGLE")));
    EXPECT_EQ(panel.CommonLibrary(), QStringLiteral("GENSRCLB"));
    EXPECT_EQ(panel.DisplayFileSourceFile(), QStringLiteral("QDDSSRC"));
    // Comes from the selected generator, unlike the display file's source file, which is the same
    // for all of them here.
    EXPECT_EQ(panel.ProgramSourceFile(), panel.Generators()[0].SourceFile());
    EXPECT_TRUE(panel.IncludeCompanion());
    EXPECT_THROW(VM(nullptr), platform::ArgumentNullError);
}

TEST_F(SourceGeneratorPanel, LaysFieldsOfWidthTenOnTheListUpToColumn80AndThirteenOnTheDetail)
{
    QList<GenerationField> fields;
    // The two keys, F9 and F15, lie past the six fields that fit on the list, and F15 also past
    // the thirteen of the detail, so the layout has to treat them apart from their neighbours.
    for (int i = 1; i <= 16; ++i)
        fields.append(Field(QStringLiteral("F%1").arg(i).toLatin1().constData(), 10, false, i == 9 || i == 15));
    VM& panel = Loaded(fields);
    QList<bool> list, detail;
    for (const GenerationFieldItemViewModel* item : panel.FieldItems()->ToList()) {
        list.append(item->InList());
        detail.append(item->InDetail());
    }
    // Columns 11, 23, 35, 47, 59 and 71: the sixth ends at column 80, the seventh would not fit.
    const QList<bool> expectedList
        = {true, true, true, true, true, true, false, false, true, false, false, false, false, false, true, false};
    // Eight flags in all: F1 to F6 by width, F9 and F15 as keys. A field takes its width of 10
    // plus 2 columns, so the seventh would start at 83.
    EXPECT_EQ(list, expectedList) << "key fields keep their flag";
    // Starts with every field on and takes off F14 and F16, leaving F1 to F13 and the key F15.
    QList<bool> expectedDetail(16, true);
    expectedDetail[13] = false; // the 14th, no key
    expectedDetail[15] = false;
    EXPECT_EQ(detail, expectedDetail);

    // A key field off the list and beyond the limit stays off.
    panel.FieldItems()->At(8)->SetInList(false);
    // Laying out a second time shows that a key's flag is kept as it stands, not switched on: F9,
    // taken off by hand, does not come back.
    panel.AutoSelectFields();
    EXPECT_FALSE(panel.FieldItems()->At(8)->InList());
    EXPECT_TRUE(panel.FieldItems()->At(14)->InDetail());

    // The request takes the flags as they stand, in list order (a key must be on the list).
    panel.FieldItems()->At(8)->SetInList(true);
    panel.SetRecordFormat(QStringLiteral("CUSREC"));
    const std::optional<loupe::GenerationRequest> request = [&] {
        panel.SetProgramMember(QStringLiteral("PGM"));
        panel.SetDisplayFileMember(QStringLiteral("DSP"));
        // Gives nothing when the inputs are refused and leaves the reason in the result message,
        // which the assertion below prints.
        return panel.BuildRequest();
    }();
    ASSERT_TRUE(request) << panel.ResultMessage().toStdString();
    EXPECT_EQ(request->ListFieldNames(),
        (QStringList{QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4"),
            QStringLiteral("F5"), QStringLiteral("F6"), QStringLiteral("F9"), QStringLiteral("F15")}));
    // The thirteen fields that fit, plus the key F15.
    EXPECT_EQ(request->DetailFieldNames().size(), 14);
}

TEST_F(SourceGeneratorPanel, AFieldLoadChecksItsInputsInOrder)
{
    struct Case {
        const char* name;
        std::function<void(VM&)> setUp;
        QString expected;
    };
    // The same labels the panel puts into its messages: the first is used for the library, the
    // second for the file.
    const QList<LocalizedMessage>& labels = loupe::ObjectNameRules::GenerationLabels();
    // Each case spoils one input of an otherwise complete set, so the message can come from that
    // input alone.
    const Case cases[] = {
        {"a library that is no name", [](VM& vm) { vm.SetLibrary(QStringLiteral("9LIB")); },
            ViewModelBase::MessageText(loupe::ObjectNameRules::Validate(QStringLiteral("9LIB"), labels.at(0)))},
        {"a file that is no name", [](VM& vm) { vm.SetFile(QStringLiteral("CUST'X")); },
            ViewModelBase::MessageText(loupe::ObjectNameRules::Validate(QStringLiteral("CUST'X"), labels.at(1)))},
        {"no profile", [](VM& vm) { vm.SetSelectedProfileIndex(-1); }, Text(VM::ProfileRequiredKey)},
        {"no user", [](VM& vm) { vm.SetUser(QStringLiteral("  ")); }, Text(VM::UserRequiredKey)},
        {"no password", [](VM& vm) { vm.SetPassword(QString()); }, Text(VM::PasswordRequiredKey)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each case, so that a spoiled input does not reach the next one. The
        // reader is shared, hence the clearing of its requests further down.
        VM& panel = Make();
        panel.SetLibrary(QStringLiteral("SALESLIB"));
        panel.SetFile(QStringLiteral("CUSTMAST"));
        panel.SetUser(QStringLiteral("CLERK"));
        panel.SetPassword(QStringLiteral("pw"));
        c.setUp(panel);
        m_reader->requests.clear();
        testsupport::Run(panel.LoadFieldsAsync());
        EXPECT_EQ(panel.ResultMessage(), c.expected);
        EXPECT_TRUE(panel.ResultIsError());
        EXPECT_EQ(panel.Status(), c.expected);
        // The checks run before the reader is touched, so a refused load sends nothing to the
        // host.
        EXPECT_TRUE(m_reader->requests.isEmpty());
    }
}

TEST_F(SourceGeneratorPanel, LoadsTheFieldsAndTakesTheFormatAndDescriptionOfTheFile)
{
    VM& panel = Make();
    m_reader->result = Read(CustomerFields(), QString(), QStringLiteral("Customer master"), QStringLiteral("CUSREC"));
    QStringList statuses;
    // Collects each status as it passes, because the login message is overwritten by the final one
    // before the load returns.
    QObject::connect(&panel, &VM::statusChanged, &panel, [&] { statuses.append(panel.Status()); });
    // Reports from within the read, which is the only moment the panel holds a progress callback.
    m_reader->during = [](const loupe::LayoutProgress& progress) {
        progress(LocalizedMessage::Create(QStringLiteral("Layout.LoggingIn"), {QStringLiteral("CLERK")}));
    };
    panel.SetLibrary(QStringLiteral(" saleslib "));
    panel.SetFile(QStringLiteral("custmast"));
    panel.SetUser(QStringLiteral(" clerk "));
    panel.SetPassword(QStringLiteral("pw"));
    testsupport::Run(panel.LoadFieldsAsync());

    ASSERT_EQ(m_reader->requests.size(), 1);
    // Shows what the load tidies: library and file are trimmed and put in upper case, while the
    // user is only trimmed and keeps its case.
    EXPECT_EQ(m_reader->requests[0],
        LayoutReadRequest(QStringLiteral("shop.example"), QStringLiteral("clerk"), QStringLiteral("pw"),
            QStringLiteral("SALESLIB"), QStringLiteral("CUSTMAST"), 21))
        << m_reader->requests[0].ToString().toStdString();
    EXPECT_EQ(panel.FieldItems()->Count(), 4);
    EXPECT_EQ(panel.RecordFormat(), QStringLiteral("CUSREC"));
    EXPECT_EQ(panel.MemberText(), QStringLiteral("Customer master"));
    EXPECT_EQ(panel.Library(), QStringLiteral("SALESLIB"));
    EXPECT_EQ(panel.Status(), Text(VM::FieldsLoadedKey, {4, 1}));
    EXPECT_TRUE(statuses.contains(Text("Layout.LoggingIn", {QStringLiteral("CLERK")})));
    EXPECT_FALSE(panel.HasResultMessage());
    // The panel clears the password after the load, so each further load in these tests has to
    // type it again or it would stop at the password check.
    EXPECT_TRUE(panel.Password().isEmpty()) << "the password serves one load";
    EXPECT_FALSE(panel.IsBusy());
    // A number with decimals shows length and decimals, 9 and 2; a character field shows its
    // length alone, 30.
    EXPECT_EQ(panel.FieldItems()->At(3)->LengthText(), Text(GenerationFieldItemViewModel::DecimalsKey, {9, 2}));
    EXPECT_EQ(panel.FieldItems()->At(1)->LengthText(), Text(GenerationFieldItemViewModel::CharactersKey, {30}));

    // Without a format or a description the file names both.
    m_reader->result = Read(CustomerFields());
    // Emptied first, so that the values checked below cannot be left over from the load before.
    panel.SetRecordFormat(QString());
    panel.SetMemberText(QString());
    panel.SetPassword(QStringLiteral("pw"));
    testsupport::Run(panel.LoadFieldsAsync());
    EXPECT_EQ(panel.RecordFormat(), QStringLiteral("CUSTMAST"));
    EXPECT_EQ(panel.MemberText(), Text(VM::DefaultDescriptionKey, {QStringLiteral("CUSTMAST")}));
}

TEST_F(SourceGeneratorPanel, AReadThatFailsOrWarnsSaysSoAndACancelIsTheCancelledStatus)
{
    // Starts with four fields loaded, so the check after the refusal also proves that a failed
    // load drops the fields of the one before.
    VM& panel = Loaded();
    // A refusal: its message, its detail.
    m_reader->result = LayoutReadResult::Failed(keel::TransferErrorKind::Login,
        LocalizedMessage::Create(QStringLiteral("Layout.LoginRefused"), {QStringLiteral("CLERK")}),
        QStringLiteral("530 rejected"));
    panel.SetPassword(QStringLiteral("pw"));
    testsupport::Run(panel.LoadFieldsAsync());
    EXPECT_EQ(panel.ResultMessage(), Text("Layout.LoginRefused", {QStringLiteral("CLERK")}));
    EXPECT_TRUE(panel.ResultIsError());
    EXPECT_EQ(panel.ErrorDetail(), QStringLiteral("530 rejected"));
    EXPECT_FALSE(panel.HasFields());

    // No fields.
    m_reader->result = Read({});
    panel.SetPassword(QStringLiteral("pw"));
    testsupport::Run(panel.LoadFieldsAsync());
    // An empty answer is a successful read for the reader; it is the panel that makes a message of
    // it, naming library and file.
    EXPECT_EQ(panel.ResultMessage(), Text(VM::NoFieldsKey, {QStringLiteral("SALESLIB"), QStringLiteral("CUSTMAST")}));

    // Fields with a key note: the fields stay, the note is a failure with its text.
    m_reader->result = Read(CustomerFields(), QStringLiteral("SQL0204 SYSPARTITIONINDEXES not found"));
    panel.SetPassword(QStringLiteral("pw"));
    testsupport::Run(panel.LoadFieldsAsync());
    EXPECT_EQ(panel.FieldItems()->Count(), 4);
    EXPECT_EQ(panel.ResultMessage(), Text(VM::KeyWarningKey, {QStringLiteral("SALESLIB"), QStringLiteral("CUSTMAST")}));
    EXPECT_TRUE(panel.ResultIsError());
    EXPECT_EQ(panel.ErrorDetail(), QStringLiteral("SQL0204 SYSPARTITIONINDEXES not found"));

    // The panel's own cancel: the reader says its run failed, the panel says it was cancelled.
    panel.ClearResult();
    m_reader->result = Read(CustomerFields());
    // Cancels from inside the read, so the reader returns its connection failure with the panel's
    // token already cancelled.
    m_reader->during = [&](const loupe::LayoutProgress&) { panel.Cancel(); };
    panel.SetPassword(QStringLiteral("pw"));
    testsupport::Run(panel.LoadFieldsAsync());
    // The cancel outweighs the reader's answer: neither its failure message nor its detail is
    // shown as a result.
    EXPECT_EQ(panel.Status(), Text(VM::ReadCancelledKey));
    EXPECT_FALSE(panel.HasResultMessage());
    EXPECT_FALSE(panel.IsBusy());
    // A cancelled load clears the password as well.
    EXPECT_TRUE(panel.Password().isEmpty());
}

TEST_F(SourceGeneratorPanel, TheSqlReaderServesOnlyItsOwnHostAndNeedsNoSignOn)
{
    // A second reader beside the FTP one, so that the two lists of requests tell which way a load
    // went.
    auto sql = std::make_shared<FakeReader>();
    sql->result = Read(CustomerFields());
    QStringList asked;
    // A null answer means that this host has no SQL reader. The comparison ignores case, so the
    // profile's host in lower case is served.
    VM& panel = Make([&](const QString& host) -> std::shared_ptr<loupe::IHostLayoutReader> {
        asked.append(host);
        return host.compare(QStringLiteral("SHOP.EXAMPLE"), Qt::CaseInsensitive) == 0 ? sql : nullptr;
    });
    EXPECT_FALSE(panel.ReadsOverFtp());
    panel.SetLibrary(QStringLiteral("SALESLIB"));
    panel.SetFile(QStringLiteral("CUSTMAST"));
    testsupport::Run(panel.LoadFieldsAsync());
    EXPECT_EQ(sql->requests.size(), 1) << "no user and no password asked for";
    EXPECT_TRUE(m_reader->requests.isEmpty());
    EXPECT_TRUE(asked.contains(QStringLiteral("shop.example")));
    EXPECT_EQ(panel.FieldItems()->Count(), 4);

    // The data access panel's reader, only for its own host (ignoring case) and while open.
    EXPECT_EQ(VM::SqlReaderFor(nullptr)(QStringLiteral("shop.example")), nullptr);
    testsupport::SqliteOdbcDriver driver;
    const QString database = m_folder.filePath(QStringLiteral("shop.db"));
    testsupport::SqliteDatabase(database).Execute(QStringLiteral("CREATE TABLE numbers (n INTEGER);"));
    auto guard = std::make_shared<ledger::DataAccessGuard>(
        ledger::DataFeatureSwitches(true, false, true, false, false, false));
    ledger::RegisterOdbcConnectors(*guard);
    auto connection = std::make_shared<ledger::DataConnection>(guard);
    // Built while the connection is closed and used through opening and closing, so it has to look
    // at the connection on each call and not when it is made.
    const VM::SqlReaderFactory readerFor = VM::SqlReaderFor(connection);
    EXPECT_EQ(readerFor(QStringLiteral("shop.example")), nullptr) << "closed";
    testsupport::Run(connection->ConnectAsync(
        ledger::DataAccessRequest(QStringLiteral("shop.example"), 8471, QStringLiteral("CLERK"), QStringLiteral("pw"),
            ledger::DataProviderKind::OdbcDsn, QString(), ledger::SqlNaming::Sql,
            testsupport::SqliteOdbcDriver::ConnectionString(database), true),
        QStringLiteral("Shop"), {}));
    // Blanks around the host are ignored along with its case. The cast gives null for a reader of
    // another type too, so the assertion covers both.
    const auto reader = std::dynamic_pointer_cast<loupe::SqlLayoutReader>(readerFor(QStringLiteral(" SHOP.Example")));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->Source(), connection->DataSource());
    // The connection is open here, so the other host is the reason for the null.
    EXPECT_EQ(readerFor(QStringLiteral("stock.example")), nullptr);
    testsupport::Run(connection->DisconnectAsync());
    EXPECT_EQ(readerFor(QStringLiteral("shop.example")), nullptr) << "closed again";
}

TEST_F(SourceGeneratorPanel, TheCompanionFollowsTheProgramMemberUntilItIsNamed)
{
    VM& panel = Make();
    // Typed a key at a time, the companion follows the whole name.
    for (const char* typed : {"c", "cu", "cus1"})
        panel.SetProgramMember(QString::fromLatin1(typed));
    // Each new program name replaces the companion derived from the one before: "cus1" gives
    // CUS1P, with no trace of the CP and CUP that came first.
    EXPECT_EQ(panel.CompanionMember(), QStringLiteral("CUS1P"));
    panel.SetProgramMember(QStringLiteral("ABCDEFGHIJ"));
    // A member name holds at most ten characters, so the suffix is left out and no letter of the
    // name is cut.
    EXPECT_EQ(panel.CompanionMember(), QStringLiteral("ABCDEFGHIJ")) << "ten characters leave no room";
    // From here on the companion counts as named by the user and no longer follows the program
    // member.
    panel.SetCompanionMember(QStringLiteral("mine"));
    panel.SetProgramMember(QStringLiteral("cus2"));
    EXPECT_EQ(panel.CompanionMember(), QStringLiteral("MINE")) << "a name the user gave stays";
}

TEST_F(SourceGeneratorPanel, AGeneratorWithoutPrintFileNotesItAndAsksForNone)
{
    VM& panel = Loaded();
    panel.SetProgramMember(QStringLiteral("CUSPGM"));
    panel.SetDisplayFileMember(QStringLiteral("CUSDSP"));
    // Selecting the generator is enough to show the note, which is information and not an error.
    panel.SetSelectedGeneratorIndex(int(GenerationOption::CSource));
    EXPECT_EQ(panel.ResultMessage(), Text(VM::NoCompanionKey));
    EXPECT_FALSE(panel.ResultIsError());
    EXPECT_FALSE(panel.WantsCompanion());
    EXPECT_EQ(panel.ProgramSourceFile(), panel.Generators()[5].SourceFile());
    const std::optional<loupe::GenerationRequest> request = panel.BuildRequest();
    ASSERT_TRUE(request);
    // The print file is left out of the request on account of the generator; the test never
    // switches the companion off.
    EXPECT_FALSE(request->IncludeCompanion());
}

TEST_F(SourceGeneratorPanel, TheCommonLibraryFillsTheTargetsOnlyWhileItIsUsed)
{
    VM& panel = Make();
    panel.SetCommonLibrary(QStringLiteral("newlib"));
    // One call fills four targets, each in upper case.
    for (const QString& library :
        {panel.DisplayFileLibrary(), panel.ProgramLibrary(), panel.CompanionLibrary(), panel.ExtraLibrary()})
        EXPECT_EQ(library, QStringLiteral("NEWLIB"));
    panel.SetUseCommonLibrary(false);
    panel.SetProgramLibrary(QStringLiteral("own"));
    // With the switch off, a new common library reaches none of the targets: the display file
    // keeps NEWLIB from before and the program keeps its own.
    panel.SetCommonLibrary(QStringLiteral("other"));
    EXPECT_EQ(panel.DisplayFileLibrary(), QStringLiteral("NEWLIB"));
    EXPECT_EQ(panel.ProgramLibrary(), QStringLiteral("OWN"));
    EXPECT_EQ(panel.EffectiveDisplayFileLibrary(), QStringLiteral("NEWLIB"));
    // Switching it on again overwrites the library typed for the program, so OWN is lost and OTHER
    // takes its place.
    panel.SetUseCommonLibrary(true);
    EXPECT_EQ(panel.ProgramLibrary(), QStringLiteral("OTHER"));
    EXPECT_EQ(panel.EffectiveDisplayFileLibrary(), QStringLiteral("OTHER"));
}

TEST_F(SourceGeneratorPanel, KeepsItsChoicesInTheSettingsAndOnlyValidNames)
{
    {
        VM& panel = Make();
        panel.SetCommonLibrary(QStringLiteral(" mylib "));
        // Typed after a valid name, so the stored value shows whether the invalid one was held
        // back.
        panel.SetCommonLibrary(QStringLiteral("NOT A NAME"));
        panel.SetDisplayFileSourceFile(QStringLiteral("qmydds"));
        // Chosen before the program's source file is typed, because choosing a generator puts that
        // generator's own source file there.
        panel.SetSelectedGeneratorIndex(int(GenerationOption::CobolClassic));
        panel.SetProgramSourceFile(QStringLiteral("qmycbl"));
        panel.SetIncludeCompanion(false);
    }
    // A store of its own reads the file while the first panel still lives in the fixture, so the
    // choices must have been written as they were made and not when the panel closed.
    const keel::AppSettings saved = keel::SettingsStore(SettingsPath()).Load();
    EXPECT_EQ(saved.GeneratorLibrary(), QStringLiteral("MYLIB")) << "the invalid name kept the stored one";
    // The second name holds the display file's source file and the third the program's.
    EXPECT_EQ(saved.GeneratorName2(), QStringLiteral("QMYDDS"));
    EXPECT_EQ(saved.GeneratorName3(), QStringLiteral("QMYCBL"));
    EXPECT_EQ(saved.GeneratorCompanion(), std::optional<bool>(false));
    EXPECT_EQ(saved.GeneratorOptionName(), QStringLiteral("CobolClassic"));

    // Goes through the shared service, which the next panel reads. The empty third name makes that
    // panel fall back to the source file of its generator.
    m_settings->Change([](const keel::AppSettings& s) {
        return s.WithGeneratorOptionName(QStringLiteral("freerpg")).WithGeneratorName3(QString());
    });
    VM& again = Make();
    EXPECT_EQ(again.CommonLibrary(), QStringLiteral("MYLIB"));
    EXPECT_EQ(again.ProgramLibrary(), QStringLiteral("MYLIB"));
    EXPECT_EQ(again.SelectedGeneratorIndex(), int(GenerationOption::FreeRpg)) << "the name ignoring case";
    EXPECT_EQ(again.ProgramSourceFile(), again.Generators()[2].SourceFile());
    EXPECT_FALSE(again.IncludeCompanion());
}

TEST_F(SourceGeneratorPanel, GeneratesTheMembersAndAChangeForgetsThem)
{
    VM& panel = Generated();
    ASSERT_TRUE(panel.GenerationResult());
    // Always display file, program, companion in this order; the summary below reads them by
    // position.
    EXPECT_EQ(panel.GenerationResult()->Members().size(), 3);
    EXPECT_EQ(panel.ResultMessage(), Text(VM::GeneratedKey));
    EXPECT_FALSE(panel.ResultIsError());
    EXPECT_EQ(panel.ProgramText(), panel.GenerationResult()->ProgramMember()->Text());
    EXPECT_TRUE(panel.HasCompanionText());
    const auto& members = panel.GenerationResult()->Members();
    // Each member's name is followed by its number of lines.
    EXPECT_EQ(panel.Status(),
        Text(VM::SummaryCompanionKey,
            {QStringLiteral("CUSDSP"), qint32(members[0].Lines().size()), QStringLiteral("CUSPGM"),
                qint32(members[1].Lines().size()), QStringLiteral("CUSPGMP"), qint32(members[2].Lines().size())}));
    // Changing an input drops the generated texts, so what gets published cannot differ from what
    // the panel shows as its inputs.
    panel.SetDisplayFileMember(QStringLiteral("OTHER"));
    EXPECT_FALSE(panel.CanPublish());
    EXPECT_TRUE(panel.ProgramText().isEmpty());

    // A request the generation refuses shows why and keeps nothing.
    panel.SetProgramMember(QStringLiteral("OTHER"));
    panel.Generate();
    EXPECT_TRUE(panel.ResultIsError());
    EXPECT_FALSE(panel.GenerationResult());
}

TEST_F(SourceGeneratorPanel, PublishesTheThreeMembersInOrderAndNamesThem)
{
    VM& panel = Generated();
    testsupport::Run(panel.PublishAsync());
    // All three checks come before the first write, so a member that exists is found while the
    // host is still unchanged.
    EXPECT_EQ(m_automation.calls,
        (QStringList{QStringLiteral("check GENLIB/QDDSSRC(CUSDSP)"), QStringLiteral("check GENLIB/QCBLLESRC(CUSPGM)"),
            QStringLiteral("check GENLIB/QDDSSRC(CUSPGMP)"), QStringLiteral("write GENLIB/QDDSSRC(CUSDSP) DSPF"),
            QStringLiteral("write GENLIB/QCBLLESRC(CUSPGM) CBLLE"),
            QStringLiteral("write GENLIB/QDDSSRC(CUSPGMP) PRTF")}));
    // The conjunction stands between each pair of names, also with three of them; there are no
    // commas.
    const QString joined = DisplayFile + u' ' + Text(VM::ConjunctionKey) + u' ' + Program + u' '
        + Text(VM::ConjunctionKey) + u' ' + Companion;
    EXPECT_EQ(panel.ResultMessage(), Text(VM::PublishedKey, {joined, QStringLiteral("GENLIB")}));
    EXPECT_FALSE(panel.ResultIsError());
    EXPECT_FALSE(panel.IsBusy());
    EXPECT_FALSE(panel.HasSelectedMember());
    EXPECT_TRUE(panel.CanPublish()) << "the result stays held";
}

TEST_F(SourceGeneratorPanel, MembersThatExistStopThePublishingBeforeAnythingIsWritten)
{
    VM& panel = Generated();
    m_automation.existing = {QStringLiteral("CUSPGM")};
    testsupport::Run(panel.PublishAsync());
    EXPECT_EQ(panel.ResultMessage(), Text(VM::OneExistsKey, {Program}));
    EXPECT_TRUE(panel.ResultIsError());
    // The result is still held after the refusal, so publishing again needs no new generation.
    m_automation.existing = {QStringLiteral("CUSPGM"), QStringLiteral("CUSPGMP")};
    testsupport::Run(panel.PublishAsync());
    EXPECT_EQ(panel.ResultMessage(),
        Text(VM::SeveralExistKey, {Program + u' ' + Text(VM::ConjunctionKey) + u' ' + Companion}));
    // The log was not cleared between the two runs, so this covers both of them.
    for (const QString& call : std::as_const(m_automation.calls))
        EXPECT_TRUE(call.startsWith(QStringLiteral("check "))) << call.toStdString();
}

TEST_F(SourceGeneratorPanel, AReadBackLackingItsLastLineRemovesEveryWrittenMember)
{
    VM& panel = Generated();
    // Kept from before the publishing, to work out the expected difference from the very lines
    // that were sent.
    const QList<loupe::GeneratedMember> members = panel.GenerationResult()->Members();
    // Trailing blanks are no difference; a missing last line is.
    m_automation.readBack = [](const QString& member, const QStringList& lines) {
        QStringList back;
        for (const QString& line : lines)
            back.append(line + QStringLiteral("   "));
        // The companion is the last to be written, so two members that read back correctly are
        // already on the host and have to go too.
        if (member == QLatin1String("CUSPGMP"))
            back.removeLast();
        return back;
    };
    testsupport::Run(panel.PublishAsync());
    // Skips three checks and three writes. The member that differs is removed as well, because its
    // write did finish.
    EXPECT_EQ(m_automation.calls.mid(6),
        (QStringList{
            QStringLiteral("remove CUSDSP"), QStringLiteral("remove CUSPGM"), QStringLiteral("remove CUSPGMP")}))
        << "in the order written, without the panel's token";
    // Built with the comparison from loupe on the same pair of lines, shortened by one, so the
    // wording and the numbers in it need not be repeated here.
    const LocalizedMessage difference = loupe::SourceSelectionChecks::CompareLines(
        members[2].Lines(), members[2].Lines().mid(0, members[2].Lines().size() - 1));
    // The difference is nested as a message and not as finished text; that is what lets the inner
    // part change language together with the outer one.
    const LocalizedMessage differs = LocalizedMessage::Create(
        QString::fromLatin1(VM::ReadBackDiffersKey), {Companion, QVariant::fromValue(difference)});
    const QString why = ViewModelBase::MessageText(differs);
    const QString and_ = QLatin1Char(' ') + ViewModelBase::Text(QLatin1String(VM::ConjunctionKey)) + QLatin1Char(' ');
    // The reason, then what the roll-back removed.
    EXPECT_EQ(panel.ResultMessage(),
        ViewModelBase::MessageText(
            LocalizedMessage::Create(QString::fromLatin1(VM::PublishFailedKey), {QVariant::fromValue(differs)}))
            + u'\n' + Text(VM::RemovedAgainKey, {DisplayFile + and_ + Program + and_ + Companion}));
    EXPECT_TRUE(panel.ResultIsError());
    EXPECT_EQ(panel.ErrorDetail(), why);

    // The detail follows a switch of language as the result does.
    ASSERT_TRUE(LocalizationService::Instance()->SetLanguage(1));
    EXPECT_EQ(panel.ErrorDetail(), ViewModelBase::MessageText(differs));
    // Makes sure the two languages really differ here; otherwise the check before it would pass
    // with a detail that never changed.
    EXPECT_NE(panel.ErrorDetail(), why);
    EXPECT_TRUE(panel.ResultMessage().startsWith(ViewModelBase::MessageText(
        LocalizedMessage::Create(QString::fromLatin1(VM::PublishFailedKey), {QVariant::fromValue(differs)}))));
    ASSERT_TRUE(LocalizationService::Instance()->SetLanguage(0));
}

TEST_F(SourceGeneratorPanel, ARefusedRemovalIsNamedWithItsCommandAndTheNextIsStillRemoved)
{
    VM& panel = Generated();
    m_automation.readBack = [](const QString& member, const QStringList& lines) {
        // Lets the first two writes succeed and fails the third, so the roll-back has three
        // members to remove.
        return member == QLatin1String("CUSPGMP") ? QStringList{QStringLiteral("other")} : lines;
    };
    // Two ways to fail in one run: for CUSDSP the command returns but counts as refused, for
    // CUSPGM the removal throws. CUSPGMP goes normally.
    m_automation.removal.insert(QStringLiteral("CUSDSP"), keel::FieldTextMatch::Equal);
    m_automation.removalFailures = {QStringLiteral("CUSPGM")};
    testsupport::Run(panel.PublishAsync());
    EXPECT_EQ(m_automation.calls.mid(6),
        (QStringList{
            QStringLiteral("remove CUSDSP"), QStringLiteral("remove CUSPGM"), QStringLiteral("remove CUSPGMP")}));
    // The first part is the reason for the roll-back, then comes one part for each removal that
    // failed, in the order written. The companion was removed and adds none, so there are three.
    const QStringList detail = panel.ErrorDetail().split(QLatin1String(VM::RollBackSeparator));
    ASSERT_EQ(detail.size(), 3) << panel.ErrorDetail().toStdString();
    // The part ends with the full remove command, so the user can run it by hand for a member left
    // on the host.
    EXPECT_EQ(detail[1],
        Text(VM::RemoveFailedKey,
            {DisplayFile, Text(VM::RemoveRefusedKey) + u'.',
                keel::HostCommandText::RemoveMember(
                    QStringLiteral("GENLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("CUSDSP"))}));
    // For an exception, its type and text stand where the refusal text stood.
    EXPECT_EQ(detail[2],
        Text(VM::RemoveFailedKey,
            {Program, QStringLiteral("InvalidOperationError: The session is not connected."),
                keel::HostCommandText::RemoveMember(
                    QStringLiteral("GENLIB"), QStringLiteral("QCBLLESRC"), QStringLiteral("CUSPGM"))}));
    // The result line says what went and what stays.
    const QString and_ = QLatin1Char(' ') + ViewModelBase::Text(QLatin1String(VM::ConjunctionKey)) + QLatin1Char(' ');
    // One line for what was removed and a second for what is left, so a partly failed roll-back
    // shows both.
    EXPECT_TRUE(panel.ResultMessage().endsWith(
        Text(VM::RemovedAgainKey, {Companion}) + u'\n' + Text(VM::LeftOnHostKey, {DisplayFile + and_ + Program})))
        << panel.ResultMessage().toStdString();
}

// What the tab awaits before its terminal goes: a publish under way is cancelled, rolls back,
// and the stop ends only once it has.
TEST_F(SourceGeneratorPanel, AStopCancelsARunningPublishAndEndsWhenItHasRolledBack)
{
    VM& panel = Generated();
    // Holds the stop outside the hook. It cannot be awaited inside: the stop waits for the
    // publishing, and the publishing waits for the hook to return.
    std::optional<QCoro::Task<void>> stop;
    m_automation.writing = [&](const QString& member) {
        // The task runs up to its first wait as soon as it is called, so the cancel is in place
        // when the fake looks at the token right after the hook.
        if (member == QLatin1String("CUSPGM"))
            stop.emplace(panel.StopAsync());
    };
    testsupport::Run(panel.PublishAsync());
    ASSERT_TRUE(stop.has_value());
    // Awaited only now; the publishing has finished its roll-back, so the stop can end.
    testsupport::Run(std::move(*stop));
    EXPECT_FALSE(panel.IsBusy());
    // CUSPGM was started but not finished, so it is logged as a write and has no removal. The
    // companion is never reached.
    EXPECT_EQ(m_automation.calls.mid(3),
        (QStringList{QStringLiteral("write GENLIB/QDDSSRC(CUSDSP) DSPF"),
            QStringLiteral("write GENLIB/QCBLLESRC(CUSPGM) CBLLE"), QStringLiteral("remove CUSDSP")}));
    EXPECT_EQ(panel.ResultMessage(), Text(VM::CancelledRemovedKey, {DisplayFile}));
    // Idle, it ends at once.
    testsupport::Run(panel.StopAsync());
}

TEST_F(SourceGeneratorPanel, ACancelledPublishingRemovesWhatItWroteAndSaysSo)
{
    VM& panel = Generated();
    // Cancels during the second write, when one member is complete and one is under way.
    m_automation.writing = [&](const QString& member) {
        if (member == QLatin1String("CUSPGM"))
            panel.Cancel();
    };
    testsupport::Run(panel.PublishAsync());
    EXPECT_EQ(m_automation.calls.mid(3),
        (QStringList{QStringLiteral("write GENLIB/QDDSSRC(CUSDSP) DSPF"),
            QStringLiteral("write GENLIB/QCBLLESRC(CUSPGM) CBLLE"), QStringLiteral("remove CUSDSP")}));
    EXPECT_EQ(panel.ResultMessage(), Text(VM::CancelledRemovedKey, {DisplayFile}));
    // A cancel the user asked for is reported as information, even though members had to be
    // removed.
    EXPECT_FALSE(panel.ResultIsError());
    EXPECT_FALSE(panel.IsBusy());

    // Cancelled in the first write: the automation removed its own member, nothing was left.
    m_automation.calls.clear();
    m_automation.writing = [&](const QString& member) {
        if (member == QLatin1String("CUSDSP"))
            panel.Cancel();
    };
    testsupport::Run(panel.PublishAsync());
    EXPECT_EQ(m_automation.calls.mid(3), QStringList{QStringLiteral("write GENLIB/QDDSSRC(CUSDSP) DSPF")});
    // With nothing to roll back the message names no member, unlike the one after the first run.
    EXPECT_EQ(panel.ResultMessage(), Text(VM::CancelledKey));
    EXPECT_FALSE(panel.ResultIsError());
}

TEST_F(SourceGeneratorPanel, PublishingWithoutAGenerationIsRefused)
{
    // Fields are loaded but nothing is generated, so the missing result is the reason for the
    // refusal.
    VM& panel = Loaded();
    testsupport::Run(panel.PublishAsync());
    EXPECT_EQ(panel.ResultMessage(), Text(VM::GenerateFirstKey));
    // Refused before the first check, so the terminal session is not used at all.
    EXPECT_TRUE(m_automation.calls.isEmpty());
}

} // namespace vitrine
