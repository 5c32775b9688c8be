// The arithmetic of the entry count and the entry numbers: 32-bit signed
// values, as they are written into database.js.
#pragma once

#include <cstdint>

namespace rtl {

// a + b, wrapping around at 32 bits as the count always has.
constexpr std::int32_t AddToCount(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace rtl
