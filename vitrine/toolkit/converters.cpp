/*
 * Converts loosely typed view values to a size or a flag, and passes window titles on to
 * WindowTitle.
 */
#include "vitrine/toolkit/converters.h"

#include "platform/errors.h"
#include "vitrine/toolkit/window_title.h"

#include <algorithm>
#include <cmath>

namespace vitrine {
namespace {

bool HoldsDouble(const QVariant& value)
{
    // Compares the exact type without converting, so an integer 1 gives size 3, not 26.
    return value.metaType() == QMetaType::fromType<double>();
}

} // namespace

double UnitToSizeConverter::Convert(const QVariant& value)
{
    if (!HoldsDouble(value))
        return 3.0;
    const double v = value.toDouble();
    // std::clamp would let NaN through, because its comparisons with NaN are all false.
    if (std::isnan(v))
        return 3.0;
    // For example, 0.5 gives 14.5 and 2.0 is clamped to 26.
    return 3.0 + 23.0 * std::clamp(v, 0.0, 1.0);
}

QVariant UnitToSizeConverter::ConvertBack(const QVariant&)
{
    return {};
}

bool PositiveNumberConverter::Convert(const QVariant& value)
{
    return HoldsDouble(value) && value.toDouble() > 0.0;
}

QVariant PositiveNumberConverter::ConvertBack(const QVariant&)
{
    throw platform::NotSupportedError(QStringLiteral("A positive-number flag cannot be turned back into a number."));
}

QString Converters::windowTitle(const QString& displayName) const
{
    return WindowTitle::Compose(displayName);
}

} // namespace vitrine
