// The workspace operations end to end against ftphost: a join logical file created from its
// DDS source, the member read back and parsed into the model's joins, keys and rules; an insert
// refused halfway through a member's replacement; a source that does not compile.

#include "loupe/model/catalog_reader.h"
#include "loupe/model/dds_model_builder.h"
#include "loupe/model/ftp_host_channel.h"
#include "loupe/model/logical_file_source.h"
#include "loupe/model/query_executor.h"
#include "loupe/model/workspace_operations.h"

#include "model_fixtures.h"

#include "testing/ftphost/ftp_host_server.h"

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

using namespace loupe;
using O = WorkspaceOperations;

namespace {

// The expectations below spell this name out in literals such as SHOPLIB/CUSTLF and in whole CL
// commands, so a change here has to be made there as well.
const QString Library = QStringLiteral("SHOPLIB");

// GoogleTest builds a new fixture for each test, so every test has its own server, and members,
// injected faults and transcripts never pass from one test to the next. Tests set up the host by
// writing to the server's state directly, run the operations over a real connection, and then
// check that same state. Each step opens a channel of its own and disposes of it before going on.
class OperationsPeer : public ::testing::Test {
protected:
    // Listening comes first because Open asks the server for its port. A fatal failure in SetUp
    // keeps the test body from running, so no test goes on without a listener.
    void SetUp() override { ASSERT_TRUE(m_server.Listen()); }

    // Waits for the asynchronous open and hands the channel to the caller, who owns it. The
    // callers here run DisposeAsync before the pointer goes out of scope.
    std::unique_ptr<FtpHostChannel> Open()
    {
        return testsupport::Run(FtpHostChannel::OpenAsync(
            QStringLiteral("127.0.0.1"), m_server.Port(), QStringLiteral("TESTUSR"), QStringLiteral("TESTPSW"), {}));
    }

    // CUSTOMERS joined with ORDERS as the host's catalogue has them, CUSNO the key, a rule on
    // each kind of value; with extra fields to make the source long.
    WorkspaceModel Model(int extraFields = 0)
    {
        // The catalogue is read through a separate, short-lived channel. Its traffic is therefore
        // part of what Transcript returns, ahead of the connection that Create opens.
        auto channel = Open();
        CatalogReader reader(channel.get());
        const TableCatalog catalog = testsupport::Run(reader.ReadCatalogAsync(Library, {}, {}));
        testsupport::Run(channel->DisposeAsync());
        // FindTable's result is dereferenced directly, here and for ORDERS below, so the served
        // catalogue must hold both tables.
        TableDefinition customers = *catalog.FindTable(QStringLiteral("CUSTOMERS"));
        QList<FieldDefinition> fields = customers.Fields();
        // The names are padded to three digits, X001 to X150 for 150 extra fields. Each position
        // is taken from the list's size before the append, so the numbering carries on after the
        // table's own fields: behind seven fields, X001 would get position 8.
        for (int i = 1; i <= extraFields; ++i)
            fields.append(FieldDefinition(QStringLiteral("X%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("A"),
                10, 0, QString(), int(fields.size() + 1)));
        customers = customers.WithFields(fields);
        const TableNodePtr c = fixtures::Node(customers);
        const TableNodePtr o = fixtures::Node(*catalog.FindTable(QStringLiteral("ORDERS")));
        // CUSTOMERS leads the join, which is why the first test expects it as file 1 and ORDERS as
        // file 2.
        c->SetIsPrimary(true);
        const WorkspaceModel model(
            DocumentSource(QStringLiteral("CUSTLF"), QString(), Library, QStringLiteral("QDDSSRC"),
                QStringLiteral("Customers' orders"), DocumentSourceKind::Join),
            {c, o}, {fixtures::Relation(c, o, "CUSNO", "CUSNO")}, fixtures::EntriesOf({c, o}));
        // The entries are changed through a const model, before WithGroupLists makes the model
        // that is returned. The changes must carry over to that one, since the first test expects
        // CUSNO among the keys it reads back.
        fixtures::EntryOf(model, c.get(), QStringLiteral("CUSNO"))->SetKeyPosition(1);
        // Both tables have a CUSNO. Leaving out the one from ORDERS keeps the name from appearing
        // twice among the fields.
        fixtures::EntryOf(model, o.get(), QStringLiteral("CUSNO"))->SetIsIncluded(false);
        // The two rules exercise both ways of writing a value: O'Hara is text with an apostrophe,
        // which has to be doubled inside the quotes and undone when parsed, while 100 is flagged
        // numeric and stands without quotes.
        return model.WithGroupLists(QList<EntryGroupList>{
            EntryGroupList::Single(SelectOmitKind::Omit, QStringLiteral("NAME"), QStringLiteral("EQ"),
                QStringList{QStringLiteral("O'Hara")}, false, ConditionKind::Comparison),
            EntryGroupList::Single(SelectOmitKind::Select, QStringLiteral("CUSNO"), QStringLiteral("GT"),
                QStringList{QStringLiteral("100")}, true, ConditionKind::Comparison),
        });
    }

    // Runs the whole operation on a fresh channel and closes it before returning, so the checks
    // that follow see the host as it stands after the session, not in the middle of it.
    OperationOutcome Create(const WorkspaceModel& model)
    {
        auto channel = Open();
        WorkspaceOperations operations(channel.get());
        const OperationOutcome outcome = testsupport::Run(operations.RunAsync(model, true, true, QDateTime(), {}, {}));
        testsupport::Run(channel->DisposeAsync());
        return outcome;
    }

    // Returns a reference into the server's live state: a member appended through it is one the
    // host then serves. QDDSSRC has to exist, since the lookup is dereferenced directly.
    ibmi::HostSourceFile& SourceFile()
    {
        return *m_server.State().library.FindSourceFile(Library, QStringLiteral("QDDSSRC"));
    }
    // Comparing this list with a single name proves two things at once: the member is there, and
    // no other member, such as a leftover work member, is.
    QStringList MemberNames()
    {
        QStringList names;
        for (const ibmi::HostMember& member : SourceFile().members)
            names.append(member.name);
        return names;
    }
    // Joins the transcripts of all accepted connections. A command can be found whichever
    // connection sent it, and a check that a command is absent covers the whole test.
    QString Transcript() const
    {
        QStringList all;
        for (int i = 0; i < m_server.AcceptedCount(); ++i)
            all += m_server.Transcript(i);
        return all.join(u'\n');
    }

    ftphost::FtpHostServer m_server;
};

} // namespace

TEST_F(OperationsPeer, AJoinLogicalFileIsCreatedAndItsMemberReadsBackAsTheModel)
{
    const WorkspaceModel model = Model();
    const OperationOutcome outcome = Create(model);
    // The message, output and diagnostics are printed only on failure. The check is fatal because
    // everything below reads the member that this run should have created.
    ASSERT_TRUE(outcome.Succeeded()) << outcome.Message().ToString().toStdString() << "\n"
                                     << outcome.Output().toStdString() << "\n"
                                     << outcome.DiagnosticLines().join(u'\n').toStdString();
    EXPECT_EQ(outcome.Message(),
        platform::LocalizedMessage::Create(QString::fromLatin1(O::CreatedKey), {QStringLiteral("SHOPLIB/CUSTLF")}));
    EXPECT_TRUE(m_server.State().library.FindDatabaseFile(Library, QStringLiteral("CUSTLF")));
    EXPECT_EQ(MemberNames(), QStringList{QStringLiteral("CUSTLF")});

    auto channel = Open();
    // The member is fetched over a new connection, so the lines come from what the host stored.
    // Equality with BuildLines shows that no line was cut, lost or altered on the way.
    QueryExecutor executor(channel.get());
    const MemberLinesResult read
        = testsupport::Run(executor.RunAsync(Library, QStringLiteral("QDDSSRC"), QStringLiteral("CUSTLF"), {}));
    testsupport::Run(channel->DisposeAsync());
    ASSERT_TRUE(read.Succeeded()) << read.Detail().toStdString();
    EXPECT_EQ(read.Lines(), LogicalFileSource::BuildLines(model));

    // The summary is parsed from the fetched lines alone, without the model, so whatever matches
    // below was carried by the DDS text itself.
    const std::optional<DdsFileSummary> summary = DdsModelBuilder::BuildFromSources(read.Lines());
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->Files(), (QStringList{QStringLiteral("CUSTOMERS"), QStringLiteral("ORDERS")}));
    EXPECT_EQ(summary->Libraries(), (QStringList{Library, Library}));
    // The numbers in a JoinSpec count the files from 1 in the order of Files(): 1 is CUSTOMERS and
    // 2 is ORDERS.
    EXPECT_EQ(summary->Joins(),
        QList<JoinSpec>{JoinSpec(1, 2, {JoinFieldPair(QStringLiteral("CUSNO"), QStringLiteral("CUSNO"))}, QString())});
    EXPECT_EQ(summary->Keys(), QStringList{QStringLiteral("CUSNO")});
    EXPECT_EQ(summary->SelectOmit(), model.GroupListsOrEmpty());
}

TEST_F(OperationsPeer, AnInsertRefusedHalfwayLeavesTheOldMemberAndNoWorkMember)
{
    const WorkspaceModel model = Model(150);
    // The fault set below strikes at the third insert, so the source must be long enough to need
    // several. A short one could be finished before the fault was reached.
    ASSERT_GE(LogicalFileSource::BuildLines(model).size(), 150);
    // The old lines have sequence numbers and dates of their own, so a member that was rewritten
    // rather than left alone can be told apart even where the text agrees.
    ibmi::HostMember old{QStringLiteral("CUSTLF"), QStringLiteral("LF"), QStringLiteral("The old source"),
        {{100, QStringLiteral("230101"),
             QStringLiteral("     A          R CUSTR                     PFILE(SHOPLIB/CUSTOMERS)")},
            {200, QStringLiteral("230101"), QStringLiteral("     A          K CUSNO")}}};
    SourceFile().members.append(old);
    m_server.State().workspace.failInsertAt = 3;

    const OperationOutcome outcome = Create(model);
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_EQ(outcome.Message().Key(), QString::fromLatin1(O::InsertFailedKey));
    // The host is left as it was before the run, so there is nothing for an undo command to take
    // back.
    EXPECT_TRUE(outcome.UndoCommand().isEmpty());
    EXPECT_FALSE(outcome.DiagnosticLines().isEmpty());
    // Exactly three: two inserts went through, the third was refused, and none was tried after it.
    EXPECT_EQ(m_server.State().workspace.insertsSeen, 3);
    EXPECT_EQ(MemberNames(), QStringList{QStringLiteral("CUSTLF")}) << "no work member stays behind";
    const ibmi::HostMember* kept = SourceFile().FindMember(QStringLiteral("CUSTLF"));
    ASSERT_TRUE(kept);
    // Fatal, because the loop indexes both lists by the old member's size.
    ASSERT_EQ(kept->lines.size(), old.lines.size());
    for (qsizetype i = 0; i < old.lines.size(); ++i) {
        EXPECT_EQ(kept->lines[i].sequence, old.lines[i].sequence);
        EXPECT_EQ(kept->lines[i].date, old.lines[i].date);
        EXPECT_EQ(kept->lines[i].text, old.lines[i].text);
    }
    EXPECT_EQ(kept->text, old.text);
    // The run stopped while writing the source, so no logical file was created from it.
    EXPECT_FALSE(m_server.State().library.FindDatabaseFile(Library, QStringLiteral("CUSTLF")));

    // Run again without the fault: the work member takes the member's place.
    m_server.State().workspace.failInsertAt = 0;
    // The old member is still in place at this point, so this run takes the path that replaces a
    // member, where the first test's run created a new one.
    const OperationOutcome replaced = Create(model);
    ASSERT_TRUE(replaced.Succeeded()) << replaced.Message().ToString().toStdString();
    EXPECT_EQ(MemberNames(), QStringList{QStringLiteral("CUSTLF")});
    QStringList texts;
    for (const ibmi::HostSourceLine& line : SourceFile().FindMember(QStringLiteral("CUSTLF"))->lines)
        texts.append(line.text);
    EXPECT_EQ(texts, LogicalFileSource::BuildLines(model));
    // The rename shows the order of work: the new source is written under a work name and takes
    // the real name only once it is complete. That is why the refused insert above could not harm
    // the old member.
    EXPECT_TRUE(Transcript().contains(QStringLiteral("RNMM FILE(SHOPLIB/QDDSSRC) MBR($LPWORK1) NEWMBR(CUSTLF)")));
}

TEST_F(OperationsPeer, ASourceThatDoesNotCompileLeavesTheOldFile)
{
    // Puts a file of the same name in the library beforehand, so that there is an old file to
    // lose.
    m_server.State().library.AddDatabaseFile(Library, QStringLiteral("CUSTLF"), 0);
    m_server.State().workspace.uncompilable = {QStringLiteral("CUSTLF")};
    const OperationOutcome outcome = Create(Model());
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_EQ(outcome.Message(),
        platform::LocalizedMessage::Create(QString::fromLatin1(O::CompileFailedKey),
            {QStringLiteral("SHOPLIB/CUSTLF"), QStringLiteral("SHOPLIB/QDDSSRC(CUSTLF)")}));
    EXPECT_EQ(outcome.DiagnosticLines(),
        (QStringList{QStringLiteral("* CPD7456 30      Field not found in the joined files."),
            QStringLiteral("* CPF7302 40      File CUSTLF not created in library QTEMP.")}));
    // Here the source was written before the compile failed, and QDDSSRC held no CUSTLF member
    // before the run, so undoing means removing the new member. In the refused insert above
    // nothing was left to undo.
    EXPECT_EQ(outcome.UndoCommand(), QStringLiteral("RMVM FILE(SHOPLIB/QDDSSRC) MBR(CUSTLF)"));
    EXPECT_TRUE(m_server.State().library.FindDatabaseFile(Library, QStringLiteral("CUSTLF"))) << "the old file stays";
    // Together these two checks pin the order: the source is first compiled into QTEMP, and the
    // existing file is not deleted when that trial fails.
    EXPECT_FALSE(Transcript().contains(QStringLiteral("DLTF FILE(SHOPLIB/CUSTLF)")));
    EXPECT_TRUE(Transcript().contains(QStringLiteral("CRTLF FILE(QTEMP/CUSTLF)")));
}
