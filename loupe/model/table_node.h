#pragma once
// A table on the diagram: a box 210 wide with a header and one row per field, at a position on
// the canvas. Relations point at nodes and highlight them, the connector routing reads their
// position, height and row centres, and the workspace binds to their properties.
//
// Every change raises propertyChanged with the property's name ("X", "IsPrimary", ...) after
// the property's own Qt signal, and only when the value really changes; SetSelectedFields
// also announces VisibleRows, HiddenRowCount and Height. The caption is plain data without
// a notification. Used on the UI thread; connecting and disconnecting are thread-safe.

#include "loupe/loupe_export.h"
#include "loupe/model/field_definition.h"
#include "loupe/model/table_definition.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace loupe {

// One field row of a node.
class LOUPE_EXPORT NodeRow {
    Q_GADGET
    Q_PROPERTY(loupe::FieldDefinition field READ Field CONSTANT)
    Q_PROPERTY(bool isKey READ IsKey CONSTANT)
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QString typeText READ TypeText CONSTANT)
    Q_PROPERTY(QString text READ Text CONSTANT)

public:
    NodeRow() = default;
    NodeRow(FieldDefinition field, bool isKey);

    const FieldDefinition& Field() const { return m_field; }
    // The field is one of the table's key fields.
    bool IsKey() const { return m_isKey; }
    const QString& Name() const { return m_field.Name(); }
    QString TypeText() const { return m_field.TypeText(); }
    const QString& Text() const { return m_field.Text(); }

    bool operator==(const NodeRow&) const = default;

private:
    FieldDefinition m_field;
    bool m_isKey = false;
};

class LOUPE_EXPORT TableNode : public QObject {
    Q_OBJECT
    Q_PROPERTY(loupe::TableDefinition table READ Table CONSTANT)
    Q_PROPERTY(QList<loupe::NodeRow> rows READ Rows CONSTANT)
    Q_PROPERTY(QString name READ Name CONSTANT)
    Q_PROPERTY(QList<loupe::FieldDefinition> fields READ Fields CONSTANT)
    Q_PROPERTY(QString caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QStringList selectedFieldNames READ SelectedFieldNames NOTIFY visibleRowsChanged)
    Q_PROPERTY(double x READ X WRITE SetX NOTIFY xChanged)
    Q_PROPERTY(double y READ Y WRITE SetY NOTIFY yChanged)
    Q_PROPERTY(bool isPrimary READ IsPrimary WRITE SetIsPrimary NOTIFY isPrimaryChanged)
    Q_PROPERTY(bool isHighlighted READ IsHighlighted WRITE SetIsHighlighted NOTIFY isHighlightedChanged)
    Q_PROPERTY(bool showSelectedOnly READ ShowSelectedOnly WRITE SetShowSelectedOnly NOTIFY showSelectedOnlyChanged)
    Q_PROPERTY(int colorIndex READ ColorIndex WRITE SetColorIndex NOTIFY colorIndexChanged)
    Q_PROPERTY(QList<loupe::NodeRow> visibleRows READ VisibleRows NOTIFY visibleRowsChanged)
    Q_PROPERTY(int hiddenRowCount READ HiddenRowCount NOTIFY hiddenRowCountChanged)
    // The count of VisibleRows, read without making the rows' list for a view.
    Q_PROPERTY(int visibleRowCount READ VisibleRowCount NOTIFY visibleRowsChanged)
    Q_PROPERTY(double height READ Height NOTIFY heightChanged)

public:
    // Layout metrics of the diagram, in diagram pixels.
    static constexpr double NodeWidth = 210;
    static constexpr double HeaderHeight = 34;
    static constexpr double RowHeight = 26;
    static constexpr double RowCenterOffset = 13;
    static constexpr double HiddenRowsStripHeight = 26;
    static constexpr double GridSize = 16;
    // A new X or Y closer than this to the old one is dropped.
    static constexpr double MinimumPositionChange = 0.01;

    // One row per field, key rows after TableDefinition::IsKeyField; x and y as given.
    TableNode(TableDefinition table, double x, double y, QObject* parent = nullptr);
    ~TableNode() override;

    const TableDefinition& Table() const { return m_table; }
    // Built once; never changes.
    const QList<NodeRow>& Rows() const { return m_rows; }
    const QString& Name() const { return m_table.Name(); }
    const QList<FieldDefinition>& Fields() const { return m_table.Fields(); }

    const QString& Caption() const { return m_caption; }
    void SetCaption(const QString& caption) { m_caption = caption; }

    // As first given to SetSelectedFields, one per name ignoring case.
    const QStringList& SelectedFieldNames() const { return m_selectedFieldNames; }

    double X() const { return m_x; }
    void SetX(double x);
    double Y() const { return m_y; }
    void SetY(double y);
    bool IsPrimary() const { return m_isPrimary; }
    void SetIsPrimary(bool isPrimary);
    bool IsHighlighted() const { return m_isHighlighted; }
    void SetIsHighlighted(bool isHighlighted);
    // Only key rows and rows of selected fields are shown. Its setter announces itself
    // alone; SetSelectedFields announces the rows too.
    bool ShowSelectedOnly() const { return m_showSelectedOnly; }
    void SetShowSelectedOnly(bool showSelectedOnly);
    // Category colour number: the builders give 1 to 8.
    int ColorIndex() const { return m_colorIndex; }
    void SetColorIndex(int colorIndex);

    // All rows, or with ShowSelectedOnly the key rows and the selected ones in row order.
    QList<NodeRow> VisibleRows() const;
    int HiddenRowCount() const;
    int VisibleRowCount() const;
    // HeightForRows of the visible rows, plus the hidden-rows strip when rows are hidden.
    double Height() const;

    // Snaps both coordinates to the grid, each through its setter (a dropped drag).
    void MoveTo(double x, double y);
    // Replaces the selected names and sets ShowSelectedOnly, then announces VisibleRows,
    // HiddenRowCount and Height whether or not anything changed.
    void SetSelectedFields(const QStringList& names, bool showSelectedOnly);

    // 34 + 26 per row (a negative count as 0).
    static double HeightForRows(int count);
    // The vertical centre of visible row `index`, not bounded by the rows there are.
    static double RowCenterY(const TableNode* node, int index);
    // Nearest multiple of 16, halves to even, never below 0: 8 gives 0, 24 gives 32.
    static double SnapToGrid(double value);
    // The index among the visible rows of the first row of that field (ignoring case); 0 when
    // no visible row has it, so a hidden field is drawn at the first row.
    static int FieldRowIndex(const TableNode* node, const QString& fieldName);

signals:
    // The name of the property that changed, after the property's own signal.
    void propertyChanged(const QString& propertyName);
    void xChanged();
    void yChanged();
    void isPrimaryChanged();
    void isHighlightedChanged();
    void showSelectedOnlyChanged();
    void colorIndexChanged();
    void visibleRowsChanged();
    void hiddenRowCountChanged();
    void heightChanged();

private:
    void Notify(const char* propertyName, void (TableNode::*signal)());
    bool IsSelected(const QString& fieldName) const;
    // Shown with ShowSelectedOnly: a key row or a selected one.
    bool IsShownWhenSelectedOnly(const NodeRow& row) const;

    TableDefinition m_table;
    QList<NodeRow> m_rows;
    QString m_caption;
    QStringList m_selectedFieldNames;
    double m_x = 0;
    double m_y = 0;
    bool m_isPrimary = false;
    bool m_isHighlighted = false;
    bool m_showSelectedOnly = false;
    int m_colorIndex = 0;
};

} // namespace loupe

Q_DECLARE_METATYPE(loupe::NodeRow)
