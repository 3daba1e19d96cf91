// One live gun's launchers at a visit: searching for a target, keeping it, turning toward a
// lead-corrected aim point and firing when on it and loaded.

#include "ai/aa/aa_gun_visit.h"

#include <algorithm>

#include "ai/aa/aa_live_list.h"
#include "ai/aa/aa_shared.h"
#include "ai/combat/combat_tests.h"
#include "ai/groups/group_queries.h"
#include "ai/engagement/known_aircraft.h"
#include "ai/engagement/perception_support.h"
#include "core/debug_trace.h"
#include "core/fixed_point.h"
#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_launch.h"
#include "sim/weapons/weapon_movers.h"
#include "sim/weapons/weapon_release.h"
#include "sim/host/world_events.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/plane_type_flags.h"
#include "world/player_aircraft.h"
#include "world/sim_thread.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"

namespace aa {
namespace {

using ai::perception_detail::IsPlayerGhostOrSeen;
using ai::perception_detail::TraceWord;

// Margins of the height band and reaches (centimetres).
constexpr SLong kBandMargin = 20000;
constexpr SLong kAircraftReachExtra = 5000;
constexpr SLong kAircraftSearchExtra = 10000;
constexpr SLong kAircraftHeightExtra = 25000;
// The fall of the shell: 5000000 x T x T, T in units of 100 seconds.
constexpr double kShellFall = 5000000.0;
// Fuse lead of the heavy guns: (4 + 0..2) x 0.01.
constexpr SLong kFuseLeadFirst = 114;
constexpr SLong kFuseLeadLast = 116;
constexpr SLong kPacKind = 4;
// Plane-type codes of the rear-gunner flag whose gunners never aim below their arc.
constexpr int kLowGunnerCodes[] = {32, 24, 17};
// Friendly aircraft within 1000 m (squared) of the target hold a ground gun's shell.
constexpr float kFriendlyStart = 1.6e11f;
// In squared centimetres: 1e10 is 100000 x 100000, or 1000 m, and the start value 1.6e11 is 4000
// m. NearestOtherSide returns the start value when it finds nobody nearer, which is above the
// limit, so an empty sky lets the gun fire.
constexpr float kFriendlyLimit = 1e10f;
constexpr SLong kSoundVolume = 128;
constexpr SLong kBurstInterval = 4;
constexpr const char* kVisitFile = "test48.txt";

// The size in the status serves as the type tag of an item. The casts to AirStruc in this file
// rest on this test.
bool IsAircraft(const item* it) {
  return it != nullptr && it->Status.size == AIRSTRUCSIZE;
}
bool IsMobile(const item* it) {
  return it != nullptr && it->Status.size >= MOBILESIZE;
}
bool IsDying(const item* it) {
  return it->Status.deadtime != 0;
}
SLong Side(const item* it) {
  return IsMobile(it) ? static_cast<const MobileItem*>(it)->Nationality() : 0;
}

struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;
};

// Null and items too small to be a MovingItem count as standing still, so callers need no test of
// their own.
Vec3 Velocity3Of(const item* it) {
  if (it == nullptr || it->Status.size < MOVINGSIZE) return {};
  const auto* m = static_cast<const MovingItem*>(it);
  return {double(m->vel_x), double(m->vel_y), double(m->vel_z)};
}

Vec3 WindAt(SLong height) {
  SLong x = 0, y = 0, z = 0;
  GetLandscapeHooks().getWindAtAlt(height, x, y, z);
  return {double(x), double(y), double(z)};
}

// A signed spread of size (base + a draw below extra): the sign first, then the size.
SLong SpreadDraw(SLong base, SLong extra) {
  // The draw is 0 or 1, which gives a sign of -1 or 1. With base 91 and extra 45 the result lies
  // in 91..135 or -135..-91, so a shot with spread is off by at least the base.
  const SLong z = 2 * MulShift(Rnd(), 2, 16) - 1;
  const SLong m = MulShift(Rnd(), extra, 16);
  return (base + m) * z;
}

// The smallest squared distance from the target to an aircraft of another side than its own.
float NearestOtherSide(const item& target) {
  // From each known aircraft the walk goes up to the group's leader and then through all its
  // flights and their followers, so members that are not in the known list are measured too. A
  // group met twice does no harm to a minimum.
  const SLong side = Side(&target);
  float best = kFriendlyStart;
  for (SLong n = 0; n < kAircraftWords; ++n) {
    AirStruc* ac = known_aircraft::At(n);
    if (ac == nullptr || IsDying(ac) || ac->Nationality() == side) continue;
    for (AirStruc* flight = ai_groups::FindSAGLeader(ac); flight != nullptr;
         flight = flight->fly.nextflight) {
      for (FormationItem* m = flight; m != nullptr; m = m->follower) {
        const float d2 = m->DistanceSquared(target.World);
        if (d2 < best) best = d2;
      }
    }
  }
  return best;
}

// The reload after a shot.
SLong ReloadTime(const item& gun, const GunLauncher& launcher) {
  // The order matters: the two rate settings can bring the row's time down to 0, but the Bofors
  // value comes last and replaces either. A result of 0 leaves the launcher loaded for its next
  // visit.
  SLong reload = launcher.row->reloadtime;
  if (IsAircraft(&gun)) {
    if (TLX_Values.Do_You_Want_Increase_Firing_Rate_Of_Hand_Held_Gunners) reload = 0;
  } else if (TLX_Values.Increase_Flak_and_AAA_Rate_Of_Fire) {
    reload = 0;
  }
  if (launcher.type == AAA_BOFORS_TYPE) {
    // The settings file's value, bound to what the launcher's 16-bit count holds.
    reload = std::clamp<SLong>(TLX_Values.LT_BRIT_BOFORS_Reloadtime, 0, 0xFFFF);
  }
  return reload;
}

struct Shot {
  SLong hdg = 0;      // absolute firing heading
  SLong pitch = 0;    // absolute firing pitch
  double flight = 0;  // time of flight, units of 100 seconds
  Vec3 carrier;       // the carrier's velocity with the wind
  Coords3D from;
};

// The shot is a copy, so the spread added here does not reach the caller. An aircraft gun's spread
// comes before the velocity is worked out and so bends the real path. The sound and the reload at
// the end happen on every path, also when a dead gunner or a friendly aircraft near the target
// holds the round back.
void Fire(item* gun, GunLauncher& launcher, SLong index, item* target, Shot shot, World* world) {
  const AAAParams& r = *launcher.row;
  AirStruc* carrier = IsAircraft(gun) ? static_cast<AirStruc*>(gun) : nullptr;
  if (carrier != nullptr) {
    const SLong s = GunnerSpread(ai::AerobaticClassOf(carrier), carrier->ai.combatskill,
                                 IsPlayerGhostOrSeen(target));
    shot.hdg += SpreadDraw(s, 61);
    shot.pitch += SpreadDraw(s, 61);
  }
  double sh = 0, ch = 0, sp = 0, cp = 0;
  Math_Lib.SinCos(shot.hdg, sh, ch);
  Math_Lib.SinCos(shot.pitch, sp, cp);
  const double v = double(r.muzzlevel);
  // Heading 0 points along +z and the sine of the pitch gives the climb. The carrier's velocity,
  // which already holds the wind, is added because the round starts with it.
  const SLong vx = math_lib::SaturateToLong(v * cp * sh + shot.carrier.x);
  const SLong vy = math_lib::SaturateToLong(v * sp + shot.carrier.y);
  const SLong vz = math_lib::SaturateToLong(v * cp * ch + shot.carrier.z);
  // Without a fixed shell time the round lives as long as its computed flight. The factor turns
  // units of 100 seconds into centiseconds: a flight of 0.02 is 2 seconds, or a life of 200.
  const SLong life =
      r.shelltime != AAA_NO_SHELLTIME ? r.shelltime : math_lib::SaturateToLong(shot.flight * 10000);
  GetSoundHooks().playOnce3(r.sound, gun, kSoundVolume);
  debug_trace::Trace(kVisitChannel, kVisitFile,
                     "LiveList::Event()7   gun= %x trg= %x H= %lx Pt= %lx life= %ld\n",
                     TraceWord(gun), TraceWord(target), static_cast<long>(shot.hdg & 0xFFFF),
                     static_cast<long>(shot.pitch & 0xFFFF), static_cast<long>(life));

  if (carrier != nullptr) {
    if (carrier->ai.gunnerisdead == 0 && world != nullptr) {
      ClearWeaponSlotMark(carrier, nullptr, 0);
      WeaponRound round;
      round.shape = static_cast<ShapeNum>(r.shapenum);
      round.life = life;
      round.code = static_cast<UByte>(r.shellkind);
      round.position = shot.from;
      round.hdg = ANGLES(shot.hdg);
      round.pitch = ANGLES(shot.pitch);
      round.vel_x = vx;
      round.vel_y = vy;
      round.vel_z = vz;
      round.speed = SLong(r.muzzlevel);
      round.side = static_cast<UByte>(r.side);
      round.slot = static_cast<UByte>(index);
      round.classBits = static_cast<UByte>(index);
      round.interval = kBurstInterval;
      round.count = carrier->Nationality() == 1 ? 8 : 2;
      round.launcherType = static_cast<UByte>(launcher.type);
      if (LaunchWeapon(carrier, round, *world, true) != nullptr) {
        world_events::Note("fire", carrier->UID(), index, round.count);
      }
    }
  } else if (world != nullptr &&
             (TLX_Values.Do_You_Want_Flak_And_AAA_Fire_if_Friendly_within_1000_Meters ||
              NearestOtherSide(*target) > kFriendlyLimit)) {
    if (launcher.type == AAA_BOFORS_TYPE) {
      // The 40 mm gun's spread changes only the angles handed to the launch.
      const AirStruc* t = sim_items::AsAircraft(target);
      const SLong cls = ai::AerobaticClassOf(target);
      // The spread widens when the player's aircraft is low. At a height of 40000 a class 2
      // aircraft is above the 30480 limit but below 91440, so it gets 183 and 45, a miss of
      // 183..227 units either way; at 30000 it would get 304 and 91.
      SLong base = 91, extra = 45;
      if (IsPlayerGhostOrSeen(target) &&
          ((cls == 0 && target->World.Y < 60960) || (cls == 2 && target->World.Y < 30480))) {
        base = 304;
        extra = 91;
        if (cls == 0 && t != nullptr && !IsCampaignMode(GetFrontendHooks().gameMode()) &&
            ai::PlaneType(*t, QAVET_TwoEngines) == 19) {
          aircraft_anim::SetByte(*target, aircraft_anim::CANOPY, 0);
        }
      } else if (IsPlayerGhostOrSeen(target) && target->World.Y < 91440) {
        base = 183;
        extra = 45;
      }
      shot.hdg += SpreadDraw(base, extra);
      shot.pitch += SpreadDraw(base, extra);
    }
    TransientLaunchState state;
    state.position = shot.from;
    state.hdg = ANGLES(shot.hdg);
    state.pitch = ANGLES(shot.pitch);
    state.vel_x = vx;
    state.vel_y = vy;
    state.vel_z = vz;
    state.speed = SLong(r.muzzlevel);
    state.side = static_cast<UByte>(r.side);
    TransientItem* shell =
        LaunchTransientFull(gun, r.shapenum, life, static_cast<UByte>(r.shellkind), state, *world);
    if (shell != nullptr) MuzzleParticles(*shell, shell->World);
  }
  // The word is a countdown that KeepTarget lowers at each visit, and the next shot waits until it
  // is 0.
  SetField(launcher.record, LAUNCH_TIME, ReloadTime(*gun, launcher));
}

}  // namespace

bool FindGunLauncher(item* gun, SLong n, GunLauncher& out) {
  // Clearing first means that a failed search leaves no pointer of an earlier launcher behind. The
  // record is set last, so it is non-null only together with a row; a launcher whose type has no
  // row fails with the record still null.
  out = GunLauncher{};
  UByte* record = GetEngine3dHooks().findWeaponLauncher(gun, n, AAA_GUN_FAMILY, out.info);
  if (record == nullptr) return false;
  out.type = record[launcher_record::TYPE];
  out.row = GunRowOf(out.type);
  if (out.row == nullptr) return false;
  out.record = record;
  return true;
}

SLong GunLauncherCount(item* gun) {
  SLong n = 0;
  GunLauncher l;
  while (n < launcher_record::MAX_RECORDS && FindGunLauncher(gun, n, l)) ++n;
  // A launcher without a row ends the count, even if later ones would be found.
  return n;
}

// The difference is taken as a signed 16-bit number, so the turn goes the shorter way across 0.
// From 65000 to 500 it is 1036: with 400 units a visit the angle goes to 65400, then 264, then
// exactly 500. Returning the aim itself at the end matters, because KeepTarget fires only when the
// angles are equal.
UWord TurnToward(UWord angle, UWord aim, SLong turnper) {
  const SWord e = static_cast<SWord>(aim - angle);
  if (turnper > AbsAngle(e)) return aim;
  return static_cast<UWord>(angle + (e < 0 ? -turnper : turnper));
}

// The callers pass offsets from minhdg and minpitch, so those are the middle of the arc and the
// ranges are half widths. The limits themselves are outside: with a range of 8192, an offset of
// 8191 passes and 8192 does not.
bool InsideArcs(const AAAParams& row, SWord ho, SWord po) {
  const bool hdgOk = row.hdgrange == 0xFFFF || Abs(ho) < SLong(row.hdgrange);
  return hdgOk && Abs(po) < SLong(row.pitchrange);
}

// The skill bands have gaps, 75..89, 165..179 and above 254, which give 108 whatever the class, as
// do classes other than 0, 1 and 2. A class 1 gunner of skill 60 gets 144 against the player and
// 73 against others.
SLong GunnerSpread(SLong aerobaticClass, SLong skill, bool targetIsPlayer) {
  int column = -1;
  if (skill < 75) {
    column = 0;
  } else if (skill >= 90 && skill <= 164) {
    column = 1;
  } else if (skill >= 180 && skill <= 254) {
    column = 2;
  }
  if (column < 0) return 108;
  static constexpr SLong kBomber[3] = {144, 137, 122};
  static constexpr SLong kAtPlayer[3] = {144, 108, 73};
  static constexpr SLong kAtOther[3] = {73, 61, 45};
  if (aerobaticClass == 0) return kBomber[column];
  if (aerobaticClass == 1 || aerobaticClass == 2) {
    return targetIsPlayer ? kAtPlayer[column] : kAtOther[column];
  }
  return 108;
}

SLong CandidateSide(const item* gun, const AAAParams& row) {
  return IsAircraft(gun) ? SLong(static_cast<const MobileItem*>(gun)->Nationality()) : row.side;
}

// The first candidate that fits is taken, in list order and not by distance. It is only noted in
// the record here; aiming starts at the next visit, when the target word sends the launcher to
// KeepTarget.
void SearchTarget(item* gun, GunLauncher& launcher, Visit& visit) {
  const AAAParams& r = *launcher.row;
  const bool aircraftGun = IsAircraft(gun);
  GunTargetIterator candidates;
  candidates.Start(r.mode, CandidateSide(gun, r));
  for (item* t = candidates.Next(); t != nullptr; t = candidates.Next()) {
    if (IsDying(t) || !IsAircraft(t)) continue;
    if (t == Persons2::PlayerSeenAC && Persons2::PlayerGhostAC != nullptr) {
      // The iterator has already moved on by itself, so swapping the item here does not disturb
      // the walk.
      t = Persons2::PlayerGhostAC;
    }
    const Coords3D& p = t->World;
    const SLong dx = p.X - gun->World.X;
    const SLong dy = p.Y - gun->World.Y;
    const SLong dz = p.Z - gun->World.Z;
    bool reach = false;
    // The reach is a box and not a sphere. A target at 0.9 of the flat range in both x and z
    // passes here but is 1.27 flat ranges away, and KeepTarget, which measures the true distance,
    // may drop it. A gun on an aircraft looks as far down as up, while any other gun has a height
    // band that starts at minalt above it.
    if (aircraftGun) {
      reach = Abs(dx) < r.flatrange + kAircraftSearchExtra &&
              Abs(dz) < r.flatrange + kAircraftSearchExtra &&
              Abs(dy) < r.altrange + kAircraftHeightExtra;
    } else {
      reach = Abs(dx) < r.flatrange && Abs(dz) < r.flatrange && r.minalt < dy &&
              dy < r.minalt + r.altrange;
    }
    if (!reach) {
      // An aircraft out of reach but within the wake margin, at whatever height, keeps the gun
      // from being sent back to sleep.
      if (Abs(dx) < r.flatrange + kWakeExtra && Abs(dz) < r.flatrange + kWakeExtra) {
        visit.nothingthere = false;
      }
      continue;
    }
    gun->CalcRangeHdgPitch(p);
    // The results of the call above are held in the shared Intercept, so they are read before
    // another range calculation replaces them.
    SLong hi = Intercept().hdg;
    SLong pi = Intercept().pitch;
    if (IsMobile(gun)) {
      hi -= static_cast<const HeadingItem*>(gun)->hdg;
      pi -= static_cast<const HeadingPitchItem*>(gun)->pitch;
    }
    // The cast wraps the offset into -32768..32767, so arcs across heading 0 work: heading 100
    // with minhdg 65000 gives 636. The carrier's roll is left out of this first test; KeepTarget
    // takes it into account.
    const SWord ho = static_cast<SWord>(hi - r.minhdg);
    const SWord po = static_cast<SWord>(pi - r.minpitch);
    if (!InsideArcs(r, ho, po)) continue;
    debug_trace::Trace(kVisitChannel, kVisitFile, "LiveList::Event()5   ho= %d po= %d\n", int(ho),
                       int(po));
    debug_trace::Trace(kVisitChannel, kVisitFile, "LiveList::Event()6   gun= %x trg= %x\n",
                       TraceWord(gun), TraceWord(t));
    SetField(launcher.record, launcher_record::TARGET, t->UID() & 0x3FFF);
    SetField(launcher.record, launcher_record::HDG, r.minhdg + r.hdgrange / 2);
    SetField(launcher.record, launcher_record::PITCH, r.minpitch + r.pitchrange / 2);
    // The launcher counts as loaded and may fire as soon as it has turned. In launcher 0 this also
    // wipes the start index that the word holds while the gun is idle.
    SetField(launcher.record, LAUNCH_TIME, 0);
    visit.nothingthere = false;
    visit.targetting = true;
    return;
  }
}

// The steps run from cheap to costly: reload countdown, height, distance, aim point, arcs, turn,
// shot. A drop clears the target word, so the launcher searches again at its next visit. The two
// visit flags are set before any test, so even a visit that ends in a drop leaves the gun in the
// live ring.
void KeepTarget(item* gun, GunLauncher& launcher, SLong index, Visit& visit, World* world) {
  const AAAParams& r = *launcher.row;
  UByte* rec = launcher.record;
  const Coords3D P = launcher.info.position;
  visit.nothingthere = false;
  visit.targetting = true;
  const SLong left = SLong(Field(rec, LAUNCH_TIME)) - visit.eventtime;
  // The word is read back as unsigned, so the countdown must stop at 0: with 50 left and 64
  // passed, a stored -14 would read as 65522 and block the gun for minutes.
  SetField(rec, LAUNCH_TIME, left > 0 ? left : 0);

  item* t = StaticItemFromUID(Field(rec, launcher_record::TARGET));
  if (t == nullptr) return;
  auto drop = [rec] { SetField(rec, launcher_record::TARGET, 0); };
  if (IsDying(t)) drop();

  const SLong dy = t->World.Y - P.Y;
  // The band is 200 m wider at both ends than the one in which a ground gun picks a target, so an
  // aircraft flying along the edge is not taken and dropped by turns.
  if (dy < r.minalt - kBandMargin || dy > r.minalt + r.altrange + kBandMargin) {
    debug_trace::Trace(kVisitChannel, kVisitFile, "LiveList::Event()3   dy= %ld\n",
                       static_cast<long>(dy));
    return drop();
  }

  const SLong d = DistanceBetween(P, t->World);
  SLong reach = r.flatrange + (IsAircraft(gun) ? kAircraftReachExtra : 0);
  if (r.shelltime != AAA_NO_SHELLTIME) {
    // With a fixed shell time the flight of the shell sets the reach in place of the flat range. A
    // speed of 8000000 (800 m/s) and a time of 500 (5 seconds) give 400000, or 4 km.
    reach = math_lib::SaturateToLong(double(r.muzzlevel) * double(r.shelltime) * 0.0001);
  }
  if (reach < d) {
    debug_trace::Trace(kVisitChannel, kVisitFile, "LiveList::Event()11   d= %ld reach= %ld\n",
                       static_cast<long>(d), static_cast<long>(reach));
    return drop();
  }

  const Vec3 gv = Velocity3Of(gun);
  if (IsAircraft(gun)) {
    // The dot product of the line to the target and the carrier's velocity is positive when the
    // target lies ahead of the movement and negative when it lies behind.
    const double c = double(t->World.X - P.X) * gv.x + double(t->World.Y - P.Y) * gv.y +
                     double(t->World.Z - P.Z) * gv.z;
    const SWord ref = static_cast<SWord>(r.minhdg);
    if ((ref < 0 && c < 0) || (ref > 0 && c > 0)) {
      debug_trace::Trace(kVisitChannel, kVisitFile, "LiveList::Event()12   c= %g\n", c);
      return drop();
    }
  }

  // The aim point.
  double T = double(d) / double(r.muzzlevel);
  // T is in units of 100 seconds and is a single estimate from the present distance, with no
  // second pass. The fuse guns lead by a further 0.04 to 0.06, that is 4 to 6 seconds, but the
  // fall of the shell below still uses T alone.
  double lead = T;
  if (launcher.type >= kFuseLeadFirst && launcher.type <= kFuseLeadLast) {
    lead = T + double(4 + MulShift(Rnd(), 3, 16)) * 0.01;
  }
  Vec3 vg = IsMobile(gun) ? gv : Vec3{};
  const Vec3 wg = WindAt(P.Y);
  vg = {vg.x + wg.x, vg.y + wg.y, vg.z + wg.z};
  Vec3 vt = Velocity3Of(t);
  const Vec3 wt = WindAt(t->World.Y);
  vt = {vt.x + wt.x, vt.y + wt.y, vt.z + wt.z};
  // The gun's point moves by the lead as well, because the shell takes on the carrier's velocity
  // and the wind. When the wind is the same at both heights its two shifts cancel out and only the
  // real movement counts.
  const Coords3D G{math_lib::SaturateToLong(P.X + vg.x * lead),
                   math_lib::SaturateToLong(P.Y + vg.y * lead),
                   math_lib::SaturateToLong(P.Z + vg.z * lead)};
  double ax = t->World.X + vt.x * lead;
  // The aim is raised by what the shell will fall: for 2 seconds T is 0.02 and the rise is 2000,
  // or 20 m.
  double ay = t->World.Y + vt.y * lead + kShellFall * T * T;
  double az = t->World.Z + vt.z * lead;
  // This kind leads by a further 0.075 units of time, or 7.5 seconds of the target's movement, and
  // aims 150 m higher.
  if (r.shellkind == kPacKind) {
    ax += double(SLong(vt.x) * 75) * 0.001;
    ay += double(SLong(vt.y) * 75) * 0.001 + 15000;
    az += double(SLong(vt.z) * 75) * 0.001;
  }
  const Coords3D A{math_lib::SaturateToLong(ax), math_lib::SaturateToLong(ay),
                   math_lib::SaturateToLong(az)};
  SLong range = 0;
  Angles H = ANGLES_0Deg, Pt = ANGLES_0Deg;
  Math_Lib.RangeHdgPitchFast(A.X - G.X, A.Y - G.Y, A.Z - G.Z, range, H, Pt);
  // The time is taken again, now to the aim point. It becomes the shell's life when the row gives
  // no fixed one.
  T = double(range) / double(r.muzzlevel);

  // Angles relative to the carrier.
  UWord hi = H;
  UWord pi = Pt;
  if (IsMobile(gun)) {
    const auto* carrier = static_cast<const HeadingPitchItem*>(gun);
    const SWord dh = static_cast<SWord>(H - carrier->hdg);
    SWord s = 0, c = 0;
    Math_Lib.SinCosQ15(dh, s, c);
    hi = static_cast<UWord>(dh);
    // The carrier's pitch counts by the cosine of the relative heading: in full for a target
    // ahead, not at all abeam, and with its sign turned for one behind. At a carrier pitch of 1000
    // about 1000 is taken off ahead and added behind.
    pi = static_cast<UWord>(Pt - ((SLong(static_cast<SWord>(carrier->pitch)) * c) >> 15));
    if (IsAircraft(gun)) {
      const SWord roll = static_cast<SWord>(static_cast<const OrientedItem*>(gun)->roll);
      // A roll of up to 183 units, about one degree, is ignored.
      if (roll > 183 || roll < -183) {
        const bool behind = Abs(dh) > 16384;
        // Behind the beam the angle is taken from the tail, as a 16-bit angle either side.
        const SLong h2 = behind ? SLong(static_cast<SWord>(dh - 32768)) : SLong(dh);
        double rs = 0, rc = 0;
        Math_Lib.SinCos(roll, rs, rc);
        const double oldPi = double(static_cast<SWord>(pi));
        // Heading offset and pitch are turned by the roll like a point in a plane. At a roll of 90
        // degrees the sine is 1 and the cosine 0, so the old heading offset becomes the new pitch.
        SLong nh = math_lib::SaturateToLong(double(h2) * rc - oldPi * rs);
        // Puts back the half circle taken off above. With no turn at all, 30000 becomes -2768,
        // then -35536, which is 30000 again in 16 bits.
        if (behind) nh -= 32768;
        hi = static_cast<UWord>(nh);
        pi = static_cast<UWord>(math_lib::SaturateToLong(double(h2) * rs + oldPi * rc));
      }
    }
  }
  const SWord ho = static_cast<SWord>(hi - r.minhdg);
  SWord po = static_cast<SWord>(pi - r.minpitch);
  if (IsAircraft(gun)) {
    const int code = ai::PlaneType(*static_cast<AirStruc*>(gun), QAVET_RearGunner);
    for (int low : kLowGunnerCodes) {
      if (code == low && static_cast<SWord>(pi) < 0 &&
          static_cast<SWord>(pi) < static_cast<SWord>(r.minpitch)) {
        // An offset equal to the range fails the strict test in InsideArcs, so the target is
        // dropped although the arc would otherwise reach as far below minpitch as above it.
        po = static_cast<SWord>(-SLong(r.pitchrange));
      }
    }
  }
  debug_trace::Trace(kVisitChannel, kVisitFile, "LiveList::Event()8   ho= %d po= %d\n", int(ho),
                     int(po));
  if (!InsideArcs(r, ho, po)) {
    debug_trace::Trace(kVisitChannel, kVisitFile, "LiveList::Event()12   outside the arcs\n");
    return drop();
  }

  // The turn rate is per second and the event time in centiseconds: 4000 over 64 gives 2560.
  // Dividing last keeps the part of a second.
  const SLong turnper = SLong(r.turnrate) * visit.eventtime / 100;
  const UWord hdg = TurnToward(Field(rec, launcher_record::HDG), hi, turnper);
  const UWord pitch = TurnToward(Field(rec, launcher_record::PITCH), pi, turnper);
  SetField(rec, launcher_record::HDG, hdg);
  SetField(rec, launcher_record::PITCH, pitch);
  debug_trace::Trace(kVisitChannel, kVisitFile,
                     "LiveList::Event()9   turnper= %ld hdg= %x hi= %x pitch= %x pi= %x\n",
                     static_cast<long>(turnper), unsigned(hdg), unsigned(hi), unsigned(pitch),
                     unsigned(pi));
  // The new angles are stored even when no shot follows, so the turn goes on from there at the
  // next visit. The shot needs an empty countdown and both angles exactly on the aim.
  if (Field(rec, LAUNCH_TIME) != 0 || hdg != hi || pitch != pi) return;
  Shot shot;
  // The record holds angles relative to the carrier, but the shot is fired in world directions, so
  // it takes the absolute ones.
  shot.hdg = H;
  shot.pitch = Pt;
  shot.flight = T;
  shot.carrier = vg;
  shot.from = P;
  Fire(gun, launcher, index, t, shot, world);
}

}  // namespace aa
