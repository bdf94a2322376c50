#pragma once
// The whole model of one workspace: the logical file to create, the diagram's table nodes and
// relations, one entry per field of every node, the select/omit statements, the file-level
// options and a few texts. A value whose lists share the observable nodes, relations and
// entries: two models are equal when they hold the same objects. The checks, the DDS source,
// the query text, the host operations and the document read it through the members below.

#include "loupe/loupe_export.h"
#include "loupe/model/document_source.h"
#include "loupe/model/entry_group.h"
#include "loupe/model/field_definition.h"
#include "loupe/model/model_entry.h"
#include "loupe/model/model_options.h"
#include "loupe/model/relation_link.h"
#include "loupe/model/relation_summary.h"
#include "loupe/model/table_node.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace loupe {

using TableNodePtr = std::shared_ptr<TableNode>;
using RelationLinkPtr = std::shared_ptr<RelationLink>;
using ModelEntryPtr = std::shared_ptr<ModelEntry>;

// The field a select/omit condition names, as found by WorkspaceModel::FindConditionField.
struct ConditionField {
    TableNodePtr Node;
    // The physical field of Node.
    FieldDefinition Field;
    // The included entry whose name in the logical file matched; null when the physical name
    // did.
    ModelEntryPtr Entry;
};

class LOUPE_EXPORT WorkspaceModel {
public:
    WorkspaceModel() = default;
    // The lists hold no null element (an ArgumentNullError otherwise).
    WorkspaceModel(DocumentSource source, QList<TableNodePtr> tables, QList<RelationLinkPtr> relations,
        QList<ModelEntryPtr> entries, std::optional<QList<EntryGroupList>> groupLists = std::nullopt);

    const DocumentSource& Source() const { return m_source; }
    // In diagram order.
    const QList<TableNodePtr>& Tables() const { return m_tables; }
    const QList<RelationLinkPtr>& Relations() const { return m_relations; }
    // One per field of every node.
    const QList<ModelEntryPtr>& Entries() const { return m_entries; }
    // The select/omit statements in order; may be absent.
    const std::optional<QList<EntryGroupList>>& GroupLists() const { return m_groupLists; }
    const ModelOptions& Options() const { return m_options; }
    // TEXT of the record format.
    const QString& RecordText() const { return m_recordText; }
    // The file whose record format this one shares (FORMAT).
    const QString& SharedFormat() const { return m_sharedFormat; }
    // Overrides the source's library for the based-on files.
    const QString& Library() const { return m_library; }

    // clang-format off
    WorkspaceModel WithSource(DocumentSource v) const { auto c = *this; c.m_source = std::move(v); return c; }
    WorkspaceModel WithGroupLists(std::optional<QList<EntryGroupList>> v) const { auto c = *this; c.m_groupLists = std::move(v); return c; }
    WorkspaceModel WithOptions(ModelOptions v) const { auto c = *this; c.m_options = std::move(v); return c; }
    WorkspaceModel WithRecordText(QString v) const { auto c = *this; c.m_recordText = std::move(v); return c; }
    WorkspaceModel WithSharedFormat(QString v) const { auto c = *this; c.m_sharedFormat = std::move(v); return c; }
    WorkspaceModel WithLibrary(QString v) const { auto c = *this; c.m_library = std::move(v); return c; }
    // clang-format on
    // A null element in any of the three lists is an ArgumentNullError.
    WorkspaceModel WithTables(QList<TableNodePtr> tables) const;
    WorkspaceModel WithRelations(QList<RelationLinkPtr> relations) const;
    WorkspaceModel WithEntries(QList<ModelEntryPtr> entries) const;

    DocumentSourceKind Kind() const { return m_source.Kind(); }
    const QList<EntryGroupList>& GroupListsOrEmpty() const;
    bool HasSharedFormat() const { return !m_sharedFormat.trimmed().isEmpty(); }
    // Library, or the source's library when it is empty; upper-cased, not trimmed.
    QString EffectiveLibrary() const;

    // The first node marked primary, or null.
    TableNodePtr PrimaryNode() const;
    // The included entries, in entry order.
    QList<ModelEntryPtr> IncludedFields() const;
    // The included entries with a key position, by position (equal positions in entry order).
    QList<ModelEntryPtr> KeyEntries() const;
    // Some relation is a left outer join.
    bool HasOuterJoin() const;

    // The join in the order it is written. It starts at the primary node (without one, at the
    // first relation's from-node) and takes, pass after pass, every relation that touches a
    // node already reached, seen from that node. A relation whose two ends are both reached
    // already (a cycle, or a second relation between joined files) is left out, so no file is
    // joined twice; so is one that never touches a reached node.
    QList<RelationSummary> JoinSteps() const;
    // The relations JoinSteps left out because both their ends were reached, in the order it
    // met them.
    QList<RelationLinkPtr> RedundantRelations() const;
    // The primary node, then the nodes of the join steps in order, then the other nodes.
    QList<TableNodePtr> OrderedNodes() const;
    // The node's 1-based position in OrderedNodes (the number JOIN, JFLD and JREF use); 0 when
    // it is not there.
    int FileNumber(const TableNode* node) const;
    // FileNumber of every node at once: a listing that numbers each node asks for this once.
    QHash<const TableNode*, int> FileNumbers() const;
    // The field names that more than one field of the nodes' tables has (ignoring case), upper-
    // cased, in the order they first repeat: in a join they need a join reference.
    QStringList AmbiguousFieldNames() const;
    bool IsAmbiguousFieldName(const QString& name) const;

    // The field a select/omit condition names: the first included entry whose name in the
    // logical file equals it ignoring case; failing that, the physical field of that name when
    // exactly one node's table has one. The name is trimmed first. None otherwise (blank, unknown
    // or ambiguous).
    std::optional<ConditionField> FindConditionField(const QString& name) const;

    bool operator==(const WorkspaceModel&) const = default;

private:
    struct JoinWalk {
        QList<RelationSummary> steps;
        QList<RelationLinkPtr> redundant;
    };
    JoinWalk WalkJoin() const;

    DocumentSource m_source;
    QList<TableNodePtr> m_tables;
    QList<RelationLinkPtr> m_relations;
    QList<ModelEntryPtr> m_entries;
    std::optional<QList<EntryGroupList>> m_groupLists;
    ModelOptions m_options;
    QString m_recordText;
    QString m_sharedFormat;
    QString m_library;
};

} // namespace loupe
