#pragma once
// Small records of the landscape and its tile manager: a growable byte buffer, the one- or
// two-plane pixel buffer the landscape draws its map image into, and the initialisers of its
// cell, point and pair records.

#include <cstddef>
#include <memory>

#include "core/types.h"
#include "render/lib3d_records.h"

namespace land_records {

// A byte buffer that grows as bytes are added: begin, end and capacity. Growth doubles, and a
// request past `kLimit` is refused (false) with the buffer unchanged.
class ByteBuffer {
 public:
  static constexpr size_t kLimit = size_t{1} << 28;

  bool Reserve(size_t capacity);
  bool Append(const UByte* bytes, size_t count);
  // The first `count` bytes kept, the rest dropped (never grows).
  void Truncate(size_t count);
  void Clear() { end_ = 0; }

  UByte* begin() { return data_.get(); }
  UByte* end() { return data_.get() + end_; }
  const UByte* begin() const { return data_.get(); }
  const UByte* end() const { return data_.get() + end_; }
  size_t size() const { return end_; }
  size_t capacity() const { return capacity_; }

 private:
  std::unique_ptr<UByte[]> data_;
  size_t end_ = 0;
  size_t capacity_ = 0;
};

// A pixel buffer of width x height bytes per plane, with a second (alpha) plane when asked;
// zeroed, marked as a texture image (flags 64). Null for a zero or oversized side.
std::unique_ptr<ImageMap> MakePixelBuffer(UWord width, UWord height, bool twoPlanes);

// A landscape cell named by its column and row.
struct CellRecord {
  SLong column = -1;
  SLong row = -1;
};
// The cell that holds a world position (coordinates >> 17).
inline CellRecord CellFromPosition(SLong x, SLong z) {
  return {x >> 17, z >> 17};
}

struct PointRecord {
  SLong x = 0, y = 0, z = 0;
};
struct PairRecord {
  SLong first = 0, second = 0;
};

// Sets one to four 32-bit words to -1 ("none"); other counts set nothing.
void SetNone(SLong* words, int count);

}  // namespace land_records
