#pragma once
// How the data access panel's grid orders one column: numerically when the column holds
// numbers and both cells read as numbers in any number style (blanks, a sign in front or
// behind, brackets for a negative, thousands separators, an exponent, the currency sign),
// otherwise as text under the current culture. ResultSortModel sorts the grid's rows by it
// when a header is clicked.
//
//   ResultSortModel { id: sorted; source: dataAccess.result }
//   TableView { model: sorted }   HeaderCell { onClicked: sorted.sortBy(column) }

#include "platform/decimal.h"
#include "vitrine/toolkit/query_result_table.h"
#include "vitrine/vitrine_export.h"

#include <QLocale>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vitrine {

class VITRINE_EXPORT ResultColumnComparer {
public:
    ResultColumnComparer(int columnIndex, bool isNumeric, QLocale culture = QLocale());

    // Negative, zero or positive; a missing row counts as an empty cell.
    int Compare(const QueryResultRow* first, const QueryResultRow* second) const;

    // A number in any style, read with the culture's decimal and group separators (the cells
    // were written in it); none when the text is no number.
    static std::optional<platform::Decimal> ParseAnyNumber(const QString& text, const QLocale& culture);

private:
    int m_columnIndex;
    bool m_isNumeric;
    QLocale m_culture;
};

class ResultSortModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vitrine::QueryResultTableModel* source READ Source WRITE SetSource NOTIFY sourceChanged)
    // The sorted column (-1: the result's own order) and whether it goes down.
    Q_PROPERTY(int sortedColumn READ SortedColumn NOTIFY sortChanged)
    Q_PROPERTY(bool descending READ Descending NOTIFY sortChanged)

public:
    explicit ResultSortModel(QObject* parent = nullptr);

    QueryResultTableModel* Source() const { return m_source; }
    void SetSource(QueryResultTableModel* source);
    int SortedColumn() const { return m_sortedColumn; }
    bool Descending() const { return m_descending; }

    // A new column sorts up; the sorted one again turns around.
    Q_INVOKABLE void sortBy(int column);

Q_SIGNALS:
    void sourceChanged();
    void sortChanged();

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    void ResetSort();

    QPointer<QueryResultTableModel> m_source;
    int m_sortedColumn = -1;
    bool m_descending = false;
};

} // namespace vitrine
