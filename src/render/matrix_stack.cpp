/*
 * Stores loaded matrices in a growing chain of fixed-size chunks, and keeps a separate fixed array
 * of marks that hold only pointers to them. Load fills the last chunk and moves the current
 * pointer, while Push and Pop touch just the marks and that pointer, so a pop frees no slot. Until
 * destruction, storage is given back by Reset alone.
 */
#include "render/matrix_stack.h"

#include "core/error_reporter.h"
#include "render/render_math.h"

namespace {

const char* MatrixStackName(MatrixStackId id) {
  switch (id) {
    case MatrixStackId::Projection:
      return "projection";
    case MatrixStackId::Viewer:
      return "viewer";
    case MatrixStackId::Object:
      break;
  }
  return "object";
}

}  // namespace

MatrixStackId MatrixStackIdFromInt(int value) {
  if (value == 0) return MatrixStackId::Projection;
  if (value == 1) return MatrixStackId::Viewer;
  return MatrixStackId::Object;
}

MatrixStack::MatrixStack(MatrixStackId id)
    : id_(id),
      marks_(std::make_unique<const gfx::D3DMATRIX*[]>(kMaxMarks)),
      current_(&render::IdentityMatrix()) {
  Reset();
}

MatrixStack::~MatrixStack() = default;

const gfx::D3DMATRIX* MatrixStack::Load(const gfx::D3DMATRIX& m) {
  // back() relies on Reset having left one chunk in the chain, which the constructor ensures.
  // Growing the vector moves the owning pointers, not the chunks, so earlier slots keep their
  // addresses.
  if (chunks_.back()->used == kChunkSlots)
    chunks_.push_back(std::make_unique_for_overwrite<Chunk>());
  Chunk& chunk = *chunks_.back();
  gfx::D3DMATRIX* slot = &chunk.slots[chunk.used++];
  *slot = m;
  current_ = slot;
  return slot;
}

void MatrixStack::Push() {
  if (markCount_ == kMaxMarks) {
    ++lostPushes_;
    _Error.SetErrorLocation("RenderD3D9", __LINE__)
        .AppendErrorText("The %s matrix stack holds %zu pushes; a further push is lost\n",
                         MatrixStackName(id_), kMaxMarks);
    return;
  }
  marks_[markCount_++] = current_;
}

const gfx::D3DMATRIX* MatrixStack::Pop() {
  // Lost pushes are the innermost, so they are paid off first: with two lost, the third pop is the
  // one that returns marks_[16383].
  if (lostPushes_ > 0) {
    // The push this pop pairs with was never recorded (its push was reported): there is nothing
    // to go back to, so the identity matrix stands in, as for a pop without a push.
    --lostPushes_;
    current_ = &render::IdentityMatrix();
    return current_;
  }
  if (markCount_ == 0) {
    _Error.SetErrorLocation("RenderD3D9", __LINE__)
        .AppendErrorText("The %s matrix stack was popped without a push\n", MatrixStackName(id_));
    current_ = &render::IdentityMatrix();
    return current_;
  }
  current_ = marks_[--markCount_];
  return current_;
}

void MatrixStack::Reset() {
  chunks_.clear();
  chunks_.push_back(std::make_unique_for_overwrite<Chunk>());
  markCount_ = 0;
  lostPushes_ = 0;
  current_ = &render::IdentityMatrix();
}
