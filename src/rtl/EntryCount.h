// The arithmetic of the entry count and the entry numbers: 32-bit signed
// values, as they are written into database.js.
#pragma once

#include <cstdint>

#include "rtl/Failure.h"

namespace rtl {

// a + b. A count that would pass the 32-bit range cannot be written: the run
// ends with the failure report "Integer overflow." instead of going on with
// a wrong count (and, past 2,147,483,647 entries, dropping its index).
inline std::int32_t AddToCount(std::int32_t a, std::int32_t b) {
  std::int32_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) RaiseIntOverflow();
  return sum;
}

}  // namespace rtl
