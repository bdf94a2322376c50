#pragma once
// The busy 27x132 screen the benchmarks measure on: text in every cell and, on each of the 14
// odd-numbered rows (1, 3, ... 27), two input fields of 30 positions, each ending in an
// attribute byte; 28 fields in all, those of every fourth such row non-display. With colour
// runs, the rows between carry a reverse-image turquoise run with column separators.

#include "keel/terminal/screen_buffer.h"

#include <memory>

namespace bench {

inline constexpr int BusyScreenFieldCount = 28;

// letterShift moves every letter on by that many places in the alphabet: another screen with
// the same layout.
inline void FillBusyScreen(keel::ScreenBuffer& screen, bool withColourRuns, int letterShift = 0)
{
    const auto& codec = screen.Codec();
    const int columns = screen.Size().Columns();
    for (int row = 0; row < screen.Size().Rows(); ++row) {
        for (int column = 0; column < columns; ++column)
            screen.SetByte(row * columns + column, codec.EncodeChar(QChar(u'A' + (row + column + letterShift) % 26)));
        if (row % 2) {
            if (withColourRuns) {
                screen.SetByte(row * columns + 40, 0x31);
                screen.SetByte(row * columns + 90, 0x20);
            }
            continue;
        }
        for (int start : {20, 80}) {
            const int position = row * columns + start;
            const uint8_t attribute = (row / 2) % 4 == 0 ? 0x27 : 0x24;
            screen.SetByte(position, attribute);
            screen.AddField(std::make_shared<keel::ScreenField>(
                position, 30, keel::DisplayAttribute(attribute), keel::FieldFormatWord(0x40, 0x00)));
            screen.SetByte(position + 31, 0x20);
        }
    }
}

} // namespace bench
