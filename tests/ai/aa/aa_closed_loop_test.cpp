// A bomber raid flies over a 40 mm gun position with the lists driven as the instance drives
// them: the settling events at the start, then one live-list visit per world step.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ai/support/aa_test_support.h"

namespace aatest {
namespace {

class AaClosedLoop : public AaTest {};

TEST_F(AaClosedLoop, ARaidWakesTheGunWhichFiresAtItsReloadAndSleepsAfter) {
  // A second gun far away keeps a second block in the sleep list (the live ring stays one
  // block, so a visit comes every 16 steps).
  Gun* gun = AddGun(0x2A01, {LT_BRIT_BOFORS}, {0, 0, 0});
  AddGun(0x2A02, {LT_BRIT_BOFORS}, {20000000, 0, 0});
  const AAAParams& row = *AAAParamsOf(LT_BRIT_BOFORS);
  // Three bombers at 3000 m, 200 m/s north, passing 500 m east of the gun.
  std::vector<Aircraft*> raid;
  for (int i = 0; i < 3; ++i) {
    Aircraft* b = AddAircraft(static_cast<UWord>(0x1310 + i), kLuftwaffe,
                              {50000 + 5000 * i, 300000, -1600000 - 10000 * i});
    b->Velocity(0, 0, 2000000);
    raid.push_back(b);
  }
  LiveList& list = MakeList();
  for (int i = 0; i < 160; ++i) list.sleep.Event();
  ASSERT_FALSE(list.live.Contains(gun)) << "the raid starts out of wake range";

  const SLong wakeRange = row.flatrange + 400000;
  SLong woke = -1;
  SLong slept = -1;
  std::vector<SLong> shotTimes;
  auto nearestDz = [&] {
    SLong best = 0x7fffffff;
    for (Aircraft* b : raid) best = std::min(best, std::abs(b->World.Z - gun->World.Z));
    return best;
  };
  for (SLong step = 0; step < 5000; ++step) {
    for (Aircraft* b : raid) b->World.Z += b->vel_z * FrameTime() / 10000;
    const size_t sounds = Sounds().size();
    list.Event();
    const SLong now = step * FrameTime();
    if (woke < 0 && list.live.Contains(gun)) {
      woke = now;
      EXPECT_LT(nearestDz(), wakeRange) << "woken only within flatrange + 400000";
      EXPECT_GT(nearestDz(), wakeRange - 100000) << "and soon after the raid came in range";
    }
    if (Sounds().size() > sounds) {
      ASSERT_EQ(Sounds().back().it, gun);
      shotTimes.push_back(now);
      // At each shot a bomber lies within the height band and the reach.
      bool inBandAndReach = false;
      for (Aircraft* b : raid) {
        const SLong dy = b->World.Y - gun->World.Y;
        const SLong d = DistanceBetween(gun->World, b->World);
        inBandAndReach =
            inBandAndReach || (dy >= row.minalt - 20000 &&
                               dy <= row.minalt + row.altrange + 20000 && d <= row.flatrange);
      }
      EXPECT_TRUE(inBandAndReach) << "shot at " << now;
    }
    if (woke >= 0 && slept < 0 && !list.live.Contains(gun)) slept = now;
  }
  ASSERT_GE(woke, 0);
  ASSERT_GE(shotTimes.size(), 3u);
  for (size_t i = 1; i < shotTimes.size(); ++i) {
    EXPECT_GE(shotTimes[i] - shotTimes[i - 1], SLong(row.reloadtime)) << i;
  }
  EXPECT_EQ(SLong(shotTimes.size()), ShellCount());
  ASSERT_GE(slept, 0) << "the gun goes back to sleep after the raid";
  EXPECT_GT(slept, shotTimes.back());
  EXPECT_TRUE(list.sleep.list.Contains(gun));
  EXPECT_FALSE(list.live.Contains(gun));
}

}  // namespace
}  // namespace aatest
