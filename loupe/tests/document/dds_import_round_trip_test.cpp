// A DDS import from end to end: the join logical file's source, its summary, the diagram and
// field selection built from it, saved as a document and loaded again.

#include "document_fixtures.h"
#include "loupe/model/dds_model_builder.h"
#include "loupe/model/diagram_builder.h"

#include <gtest/gtest.h>

using namespace loupe;

namespace {

QStringList JoinLfLines()
{
    // BRIDGE_SOURCE_DIR is joined to the path as a literal, so the build has to define it as a
    // quoted string.
    QFile file(QStringLiteral(BRIDGE_SOURCE_DIR "/loupe/tests/model/data/CUSTORDJ.lf"));
    // A file that cannot be opened gives an empty list instead of a failure here. Splitting at the
    // line feed keeps empty lines, with an empty last element when the text ends in one.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n') : QStringList();
}

// What the workspace shows of a model, one text per node, relation and entry.
QStringList Outline(const WorkspaceModel& model)
{
    // Texts are compared because a loaded model has nodes of its own, so pointers would never
    // match. Nodes come first, then relations, then entries; the test relies on that order when it
    // takes the first five texts.
    QStringList outline;
    for (const TableNodePtr& node : model.Tables())
        outline.append(QStringLiteral("node %1 primary=%2 color=%3")
                           .arg(node->Name())
                           .arg(node->IsPrimary())
                           .arg(node->ColorIndex()));
    for (const RelationLinkPtr& relation : model.Relations()) {
        QStringList pairs;
        for (const FieldPair& pair : relation->Pairs())
            pairs.append(pair.Left() + u'=' + pair.Right());
        // The three texts go into one arg call, which replaces them in a single pass, so a percent
        // sign in a name is not taken for a placeholder. The numbers follow in the order of the
        // markers left.
        outline.append(QStringLiteral("relation %1>%2 %3 kind=%4 order=%5")
                           .arg(relation->From()->Name(), relation->To()->Name(), pairs.join(u','))
                           .arg(int(relation->Kind()))
                           .arg(relation->DuplicateOrder()));
    }
    for (const ModelEntryPtr& entry : model.Entries())
        outline.append(QStringLiteral("entry %1.%2 included=%3 name=%4 key=%5")
                           .arg(entry->TableName(), entry->FieldName())
                           .arg(entry->IsIncluded())
                           .arg(entry->Name())
                           .arg(entry->KeyPosition()));
    return outline;
}

} // namespace

TEST(DdsImport, JoinFileToDiagramToDocumentAndBack)
{
    const std::optional<DdsFileSummary> summary = DdsModelBuilder::BuildFromSources(JoinLfLines());
    ASSERT_TRUE(summary.has_value());
    // The expected message depends on ORD having no field ORDLIN here. The entry list follows the
    // fields given here as well.
    const QList<TableDefinition> catalogue{
        fixtures::Table("CUST",
            {fixtures::Field("CUSNO", "P", 7), fixtures::Field("NAME", "A", 30), fixtures::Field("CUSTYP", "A", 1),
                fixtures::Field("CUSSTS", "A", 1)},
            {QStringLiteral("CUSNO")}),
        fixtures::Table("ORD",
            {fixtures::Field("ORDNO", "P", 9), fixtures::Field("CUSNO", "P", 7), fixtures::Field("ORDDAT", "L", 10),
                fixtures::Field("ORDQTY", "P", 5)},
            {QStringLiteral("ORDNO")}),
        fixtures::Table("ORDLIN",
            {fixtures::Field("ORDNO", "P", 9), fixtures::Field("LINE", "P", 3), fixtures::Field("ITEM", "A", 15)},
            {QStringLiteral("ORDNO"), QStringLiteral("LINE")}),
    };
    const DiagramBuildResult diagram = DiagramBuilder::Build(*summary, catalogue);
    // An assertion that stops the test, as the outline's first five texts are read below as three
    // nodes and two relations.
    ASSERT_EQ(diagram.Nodes().size(), 3);
    // ORDLIN is no field of ORD: that pair is left out.
    EXPECT_EQ(diagram.Messages(),
        QList<platform::LocalizedMessage>{platform::LocalizedMessage::Create(
            QString::fromLatin1(DiagramBuilder::JoinFieldMissingKey), {QStringLiteral("ORDLIN=LINE")})});
    // The list is const but holds pointers, so ApplyFieldSelection can still write names and key
    // positions into the entries. It has to run before the outline is taken.
    const QList<ModelEntryPtr> entries = fixtures::EntriesOf(diagram.Nodes());
    EXPECT_TRUE(DiagramBuilder::ApplyFieldSelection(entries, *summary).isEmpty());

    const WorkspaceModel imported(
        DocumentSource(QStringLiteral("CUSORD"), summary->RecordName(), summary->CommonLibrary(),
            QStringLiteral("QDDSSRC"), {}, DocumentSourceKind::Join),
        diagram.Nodes(), diagram.Relations(), entries, summary->SelectOmit());
    const QStringList outline = Outline(imported);
    // Leaving out the pair ORDLIN=LINE does not cost the relation: ORD to ORDLIN stays with
    // ORDNO=ORDNO.
    EXPECT_EQ(outline.mid(0, 5),
        (QStringList{QStringLiteral("node CUST primary=1 color=1"), QStringLiteral("node ORD primary=0 color=2"),
            QStringLiteral("node ORDLIN primary=0 color=3"),
            QStringLiteral("relation CUST>ORD CUSNO=CUSNO kind=1 order=ORDDAT"),
            QStringLiteral("relation ORD>ORDLIN ORDNO=ORDNO kind=1 order=")}));
    // The entry keeps its field name NAME and carries CUSNAM as its own name; key=0 shows that it
    // is no key.
    EXPECT_TRUE(outline.contains(QStringLiteral("entry CUST.NAME included=1 name=CUSNAM key=0")));
    EXPECT_TRUE(outline.contains(QStringLiteral("entry ORD.ORDDAT included=1 name= key=2")));

    const QString text = ModelDocumentStore::Serialize(
        imported, QStringLiteral("import"), summary->CommonLibrary(), ViewStateDto(), ReportOptionsDto());
    const ModelLoadResult loaded = ModelDocumentStore::Load(text);
    ASSERT_TRUE(loaded.Succeeded()) << loaded.ToString().toStdString();
    // Equal to the default counts, so no table, relation or entry was dropped on the way back.
    EXPECT_EQ(loaded.LeftOut(), LeftOutRecords());
    EXPECT_EQ(Outline(*loaded.Model()), outline);
    // Outline does not show the select and omit statements, so they are compared on their own.
    EXPECT_EQ(loaded.Model()->GroupListsOrEmpty(), summary->SelectOmit());
}
