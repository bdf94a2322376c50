#pragma once
// One row of the workspace's entries list, drawn by one control: the entry's check box, then
// the table and field, the field's type, the name in the logical file, the key and the format,
// each in its column and cut short with an ellipsis. A row of items (five texts, a box and its
// tick) was most of what a row cost, and the rows in view are made whenever a model opens. The
// box's pointer, keyboard and state stay with an item over it; this only draws it.
//
//   EntryRowTextsControl { entry: row.item; checked: box.checked; checkState: "PointerOver" }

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
    // The box: ticked or not, its pointer state ("", "PointerOver" or "Pressed") and whether
    // it has the keyboard.
    Q_PROPERTY(bool checked READ Checked WRITE SetChecked NOTIFY checkChanged)
    Q_PROPERTY(QString checkState READ CheckState WRITE SetCheckState NOTIFY checkChanged)
    Q_PROPERTY(bool checkFocused READ CheckFocused WRITE SetCheckFocused NOTIFY checkChanged)

public:
    // The box at the left, 18 x 18 and centred on the row's height; the texts start after it.
    static constexpr double BoxSize = 18;
    static constexpr double BoxRadius = 4;
    static constexpr double BoxBorder = 1.5;
    static constexpr double TextsLeft = BoxSize + 10;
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
    bool Checked() const { return m_checked; }
    void SetChecked(bool value);
    const QString& CheckState() const { return m_checkState; }
    void SetCheckState(const QString& value);
    bool CheckFocused() const { return m_checkFocused; }
    void SetCheckFocused(bool value);

signals:
    void entryChanged();
    void checkChanged();

protected:
    void Render(QPainter& painter, const QSizeF& size) const override;

private:
    QPointer<loupe::ModelEntry> m_entry;
    QList<QMetaObject::Connection> m_entrySignals;
    bool m_checked = false;
    QString m_checkState;
    bool m_checkFocused = false;

    void DrawBox(QPainter& painter, const QSizeF& size) const;
};

} // namespace vitrine
