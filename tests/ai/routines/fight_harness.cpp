/*
 * Builds a world holding one or more pairs of aircraft, steps it with MoveFrame and scores each
 * pair until one side is out. The constructor resets the sim and AI state, installs the hooks,
 * seeds the generator, then makes the aircraft and engages them. Tick moves the world, copies both
 * aircraft's state into the pair's FightResult, folds it into the digest while the pair is
 * undecided, and then judges losses. Bursts and hits arrive apart from that, through an event sink
 * that writes to the world in Impl::Current. Hooks, generator, sink and lists are global, so one
 * FightWorld must be gone before the next is made.
 */
#include "fight_harness.h"

#include <array>
#include <cstdio>

#include "../../flight/test_autopilot.h"
#include "saved_hooks.h"
#include "ai/hooks/ai_hooks_install.h"
#include "ai/ai_reset.h"
#include "ai/combat/air_combat.h"
#include "ai/engagement/engagement.h"
#include "core/math_lib.h"
#include "flight/flight_model.h"
#include "sim/damage/damage_behaviour.h"
#include "sim/damage/death_sequences.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movement_primitives.h"
#include "sim/sim_reset.h"
#include "sim/transients/transient_manager.h"
#include "sim/host/world_events.h"
#include "sim/host/world_tick.h"
#include "support/launcher_stand_in.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/manoeuvre.h"
#include "world/mobile_lists.h"
#include "world/shape_header.h"
#include "world/sim_hooks.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace fight {
namespace {

// ---- The shapes' fixture ----

constexpr ShapeNum kAircraftShape = 31;
constexpr ShapeNum kBulletShape = 257;
constexpr ShapeNum kCannonShape = 323;

// The aircraft: a 5.6 m half span, 4.8 m half length, 1.6 m half height (units of 16 cm),
// part boxes by damage byte, destroyed aircraft lying as wrecks.
ShapeHeader AircraftHeader() {
  ShapeHeader h;
  h.size = 40;
  h.AnimType = 1;
  h.halfX = 35;
  h.halfY = 10;
  h.halfZ = 30;
  // 31 fills bits 8 to 12, so the flag at bit 13 does not overlap it; the word comes to 0x3F00.
  h.deathWord = static_cast<UWord>((31 << 8) | (1 << 13));
  h.collisionSubType = 3;
  h.collisionType = 8;
  h.damageBytes = 144;
  return h;
}

// The hit strength of a round travels in collisionType: 10 for a bullet, 40 for a cannon shell.
ShapeHeader RoundHeader(UByte strength) {
  ShapeHeader h;
  h.size = 1;
  h.halfX = h.halfY = h.halfZ = 1;
  h.collisionType = strength;
  return h;
}

// Returns function statics, so the pointers stay valid after the call. An unknown shape gets the
// default header and never null, which lets Boxes dereference the result unchecked.
const ShapeHeader* ShapeData(ShapeNum shape) {
  static const ShapeHeader aircraft = AircraftHeader();
  static const ShapeHeader bullet = RoundHeader(10);
  static const ShapeHeader cannon = RoundHeader(40);
  static const ShapeHeader empty;
  switch (shape) {
    case kAircraftShape:
      return &aircraft;
    case kBulletShape:
      return &bullet;
    case kCannonShape:
      return &cannon;
    default:
      return &empty;
  }
}

SLong AnimSize(ShapeNum shape) {
  return shape == kAircraftShape ? SLong{aircraft_anim::AIRCRAFT_ANIM_SIZE} : SLong{1};
}

// The aircraft's part boxes in sixteenths of the half extents: centre, half sizes, damage byte.
struct PartBox {
  // A box reaches its half size to both sides of its centre. Along X the left outer wing (-13, 3)
  // covers -16 to -10 and the inner wing (-6, 4) goes on from -10 to -2, where the fuselage box
  // begins.
  SLong cx, cy, cz, hx, hy, hz;
  int damageByte;
};
// Boxes copies the table in this order and stops at the caller's maximum, so with a short array
// the outer wings at the end are the first to be dropped.
constexpr PartBox kParts[] = {
    {0, 8, 2, 1, 6, 3, aircraft_anim::CANOPY},
    {0, 0, 13, 2, 8, 3, aircraft_anim::ENGINELEFT},
    {0, 0, 6, 2, 8, 4, aircraft_anim::FRONT},
    {-1, 8, -14, 1, 8, 2, aircraft_anim::FINLEFT},
    {1, 8, -14, 1, 8, 2, aircraft_anim::FINRIGHT},
    {0, 0, -13, 5, 3, 3, aircraft_anim::TAIL},
    {0, 0, -5, 2, 7, 6, aircraft_anim::Other},
    {-6, 0, 1, 4, 3, 4, aircraft_anim::LEFTWINGIN},
    {6, 0, 1, 4, 3, 4, aircraft_anim::RIGHTWINGIN},
    {-13, 0, 1, 3, 2, 3, aircraft_anim::LEFTWINGOUT},
    {13, 0, 1, 3, 2, 3, aircraft_anim::RIGHTWINGOUT},
};

// Fills the caller's array and returns how many boxes were written; 0 for a null target, a null
// array or no room.
SLong Boxes(item* target, CollisionBox* boxes, SLong max) {
  if (target == nullptr || boxes == nullptr || max <= 0) return 0;
  const ShapeHeader& h = *ShapeData(target->shape);
  // Header extents are in units of 16 cm, so times 16 gives centimetres: the aircraft's halfX of
  // 35 becomes 560.
  const SLong hx = SLong{h.halfX} * 16, hy = SLong{h.halfY} * 16, hz = SLong{h.halfZ} * 16;
  // Any shape other than the aircraft is one box of its full extents, with the damage byte left at
  // its default.
  if (target->shape != kAircraftShape) {
    boxes[0] = CollisionBox{};
    boxes[0].halfX = hx;
    boxes[0].halfY = hy;
    boxes[0].halfZ = hz;
    return 1;
  }
  SLong n = 0;
  for (const PartBox& p : kParts) {
    if (n >= max) break;
    CollisionBox& b = boxes[n++];
    b = CollisionBox{};
    // Multiplying before dividing keeps the sixteenths exact, as each extent is a multiple of 16.
    // The left outer wing's centre is -13 * 560 / 16 = -455 cm and its half width 105 cm, so it
    // ends at the tip, -560 cm.
    b.centre = {p.cx * hx / 16, p.cy * hy / 16, p.cz * hz / 16};
    b.halfX = p.hx * hx / 16;
    b.halfY = p.hy * hy / 16;
    b.halfZ = p.hz * hz / 16;
    b.damageByte = p.damageByte;
  }
  return n;
}

// The damage byte takes the level the hit gives it.
bool UpdateDamage(item*, item*, UByte* damageByte, SLong level, SLong, SLong) {
  if (damageByte == nullptr) return false;
  // The old value is kept because the level replaces the byte and is not added to it; a level of
  // 300 is stored as 255.
  const UByte before = *damageByte;
  *damageByte = static_cast<UByte>(std::clamp<SLong>(level, 0, 255));
  // True only if the stored byte changed: a second hit giving the same level reports false.
  return *damageByte != before;
}

// The guns: rifle-calibre rounds and 20 mm cannon shells, muzzle speed (0.1 mm/s), release
// interval and rate as the weapons table gives them; the muzzle at the aircraft.
UByte* GunLauncher(item* it, SLong n, SLong family, WeaponLauncherInfo& info) {
  // Cleared before the search, so a caller that gets null back finds default values and not those
  // of an earlier gun.
  info = WeaponLauncherInfo{};
  UByte* record = testsupport::LauncherRecordOfFamily(it, n, family);
  if (record == nullptr) return nullptr;
  const UByte type = record[launcher_record::TYPE];
  info.position = it->World;
  if (type == LT_CANNON) {
    // In units of 0.1 mm/s this is 650 m/s; the rifle-calibre rounds below leave at 775 m/s.
    info.velocity = 6500000;
    info.interval = 8;
    info.second = 4;
    info.shape = kCannonShape;
  } else {
    info.velocity = 7750000;
    info.interval = 7;
    info.second = 8;
    info.shape = kBulletShape;
  }
  return record;
}

void InstallShapes() {
  // The present table is read, five entries are replaced and the whole is written back, so the
  // other hooks installed before stay in place.
  Engine3dHooks e = GetEngine3dHooks();
  e.getShapeData = &ShapeData;
  e.shapeAnimSize = &AnimSize;
  e.collisionBoxes = &Boxes;
  e.updateDamageState = &UpdateDamage;
  e.findWeaponLauncher = &GunLauncher;
  SetEngine3dHooks(e);
}

// ---- The environment ----

// The wiring of the game's flight, movement and AI parts (the trial environment's models and
// curves, the models stepped and fuelled by the movement code, the AI's hooks and handlers).
void InstallFightEnvironment() {
  // Comes first because each table below is fetched, changed in part and set again; what this call
  // installs is kept unless an entry is named here.
  trials::InstallTrialEnvironment();
  FlightHooks flight = GetFlightHooks();
  flight.frameStep = FrameStep;
  flight.acmBase = ACMBaseOf;
  flight.initModel = InitModelOf;
  flight.syncFromItem = SyncFromItem;
  flight.applyHitPush = ApplyHitPush;
  flight.selectFuelTanks = SelectFuelTanks;
  SetFlightHooks(flight);
  SimHooks sim = GetSimHooks();
  sim.useFuel = UseFuel;
  sim.crashAircraft = [](AirStruc& aircraft, SLong kind) { SetDeathMovecode(aircraft, kind); };
  SetSimHooks(sim);
  AiHooks ai = GetAiHooks();
  ai::FillAiHooks(ai);
  SetAiHooks(ai);
  ai::InstallMoveCodeHandlers();
  InstallShapes();
}

// The shared generator from a table made from the seed (splitmix64), never all even.
void SeedGenerator(int seed) {
  Math_Lib.ResetForTests();
  // Unsigned arithmetic wraps at 64 bits, so the table depends on the seed alone and a fight can
  // be repeated from its number.
  uint64_t state = 0x9e3779b97f4a7c15ull * static_cast<uint64_t>(seed + 1);
  for (int i = 0; i < MathLib::RND_TABLE_SIZE; ++i) {
    state += 0x9e3779b97f4a7c15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    z ^= z >> 31;
    UWord v = static_cast<UWord>(z);
    // Forcing the first entry odd guarantees one odd word in the table whatever the seed gives.
    if (i == 0) v |= 1;
    Math_Lib.SetRndState(i, v);
  }
}

// Distances are in centimetres: 1524 m high, 2 km between the two opponents, 100 km between pairs.
constexpr SLong kHeightCm = 152400;
constexpr SLong kApartCm = 200000;
constexpr SLong kPairSpacingCm = 10000000;
// The clock counts centiseconds, so it starts at 11 hours and a tick of 4 makes 25 ticks a second.
constexpr SLong kStartClock = 3960000;
constexpr SLong kTickCs = 4;
// Pair n takes this number plus 2n for the Spitfire and the next one for the Bf 109: pair 3 has
// 0x2306 and 0x2307.
constexpr UWord kFirstUid = 0x2300;
constexpr int kRafSide = 1;
constexpr int kLuftwaffeSide = 2;

// One aircraft of a built-in type with its model, as the loader makes an AI aircraft in the
// air: its type record, full tanks, its guns loaded, in the world's sectors, UID table and
// aircraft list.
struct Plane {
  // Declared before the aircraft because members are destroyed in reverse order: the aircraft's
  // classtype points at this record, which must outlive it.
  std::unique_ptr<ComplexPlaneInit> type;
  std::unique_ptr<AirStruc> ac;
};

// Needs ac.Anim allocated, since the gun records and their count are written into it. Every type
// other than the Spitfire gets the Bf 109's load.
void LoadGuns(AirStruc& ac, ReferenceType index) {
  struct Load {
    UByte type;
    UByte weapons;
    SWord rounds;
  };
  // Eight rifle-calibre guns of 300 rounds; two of 1000 and two cannon of 60.
  const std::array<Load, 2> spitfire = {{{LT_BULLET_RAF, 0, 2400}, {0, 0, 0}}};
  const std::array<Load, 2> bf109 = {{{LT_BULLET_LUF, 2, 2000}, {LT_CANNON, 4, 120}}};
  const auto& loads = index == PT_Spitfire1A ? spitfire : bf109;
  int n = 0;
  for (const Load& l : loads) {
    // An entry without rounds only fills up the array; skipping it leaves the Spitfire with one
    // record and the Bf 109 with two.
    if (l.rounds == 0) continue;
    UByte* record = launcher_record::Record(ac, n);
    record[launcher_record::TYPE] = l.type;
    record[launcher_record::WEAPONS] = l.weapons;
    launcher_record::SetWord(record, launcher_record::INITIAL, l.rounds);
    launcher_record::SetWord(record, launcher_record::ROUNDS, l.rounds);
    ++n;
  }
  *ac.Anim.At(aircraft_anim::ANIM_HEAD) = static_cast<UByte>(n);
}

// The steps build on each other: the type comes before the tanks and the model, speed and attitude
// before the velocity components, the animation data before the guns, and the UID before the table
// entry.
Plane MakePlane(ReferenceType index, UWord uid, int side, Coords3D at, Angles hdg, UByte skill,
                WayPoint* home) {
  Plane p;
  p.type = std::make_unique<ComplexPlaneInit>(index);
  p.type->SetDefaults();
  p.type->InitFromBuiltIn(*BuiltInTypeRecords(index), "");
  p.ac = std::make_unique<AirStruc>();
  AirStruc& ac = *p.ac;
  ac.classtype = p.type.get();
  for (int t = 0; t < 4; ++t) {
    ac.fly.fuel_content[static_cast<size_t>(t)] = p.type->FuelTankCap(t) * 1000;
  }
  ac.World = at;
  ac.vel_ = static_cast<SLong>(p.type->Maxvel() * 0.8);
  ac.hdg = hdg;
  ac.pitch = ac.roll = ANGLES_0Deg;
  // Splits vel_ along the heading and pitch, so all three must be set by now.
  ac.CalcVelXYZ();
  ac.shape = kAircraftShape;
  ac.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  LoadGuns(ac, index);
  ac.uniqueID.count = uid;
  ac.SetNationality(side);
  ac.ai.combatskill = skill;
  ac.ai.morale = 100;
  ac.waypoint = home;
  ac.SetMoveCode(AUTO_FOLLOWWP);
  InitModel(*ac.fly.pModel, ac, false);
  // The table keeps the aircraft's address. Returning the Plane moves only the unique_ptr, so the
  // address stays good.
  SetUIDEntry(&ac);
  return p;
}

// Folds the value in byte by byte, lowest first, as FNV-1a does. The result depends on the order
// of the calls, so reordering or adding values in Tick changes every digest.
uint64_t Mix(uint64_t h, int64_t v) {
  for (int i = 0; i < 8; ++i) {
    h ^= static_cast<uint64_t>(v >> (8 * i)) & 0xff;
    h *= 0x100000001b3ull;
  }
  return h;
}

int DamageOf(const AirStruc& ac) {
  int sum = 0;
  // Walks the damage bytes by number, so LEFTWINGOUT must stay the first and Other the last of an
  // unbroken run.
  for (int n = aircraft_anim::LEFTWINGOUT; n <= aircraft_anim::Other; ++n) {
    sum += aircraft_anim::Byte(ac, n);
  }
  return sum;
}

int RoundsOf(const AirStruc& ac) {
  int sum = 0;
  for (int n = 0; n < launcher_record::Count(ac); ++n) {
    const UByte* r = launcher_record::Record(ac, n);
    // A count below zero adds nothing, so it cannot hide rounds left in another gun.
    if (r != nullptr) sum += std::max<int>(launcher_record::Rounds(r), 0);
  }
  return sum;
}

Fighter Snapshot(const AirStruc& ac) {
  return Fighter{ac.World.X,
                 ac.World.Y,
                 ac.World.Z,
                 RoundsOf(ac),
                 DamageOf(ac),
                 static_cast<int>(ac.MoveCode()),
                 static_cast<int>(ac.ai.manoeuvre)};
}

// How an aircraft is out of the fight, None while it fights its foe.
Loss OutOfFight(const AirStruc& ac, const AirStruc& foe) {
  // Tested before death, so an aircraft whose pilot has jumped counts as bailed out even if it is
  // also dead by then.
  if (ac.weap.Ejected()) return Loss::BailedOut;
  SLong code = 0;
  if (ac.Status.deaded != 0 || !IsFlyingState(ac, code)) return Loss::Died;
  const int mc = ac.MoveCode();
  // Both combat movecodes count as fighting, but only with this very foe as target; switching to
  // another aircraft is leaving.
  if ((mc != AUTO_COMBAT && mc != AUTO_PRECOMBAT) || ac.ai.unfriendly != &foe) return Loss::Left;
  return Loss::None;
}

}  // namespace

std::string Describe(const FightResult& r) {
  const char* winner = r.winner == Side::Spitfire ? "Spitfire"
                       : r.winner == Side::Bf109  ? "Bf109"
                                                  : "nobody";
  // Indexed by the Loss value, so the words must keep the order of that enum.
  const char* loss[] = {"none", "died", "bailed out", "left", "both out"};
  char text[320];
  std::snprintf(text, sizeof text,
                "%s wins at %d cs (loser %s); bursts Spitfire %d Bf109 %d, rounds left Spitfire "
                "%d Bf109 %d, hits on Spitfire %d on Bf109 %d, damage Spitfire %d Bf109 %d",
                winner, static_cast<int>(r.tickCs), loss[static_cast<int>(r.loss)],
                r.burstsSpitfire, r.burstsBf109, r.spitfire.rounds, r.bf109.rounds,
                r.hitsOnSpitfire, r.hitsOnBf109, r.spitfire.damage, r.bf109.damage);
  return text;
}

struct FightWorld::Impl {
  FightSpec spec;
  // Made before the constructor body installs any hooks, and declared ahead of the world and the
  // aircraft so that it is destroyed after them.
  SavedHooks saved;
  World world;
  std::vector<std::unique_ptr<WayPoint>> waypoints;
  std::vector<Plane> spitfires, bf109s;
  std::vector<FightResult> results;
  std::vector<bool> done;
  SLong clock = kStartClock;

  // The sink is a plain function without a context argument, so it finds its world through this
  // pointer.
  static Impl*& Current() {
    static Impl* current = nullptr;
    return current;
  }

  // The hits and bursts of the tick, by UID.
  static void Event(const char* kind, UWord uid, SLong a, SLong) {
    Impl* self = Current();
    if (self == nullptr) return;
    const std::string k = kind;
    // Every pair is looked at, decided or not, so these counts go on rising after a pair's outcome
    // while others still fight.
    for (size_t n = 0; n < self->results.size(); ++n) {
      FightResult& r = self->results[n];
      const UWord s = self->spitfires[n].ac->UID(), b = self->bf109s[n].ac->UID();
      if (k == "fire") {
        if (uid == s) ++r.burstsSpitfire;
        if (uid == b) ++r.burstsBf109;
      } else if (k == "hit") {
        // A hit counts only if the other aircraft of the same pair fired it: for pair 0, a hit on
        // 0x2300 needs 0x2301 as the source.
        if (uid == s && a == b) ++r.hitsOnSpitfire;
        if (uid == b && a == s) ++r.hitsOnBf109;
      }
    }
  }

  WayPoint* Waypoint(Coords3D at) {
    // Held by pointer so that the address given to an aircraft survives the vector's growth.
    auto wp = std::make_unique<WayPoint>();
    wp->uniqueID.count = static_cast<UWord>(0x100 + waypoints.size());
    wp->World = at;
    waypoints.push_back(std::move(wp));
    return waypoints.back().get();
  }
};

FightWorld::FightWorld(const FightSpec& spec) : impl_(std::make_unique<Impl>()) {
  Impl& w = *impl_;
  w.spec = spec;
  sim::ResetForTests();
  ai::ResetForTests();
  mobile_lists::ResetForTests();
  InstallFightEnvironment();
  SetFrameTime(kTickCs);
  SetCurrentWorld(&w.world);
  // Seeded before the aircraft are made, so any random draw during the set-up is repeatable as
  // well.
  SeedGenerator(spec.seed);
  Impl::Current() = &w;
  world_events::SetSink(&Impl::Event);

  // Zero or a negative number of pairs still gives one fight, so Result(0) exists.
  const int pairs = std::max(spec.pairs, 1);
  for (int n = 0; n < pairs; ++n) {
    const SLong x = 2000000 + n * kPairSpacingCm;
    const SLong z = 2000000;
    // Each one's way home lies behind it.
    WayPoint* south = w.Waypoint({x, kHeightCm, z - 3000000});
    // 30 km beyond the Bf 109's start, which faces south; the Spitfire's lies as far to the south
    // of its own.
    WayPoint* north = w.Waypoint({x, kHeightCm, z + kApartCm + 3000000});
    const UWord uid = static_cast<UWord>(kFirstUid + 2 * n);
    w.spitfires.push_back(MakePlane(PT_Spitfire1A, uid, kRafSide, {x, kHeightCm, z}, ANGLES_0Deg,
                                    spec.spitfireSkill, south));
    w.bf109s.push_back(MakePlane(PT_Bf109E4, static_cast<UWord>(uid + 1), kLuftwaffeSide,
                                 {x, kHeightCm, z + kApartCm}, ANGLES_180Deg, spec.bf109Skill,
                                 north));
  }
  for (int n = 0; n < pairs; ++n) {
    for (AirStruc* ac : {w.spitfires[static_cast<size_t>(n)].ac.get(),
                         w.bf109s[static_cast<size_t>(n)].ac.get()}) {
      w.world.AddToSector(ac);
      AddToMobileLists(*ac);
    }
  }
  // Engaged on each other as the engagement code engages: the combat step chooses the
  // manoeuvre.
  for (int n = 0; n < pairs; ++n) {
    AirStruc* s = w.spitfires[static_cast<size_t>(n)].ac.get();
    AirStruc* b = w.bf109s[static_cast<size_t>(n)].ac.get();
    ai::SetEngage(s, b, MANOEUVRE_SELECT, 0, 0);
    ai::SetEngage(b, s, MANOEUVRE_SELECT, 0, 0);
  }
  // Until this line the results are empty, so the sink's loop ignores any event raised during the
  // set-up.
  w.results.assign(static_cast<size_t>(pairs), FightResult{});
  w.done.assign(static_cast<size_t>(pairs), false);
  // The FNV offset basis, the starting value that goes with the prime in Mix.
  for (FightResult& r : w.results) r.digest = 0xcbf29ce484222325ull;
}

FightWorld::~FightWorld() {
  Impl& w = *impl_;
  // The sink goes first, so that events raised during the clearing below no longer reach this
  // world.
  world_events::SetSink(nullptr);
  Impl::Current() = nullptr;
  Transient_Manager.KillAllTransients(true);
  transient_manager::ResetForTests();
  for (auto* list : {&w.spitfires, &w.bf109s}) {
    for (Plane& p : *list) {
      AirStruc* ac = p.ac.get();
      // Targets are dropped while all aircraft still exist; none is freed until the clears at the
      // end.
      ai::SetUnfriendly(ac, nullptr);
      w.world.RemoveFromSector(ac, SectorOfItem(ac));
      ClearUIDEntry(ac->UID());
    }
  }
  mobile_lists::ResetForTests();
  ai::ResetForTests();
  sim::ResetForTests();
  SetCurrentWorld(nullptr);
  // The aircraft free their models through the hooks, before the hooks are given back.
  w.spitfires.clear();
  w.bf109s.clear();
}

bool FightWorld::Tick() {
  Impl& w = *impl_;
  // A limit that is no multiple of 4 is overrun by part of a tick: 10 gives three ticks and 12 cs.
  if (elapsed_ >= w.spec.limitCs) return false;
  MoveFrame(w.clock, &w.world);
  Transient_Manager.FlushDeadTransients();
  w.clock += kTickCs;
  elapsed_ += kTickCs;
  bool running = false;
  for (size_t n = 0; n < w.results.size(); ++n) {
    FightResult& r = w.results[n];
    const AirStruc& s = *w.spitfires[n].ac;
    const AirStruc& b = *w.bf109s[n].ac;
    // Taken for decided pairs too, so position, rounds and damage follow the aircraft to the end
    // of the run, while tickCs and the digest stop at the outcome.
    r.spitfire = Snapshot(s);
    r.bf109 = Snapshot(b);
    if (w.done[n]) continue;
    for (const AirStruc* ac : {&s, &b}) {
      for (int64_t v : {int64_t{ac->World.X}, int64_t{ac->World.Y}, int64_t{ac->World.Z},
                        int64_t{ac->hdg}, int64_t{ac->pitch}, int64_t{ac->roll}, int64_t{ac->vel_},
                        int64_t{ac->MoveCode()}, int64_t{ac->ai.manoeuvre}, int64_t{ac->ai.ManStep},
                        int64_t{DamageOf(*ac)}, int64_t{RoundsOf(*ac)}}) {
        r.digest = Mix(r.digest, v);
      }
    }
    Loss ls = OutOfFight(s, b);
    Loss lb = OutOfFight(b, s);
    // The one that went down or bailed out loses; the other breaks off from a dead target in
    // the same tick, which is no loss of its own.
    if (ls == Loss::Left && (lb == Loss::Died || lb == Loss::BailedOut)) ls = Loss::None;
    // At most one of the two corrections can apply, since each needs the other side dead or bailed
    // out. If both merely left, both losses stand.
    if (lb == Loss::Left && (ls == Loss::Died || ls == Loss::BailedOut)) lb = Loss::None;
    if (ls != Loss::None || lb != Loss::None) {
      w.done[n] = true;
      r.tickCs = elapsed_;
      // Both out in the same tick leaves the winner at None.
      if (ls != Loss::None && lb != Loss::None) {
        r.loss = Loss::Both;
      } else {
        r.winner = ls != Loss::None ? Side::Bf109 : Side::Spitfire;
        r.loss = ls != Loss::None ? ls : lb;
      }
      continue;
    }
    // An undecided pair's time follows the clock, so a draw ends up with the time at which the run
    // stopped.
    r.tickCs = elapsed_;
    running = true;
  }
  return running && elapsed_ < w.spec.limitCs;
}

void FightWorld::Run() {
  while (Tick()) {
  }
}

const FightResult& FightWorld::Result(int n) const {
  // The index is not checked; n must lie between 0 and the number of pairs less one, here and in
  // the two accessors below.
  return impl_->results[static_cast<size_t>(n)];
}

AirStruc& FightWorld::Spitfire(int n) {
  return *impl_->spitfires[static_cast<size_t>(n)].ac;
}

AirStruc& FightWorld::Bf109(int n) {
  return *impl_->bf109s[static_cast<size_t>(n)].ac;
}

FightResult RunFight(const FightSpec& spec) {
  FightWorld world(spec);
  world.Run();
  // Returned by value, because the world and its results are destroyed on leaving.
  return world.Result(0);
}

}  // namespace fight
