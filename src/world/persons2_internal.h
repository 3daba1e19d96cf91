#pragma once
// Shared by the reader's source files: the nesting guard and the messages of its own checks.

#include "world/persons2.h"

// Counts one level of nesting for as long as it lives; false when the level is too deep.
class ReadDepth {
 public:
  explicit ReadDepth(Persons2& reader) : reader_(reader) {
    ok_ = ++reader_.depth_ <= Persons2::kMaxDepth;
  }
  ReadDepth(const ReadDepth&) = delete;
  ReadDepth& operator=(const ReadDepth&) = delete;
  ~ReadDepth() { --reader_.depth_; }
  explicit operator bool() const { return ok_; }

  // Extra levels that outlive the guard (a position pushed down one level).
  static bool TryAdd(Persons2& reader, int levels) {
    if (reader.depth_ + levels > Persons2::kMaxDepth) return false;
    reader.depth_ += levels;
    return true;
  }
  static void Remove(Persons2& reader, int levels) { reader.depth_ -= levels; }

 private:
  Persons2& reader_;
  bool ok_;
};

namespace persons2_messages {
inline constexpr char kTooDeep[] = "Battlefield constructs nested too deeply";
inline constexpr char kEndedEarly[] = "Battlefield data ends inside a construct";
inline constexpr char kTooMany[] = "Too many values in a battlefield construct";
}  // namespace persons2_messages
