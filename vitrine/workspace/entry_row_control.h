#pragma once
// The texts of one row of the workspace's entries list, drawn by one control: the table and
// field, the field's type, the name in the logical file, the key and the format, each in its
// column and cut short with an ellipsis. A row of five text items was most of what a row
// cost, and the rows in view are made whenever a model opens.
//
//   EntryRowTextsControl { entry: row.item }

#include "loupe/model/model_entry.h"
#include "vitrine/toolkit/painted_control.h"
#include "vitrine/vitrine_export.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vitrine {

class VITRINE_EXPORT EntryRowTextsControl : public PaintedControl {
    Q_OBJECT
    QML_ELEMENT
    // The loupe::ModelEntry of the row.
    Q_PROPERTY(QObject* entry READ Entry WRITE SetEntry NOTIFY entryChanged)

public:
    // The columns from the left, each followed by the gap; the format takes the rest.
    static constexpr double NameWidth = 200;
    static constexpr double TypeWidth = 90;
    static constexpr double EffectiveNameWidth = 120;
    static constexpr double KeyWidth = 50;
    static constexpr double Gap = 10;
    static constexpr int MonoPixels = 12;
    static constexpr int TextPixels = 13;

    explicit EntryRowTextsControl(QQuickItem* parent = nullptr);

    QObject* Entry() const;
    void SetEntry(QObject* entry);

signals:
    void entryChanged();

protected:
    void Render(QPainter& painter, const QSizeF& size) const override;

private:
    QPointer<loupe::ModelEntry> m_entry;
    QList<QMetaObject::Connection> m_entrySignals;
};

} // namespace vitrine
