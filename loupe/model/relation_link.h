#pragma once
// A relation joins two table nodes through pairs of field names (left in the from-table,
// right in the to-table). Each end is one exactly when its names form one of its table's
// keys; the relation derives both ends again after every added pair and announces
// FromCardinality, ToCardinality, IsManyToMany, IsToMany, CardinalityLabel and DuplicateOrder,
// in that order, whether or not they changed. Other changes raise propertyChanged with the
// property's name after its own Qt signal, only on a real change. Used on the UI thread;
// connecting and disconnecting are thread-safe.

#include "loupe/loupe_export.h"
#include "loupe/model/table_definition.h"
#include "loupe/model/table_node.h"

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace loupe {

// Compared exactly (ordinal, case-sensitive); written LEFT=RIGHT in documents.
class LOUPE_EXPORT FieldPair {
    Q_GADGET
    Q_PROPERTY(QString left READ Left CONSTANT)
    Q_PROPERTY(QString right READ Right CONSTANT)

public:
    FieldPair() = default;
    FieldPair(QString left, QString right);

    // A field of the from-table.
    const QString& Left() const { return m_left; }
    // A field of the to-table.
    const QString& Right() const { return m_right; }
    // Right and left exchanged.
    FieldPair Swapped() const { return FieldPair(m_right, m_left); }

    bool operator==(const FieldPair&) const = default;

private:
    QString m_left;
    QString m_right;
};

enum class Cardinality : qint32 {
    One = 0,
    Many = 1,
};

enum class RelationKind : qint32 {
    Inner = 0,     // only rows with a match in the to-table
    LeftOuter = 1, // every row of the from-table, missing to-rows with default values
};

class LOUPE_EXPORT RelationLink : public QObject {
    Q_OBJECT
    Q_PROPERTY(loupe::TableNode* from READ FromObject CONSTANT)
    Q_PROPERTY(loupe::TableNode* to READ ToObject CONSTANT)
    Q_PROPERTY(QList<loupe::FieldPair> pairs READ Pairs NOTIFY pairsChanged)
    Q_PROPERTY(loupe::RelationKind kind READ Kind WRITE SetKind NOTIFY kindChanged)
    Q_PROPERTY(QString duplicateOrder READ DuplicateOrder WRITE SetDuplicateOrder NOTIFY duplicateOrderChanged)
    Q_PROPERTY(bool isHighlighted READ IsHighlighted WRITE SetIsHighlighted NOTIFY isHighlightedChanged)
    Q_PROPERTY(loupe::Cardinality fromCardinality READ FromCardinality NOTIFY fromCardinalityChanged)
    Q_PROPERTY(loupe::Cardinality toCardinality READ ToCardinality NOTIFY toCardinalityChanged)
    Q_PROPERTY(QString cardinalityLabel READ CardinalityLabel NOTIFY cardinalityLabelChanged)
    Q_PROPERTY(bool isManyToMany READ IsManyToMany NOTIFY isManyToManyChanged)
    Q_PROPERTY(bool isToMany READ IsToMany NOTIFY isToManyChanged)

public:
    static constexpr char16_t OneMark = u'1';
    static constexpr char16_t ManyMark = u'N';
    static constexpr char16_t LabelSeparator = u':';

    // Null nodes are an ArgumentNullError. The pair list starts with the first pair and
    // both ends are derived.
    RelationLink(
        std::shared_ptr<TableNode> from, std::shared_ptr<TableNode> to, FieldPair firstPair, QObject* parent = nullptr);
    ~RelationLink() override;

    const std::shared_ptr<TableNode>& From() const { return m_from; }
    const std::shared_ptr<TableNode>& To() const { return m_to; }
    TableNode* FromObject() const { return m_from.get(); }
    TableNode* ToObject() const { return m_to.get(); }
    // Grows only through AddFieldPair.
    const QList<FieldPair>& Pairs() const { return m_pairs; }

    // Any integer a document carries is kept; only 1 is an outer join.
    RelationKind Kind() const { return m_kind; }
    void SetKind(RelationKind kind);
    // A field of the to-table that orders several matching to-rows; cleared by the derivation
    // while the to end is one. A null text stores the empty text.
    const QString& DuplicateOrder() const { return m_duplicateOrder; }
    void SetDuplicateOrder(const QString& duplicateOrder);
    // Passed on to both end nodes when it changes.
    bool IsHighlighted() const { return m_isHighlighted; }
    void SetIsHighlighted(bool isHighlighted);

    Cardinality FromCardinality() const { return m_fromCardinality; }
    Cardinality ToCardinality() const { return m_toCardinality; }
    // The from mark, the separator, the to mark: "1:N".
    QString CardinalityLabel() const;
    bool IsManyToMany() const;
    bool IsToMany() const { return m_toCardinality == Cardinality::Many; }

    // Appends the pair unless a pair with both names equal ignoring case is there, derives
    // both ends again and announces Pairs last.
    void AddFieldPair(const FieldPair& pair);
    // The node is one of the two ends (identity).
    bool Involves(const TableNode* node) const;
    // The relation joins a and b, in either order (identity).
    bool Connects(const TableNode* a, const TableNode* b) const;

    // One when the names (a set ignoring case) are exactly the names of one of the table's
    // keys; many otherwise, and for no names or a table without keys.
    static Cardinality EndCardinality(const TableDefinition& table, const QStringList& fieldNames);
    // The one mark for One; the many mark for every other value.
    static QChar CardinalityText(Cardinality cardinality);

signals:
    // The name of the property that changed, after the property's own signal.
    void propertyChanged(const QString& propertyName);
    void pairsChanged();
    void kindChanged();
    void duplicateOrderChanged();
    void isHighlightedChanged();
    void fromCardinalityChanged();
    void toCardinalityChanged();
    void cardinalityLabelChanged();
    void isManyToManyChanged();
    void isToManyChanged();

private:
    void Notify(const char* propertyName, void (RelationLink::*signal)());
    void DeriveCardinalities();

    QList<FieldPair> m_pairs;
    QString m_duplicateOrder;
    std::shared_ptr<TableNode> m_from;
    std::shared_ptr<TableNode> m_to;
    RelationKind m_kind = RelationKind::Inner;
    bool m_isHighlighted = false;
    Cardinality m_fromCardinality = Cardinality::Many;
    Cardinality m_toCardinality = Cardinality::Many;
};

} // namespace loupe

Q_DECLARE_METATYPE(loupe::FieldPair)
