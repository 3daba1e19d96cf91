// The render lists on a device that keeps its buffers in memory: what is queued, when a list
// flushes itself, and what each draw drew, in which order and in which batches.

#include "render/render_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "render/renderer.h"
#include "render/state_cache.h"
#include "render/support/memory_device.h"

namespace list_test {
namespace {

using testsupport::MemoryDevice;
using testsupport::RecordedDraw;

// The marker a test writes in each vertex's x: the primitive it belongs to.
float MarkerOf(const RecordedDraw& draw, uint32_t vertex, uint32_t size) {
  // The vertex bytes are a plain byte buffer, so the float is copied out instead of read through a
  // cast pointer. x lies at offset 0 of the vertex.
  float x = 0.0f;
  std::memcpy(&x, draw.vertexBytes.data() + static_cast<size_t>(vertex) * size, sizeof x);
  return x;
}

// Queues a polygon of n vertices whose x is the marker.
RenderEntry* Queue(RenderList& list, uint32_t n, float marker, int format = 1) {
  RenderEntry* entry = nullptr;
  void* vertices = list.AddPolygon(n, &entry);
  if (vertices == nullptr) return nullptr;
  // The format must be the one the list got in Init, because it sets the stride: 40 bytes for 0
  // and 48 otherwise. A wrong stride would put the markers inside other vertices.
  const uint32_t size = format == 0 ? 40 : 48;
  for (uint32_t i = 0; i < n; ++i) {
    std::memset(static_cast<uint8_t*>(vertices) + i * size, 0, size);
    std::memcpy(static_cast<uint8_t*>(vertices) + i * size, &marker, sizeof marker);
  }
  // The entry can still be changed until the list is flushed; the tests use this to set its sort
  // key, block, flags or textures.
  return entry;
}

// Each test gets a new device that records its draws and calls.
class RenderListTest : public ::testing::Test {
 protected:
  // The state cache is shared by the whole process while the device is new for each test, so the
  // cache has to start again with it.
  void SetUp() override { InitStateCache(); }
  MemoryDevice device_;
};

TEST_F(RenderListTest, PrimitivesTooSmallOrTooLargeForTheirListQueueNothing) {
  struct Case {
    int kind;
    uint32_t n;
    bool queued;
  } cases[] = {
      {kListLines, 1, false},          {kListLines, 2, true},
      {kListOpaque, 2, false},         {kListOpaque, 3, true},
      {kListOpaque, 2047, true},       {kListOpaque, 2048, false},
      {kListTransparent, 2, false},    {kListTransparent, 2047, true},
      {kListTransparent, 2048, false}, {kListTransparent, 5000, false},
  };
  // A new list for each case keeps the counts of one case out of the next. The 2047 limit holds
  // for one polygon even in a transparent list, which may hold far more vertices in total.
  for (const Case& c : cases) {
    RenderList list;
    ASSERT_EQ(list.Init(nullptr, &device_, 1, c.kind), 0);
    RenderEntry* entry = nullptr;
    const bool queued = list.AddPolygon(c.n, &entry) != nullptr;
    EXPECT_EQ(queued, c.queued) << "kind " << c.kind << " n " << c.n;
    EXPECT_EQ(list.EntryCount(), c.queued ? 1 : 0);
    EXPECT_EQ(list.VertexCount(), c.queued ? c.n : 0u);
    EXPECT_EQ(entry != nullptr, c.queued);
  }
}

TEST_F(RenderListTest, AnOpaqueListFlushesItselfBeforeReaching2048Vertices) {
  RenderList list;
  ASSERT_EQ(list.Init(nullptr, &device_, 1, kListOpaque), 0);
  // These are 4500 vertices. At most 682 triangles (2046 vertices) fit below 2048, so the list
  // must flush itself at least twice on the way.
  constexpr int kTriangles = 1500;
  for (int i = 0; i < kTriangles; ++i) {
    ASSERT_NE(Queue(list, 3, static_cast<float>(i)), nullptr);
    ASSERT_LT(list.VertexCount(), 2048u);
  }
  EXPECT_FALSE(device_.draws.empty()) << "a full list draws before it takes more";
  // Draws what is left after the list's own flushes; without it the last triangles would be absent
  // from the count.
  list.Flush(1);
  // A multiset keeps duplicates, so a triangle drawn twice shows up instead of merging with its
  // first drawing.
  std::multiset<int> drawn;
  for (const RecordedDraw& draw : device_.draws) {
    ASSERT_EQ(draw.type, gfx::D3DPT_TRIANGLELIST);
    // The recorded vertices are indices, three to a triangle. All three must lead to the same
    // marker, or a batch has mixed up its vertices.
    for (size_t v = 0; v < draw.vertices.size(); v += 3) {
      const float marker = MarkerOf(draw, draw.vertices[v], 48);
      EXPECT_EQ(MarkerOf(draw, draw.vertices[v + 1], 48), marker);
      EXPECT_EQ(MarkerOf(draw, draw.vertices[v + 2], 48), marker);
      drawn.insert(static_cast<int>(marker));
    }
  }
  ASSERT_EQ(drawn.size(), static_cast<size_t>(kTriangles));
  for (int i = 0; i < kTriangles; ++i) EXPECT_EQ(drawn.count(i), 1u) << i;
}

// More transparent vertices than 16 bits count: every triangle is drawn once, with its own
// vertices, back to front, in batches of fewer than 2048 vertices.
TEST_F(RenderListTest, TransparentPolygonsDrawBackToFrontInBatchesBelow2048) {
  RenderList list;
  ASSERT_EQ(list.Init(nullptr, &device_, 1, kListTransparent), 0);
  constexpr int kTriangles = 22000;  // 66000 vertices
  std::vector<uint32_t> keys(kTriangles);
  uint32_t seed = 12345;
  for (int i = 0; i < kTriangles; ++i) {
    // A fixed seed and wrapping 32-bit arithmetic give the same scrambled keys on every run.
    seed = seed * 1664525u + 1013904223u;
    // The low 16 bits hold i, which stays below 65536, so no two keys are equal and the expected
    // order has no ties.
    keys[i] = (seed & 0xFFFF0000u) | static_cast<uint32_t>(i);  // unique
    RenderEntry* entry = Queue(list, 3, static_cast<float>(i));
    ASSERT_NE(entry, nullptr);
    entry->sortKey = keys[i];
  }
  EXPECT_EQ(list.VertexCount(), 66000u);
  // Unlike the opaque list, this one may not draw early: a polygon queued later could belong
  // behind those already there.
  EXPECT_TRUE(device_.draws.empty());
  list.Flush(1);

  std::vector<int> order;
  for (const RecordedDraw& draw : device_.draws) {
    const std::set<uint32_t> used(draw.vertices.begin(), draw.vertices.end());
    // The set is ordered, so its last element is the highest index. The next check bounds how many
    // different vertices the batch uses.
    EXPECT_LT(*used.rbegin(), 2048u);
    EXPECT_LT(used.size(), 2048u);
    for (size_t v = 0; v < draw.vertices.size(); v += 3) {
      const float marker = MarkerOf(draw, draw.vertices[v], 48);
      EXPECT_EQ(MarkerOf(draw, draw.vertices[v + 1], 48), marker);
      EXPECT_EQ(MarkerOf(draw, draw.vertices[v + 2], 48), marker);
      order.push_back(static_cast<int>(marker));
    }
  }
  // 66000 vertices at no more than 2047 a batch need at least 33 draws.
  EXPECT_GT(device_.draws.size(), 30u);
  ASSERT_EQ(order.size(), static_cast<size_t>(kTriangles));
  std::vector<int> expected(kTriangles);
  for (int i = 0; i < kTriangles; ++i) expected[i] = i;
  // The largest key counts as farthest and comes first.
  std::sort(expected.begin(), expected.end(), [&](int a, int b) { return keys[a] > keys[b]; });
  EXPECT_EQ(order, expected);
  EXPECT_EQ(list.EntryCount(), 0);
  EXPECT_EQ(list.VertexCount(), 0u);
}

TEST_F(RenderListTest, ConsecutivePointsDrawnAlikeShareAnEntry) {
  RenderList list;
  ASSERT_EQ(list.Init(nullptr, &device_, 0, kListPoints), 0);
  RenderEntry* first = nullptr;
  RenderEntry* entry = nullptr;
  ASSERT_NE(list.AddPoint(&first, 3, 0x400), nullptr);
  ASSERT_NE(list.AddPoint(&entry, 3, 0x400), nullptr);
  ASSERT_NE(list.AddPoint(&entry, 3, 0x400), nullptr);
  // All three points have the same block and flags, so the second and third extend the first entry
  // and no new one is made.
  EXPECT_EQ(entry, first);
  EXPECT_EQ(list.EntryCount(), 1);
  EXPECT_EQ(first->vertexCount, 3u);
  // Another block is another entry.
  ASSERT_NE(list.AddPoint(&entry, 6, 0x400), nullptr);
  EXPECT_NE(entry, first);
  EXPECT_EQ(list.EntryCount(), 2);
  list.Flush(1);
  ASSERT_EQ(device_.draws.size(), 2u);
  EXPECT_EQ(device_.draws[0].type, gfx::D3DPT_POINTLIST);
}

// Chain order is newest first: each entry is drawn from its own first vertex, not from the sum
// of the counts drawn before it.
TEST_F(RenderListTest, PointsAndLinesDrawFromTheirOwnFirstVertex) {
  RenderList lines;
  ASSERT_EQ(lines.Init(nullptr, &device_, 0, kListLines), 0);
  // Two vertices a line put the entries at 0, 2 and 4, so newest first gives starts of 4, 2 and 0.
  // A running sum of the counts would give 0, 2 and 4.
  Queue(lines, 2, 1.0f, 0)->block = 1;
  Queue(lines, 2, 2.0f, 0)->block = 2;
  Queue(lines, 2, 3.0f, 0)->block = 1;
  lines.Flush(0);
  ASSERT_EQ(device_.draws.size(), 3u);
  const gfx::UINT starts[3] = {device_.draws[0].start, device_.draws[1].start,
                               device_.draws[2].start};
  EXPECT_EQ(starts[0], 4u);
  EXPECT_EQ(starts[1], 2u);
  EXPECT_EQ(starts[2], 0u);
  for (const RecordedDraw& draw : device_.draws) {
    EXPECT_EQ(draw.type, gfx::D3DPT_LINELIST);
    EXPECT_EQ(draw.primitiveCount, 1u);
  }
  // Sorted, lines drawn alike still start where their own vertices are.
  device_.draws.clear();
  Queue(lines, 2, 1.0f, 0);
  Queue(lines, 2, 2.0f, 0);
  lines.Flush(1);
  ASSERT_EQ(device_.draws.size(), 2u) << "newest first: vertices 2-3 then 0-1";
  EXPECT_EQ(device_.draws[0].start, 2u);
  EXPECT_EQ(device_.draws[1].start, 0u);
}

TEST_F(RenderListTest, AnOpaqueListDrawsOncePerTextureRun) {
  TextureEntry textures[2];
  auto* a = new testsupport::RecordedTexture;
  auto* b = new testsupport::RecordedTexture;
  textures[0].texture = a;
  textures[1].texture = b;
  RenderList list;
  ASSERT_EQ(list.Init(nullptr, &device_, 1, kListOpaque), 0);
  // The textures alternate, so no two neighbours in queue order match. Sorting by textureKey must
  // gather them: five quads of two triangles each make the 10 primitives of a draw.
  for (int i = 0; i < 10; ++i) {
    RenderEntry* entry = Queue(list, 4, static_cast<float>(i));
    entry->textures[0] = RefOf(textures[i % 2]);
    entry->textureKey = TextureSortKey(entry->textures[0]);
  }
  // Forgets the calls made so far, so only those of the flush are counted.
  device_.calls.clear();
  list.Flush(1);
  EXPECT_EQ(device_.Count("DrawIndexedPrimitive"), 2u);
  ASSERT_EQ(device_.draws.size(), 2u);
  for (const RecordedDraw& draw : device_.draws) EXPECT_EQ(draw.primitiveCount, 10u);
  size_t bound = 0;
  for (const std::string& call : device_.calls) {
    // rfind at position 0 tests for a prefix. Unbinding a stage is also a SetTexture call and is
    // left out of the count.
    if (call.rfind("SetTexture 0 ", 0) == 0 && call != "SetTexture 0 null") ++bound;
  }
  EXPECT_EQ(bound, 2u);
  // The list goes first, while the textures its entries used still exist; then the test drops its
  // own references.
  list.Release();
  a->Release();
  b->Release();
}

TEST_F(RenderListTest, AFlushEndsWithStagesUnboundDepthLessOrEqualAndFogOff) {
  RenderList list;
  ASSERT_EQ(list.Init(nullptr, &device_, 1, kListOpaque), 0);
  RenderEntry* entry = Queue(list, 3, 0.0f);
  entry->flags = VertexFlags::kZAlways;  // fog on, depth test always
  device_.calls.clear();
  list.Flush(1);
  const std::vector<std::string>& calls = device_.calls;
  // Guards the index size() - 2 used below.
  ASSERT_GE(calls.size(), 4u);
  // The calls are recorded by number: 23 is Direct3D's depth compare function and 28 its fog
  // switch.
  const std::string zAlways = "SetRenderState 23 " + std::to_string(gfx::D3DCMP_ALWAYS);
  EXPECT_NE(std::find(calls.begin(), calls.end(), zAlways), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetRenderState 28 1"), calls.end());
  EXPECT_EQ(calls.back(), "SetRenderState 28 0");
  EXPECT_EQ(calls[calls.size() - 2], "SetRenderState 23 " + std::to_string(gfx::D3DCMP_LESSEQUAL));
  EXPECT_EQ(list.EntryCount(), 0);
}

}  // namespace
}  // namespace list_test
