/*
 * Tests a matrix stack in which loading and pushing are separate steps: a load stores a copy and
 * makes it current, a push marks whatever is current, and a pop goes back to the latest mark. Many
 * checks compare addresses, because the pointer a load returns has to stay good while the store
 * grows by whole chunks. The other checks cover the edges: an empty stack, a reset, a pop with no
 * push, pushes past the mark limit and unusual stack numbers. Warnings are read back from the
 * global _Error.
 */
#include "render/matrix_stack.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "render/render_math.h"

namespace matrix_stack_test {

using gfx::D3DMATRIX;

// A matrix told apart from its neighbours by n.
D3DMATRIX Numbered(int n) {
  // Small whole numbers are exact as floats, so HoldsNumber can compare with ==. Numbered(7) has
  // the translation row 7, -7, 0.5.
  return render::MatrixTranslation(static_cast<float>(n), static_cast<float>(-n), 0.5f);
}

bool HoldsNumber(const D3DMATRIX* m, int n) {
  return m->m[3][0] == static_cast<float>(n) && m->m[3][1] == static_cast<float>(-n) &&
         m->m[3][2] == 0.5f && m->m[0][0] == 1.0f && m->m[3][3] == 1.0f;
}

// Searches all the text collected so far, so a hit shows that the message came at some time before
// this call, not that the last step caused it.
bool Mentions(const char* text) {
  return _Error.CollectedText().find(text) != std::string::npos;
}

TEST(MatrixStackTest, StartsEmptyWithTheIdentityCurrent) {
  MatrixStack stack;
  // The address is compared, not the contents: with nothing loaded the stack points at the shared
  // identity matrix.
  EXPECT_EQ(stack.Current(), &render::IdentityMatrix());
  EXPECT_EQ(stack.MarkCount(), 0u);
  EXPECT_EQ(stack.ChunkCount(), 1u);
}

TEST(MatrixStackTest, LoadStoresACopyAndMakesItCurrent) {
  MatrixStack stack;
  D3DMATRIX source = Numbered(7);
  const D3DMATRIX* stored = stack.Load(source);
  EXPECT_NE(stored, &source);
  EXPECT_EQ(stack.Current(), stored);
  source.m[3][0] = 99.0f;  // the caller's matrix is its own
  EXPECT_TRUE(HoldsNumber(stored, 7));
}

TEST(MatrixStackTest, PopReturnsToTheMatrixCurrentAtThePushAtTheSameAddress) {
  MatrixStack stack;
  const D3DMATRIX* outer = stack.Load(Numbered(1));
  stack.Push();
  const D3DMATRIX* a = stack.Load(Numbered(2));
  stack.Push();
  // Two loads follow one push, and the pop drops both, because it returns to the mark and does not
  // step back by one load.
  stack.Load(Numbered(3));
  stack.Load(Numbered(4));
  EXPECT_EQ(stack.Pop(), a);
  EXPECT_EQ(stack.Current(), a);
  stack.Load(Numbered(5));
  EXPECT_EQ(stack.Pop(), outer);
  EXPECT_EQ(stack.Current(), outer);
  EXPECT_TRUE(HoldsNumber(outer, 1));
  EXPECT_TRUE(HoldsNumber(a, 2));
  EXPECT_EQ(stack.MarkCount(), 0u);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
}

TEST(MatrixStackTest, ResetForgetsMatricesAndMarks) {
  MatrixStack stack;
  // One load more than a chunk holds opens a second chunk, so the reset has a chunk to give up as
  // well as two marks.
  for (size_t i = 0; i < MatrixStack::kChunkSlots + 1; ++i) stack.Load(Numbered(1));
  stack.Push();
  stack.Push();
  ASSERT_EQ(stack.ChunkCount(), 2u);

  stack.Reset();
  EXPECT_EQ(stack.ChunkCount(), 1u);
  EXPECT_EQ(stack.MarkCount(), 0u);
  EXPECT_EQ(stack.Current(), &render::IdentityMatrix());

  // A push right after the reset remembers the identity matrix.
  stack.Push();
  stack.Load(Numbered(2));
  EXPECT_EQ(stack.Pop(), &render::IdentityMatrix());
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
}

TEST(MatrixStackTest, MatricesKeepAddressAndContentsPastTheFirstChunk) {
  MatrixStack stack;
  const int count = static_cast<int>(MatrixStack::kChunkSlots) + 100;
  std::vector<const D3DMATRIX*> stored;
  stored.reserve(count);
  // This push comes before any load, so it marks the identity matrix, while the push at i == 10
  // marks stored[10]. The pops at the end meet the two in the opposite order.
  stack.Push();
  for (int i = 0; i < count; ++i) {
    stored.push_back(stack.Load(Numbered(i)));
    if (i == 10) stack.Push();
  }
  EXPECT_EQ(stack.ChunkCount(), 2u);
  EXPECT_EQ(stack.Current(), stored.back());
  // The contents are checked after the last load, so a store that moved or overwrote earlier
  // matrices as it grew would fail here.
  for (int i = 0; i < count; ++i) {
    ASSERT_TRUE(HoldsNumber(stored[i], i)) << "matrix " << i;
  }
  // A mark taken in the first chunk still leads back into it.
  EXPECT_EQ(stack.Pop(), stored[10]);
  EXPECT_EQ(stack.Pop(), &render::IdentityMatrix());
}

TEST(MatrixStackTest, PopWithoutPushMakesTheIdentityCurrentAndWarns) {
  MatrixStack stack(MatrixStackId::Viewer);
  stack.Load(Numbered(3));
  EXPECT_EQ(stack.Pop(), &render::IdentityMatrix());
  EXPECT_EQ(stack.Current(), &render::IdentityMatrix());
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_TRUE(Mentions("The viewer matrix stack was popped without a push"))
      << _Error.CollectedText();

  // The stack goes on working.
  const D3DMATRIX* m = stack.Load(Numbered(4));
  stack.Push();
  stack.Load(Numbered(5));
  EXPECT_EQ(stack.Pop(), m);
  EXPECT_EQ(stack.MarkCount(), 0u);
}

TEST(MatrixStackTest, PushesPastTheMarkLimitAreLostTheirPopsGiveTheIdentityTheRestStillPair) {
  MatrixStack stack(MatrixStackId::Projection);
  const D3DMATRIX* first = stack.Load(Numbered(0));
  for (size_t i = 0; i < MatrixStack::kMaxMarks; ++i) stack.Push();
  EXPECT_EQ(stack.MarkCount(), MatrixStack::kMaxMarks);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();

  const D3DMATRIX* inner = stack.Load(Numbered(1));
  // All 16384 marks are taken, so these two pushes leave the count and the current matrix as they
  // are and raise a warning.
  stack.Push();
  stack.Push();
  EXPECT_EQ(stack.MarkCount(), MatrixStack::kMaxMarks);
  EXPECT_EQ(stack.Current(), inner);
  EXPECT_TRUE(_Error.WarningFlag());
  EXPECT_FALSE(_Error.FatalFlag());
  EXPECT_TRUE(Mentions("The projection matrix stack holds 16384 pushes; a further push is lost"))
      << _Error.CollectedText();

  // The pops of the two lost pushes have nothing to return to: the identity matrix, as for a
  // pop without a push (the lost push was reported already).
  stack.Load(Numbered(2));
  // Pops undo the latest pushes first, so the two lost pushes have to be worked off before a
  // recorded mark is used. Otherwise this pop would return `first` and the outermost pops would
  // run out of marks.
  EXPECT_EQ(stack.Pop(), &render::IdentityMatrix());
  EXPECT_EQ(stack.Current(), &render::IdentityMatrix());
  stack.Load(Numbered(3));
  EXPECT_EQ(stack.Pop(), &render::IdentityMatrix());
  // The recorded marks pair with the other pops; each remembers `first`, current at its push.
  EXPECT_EQ(stack.Pop(), first);
  // Starts at 1 because the pop above has used one mark; 16383 are left.
  for (size_t i = 1; i < MatrixStack::kMaxMarks; ++i) ASSERT_EQ(stack.Pop(), first);
  EXPECT_EQ(stack.MarkCount(), 0u);
  EXPECT_FALSE(Mentions("popped without a push")) << _Error.CollectedText();
  // Recorded and lost pushes are both used up by now, so this pop has no partner and brings the
  // message that was absent just before.
  EXPECT_EQ(stack.Pop(), &render::IdentityMatrix());
  EXPECT_TRUE(Mentions("popped without a push"));
}

TEST(MatrixStackTest, StackIdsFromPlainNumbers) {
  // 0 and 1 have ids of their own; the other numbers tried, from -1 to INT_MAX, fall back to
  // Object.
  const struct {
    int value;
    MatrixStackId id;
  } cases[] = {
      {0, MatrixStackId::Projection}, {1, MatrixStackId::Viewer},  {2, MatrixStackId::Object},
      {3, MatrixStackId::Object},     {-1, MatrixStackId::Object}, {INT_MAX, MatrixStackId::Object},
  };
  for (const auto& c : cases) EXPECT_EQ(MatrixStackIdFromInt(c.value), c.id) << c.value;
}

}  // namespace matrix_stack_test
