// Bullet dispersion: the spread of a round fired by an aircraft, chosen from the firing type's
// plane-type codes, its launcher records and weapon selection and the gunner's skill, scaled by
// the range to its target.

#include <cstdint>
#include <cstdio>

#include "core/debug_trace.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/common/anim_block.h"
#include "sim/player/manual_pilot.h"
#include "sim/transients/transient_item.h"
#include "sim/weapons/weapon_movers.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"

using anim_block::kFirstRecord;
using anim_block::kRecordSize;

namespace {

// Launcher records: five of 20 bytes from byte 1 of the block, the type at +5.
constexpr int kRecords = 5;
// Counted from the start of a record, so the five type bytes lie at 6, 26, 46, 66 and 86 of the
// block.
constexpr size_t kTypeOffset = 5;
// Types: machine guns below 16, cannon 16-31, gun turrets (own aiming) from 112.
constexpr UByte kCannonFirst = 16;
constexpr UByte kCannonLast = 31;
// Types 32 to 111 fall in no class by themselves; such a record meets a rule only through the
// weapon selection.
constexpr UByte kTurretFirst = 112;
// The weapon selections the rules test.
constexpr UByte kSelectGuns0 = 0;
constexpr UByte kSelectGuns1 = 1;
constexpr UByte kSelectRear = 2;
constexpr UByte kSelectCannon = 16;
// Skill bands of the gunner.
constexpr UByte kPoorSkillBelow = 75;
constexpr UByte kHighSkillFirst = 180;
// Skill 255 lies outside this band and so takes the veteran increment, as 75 to 179 do.
constexpr UByte kHighSkillLast = 254;
// Without a rule.
constexpr SLong kDefaultSpread = 95;
// The range factor counts for targets nearer than this, per 30000 units.
constexpr SLong kRangeFactorLimit = 50000;
constexpr double kRangeFactorUnit = 30000.0;
// Used when no range factor applies; it equals the factor of a target about 40020 units away.
constexpr double kDefaultFactor = 1.334;
constexpr SLong kDebugChannel = 46;

// The plane-type codes and the type's slot-15 value that the rules read.
struct TypeCodes {
  // The -1 defaults match none of the codes that the rules compare with.
  int rearGunner = -1;
  int rafRearGunner = -1;
  int manualSimpleAcm = -1;
  int hasCannon = -1;
  int heavyBombers = -1;
  SLong slot15 = 0;
};

TypeCodes CodesOf(const VehicleInit& type) {
  TypeCodes c;
  c.rearGunner = QavetType(static_cast<int>(type.qavet_RearGunner), "classtype->qavet_RearGunner");
  c.rafRearGunner =
      QavetType(static_cast<int>(type.qavet_RAFRearGunner), "classtype->qavet_RAFRearGunner");
  c.manualSimpleAcm =
      QavetType(static_cast<int>(type.qavet_ManualSimpleACM), "classtype->qavet_ManualSimpleACM");
  c.hasCannon = QavetType(static_cast<int>(type.qavet_HasCANNON), "classtype->qavet_HasCANNON");
  c.heavyBombers =
      QavetType(static_cast<int>(type.qavet_HeavyBombers), "classtype->qavet_HeavyBombers");
  c.slot15 = type.AerobaticClass();
  return c;
}

// Below 75 the poor increment, 180 to 254 none, otherwise the veteran increment.
SLong SkillIncrement(UByte skill) {
  const TLXValues& tlx = TLX_Values;
  if (skill < kPoorSkillBelow) return tlx.Dispersion_Poor_Novice_Skill_Increment;
  if (skill >= kHighSkillFirst && skill <= kHighSkillLast) return 0;
  return tlx.Dispersion_Veteran_Regular_Skill_Increment;
}

// The player's aircraft: as seen, its ghost, or the one he controls.
bool IsAnyPlayerAircraft(const item* it) {
  // The null test comes first because a player pointer may itself be null, and a null item would
  // then compare equal to it.
  return it != nullptr && (it == Persons2::PlayerSeenAC || it == Persons2::PlayerGhostAC ||
                           it == Manual_Pilot.ControlledAC2);
}

// What the channel-46 log shows of a dispersion.
struct DispersionTrace {
  bool player = false;
  SLong recordType = -1;
  SLong spread = 0;
  SLong distance = 0;
  double factor = 0;
  double scale = 0;
  Coords3D before;
  SLong dx = 0;
  SLong dy = 0;
  SLong dz = 0;
};

// The log prints pointers with %x, which takes an unsigned int, so only the low 32 bits are
// passed.
unsigned Low32(const void* p) {
  return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

// Must run after the round is shifted: the "savecoords" line prints the position kept beforehand,
// the "transit" line the round's present one.
void WriteTrace(const DispersionTrace& t, const TransientItem& bullet, const AirStruc& ac) {
  debug_trace::Append("test46.txt",
                      "MobileBullet player= %x ammo1= %i ammo= %i save= %i dist1= %ld dist2= %.2f "
                      "rangefactor1= %.2f rangefactor2= %.2f transit= %x ac= %x "
                      "Persons2::PlayerGhostAC= %x Persons2::PlayerSeenAC= %x "
                      "Manual_Pilot.ControlledAC2= %x\n",
                      t.player ? 1u : 0u, static_cast<int>(t.recordType),
                      static_cast<int>(ac.weap.selected), static_cast<int>(t.spread),
                      static_cast<long>(t.distance), static_cast<double>(t.distance), t.factor,
                      t.scale, Low32(&bullet), Low32(&ac), Low32(Persons2::PlayerGhostAC),
                      Low32(Persons2::PlayerSeenAC), Low32(Manual_Pilot.ControlledAC2));
  debug_trace::Append(
      "test46.txt", "MobileBullet savecoords.X= %ld savecoords.Y =%ld savecoords.Z =%ld\n",
      static_cast<long>(t.before.X), static_cast<long>(t.before.Y), static_cast<long>(t.before.Z));
  debug_trace::Append(
      "test46.txt",
      "MobileBullet transit->World.X= %ld transit->World.Y =%ld transit->World.Z =%ld\n",
      static_cast<long>(bullet.World.X), static_cast<long>(bullet.World.Y),
      static_cast<long>(bullet.World.Z));
  // rnd(0) is always 0; the log shows it without drawing, so that a log never shifts the
  // shared random sequence.
  debug_trace::Append(
      "test46.txt", "MobileBullet randomx= %ld randomy= %ld randomz= %ld Math_Lib.rnd(0)= %x\n",
      static_cast<long>(t.dx), static_cast<long>(t.dy), static_cast<long>(t.dz), 0u);
  debug_trace::Append("test46.txt", "\n");
}

// The first rule that a launcher record meets; 0 when none.
SLong RuleSpread(const TypeCodes& c, UByte type, UByte selected, bool seen, bool player,
                 UByte skill) {
  // The order of the tests decides, since a record can be gun, cannon and turret at once. The
  // result 0 is reserved for "no rule", on which BaseSpread goes on to the next record.
  const TLXValues& tlx = TLX_Values;
  const bool turret = type >= kTurretFirst;
  // Selection 0 or 1 makes a record of any type count as a gun, so a type 20 record then meets the
  // gun rules before the cannon rule.
  const bool gun = type < kCannonFirst || selected == kSelectGuns0 || selected == kSelectGuns1;
  const bool cannon = (type >= kCannonFirst && type <= kCannonLast) || selected == kSelectCannon;
  const auto ai = [&](SLong base) { return base + SkillIncrement(skill); };
  const auto front = [&](SLong base) {
    // The player gets one flat spread for all front guns, without a skill increment; other
    // aircraft get the rule's base plus the increment.
    return player ? static_cast<SLong>(tlx.Dispersion_Flyable_Planes_Player) : ai(base);
  };
  // The rear gunner rules are skipped only for the aircraft the player is seen in. His ghost,
  // though it counts as a player's aircraft, still goes through them.
  if (!seen) {
    if (turret && c.rearGunner == 24 && c.slot15 == 2) {
      return ai(tlx.Dispersion_ME110_Rear_Gunner_AI);
    }
    if (turret && c.rearGunner == 32 && c.slot15 == 1) {
      return ai(tlx.Dispersion_JU87_Rear_Gunner_AI);
    }
    if ((selected == kSelectRear || turret) && c.rafRearGunner == 17 && c.slot15 == 1) {
      return ai(tlx.Dispersion_Def_Rear_Gunner_AI);
    }
  }
  if (gun && (c.rearGunner == 17 || c.rearGunner == 32) && c.slot15 == 1) {
    return front(tlx.Dispersion_Def_JU87_Front_Guns_AI);
  }
  const int m = c.manualSimpleAcm;
  if (gun && (m == 23 || m == 24 || m == 25 || m == 44) && c.slot15 == 2) {
    return front(tlx.Dispersion_Heavy_Fighters_Front_Guns_AI);
  }
  if (cannon && (c.hasCannon == 23 || c.hasCannon == 24) && c.slot15 == 2) {
    return front(tlx.Dispersion_Front_Cannons_AI);
  }
  return 0;
}

UByte RecordType(const AirStruc& ac, int record) {
  // Record 2, for example, has its type at 1 + 20 * 2 + 5 = 46.
  const size_t offset = kFirstRecord + kRecordSize * static_cast<size_t>(record) + kTypeOffset;
  // Both the block held and the size the shape declares must reach the byte before it is read. A
  // failed test gives type 0, which RuleSpread classes as a gun and never as a turret.
  if (!ac.Anim.Holds(offset) ||
      GetEngine3dHooks().shapeAnimSize(ac.shape) <= static_cast<SLong>(offset)) {
    return 0;
  }
  return *ac.Anim.At(offset);
}

// Gives the spread before any range scaling. The record type is written only when a RuleSpread
// rule matched; for the bomber rule and the default it keeps the caller's value.
SLong BaseSpread(const AirStruc& ac, bool player, SLong* recordType) {
  if (ac.classtype == nullptr) return kDefaultSpread;
  const TypeCodes c = CodesOf(*ac.classtype);
  const bool seen = &ac == Persons2::PlayerSeenAC;
  const UByte skill = ac.ai.combatskill;
  SLong spread = 0;
  // Stops at the first record that yields a spread, so the order of the records matters when
  // several would match.
  for (int r = 0; r < kRecords && spread == 0; ++r) {
    const UByte type = RecordType(ac, r);
    spread = RuleSpread(c, type, ac.weap.selected, seen, player, skill);
    if (spread != 0 && recordType != nullptr) *recordType = type;
  }
  // Heavy bombers' gunners.
  const bool heavy = c.heavyBombers == 19 || c.heavyBombers == 20 || c.heavyBombers == 22;
  // Every rule of RuleSpread needs a slot-15 value of 1 or 2, so with 0 here the spread is still 0
  // and nothing found above is overwritten.
  if (heavy && c.slot15 == 0) {
    for (int r = 0; r < kRecords; ++r) {
      // One turret record is enough, and later ones change nothing. A heavy bomber without any
      // keeps 0 and ends with the default 95.
      if (RecordType(ac, r) < kTurretFirst) continue;
      const TLXValues& tlx = TLX_Values;
      spread = player ? static_cast<SLong>(tlx.Dispersion_Bomber_Gunner_Player)
                      : tlx.Dispersion_Bomber_Gunner_AI + SkillIncrement(skill);
      break;
    }
  }
  return spread != 0 ? spread : kDefaultSpread;
}

}  // namespace

// The same choice of spread as for a real shot, but with no random draw and no range factor.
SLong BulletDispersionBase(const AirStruc& launcher, bool player) {
  return BaseSpread(launcher, player, nullptr);
}

// Shifts the round's position, not its velocity, by a random offset on each axis. The spread comes
// from BaseSpread, and the scale from the range to the launcher's current target.
void DisperseBullet(TransientItem& bullet, AirStruc& launcher) {
  DispersionTrace t;
  t.player = IsAnyPlayerAircraft(&launcher);
  const item* target = launcher.ai.unfriendly;
  // A type whose slot-15 value is 0, as the heavy bomber rule requires, never gets a range factor
  // and is scaled by 1.334.
  if (target != nullptr && launcher.classtype != nullptr &&
      launcher.classtype->AerobaticClass() > 0) {
    t.distance = launcher.Distance(target->World);
    // Distance 0 and distances from 50000 up leave the factor at 0, which selects the default
    // below. A target at 15000 gives 0.5, one at 45000 gives 1.5.
    if (t.distance > 0 && t.distance < kRangeFactorLimit) {
      t.factor = static_cast<double>(t.distance) / kRangeFactorUnit;
    }
  }
  t.spread = BaseSpread(launcher, t.player, &t.recordType);
  t.scale = t.factor != 0 ? t.factor : kDefaultFactor;
  t.before = bullet.World;
  const SLong b = t.spread;
  const auto jitter = [&]() {
    // With spread 95 the draw is rnd(190) - 95, so at the default scale the shift stays within
    // about 126 units either way. The cast drops the fraction towards zero.
    return static_cast<SLong>(static_cast<double>(Math_Lib.rnd(2 * b) - b) * t.scale);
  };
  // Three separate draws from the shared generator, in the order X, Y, Z; changing their number or
  // order changes what later callers draw.
  t.dx = jitter();
  t.dy = jitter();
  t.dz = jitter();
  bullet.World.X += t.dx;
  bullet.World.Y += t.dy;
  bullet.World.Z += t.dz;
  // The flag is set only when the round really moved; if all three shifts came out 0 it keeps its
  // former value.
  if (t.dx != 0 || t.dy != 0 || t.dz != 0) bullet.uniqueID.loadflag = 1;
  if (debug_trace::ChannelOn(kDebugChannel)) WriteTrace(t, bullet, launcher);
}
