/*
 * Turns the build's switch digits into a constant set and hands out that set, the full one and the
 * empty one. All three are compile-time constants with static storage, so the returned references
 * stay valid and need no locking.
 */
#include "ledger/data_feature_switches.h"

namespace ledger {
namespace {

constexpr DataFeatureSwitches AllSwitches(true, true, true, true, true, true);
// Default construction leaves every switch off.
constexpr DataFeatureSwitches NoSwitches;

// What this build allows: six digits, 1 for on, in switch order, chosen by the CMake option
// BRIDGE_DATA_SWITCHES. Changing it is a build decision, never a setting.
constexpr const char SelectedSwitches[] = BRIDGE_DATA_SWITCHES;
// Six digits plus the terminating zero make 7; a string of another length stops the build.
static_assert(sizeof(SelectedSwitches) == 7, "BRIDGE_DATA_SWITCHES holds six digits");
// Only the character 1 turns a switch on. "101000" gives data access and the alternate provider,
// with write access off.
constexpr DataFeatureSwitches BuildSwitches(SelectedSwitches[0] == '1', SelectedSwitches[1] == '1',
    SelectedSwitches[2] == '1', SelectedSwitches[3] == '1', SelectedSwitches[4] == '1', SelectedSwitches[5] == '1');
constexpr const char* BuildConnectionHint = "";

} // namespace

const DataFeatureSwitches& DataFeatureSwitches::All()
{
    return AllSwitches;
}

const DataFeatureSwitches& DataFeatureSwitches::None()
{
    return NoSwitches;
}

const DataFeatureSwitches& DataFeatureSwitches::Current()
{
    return BuildSwitches;
}

QString DataFeatureSwitches::ToString() const
{
    const auto flag = [](bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); };
    return QStringLiteral("DataFeatureSwitches { DataAccess = ") + flag(m_dataAccess)
        + QStringLiteral(", WriteAccess = ") + flag(m_writeAccess) + QStringLiteral(", AlternateProvider = ")
        + flag(m_alternateProvider) + QStringLiteral(", Switch4 = ") + flag(m_switch4) + QStringLiteral(", Switch5 = ")
        + flag(m_switch5) + QStringLiteral(", Switch6 = ") + flag(m_switch6) + QStringLiteral(" }");
}

QString DataAccessHints::ConnectionHint()
{
    return QString::fromUtf8(BuildConnectionHint);
}

} // namespace ledger
