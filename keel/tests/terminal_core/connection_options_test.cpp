/*
 * Checks the connection settings object and the rules for device and host names through plain
 * calls, with no connection opened. The settings are varied with With calls that work on a const
 * object and hand back the changed settings, so one default object can serve several checks. The
 * name rules report a refusal as a message with a key or as false, not as an exception, and the
 * tables pair each input with the answer expected for it.
 */
#include "keel/terminal/connection_options.h"
#include "keel/terminal/device_name_rules.h"
#include "keel/terminal/host_name_rules.h"

#include <gtest/gtest.h>

using namespace keel;
using namespace std::chrono_literals;

TEST(ConnectionOptions, Defaults)
{
    const ConnectionOptions options;
    EXPECT_TRUE(options.Host().isNull());
    EXPECT_EQ(options.Port(), 23);
    EXPECT_FALSE(options.UseTls());
    EXPECT_FALSE(options.AcceptAnyServerCertificate());
    // Only the length of the default type name is held here; the screen size check below adds that
    // it does not select the wide screen.
    EXPECT_EQ(options.TerminalType().size(), 11);
    EXPECT_TRUE(options.DeviceName().isNull());
    EXPECT_TRUE(options.UserName().isNull());
    EXPECT_EQ(options.Ccsid(), 37);
    EXPECT_EQ(options.ConnectTimeout(), 15s);
    EXPECT_TRUE(options.KeepAlive());
    EXPECT_EQ(options.ScreenSizeForTerminalType(), ScreenSize::Standard());
}

TEST(ConnectionOptions, WideTerminalTypesSelectTheWideScreenCaseSensitively)
{
    const ConnectionOptions options;
    EXPECT_EQ(options.WithTerminalType(QString::fromLatin1(WideTerminalTypeMonochrome)).ScreenSizeForTerminalType(),
        ScreenSize::Wide());
    EXPECT_EQ(options.WithTerminalType(QString::fromLatin1(WideTerminalTypeColor)).ScreenSizeForTerminalType(),
        ScreenSize::Wide());
    // Lower-casing the name makes it match neither wide type, and a type that matches neither,
    // like the null one below, gives the standard screen instead of an error.
    EXPECT_EQ(
        options.WithTerminalType(QString::fromLatin1(WideTerminalTypeColor).toLower()).ScreenSizeForTerminalType(),
        ScreenSize::Standard());
    EXPECT_EQ(options.WithTerminalType(QString()).ScreenSizeForTerminalType(), ScreenSize::Standard());
}

TEST(ConnectionOptions, EqualityCoversEveryMember)
{
    const auto a = ConnectionOptions().WithHost(QStringLiteral("ibmi")).WithPort(992).WithUseTls(true);
    const auto b = ConnectionOptions().WithHost(QStringLiteral("ibmi")).WithPort(992).WithUseTls(true);
    EXPECT_EQ(a, b);
    // Equal options must hash alike, or a QHash or QSet keyed by them would miss entries.
    EXPECT_EQ(qHash(a), qHash(b));
    // Each variant differs from a in one setting, so an equality that left that setting out would
    // fail here. The 16s stands against the default of 15s that a still holds.
    EXPECT_NE(a, b.WithConnectTimeout(16s));
    EXPECT_NE(a, b.WithKeepAlive(false));
    EXPECT_NE(a, b.WithCaCertificatesFile(QStringLiteral("ca.pem")));
    // QString's own == treats null and empty as equal, so the comparison of options has to look at
    // nullness too.
    EXPECT_NE(ConnectionOptions().WithDeviceName(QString()), ConnectionOptions().WithDeviceName(QStringLiteral("")));
}

struct DeviceNameCase {
    const char* name;
    const char* expectedKey; // empty: valid
};

TEST(DeviceNameRules, ValidateAppliesTheChecksInOrder)
{
    // Blank and lower-case names pass, so a caller need not normalize before validating.
    const DeviceNameCase cases[] = {
        {"", ""},
        {"   ", ""},
        {"dsp01", ""},
        {" QPADEV0001 ", ""}, // exactly 10 after trimming
        {"A$#@_.9", ""},
        {"QPADEV00011", DeviceNameRules::TooLongKey},
        {"!!!!!!!!!!!", DeviceNameRules::TooLongKey}, // length is checked before characters
        {"1ABC", DeviceNameRules::MustStartWithLetterKey},
        {"_ABC", DeviceNameRules::MustStartWithLetterKey},
        {"AB-C", DeviceNameRules::InvalidCharacterKey},
        {"ABÉ", DeviceNameRules::InvalidCharacterKey},
    };
    for (const auto& c : cases) {
        const platform::LocalizedMessage result = DeviceNameRules::Validate(QString::fromUtf8(c.name));
        EXPECT_EQ(result.Key(), QString::fromUtf8(c.expectedKey)) << c.name;
    }
    // The single argument is the limit of 10, not the length of 11 that was given.
    const auto tooLong = DeviceNameRules::Validate(QStringLiteral("ABCDEFGHIJK"));
    ASSERT_EQ(tooLong.ArgumentCount(), 1);
    EXPECT_EQ(tooLong.Arguments().at(0), QVariant(qint32(10)));
}

TEST(DeviceNameRules, NormalizeTrimsAndUpperCases)
{
    EXPECT_EQ(DeviceNameRules::Normalize(QStringLiteral("  dsp01 ")), QStringLiteral("DSP01"));
    // As == does not tell null from empty, this holds only that the result is empty, not which of
    // the two it is.
    EXPECT_EQ(DeviceNameRules::Normalize(QString()), QStringLiteral(""));
    EXPECT_EQ(DeviceNameRules::Normalize(QStringLiteral("   ")), QStringLiteral(""));
}

TEST(HostNameRules, AcceptsNamesAndAddressesAndRefusesEverythingElse)
{
    const struct {
        const char* host;
        bool valid;
    } cases[] = {
        {"as400", true},
        {"pub400.com", true},
        {"  host.example.com.  ", true},
        {"my-host_01.example", true},
        {"127.0.0.1", true},
        {"::1", true},
        {"[fe80::1%eth0]", true},
        {"2001:db8::8a2e:370:7334", true},
        {"my host", false},
        {"host\t2", false},
        {"host,example", false},
        {"-host", false},
        {"host-.example", false},
        {"host..example", false},
        {".", false},
        {"[::1", false},
        {"fe80::1%", false},
        {"host:23", false},
        {"http://host", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HostNameRules::IsValid(QString::fromLatin1(c.host)), c.valid) << c.host;
    // The limit of 63 characters applies to one label between dots, as in DNS, so 64 fails
    // although the whole name is short.
    EXPECT_FALSE(HostNameRules::IsValid(QString(64, u'a') + QStringLiteral(".example")));
    EXPECT_TRUE(HostNameRules::IsValid(QString(63, u'a') + QStringLiteral(".example")));
    // This name stays out of the table because the table is decoded as Latin-1, which would split
    // a UTF-8 ü into two characters.
    EXPECT_TRUE(HostNameRules::IsValid(QStringLiteral("bücher.example")));

    EXPECT_TRUE(HostNameRules::Validate(QStringLiteral("  ")).IsEmpty()) << "a blank host is the missing host's case";
    // The message quotes the host after trimming, while the inner space that made it invalid is
    // kept.
    EXPECT_EQ(HostNameRules::Validate(QStringLiteral(" my host ")),
        platform::LocalizedMessage::Create(
            QString::fromLatin1(HostNameRules::InvalidKey), {QStringLiteral("my host")}));
}
