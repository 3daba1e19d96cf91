// The trails before the trail table exists: every call recorded, no trail ever started or
// fading, and a launcher record made a trail launcher.

#include <gtest/gtest.h>

#include "engine3d/engine3d_reset.h"
#include "engine3d/trail_calls.h"
#include "world/item.h"

namespace {

TEST(TrailCalls, AreRecordedAndAnswerNoTrail) {
  item owner;
  EXPECT_EQ(trail_calls::StopItemTrails(&owner, 400, true), 0);
  trail_calls::ProcessTrailReleases();
  trail_calls::ClearAllTrails();
  UByte record[20] = {};
  record[0] = 0x55;
  trail_calls::InitTrailLauncher(&owner, record, 0, 32000, 133);
  EXPECT_EQ(trail_calls::StartTrail(&owner, record, 0, 0, 100), 0);

  const std::vector<TrailCall>& calls = trail_calls::Calls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0].kind, TrailCall::kStopItemTrails);
  EXPECT_EQ(calls[0].owner, &owner);
  EXPECT_EQ(calls[0].args[0], 400);
  EXPECT_EQ(calls[0].args[1], 1);
  EXPECT_EQ(calls[3].kind, TrailCall::kInitTrailLauncher);
  EXPECT_EQ(calls[3].args[1], 32000);
  EXPECT_EQ(calls[3].args[2], 133);
  EXPECT_EQ(calls[4].kind, TrailCall::kStartTrail);
  EXPECT_EQ(calls[4].args[2], 100);

  // The record: no handle, the type, the duration as both counts.
  EXPECT_EQ(record[0], 0);
  EXPECT_EQ(record[5], 133);
  EXPECT_EQ(record[8] | (record[9] << 8), 32000);
  EXPECT_EQ(record[10] | (record[11] << 8), 32000);

  engine3d::ResetForTests();
  EXPECT_TRUE(trail_calls::Calls().empty());
  EXPECT_EQ(trail_calls::CountOf(TrailCall::kStartTrail), 0u);
}

TEST(TrailCalls, KeepTheLatestAndCountThemAll) {
  for (int i = 0; i < 3000; ++i) trail_calls::ProcessTrailReleases();
  trail_calls::ClearAllTrails();
  EXPECT_LE(trail_calls::Calls().size(), 1024u);
  EXPECT_EQ(trail_calls::Calls().back().kind, TrailCall::kClearAllTrails);
  EXPECT_EQ(trail_calls::CountOf(TrailCall::kProcessTrailReleases), 3000u);
}

}  // namespace
