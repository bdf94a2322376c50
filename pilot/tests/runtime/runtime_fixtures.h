#pragma once
// The agent the runtime tests share: LIB.EMP with included, excluded and one marked column,
// LIB.ORDERS beside it, and PAYROLL (in the main schema and in LIB) outside the agent. The same
// tables exist in SQLite, so what a statement would read there can be shown.

#include "pilot/agents/agent_definition.h"

#include <QString>

namespace pilottest {

inline pilot::AgentColumn Column(const char* name, const char* type = "A", bool included = true, bool marked = false)
{
    return pilot::AgentColumn(QString::fromLatin1(name), QString::fromLatin1(type), 10, 0, false, included)
        .WithMarked(marked);
}

// The library is LIB, or SQLite's main schema where a read-only connection can attach nothing.
inline pilot::AgentDefinition PayrollAgent(
    pilot::AgentRunSettings settings = pilot::AgentRunSettings(), const QString& library = QStringLiteral("LIB"))
{
    using namespace pilot;
    const AgentTable emp(library, QStringLiteral("EMP"), AgentTableKind::Ordinary, QStringLiteral(""),
        QStringLiteral("Employees"), 1,
        QList<AgentColumn>{Column("EMPNO", "P"), Column("NAME"), Column("DEPT"), Column("STATUS", "A", false),
            Column("SALARY", "P", false), Column("SSN", "A", true, true), Column("HIRED", "L")});
    const AgentTable orders(library, QStringLiteral("ORDERS"), AgentTableKind::Ordinary, QStringLiteral(""),
        QStringLiteral("Orders"), 2,
        QList<AgentColumn>{Column("ID", "P"), Column("EMP_ID", "P"), Column("STATUS"), Column("AMOUNT", "P")});
    return AgentDefinition(QStringLiteral("payroll"), QStringLiteral("Payroll"), QStringLiteral("Employees and orders"),
        QStringLiteral("SQL"), 1, QStringLiteral(""), ZeroDateTime(), ZeroDateTime(), QStringLiteral("*"),
        AgentStatus::Ready, 7, QStringLiteral(""), QList<AgentTable>{emp, orders}, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, settings);
}

// The agent's tables and the ones outside it, for SQLite: LIB is an attached database.
inline const char* PayrollSchema()
{
    return "ATTACH DATABASE ':memory:' AS LIB;"
           "CREATE TABLE LIB.EMP (EMPNO INTEGER, NAME TEXT, DEPT TEXT, STATUS TEXT, SALARY NUMERIC, SSN TEXT, "
           "HIRED DATE);"
           "CREATE TABLE LIB.ORDERS (ID INTEGER, EMP_ID INTEGER, STATUS TEXT, AMOUNT NUMERIC);"
           "CREATE TABLE LIB.PAYROLL (EMPNO INTEGER, SSN TEXT, SALARY NUMERIC);"
           "CREATE TABLE main.PAYROLL (EMPNO INTEGER, SSN TEXT, SALARY NUMERIC);"
           "CREATE TABLE main.EMP (EMPNO INTEGER, NAME TEXT, SALARY NUMERIC);";
}

} // namespace pilottest
