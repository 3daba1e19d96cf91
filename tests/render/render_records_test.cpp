// The renderer's plain records and their arithmetic: sort keys and packed colours of the draw
// primitives, texture memory sizes, the texture list's handles, and the texture-info table.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "render/render_vertex.h"
#include "render/texture_desc.h"
#include "render/texture_info_table.h"
#include "render/texture_list.h"

namespace records_test {
namespace {

TEST(SortKeyTest, KeysFromZeroToOneSpanThirtyTwoBits) {
  struct Case {
    float key;
    uint32_t expected;
  } cases[] = {
      {1.0f, 0xFFFFFFFFu},
      {2.5f, 0xFFFFFFFFu},
      {0.0f, 0u},
      {-0.25f, 0u},
      {0.5f, 0x80000000u},
      {0.25f, 0x40000000u},
      {std::numeric_limits<float>::quiet_NaN(), 0u},
  };
  // The key is scaled by 2^32, so 0.5 becomes 0x80000000. Values from 1 upwards are held at the
  // largest key, since 2^32 itself does not fit, and NaN sorts as 0.
  for (const Case& c : cases) EXPECT_EQ(render::SortKeyFromFloat(c.key), c.expected) << c.key;
  // The largest float below 1 still fits.
  EXPECT_EQ(render::SortKeyFromFloat(std::nextafter(1.0f, 0.0f)), 0xFFFFFF00u);
}

TEST(PackColourTest, ChannelsAreHeldToZeroToOne) {
  struct Case {
    float r, g, b, a;
    gfx::D3DCOLOR expected;
  } cases[] = {
      {1.0f, 0.5f, 0.0f, 1.0f, 0xFFFF7F00u},
      {2.0f, -1.0f, 1.5f, -0.5f, 0x00FF00FFu},
      {0.25f, 0.75f, 1.0f, 0.5f, 0x7F3FBFFFu},
  };
  // Alpha goes in the top byte, then red, green and blue. Channels are cut off, not rounded: 0.5 *
  // 255 = 127.5 becomes 0x7F and 0.75 * 255 = 191.25 becomes 0xBF.
  for (const Case& c : cases) {
    EXPECT_EQ(render::PackColour(c.r, c.g, c.b, c.a), c.expected) << c.r << " " << c.g;
  }
}

TEST(TextureMemorySizeTest, BytesByFormatAndLevels) {
  struct Case {
    int width, height;
    gfx::D3DFORMAT format;
    int levels;
    int expected;
  } cases[] = {
      {256, 256, gfx::D3DFMT_A8R8G8B8, 0, 349524},  // 262144 + 65536 + ... + 4
      {256, 256, gfx::D3DFMT_A8R8G8B8, 1, 262144},
      {256, 256, gfx::D3DFMT_A8R8G8B8, 3, 262144 + 65536 + 16384},
      {4, 4, gfx::D3DFMT_DXT1, 1, 8},
      {256, 256, gfx::D3DFMT_DXT5, 1, 65536},
      {256, 256, gfx::D3DFMT_DXT3, 2, 65536 + 16384},
      {64, 32, gfx::D3DFMT_R5G6B5, 1, 4096},
      {64, 32, gfx::D3DFMT_R8G8B8, 1, 6144},
      {64, 32, gfx::D3DFMT_A8, 1, 2048},
      {64, 32, gfx::D3DFMT_L8, 1, 0},  // no size known for other formats
  };
  for (const Case& c : cases) {
    // The function adds to the total it is given. Starting from 100 tells adding from overwriting.
    int total = 100;
    // A level count of 0 means the full chain down to 1x1. Compressed formats are counted by 4x4
    // blocks: a DXT1 block takes 8 bytes, and 256x256 in DXT5 is 64 * 64 blocks of 16 bytes, or
    // 65536.
    TextureMemorySize(c.width, c.height, c.format, c.levels, &total);
    EXPECT_EQ(total, 100 + c.expected)
        << c.width << "x" << c.height << " format " << c.format << " levels " << c.levels;
  }
}

TEST(TextureListTest, HandlesStartAtOneAndFreedSlotsAreTakenAgainBySearch) {
  TextureList list;
  // Slot 0 is never handed out, so 0 can mean no texture, and the total is one more than the
  // number of handles given.
  EXPECT_EQ(list.TotalCount(), 1);  // the reserved slot
  EXPECT_EQ(list.Entry(1), nullptr);
  EXPECT_FALSE(list.InRange(0));
  // The argument asks for a search for free slots first. With none free yet, the list grows either
  // way.
  const int a = list.NewHandle(true);
  const int b = list.NewHandle(true);
  const int c = list.NewHandle(false);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(c, 3);
  EXPECT_EQ(list.TotalCount(), 4);
  TextureEntry* entry = list.Entry(b);
  ASSERT_NE(entry, nullptr);
  const uint32_t generation = entry->generation;
  list.Free(b);
  EXPECT_EQ(list.Entry(b), nullptr);
  // Freeing leaves the number in range but without an entry, so callers have to test the entry and
  // not the range alone.
  EXPECT_TRUE(list.InRange(b));
  EXPECT_EQ(list.NewHandle(false), 4) << "without search the list grows";
  EXPECT_EQ(list.NewHandle(true), b) << "with search the free slot is taken";
  // The slot's entry is the same memory, a generation on.
  EXPECT_EQ(list.Entry(b), entry);
  // The generation tells two uses of the same slot apart, although the entry's address has not
  // changed.
  EXPECT_EQ(entry->generation, generation + 1);
}

TEST(TextureListTest, AFullChunkContinuesInTheNextAndAResetStartsAgain) {
  TextureList list;
  const TextureEntry* first = nullptr;
  int last = 0;
  // Going ten past the chunk size forces a second chunk, and the handles must run on without a
  // gap.
  for (int i = 1; i <= TextureList::kChunkSlots + 10; ++i) {
    last = list.NewHandle(false);
    ASSERT_EQ(last, i);
    if (i == 1) first = list.Entry(1);
  }
  EXPECT_EQ(list.TotalCount(), TextureList::kChunkSlots + 11);
  EXPECT_NE(list.Entry(TextureList::kChunkSlots + 5), nullptr);
  // A search finds a slot freed in the second chunk once the first is full.
  list.Free(TextureList::kChunkSlots + 3);
  EXPECT_EQ(list.NewHandle(true), TextureList::kChunkSlots + 3);
  list.Reset();
  EXPECT_EQ(list.TotalCount(), 1);
  // The old handle is refused after the reset even though the memory behind it is kept.
  EXPECT_EQ(list.Entry(TextureList::kChunkSlots + 5), nullptr);
  EXPECT_EQ(list.NewHandle(false), 1);
  EXPECT_EQ(list.Entry(1), first) << "entries are kept for reuse";
}

// A stand-in for a formula skin: the table only holds skins by pointer.
int g_forgotten = 0;

TEST(TextureInfoTableTest, EntriesAreMadeOnDemandAndNumbersOutsideAreRefused) {
  CTextureInfoViaTirelIndex table;
  EXPECT_EQ(table.Find(7), nullptr);
  table.SetIndex(7, 12);
  const TextureInfo* entry = table.Find(7);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->index, 12);
  EXPECT_EQ(entry->texture, nullptr);
  EXPECT_EQ(entry->flags, 0);
  // Only the address matters; the table stores it as a texture pointer.
  int texture = 0;
  // 65536 is the highest number the table takes; 65537 below is the first one refused.
  table.SetTextureAndIndex(65536, &texture, 3);
  table.SetFlags(65536, TextureInfoFlags::kAlphaTested);
  EXPECT_EQ(table.Find(65536)->texture, &texture);
  EXPECT_EQ(table.Find(65536)->flags, TextureInfoFlags::kAlphaTested);
  for (int bad : {-1, 65537, 1 << 20}) {
    table.SetIndex(bad, 1);
    EXPECT_EQ(table.Get(bad), nullptr);
    EXPECT_EQ(table.Find(bad), nullptr);
  }
  // Only 7 and 65536 made entries. The refused numbers and the lookups added none.
  EXPECT_EQ(table.Count(), 2);
}

TEST(TextureInfoTableTest, ARebuildKeepsOnlySkinnedEntriesAndTheirSkinsForget) {
  CTextureInfoViaTirelIndex table;
  // The pointer is never followed as a skin: the table stores it, and the hooks below ignore their
  // argument.
  auto* skin = reinterpret_cast<OneMultiSkin*>(&g_forgotten);
  int texture = 0;
  table.SetTextureAndIndex(1, &texture, 5);
  table.SetTextureAndIndex(2, &texture, 6);
  table.SetFlags(2, TextureInfoFlags::kOpaque);
  table.SetMultiSkin(2, skin);
  g_forgotten = 0;
  // The second hook counts how often a skin is told to forget. Nothing is captured, so the counter
  // has to be global.
  SetMultiSkinHooks({[](OneMultiSkin*) { return 9; }, [](OneMultiSkin*) { ++g_forgotten; }});
  table.re_init(false, false);
  EXPECT_EQ(table.Find(1), nullptr);
  // The skinned entry stays, but its texture, index and flags go back to their empty values; only
  // the skin pointer carries over.
  const TextureInfo* kept = table.Find(2);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->texture, nullptr);
  EXPECT_EQ(kept->index, -1);
  EXPECT_EQ(kept->flags, 0);
  EXPECT_EQ(kept->multiSkin, skin);
  EXPECT_EQ(g_forgotten, 1);
  EXPECT_EQ(CurrentMultiSkinTexture(skin), 9);
  // With the second argument true, skinned entries go as well.
  table.re_init(false, true);
  EXPECT_EQ(table.Count(), 0);
}

}  // namespace
}  // namespace records_test
