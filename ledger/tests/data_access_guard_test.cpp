// The request guard against the build's switches: what it refuses, in which order, that it
// refuses at the call, and what reaches a registered connector.

#include "ledger/data_access_exception.h"
#include "ledger/data_access_guard.h"

#include "platform/async.h"
#include "testsupport/tasks.h"

#include <gtest/gtest.h>

#include <vector>

using namespace ledger;

namespace {

class FakeDataSource : public IDataSource {
public:
    explicit FakeDataSource(bool readOnly)
        : m_readOnly(readOnly)
    {
    }
    bool IsReadOnly() const override { return m_readOnly; }
    QCoro::Task<std::shared_ptr<IQueryResult>> QueryAsync(QString, qint32, platform::CancellationToken) override
    {
        // With no coroutine keyword in the body this is a plain function, so the exception leaves
        // at the call and not through the task.
        throw DataAccessException(QStringLiteral("not used"), QString(), 0, QString());
    }
    QCoro::Task<qint32> ExecuteAsync(QString, platform::CancellationToken) override
    {
        throw DataAccessException(QStringLiteral("not used"), QString(), 0, QString());
    }
    // The co_return alone makes this a coroutine, which hands back a task with nothing left to do.
    QCoro::Task<void> DisposeAsync() override { co_return; }

private:
    bool m_readOnly;
};

// Opens a fake source as the request asks, after a turn of the event loop; or fails.
class FakeConnector : public IDataSourceConnector {
public:
    // Filled on entry, before the delay and the failure, so an empty list means that the guard did
    // not call the connector at all.
    std::vector<DataAccessRequest> received;
    bool fail = false;

    // The request and the token are taken by value, so the coroutine frame holds its own copies
    // and can still use them after the delay.
    QCoro::Task<std::shared_ptr<IDataSource>> ConnectAsync(
        DataAccessRequest request, platform::CancellationToken token) override
    {
        received.push_back(request);
        co_await platform::Delay(std::chrono::milliseconds(1), token);
        // Read after the suspension, so the coroutine touches this object again when it resumes;
        // something has to keep the connector alive until then.
        if (fail)
            throw DataAccessException(QStringLiteral("Connection refused"), QStringLiteral("08001"), -30080, QString());
        // Mirrors the flag of the request as received, which lets a test read the outcome of the
        // write rule from the source.
        co_return std::make_shared<FakeDataSource>(request.IsReadOnly());
    }
};

// Read-only unless told otherwise, so the WriteAccess switch plays no part in a test that does not
// pass false.
DataAccessRequest Valid(DataProviderKind kind, bool readOnly = true)
{
    // Every field that validation looks at is filled in, and two calls with the same arguments
    // give equal requests, which lets a test compare what the connector received.
    return DataAccessRequest(QStringLiteral("as400.example"), 8471, QStringLiteral("QPGMR"), QStringLiteral("pw"), kind,
        QStringLiteral("QGPL"), SqlNaming::System, QString(), readOnly);
}

// Only the host is wrong: the port and the user would pass and the request is read-only, so a
// complaint about the host can have no other source.
DataAccessRequest BlankHost(DataProviderKind kind)
{
    return DataAccessRequest(QStringLiteral(" "), 8471, QStringLiteral("QPGMR"), QString(), kind, QString(),
        SqlNaming::Sql, QString(), true);
}

// The message of the refusal thrown by the call itself (the task is never awaited).
QString RefusalAtCall(const DataAccessGuard& guard, const DataAccessRequest& request)
{
    // Only DataAccessException counts as a refusal. Any other type, such as the error for an
    // absent argument, passes through and fails the calling test.
    try {
        auto task = guard.Authorize(request, {});
    } catch (const DataAccessException& e) {
        // The guard refuses before a database is asked, so there is no SQL state, no code and no
        // inner failure to report.
        EXPECT_TRUE(e.SqlState().isEmpty());
        EXPECT_EQ(e.ErrorCode(), 0);
        EXPECT_EQ(e.Inner(), nullptr);
        return e.Message();
    }
    // Equals none of the expected messages, so a request that slips through shows up as a readable
    // mismatch.
    return QStringLiteral("(not refused)");
}

const QString NotAvailable = QStringLiteral("SQL access to the host database is not available in this build.");

TEST(DataFeatureSwitchesTest, PredefinedSetsAndThisBuildsSelection)
{
    const DataFeatureSwitches& none = DataFeatureSwitches::None();
    EXPECT_FALSE(none.DataAccess() || none.WriteAccess() || none.AlternateProvider() || none.Switch4() || none.Switch5()
        || none.Switch6());
    const DataFeatureSwitches& all = DataFeatureSwitches::All();
    EXPECT_TRUE(all.DataAccess() && all.WriteAccess() && all.AlternateProvider() && all.Switch4() && all.Switch5()
        && all.Switch6());
    // The build's choice, six digits from the BRIDGE_DATA_SWITCHES option.
    const char* selected = BRIDGE_DATA_SWITCHES;
    // Position decides the switch and any character but '1' counts as off: "110000" would give
    // DataAccess and WriteAccess and nothing else.
    EXPECT_EQ(DataFeatureSwitches::Current(),
        DataFeatureSwitches(selected[0] == '1', selected[1] == '1', selected[2] == '1', selected[3] == '1',
            selected[4] == '1', selected[5] == '1'));
    // Compares addresses, not values: each call has to return the same object.
    EXPECT_EQ(&DataFeatureSwitches::None(), &none) << "one shared set";
    EXPECT_NE(DataFeatureSwitches(true, false, false, false, false, true), none);
    // Only the second argument is true, so the text also pins which name belongs to that position.
    EXPECT_EQ(DataFeatureSwitches(false, true, false, false, false, false).ToString(),
        QStringLiteral("DataFeatureSwitches { DataAccess = False, WriteAccess = True, AlternateProvider = False, "
                       "Switch4 = False, Switch5 = False, Switch6 = False }"));
    EXPECT_TRUE(DataAccessHints::ConnectionHint().isEmpty());
    EXPECT_EQ(QString::fromLatin1(DataAccessHints::HintTrigger).size(), 11);
}

// Both kinds have a connector, so the switches are the only possible reason for a refusal. The
// request with the blank host gets the same message as the valid ones, which shows that the switch
// is looked at before the request is validated.
TEST(DataAccessGuardTest, WithEverySwitchOffEveryRequestIsRefusedEvenWithConnectors)
{
    DataAccessGuard guard(DataFeatureSwitches::None());
    auto connector = std::make_shared<FakeConnector>();
    guard.RegisterConnector(DataProviderKind::Odbc, connector);
    guard.RegisterConnector(DataProviderKind::OdbcDsn, connector);

    EXPECT_FALSE(guard.IsAllowed(DataProviderKind::Odbc));
    EXPECT_FALSE(guard.IsAllowed(DataProviderKind::OdbcDsn));
    for (const DataAccessRequest& request :
        {Valid(DataProviderKind::Odbc), Valid(DataProviderKind::OdbcDsn), BlankHost(DataProviderKind::Odbc)})
        EXPECT_EQ(RefusalAtCall(guard, request), NotAvailable) << request.ToString().toStdString();
    // One connector serves both kinds, so this single list covers all three requests.
    EXPECT_TRUE(connector->received.empty());
}

TEST(DataAccessGuardTest, WithEverySwitchOnButNoConnectorValidationComesBeforeTheMissingConnector)
{
    DataAccessGuard guard(DataFeatureSwitches::All());
    // Being allowed takes both the switch and a registered connector; here only the connector is
    // absent.
    EXPECT_FALSE(guard.IsAllowed(DataProviderKind::Odbc)) << "no connector, not allowed";
    // This request has two problems, a blank host and no connector, and the host is the one told.
    EXPECT_EQ(
        RefusalAtCall(guard, BlankHost(DataProviderKind::Odbc)), QStringLiteral("A host name or address is needed."));
    EXPECT_EQ(RefusalAtCall(guard, Valid(DataProviderKind::OdbcDsn)),
        QStringLiteral("No database connector is registered for OdbcDsn."));
    // A value outside the named kinds appears in the message as its number and is refused like any
    // kind without a connector.
    EXPECT_EQ(RefusalAtCall(guard, Valid(static_cast<DataProviderKind>(5))),
        QStringLiteral("No database connector is registered for 5."));
    // An absent connector is rejected on registration, as an argument error and not as a refusal.
    EXPECT_THROW(guard.RegisterConnector(DataProviderKind::Odbc, nullptr), platform::ArgumentNullError);
}

TEST(DataAccessGuardTest, TheAlternateProviderNeedsItsOwnSwitchWhileTheDefaultKindGoesThrough)
{
    // Only DataAccess is on; the third argument, AlternateProvider, is the one that OdbcDsn needs
    // in addition.
    DataAccessGuard guard(DataFeatureSwitches(true, false, false, false, false, false));
    auto odbc = std::make_shared<FakeConnector>();
    auto hostServer = std::make_shared<FakeConnector>();
    guard.RegisterConnector(DataProviderKind::Odbc, odbc);
    guard.RegisterConnector(DataProviderKind::OdbcDsn, hostServer);

    EXPECT_TRUE(guard.IsAllowed(DataProviderKind::Odbc));
    EXPECT_FALSE(guard.IsAllowed(DataProviderKind::OdbcDsn));
    // Its connector is registered, so the switch alone stops the request.
    EXPECT_EQ(RefusalAtCall(guard, Valid(DataProviderKind::OdbcDsn)),
        QStringLiteral("The provider OdbcDsn is switched off in this build setup."));
    EXPECT_TRUE(hostServer->received.empty());

    const auto source = testsupport::Run(guard.Authorize(Valid(DataProviderKind::Odbc), {}));
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(odbc->received.size(), 1u);
    // Equality covers the password too, so this shows that the request arrives with its fields
    // unchanged.
    EXPECT_EQ(odbc->received[0], Valid(DataProviderKind::Odbc));

    // The same connector that was out of reach above now gets the request; the added third switch
    // is the only difference between the setups.
    DataAccessGuard both(DataFeatureSwitches(true, false, true, false, false, false));
    both.RegisterConnector(DataProviderKind::OdbcDsn, hostServer);
    EXPECT_TRUE(both.IsAllowed(DataProviderKind::OdbcDsn));
    EXPECT_NE(testsupport::Run(both.Authorize(Valid(DataProviderKind::OdbcDsn), {})), nullptr);
}

TEST(DataAccessGuardTest, AWritableRequestIsRefusedWhileWriteAccessIsOffAndPassesWhenItIsOn)
{
    auto connector = std::make_shared<FakeConnector>();
    DataAccessGuard readOnly(DataFeatureSwitches(true, false, false, false, false, false));
    readOnly.RegisterConnector(DataProviderKind::Odbc, connector);
    EXPECT_EQ(RefusalAtCall(readOnly, Valid(DataProviderKind::Odbc, false)),
        QStringLiteral("Write access to the host database is not available in this build."));
    // Has to stand before the next line, which sends a request through this same connector.
    EXPECT_TRUE(connector->received.empty());
    EXPECT_TRUE(testsupport::Run(readOnly.Authorize(Valid(DataProviderKind::Odbc, true), {}))->IsReadOnly());

    DataAccessGuard writable(DataFeatureSwitches(true, true, false, false, false, false));
    writable.RegisterConnector(DataProviderKind::Odbc, connector);
    EXPECT_FALSE(testsupport::Run(writable.Authorize(Valid(DataProviderKind::Odbc, false), {}))->IsReadOnly());
    // The connector already holds the read-only request from the first guard, so only the last
    // entry belongs to this one.
    EXPECT_FALSE(connector->received.back().IsReadOnly());
}

// The rows together pin this order: absent request, data access off, invalid request, missing
// connector, provider switched off. A write request comes after all of them, since the last two
// rows ask for write access as well and are told something else.
TEST(DataAccessGuardTest, RefusalsComeInTheirOrderBeginningWithAnAbsentRequest)
{
    // Each request has every problem from its row on; the first one is the one told.
    DataAccessGuard off(DataFeatureSwitches::None());
    EXPECT_THROW(off.Authorize(nullptr, {}), platform::ArgumentNullError) << "even with data access off";

    DataAccessGuard guard(DataFeatureSwitches(true, false, false, false, false, false));
    // Only OdbcDsn gets a connector, so Odbc can show the missing connector and OdbcDsn the
    // provider switch, both on one guard.
    guard.RegisterConnector(DataProviderKind::OdbcDsn, std::make_shared<FakeConnector>());
    // Blank host, port 0, no user, a kind without a connector on the second guard, and writable:
    // whichever check runs first decides the message.
    const DataAccessRequest invalid(QStringLiteral(""), 0, QString(), QString(), DataProviderKind::Odbc, QString(),
        SqlNaming::Sql, QString(), false);
    EXPECT_EQ(RefusalAtCall(off, invalid), NotAvailable);
    EXPECT_EQ(RefusalAtCall(guard, invalid), QStringLiteral("A host name or address is needed."));
    EXPECT_EQ(RefusalAtCall(guard, Valid(DataProviderKind::Odbc, false)),
        QStringLiteral("No database connector is registered for Odbc."));
    EXPECT_EQ(RefusalAtCall(guard, Valid(DataProviderKind::OdbcDsn, false)),
        QStringLiteral("The provider OdbcDsn is switched off in this build setup."));
}

TEST(DataAccessGuardTest, AConnectorFailureSurfacesWhenTheTaskIsAwaitedAndOutlivesTheGuard)
{
    auto connector = std::make_shared<FakeConnector>();
    connector->fail = true;
    // Declared outside the block so that the task outlives the guard that made it.
    std::optional<QCoro::Task<std::shared_ptr<IDataSource>>> task;
    {
        DataAccessGuard guard(DataFeatureSwitches::All());
        guard.RegisterConnector(DataProviderKind::Odbc, connector);
        // The guard lets this request pass, so the call has to return normally; the connector's
        // failure may surface only through the task.
        EXPECT_NO_THROW(task.emplace(guard.Authorize(Valid(DataProviderKind::Odbc), {})));
    }
    // Drops the test's own reference after the guard is gone. The connector still reads its fail
    // flag after the delay, so the pending work itself has to hold it.
    connector.reset();
    try {
        // A task can be moved but not copied, hence the move out of the optional.
        testsupport::Run(std::move(*task));
        ADD_FAILURE() << "the connector's failure was lost";
    } catch (const DataAccessException& e) {
        // Message, state and code are exactly those the connector threw, so the guard adds nothing
        // to the failure and does not wrap it.
        EXPECT_EQ(e.DisplayText(), QStringLiteral("Connection refused (SQLSTATE 08001, SQLCODE -30080)"));
    }
}

} // namespace
