#pragma once
// The host's member types and usual source files of the two COBOL variants: OPM COBOL (CBL
// members in QCBLSRC, made by CRTCBLPGM) and ILE COBOL (CBLLE members in QCBLLESRC). The member
// workflow classifies members by them and the COBOL generator writes them, so they are one set.

#include <QLatin1StringView>

namespace loupe::CobolMemberTypes {

inline constexpr QLatin1StringView ClassicSourceType{"CBL"};
inline constexpr QLatin1StringView ClassicSourceFile{"QCBLSRC"};
inline constexpr QLatin1StringView ModernSourceType{"CBLLE"};
inline constexpr QLatin1StringView ModernSourceFile{"QCBLLESRC"};

} // namespace loupe::CobolMemberTypes
