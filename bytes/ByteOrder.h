#pragma once
// Unsigned integers stored in files as whole bytes: MIDI's are most significant byte first,
// the bitmaps' and the SoundFont's least significant first. The caller has checked that the
// bytes read lie inside the span.

#include <cstddef>
#include <cstdint>
#include <span>

namespace bytes {

// The `width` bytes (1 to 4) at `at`, the first the most significant.
inline std::uint32_t BigEndian(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = 0; i < width; ++i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

// The `width` bytes (1 to 4) at `at`, the first the least significant.
inline std::uint32_t LittleEndian(std::span<const std::uint8_t> bytes, std::size_t at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

}  // namespace bytes
