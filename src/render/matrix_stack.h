#pragma once
// The renderer's matrix stacks. Every primitive queued for drawing keeps pointers to the
// matrices that were current when it was queued and is drawn with them at the end of the scene,
// so a loaded matrix keeps its address and contents until the stack is reset at the start of
// the next frame: loading appends to a chain of fixed chunks and never moves anything.
//
//   stack.Push();
//   stack.Load(objectMatrix);   // queued primitives point at the stored copy
//   ...
//   stack.Pop();                // the matrix current at the push is current again
//
// Pushes and pops are the caller's to balance. A pop with no push open, or a push beyond the
// mark limit, is reported as a warning and leaves the stack well defined (see Pop and Push).
// A stack belongs to the draw thread; it takes no lock.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/gfx/d3d9_types.h"

// Which of the renderer's three stacks an operation works on.
enum class MatrixStackId : int {
  Projection = 0,
  Viewer = 1,
  Object = 2,
};

// Callers pass stack numbers as plain ints; any value other than 0 and 1 means the object stack.
MatrixStackId MatrixStackIdFromInt(int value);

class MatrixStack {
 public:
  static constexpr size_t kChunkSlots = 16384;
  static constexpr size_t kMaxMarks = 16384;

  // Empty: one empty chunk, no marks, the identity matrix current. The id names the stack in
  // warnings.
  explicit MatrixStack(MatrixStackId id = MatrixStackId::Object);
  ~MatrixStack();
  MatrixStack(const MatrixStack&) = delete;
  MatrixStack& operator=(const MatrixStack&) = delete;

  // Stores a copy of m after every matrix loaded since the last reset, makes it current and
  // returns it. The copy stays where it is until Reset.
  const gfx::D3DMATRIX* Load(const gfx::D3DMATRIX& m);
  // The current matrix: the last loaded or popped one, or the identity matrix.
  const gfx::D3DMATRIX* Current() const { return current_; }
  // Remembers the current matrix in a new mark. Past kMaxMarks open marks the push is not
  // recorded (a warning); its matching pop then makes the identity matrix current, and the
  // marks below it still pair with their own pops.
  void Push();
  // Drops the last mark and makes the matrix it remembers current; returns it. With no mark
  // open the identity matrix becomes current (a warning).
  const gfx::D3DMATRIX* Pop();
  // Frees every stored matrix: one new empty chunk, no marks, the identity matrix current.
  // Pointers handed out before are no longer valid.
  void Reset();

  size_t MarkCount() const { return markCount_; }
  size_t ChunkCount() const { return chunks_.size(); }

 private:
  // Made without clearing its slots (a megabyte each): a slot is written before it is handed out.
  struct Chunk {
    size_t used = 0;
    gfx::D3DMATRIX slots[kChunkSlots];
  };

  MatrixStackId id_;
  // The chain of chunks in load order; only the last has free slots.
  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::unique_ptr<const gfx::D3DMATRIX*[]> marks_;
  size_t markCount_ = 0;
  // Pushes past kMaxMarks that were not recorded and whose pops are still to come.
  size_t lostPushes_ = 0;
  const gfx::D3DMATRIX* current_;
};
