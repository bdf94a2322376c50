// The workspace operations over the recording channel: which commands each case sends, in
// which order, and the outcome it ends in.

#include "loupe/model/host_query_templates.h"
#include "loupe/model/host_text_rules.h"
#include "loupe/model/logical_file_source.h"
#include "loupe/model/model_query_text.h"
#include "loupe/model/query_executor.h"
#include "loupe/model/workspace_command_text.h"
#include "loupe/model/workspace_operations.h"

#include "host_fixtures.h"
#include "model_fixtures.h"

#include "keel/ftp/remote_command_text.h"

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

using namespace loupe;
using T = WorkspaceCommandText;
using O = WorkspaceOperations;

namespace {

// The same fixed time goes into the run and into the expected inserts. With the current time the
// two sets of statements would not match.
const QDateTime Stamp(QDate(2024, 3, 15), QTime(9, 30));

QString Sql(const QString& statement)
{
    // SQL travels over the channel wrapped in a remote command, so an expected statement has to be
    // wrapped the same way before it can be compared with a recorded call.
    return keel::RemoteCommandText::WrapQuoted(statement);
}

platform::LocalizedMessage Msg(const char* key, QVariantList arguments = {})
{
    return platform::LocalizedMessage::Create(QString::fromLatin1(key), std::move(arguments));
}

// CUSTOMERS joined with ORDERS into MYLIB/CUSTLF from MYLIB/QDDSSRC; the fields given, or a
// few.
WorkspaceModel JoinModel(int fieldsPerTable = 2, DocumentSourceKind kind = DocumentSourceKind::Join)
{
    QList<FieldDefinition> customers{fixtures::Field("CUSNO", "P", 7)};
    QList<FieldDefinition> orders{fixtures::Field("ORDNO", "P", 7), fixtures::Field("OCUSNO", "P", 7)};
    // The loop starts at 1 because CUSNO already counts as the first customer field. Orders begin
    // with two fields and so end up with one more: the default 2 gives two and three fields, and
    // 150 gives 150 and 151.
    for (int i = 1; i < fieldsPerTable; ++i) {
        customers.append(fixtures::Field(QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1().constData()));
        orders.append(fixtures::Field(QStringLiteral("O%1").arg(i, 3, 10, QLatin1Char('0')).toLatin1().constData()));
    }
    const TableNodePtr c = fixtures::Node(fixtures::Table("CUSTOMERS", customers, {QStringLiteral("CUSNO")}));
    const TableNodePtr o = fixtures::Node(fixtures::Table("ORDERS", orders, {QStringLiteral("ORDNO")}));
    c->SetIsPrimary(true);
    const WorkspaceModel model(
        fixtures::Source(kind), {c, o}, {fixtures::Relation(c, o, "CUSNO", "OCUSNO")}, fixtures::EntriesOf({c, o}));
    // The model is const, but its entries are shared pointers, so the key position can still be
    // set through them.
    fixtures::EntryOf(model, c.get(), QStringLiteral("CUSNO"))->SetKeyPosition(1);
    return model;
}

// These texts repeat the library, file and member that fixtures::Source gives the model. If the
// fixture changes its names, they have to follow or no rule and no expected step will match.
const QString FileCheck = T::FileCheck(QStringLiteral("MYLIB"), QStringLiteral("CUSTLF"));
const QString MemberCheck
    = T::MemberCheck(QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("CUSTLF"));
const QString Short = QStringLiteral("MYLIB/CUSTLF");
const QString MemberPath = QStringLiteral("MYLIB/QDDSSRC(CUSTLF)");

QString Create(const WorkspaceModel& model)
{
    return LogicalFileSource::BuildCreateCommand(model);
}

QString Trial(const WorkspaceModel& model)
{
    // This is the create command aimed at QTEMP. It differs from the real one in its library only,
    // so a rule can refuse the one and let the other through.
    return T::CreateFile(QStringLiteral("QTEMP"), model.Source());
}

// The commands after the object checks, with the queries among them.
QStringList Steps(const fixtures::RecordingChannel& channel)
{
    QStringList steps;
    for (const QString& call : channel.calls) {
        // The authority checks are recognised by their AUT parameter. They come before each
        // operation, so they are taken out along with the user query to leave the steps a test is
        // about. A test that claims nothing was sent has to look at channel.calls instead.
        if (!call.contains(QLatin1String(" AUT(")) && call != QStringLiteral("QUERY QTEMP/LPUSERS"))
            steps.append(call);
    }
    return steps;
}

// The member's writing: drop and create the alias, the inserts, drop it again.
QStringList Writing(const WorkspaceModel& model, const QString& member)
{
    // The alias is dropped before it is created, so one left over from an earlier run cannot get
    // in the way, and dropped again at the end so that none stays behind. The source lines go out
    // in as many inserts as InsertSourceLines makes of them.
    QStringList steps{Sql(T::DropAliasStatement()),
        Sql(T::CreateSourceAlias(QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"), member))};
    for (const QString& insert : T::InsertSourceLines(LogicalFileSource::BuildLines(model), Stamp))
        steps.append(Sql(insert));
    steps.append(Sql(T::DropAliasStatement()));
    return steps;
}

OperationOutcome RunOperations(fixtures::RecordingChannel& channel, const WorkspaceModel& model, bool writeSource,
    bool confirmed, QList<platform::LocalizedMessage>* progress = nullptr, platform::CancellationToken token = {})
{
    // The operations work on the caller's channel through a plain pointer, so the recorded calls
    // can be read after the run has ended and this object is gone.
    WorkspaceOperations operations(&channel);
    return testsupport::Run(operations.RunAsync(
        model, writeSource, confirmed, Stamp,
        [progress](const platform::LocalizedMessage& m) {
            // Most tests pass no list, so the callback has to cope with a null pointer.
            if (progress)
                progress->append(m);
        },
        token));
}

void Missing(fixtures::RecordingChannel& channel, const QString& command, const char* id = "CPF9801")
{
    // A rule matches on a part of the command, so a test can give just the piece that tells two
    // commands apart. The id decides how the refusal is read: CPF9801 is an object not found,
    // CPF9815 a member not found and CPF9802 a lack of authority. Commands without a rule succeed.
    channel.rules.append({command, fixtures::RecordingChannel::Refused(QString::fromLatin1(id))});
}

const QString JobLog = QString::fromLatin1(HostQueryTemplates::JobMessagesTable);
const QString Listing = QString::fromLatin1(HostQueryTemplates::ListingTable);

} // namespace

TEST(WorkspaceOperations, ACheckedModelWithoutSourceIsOneFileCheckAndOneCreate)
{
    fixtures::RecordingChannel channel;
    const WorkspaceModel model = JoinModel();
    // Without this rule the check would succeed, the file would count as existing, and the run
    // would go through a trial compile and a delete before the create.
    Missing(channel, FileCheck);
    QList<platform::LocalizedMessage> progress;
    const OperationOutcome outcome = RunOperations(channel, model, false, true, &progress);
    EXPECT_EQ(outcome, OperationOutcome(true, Msg(O::CreatedKey, {Short}), QString(), std::nullopt, false, QString()));
    EXPECT_EQ(Steps(channel), (QStringList{FileCheck, Create(model)}));
    // This ties the two builders together: the command shown for the model is the one the
    // operations send.
    EXPECT_EQ(Create(model), T::CreateFile(QStringLiteral("MYLIB"), model.Source()));
    EXPECT_EQ(progress, (QList<platform::LocalizedMessage>{Msg(O::CheckingKey), Msg(O::CreatingFileKey, {Short})}));
    // The checks: the library, both files, no source file.
    EXPECT_EQ(channel.Commands().size() - Steps(channel).size(), 2 + 2 + 2);
}

TEST(WorkspaceOperations, StopsWhereTheCallerMustConfirmOrTheHostRefuses)
{
    // Each case gives the host's answers, the two switches of the run, the outcome and the steps
    // sent up to the point where it stops. The steps matter as much as the message, since they
    // show that nothing was changed on the host.
    struct Case {
        const char* what;
        std::function<void(fixtures::RecordingChannel&)> arrange;
        bool writeSource;
        bool confirmed;
        OperationOutcome outcome;
        QStringList steps;
    };
    // This is how the recording channel words a refusal: reply code 550, then the message id. The
    // outcome passes the reply on unchanged as its output.
    const QString denied = QStringLiteral("550 CPF9802: refused");
    const Case cases[] = {
        {"a missing file, unconfirmed", [](fixtures::RecordingChannel& c) { Missing(c, FileCheck); }, true, false,
            OperationOutcome(false, Msg(O::FileMissingKey, {Short}), QStringLiteral("550 CPF9801: refused"),
                std::nullopt, true, QString()),
            {FileCheck}},
        {"an existing file, unconfirmed", [](fixtures::RecordingChannel&) {}, true, false,
            OperationOutcome(false, Msg(O::ConfirmReplaceFileKey, {Short}), QStringLiteral("250 ") + FileCheck,
                std::nullopt, true, QString()),
            {FileCheck}},
        {"the file check refused for authority",
            [](fixtures::RecordingChannel& c) { Missing(c, FileCheck, "CPF9802"); }, false, true,
            OperationOutcome(false, Msg(O::FileCheckRefusedKey, {Short, QStringLiteral("CPF9802")}), denied,
                std::nullopt, false, QString()),
            {FileCheck}},
        {"a table missing on the host",
            [](fixtures::RecordingChannel& c) {
                // The text aims at the authority check of one table of the join. These checks run
                // before the file check, so the list of steps stays empty.
                Missing(c, QStringLiteral("MYLIB/ORDERS) OBJTYPE(*FILE) AUT(*OBJOPR)"));
            },
            false, true,
            OperationOutcome(false, Msg(O::HostChecksFailedKey), QString(), std::nullopt, false, QString()), {}},
        {"a member check refused for authority",
            [](fixtures::RecordingChannel& c) {
                // The file has to count as missing without an authority problem, or the run would
                // end at the file check and never ask for the member.
                Missing(c, FileCheck);
                Missing(c, MemberCheck, "CPF9802");
            },
            true, true,
            OperationOutcome(false, Msg(O::MemberCheckRefusedKey, {MemberPath, QStringLiteral("CPF9802")}), denied,
                std::nullopt, false, QString()),
            {FileCheck, MemberCheck}},
    };
    for (const Case& c : cases) {
        fixtures::RecordingChannel channel;
        c.arrange(channel);
        OperationOutcome outcome = RunOperations(channel, JoinModel(), c.writeSource, c.confirmed);
        // A case that expects no output but gets some has it blanked before the comparison, so the
        // table need not spell out the text of a failed host check. The message, the flags and the
        // undo command are still compared.
        if (c.outcome.Output().isEmpty() && !outcome.Output().isEmpty())
            outcome = OperationOutcome(outcome.Succeeded(), outcome.Message(), QString(), outcome.Diagnostics(),
                outcome.NeedsConfirmation(), outcome.UndoCommand());
        EXPECT_EQ(outcome, c.outcome) << c.what << ": " << outcome.Message().ToString().toStdString();
        EXPECT_EQ(Steps(channel), c.steps) << c.what;
    }
}

TEST(WorkspaceOperations, ANewMemberIsWrittenInPlaceAndItsRemovalHandedBackWhenTheFileFails)
{
    const WorkspaceModel model = JoinModel();
    // The member gets the source's text as its description, so the text is taken from the model
    // rather than repeated here.
    const QString added = T::AddMember(
        QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("CUSTLF"), model.Source().Text());
    const QString remove
        = T::RemoveMember(QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("CUSTLF"));

    fixtures::RecordingChannel channel;
    Missing(channel, FileCheck);
    Missing(channel, MemberCheck, "CPF9815");
    const OperationOutcome written = RunOperations(channel, model, true, true);
    EXPECT_TRUE(written.Succeeded()) << written.Message().ToString().toStdString();
    // The source is written in full before the file is created from it. As the member is new, it
    // is written under its final name, with no work member and no renames.
    const QStringList expected = QStringList{FileCheck, MemberCheck, added} + Writing(model, QStringLiteral("CUSTLF"))
        + QStringList{Create(model)};
    EXPECT_EQ(Steps(channel), expected);
    // The undo command is for a run that failed halfway. After a success there is nothing to take
    // back.
    EXPECT_TRUE(written.UndoCommand().isEmpty());

    struct Case {
        const char* what;
        HostQueryRows jobLog;
        HostQueryRows listing;
        platform::LocalizedMessage message;
        QStringList diagnostics;
    };
    // A job log row holds a number, the message id and the text. The id and the text are joined
    // with a blank to make a diagnostic line.
    const HostQueryRows failed{
        {QStringLiteral("5"), QStringLiteral("CPF7302"), QStringLiteral("File CUSTLF not created in library MYLIB.")}};
    // Only the line with a compiler message becomes a diagnostic, with its leading blanks cut. The
    // heading of the listing is left out.
    const HostQueryRows listing{
        {QStringLiteral("12"), QStringLiteral("   * CPD7456 30   Field OCUSNO not found in the joined files.")},
        {QStringLiteral("1"), QStringLiteral("5770SS1 V7R4M0 Data Description Source")}};
    // CPF7302 in the job log marks a failed compile, and only then is the listing used. The last
    // case has the same listing at hand but another message id, so it reports the job log. With no
    // listing rows the job log is the fallback as well.
    const Case cases[] = {
        {"a compile listing", failed, listing, Msg(O::CompileFailedKey, {Short, MemberPath}),
            {QStringLiteral("* CPD7456 30   Field OCUSNO not found in the joined files.")}},
        {"no listing", failed, {}, Msg(O::CompileListingMissingKey, {QStringLiteral("TESTUSR"), MemberPath}),
            {QStringLiteral("CPF7302 File CUSTLF not created in library MYLIB.")}},
        {"no compile failure",
            {{QStringLiteral("3"), QStringLiteral("CPF9802"), QStringLiteral("Not authorized to MYLIB.")}}, listing,
            Msg(O::CreateFailedKey, {Short}), {QStringLiteral("CPF9802 Not authorized to MYLIB.")}},
    };
    for (const Case& c : cases) {
        fixtures::RecordingChannel failing;
        Missing(failing, FileCheck);
        Missing(failing, MemberCheck, "CPF9815");
        Missing(failing, QStringLiteral("CRTLF FILE(MYLIB/CUSTLF)"), "CPF7302");
        failing.rows[JobLog] = c.jobLog;
        failing.rows[Listing] = c.listing;
        const OperationOutcome outcome = RunOperations(failing, model, true, true);
        EXPECT_FALSE(outcome.Succeeded()) << c.what;
        EXPECT_EQ(outcome.Message(), c.message) << c.what;
        EXPECT_EQ(outcome.DiagnosticLines(), c.diagnostics) << c.what;
        // The new member stays on the host so that its source can still be looked at. The command
        // that removes it is handed to the caller instead of being sent.
        EXPECT_EQ(outcome.UndoCommand(), remove) << c.what;
        EXPECT_EQ(outcome.Output(), QStringLiteral("550 CPF7302: refused")) << c.what;
    }
}

TEST(WorkspaceOperations, AnExistingMemberIsReplacedByRenamesAndAnExistingFileOnlyAfterATrialCompile)
{
    const WorkspaceModel model = JoinModel();
    const auto mbr = [](const char* name) {
        return T::MemberCheck(QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"), QString::fromLatin1(name));
    };
    const auto rename = [](const char* from, const char* to) {
        return T::RenameMember(
            QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"), QString::fromLatin1(from), QString::fromLatin1(to));
    };
    fixtures::RecordingChannel channel;
    // A check that succeeds means the name is taken. These refusals make the first work name and
    // the first backup name free, so the expected steps can count on $LPWORK1 and $LPOLD1. The
    // second text is cut off before the number and so covers any backup name.
    Missing(channel, QStringLiteral("OBJTYPE(*FILE) MBR($LPWORK1)"), "CPF9815");
    Missing(channel, QStringLiteral("OBJTYPE(*FILE) MBR($LPOLD"), "CPF9815");
    const OperationOutcome outcome = RunOperations(channel, model, true, true);
    EXPECT_EQ(outcome, OperationOutcome(true, Msg(O::ReplacedKey, {Short}), QString(), std::nullopt, false, QString()));
    // The new source is complete in the work member before the old one is touched, and the old one
    // is kept as $LPOLD1 until the new one has its name. The file follows the same idea: a trial
    // in QTEMP, cleared before and after, has to compile before the file in MYLIB is deleted and
    // created again.
    const QStringList expected = QStringList{FileCheck, MemberCheck, mbr("$LPWORK1"),
                                     T::AddMember(QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"),
                                         QStringLiteral("$LPWORK1"), model.Source().Text())}
        + Writing(model, QStringLiteral("$LPWORK1"))
        + QStringList{mbr("$LPOLD1"), rename("CUSTLF", "$LPOLD1"), rename("$LPWORK1", "CUSTLF"),
            T::RemoveMember(QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("$LPOLD1")),
            T::DeleteFile(QStringLiteral("QTEMP"), QStringLiteral("CUSTLF")), Trial(model),
            T::DeleteFile(QStringLiteral("QTEMP"), QStringLiteral("CUSTLF")),
            T::DeleteFile(QStringLiteral("MYLIB"), QStringLiteral("CUSTLF")), Create(model)};
    EXPECT_EQ(Steps(channel), expected);
}

TEST(WorkspaceOperations, AFailingReplaceLeavesTheOldMemberAndTheOldFile)
{
    // 150 gives 301 fields over both tables, enough source lines for several inserts, so that one
    // in the middle can fail with others already sent.
    const WorkspaceModel model = JoinModel(150);
    const QStringList inserts = T::InsertSourceLines(LogicalFileSource::BuildLines(model), Stamp);
    ASSERT_GE(LogicalFileSource::BuildLines(model).size(), 300);
    ASSERT_GE(inserts.size(), 3);
    // MaxInsertRows limits the characters of the rows in one statement, not their count, so the
    // fixed head is taken off before comparing.
    for (const QString& insert : inserts)
        EXPECT_LE(insert.size() - QString::fromLatin1(T::InsertHead).size(), T::MaxInsertRows);
    const QString removeWork
        = T::RemoveMember(QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("$LPWORK1"));

    // The third insert refused: the work member goes, the member stays as it was.
    fixtures::RecordingChannel channel;
    Missing(channel, QStringLiteral("OBJTYPE(*FILE) MBR($LPWORK1)"), "CPF9815");
    channel.rules.append({Sql(inserts[2]), fixtures::RecordingChannel::Refused(QStringLiteral("SQL9010"))});
    const OperationOutcome outcome = RunOperations(channel, model, true, true);
    EXPECT_FALSE(outcome.Succeeded());
    EXPECT_EQ(outcome.Message(), Msg(O::InsertFailedKey, {QStringLiteral("$LPWORK1")}));
    EXPECT_TRUE(outcome.UndoCommand().isEmpty());
    EXPECT_EQ(channel.Commands().count(Sql(inserts[3])), 0);
    // The alias is dropped before the work member it points to is removed. Both still have to be
    // sent although the run has failed.
    EXPECT_EQ(
        channel.Commands().mid(channel.Commands().size() - 2), (QStringList{Sql(T::DropAliasStatement()), removeWork}));
    // Renames, deletes and creates are sent as plain commands, so their first letters are enough
    // to find them. None may appear, because each would touch the member or the file that has to
    // survive.
    for (const QString& command : channel.Commands())
        EXPECT_FALSE(command.startsWith(QLatin1String("RNMM")) || command.startsWith(QLatin1String("DLTF"))
            || command.startsWith(QLatin1String("CRTLF")))
            << command.toStdString();

    // The trial compile refused: the old file is not deleted.
    fixtures::RecordingChannel trial;
    // The rule holds the QTEMP form of the create command, so only the trial is refused. The
    // source is not written in this run, which keeps the member out of the picture.
    Missing(trial, Trial(model), "CPF7302");
    const OperationOutcome compiled = RunOperations(trial, model, false, true);
    EXPECT_EQ(compiled.Message(), Msg(O::CreateFailedKey, {Short}));
    EXPECT_EQ(trial.Commands().count(T::DeleteFile(QStringLiteral("MYLIB"), QStringLiteral("CUSTLF"))), 0);
    EXPECT_EQ(trial.Commands().count(Create(model)), 0);

    // The old file not deleted: no create; deleted but not created again: said so.
    fixtures::RecordingChannel undeleted;
    // The trial has passed at this point, so the run has reached the delete of the real file.
    // Creating over a file that is still there would fail as well, so it has to stop here.
    Missing(undeleted, T::DeleteFile(QStringLiteral("MYLIB"), QStringLiteral("CUSTLF")), "CPF3202");
    EXPECT_EQ(RunOperations(undeleted, model, false, true).Message(), Msg(O::DeleteRefusedKey, {Short}));
    EXPECT_EQ(undeleted.Commands().count(Create(model)), 0);
    fixtures::RecordingChannel lost;
    // The trial names QTEMP and does not match this rule, so it succeeds and the old file is
    // deleted before the real create fails. The old file is gone by then, which is why this has a
    // message of its own instead of CreateFailedKey.
    Missing(lost, Create(model), "CPF7302");
    EXPECT_EQ(RunOperations(lost, model, false, true).Message(), Msg(O::LostAfterDeleteKey, {Short}));
}

TEST(WorkspaceOperations, ACancelWhileWritingStillDropsTheAliasAndRemovesTheNewMember)
{
    const WorkspaceModel model = JoinModel(150);
    const QStringList inserts = T::InsertSourceLines(LogicalFileSource::BuildLines(model), Stamp);
    fixtures::RecordingChannel channel;
    Missing(channel, FileCheck);
    Missing(channel, MemberCheck, "CPF9815");
    platform::CancellationSource cancel;
    // The hook runs after the call has been recorded and before it is answered, so it can find the
    // second insert by its text. Throwing there acts like a transfer broken off in the middle,
    // with the alias in place and the member partly written.
    channel.beforeAnswer = [&](int call) {
        if (channel.calls[call] == Sql(inserts[1])) {
            cancel.Cancel();
            throw platform::OperationCanceled(QStringLiteral("canceled"));
        }
    };
    EXPECT_THROW(RunOperations(channel, model, true, true, nullptr, cancel.Token()), platform::OperationCanceled);
    EXPECT_EQ(channel.calls.mid(channel.calls.size() - 2),
        (QStringList{Sql(T::DropAliasStatement()),
            T::RemoveMember(QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"), QStringLiteral("CUSTLF"))}));
    // The caller's token is already canceled, and a clean-up sent with it could be stopped at
    // once. The last two calls therefore carry tokens that cannot be canceled. The tokens are
    // recorded in step with the calls.
    EXPECT_FALSE(channel.tokens[channel.tokens.size() - 2].CanBeCanceled());
    EXPECT_FALSE(channel.tokens.back().CanBeCanceled());
}

TEST(WorkspaceOperations, AnSqlViewIsItsStatementAndItsLabel)
{
    const WorkspaceModel model = JoinModel(2, DocumentSourceKind::SqlView);
    fixtures::RecordingChannel channel;
    // The label is only a description, so its refusal does not turn the finished view into a
    // failure: the outcome below is still a success.
    channel.rules.append({QStringLiteral("LABEL ON"), fixtures::RecordingChannel::Refused(QStringLiteral("SQL9010"))});
    // Writing source is asked for and nothing is confirmed, yet the view goes through. CREATE OR
    // REPLACE needs no delete first, so no question is asked, and a view has no DDS member to
    // write.
    const OperationOutcome replaced = RunOperations(channel, model, true, false);
    EXPECT_EQ(
        replaced, OperationOutcome(true, Msg(O::ViewReplacedKey, {Short}), QString(), std::nullopt, false, QString()));
    EXPECT_EQ(Steps(channel),
        (QStringList{
            FileCheck, Sql(ModelQueryText::StatementText(model)), Sql(ModelQueryText::LabelStatement(model))}));
    for (const QString& command : channel.Commands())
        EXPECT_FALSE(command.contains(QLatin1String("QDDSSRC"))) << "no source file is checked or written";

    fixtures::RecordingChannel created;
    Missing(created, FileCheck);
    EXPECT_EQ(RunOperations(created, model, false, true).Message(), Msg(O::ViewCreatedKey, {Short}));
    fixtures::RecordingChannel refused;
    refused.Refuse(QStringLiteral("CREATE OR REPLACE VIEW"), QStringLiteral("SQL9010"));
    // The reply to a refused statement gives only a general id. The actual reason, here a column
    // not found, is read from the job log.
    refused.rows[JobLog] = {{QStringLiteral("2"), QStringLiteral("SQL0206"), QStringLiteral("Column X not found.")}};
    const OperationOutcome failed = RunOperations(refused, model, false, true);
    EXPECT_EQ(failed.Message(), Msg(O::ViewFailedKey, {Short}));
    EXPECT_EQ(failed.DiagnosticLines(), QStringList{QStringLiteral("SQL0206 Column X not found.")});
}

TEST(WorkspaceOperations, AModelTheHostWouldNotReadAsMeantSendsNothing)
{
    const WorkspaceModel model = JoinModel();
    const WorkspaceModel injected = model.WithSource(model.Source().WithLibrary(QStringLiteral("A) AUT(*ALL")));
    // The model already joins CUSTOMERS to ORDERS. This relation leads back the other way and
    // closes a circle, which the join cannot express.
    const RelationLinkPtr second = fixtures::Relation(model.Tables()[1], model.Tables()[0], "OCUSNO", "CUSNO");
    const WorkspaceModel cyclic = model.WithRelations({model.Relations()[0], second});
    for (const WorkspaceModel& refused : {injected, cyclic}) {
        fixtures::RecordingChannel channel;
        // Source writing and confirmation are both on, so neither a missing confirmation nor a
        // skipped step can explain an empty channel. The refusal has to come from the check of the
        // model.
        const OperationOutcome outcome = RunOperations(channel, refused, true, true);
        EXPECT_FALSE(outcome.Succeeded());
        EXPECT_EQ(outcome.Message().Key(), QString::fromLatin1(O::RefusedModelKey));
        EXPECT_TRUE(channel.calls.isEmpty()) << channel.calls.join(u'\n').toStdString();
    }
}

TEST(WorkspaceOperations, EachInjectionIsRefusedByNameAndNothingIsSent)
{
    struct Case {
        const char* what;
        std::function<WorkspaceModel(const WorkspaceModel&)> change;
        QString value;
    };
    // This wraps a single condition in a select list, so a case has to spell out only the part
    // that carries the bad value.
    const auto rule = [](EntryGroup condition) {
        return QList<EntryGroupList>{EntryGroupList(SelectOmitKind::Select, {std::move(condition)})};
    };
    const Case cases[] = {
        {"library",
            [](const WorkspaceModel& m) { return m.WithSource(m.Source().WithLibrary(QStringLiteral("A) AUT(*ALL"))); },
            QStringLiteral("A) AUT(*ALL")},
        {"rename",
            [](const WorkspaceModel& m) {
                // The model comes in as const, but the entry is shared and can be renamed in
                // place. That does no harm to other cases, as each gets a model built for it
                // alone.
                m.Entries()[0]->SetName(QStringLiteral("A, QSYS2.QCMDEXC('DLTLIB X')"));
                return m;
            },
            QStringLiteral("A, QSYS2.QCMDEXC('DLTLIB X')")},
        {"numeric value",
            [&](const WorkspaceModel& m) {
                return m.WithGroupLists(rule(EntryGroup(QStringLiteral("CUSNO"), ConditionKind::Comparison,
                    QStringLiteral("EQ"), QStringList{QStringLiteral("1 OR 1=1")}, true, QString())));
            },
            QStringLiteral("1 OR 1=1")},
        {"compare field",
            [&](const WorkspaceModel& m) {
                return m.WithGroupLists(rule(EntryGroup(QStringLiteral("CUSNO"), ConditionKind::Comparison,
                    QStringLiteral("EQ"), std::nullopt, false, QStringLiteral("B) OR (1=1"))));
            },
            QStringLiteral("B) OR (1=1")},
        {"member",
            [](const WorkspaceModel& m) { return m.WithSource(m.Source().WithName(QStringLiteral("CUST\r\nLF"))); },
            QStringLiteral("CUST\r\nLF")},
    };
    for (const Case& c : cases) {
        fixtures::RecordingChannel channel;
        const OperationOutcome outcome = RunOperations(channel, c.change(JoinModel()), true, true);
        EXPECT_TRUE(channel.calls.isEmpty()) << c.what;
        ASSERT_EQ(outcome.Message().Key(), QString::fromLatin1(O::RefusedModelKey)) << c.what;
        // The outer message only says that the model was refused. Its first argument is a message
        // of its own, and the second argument of that one is the offending text, so the user can
        // be told which value to correct.
        const auto refusal = outcome.Message().Arguments().value(0).value<platform::LocalizedMessage>();
        EXPECT_EQ(refusal.Arguments().value(1).toString(), c.value)
            << c.what << ": " << refusal.ToString().toStdString();
    }

    fixtures::RecordingChannel channel;
    QueryExecutor executor(&channel);
    // FTP ends a command at a line break, so the rest of this member name would be read as a
    // second command that deletes a library. The executor has no outcome to return a refusal in,
    // so it throws, and does so before anything is sent.
    EXPECT_THROW(testsupport::Run(executor.RunAsync(QStringLiteral("MYLIB"), QStringLiteral("QDDSSRC"),
                     QStringLiteral("CUSTLF\r\nRCMD DLTLIB MYLIB"), {})),
        HostTextError);
    EXPECT_TRUE(channel.calls.isEmpty());
}
