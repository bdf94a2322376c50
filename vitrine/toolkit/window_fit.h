#pragma once
// Fitting a desktop window that opens in its normal state to its screen: a window larger than
// the screen's working area (frame included, less `margin` in each direction) shrinks to it,
// not below its minimum size, and is centred. Logical units throughout: Qt's available geometry is already divided by
// the scale.

#include "vitrine/vitrine_export.h"

class QWindow;

namespace vitrine {

// True when the window was resized and moved.
VITRINE_EXPORT bool FitWindowToWorkingArea(QWindow& window, int margin = 0);

} // namespace vitrine
