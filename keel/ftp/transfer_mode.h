#pragma once
// How a file transfer moves the data: as text (TYPE A, converted on both sides) or as bytes
// (TYPE I, unchanged). Stored by number in the settings.

#include <QtGlobal>

namespace keel {

enum class TransferMode : qint32 {
    Text = 0,
    Binary = 1,
};

} // namespace keel
