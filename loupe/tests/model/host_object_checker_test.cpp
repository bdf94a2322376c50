// The host object checks over the recording channel: which CHKOBJ commands run in which case,
// and how their replies become missing objects, lacking authorities and failures.

#include "loupe/model/host_object_checker.h"
#include "loupe/model/host_query_templates.h"

#include "host_fixtures.h"
#include "model_fixtures.h"

#include <testsupport/tasks.h>

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// This is the entry the recording channel writes for the query of the user's special authorities,
// which the checker sends ahead of its commands.
const QString Users = QStringLiteral("QUERY ") + QString::fromLatin1(HostQueryTemplates::UserAuthoritiesTable);

// The library is fixed to MYLIB in upper case while Request passes it in lower case, so a match
// also proves the conversion.
QString Lib(const char* authority)
{
    return QStringLiteral("CHKOBJ OBJ(QSYS/MYLIB) OBJTYPE(*LIB) AUT(%1)").arg(QLatin1String(authority));
}

// The object is given qualified, as DATALIB/CUST for a based-on file or MYLIB/QDDSSRC for the
// source file, since the two live in different libraries.
QString File(const char* object, const char* authority)
{
    return QStringLiteral("CHKOBJ OBJ(%1) OBJTYPE(*FILE) AUT(%2)").arg(QLatin1String(object), QLatin1String(authority));
}

// The files' library has blanks around it and is in lower case, so the tests that name files also
// cover trimming and upper casing. An empty source file leaves its checks out.
ObjectCheckRequest Request(QStringList files, bool sqlDefined = false, QString sourceFile = {})
{
    return ObjectCheckRequest(QStringLiteral("mylib"), files, QStringLiteral(" datalib "), sqlDefined, sourceFile);
}

// Each call builds its own checker, so no exemption or passed library carries over from an earlier
// batch.
ObjectCheckResult Batch(fixtures::RecordingChannel& channel, const ObjectCheckRequest& request)
{
    HostObjectChecker checker(&channel);
    return testsupport::Run(checker.RunBatchAsync(request, {}));
}

} // namespace

// With each command granted, the alternative authority *OBJALTER is not asked for. The library
// comes first, then the based-on files, then the source file, which needs *ADD before its pair.
TEST(HostObjectChecker, ChecksLibraryFilesAndSourceFileInOrder)
{
    fixtures::RecordingChannel channel;
    const ObjectCheckResult result
        = Batch(channel, Request({QStringLiteral("cust")}, false, QStringLiteral("qddssrc")));
    EXPECT_TRUE(result.Succeeded());
    EXPECT_FALSE(result.Exempt());
    EXPECT_EQ(channel.calls,
        (QStringList{Users, Lib("*EXECUTE"), Lib("*ADD"), File("DATALIB/CUST", "*OBJOPR"),
            File("DATALIB/CUST", "*OBJMGT"), File("MYLIB/QDDSSRC", "*ADD"), File("MYLIB/QDDSSRC", "*OBJOPR"),
            File("MYLIB/QDDSSRC", "*OBJMGT")}));
    // One output line for each of the seven commands. The authority query adds none.
    EXPECT_EQ(result.Output().split(u'\n').size(), 7);
    EXPECT_EQ(channel.queries[0], HostQueryTemplates::UserAuthorities(QStringLiteral("TESTUSR")));
}

// The replies are set by rules that match a part of the command text, so a rule may hit one
// authority of one object or each check of an object. The command count shows where the checker
// stopped.
TEST(HostObjectChecker, TheRepliesBecomeMissingObjectsStepsAndFailures)
{
    // The commands field leaves out the authority query. An empty failure message stands for a
    // batch that ran to its end.
    struct Case {
        const char* what;
        QList<fixtures::RecordingChannel::Rule> rules;
        ObjectCheckRequest request;
        QList<ObjectCheckStep> steps;
        QStringList missing;
        std::optional<platform::LocalizedMessage> failure;
        int commands;
    };
    using R = fixtures::RecordingChannel;
    // The identifier decides what a refusal means: CPF9801 is a missing object, CPF9802 and
    // CPF9820 are lacking authority, and others have no such meaning.
    const auto refused = [](const char* text, const char* id) {
        return R::Rule{QString::fromLatin1(text), R::Refused(QString::fromLatin1(id))};
    };
    const auto none = platform::LocalizedMessage::Empty();
    // The library takes two commands, a file two (*OBJOPR, *OBJMGT) and the source file three,
    // with one more for *OBJALTER when *OBJMGT is denied. So a denied *OBJMGT on CUST gives 2 + 2
    // + 1 = 5, and on the source file 2 + 3 + 1 = 6. A missing object ends its own checks after
    // one command: a missing library gives 1 + 2 = 3.
    const Case cases[] = {
        {"a missing library heads the lists and the files are still checked", {refused("QSYS/MYLIB", "CPF9801")},
            Request({QStringLiteral("CUST")}), {}, {QStringLiteral("MYLIB")}, none, 3},
        {"a library lacking *ADD", {refused("AUT(*ADD)", "CPF9820")}, Request({}),
            {ObjectCheckStep(QStringLiteral("MYLIB"), QStringLiteral("*ADD"), QString())}, {}, none, 2},
        {"the paired authority refused and its alternative granted", {refused("AUT(*OBJMGT)", "CPF9802")},
            Request({QStringLiteral("CUST")}), {}, {}, none, 5},
        {"both refused", {refused("AUT(*OBJMGT)", "CPF9802"), refused("AUT(*OBJALTER)", "CPF9802")},
            Request({QStringLiteral("CUST")}),
            {ObjectCheckStep(QStringLiteral("DATALIB/CUST"), QStringLiteral("*OBJMGT"), QStringLiteral("*OBJALTER"))},
            {}, none, 5},
        {"a missing file stops its own checks", {refused("DATALIB/CUST)", "CPF9801")},
            Request({QStringLiteral(" cust "), QStringLiteral("ORDERS")}), {}, {QStringLiteral("DATALIB/CUST")}, none,
            2 + 1 + 2},
        {"an unknown identifier ends the batch and drops what it gathered",
            {refused("AUT(*ADD)", "CPF9820"), refused("DATALIB/ORDERS) OBJTYPE(*FILE) AUT(*OBJOPR)", "CPF9899")},
            Request({QStringLiteral("CUST"), QStringLiteral("ORDERS"), QStringLiteral("ITEMS")}), {}, {},
            platform::LocalizedMessage::Create(
                QString::fromLatin1(HostObjectChecker::HostMessageKey), {QStringLiteral("CPF9899")}),
            2 + 2 + 1},
        {"a refusal without identifier", {refused("DATALIB/CUST", "")}, Request({QStringLiteral("CUST")}), {}, {},
            platform::LocalizedMessage::Create(QString::fromLatin1(HostObjectChecker::HostRefusedKey)), 3},
        {"SQL-defined files need *READ instead of the pair", {refused("AUT(*READ)", "CPF9802")},
            Request({QStringLiteral("CUST")}, true),
            {ObjectCheckStep(QStringLiteral("DATALIB/CUST"), QStringLiteral("*READ"), QString())}, {}, none, 4},
        {"the source file's pair is advice: another refusal is no step",
            {refused("QDDSSRC) OBJTYPE(*FILE) AUT(*OBJMGT)", "CPF9899")}, Request({}, false, QStringLiteral("QDDSSRC")),
            {}, {}, none, 5},
        {"the source file's pair refused twice",
            {refused("QDDSSRC) OBJTYPE(*FILE) AUT(*OBJMGT)", "CPF9802"),
                refused("QDDSSRC) OBJTYPE(*FILE) AUT(*OBJALTER)", "CPF9802")},
            Request({}, false, QStringLiteral("QDDSSRC")),
            {ObjectCheckStep(QStringLiteral("MYLIB/QDDSSRC"), QStringLiteral("*OBJMGT"), QStringLiteral("*OBJALTER"))},
            {}, none, 6},
        {"an unknown reply on a required source file authority stops",
            {refused("QDDSSRC) OBJTYPE(*FILE) AUT(*ADD)", "CPF9899")}, Request({}, false, QStringLiteral("QDDSSRC")),
            {}, {},
            platform::LocalizedMessage::Create(
                QString::fromLatin1(HostObjectChecker::HostMessageKey), {QStringLiteral("CPF9899")}),
            3},
        {"a missing source file", {refused("QDDSSRC", "CPF9801")}, Request({}, false, QStringLiteral("QDDSSRC")), {},
            {QStringLiteral("MYLIB/QDDSSRC")}, none, 3},
    };
    for (const Case& c : cases) {
        // A new channel for each case keeps the rules and the recorded calls of one case out of
        // the next.
        fixtures::RecordingChannel channel;
        channel.rules = c.rules;
        const ObjectCheckResult result = Batch(channel, c.request);
        EXPECT_EQ(result.Steps(), c.steps) << c.what;
        EXPECT_EQ(result.Missing(), c.missing) << c.what;
        // Steps and missing objects are findings and leave the message empty. Only a reply the
        // checker can't classify fills it.
        EXPECT_EQ(result.Message(), c.failure.value_or(platform::LocalizedMessage::Empty())) << c.what;
        EXPECT_EQ(result.HasFailure(), c.failure && !c.failure->IsEmpty()) << c.what;
        EXPECT_EQ(channel.Commands().size(), c.commands) << c.what << "\n"
                                                         << channel.Commands().join(u'\n').toStdString();
    }
}

// The row has the authorities in one text, here with a double blank and *allobj in lower case, so
// the checker has to split on blanks and ignore case. Finding *ALLOBJ ends the batch after the
// query, with success and no output.
TEST(HostObjectChecker, AnExemptUserIsCheckedForNothing)
{
    fixtures::RecordingChannel channel;
    channel.rows[QString::fromLatin1(HostQueryTemplates::UserAuthoritiesTable)]
        = {{QStringLiteral("TESTUSR"), QStringLiteral("*JOBCTL  *allobj *SAVSYS")}};
    const ObjectCheckResult result
        = Batch(channel, Request({QStringLiteral("CUST")}, false, QStringLiteral("QDDSSRC")));
    EXPECT_TRUE(result.Exempt());
    EXPECT_TRUE(result.Succeeded());
    EXPECT_TRUE(result.Output().isEmpty());
    EXPECT_EQ(channel.calls, QStringList{Users});
}

// RunAsync checks one library and remembers it when it passed. The steps below depend on each
// other, since they share one checker and count the calls on one channel.
TEST(HostObjectChecker, KeepsOnlyLibrariesThatPassed)
{
    fixtures::RecordingChannel channel;
    HostObjectChecker checker(&channel);
    const ObjectCheckResult blank = testsupport::Run(checker.RunAsync(QStringLiteral("   "), {}));
    EXPECT_EQ(
        blank.Message(), platform::LocalizedMessage::Create(QString::fromLatin1(HostObjectChecker::NoLibraryKey)));
    // A blank name is refused before the channel is used, so not even the authority query goes
    // out.
    EXPECT_TRUE(channel.calls.isEmpty());

    // This run fills the cache under the trimmed upper-case name, which lets the later MYLIB find
    // the entry made for " mylib ".
    const ObjectCheckResult passed = testsupport::Run(checker.RunAsync(QStringLiteral(" mylib "), {}));
    const qsizetype first = channel.calls.size();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(testsupport::Run(checker.RunAsync(QStringLiteral("MYLIB"), {})), passed);
    EXPECT_FALSE(passed.Output().isEmpty());
    EXPECT_EQ(channel.calls.size(), first) << "a library that passed is asked once";

    // A failed result must not be kept: the user may create the library and try again, which
    // clearing the rules imitates.
    channel.Refuse(QStringLiteral("QSYS/OTHER"), QStringLiteral("CPF9801"));
    const ObjectCheckResult missing = testsupport::Run(checker.RunAsync(QStringLiteral("OTHER"), {}));
    EXPECT_EQ(missing.Missing(), QStringList{QStringLiteral("OTHER")});
    channel.rules.clear();
    EXPECT_TRUE(testsupport::Run(checker.RunAsync(QStringLiteral("OTHER"), {})).Succeeded())
        << "a library found missing is asked again, and may exist by then";
    EXPECT_EQ(channel.calls.count(Users), 1) << "the exemption is decided once";
    // Clearing drops the exemption as well, so the next run sends the authority query a second
    // time.
    checker.ClearCache();
    testsupport::Run(checker.RunAsync(QStringLiteral("MYLIB"), {}));
    EXPECT_EQ(channel.calls.count(Users), 2);
}

// An exemption that can't be read must not skip the checks or end the batch, so the channel's
// exception is swallowed and the two library commands follow as usual.
TEST(HostObjectChecker, ARefusedExemptionQueryMeansNotExempt)
{
    fixtures::RecordingChannel channel;
    channel.refused.insert(QString::fromLatin1(HostQueryTemplates::UserAuthoritiesTable));
    const ObjectCheckResult result = Batch(channel, Request({}));
    EXPECT_FALSE(result.Exempt());
    EXPECT_EQ(channel.Commands(), (QStringList{Lib("*EXECUTE"), Lib("*ADD")}));
}

TEST(HostObjectChecker, ACancelStopsBetweenFiles)
{
    fixtures::RecordingChannel channel;
    platform::CancellationSource cancel;
    // Call 0 is the authority query, 1 and 2 check the library, 3 and 4 check CUST. The cancel
    // arrives while call 4 is being answered, so that command still counts and ORDERS is not
    // reached: five calls, four of them commands.
    channel.beforeAnswer = [&](int call) {
        if (call == 4)
            cancel.Cancel();
    };
    HostObjectChecker checker(&channel);
    EXPECT_THROW(testsupport::Run(checker.RunBatchAsync(
                     Request({QStringLiteral("CUST"), QStringLiteral("ORDERS")}), cancel.Token())),
        platform::OperationCanceled);
    EXPECT_EQ(channel.Commands().size(), 4);
}
