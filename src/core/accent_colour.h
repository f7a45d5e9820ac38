#pragma once

#include <cstdint>

namespace quillet {

// The accent (tint) colour as 0xRRGGBB: prominent buttons, links, chosen segments and switches
// in the program, and the flame of the small desktop widget. One colour in light and dark mode,
// dark enough for white text at 5.3:1.
inline constexpr std::uint32_t accentRgb = 0xb04e1c;

} // namespace quillet
