// The choice of a state block by a VertexFlags word, and what a new word does to the renderer's
// current block and stage textures.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "render/renderer.h"
#include "render/texture_entry.h"

namespace {

struct ChoiceCase {
  gfx::DWORD flags;
  bool fog;
  int block;
  gfx::DWORD current;  // the word as it becomes current
};

void PrintTo(const ChoiceCase& c, std::ostream* os) {
  *os << std::hex << "flags 0x" << c.flags << (c.fog ? " fog on" : " fog off");
}

class ChooseStateBlockTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChooseStateBlockTest, PicksTheBlockAndTheCurrentWord) {
  const ChoiceCase& c = GetParam();
  const VertexFlagsChoice choice = ChooseStateBlock(c.flags, c.fog);
  EXPECT_EQ(choice.block, c.block);
  EXPECT_EQ(choice.flags, c.current);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ChooseStateBlockTest,
    ::testing::Values(
        // 0x4000 wins over everything and keeps fog as the fog flag says.
        ChoiceCase{0x4000, true, 11, 0x4000}, ChoiceCase{0x1 | 0x4000, true, 11, 0x4001},
        ChoiceCase{0x4000 | 0x8 | 0x4, true, 11, 0x400C},
        // The special textured family forces fog off.
        ChoiceCase{0x1, true, 0, 0x101}, ChoiceCase{0x1 | 0x2, true, 1, 0x103},
        ChoiceCase{0x1 | 0x2000, true, 2, 0x2101}, ChoiceCase{0x1 | 0x2 | 0x2000, true, 2, 0x2103},
        ChoiceCase{0x1 | 0x8 | 0x4, true, 0, 0x10D},
        // Untextured, two-texture, opaque, additive and blended.
        ChoiceCase{0x4, true, 6, 0x4}, ChoiceCase{0x4 | 0x8, true, 10, 0xC},
        ChoiceCase{0x4 | 0x2 | 0x8, true, 10, 0xE}, ChoiceCase{0x2, true, 4, 0x2},
        ChoiceCase{0x2 | 0x8, true, 9, 0xA}, ChoiceCase{0x0, true, 3, 0x0},
        ChoiceCase{0x40, true, 5, 0x40}, ChoiceCase{0x8, true, 7, 0x8},
        ChoiceCase{0x8 | 0x10, true, 8, 0x18}, ChoiceCase{0x8 | 0x40, true, 7, 0x48},
        ChoiceCase{0x10, true, 3, 0x10},
        // Bits that pick no block leave the choice alone.
        ChoiceCase{0x400 | 0x1000 | 0x20 | 0x200, true, 3, 0x1620},
        // Fog off adds 0x100 to any word.
        ChoiceCase{0x0, false, 3, 0x100}, ChoiceCase{0x4000, false, 11, 0x4100},
        ChoiceCase{0x4 | 0x8, false, 10, 0x10C},
        // The weather's words.
        ChoiceCase{0x808, true, 7, 0x808}, ChoiceCase{0x908, true, 7, 0x908},
        ChoiceCase{0x940, true, 5, 0x940}, ChoiceCase{0xB40, true, 5, 0xB40},
        ChoiceCase{0x4908, true, 11, 0x4908}));

TEST(SetVertexFlagsTest, ANewWordPicksItsBlockAndDropsTheStageTexturesTheSameWordKeepsThem) {
  auto renderer = std::make_unique<Renderer>();
  renderer->SetFogEnabled(true);
  TextureEntry entry;
  entry.generation = 3;
  const TextureRef bound = RefOf(entry);

  renderer->SetVertexFlags(0x908);
  EXPECT_EQ(renderer->CurrentBlockIndex(), 7);
  EXPECT_EQ(renderer->CurrentVertexFlags(), 0x908u);
  renderer->SetStageTextureRef(0, bound);
  renderer->SetStageTextureRef(5, bound);

  renderer->SetVertexFlags(0x908);
  EXPECT_EQ(renderer->StageTexture(0), bound);
  EXPECT_EQ(renderer->StageTexture(5), bound);

  renderer->SetVertexFlags(0x940);
  EXPECT_EQ(renderer->CurrentBlockIndex(), 5);
  for (int stage = 0; stage < Renderer::kStageTextureCount; ++stage) {
    EXPECT_TRUE(renderer->StageTexture(stage).Empty()) << stage;
  }
}

}  // namespace
