/*
 * Turns member sources into a tree of copy members and called programs. Build indexes the sources
 * by normalised name and hands them to TreeBuilder, whose Node parses one member, drops calls that
 * go through prototypes and calls itself for each name left. The path from the root is shared
 * state of that recursion, so a member must leave it on every way out. Finished nodes own their
 * children by value, and the query methods walk them recursively.
 */
#include "loupe/analysis/program_call_tree.h"

#include "loupe/analysis/fixed_column_text.h"
#include "loupe/analysis/rpg_source_parser.h"

#include "platform/text.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace loupe {

ProgramCallNode::ProgramCallNode(QString name, QList<ProgramCallNode> children, bool sourceAvailable, bool truncated)
    : m_name(std::move(name))
    , m_children(std::move(children))
    , m_sourceAvailable(sourceAvailable)
    , m_truncated(truncated)
{
}

qint32 ProgramCallNode::NodeCount() const
{
    // Occurrences are counted, not names: a program called from two members adds two nodes.
    qint32 count = 1;
    for (const ProgramCallNode& child : m_children)
        count += child.NodeCount();
    return count;
}

qint32 ProgramCallNode::Depth() const
{
    // Stays 0 without children, which makes a leaf 1; a root whose child has a child gives 3.
    qint32 deepest = 0;
    for (const ProgramCallNode& child : m_children)
        deepest = std::max(deepest, child.Depth());
    return deepest + 1;
}

QStringList ProgramCallNode::DistinctNames() const
{
    QStringList names;
    QSet<QString> seen;
    for (const ProgramCallNode* node : Flatten()) {
        if (!seen.contains(node->Name())) {
            seen.insert(node->Name());
            names.append(node->Name());
        }
    }
    // QString's own comparison goes by code unit, so the order depends neither on the locale nor
    // on the order of calls.
    std::sort(names.begin(), names.end());
    return names;
}

QList<const ProgramCallNode*> ProgramCallNode::Flatten() const
{
    // The pointers lead into m_children at each level, so nothing is copied. A with children B
    // (calling C) and D gives A, B, C, D.
    QList<const ProgramCallNode*> nodes = {this};
    for (const ProgramCallNode& child : m_children)
        nodes += child.Flatten();
    return nodes;
}

QString ProgramCallNode::ToString() const
{
    QStringList children;
    for (const ProgramCallNode& child : m_children)
        children.append(child.ToString());
    // The marks follow the name: "A -> (B?, C...)" means that B has no usable source and C was not
    // expanded.
    QString text = m_name;
    if (!m_sourceAvailable)
        text += u'?';
    if (m_truncated)
        text += QStringLiteral("...");
    if (!children.isEmpty())
        text += QStringLiteral(" -> (") + children.join(QStringLiteral(", ")) + u')';
    return text;
}

namespace {

QString Key(const QString& name)
{
    // Source lookup, path and prototype names must share this one form, or " pay " and "PAY" would
    // count as different members.
    return platform::ToUpperInvariant(name.trimmed());
}

// The prototypes the lines declare whose name is no program: a call through one calls the
// program of its EXTPGM (which the parser gives apart) or a procedure, never a member of
// that name. Free-form DCL-PR, and fixed-form D specifications of type PR.
QSet<QString> PrototypeNames(const QStringList& lines)
{
    static const QRegularExpression freeForm(
        QStringLiteral("(?:^|[\\s;])DCL-PR\\s+([^\\s;]+)(.*)$"), QRegularExpression::CaseInsensitiveOption);
    // The second capture is the program name without its opening quote: EXTPGM('PAY100') gives
    // PAY100, while a bare EXTPGM or EXTPGM() leaves it empty.
    static const QRegularExpression extpgm(
        QStringLiteral("EXTPGM\\s*(\\(\\s*['\"]?([^'\")]*))?"), QRegularExpression::CaseInsensitiveOption);
    QSet<QString> names;
    const auto add = [&names](const QString& name, const QString& rest) {
        // EXTPGM without a name calls the program the prototype is named after.
        const QRegularExpressionMatch program = extpgm.match(rest);
        // Such a name is a real program, so it must stay out of the set or its calls would vanish
        // from the tree.
        if (program.hasMatch() && program.captured(2).trimmed().isEmpty())
            return;
        names.insert(Key(name));
    };
    for (const QString& line : lines) {
        if (const QRegularExpressionMatch match = freeForm.match(line); match.hasMatch()) {
            add(match.captured(1), match.captured(2));
            continue;
        }
        if (FixedColumnText::CharAt(line, 6).toUpper() == u'D'
            && FixedColumnText::Columns(line, 24, 25).trimmed().compare(QLatin1String("PR"), Qt::CaseInsensitive)
                == 0) {
            // Fixed-form columns count from one: the name stands in 7-21, the type in 24-25 and
            // the keywords in 44-80. Prototypes without a name are passed over.
            const QString name = FixedColumnText::Columns(line, 7, 21).trimmed();
            if (!name.isEmpty())
                add(name, FixedColumnText::Columns(line, 44, 80));
        }
    }
    return names;
}

// Carries the state of one Build through the recursion of Node.
class TreeBuilder {
public:
    TreeBuilder(QHash<QString, QStringList> sources, SourceLanguage rootLanguage)
        : m_sources(std::move(sources))
        , m_rootLanguage(rootLanguage)
    {
    }

    ProgramCallNode Node(const QString& name, int depth)
    {
        const auto source = m_sources.constFind(Key(name));
        if (source == m_sources.constEnd())
            return ProgramCallNode(name, {}, false, false);
        // Tested after the lookup, so a member without source is marked unavailable even at the
        // limit. If A calls B and B calls A, the second A becomes a truncated leaf.
        if (depth >= ProgramCallTree::MaximumDepth || m_path.contains(Key(name)))
            return ProgramCallNode(name, {}, true, true);
        m_path.insert(Key(name));
        QList<ParsedSpecEntry> entries;
        try {
            // The parser throws for a language it has no column layout for; the catch turns that
            // member into a leaf and the rest of the tree is still built.
            entries = RpgSourceParser().Parse(*source, depth == 0 ? m_rootLanguage : SourceLanguage::Unknown);
        } catch (...) {
            // Without this, a later call of the same member elsewhere in the tree would be taken
            // for a recursion.
            m_path.remove(Key(name));
            return ProgramCallNode(name, {}, false, false);
        }
        // One node per source member: the copy members it brings in and the programs it calls,
        // not the prototypes it calls them through (declared here or in a copy member).
        QSet<QString> prototypes = PrototypeNames(*source);
        // Gathered before any child is built, because a copy directive may stand after a call in
        // the entries.
        for (const ParsedSpecEntry& entry : entries) {
            if (entry.Kind() != ParsedEntryKind::CopyMember)
                continue;
            if (const auto copied = m_sources.constFind(Key(entry.Name())); copied != m_sources.constEnd())
                prototypes.unite(PrototypeNames(*copied));
        }
        QList<ProgramCallNode> children;
        QSet<QString> called;
        for (const ParsedSpecEntry& entry : entries) {
            const bool copy = entry.Kind() == ParsedEntryKind::CopyMember;
            if ((!copy && entry.Kind() != ParsedEntryKind::CalledProgram) || entry.Name().isEmpty())
                continue;
            // Copy members and programs share one set, so a name used both ways gives one child,
            // at its first place. Copy members are exempt from the prototype test: /COPY PAY stays
            // a child even if PAY declares a prototype named PAY.
            if (called.contains(Key(entry.Name())) || (!copy && prototypes.contains(Key(entry.Name()))))
                continue;
            called.insert(Key(entry.Name()));
            children.append(Node(entry.Name(), depth + 1));
        }
        // Only ancestors block an expansion, so a member called from two branches is expanded in
        // both.
        m_path.remove(Key(name));
        return ProgramCallNode(name, children, true, false);
    }

private:
    QHash<QString, QStringList> m_sources;
    SourceLanguage m_rootLanguage;
    // Keys of the members now being expanded, from the root down; not a record of everything
    // visited.
    QSet<QString> m_path;
};

} // namespace

ProgramCallNode ProgramCallTree::Build(const QString& rootName, const QStringList& rootLines, SourceLanguage language,
    const QList<QPair<QString, QStringList>>& otherSources)
{
    QHash<QString, QStringList> sources;
    for (const auto& [name, lines] : otherSources)
        sources.insert(Key(name), lines);
    // Inserted last because QHash::insert replaces the value of an existing key.
    sources.insert(Key(rootName), rootLines);
    // The root's name is normalised here since Node stores names as it gets them.
    return TreeBuilder(std::move(sources), language).Node(Key(rootName), 0);
}

} // namespace loupe
