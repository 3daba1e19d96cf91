#pragma once
// The reader's cursor over a battlefield held whole in memory. It carries the end of the data:
// a read past the end delivers zeros and marks the cursor failed, so that every reader stops at
// once; nothing is ever read outside the bytes given.

#include <cstddef>
#include <span>

#include "core/types.h"

class BfCursor {
 public:
  BfCursor(const UByte* begin, const UByte* end) : start_(begin), pos_(begin), end_(end) {}
  explicit BfCursor(std::span<const UByte> bytes)
      : BfCursor(bytes.data(), bytes.data() + bytes.size()) {}

  // The next byte without consuming it; -1 at the end.
  int Peek() const { return pos_ < end_ ? *pos_ : -1; }
  bool AtEnd() const { return pos_ >= end_; }
  // A read has run past the end of the data.
  bool Failed() const { return failed_; }
  size_t Offset() const { return static_cast<size_t>(pos_ - start_); }
  size_t Remaining() const { return static_cast<size_t>(end_ - pos_); }
  const UByte* Position() const { return pos_; }

  UByte Byte() {
    if (pos_ >= end_) {
      failed_ = true;
      return 0;
    }
    return *pos_++;
  }
  UWord Word() {
    const UWord lo = Byte();
    return static_cast<UWord>(lo | (Byte() << 8));
  }
  ULong Long() {
    const ULong lo = Word();
    return lo | (static_cast<ULong>(Word()) << 16);
  }
  // Consumes n bytes and points at them; false (the cursor failed, at the end) when fewer are
  // left.
  bool Bytes(size_t n, const UByte*& at) {
    if (n > Remaining()) {
      pos_ = end_;
      failed_ = true;
      at = nullptr;
      return false;
    }
    at = pos_;
    pos_ += n;
    return true;
  }
  // Moves over n bytes as Bytes does.
  bool Skip(size_t n) {
    const UByte* at;
    return Bytes(n, at);
  }

 private:
  const UByte* start_;
  const UByte* pos_;
  const UByte* end_;
  bool failed_ = false;
};
