// Number formatting: decimal with a minus sign when negative, no leading
// zeros, no grouping; and eight upper-case hexadecimal digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace rtl {

// Writes the decimal digits of value ending just before `end`; returns the
// first character written. The buffer must hold 20 characters.
char* FormatDecimalInto(std::int64_t value, char* end);

std::string FormatDecimal(std::int64_t value);

// A 32-bit count that goes up by one at a time, kept as decimal text and
// stepped in place rather than formatted anew: the entry numbers, each
// written twice.
class DecimalCounter {
 public:
  explicit DecimalCounter(std::int32_t value) { Set(value); }
  DecimalCounter(const DecimalCounter&) = delete;
  DecimalCounter& operator=(const DecimalCounter&) = delete;

  // Followed by kReadablePast readable bytes, so that it may be copied in
  // one fixed-size move.
  static constexpr std::size_t kReadablePast = 16;
  std::string_view Text() const { return {first_, static_cast<std::size_t>(digits_ + kDigits - first_)}; }
  std::int32_t Value() const { return value_; }

  // One more; past the largest count it wraps to the smallest, as the
  // run's 32-bit count does. Returns whether only the last digit changed,
  // up by one, as it does nine steps in ten.
  bool Next() {
    char& last = digits_[kDigits - 1];
    if (last != '9' && static_cast<std::uint32_t>(value_) < static_cast<std::uint32_t>(INT32_MAX)) {
      ++last;
      ++value_;
      return true;
    }
    Carry();
    return false;
  }

 private:
  // The other steps: a carry, a negative count, the wrap.
  void Carry();

  void Set(std::int32_t value) { value_ = value, first_ = FormatDecimalInto(value, digits_ + kDigits); }

  static constexpr std::size_t kDigits = 20;
  char digits_[kDigits + kReadablePast] = {};
  char* first_;
  std::int32_t value_;
};

std::string FormatHex8(std::uint32_t value);

}  // namespace rtl
