// The call tree: its shape, the depth limit, recursion cut on the current path, and members
// without a usable source.

#include "loupe/analysis/program_call_tree.h"

#include <gtest/gtest.h>

using namespace loupe;

namespace {

// A free-form member that calls the given programs.
QStringList Calls(std::initializer_list<const char*> programs)
{
    QStringList lines = {QStringLiteral("**FREE")};
    for (const char* program : programs)
        lines << QStringLiteral("call %1;").arg(QLatin1String(program));
    return lines;
}

} // namespace

TEST(ProgramCallTree, SharedCalleesAreExpandedInEveryBranch)
{
    const ProgramCallNode tree = ProgramCallTree::Build(QStringLiteral("a"), Calls({"B", "C", "B"}),
        SourceLanguage::Unknown, {{QStringLiteral("B"), Calls({"c"})}, {QStringLiteral("C"), Calls({})}});
    EXPECT_EQ(tree.ToString(), QStringLiteral("A -> (B -> (C), C)"));
    EXPECT_EQ(tree.NodeCount(), 4);
    EXPECT_EQ(tree.Depth(), 3);
    EXPECT_EQ(tree.DistinctNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    QStringList order;
    for (const ProgramCallNode* node : tree.Flatten())
        order << node->Name();
    EXPECT_EQ(order.join(u' '), QStringLiteral("A B C C"));
}

TEST(ProgramCallTree, RecursionAndMissingOrUnparsableSourcesEndInLeaves)
{
    const ProgramCallNode alone = ProgramCallTree::Build(QStringLiteral("A"), Calls({}), SourceLanguage::Unknown);
    EXPECT_TRUE(alone.IsLeaf());
    EXPECT_EQ(alone.NodeCount(), 1);
    EXPECT_EQ(alone.Depth(), 1);

    const ProgramCallNode self
        = ProgramCallTree::Build(QStringLiteral("A"), Calls({"A", "X"}), SourceLanguage::Unknown);
    ASSERT_EQ(self.Children().size(), 2);
    EXPECT_EQ(self.Children()[0], ProgramCallNode(QStringLiteral("A"), {}, true, true));
    EXPECT_EQ(self.Children()[1], ProgramCallNode(QStringLiteral("X"), {}, false, false));

    // Callees are always detected from their content, which never gives RPG II; a root given
    // as RPG II is the member whose parse fails.
    const ProgramCallNode unparsable
        = ProgramCallTree::Build(QStringLiteral("A"), Calls({"B"}), SourceLanguage::RpgII, {});
    EXPECT_EQ(unparsable, ProgramCallNode(QStringLiteral("A"), {}, false, false));
}

TEST(ProgramCallTree, ChainsStopAtTheDepthLimit)
{
    QList<QPair<QString, QStringList>> sources;
    for (int i = 1; i < 10; ++i) {
        const QString next = QStringLiteral("P%1").arg(i + 1);
        sources.append({QStringLiteral("P%1").arg(i), i < 9 ? Calls({qPrintable(next)}) : Calls({})});
    }
    const ProgramCallNode tree
        = ProgramCallTree::Build(QStringLiteral("P0"), Calls({"P1"}), SourceLanguage::Unknown, sources);
    EXPECT_EQ(tree.Depth(), 9);
    const ProgramCallNode* deepest = &tree;
    while (!deepest->IsLeaf())
        deepest = &deepest->Children().first();
    EXPECT_EQ(deepest->Name(), QStringLiteral("P8"));
    EXPECT_TRUE(deepest->Truncated());
    EXPECT_TRUE(deepest->SourceAvailable());
}

TEST(ProgramCallTree, SuppliedNamesAreTrimmedAndFoundInAnyCase)
{
    const ProgramCallNode tree = ProgramCallTree::Build(
        QStringLiteral(" main "), Calls({"PGMA"}), SourceLanguage::Unknown, {{QStringLiteral(" pgma "), Calls({})}});
    EXPECT_EQ(tree.Name(), QStringLiteral("MAIN"));
    ASSERT_EQ(tree.Children().size(), 1);
    EXPECT_TRUE(tree.Children()[0].SourceAvailable());
    // The root's own lines win over a supplied pair of its name.
    const ProgramCallNode replaced = ProgramCallTree::Build(
        QStringLiteral("MAIN"), Calls({}), SourceLanguage::Unknown, {{QStringLiteral("main"), Calls({"OTHER"})}});
    EXPECT_TRUE(replaced.IsLeaf());
}

// One node per source member: the /COPY members brought in, loaded or not, and the programs
// called, but no node for the prototype a call goes through, whether the prototype is
// declared in the member or in a copy member, free-form or fixed-form.
TEST(ProgramCallTree, CopyMembersAreNodesAndPrototypesAreNot)
{
    const QStringList root{QStringLiteral("**FREE"), QStringLiteral("/COPY QRPGLESRC,CUSTPR"),
        QStringLiteral("/COPY QRPGLESRC,ORDPR"), QStringLiteral("/COPY QRPGLESRC,GONE"),
        QStringLiteral("dcl-pr LocalProc;"), QStringLiteral("end-pr;"), QStringLiteral("dcl-pr Report extpgm;"),
        QStringLiteral("end-pr;"), QStringLiteral("callp CustLookup(id);"), QStringLiteral("callp OrderTotal(id);"),
        QStringLiteral("LocalProc();"), QStringLiteral("callp LocalProc();"), QStringLiteral("callp Report();")};
    const QStringList custpr{QStringLiteral("**FREE"), QStringLiteral("dcl-pr CustLookup extpgm('CUSTLKP');"),
        QStringLiteral("  id char(10);"), QStringLiteral("end-pr;")};
    const QStringList ordpr{
        QStringLiteral("     D OrderTotal      PR                  ExtPgm('ORDTOT')"),
        QStringLiteral("     D  id                           10A"),
    };
    const ProgramCallNode tree = ProgramCallTree::Build(QStringLiteral("MAIN"), root, SourceLanguage::Unknown,
        {{QStringLiteral("CUSTPR"), custpr}, {QStringLiteral("ORDPR"), ordpr}});
    EXPECT_EQ(tree.ToString().toStdString(), "MAIN -> (CUSTPR -> (CUSTLKP?), ORDPR, GONE?, REPORT?)");
}
