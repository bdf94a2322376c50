#pragma once
// Compiled-in decode tables of the seven EBCDIC code pages.

#include <array>

namespace keel::ebcdic {

extern const std::array<char16_t, 256> Ccsid37;
extern const std::array<char16_t, 256> Ccsid284;
extern const std::array<char16_t, 256> Ccsid285;
extern const std::array<char16_t, 256> Ccsid297;
extern const std::array<char16_t, 256> Ccsid500;
extern const std::array<char16_t, 256> Ccsid1140;
extern const std::array<char16_t, 256> Ccsid1145;

} // namespace keel::ebcdic
