#pragma once
// The eight category colours by 1-based index: table nodes of the data-model workspace, its
// colour pickers and PDF pages, and the agents' names and table chips wear them. An index below
// 1 takes the first colour; above 8 the colours repeat (9 is the first again). The solid form is
// the colour itself, the tint the same colour at a fifth of its opacity, and the grey the level
// the monochrome report draws instead (232, 214, ... 106).
//
//   QML:  color: CategoryPalette.solid(node.colorIndex)    color: CategoryPalette.tint(index)
//   C++:  CategoryPalette::ColorAt(index), CategoryPalette::GreyAt(index)

#include "vitrine/vitrine_export.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace vitrine {

class VITRINE_EXPORT CategoryPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(int count READ Count CONSTANT)

public:
    static constexpr int ColorCount = 8;
    static constexpr double TintOpacity = 0.2;
    static constexpr int LightestGrey = 232;
    static constexpr int GreyStep = 18;

    static CategoryPalette& Instance();
    // QML singleton factory: every engine shares the instance, which stays owned by C++.
    static CategoryPalette* create(QQmlEngine* engine, QJSEngine* scriptEngine);

    static int Count() { return ColorCount; }
    // The colours in index order, 1 to 8.
    static const QList<QColor>& Colors();
    static QColor ColorAt(int index);
    static QColor TintAt(int index);
    static QColor GreyAt(int index);
    // The colour for one more item among those wearing the given indexes: the smallest of 1..8
    // that none wears, else (count mod 8) + 1 so that a full palette goes round again.
    static int NextColorIndex(const QList<int>& usedIndexes);

    Q_INVOKABLE QColor solid(int index) const { return ColorAt(index); }
    Q_INVOKABLE QColor tint(int index) const { return TintAt(index); }
    Q_INVOKABLE QColor grey(int index) const { return GreyAt(index); }

private:
    explicit CategoryPalette(QObject* parent = nullptr);
    // 0 for an index below 1, else (index - 1) mod 8.
    static int Position(int index);
};

} // namespace vitrine
