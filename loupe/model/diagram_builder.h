#pragma once
// Turns the summary of an imported join logical file into diagram content: one table node per
// joined file that the workspace knows and one relation per join whose files and fields it
// finds; then marks which entries the file uses, under which names and in which key order.
// What cannot be resolved is reported, never thrown. The caller places the nodes.

#include "loupe/loupe_export.h"
#include "loupe/model/dds_model_builder.h"
#include "loupe/model/table_definition.h"
#include "loupe/model/workspace_model.h"
#include "platform/localized_message.h"

#include <QList>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT DiagramBuildResult {
public:
    DiagramBuildResult() = default;
    DiagramBuildResult(
        QList<TableNodePtr> nodes, QList<RelationLinkPtr> relations, QList<platform::LocalizedMessage> messages);

    // In the order of the summary's files.
    const QList<TableNodePtr>& Nodes() const { return m_nodes; }
    // In the order of the summary's joins.
    const QList<RelationLinkPtr>& Relations() const { return m_relations; }
    // One per problem, in the order met.
    const QList<platform::LocalizedMessage>& Messages() const { return m_messages; }
    bool HasNodes() const { return !m_nodes.isEmpty(); }

    bool operator==(const DiagramBuildResult&) const = default;

private:
    QList<TableNodePtr> m_nodes;
    QList<RelationLinkPtr> m_relations;
    QList<platform::LocalizedMessage> m_messages;
};

class LOUPE_EXPORT DiagramBuilder {
public:
    // {0} the file name.
    static constexpr const char* TableMissingKey = "Model.Diagram.TableMissing";
    // {0} and {1} the join's file positions.
    static constexpr const char* JoinFilesMissingKey = "Model.Diagram.JoinFilesMissing";
    // {0} the pair, LEFT=RIGHT.
    static constexpr const char* JoinFieldMissingKey = "Model.Diagram.JoinFieldMissing";

    // Nodes at (0, 0), the first file's primary, colours (position mod 8) + 1 whether or not
    // a file before was found; relations inner, or left outer with join defaults.
    static DiagramBuildResult Build(const DdsFileSummary& summary, const QList<TableDefinition>& tables);
    // Clears every entry's include switch, name and key position, then includes and names the
    // summary's fields and numbers its keys. Returns the field and key names it could not place.
    static QStringList ApplyFieldSelection(const QList<ModelEntryPtr>& entries, const DdsFileSummary& summary);
};

} // namespace loupe
