/*
 * Supplies agent tests with one fully populated AgentDefinition and with raw byte access to files.
 * FullDefinition builds its columns, table, relation and settings from the inside out and takes
 * its two timestamps from At, which pins a wall-clock text to a UTC offset. WriteFile and ReadFile
 * pass bytes through unchanged, so a test can plant exact contents and compare them later. The
 * printer in namespace pilot is found by GoogleTest through the argument's namespace. Nothing here
 * keeps state between calls.
 */
#pragma once
// Definitions for the agent tests: one with every field set to something other than its
// default, and small files written into a folder.

#include "pilot/agents/agent_definition.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <ostream>

namespace pilot {
// Readable failures.
inline void PrintTo(const AgentDefinition& definition, std::ostream* out)
{
    *out << definition.ToString().toStdString();
}
} // namespace pilot

namespace pilottest {

// The text is read for its date and clock time alone, and the offset is then attached without
// converting. At("2024-03-01T08:15:30.125", 60) stays 08:15:30.125 at +01:00, which is
// 07:15:30.125 UTC.
inline QDateTime At(const char* iso, int offsetMinutes)
{
    const QDateTime local = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    // Qt takes the offset in seconds, so -300 minutes becomes -18000.
    return QDateTime(local.date(), local.time(), Qt::OffsetFromUTC, offsetMinutes * 60);
}

// Every stored field away from its default, every list present, texts beyond ASCII.
inline pilot::AgentDefinition FullDefinition()
{
    using namespace pilot;
    // The two columns carry opposite booleans and different numbers, so a field dropped or swapped
    // on a round trip shows up in a comparison. This one also holds escaped quotes and a dash
    // beyond ASCII.
    const AgentColumn status(QStringLiteral("ESTADO"), QStringLiteral("A"), 1, 0, false, true,
        QStringLiteral("Estado del pedido"), DescriptionSource::Edited, AgentColumnKind::Flag,
        QList<AgentNamedText>{AgentNamedText(QStringLiteral("A"), QStringLiteral("Abierto")),
            AgentNamedText(QStringLiteral("C"), QStringLiteral("Cerrado \u2013 \"final\""))},
        true);
    // The line break inside the description and the empty list of named texts are the cases the
    // first column lacks.
    const AgentColumn amount(QStringLiteral("IMPORTE"), QStringLiteral("P"), 15, 3, true, false,
        QStringLiteral("Importe\nneto"), DescriptionSource::Suggested, AgentColumnKind::Amount, QList<AgentNamedText>{},
        false);
    const AgentTable orders(QStringLiteral("VENTAS"), QStringLiteral("PEDIDOS"), AgentTableKind(2),
        QStringLiteral("Pedidos"), QStringLiteral("Cabecera de pedidos"), 3, QList<AgentColumn>{status, amount},
        QList<QString>{QStringLiteral("ESTADO"), QStringLiteral("FECHA")}, QStringLiteral("Solo pedidos vivos"));
    return AgentDefinition(QStringLiteral("3f2b9c1e-5d4a-4e7b-9a21-0c6d8e4f7a10"), QStringLiteral("Ventas \u00d1"),
        QStringLiteral("Pedidos y clientes"), QStringLiteral("VTA"), 4, QStringLiteral("QSECOFR"),
        At("2024-03-01T08:15:30.125", 60), At("2024-06-30T23:59:59.5", -300), QStringLiteral("\u2605"),
        AgentStatus::Ready, 6, QStringLiteral("ibmi.example.com"), QList<AgentTable>{orders},
        QList<AgentRelation>{AgentRelation(QStringLiteral("PEDIDOS"), QStringLiteral("CLIENTE"),
            QStringLiteral("CLIENTES"), QStringLiteral("CODIGO"), AgentRelationKind::OneToMany)},
        QList<QString>{QStringLiteral("Usa siempre el ejercicio actual")}, QList<QString>{QStringLiteral("Pista")},
        QList<AgentExample>{AgentExample(
            QStringLiteral("\u00bfCu\u00e1ntos pedidos?"), QStringLiteral("SELECT COUNT(*) FROM VENTAS.PEDIDOS"))},
        QList<QString>{QStringLiteral("\u00bfQui\u00e9n compra m\u00e1s?")},
        AgentRunSettings(AgentModelProvider::CommandLine, AgentModelTier::Large, 7, 2500, 25, 90,
            AgentAnswerMode::Private, AgentChatMode::Voice, QStringLiteral("en")));
}

// The folder must already exist, since QFile creates the file but not its parents. Older contents
// are cut away first.
inline void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// A file that cannot be opened and an empty file both give an empty array.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace pilottest
