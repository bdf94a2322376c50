#pragma once
// The small value converters of the views, and the QML singleton that offers them together
// with the window title:
//   width: Converters.unitToSize(vm.level)      visible: Converters.isPositive(vm.progress)
// A "64-bit float" is a QVariant of type double; integers, texts and null are not.

#include "vitrine/vitrine_export.h"
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vitrine {

// A fraction between 0 and 1 to a size between 3 and 26 device-independent units.
class VITRINE_EXPORT UnitToSizeConverter {
public:
    static double Convert(const QVariant& value);
    // Never writes back: an invalid QVariant.
    static QVariant ConvertBack(const QVariant& value);
};

// True exactly for a double greater than 0 (not NaN).
class VITRINE_EXPORT PositiveNumberConverter {
public:
    static bool Convert(const QVariant& value);
    // Not supported: a NotSupportedError.
    [[noreturn]] static QVariant ConvertBack(const QVariant& value);
};

class Converters : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE double unitToSize(const QVariant& value) const { return UnitToSizeConverter::Convert(value); }
    Q_INVOKABLE bool isPositive(const QVariant& value) const { return PositiveNumberConverter::Convert(value); }
    Q_INVOKABLE QString windowTitle(const QString& displayName) const;
};

} // namespace vitrine
