// The program's world as the replay's session header and blocks carry it: what a header and a
// block capture comes back when they are applied, and a damaged campaign save is refused whole.

#include <gtest/gtest.h>

#include "campaign/campaign.h"
#include "core/math_lib.h"
#include "net/replay_world.h"
#include "platform/os/mapped_file.h"
#include "support/temp_folder.h"
#include "world/frontend_hooks.h"
#include "world/global_vars.h"

namespace {

SLong g_words[3];

TEST(ReplayWorld, HeaderBringsBackTheRandomStateGlobalsAndCampaignRecord) {
  ASSERT_TRUE(SetGlobalVarSlot(5, &g_words[0]));
  ASSERT_TRUE(SetGlobalVarSlot(206 - 1, &g_words[1]));
  g_words[0] = 77;
  g_words[1] = -3;
  Campaign::Record.fill(0);
  Campaign::Record[100] = 0x42;
  for (int i = 0; i < 10; ++i) Math_Lib.Rnd();
  ProgramReplayWorld world;
  replay::SessionHeader header;
  header.gameMode = 2;
  world.CaptureHeader(header);
  const UWord next = Math_Lib.Rnd();

  g_words[0] = g_words[1] = 0;
  Campaign::Record[100] = 0;
  for (int i = 0; i < 7; ++i) Math_Lib.Rnd();
  ASSERT_TRUE(world.ApplyHeader(header));
  EXPECT_EQ(g_words[0], 77);
  EXPECT_EQ(g_words[1], -3);
  EXPECT_EQ(Campaign::Record[100], 0x42);
  EXPECT_EQ(Math_Lib.Rnd(), next);
}

TEST(ReplayWorld, DamagedCampaignSaveIsRefusedAndChangesNothing) {
  Campaign::Record.fill(0);
  Campaign::Record[200] = 9;
  replay::SessionHeader header;
  header.gameMode = 4;
  header.campaignState = {'n', 'o', 't', ' ', 'a', ' ', 's', 'a', 'v', 'e'};
  ProgramReplayWorld world;
  EXPECT_FALSE(world.ApplyHeader(header));
  EXPECT_EQ(Campaign::Record[200], 9);
  // A record of another length is no campaign record.
  header.gameMode = 2;
  header.campaignState.assign(100, 0);
  EXPECT_FALSE(world.ApplyHeader(header));
}

// A block is written between frames, part-way into the generator's period; the next frame
// starts by topping the period up. Applied, the block gives that frame the same draws.
TEST(ReplayWorld, BlockGivesTheNextFrameTheSameDraws) {
  for (int drawn : {0, 5, 63, 70}) {
    Math_Lib.ResetForTests();
    for (int i = 0; i < drawn; ++i) Math_Lib.Rnd();
    ProgramReplayWorld world;
    replay::BlockData block;
    world.CaptureBlock(block);
    Math_Lib.SyncRandomDraws();
    const UWord next[2] = {Math_Lib.Rnd(), Math_Lib.Rnd()};
    for (int i = 0; i < 9; ++i) Math_Lib.Rnd();
    world.ApplyBlock(block, true);  // a scan leaves the generator alone
    Math_Lib.SyncRandomDraws();
    EXPECT_NE(Math_Lib.Rnd(), next[0]) << drawn;
    world.ApplyBlock(block, false);
    Math_Lib.SyncRandomDraws();
    EXPECT_EQ(Math_Lib.Rnd(), next[0]) << drawn;
    EXPECT_EQ(Math_Lib.Rnd(), next[1]) << drawn;
  }
}

TEST(ReplayWorld, MappedFileShowsTheWholeFileReadOnly) {
  testsupport::TempFolder dir;
  dir.Write("replay.dat", "SBEG1234");
  dir.Write("empty.dat", "");
  platform::os::MappedFile map;
  ASSERT_TRUE(map.Open(dir.File("replay.dat")));
  ASSERT_EQ(map.Size(), 8u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(map.Data()), 8), "SBEG1234");
  platform::os::MappedFile moved = std::move(map);
  EXPECT_FALSE(map.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_TRUE(map.Open(dir.File("empty.dat")));
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_FALSE(map.Open(dir.File("missing.dat")));
  EXPECT_FALSE(map.Open(dir.path()));  // a folder is no file
}

}  // namespace
