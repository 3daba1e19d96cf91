// The frame arena: a chain of blocks taken in turn by a bump pointer and kept for later frames,
// and the shape-vertex copies of the polygon records.

#include <cstdint>
#include <cstring>

#include "render/lib3d_records.h"

namespace {

constexpr size_t RoundUp8(size_t size) {
  return (size + 7) & ~static_cast<size_t>(7);
}

}  // namespace

// One allocation of capacity + 7 bytes, so that the base can start on an 8-byte boundary.
// Blocks are kBlockBytes long; a request longer than that (a polygon of many vertices
// with 64-bit links) gets a block of its own size, kept and reused like the others.
struct FrameArena::Block {
  explicit Block(size_t capacity) : memory(new UByte[capacity + 7]) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    base = memory + (RoundUp8(start) - start);
    end = base + capacity;
    fill = base;
  }
  ~Block() { delete[] memory; }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;

  size_t Capacity() const { return static_cast<size_t>(end - base); }
  bool Holds(const void* p) const {
    const UByte* b = static_cast<const UByte*>(p);
    return b >= base && b <= fill;
  }

  Block* next = nullptr;
  UByte* memory;
  UByte* base;
  UByte* end;
  UByte* fill;
};

FrameArena::FrameArena() : first_(new Block(kBlockBytes)), current_(first_) {}

FrameArena::~FrameArena() {
  Block* block = first_;
  while (block != nullptr) {
    Block* next = block->next;
    delete block;
    block = next;
  }
}

void* FrameArena::Alloc(size_t size) {
  size = RoundUp8(size);
  if (static_cast<size_t>(current_->end - current_->fill) >= size) {
    void* p = current_->fill;
    current_->fill += size;
    return p;
  }
  // The next block in the chain, when it can take the request; otherwise a new block, linked in
  // right after the current one so that later frames meet the blocks in the same order.
  Block* next = current_->next;
  if (next == nullptr || next->Capacity() < size) {
    Block* block = new Block(size > kBlockBytes ? size : kBlockBytes);
    block->next = next;
    current_->next = block;
    next = block;
  }
  current_ = next;
  current_->fill = current_->base + size;
  return current_->base;
}

void* FrameArena::Mark() const {
  return current_->fill;
}

void FrameArena::ReleaseTo(void* mark) {
  if (current_->Holds(mark)) {
    current_->fill = static_cast<UByte*>(mark);
    return;
  }
  // A mark taken before the arena moved on to a later block: that block becomes current again
  // and the blocks after it are taken in turn as before.
  for (Block* block = first_; block != current_; block = block->next) {
    if (block->Holds(mark)) {
      block->fill = static_cast<UByte*>(mark);
      current_ = block;
      return;
    }
  }
}

void FrameArena::Reset() {
  current_ = first_;
  current_->fill = current_->base;
}

size_t FrameArena::BlockCount() const {
  size_t count = 0;
  for (const Block* block = first_; block != nullptr; block = block->next) ++count;
  return count;
}

void CopyShapeVertex(const ShapeVertex& from, PolyVertex& to) {
  static_assert(sizeof(ShapeVertex) == 46);
  std::memcpy(static_cast<void*>(&to), &from, sizeof(ShapeVertex));
}

void CopyShapeVertexCore(const ShapeVertex& from, PolyVertex& to) {
  std::memcpy(static_cast<void*>(&to), &from, offsetof(ShapeVertex, flags));
}
