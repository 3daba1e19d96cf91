// A fighter armed as the animation data arms it, against the AI's question whether it should
// go home: its smoke trail's count (0x7fff) is no ammunition.

#include <gtest/gtest.h>

#include "ai/engagement/engagement.h"
#include "engine3d/animation_data.h"
#include "sim/support/movement_test_support.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/plane_type_flags.h"

namespace {

TEST(ArmedFighter, EmptyGunsSendItHomeWhateverItsTrailHolds) {
  auto type = movetest::MakeType(2);
  type->SetAllQavetFlags(PT_Spitfire1A);
  AirStruc aircraft;
  aircraft.classtype = type.get();
  aircraft.shape = 0;
  ASSERT_EQ(animation_data::AllocAnimData(&aircraft), aircraft_anim::AIRCRAFT_ANIM_SIZE);
  EXPECT_EQ(ai::ShouldGoHome(&aircraft), 0);

  // Fire the guns dry, as bursts would; the trail keeps its count.
  bool trail = false;
  for (int n = 0; n < launcher_record::Count(aircraft); ++n) {
    UByte* record = launcher_record::Record(aircraft, n);
    ASSERT_NE(record, nullptr);
    const UByte type_code = record[launcher_record::TYPE];
    if (IsTrailType(type_code)) {
      trail = launcher_record::Rounds(record) > 0;
    } else if (LauncherFamily(type_code) == LT_BULLET || LauncherFamily(type_code) == LT_CANNON) {
      launcher_record::SetWord(record, launcher_record::ROUNDS, 0);
    }
  }
  ASSERT_TRUE(trail);
  EXPECT_EQ(ai::ShouldGoHome(&aircraft), 1);
  aircraft.Anim.Release();
}

}  // namespace
