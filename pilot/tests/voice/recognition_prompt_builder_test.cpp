// The recognition prompt of an agent: which names, in which order, and where it stops.

#include "pilot/voice/recognition_prompt_builder.h"

#include <gtest/gtest.h>

namespace {

using namespace pilot;

// The rest of the agent keeps its defaults, so the names in a prompt can be traced to these tables
// and hints.
AgentDefinition WithTables(QList<AgentTable> tables, QList<QString> hints = {})
{
    return AgentDefinition(QStringLiteral("a")).WithTables(std::move(tables)).WithHints(std::move(hints));
}

TEST(RecognitionPromptBuilderTest, NamesInOrderEachOnce)
{
    EXPECT_EQ(RecognitionPromptBuilder::Build(AgentDefinition(QStringLiteral("a"))), QString());
    // The description is trimmed, and a value contributes its text, not its code: "Abierto"
    // appears and "A" does not. The blank text of "C" is skipped.
    const AgentColumn status
        = AgentColumn(QStringLiteral("ESTADO"))
              .WithDescription(QStringLiteral("  Estado del pedido "))
              .WithValues(QList<AgentNamedText>{AgentNamedText(QStringLiteral("A"), QStringLiteral("Abierto")),
                  AgentNamedText(QStringLiteral("C"), QStringLiteral(" "))});
    // Leaving a column out drops its name, its description and its value texts together.
    const AgentColumn hidden
        = AgentColumn(QStringLiteral("SECRETO"))
              .WithDescription(QStringLiteral("Oculto"))
              .WithValues(QList<AgentNamedText>{AgentNamedText(QStringLiteral("X"), QStringLiteral("Nunca"))})
              .WithIncluded(false);
    // A column named like a table is taken at the table's place, in the table's spelling.
    const AgentColumn clientes(QStringLiteral("clientes"));
    const AgentTable pedidos = AgentTable(QStringLiteral("V"), QStringLiteral("PEDIDOS"), AgentTableKind::Ordinary,
        QStringLiteral("   "), QString(), 0, QList<AgentColumn>{status, hidden, clientes});
    const AgentTable clientesTable(QStringLiteral("V"), QStringLiteral("CLIENTES"), AgentTableKind::Ordinary,
        QStringLiteral(" Compradores "), QString(), 0, QList<AgentColumn>{AgentColumn(QString())});
    // Tables come first, each with its description, then the columns with their descriptions and
    // value texts, then the hints. Duplicates are matched without regard to case and the first
    // spelling stays, so the hint "ABIERTO" adds nothing after "Abierto".
    EXPECT_EQ(RecognitionPromptBuilder::Build(WithTables({pedidos, clientesTable},
                  {QStringLiteral("Pista uno"), QStringLiteral("ABIERTO"), QStringLiteral("  ")})),
        QStringLiteral("PEDIDOS, CLIENTES, Compradores, ESTADO, Estado del pedido, Abierto, Pista uno"));
}

TEST(RecognitionPromptBuilderTest, StopsAtTheFirstNameThatWouldPassSixHundred)
{
    QList<QString> names;
    for (int i = 0; i < 1000; ++i)
        names << QStringLiteral("NAME%1").arg(i, 5, 10, QLatin1Char('0'));
    ASSERT_EQ(names.first().size(), 9);
    const QString prompt = RecognitionPromptBuilder::Build(WithTables({}, names));
    // 54 names of 9 characters and 53 separators of 2 give 486 + 106 = 592. One more would make
    // 592 + 9 + 2 = 603, past 600.
    EXPECT_EQ(prompt.size(), 592);
    EXPECT_EQ(prompt.split(QStringLiteral(", ")).size(), 54);
    EXPECT_TRUE(prompt.endsWith(QStringLiteral("NAME00053")));

    // 0 + 599 + 2 > 600: not taken, and nothing after it either.
    EXPECT_EQ(
        RecognitionPromptBuilder::Build(WithTables({}, {QString(599, u'x'), QStringLiteral("short")})), QString());
    // The check adds 2 for a separator even before the first name, so 0 + 598 + 2 = 600 just fits.
    EXPECT_EQ(RecognitionPromptBuilder::Build(WithTables({}, {QString(598, u'x')})).size(), 598);
}

} // namespace
