#pragma once
// Which members a member brings in (its /COPY members) and which programs it calls and, where
// their sources are at hand, what those bring in and call in turn: one node per source
// member. The RPG parser runs over each member, following to a depth of eight and cutting a
// recursion where it meets its own path. A call through a prototype is no member of the
// prototype's name: only the program of its EXTPGM counts.

#include "loupe/analysis/source_language.h"
#include "loupe/loupe_export.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace loupe {

class LOUPE_EXPORT ProgramCallNode {
public:
    ProgramCallNode(QString name, QList<ProgramCallNode> children, bool sourceAvailable, bool truncated);

    // Upper-cased.
    const QString& Name() const { return m_name; }
    // In order of first call.
    const QList<ProgramCallNode>& Children() const { return m_children; }
    // The node's source was among the supplied ones (and could be parsed).
    bool SourceAvailable() const { return m_sourceAvailable; }
    // Not expanded: at the depth limit, or already on the path from the root.
    bool Truncated() const { return m_truncated; }

    bool IsLeaf() const { return m_children.isEmpty(); }
    // The node and all its descendants.
    qint32 NodeCount() const;
    // 1 for a leaf.
    qint32 Depth() const;
    // Every name of the tree once, sorted ordinally.
    QStringList DistinctNames() const;
    // The node, then each child's nodes in order (pre-order); the pointers live as long as this
    // node.
    QList<const ProgramCallNode*> Flatten() const;

    bool operator==(const ProgramCallNode&) const = default;
    QString ToString() const;

private:
    QString m_name;
    QList<ProgramCallNode> m_children;
    bool m_sourceAvailable;
    bool m_truncated;
};

class LOUPE_EXPORT ProgramCallTree {
public:
    // The deepest level that is expanded is MaximumDepth - 1; calls from there are truncated
    // leaves.
    static constexpr int MaximumDepth = 8;

    // otherSources: (member name, lines) of members that may be called; a later pair of one name
    // replaces an earlier one, and the root's own lines replace any pair of its name. language
    // is the root's (Unknown: detected); deeper members are always detected.
    static ProgramCallNode Build(const QString& rootName, const QStringList& rootLines, SourceLanguage language,
        const QList<QPair<QString, QStringList>>& otherSources = {});
};

} // namespace loupe
