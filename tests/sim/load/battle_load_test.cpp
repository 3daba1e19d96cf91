// The 3D loader on a damaged sample tree: the tree written by the sample writers is copied into a
// folder of the test's own, one of its battlefields is damaged (removed, cut short, a value
// changed), and a quick mission is loaded as the program loads it (the battlefield sequence over
// the tree's files, with the tree's types). A damaged battlefield never leaves a waiting reference
// where the flight model reads, never places an item off the map, fails the load for aircraft
// without a type, and leaves nothing the end of the session would not free.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/settings_file.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "sample_missions.h"
#include "sample_tree.h"
#include "sim/weapons/collisions.h"
#include "sim/movement/movecode.h"
#include "sim/load/persons3.h"
#include "support/bf_world_loader.h"
#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"
#include "world/bf_codes.h"
#include "world/bf_level_writer.h"
#include "world/bf_stream.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/frontend_hooks.h"
#include "world/info_records.h"
#include "world/item_air_struc.h"
#include "world/mobile_lists.h"
#include "world/quick_missions.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/vehicle_types.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace fs = std::filesystem;

namespace {

constexpr SLong kMapExtent = 0x4000000;

// What the flight model's set-up saw: aircraft set up, and those whose home base was the mark of
// a reference still waiting.
int g_modelsSetUp = 0;
int g_waitingHomesSeen = 0;

// The aircraft of a quick-mission flight entry, as the quick-mission screen counts them.
SLong AircraftOf(const QuickFlightEntry& e) {
  const VehicleInit* type = Vehicle_Manager.TypeAt(e.type);
  if (type == nullptr || !type->IsComplexPlane()) return 0;
  return e.count * static_cast<const SimplePlaneInit*>(type)->NumACinFlight();
}

// The offsets of a 32-bit value written as a constant (BF_INT and four bytes), optionally right
// after a code.
std::vector<size_t> ValueOffsets(const std::vector<UByte>& bytes, SLong value, int code = -1) {
  std::vector<UByte> token;
  if (code >= 0) token.push_back(static_cast<UByte>(code));
  token.push_back(BF_INT);
  for (int i = 0; i < 4; ++i) {
    token.push_back(static_cast<UByte>(static_cast<ULong>(value) >> (8 * i)));
  }
  std::vector<size_t> out;
  for (auto at = bytes.begin();
       (at = std::search(at, bytes.end(), token.begin(), token.end())) != bytes.end(); ++at) {
    out.push_back(static_cast<size_t>(at - bytes.begin()) + token.size() - 4);
  }
  return out;
}

std::vector<UByte> ReadBytes(const fs::path& file) {
  const std::string text = testsupport::ReadFile(file);
  return std::vector<UByte>(text.begin(), text.end());
}

void WriteBytes(const fs::path& file, const std::vector<UByte>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The 32-bit constant at the first place the file writes it (after the code, when given)
// becomes another value; false when the file holds no such constant.
bool ChangeValue(const fs::path& file, SLong from, SLong to, int code = -1) {
  std::vector<UByte> bytes = ReadBytes(file);
  const std::vector<size_t> at = ValueOffsets(bytes, from, code);
  if (at.empty()) return false;
  for (int i = 0; i < 4; ++i) {
    bytes[at[0] + static_cast<size_t>(i)] = static_cast<UByte>(static_cast<ULong>(to) >> (8 * i));
  }
  WriteBytes(file, bytes);
  return true;
}

// The sample tree as the sample writers write it, once for the whole program (a write costs far
// more than a copy); each test damages a copy of its own.
struct SoundTreeCopy {
  fs::path path;
  mkdata::TreeResult written;
};
const SoundTreeCopy& SoundTree() {
  static const testsupport::TempFolder folder{"zv_battle_load_sound"};
  static const SoundTreeCopy tree = [] {
    const fs::path at = fs::path(folder.path()) / "data";
    return SoundTreeCopy{at, mkdata::WriteSampleTree(at.string())};
  }();
  return tree;
}

class BattleLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ui::Headless().SetEcho(false);
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    platform::os::SetInstallRoot(scratch_.string());
    SetSettingsFolder(scratch_.string());
    const SoundTreeCopy& sound = SoundTree();
    ASSERT_TRUE(sound.written.ok) << sound.written.error;
    std::error_code copied;
    fs::copy(sound.path, tree_, fs::copy_options::recursive, copied);
    ASSERT_FALSE(copied) << copied.message();
    g_modelsSetUp = 0;
    g_waitingHomesSeen = 0;
  }
  void TearDown() override {
    // The end of the session, as the instance ends it: the routes, the world's items, the
    // player's ghost.
    loader_.reset();
    Persons3 closing(&world_, nullptr);
    closing.WriteBackAndFinish();
    ClearWorld(world_);
    delete Persons2::PlayerGhostAC;
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    SetCurrentWorld(nullptr);
    // The globals point into this fixture, which goes next.
    global_vars::ResetForTests();
    File_Man.SetMemoryQuery(nullptr);
  }

  fs::path Battlefield(const char* name) const { return tree_ / "bfields" / name; }
  // Quick mission n loaded as the program loads it: the services on the tree, its types, the
  // mission's record, then the battlefield sequence (the common battlefield, the mission's own).
  void LoadMission(int n) {
    platform::os::SetDataRoot(tree_.string());
    // The battlefield globals, unset as at start-up, in words of the test's.
    testsupport::ResetBattlefieldWorld(globals_);
    File_Man.setup();
    Vehicle_Manager.LoadVehicleTypes(tree_.string());
    ASSERT_TRUE(LoadQuickMissions());
    ASSERT_TRUE(ReadQuickMission(CurrentQuickMission, n - 1));
    FrontendHooks front = GetFrontendHooks();
    front.gameMode = [] { return SLong{2}; };
    front.currentQuickMission = []() -> const UByte* { return CurrentQuickMission.bytes.data(); };
    SetFrontendHooks(front);
    CampaignHooks campaign = GetCampaignHooks();
    campaign.playerFlight = [] {
      const QuickMissionRecord& r = CurrentQuickMission;
      const int side = r.Byte(QuickMissionRecord::kPlayerSide) == 0 ? 1 : 0;
      const QuickFlightEntry e = r.Flight(side, 0, 0);
      return PlayerFlightValues{e.type, std::max<SLong>(AircraftOf(e) - 1, 0)};
    };
    SetCampaignHooks(campaign);
    FlightHooks flight = GetFlightHooks();
    flight.initModel = [](AirStruc& aircraft, bool) {
      ++g_modelsSetUp;
      if (aircraft.ai.homebase == Persons2::PendingRef()) ++g_waitingHomesSeen;
    };
    SetFlightHooks(flight);
    SetCurrentWorld(&world_);
    loader_ = std::make_unique<Persons3>(&world_, nullptr);
    loader_->LoadBattlefields(&world_);
  }

  static std::vector<const AirStruc*> AllAircraft() {
    std::vector<const AirStruc*> out;
    for (const MobileItem* list : {MobileItem::ACList, MobileItem::SAGList}) {
      for (const MobileItem* m = list; m != nullptr; m = m->nextmobile) {
        out.push_back(static_cast<const AirStruc*>(m));
      }
    }
    return out;
  }
  static bool Mentions(const std::string& text) {
    return _Error.CollectedText().find(text) != std::string::npos;
  }

  // Everything the load made is where the end of the session frees it: every item of the UID
  // table other than a waypoint in a world sector, every waypoint on a route the world keeps.
  void ExpectTheSessionEndFreesAll() {
    std::unordered_set<const item*> inWorld;
    SLong sector = -1;
    item* at = nullptr;
    while (world_.NextWorldItem(sector, at)) inWorld.insert(at);
    std::unordered_set<const item*> onRoutes;
    const std::vector<UWord> routes = world_.TakeRoutes();
    for (UWord first : routes) {
      for (const item* w = ItemFromUID(first);
           w != nullptr && w->Status.size == WAYPOINTSIZE && onRoutes.insert(w).second;
           w = static_cast<const WayPoint*>(w)->nextwp) {
      }
      world_.NoteRoute(first);
    }
    int made = 0;
    for (int uid = 1; uid < UID_TABLE_SIZE; ++uid) {
      const item* it = ItemFromUID(static_cast<UniqueID>(uid));
      if (it == nullptr) continue;
      ++made;
      if (it->Status.size == WAYPOINTSIZE) {
        EXPECT_EQ(onRoutes.count(it), 1u) << "waypoint " << std::hex << uid << " on no kept route";
      } else {
        EXPECT_EQ(inWorld.count(it), 1u) << "item " << std::hex << uid << " in no sector";
      }
    }
    EXPECT_GT(made, 0);
  }

  testsupport::TempFolder folder_{"zv_battle_load"};
  fs::path tree_ = fs::path(folder_.path()) / "data";
  fs::path scratch_ = [this] {
    fs::create_directories(fs::path(folder_.path()) / "scratch");
    return fs::path(folder_.path()) / "scratch";
  }();
  std::array<SLong, GLOBAL_VAR_COUNT - 1> globals_{};
  World world_;
  std::unique_ptr<Persons3> loader_;
};

TEST_F(BattleLoadTest, TheSoundTreeLoadsEveryAircraftWithItsHomeBaseAndNoWord) {
  LoadMission(1);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_FALSE(Mentions("BF8A")) << _Error.CollectedText();
  ASSERT_GT(g_modelsSetUp, 0);
  EXPECT_EQ(g_waitingHomesSeen, 0);
  const item* northfold = ItemFromUID(mkdata::kRafAirfield);
  ASSERT_NE(northfold, nullptr);
  const item* spitfire = ItemFromUID(mkdata::kRafLeader);
  ASSERT_NE(spitfire, nullptr);
  EXPECT_EQ(static_cast<const AirStruc*>(spitfire)->HomeBase(), northfold);
  ExpectTheSessionEndFreesAll();
}

// ---- Home bases ----

struct HomeDamage {
  const char* what;
  // Damages the common battlefield of the tree; false when it could not.
  bool (*damage)(const fs::path& common);
};

class HomeBaseDamageTest : public BattleLoadTest,
                           public ::testing::WithParamInterface<HomeDamage> {};

TEST_P(HomeBaseDamageTest, AnAirfieldThatNeverComesIsNoHomeBaseAndIsReported) {
  ASSERT_TRUE(GetParam().damage(Battlefield("BF8A05.BF")));
  LoadMission(1);
  // The flight model was set up while the home base was still awaited: it saw none.
  ASSERT_GT(g_modelsSetUp, 0);
  EXPECT_EQ(g_waitingHomesSeen, 0);
  const item* northfold = ItemFromUID(mkdata::kRafAirfield);
  for (const AirStruc* ac : AllAircraft()) {
    EXPECT_NE(ac->ai.homebase, Persons2::PendingRef()) << std::hex << ac->UID();
  }
  if (northfold == nullptr) {
    // The mission's battlefield named it: the warning says which file.
    EXPECT_TRUE(Mentions("BF8A10.BF: home base 3970 was never loaded")) << _Error.CollectedText();
  }
  ExpectTheSessionEndFreesAll();
}

INSTANTIATE_TEST_SUITE_P(
    Damages, HomeBaseDamageTest,
    ::testing::Values(HomeDamage{"Removed",
                                 [](const fs::path& common) { return fs::remove(common); }},
                      HomeDamage{"CutInHalf",
                                 [](const fs::path& common) {
                                   fs::resize_file(common, fs::file_size(common) / 2);
                                   return true;
                                 }},
                      HomeDamage{"Emptied",
                                 [](const fs::path& common) {
                                   fs::resize_file(common, 0);
                                   return true;
                                 }},
                      HomeDamage{"AirfieldRenumbered",
                                 [](const fs::path& common) {
                                   return ChangeValue(common, mkdata::kRafAirfield,
                                                      mkdata::kRafAirfield + 7);
                                 }}),
    [](const ::testing::TestParamInfo<HomeDamage>& info) { return std::string(info.param.what); });

// ---- Positions ----

TEST_F(BattleLoadTest, ARunwayMarkerOffTheMapIsLeftOutWithAWarning) {
  // One bit of the end marker's Z: 2^31 below the runway, where a distance to it overflows.
  const SLong z = mkdata::kRafAirfieldZ + mkdata::kRunwayHalf;
  ASSERT_TRUE(ChangeValue(Battlefield("BF8A05.BF"), z,
                          static_cast<SLong>(static_cast<ULong>(z) ^ 0x80000000u)));
  LoadMission(1);
  EXPECT_EQ(ItemFromUID(mkdata::kRafRunwayEnd), nullptr);
  EXPECT_TRUE(Mentions("BF8A05.BF: item outside the map left out: 3b80")) << _Error.CollectedText();
  // The rest of the battle is there, on the map.
  EXPECT_NE(ItemFromUID(mkdata::kRafRunwayStart), nullptr);
  EXPECT_NE(ItemFromUID(mkdata::kRafLeader), nullptr);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  SLong sector = -1;
  item* at = nullptr;
  while (world_.NextWorldItem(sector, at)) {
    EXPECT_TRUE(at->World.X >= 0 && at->World.X <= kMapExtent && at->World.Z >= 0 &&
                at->World.Z <= kMapExtent)
        << std::hex << at->UID();
  }
  ExpectTheSessionEndFreesAll();
}

// A value of quick mission 1's battlefield with its top bit flipped: 2^31 away, off the map.
struct FarValue {
  const char* name;
  SLong value;
  const char* warning;
};

class FarPositionTest : public BattleLoadTest, public ::testing::WithParamInterface<FarValue> {};

TEST_P(FarPositionTest, IsBroughtToTheMapsEdgeWithAWarning) {
  const FarValue& far = GetParam();
  ASSERT_TRUE(ChangeValue(Battlefield("BF8A10.BF"), far.value,
                          static_cast<SLong>(static_cast<ULong>(far.value) ^ 0x80000000u)));
  LoadMission(1);
  EXPECT_TRUE(Mentions(far.warning)) << _Error.CollectedText();
  EXPECT_NE(ItemFromUID(mkdata::kLwLeader), nullptr);
  SLong sector = -1;
  item* at = nullptr;
  while (world_.NextWorldItem(sector, at)) {
    EXPECT_TRUE(at->World.X >= 0 && at->World.X <= kMapExtent && at->World.Z >= 0 &&
                at->World.Z <= kMapExtent)
        << std::hex << at->UID();
  }
  for (int uid = 1; uid < UID_TABLE_SIZE; ++uid) {
    const item* it = ItemFromUID(static_cast<UniqueID>(uid));
    if (it == nullptr || it->Status.size != WAYPOINTSIZE) continue;
    const auto* wp = static_cast<const WayPoint*>(it);
    EXPECT_TRUE(std::llabs(wp->World.X) <= kMapExtent && std::llabs(wp->World.Z) <= kMapExtent)
        << std::hex << uid;
  }
  ExpectTheSessionEndFreesAll();
}

INSTANTIATE_TEST_SUITE_P(
    Values, FarPositionTest,
    ::testing::Values(
        // The Spitfires' meeting waypoint (Z).
        FarValue{"Waypoint", mkdata::kMeetZ,
                 "BF8A10.BF: waypoint outside the map brought to its edge"},
        // The Bf 109 leader's starting place (Z).
        FarValue{"Aircraft", mkdata::kBf109StartZ,
                 "BF8A10.BF: position outside the map brought to its edge: 1320"}),
    [](const ::testing::TestParamInfo<FarValue>& info) { return std::string(info.param.name); });

// ---- Types ----

TEST_F(BattleLoadTest, AnAirGroupOfATypeNotLoadedFailsTheLoadNamingFileAndType) {
  // The Spitfires' group names a type the tree does not have.
  ASSERT_TRUE(ChangeValue(Battlefield("BF8A10.BF"), PT_Spitfire1A, 60, BF_TYPE));
  LoadMission(1);
  EXPECT_TRUE(_Error.FatalFlag());
  EXPECT_TRUE(Mentions("BF8A10.BF: air group of aircraft type 60, which is not loaded"))
      << _Error.CollectedText();
  for (const AirStruc* ac : AllAircraft())
    EXPECT_NE(ac->classtype, nullptr) << std::hex << ac->UID();
  EXPECT_EQ(ItemFromUID(mkdata::kRafLeader), nullptr);
  // The Bf 109s that follow in the file are made as before.
  EXPECT_NE(ItemFromUID(mkdata::kLwLeader), nullptr);
  ExpectTheSessionEndFreesAll();
}

TEST_F(BattleLoadTest, AGroundGroupOfATypeNotLoadedIsToldAndTheLoadGoesOn) {
  // The airfield's lorries name a type the tree does not have.
  ASSERT_TRUE(ChangeValue(Battlefield("BF8A10.BF"), PT_Truck, 60, BF_TYPE));
  LoadMission(1);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_TRUE(Mentions("BF8A10.BF: ground group of vehicle type 60, which is not loaded"))
      << _Error.CollectedText();
  // The aircraft are made as before.
  EXPECT_NE(ItemFromUID(mkdata::kRafLeader), nullptr);
  EXPECT_NE(ItemFromUID(mkdata::kLwLeader), nullptr);
  ExpectTheSessionEndFreesAll();
}

// ---- What a failed load made ----

// Bits of a mission's battlefield flipped so that its reading fails part-way, after it made
// aircraft that wait for a place no file gives.
struct DamagedMission {
  const char* name;
  int mission;
  size_t offset;
  UByte bits;
};

class FailedLoadTest : public BattleLoadTest,
                       public ::testing::WithParamInterface<DamagedMission> {};

TEST_P(FailedLoadTest, EverythingTheLoadMadeIsFreedAtTheEnd) {
  const DamagedMission& d = GetParam();
  const char* file = d.mission == 1 ? "BF8A10.BF" : d.mission == 2 ? "BF8A11.BF" : "BF8A13.BF";
  std::vector<UByte> bytes = ReadBytes(Battlefield(file));
  ASSERT_LT(d.offset, bytes.size());
  bytes[d.offset] ^= d.bits;
  WriteBytes(Battlefield(file), bytes);
  LoadMission(d.mission);
  EXPECT_TRUE(_Error.FatalFlag());
  ExpectTheSessionEndFreesAll();
}

INSTANTIATE_TEST_SUITE_P(Flips, FailedLoadTest,
                         ::testing::Values(DamagedMission{"Mission1At49", 1, 49, 8},
                                           DamagedMission{"Mission1At275", 1, 275, 2},
                                           DamagedMission{"Mission2At188", 2, 188, 32},
                                           DamagedMission{"Mission3At107", 3, 107, 2}),
                         [](const ::testing::TestParamInfo<DamagedMission>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(BattleLoadTest, AircraftWaitingForAPlaceNoFileGivesAreKeptForTheSessionsEnd) {
  // Mission 1's own battlefield holds one flight whose place is taken from an item that no file
  // brings, with a route of its own: its aircraft and waypoints are made, but never placed.
  constexpr UniqueID kNowhere = mkdata::kRafAirfield + 0x40;
  InfoAirGrp group(0);
  group.uid.SetValue(mkdata::kRafLeader);
  group.nationality.SetValue(1);
  group.type.SetValue(PT_Spitfire1A);
  group.count.SetValue(3);
  group.movecode.SetValue(AUTO_FOLLOWWP);
  group.homebase.SetValue(mkdata::kRafAirfield);
  group.position.MakeUIDPosition(kNowhere);
  std::vector<InfoWaypoint> route;
  for (UniqueID uid : {UniqueID{0x0110}, UniqueID{0x0111}}) {
    InfoWaypoint& wp = route.emplace_back(0);
    wp.uid.SetValue(uid);
    wp.position = mkdata::At(mkdata::kMeetX, 80000, mkdata::kMeetZ + 1000 * (uid & 1));
  }
  BfList top;
  bfwriter::AirGroup(top, group, route);
  BOStream stream;
  ASSERT_TRUE(bfwriter::Battlefield(stream, "Waiting", top));
  WriteBytes(Battlefield("BF8A10.BF"), stream.Bytes());

  LoadMission(1);
  ASSERT_NE(ItemFromUID(mkdata::kRafLeader), nullptr);
  EXPECT_TRUE(Mentions("BF8A10.BF: 1310 could not be placed")) << _Error.CollectedText();
  for (const AirStruc* ac : AllAircraft()) {
    EXPECT_FALSE(Persons2::IsPositionPending(*ac)) << std::hex << ac->UID();
  }
  // The session's end frees them: the leak checker sees what it does not.
  ExpectTheSessionEndFreesAll();
}

}  // namespace
