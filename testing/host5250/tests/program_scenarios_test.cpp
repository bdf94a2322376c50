// The programs' place in the scripted host: their commands in the standard registry and
// their sessions among the built-in scenarios.

#include "testing/host5250/program_scenarios.h"

#include <gtest/gtest.h>

using namespace host5250;

TEST(ProgramScenarios, TheCommandsAreStandardAndTheSessionsBuiltIn)
{
    const CommandRegistry commands = StandardCommands();
    EXPECT_NE(commands.Find(QStringLiteral("wrksplf")), nullptr);
    EXPECT_NE(commands.Find(QStringLiteral("STRSEU")), nullptr);
    for (const QString& name : ProgramSessionScenarioNames()) {
        EXPECT_NE(BuiltInScenario(name), nullptr) << name.toStdString();
        EXPECT_TRUE(BuiltInScenarioNames().contains(name)) << name.toStdString();
    }
    EXPECT_EQ(ProgramSessionScenarioNames().size(), 5);
}
