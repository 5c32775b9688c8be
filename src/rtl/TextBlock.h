// A growable block of bytes for the run's large texts (the entry block, a
// page's text). It grows by realloc, geometrically, so appends are amortised
// and a large block is moved by the system's page remapping rather than by a
// copy that would hold both the old and the new block in memory at once.
// Running out of memory throws std::bad_alloc.
//
// A block may instead be written out as it grows (DrainInto): before it
// would grow past a limit, what it holds goes to a Drain and the block
// starts empty again, so that its memory is reused rather than held whole.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace rtl {

class TextBlock {
 public:
  // Takes the bytes of a draining block, in order. Must not throw: a
  // failure is kept by the drain and dealt with by its owner.
  class Drain {
   public:
    virtual void Take(std::string_view bytes) noexcept = 0;

   protected:
    ~Drain() = default;
  };

  TextBlock() = default;
  explicit TextBlock(std::string_view text) { Append(text); }
  TextBlock(const TextBlock&) = delete;
  TextBlock& operator=(const TextBlock&) = delete;
  TextBlock(TextBlock&& other) noexcept;
  TextBlock& operator=(TextBlock&& other) noexcept;
  ~TextBlock();

  // Size, Data, View and Truncate concern the bytes not drained yet.
  std::size_t Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  const char* Data() const { return data_; }
  std::string_view View() const { return {data_, size_}; }
  std::string Str() const { return std::string(View()); }

  void Append(const char* text, std::size_t length) {
    if (length == 0) return;
    if (stop_ - size_ < length) Grow(length);
    std::memcpy(data_ + size_, text, length);
    size_ += length;
  }
  void Append(std::string_view text) { Append(text.data(), text.size()); }
  void Append(char c) {
    if (size_ == stop_) Grow(1);
    data_[size_++] = c;
  }
  // Makes room for `length` more bytes and returns where they go; Commit
  // then counts the bytes actually written there.
  char* Reserve(std::size_t length) {
    if (stop_ - size_ < length) Grow(length);
    return data_ + size_;
  }
  void Commit(std::size_t length) { size_ += length; }
  // Drops bytes from the end; `size` must not exceed Size().
  void Truncate(std::size_t size) { size_ = size; }
  void Clear() { size_ = 0; }

  // From now on, whenever an append would take the block past `limit`
  // bytes, the bytes it holds go to `drain` first. A null drain stops it.
  void DrainInto(Drain* drain, std::size_t limit) {
    drain_ = drain;
    drainLimit_ = limit;
    stop_ = drain == nullptr ? capacity_ : std::min(capacity_, std::max(limit, size_));
  }
  // Gives the bytes held to the drain now, if there is one.
  void DrainNow();
  // The bytes given to the drain so far.
  std::uint64_t Drained() const { return drained_; }

 private:
  void Grow(std::size_t extra);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  // Where an append stops and calls Grow: the capacity, or for a draining
  // block the limit (or the end of one append that alone is larger).
  std::size_t stop_ = 0;
  Drain* drain_ = nullptr;
  std::size_t drainLimit_ = 0;
  std::uint64_t drained_ = 0;
};

}  // namespace rtl
