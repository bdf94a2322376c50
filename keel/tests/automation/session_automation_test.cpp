// The session-automation steps against the loopback host: host commands typed on the command
// line and the state the host leaves it in, the editor that is never left behind the user's
// back, the wait for an answer, one operation at a time, and the spooled-file list read over
// its pages and views.

#include "automation_hosts.h"

#include "keel/automation/host_command_text.h"
#include "keel/terminal/source_screen_reader.h"
#include "testing/host5250/record_builder.h"

namespace keel {
namespace {

using automationhosts::AutomationHosts;
using platform::CancellationToken;
using platform::LocalizedMessage;

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Rethrowing is the only way to get at the type behind an exception_ptr. A SessionAutomationError
// yields its message key; another std::exception yields its what() text, so a failed comparison
// shows the real cause. Something not derived from std::exception leaves this function uncaught.
QString KeyOf(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SessionAutomationError& e) {
        return e.UserMessage().Key();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// Runs the task to its end and reduces the outcome to one string. The value of a task that
// succeeds is dropped, so commands and list reads share this helper, and success gives "<no
// failure>", which makes a missing refusal show up in the comparison.
template <typename T>
QString FailureKey(QCoro::Task<T> task)
{
    try {
        testsupport::Run(std::move(task));
    } catch (...) {
        return KeyOf(std::current_exception());
    }
    return QStringLiteral("<no failure>");
}

class SessionAutomationTest : public ::testing::Test {
protected:
    // Runs after the test body, so the hosts declared in the body are already destroyed when the
    // terminal is disposed. The disposal is a coroutine and has to finish before m_vm is destroyed
    // with the fixture.
    void TearDown() override { testsupport::Run(m_vm.DisposeAsync()); }

    // What the terminal sent the host so far.
    qsizetype SentRecords() const
    {
        // Tests compare this count before and after a call; an unchanged count means that nothing
        // was sent in between.
        const QList<keel::TraceEntry> entries = m_vm.TraceBuffer()->Snapshot();
        return std::count_if(entries.begin(), entries.end(),
            [](const keel::TraceEntry& e) { return e.Direction() == keel::TraceDirection::Outbound; });
    }

    automationhosts::AutomatedTerminal m_vm;
};

TEST_F(SessionAutomationTest, TypesACommandAndTellsHowTheHostLeftTheCommandLine)
{
    AutomationHosts hosts;
    // The command is registered before the terminal connects. Its handler completes without an
    // error, which is the case where the host clears the command line and the run reports Empty.
    hosts.Commands().Register(
        QStringLiteral("CHGJOB"), [](host5250::HostJob&, host5250::ClCommand) -> QCoro::Task<host5250::CommandResult> {
            co_return host5250::CommandResult::Completed(QStringLiteral("Job changed."));
        });
    hosts.Connect(m_vm);
    ASSERT_TRUE(m_vm.HasCommandLine());

    // The host took it and cleared the line.
    EXPECT_EQ(testsupport::Run(m_vm.RunCommandAsync(QStringLiteral("CHGJOB LOG(4 00)"), CancellationToken())),
        FieldTextMatch::Empty);
    EXPECT_EQ(m_vm.CommandLineText(), QString());

    // The host refused it, kept it on the line and said why on the message line.
    EXPECT_EQ(testsupport::Run(m_vm.RunCommandAsync(QStringLiteral("NOSUCHCMD"), CancellationToken())),
        FieldTextMatch::Equal);
    EXPECT_EQ(m_vm.CommandLineText().trimmed(), QStringLiteral("NOSUCHCMD"));
    // The line has to be read before this call: capturing the failure returns the host's message,
    // puts the screen with the command into LastScreenReport, and then erases the command from the
    // line.
    const QString message = m_vm.CaptureFailureContext();
    EXPECT_TRUE(message.contains(QStringLiteral("NOSUCHCMD"))) << message.toStdString();
    EXPECT_TRUE(m_vm.LastScreenReport().contains(QStringLiteral("NOSUCHCMD")));
    EXPECT_EQ(m_vm.CommandLineText(), QString()) << "the stale command is erased";

    // A command as long as the line is typed; one character more is refused before anything is.
    const int length = m_vm.FindCommandLineField()->Length();
    const qsizetype sent = SentRecords();
    // With a line of n positions, n + 1 characters fail with the too-long key and the sent count
    // stays as it was, while n characters reach the host.
    EXPECT_EQ(FailureKey(m_vm.RunCommandAsync(QString(length + 1, u'X'), CancellationToken())),
        QLatin1String(HostScreenAutomation::AutomationCommandTooLongKey));
    EXPECT_EQ(SentRecords(), sent);
    // The run of X is no command the host knows, so it is refused and kept on the line like
    // NOSUCHCMD, hence Equal and not Empty.
    EXPECT_EQ(
        testsupport::Run(m_vm.RunCommandAsync(QString(length, u'X'), CancellationToken())), FieldTextMatch::Equal);
}

TEST_F(SessionAutomationTest, RefusesToLeaveTheEditorAndKeepsTheUsersLines)
{
    AutomationHosts hosts(QStringLiteral("seu"));
    hosts.Connect(m_vm);
    keel::TerminalEmulator* emulator = m_vm.Terminal();
    ASSERT_TRUE(keel::SourceScreenReader::IsSourceEditScreen(emulator->Screen()));
    // The user changes a line and has not saved it.
    const QList<keel::ScreenFieldPtr> fields = emulator->Screen().Fields();
    // The first field of at least 40 positions is taken as a source line, which passes over
    // shorter input fields. The check against end() has to come before the iterator is
    // dereferenced.
    const auto line
        = std::find_if(fields.begin(), fields.end(), [](const keel::ScreenFieldPtr& f) { return f->Length() >= 40; });
    ASSERT_NE(line, fields.end());
    // Erasing and typing both work from the cursor, so it goes to the start of the field first.
    // Without the erase, the rest of the old line could follow the typed text and spoil the
    // comparison at the end.
    emulator->SetCursorPosition((*line)->DataStart());
    emulator->EraseToEndOfField();
    ASSERT_EQ(emulator->TypeText(QStringLiteral("dsply 'unsaved work';")), keel::EditResult::Ok);
    // Taken after the local edit, so that what follows is measured against the moment just before
    // the two refused operations.
    const qsizetype sent = SentRecords();

    // Both ways into the automation, running a command and reading the list, must refuse with the
    // same key while the editor is on the screen.
    EXPECT_EQ(FailureKey(m_vm.RunCommandAsync(QStringLiteral("WRKSPLF"), CancellationToken())),
        QLatin1String(HostScreenAutomation::AutomationEditorOpenKey));
    EXPECT_EQ(FailureKey(m_vm.ReadHostListAsync({}, QString(), CancellationToken())),
        QLatin1String(HostScreenAutomation::AutomationEditorOpenKey));
    EXPECT_EQ(SentRecords(), sent) << "no key was pressed";
    EXPECT_EQ(emulator->Screen().FieldText(**line).trimmed(), QStringLiteral("dsply 'unsaved work';"));
    // A refused operation must not leave the running state set, or the next one would be turned
    // away as busy.
    EXPECT_FALSE(m_vm.IsAutomationRunning());
}

TEST_F(SessionAutomationTest, ReadsTheWholeListOverItsPagesAndViews)
{
    AutomationHosts hosts;
    hosts.Connect(m_vm);
    QList<LocalizedMessage> steps;
    // The user is given in lower case with blanks around it, and the result is compared with the
    // files of TESTUSR, so the name must be trimmed and upper-cased on the way. The callback
    // collects the progress steps in the order they are reported.
    const keel::HostObjectListRequest request = testsupport::Run(m_vm.ReadHostListAsync(
        [&](const LocalizedMessage& step) { steps.append(step); }, QStringLiteral(" testusr "), CancellationToken()));

    const QList<ibmi::HostSpooledFile> files
        = hosts.Library().SpooledFilesFor(QStringLiteral("TESTUSR"), QStringLiteral("TESTUSR"));
    // Both sizes are asserted before the loop, because it uses one index for the two lists.
    ASSERT_EQ(files.size(), 25);
    ASSERT_EQ(request.Entries().size(), 25);
    EXPECT_FALSE(request.Truncated());
    for (qsizetype i = 0; i < files.size(); ++i) {
        const keel::HostObjectListEntry& entry = request.Entries()[i];
        EXPECT_EQ(entry.Name(), files[i].name) << i;
        EXPECT_EQ(entry.Number(), files[i].number) << i;
        // The qualified name is put together as number/user/name of the job, with the number
        // first.
        EXPECT_EQ(entry.QualifiedName(), files[i].jobNumber + u'/' + files[i].jobUser + u'/' + files[i].jobName) << i;
        // These values come through the accessors for views 2 and 3. A match at index i shows that
        // the columns of the other views were joined to the right row of the first one.
        EXPECT_EQ(entry.View2Column55(), files[i].status) << i;
        EXPECT_EQ(entry.View2Count60(), files[i].totalPages) << i;
        EXPECT_EQ(entry.View3Column49(), files[i].date) << i;
    }
    const auto message = [](const char* key, QVariantList arguments = {}) {
        return LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
    };
    // The list is compared as a whole, so order and number of the steps count too. The figures are
    // running totals: pages of nine give 9 and 18, and the last page adds the remaining 7 to make
    // 25.
    EXPECT_EQ(steps,
        (QList<LocalizedMessage>{message(HostScreenAutomation::HostListOpeningKey),
            message(HostScreenAutomation::HostListEntriesReadKey, {9}),
            message(HostScreenAutomation::HostListEntriesReadKey, {18}),
            message(HostScreenAutomation::HostListEntriesReadKey, {25}),
            message(HostScreenAutomation::HostListClosingKey)}));
    // Back at the command line, empty.
    EXPECT_TRUE(m_vm.HasCommandLine());
    EXPECT_EQ(m_vm.CommandLineText(), QString());
    EXPECT_FALSE(m_vm.IsAutomationRunning());
}

TEST_F(SessionAutomationTest, StopsAtThePageLimitAndSaysTheListIsTruncated)
{
    AutomationHosts hosts(QStringLiteral("main-menu"), ibmi::HostLibrary::WithManySpooledFiles(1100));
    hosts.Connect(m_vm);
    // Two pages of nine entries give the 18 expected below. The host holds 1100 files, so the
    // limit ends the reading long before the list does, and the request must say so.
    m_vm.SetListPageLimit(2);
    const keel::HostObjectListRequest request
        = testsupport::Run(m_vm.ReadHostListAsync({}, QString(), CancellationToken()));
    EXPECT_EQ(request.Entries().size(), 18);
    EXPECT_TRUE(request.Truncated());
    EXPECT_TRUE(m_vm.HasCommandLine()) << "the list is left";
}

TEST_F(SessionAutomationTest, RunsOneOperationAtATime)
{
    AutomationHosts hosts;
    hosts.Connect(m_vm);
    bool firstDone = false;
    // The coroutine keeps its state as parameters: a closure's captures do not live in its frame.
    const auto readFirst = [](automationhosts::AutomatedTerminal* vm, bool* done) -> QCoro::Task<void> {
        co_await vm->ReadHostListAsync({}, QString(), CancellationToken());
        *done = true;
    };
    // A QCoro task starts at once and runs to its first suspension, so the reading is already
    // under way when this call returns and the running state can be checked without waiting.
    QCoro::Task<void> first = readFirst(&m_vm, &firstDone);
    ASSERT_TRUE(m_vm.IsAutomationRunning());
    // The second request fails with the busy key. The wait after it shows that the refusal did not
    // disturb the first reading, which still completes; it also keeps firstDone alive until the
    // coroutine has written to it.
    EXPECT_EQ(FailureKey(m_vm.ReadHostListAsync({}, QString(), CancellationToken())),
        QLatin1String(HostScreenAutomation::AutomationBusyKey));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return firstDone; }, std::chrono::seconds(30)));
    EXPECT_FALSE(m_vm.IsAutomationRunning());
}

TEST_F(SessionAutomationTest, EndsAtTheNextWaitWhenCanceled)
{
    AutomationHosts hosts;
    hosts.Connect(m_vm);
    platform::CancellationSource cancel;
    QString failure;
    bool done = false;
    const auto read = [](automationhosts::AutomatedTerminal* vm, platform::CancellationSource* source, QString* failed,
                          bool* ended) -> QCoro::Task<void> {
        // Only a cancellation is caught here. With another exception the ended flag would stay
        // false, and the test would fail at its 30 second wait instead of passing for the wrong
        // reason.
        try {
            co_await vm->ReadHostListAsync(
                [source](const LocalizedMessage& step) {
                    // Cancels at the first report of entries read, after one page of nine out of
                    // 25, so the cancellation falls in the middle of the list.
                    if (step.Key() == QLatin1String(HostScreenAutomation::HostListEntriesReadKey))
                        source->Cancel();
                },
                QString(), source->Token());
        } catch (const platform::OperationCanceled&) {
            *failed = QStringLiteral("canceled");
        }
        *ended = true;
    };
    QCoro::Task<void> reading = read(&m_vm, &cancel, &failure, &done);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return done; }, std::chrono::seconds(30)));
    EXPECT_EQ(failure, QStringLiteral("canceled"));
    // A cancel ends the reading at its next wait, the leaving too, and frees the session.
    EXPECT_FALSE(m_vm.IsAutomationRunning());
    // A fresh token and a second reading show that the session is usable again, from whatever
    // screen the cancelled one left: the full 25 entries are collected.
    EXPECT_EQ(testsupport::Run(m_vm.ReadHostListAsync({}, QString(), CancellationToken())).Entries().size(), 25);
}

TEST_F(SessionAutomationTest, GivesUpWhenTheHostDoesNotAnswer)
{
    // This host sends a single screen and then nothing more. The prompt "===>" takes columns 2 to
    // 5 of row 20, the field attribute sits in column 6, and 60 input positions follow from column
    // 7, which is enough for the terminal to find a command line.
    host5250::Host5250Server silent(host5250::ScriptFactory([](host5250::HostConnection& c) -> QCoro::Task<void> {
        co_await c.Negotiate();
        host5250::RecordBuilder record;
        record.ClearUnit().WriteToDisplay().SetBufferAddress(20, 2).Text(QStringLiteral("===>"));
        record.SetBufferAddress(20, 6).StartField({0x00, 0x00}, host5250::attribute::Underline, 60).ReadMdtFields();
        c.SendRecords({record.Build()});
        // Waits for the client to close, for at most a minute, without sending another record, so
        // the command typed below gets no reply.
        co_await c.WaitClosed(std::chrono::minutes(1));
    }));
    ASSERT_TRUE(silent.Listen());
    testsupport::Run(
        m_vm.ConnectAsync(keel::ConnectionOptions().WithHost(QStringLiteral("127.0.0.1")).WithPort(silent.Port())));
    // The screen arrives some time after the connection is made, so the test waits for the command
    // line before it types.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return m_vm.HasCommandLine(); }));
    // Lowered only once the screen is there: the 300 milliseconds then limit the wait for the
    // command's answer, not the start of the session.
    m_vm.SetKeyWaitLimit(std::chrono::milliseconds(300));
    EXPECT_EQ(FailureKey(m_vm.RunCommandAsync(QStringLiteral("DSPJOB"), CancellationToken())),
        QLatin1String(HostScreenAutomation::AutomationNoAnswerKey));
}

TEST(HostCommandText, BuildsAndChecksTheListSelection)
{
    // The name is trimmed and upper-cased before it goes between the parentheses; an empty
    // selection still gives a complete command.
    EXPECT_EQ(
        HostCommandText::ListSpooledFiles(QStringLiteral(" testusr ")), QStringLiteral("WRKSPLF SELECT(TESTUSR)"));
    EXPECT_EQ(HostCommandText::ListSpooledFiles(QString()), QStringLiteral("WRKSPLF SELECT()"));
    struct Case {
        const char* value;
        const char* key;
    };
    // An empty key means accepted. Ten characters pass and eleven do not; a digit is allowed
    // except in first place; with a leading asterisk only *CURRENT and *ALL pass, in either case.
    // "A) X(" has to be refused because its parenthesis would end the SELECT parameter early.
    for (const Case& c : {Case{"", ""}, Case{"  ", ""}, Case{"*CURRENT", ""}, Case{"*ALL", ""}, Case{"*all", ""},
             Case{"ABCDEFGHIJ", ""}, Case{"user_#$@1", ""}, Case{"ABCDEFGHIJK", HostCommandText::SelectionTooLongKey},
             Case{"1USER", HostCommandText::SelectionLeadingDigitKey},
             Case{"US-ER", HostCommandText::SelectionBadCharacterKey},
             Case{"A) X(", HostCommandText::SelectionBadCharacterKey},
             Case{"*OTHER", HostCommandText::SelectionBadCharacterKey}})
        EXPECT_EQ(HostCommandText::ValidateListSelection(QString::fromLatin1(c.value)).Key(), QLatin1String(c.key))
            << c.value;
    // The message carries the limit of 10 as its argument, not the length of the text that was
    // entered.
    EXPECT_EQ(
        HostCommandText::ValidateListSelection(QStringLiteral("ABCDEFGHIJK")).Arguments(), QVariantList{qint32(10)});
}

} // namespace
} // namespace keel
