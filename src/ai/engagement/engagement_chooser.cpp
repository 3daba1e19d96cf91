// The engagement chooser: the manoeuvre an aircraft flies when it meets its enemy, by the
// pilot's skill, the enemy's class, the plane type and whether the aircraft is fast or high.

#include "ai/engagement/engagement_chooser.h"

#include <algorithm>

#include "ai/combat/combat_tests.h"
#include "ai/engagement/engagement.h"
#include "ai/engagement/engagement_support.h"
#include "ai/common/shared_constants.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "world/flight_model_record.h"
#include "world/frontend_hooks.h"
#include "world/manoeuvre.h"
#include "world/plane_type_flags.h"

namespace ai {

using namespace engagement_detail;

namespace {

// A damaged aircraft spins out on a draw below this whatever its skill.
constexpr UWord kDamagedSpinDraw = 4915;
// The plane-type codes of the turning fighters (Spitfire, Hurricane) and of the dive-and-climb
// fighters (Bf 109, Bf 110).
constexpr int kTurningCodes[] = {25, 44};
constexpr int kDiveClimbCodes[] = {23, 24};
// The bail-out chances of a damaged pilot: a draw of 5 out of these.
constexpr SLong kNoviceBailOutDraws = 20;
constexpr SLong kLowSkillBailOutDraws = 30;
constexpr SLong kBadBailOutDraws = 10;
constexpr SLong kBailOutPick = 5;
constexpr SLong kLowSkillLimit = 90;

UWord SpinThreshold(SLong s) {
  UWord d = 0;
  for (const chooser::SpinThresholdRow& row : chooser::SpinThresholds()) {
    if (s >= row.lowest && s <= row.highest) d = row.threshold;
  }
  return d;
}

// One draw r when the spin-out is allowed: SPINOUT when a damaged aircraft draws below 4915
// or (with the skill part) any aircraft below its skill's threshold, at any height.
bool SpinTest(AirStruc& a, bool skillPart) {
  if (!TLX_Values.Use_The_Spinout_Maneuver) return false;
  const UWord r = Rnd();
  if (AircraftDamaged(a) && r < kDamagedSpinDraw) return true;
  return skillPart && r < SpinThreshold(a.ai.combatskill);
}

bool Damaged(AirStruc& a, SLong draws) {
  return Math_Lib.rnd(draws) == kBailOutPick && FighterDamaged(&a);
}

// The speed the fast rules read: the model's while it flies the aircraft, else the aircraft's
// own (a fighter bounced on its route has a model that stands still).
float SpeedMph(const AirStruc& a) {
  return SpeedMs(a) / kMetresPerSecondPerMph;
}

SLong PickOutcome(const chooser::OutcomeRow& row, bool high, bool fast) {
  const SLong n = Math_Lib.rnd(row.draws);
  return row.outcomes[static_cast<size_t>(n)].For(high, fast);
}

bool IsOneOf(int code, std::span<const int> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

SLong EngagementChooser(AirStruc& a, AirStruc& e) {
  const auto kept = chooser::KeptManoeuvres();
  if (std::find(kept.begin(), kept.end(), a.ai.manoeuvre) != kept.end()) return a.ai.manoeuvre;
  return EngagedManoeuvre(a, e);
}

SLong EngagedManoeuvre(AirStruc& a, AirStruc& e) {
  const SLong s = a.ai.combatskill;
  const SLong enemyClass = ClassOf(e);
  const float v = SpeedMph(a);
  const bool high = a.World.Y > chooser::kHighCm;

  if (s == 0 && enemyClass == 2) {
    if (Damaged(a, kNoviceBailOutDraws)) return MANOEUVRE_BAILOUT;
    if (SpinTest(a, true)) return MANOEUVRE_SPINOUT;
    return PickOutcome(chooser::NoviceAgainstFighter(), high, false);
  }

  const UWord r0 = Rnd();
  const bool good = SLong{r0} > 65536 - s * s;
  const bool bad = !good && SLong{r0} < (256 - s) * (256 - s);

  if (enemyClass == 0) {
    if (SpinTest(a, true)) return MANOEUVRE_SPINOUT;
    return PickOutcome(chooser::AgainstBomber(), high, v > chooser::kFastAgainstBomberMph);
  }

  const bool novice = TLX_Values.Novice_AI;
  if (s < kLowSkillLimit || (novice && !IsCampaignMode(GetFrontendHooks().gameMode()))) {
    if (Damaged(a, kLowSkillBailOutDraws)) return MANOEUVRE_BAILOUT;
    if (SpinTest(a, enemyClass == 2)) return MANOEUVRE_SPINOUT;
    const chooser::ChooserTable& t = chooser::LowSkill();
    if (good) return PickOutcome(t.good, high, false);
    if (bad) {
      if (Damaged(a, kBadBailOutDraws)) return MANOEUVRE_BAILOUT;
      return PickOutcome(t.bad, high, false);
    }
    return PickOutcome(t.neither, high, false);
  }

  const chooser::ChooserTable* table = &chooser::Other();
  if (!novice && IsOneOf(PlaneType(a, QAVET_TurningPerformanceFighter), kTurningCodes)) {
    table = &chooser::Turning();
  } else if (IsOneOf(PlaneType(a, QAVET_DiveClimbFighters), kDiveClimbCodes)) {
    table = &chooser::DiveClimb();
  }
  if (table->spinTest && SpinTest(a, true)) return MANOEUVRE_SPINOUT;
  const bool fast = v > chooser::kFastMph;
  return PickOutcome(good ? table->good : (bad ? table->bad : table->neither), high, fast);
}

}  // namespace ai
