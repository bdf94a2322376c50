/*
 * Runs a session that opens in a host program and then moves between the main menu and the sign-on
 * display. A ProgramMaker is called only after the negotiation, when there is a job to give it
 * library, user and ccsid. PlayProgramSession holds the whole flow, ProgramSession wraps it as a
 * Scenario, and ProgramSessionScenario pairs a name with options and a maker. An empty user on the
 * job is the sign that nobody is signed on.
 */
#include "testing/host5250/program_scenarios.h"

#include "testing/host5250/ibmi_screens.h"
#include "testing/host5250/source_editor.h"

namespace host5250 {
namespace {

class ProgramSession : public Scenario {
public:
    ProgramSession(HostOptions options, ProgramMaker first)
        : m_options(std::move(options))
        , m_first(std::move(first))
    {
    }
    // The options and the maker are copied into the coroutine's parameters, so the running session
    // does not depend on these members. The connection is a reference and must outlive it.
    QCoro::Task<void> Run(HostConnection& connection) override
    {
        return PlayProgramSession(connection, m_options, m_first);
    }

private:
    HostOptions m_options;
    ProgramMaker m_first;
};

const QString BigMember = QStringLiteral("STRSEU SRCFILE(MYLIB/QRPGLESRC) SRCMBR(BIGPGM) OPTION(%1)");

} // namespace

ProgramMaker ProgramOfCommand(QString command)
{
    // The text is parsed when the session starts. If that fails there is neither program nor
    // message, and the session opens on the plain menu.
    return [command](HostJob& job) {
        const std::optional<ClCommand> parsed = ParseClCommand(command);
        if (!parsed)
            return CommandStart{nullptr, QString()};
        return StartProgramCommand(
            job.Options().library, *parsed, job.User(), job.Options().ccsid, job.Options().editor);
    };
}

QCoro::Task<void> PlayProgramSession(HostConnection& connection, HostOptions options, ProgramMaker first)
{
    const NegotiationResult negotiation = co_await connection.Negotiate();
    if (!negotiation.completed)
        co_return;
    QString device = negotiation.environment.DeviceName();
    if (device.isEmpty())
        device = options.defaultDeviceName;
    HostJob job(connection, options, device);
    // Set before the maker runs, since WRKSPLF takes the user from the job. With an empty user,
    // the sign-on display follows the first program.
    job.SetUser(options.user.toUpper());

    const CommandStart start = first(job);
    QString message = start.message;
    if (start.program) {
        const CommandResult result = co_await RunProgram(job, start.program);
        if (result.then == CommandResult::Then::EndConnection)
            co_return;
        // The loop below sees the empty user and asks for a new sign-on.
        if (result.then == CommandResult::Then::SignOff)
            job.SetUser({});
        message = result.message;
    }
    for (;;) {
        if (job.User().isEmpty()) {
            const bool signedOn = co_await SignOnAsync(job);
            if (!signedOn)
                co_return;
            // A message left from before the sign-on is not carried to the new user's menu.
            message.clear();
        }
        const CommandResult::Then then = co_await MainMenuAsync(job, message);
        message.clear();
        // A sign-off goes round the loop again; other outcomes of the menu end the session.
        if (then != CommandResult::Then::SignOff)
            co_return;
        job.SetUser({});
    }
}

ScenarioFactory ProgramSessionFactory(HostOptions options, ProgramMaker first)
{
    // Each call makes a new session from copies, but the options' library is a shared pointer, so
    // these sessions work on the same library object.
    return [options, first] { return std::make_unique<ProgramSession>(options, first); };
}

std::unique_ptr<Scenario> ProgramSessionScenario(const QString& name, const HostOptions& options)
{
    if (name == QLatin1String("splf"))
        return std::make_unique<ProgramSession>(options, ProgramOfCommand(QStringLiteral("WRKSPLF SELECT(*CURRENT)")));
    if (name == QLatin1String("splf-many")) {
        // Changed on a copy, so the caller's options keep their own library.
        HostOptions many = options;
        many.library = std::make_shared<HostLibrary>(HostLibrary::WithManySpooledFiles(1100));
        return std::make_unique<ProgramSession>(many, ProgramOfCommand(QStringLiteral("WRKSPLF SELECT(*CURRENT)")));
    }
    if (name == QLatin1String("seu"))
        return std::make_unique<ProgramSession>(options, ProgramOfCommand(BigMember.arg(2)));
    if (name == QLatin1String("seu-browse"))
        return std::make_unique<ProgramSession>(options, ProgramOfCommand(BigMember.arg(5)));
    if (name == QLatin1String("seu-window")) {
        // STRSEU has no parameter here for the first column, so the editor is made directly,
        // without StartEditor's checks.
        return std::make_unique<ProgramSession>(options, [](HostJob& job) {
            SourceEditorOptions editor;
            editor.firstColumn = 11;
            editor.ccsid = job.Options().ccsid;
            return CommandStart{std::make_shared<SourceEditor>(job.Options().library, QStringLiteral("MYLIB"),
                                    QStringLiteral("QRPGLESRC"), QStringLiteral("BIGPGM"), editor),
                QString()};
        });
    }
    return nullptr;
}

QStringList ProgramSessionScenarioNames()
{
    // Kept by hand: a name added to ProgramSessionScenario has to be added here too.
    return {QStringLiteral("seu"), QStringLiteral("seu-browse"), QStringLiteral("seu-window"), QStringLiteral("splf"),
        QStringLiteral("splf-many")};
}

} // namespace host5250
