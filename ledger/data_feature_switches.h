#pragma once
// The build's capability switches for data access, fixed when the program is built, and the
// build's connection hint. Every switch the user interface reads comes from Current(); the
// request guard reads the set it was built with.

#include "ledger/ledger_export.h"
#include <QString>

namespace ledger {

class LEDGER_EXPORT DataFeatureSwitches {
public:
    constexpr DataFeatureSwitches() = default;
    constexpr DataFeatureSwitches(
        bool dataAccess, bool writeAccess, bool alternateProvider, bool switch4, bool switch5, bool switch6)
        : m_dataAccess(dataAccess)
        , m_writeAccess(writeAccess)
        , m_alternateProvider(alternateProvider)
        , m_switch4(switch4)
        , m_switch5(switch5)
        , m_switch6(switch6)
    {
    }

    // The master switch: off, the guard refuses every request and the interface offers no
    // SQL data access and none of the separate desktop windows.
    constexpr bool DataAccess() const { return m_dataAccess; }
    // Off: every request asks for a read-only connection.
    constexpr bool WriteAccess() const { return m_writeAccess; }
    // Needed besides DataAccess for requests of DataProviderKind::OdbcDsn.
    constexpr bool AlternateProvider() const { return m_alternateProvider; }
    // Carried in the set; nothing reads them.
    constexpr bool Switch4() const { return m_switch4; }
    constexpr bool Switch5() const { return m_switch5; }
    constexpr bool Switch6() const { return m_switch6; }

    static const DataFeatureSwitches& All();
    static const DataFeatureSwitches& None();
    // The set this build selects (the CMake option BRIDGE_DATA_SWITCHES): on the desktop data
    // access and the alternate provider, on Android none.
    static const DataFeatureSwitches& Current();

    constexpr bool operator==(const DataFeatureSwitches&) const = default;
    QString ToString() const;

private:
    bool m_dataAccess = false;
    bool m_writeAccess = false;
    bool m_alternateProvider = false;
    bool m_switch4 = false;
    bool m_switch5 = false;
    bool m_switch6 = false;
};

class LEDGER_EXPORT DataAccessHints {
public:
    // Shown by the data access view after a connection failure whose message contains
    // HintTrigger (ignoring case); empty in this build, so nothing is shown.
    static QString ConnectionHint();
    static constexpr const char* HintTrigger = "unreachable";
};

} // namespace ledger
