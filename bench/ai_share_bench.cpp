// The AI's share of the world tick. The world of the world tick's bench (flights of four on
// square routes 20 km apart, the leaders steering for their waypoints, the others keeping
// formation) with 250, 500 or 1,000 aircraft, 128 of them known to the AI. 64 of the known
// aircraft fight: eight flights of Spitfires against eight of Bf 109s, each Spitfire 400 m
// behind a Bf 109, flown by the combat step with their built-in flight models and set up
// afresh every 20 s. 200 anti-aircraft guns of the ground types: 40 round the fight, the rest
// spread over the routes, where the Luftwaffe flights among the aircraft the AI does not know
// wake them.
//
// Each benchmark iteration is one whole world tick (MoveFrame). The AI's hooks and the combat
// movecode are timed where the tick calls them: AITick, CheckCollisions, LiveList::Event and
// every aircraft's combat step less its flight model step (the model step is timed by itself
// inside the combat step and taken off; the two clock readings of each piece fall on the
// share). The iteration's time is that share alone, so the reported time is the mean share of
// a tick. The tick also moves the routes, the transients and the flight models: those are
// outside the share.
//
// Counters: mean_us the mean share; worst_us the worst tick; mean_kept_us and worst_kept_us the
// mean and worst among the ticks during which the thread kept its core and switched how many
// lost it (on a busy machine the worst of all measures the machine); p999_us the tick that
// 999 in 1,000 stay within; each piece's mean and its worst on a tick that kept the core (ai_tick,
// collisions, live_list, combat); fighting and live_guns the aircraft in combat and the guns in the
// live ring on a mean tick, gun_shots the guns' shots while timed.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ai/aa/aa_hooks.h"
#include "ai/aa/aa_live_list.h"
#include "ai/aa/aa_params.h"
#include "ai/hooks/ai_hooks_install.h"
#include "ai/combat/air_combat.h"
#include "ai/decisions/art_int.h"
#include "bench_support.h"
#include "core/tlx_values.h"
#include "flight/flight_model.h"
#include "flight/test_autopilot.h"
#include "route_flying.h"
#include "sim/movement/formation_keeping.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_table.h"
#include "sim/movement/movement_primitives.h"
#include "sim/transients/transient_manager.h"
#include "sim/host/world_tick.h"
#include "support/launcher_stand_in.h"
#include "world/ai_hooks.h"
#include "world/aircraft_helpers.h"
#include "world/builtin_types.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/manoeuvre.h"
#include "world/mobile_lists.h"
#include "world/persons2.h"
#include "world/shape_header.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr SLong kTick = 4;  // centiseconds
constexpr SLong kStartClock = 3960000;
constexpr int kRaf = 1;
constexpr int kLuftwaffe = 2;
constexpr int kFlightSize = 4;

// The routes: flights 20 km apart, 32 to a row, each on a 30 km square from where it starts.
constexpr int kRoutePoints = 4;
constexpr int kFlightsPerRow = 32;
constexpr SLong kFlightSpacing = 2000000;
constexpr SLong kRouteSide = 3000000;
constexpr SLong kRouteHeight = 400000;
// The routes' flights settle into formation before the AI starts.
constexpr int kSettleTicks = 2000;
// The known route flights: the first 16, all RAF (the known Luftwaffe aircraft fight far away,
// so the route flights the AI examines meet no enemy; the fights give the sweep its pairs).
constexpr int kKnownRouteFlights = 16;

// The fight: 32 pairs 1 km apart abreast in two layers 200 m apart, 300 km north of the
// routes' first row, so the guns there shoot at Luftwaffe fighters.
constexpr int kFighting = 64;
constexpr SLong kFightX = 10000000;
constexpr SLong kFightZ = 30000000;
constexpr SLong kFightHeight = 500000;
constexpr SLong kFightSpeed = 1200000;
constexpr int kRestartTicks = 500;
// Ticks run after the AI starts and before the timed ones: the guns wake, the fights start.
constexpr int kWarmUpTicks = 250;

// The guns: a gun's shape is kGunShapeBase + its launcher type; its block holds one launcher
// record of that type.
constexpr int kGuns = 200;
constexpr int kGunsAtFight = 40;
constexpr ShapeNum kGunShapeBase = 1000;
constexpr UWord kFirstGunUid = 0x2B00;
constexpr SLong kGunBlock = 1 + launcher_record::RECORD_SIZE * launcher_record::MAX_RECORDS;
// Round the fight the heavy guns that reach 5 km up; on the routes every ground type.
constexpr UByte kFightGunTypes[] = {114, 115, 116, 112, 113};
constexpr UByte kRouteGunTypes[] = {112, 113, 114, 115, 116, 117};

// ---- The timing of the AI's pieces where the world tick calls them ----

struct Share {
  Clock::duration tick{};  // the share of the tick being run
  Clock::duration aiTick{};
  Clock::duration collisions{};
  Clock::duration liveList{};
  Clock::duration combat{};  // less the model steps
  Clock::duration model{};   // the model steps inside the combat steps of the tick
  bool inCombat = false;
};
Share g_share;
long g_shots = 0;

template <typename F>
void Timed(Clock::duration& piece, F&& run) {
  const auto start = Clock::now();
  run();
  const auto spent = Clock::now() - start;
  piece += spent;
  g_share.tick += spent;
}

void TimedAiTick() {
  Timed(g_share.aiTick, [] { ai::AITick(); });
}
void TimedCheckCollisions() {
  Timed(g_share.collisions, [] { ai::CheckCollisions(); });
}
void TimedLiveListEvent(LiveList* list) {
  Timed(g_share.liveList, [list] { aa::LiveListEvent(list); });
}
void TimedCombat(MobileItem& it, World& world) {
  const auto modelBefore = g_share.model;
  g_share.inCombat = true;
  const auto start = Clock::now();
  air_combat::AirCombat(it, world);
  const auto spent = Clock::now() - start - (g_share.model - modelBefore);
  g_share.inCombat = false;
  g_share.combat += spent;
  g_share.tick += spent;
}
void TimedModelStep(AirStruc& aircraft) {
  if (!g_share.inCombat) {
    FrameStep(aircraft);
    return;
  }
  const auto start = Clock::now();
  FrameStep(aircraft);
  g_share.model += Clock::now() - start;
}

// ---- The guns' shapes and launchers ----

bool IsGunShape(ShapeNum shape) {
  return shape >= kGunShapeBase + AAA_FIRST_TYPE && shape <= kGunShapeBase + AAA_LAST_TYPE;
}
bool IsGun(const item* it) {
  return it != nullptr && it->Status.size != AIRSTRUCSIZE && IsGunShape(it->shape);
}

// The engine hooks the guns' answers were added to; every other shape is theirs.
Engine3dHooks g_engine;

const ShapeHeader* GunShapeData(ShapeNum shape) {
  if (!IsGunShape(shape)) return g_engine.getShapeData(shape);
  static std::array<ShapeHeader, AAA_LAST_TYPE - AAA_FIRST_TYPE + 1> headers;
  ShapeHeader& h = headers[static_cast<size_t>(shape - kGunShapeBase - AAA_FIRST_TYPE)];
  if (h.launchers.empty()) {
    ShapeLauncher l;
    l.LauncherType = static_cast<UByte>(shape - kGunShapeBase);
    h.launchers.push_back(l);
  }
  return &h;
}

SLong GunShapeAnimSize(ShapeNum shape) {
  return IsGunShape(shape) ? kGunBlock : g_engine.shapeAnimSize(shape);
}

// A gun's launcher records with the muzzle at the gun.
UByte* GunLauncher(item* it, SLong n, SLong family, WeaponLauncherInfo& info) {
  if (!IsGun(it)) return g_engine.findWeaponLauncher(it, n, family, info);
  info = WeaponLauncherInfo{};
  UByte* record = testsupport::LauncherRecordOfFamily(it, n, family);
  if (record == nullptr) return nullptr;
  info.position = it->World;
  return record;
}

class Gun : public item {
 public:
  Gun(UWord uid, UByte type, Coords3D at) {
    uniqueID.count = uid;
    World = at;
    shape = static_cast<ShapeNum>(kGunShapeBase + type);
    Anim = AnimDataPtr::Allocate(kGunBlock);
    *Anim.At(0) = 1;
    launcher_record::Record(*this, 0)[launcher_record::TYPE] = type;
  }
};

// ---- The routes ----

using benchsupport::FlyRoute;

std::unique_ptr<ComplexPlaneInit> RouteType() {
  auto type = benchsupport::MakeType(2, 2000, 1500000);
  type->VehicleInitFields::FuelConsumption = 1;
  type->PFields().MaxRollRate = 20000;
  type->PFields().LandingSpeed = 350000;
  type->PFields().MaxRPM = 3000;
  return type;
}

std::unique_ptr<ComplexPlaneInit> BuiltInType(ReferenceType index) {
  auto type = std::make_unique<ComplexPlaneInit>(index);
  type->SetDefaults();
  type->InitFromBuiltIn(*BuiltInTypeRecords(index), "");
  return type;
}

// The trial environment's flight models and curves, with the guns' shapes added to its 3D
// engine hooks, the collision option on, and the guns' shots counted.
bool InstallEnvironment() {
  trials::InstallTrialEnvironment();
  g_engine = GetEngine3dHooks();
  Engine3dHooks engine = g_engine;
  engine.getShapeData = &GunShapeData;
  engine.shapeAnimSize = &GunShapeAnimSize;
  engine.findWeaponLauncher = &GunLauncher;
  SetEngine3dHooks(engine);
  CampaignHooks campaign = GetCampaignHooks();
  campaign.optionBit = [](int bit) { return bit == 7; };  // the AI's collision checks
  SetCampaignHooks(campaign);
  SoundHooks sound;
  sound.playOnce3 = [](SLong, item* it, SLong) { g_shots += IsGun(it) ? 1 : 0; };
  SetSoundHooks(sound);
  SetFrameTime(kTick);
  movecode_table::ResetForTests();
  mobile_lists::ResetForTests();
  world_tick::ResetForTests();
  ai::StartSession();
  return true;
}

class ShareWorld {
 public:
  explicit ShareWorld(int count) {
    MakeFighters();
    MakeRoutes(count - kFighting);
    // The routes settle into formation with the AI's hooks at their defaults.
    SetMoveCodeHandler(AUTO_FOLLOWWP, FlyRoute);
    for (int t = 0; t < kSettleTicks; ++t) Step();
    PlaceGuns();
    StartAi();
    for (int t = 0; t < kWarmUpTicks; ++t) Tick();
  }
  ~ShareWorld() {
    World_Tick.liveList = nullptr;
    GetAiHooks().setLiveList(nullptr);
    GetAiHooks().liveListDelete(list_);
    Persons2::PlayerGhostAC = nullptr;
    Transient_Manager.KillAllTransients(true);
    Transient_Manager.ResetForTests();
    for (auto& g : guns_) ClearUIDEntry(g->UID());
    SetAiHooks(AiHooks{});
    mobile_lists::ResetForTests();
    movecode_table::ResetForTests();
    world_tick::ResetForTests();
    art_int::ResetForTests();
  }
  ShareWorld(const ShareWorld&) = delete;
  ShareWorld& operator=(const ShareWorld&) = delete;

  // One world tick; the fights set up afresh between two ticks when their time is up.
  void Tick() {
    if (++fightTicks_ > kRestartTicks) RestartFights();
    g_share.tick = {};
    g_share.model = {};
    Step();
  }

  size_t Fighting() const {
    size_t n = 0;
    for (AirStruc* a : fighters_) n += a->MoveCode() == AUTO_COMBAT ? 1 : 0;
    return n;
  }
  SLong LiveGuns() const {
    SLong n = 0;
    const ItemBlock* first = list_ != nullptr ? list_->live.current : nullptr;
    for (const ItemBlock* b = first; b != nullptr; b = b->next == first ? nullptr : b->next) {
      for (const item* it : b->slots) n += it != nullptr ? 1 : 0;
    }
    return n;
  }

 private:
  void Step() {
    MoveFrame(clock_, &world_.world());
    clock_ += kTick;
  }

  // Eight flights of each side in pairs: aircraft 2k a Spitfire on aircraft 2k + 1, a Bf 109;
  // the flights of four of one side are aircraft 8f + s, 8f + s + 2, ... (s the side's
  // parity). Each has the fight's square route too, for when the combat step sends it back.
  void MakeFighters() {
    WayPoint* route = MakeRoute(kFightX - 2000000, kFightHeight, kFightZ - 2000000);
    for (int i = 0; i < kFighting; ++i) {
      const bool raf = i % 2 == 0;
      AirStruc& a =
          world_.AddCombatant(raf ? spitfire_.get() : bf109_.get(), i, raf ? kRaf : kLuftwaffe);
      a.fly.pModel->StepCount = a.uniqueID.count;
      a.waypoint = route;
      fighters_.push_back(&a);
    }
    for (int i = 0; i < kFighting; ++i) {
      const int m = (i / 2) % kFlightSize;
      if (m == 0) continue;
      AirStruc& a = *fighters_[static_cast<size_t>(i)];
      AirStruc& lead = *fighters_[static_cast<size_t>(i - 2 * m)];
      fighters_[static_cast<size_t>(i - 2)]->follower = &a;
      a.leader = &lead;
      a.formation = static_cast<UByte>(m << 4);
    }
  }

  WayPoint* MakeRoute(SLong x, SLong y, SLong z) {
    static constexpr SLong kCorners[kRoutePoints][2] = {
        {0, kRouteSide}, {kRouteSide, kRouteSide}, {kRouteSide, 0}, {0, 0}};
    WayPoint* route[kRoutePoints];
    for (int p = 0; p < kRoutePoints; ++p) {
      auto& wp = waypoints_.emplace_back(std::make_unique<WayPoint>());
      wp->World = {x + kCorners[p][0], y, z + kCorners[p][1]};
      wp->wpspeed = 1100000;
      route[p] = wp.get();
    }
    for (int p = 0; p < kRoutePoints; ++p) route[p]->nextwp = route[(p + 1) % kRoutePoints];
    return route[0];
  }

  // The route flights as the world tick's bench lays them out. The first ones are known to
  // the AI and RAF; after them the sides alternate by flight.
  void MakeRoutes(int count) {
    const int flights = (count + kFlightSize - 1) / kFlightSize;
    int made = 0;
    for (int f = 0; f < flights; ++f) {
      const SLong x = (f % kFlightsPerRow) * kFlightSpacing;
      const SLong z = (f / kFlightsPerRow) * kFlightSpacing;
      WayPoint* route = MakeRoute(x, kRouteHeight, z);
      const bool known = f < kKnownRouteFlights;
      const int side = known || f % 2 == 0 ? kRaf : kLuftwaffe;
      AirStruc* leader = nullptr;
      for (int m = 0; m < kFlightSize && made < count; ++m, ++made) {
        AirStruc& a = world_.AddAircraft(routeType_.get(), kFighting + made, side, known);
        a.fly.pModel = new Model;
        a.fly.pModel->StepCount = a.uniqueID.count;
        a.fly.fuel_content = {300000, 0, 0, 0};
        a.fly.use_this_tank = {1, 0, 0, 0};
        a.waypoint = route;
        a.World = {x - 5000 * m, kRouteHeight, z - 5000 * m};
        a.vel_ = 1000000;
        a.CalcVelXYZ();
        a.SetMoveCode(AUTO_FOLLOWWP);
        if (leader != nullptr) {
          a.leader = leader;
          a.fly.leadflight = leader;
          a.formation = static_cast<UByte>(m << 4);
        }
        leader = leader != nullptr ? leader : &a;
        Enter(a);
      }
    }
  }

  void Enter(AirStruc& a) {
    world_.world().AddToSector(&a);
    a.nextmobile = MobileItem::ACList;
    MobileItem::ACList = &a;
  }

  // 40 heavy guns on a 2 km by 3 km grid round the fight; the rest on a 32 km by 20 km grid
  // over the routes, each in the square of a route.
  void PlaceGuns() {
    for (int g = 0; g < kGuns; ++g) {
      Coords3D at{};
      UByte type = 0;
      if (g < kGunsAtFight) {
        at = {kFightX - 100000 + (g % 8) * 250000, 0, kFightZ - 600000 + (g / 8) * 300000};
        type = kFightGunTypes[static_cast<size_t>(g) % std::size(kFightGunTypes)];
      } else {
        const int k = g - kGunsAtFight;
        at = {1500000 + (k % 20) * 3200000, 0, 1500000 + (k / 20) * kFlightSpacing};
        type = kRouteGunTypes[static_cast<size_t>(k) % std::size(kRouteGunTypes)];
      }
      auto& gun =
          guns_.emplace_back(std::make_unique<Gun>(static_cast<UWord>(kFirstGunUid + g), type, at));
      SetUIDEntry(gun.get());
      world_.world().AddToSector(gun.get());
    }
  }

  // The AI's hooks and combat movecode with the timing round them, the player in the first
  // Spitfire, the fights set up and the live list made and settled as an instance's start
  // does.
  void StartAi() {
    AiHooks hooks;
    ai::FillAiHooks(hooks);
    hooks.aiTick = &TimedAiTick;
    hooks.checkCollisions = &TimedCheckCollisions;
    hooks.liveListEvent = &TimedLiveListEvent;
    SetAiHooks(hooks);
    ai::InstallMoveCodeHandlers();
    SetMoveCodeHandler(AUTO_COMBAT, &TimedCombat);
    FlightHooks flight = GetFlightHooks();
    flight.frameStep = &TimedModelStep;
    SetFlightHooks(flight);
    TLX_Values.Collision_Detection_And_Avoidance = true;

    Persons2::PlayerGhostAC = fighters_.front();
    RestartFights();
    for (AirStruc* a : fighters_) Enter(*a);

    list_ = hooks.liveListNew(&world_.world());
    hooks.setLiveList(list_);
    World_Tick.liveList = list_;
    World_Tick.frameClock = clock_;
    hooks.instanceStart();
    for (int i = 0; i < 160; ++i) hooks.sleepListEvent(list_);
  }

  // Each Spitfire 400 m behind its Bf 109 and 50 m off its track, both on one of three
  // headings at 120 m/s, tanks full, the models started afresh, the manoeuvre to be chosen.
  void RestartFights() {
    World& world = world_.world();
    for (size_t i = 0; i < fighters_.size(); ++i) {
      AirStruc& a = *fighters_[i];
      const bool entered = a.nextmobile != nullptr || MobileItem::ACList == &a;
      if (entered) world.RemoveFromSector(&a, SectorOfItem(&a));
      const SLong pair = static_cast<SLong>(i / 2);
      const SLong second = static_cast<SLong>(i % 2);
      a.World = {kFightX + (pair % 16) * 100000 + second * 5000, kFightHeight + (pair / 16) * 20000,
                 kFightZ + second * 40000};
      a.hdg = ANGLES((pair % 3) * 2000);
      a.pitch = a.roll = ANGLES_0Deg;
      a.vel_ = kFightSpeed;
      a.CalcVelXYZ();
      for (int t = 0; t < 4; ++t) {
        a.fly.fuel_content[static_cast<size_t>(t)] = a.classtype->FuelTankCap(t) * 1000;
      }
      a.SetMoveCode(AUTO_COMBAT);
      InitModel(*a.fly.pModel, a, false);
      AirStruc& foe = *fighters_[i ^ 1];
      a.ai.unfriendly = &foe;
      a.ai.attacker = &foe;
      a.ai.manoeuvre = MANOEUVRE_SELECT;
      a.ai.ManStep = 0;
      a.manoeuvretime = 0;
      a.stores.countdown = 0;
      if (entered) world.AddToSector(&a);
    }
    fightTicks_ = 0;
  }

  bool installed_ = InstallEnvironment();
  std::unique_ptr<ComplexPlaneInit> spitfire_ = BuiltInType(PT_Spitfire1A);
  std::unique_ptr<ComplexPlaneInit> bf109_ = BuiltInType(PT_Bf109E4);
  std::unique_ptr<ComplexPlaneInit> routeType_ = RouteType();
  benchsupport::CombatWorld world_;
  std::vector<std::unique_ptr<WayPoint>> waypoints_;
  std::vector<std::unique_ptr<Gun>> guns_;
  std::vector<AirStruc*> fighters_;
  LiveList* list_ = nullptr;
  SLong clock_ = kStartClock;
  int fightTicks_ = 0;
};

double Us(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

// The context switches of this thread so far: a tick during which the thread lost its core
// measures the machine, not the AI.
long ContextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

// A piece's time over the timed ticks: its sum, and its worst tick among those that kept the
// core throughout.
struct Piece {
  Clock::duration total{};
  Clock::duration totalKept{};
  Clock::duration worstKept{};
  void Add(Clock::duration d, bool keptCore) {
    total += d;
    if (!keptCore) return;
    totalKept += d;
    worstKept = std::max(worstKept, d);
  }
};

void BM_AiShareOfTick(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  ShareWorld world(count);
  g_shots = 0;
  Piece share, aiTick, collisions, liveList, combat;
  Clock::duration worst{};
  std::vector<Clock::duration> ticks;
  long switched = 0;
  double fighting = 0;
  double liveGuns = 0;
  for (auto _ : state) {
    const Share before = g_share;
    const long switches = ContextSwitches();
    world.Tick();
    const bool keptCore = ContextSwitches() == switches;
    switched += keptCore ? 0 : 1;
    share.Add(g_share.tick, keptCore);
    worst = std::max(worst, g_share.tick);
    ticks.push_back(g_share.tick);
    aiTick.Add(g_share.aiTick - before.aiTick, keptCore);
    collisions.Add(g_share.collisions - before.collisions, keptCore);
    liveList.Add(g_share.liveList - before.liveList, keptCore);
    combat.Add(g_share.combat - before.combat, keptCore);
    state.SetIterationTime(std::chrono::duration<double>(g_share.tick).count());
    fighting += static_cast<double>(world.Fighting());
    liveGuns += static_cast<double>(world.LiveGuns());
  }
  if (ticks.empty()) return;
  const double n = static_cast<double>(ticks.size());
  std::sort(ticks.begin(), ticks.end());
  state.SetComplexityN(count);
  state.counters["mean_us"] = Us(share.total) / n;
  // The worst tick, the worst that kept the core, how many lost it, and the tick that 999 in
  // 1,000 stay within.
  state.counters["worst_us"] = Us(worst);
  state.counters["worst_kept_us"] = Us(share.worstKept);
  const double kept = n - static_cast<double>(switched);
  state.counters["mean_kept_us"] = kept > 0 ? Us(share.totalKept) / kept : 0.0;
  state.counters["switched"] = static_cast<double>(switched);
  state.counters["p999_us"] = Us(ticks[ticks.size() * 999 / 1000]);
  const std::pair<const char*, const Piece*> pieces[] = {{"ai_tick", &aiTick},
                                                         {"collisions", &collisions},
                                                         {"live_list", &liveList},
                                                         {"combat", &combat}};
  for (const auto& [name, piece] : pieces) {
    state.counters[std::string(name) + "_us"] = Us(piece->total) / n;
    state.counters[std::string(name) + "_worst_us"] = Us(piece->worstKept);
  }
  state.counters["fighting"] = fighting / n;
  state.counters["live_guns"] = liveGuns / n;
  state.counters["gun_shots"] = static_cast<double>(g_shots);
}
BENCHMARK(BM_AiShareOfTick)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace
