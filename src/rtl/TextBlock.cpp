#include "rtl/TextBlock.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <utility>

namespace rtl {

TextBlock::TextBlock(TextBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      stop_(std::exchange(other.stop_, 0)),
      drain_(std::exchange(other.drain_, nullptr)),
      drainLimit_(std::exchange(other.drainLimit_, 0)),
      drained_(std::exchange(other.drained_, 0)) {}

TextBlock& TextBlock::operator=(TextBlock&& other) noexcept {
  if (this != &other) {
    std::free(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    stop_ = std::exchange(other.stop_, 0);
    drain_ = std::exchange(other.drain_, nullptr);
    drainLimit_ = std::exchange(other.drainLimit_, 0);
    drained_ = std::exchange(other.drained_, 0);
  }
  return *this;
}

TextBlock::~TextBlock() { std::free(data_); }

void TextBlock::DrainNow() {
  if (drain_ == nullptr || size_ == 0) return;
  drain_->Take(View());
  drained_ += size_;
  size_ = 0;
}

void TextBlock::Grow(std::size_t extra) {
  if (drain_ != nullptr && size_ > 0 && (size_ >= drainLimit_ || extra > drainLimit_ - size_)) DrainNow();
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max() / 2;
  if (extra > kMax - size_) throw std::bad_alloc();
  const std::size_t needed = size_ + extra;
  if (capacity_ < needed) {
    std::size_t capacity = capacity_ < 256 ? 256 : capacity_;
    while (capacity < needed) capacity *= 2;
    void* grown = std::realloc(data_, capacity);
    if (grown == nullptr) throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
  }
  stop_ = drain_ == nullptr ? capacity_ : std::min(capacity_, std::max(drainLimit_, needed));
}

}  // namespace rtl
