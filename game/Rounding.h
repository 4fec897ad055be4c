#pragma once
// Turning floating-point pixel values into integers.

#include <cmath>
#include <cstdint>

namespace game {

// Nearest integer, ties to the even neighbour (2.5 -> 2, 3.5 -> 4). The default
// floating-point rounding mode, which the program never changes, rounds this way.
inline std::int32_t RoundToInt(double value) { return static_cast<std::int32_t>(std::nearbyint(value)); }

}  // namespace game
