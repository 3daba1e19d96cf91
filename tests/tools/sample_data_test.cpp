// The sample data tree as the test run shares it: written once by zarvenhold-mkdata into the
// build folder (the ctest fixture names it in ZV_SAMPLE_DATA) and only read here. Run by hand
// without it, the tests write a tree of their own first.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "core/file_block.h"
#include "core/file_man.h"
#include "core/settings_file.h"
#include "core/texture_open.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "render/image_files.h"
#include "render/image_map_table.h"
#include "render/lib3d_records.h"
#include "render/texture_files.h"
#include "views/overlay.h"
#include "views/overlay_state.h"
#include "sample_missions.h"
#include "sample_textures.h"
#include "sample_tree.h"
#include "support/bf_world_loader.h"
#include "support/plenty_of_memory.h"
#include "platform/audio/fake_device.h"
#include "sound/sound_engine.h"
#include "support/temp_folder.h"
#include "core/math_lib.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/engine3d_hooks_install.h"
#include "engine3d/shape_interp.h"
#include "engine3d/shape_table.h"
#include "support/recording_lib3d.h"
#include "support/shape_draw.h"
#include "flight/builtin_models/builtin_models.h"
#include "flight/curve.h"
#include "flight/curves_file.h"
#include "flight/flight_model.h"
#include "flight/model_generator.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"
#include "world/global_vars.h"
#include "world/item_anim_data.h"
#include "world/world_hooks.h"
#include "world/info_records.h"
#include "world/persons2.h"
#include "world/plane_type_flags.h"
#include "world/quick_missions.h"
#include "world/unique_id.h"
#include "world/vehicle_manager.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"
#include "campaign/campaign.h"
#include "render/lib3d_hooks.h"
#include "render/multi_skin.h"
#include "render/render_hooks.h"
#include "render/texture_info_table.h"
#include "sample_skins.h"

namespace fs = std::filesystem;

namespace {

using testsupport::ReadFile;

// What each sample mission flies: the types and numbers of aircraft of the player's flight
// (RAF side) and of the flight it meets, as the battlefield flies them, and the aircraft of the
// player's flight entry (its flights times the type's flight size). The entry gives the
// battlefield's number except in mission 3, whose four Spitfires are one flight of the entry
// (a Spitfire flight is three) with a fourth aircraft that the battlefield adds.
struct SampleMission {
  FileNum battlefield;
  SLong playerType;
  int playerAircraft;
  int playerEntryAircraft;
  SLong opponentType;
  int opponentAircraft;
};
constexpr SampleMission kMissions[] = {
    {mkdata::FIL_SAMPLE_QUICK_MISSION1, PT_Spitfire1A, 3, 3, PT_Bf109E4, 4},
    {mkdata::FIL_SAMPLE_QUICK_MISSION2, PT_Hurricane1A, 3, 3, PT_He111, 6},
    {mkdata::FIL_SAMPLE_QUICK_MISSION3, PT_Spitfire1A, 4, 3, PT_Bf109E4, 4},
};
static_assert(std::size(kMissions) == mkdata::kSampleQuickMissions);

// The shared tree, or (without the fixture) one written for this process.
const fs::path& SharedTree() {
  static const fs::path* const tree = [] {
    if (const char* given = std::getenv("ZV_SAMPLE_DATA"); given != nullptr && *given != 0) {
      return new fs::path(given);
    }
    // Removed with its contents when the process ends.
    static const testsupport::TempFolder folder("zv_sample_data");
    auto* own = new fs::path(fs::path(folder.path()) / "data");
    if (!mkdata::WriteSampleTree(own->string()).ok) own->clear();
    return own;
  }();
  return *tree;
}

std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = ReadFile(e.path());
  }
  return files;
}

class SampleDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = SharedTree();
    ASSERT_FALSE(root_.empty()) << "no sample data tree";
    ASSERT_TRUE(fs::is_directory(root_)) << root_;
    // Whatever the program writes (error files, logs) goes to a folder of the test's own: the
    // shared tree is only read.
    platform::ui::Headless().SetEcho(false);
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    platform::os::SetDataRoot(root_.string());
    platform::os::SetInstallRoot(scratch_.string());
    SetSettingsFolder(scratch_.string());
    ASSERT_TRUE(mkdata::ParseManifest(ReadFile(root_ / mkdata::kManifestName), manifest_));
  }
  void TearDown() override { File_Man.SetMemoryQuery(nullptr); }

  void StartFileManager() {
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }

  std::vector<mkdata::TreeFile> OfKind(const char* kind) const {
    std::vector<mkdata::TreeFile> out;
    for (const mkdata::TreeFile& f : manifest_) {
      if (f.kind == kind) out.push_back(f);
    }
    return out;
  }

  fs::path root_;
  testsupport::TempFolder scratchFolder_{"zv_sample_use"};
  fs::path scratch_ = scratchFolder_.path();
  std::vector<mkdata::TreeFile> manifest_;
};

TEST_F(SampleDataTest, TheManifestListsEveryFileOfTheTree) {
  std::map<std::string, std::string> files = Snapshot(root_);
  ASSERT_EQ(files.erase(mkdata::kManifestName), 1u);
  std::vector<std::string> listed;
  for (const mkdata::TreeFile& f : manifest_) listed.push_back(f.path);
  std::sort(listed.begin(), listed.end());
  std::vector<std::string> onDisk;
  for (const auto& [path, bytes] : files) onDisk.push_back(path);
  EXPECT_EQ(listed, onDisk);
  for (const char* kind :
       {mkdata::kKindRoots, mkdata::kKindDirList, mkdata::kKindGrid, mkdata::kKindSettings,
        mkdata::kKindTypeIndex, mkdata::kKindType, mkdata::kKindTexture, mkdata::kKindTextureMask,
        mkdata::kKindImageDirectories, mkdata::kKindQuickMissions, mkdata::kKindBattlefield}) {
    EXPECT_FALSE(OfKind(kind).empty()) << kind;
  }
}

TEST_F(SampleDataTest, EveryNumberedFileOpensByItsNumber) {
  StartFileManager();
  int numbered = 0;
  for (const mkdata::TreeFile& f : manifest_) {
    if (f.file == FIL_NULL) continue;
    SCOPED_TRACE(f.path);
    ++numbered;
    EXPECT_TRUE(File_Man.existnumberedfile(f.file));
    std::string name;
    File_Man.namenumberedfile(f.file, name);
    EXPECT_EQ(fs::path(platform::os::ResolveDataPath(name)), root_ / f.path);
    // The directory lists are converted when loaded; every other file loads as it lies.
    if (f.kind == mkdata::kKindDirList) continue;
    fileblock block(f.file);
    ASSERT_TRUE(block.loaded());
    const std::string disk = ReadFile(root_ / f.path);
    ASSERT_EQ(block.getsize(), disk.size());
    EXPECT_EQ(std::memcmp(block.getdata(), disk.data(), disk.size()), 0);
  }
  EXPECT_GE(numbered, 9);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
}

// Every sample id loads from both sets at its set's rate and plays; the table gives every slot
// its volume.
TEST_F(SampleDataTest, EverySampleLoadsAndPlaysAtBothRates) {
  StartFileManager();
  _Sound.SetDeviceFactory([]() -> std::unique_ptr<platform::audio::AudioDevice> {
    return std::make_unique<platform::audio::FakeDevice>();
  });
  _Sound.SelectMidiDevice(nullptr);
  ASSERT_EQ(_Sound.SlotCount(), 0xF6);
  for (const ULong bits : {SETTINGS_HIGH_QUALITY, ULong{0}}) {
    SoundEngine::SetSoundBits(bits);
    _Sound.Init3D();
    _Sound.SetVolumes(true);
    for (SLong id = 0x7301; id < SAMPLE_FIRST_NOT_SAMPLE; ++id) {
      SCOPED_TRACE(id);
      SampleSlot* slot = _Sound.LoadSample(id, true);
      ASSERT_NE(slot, nullptr);
      EXPECT_TRUE(slot->playable);
      EXPECT_EQ(slot->rate, _Sound.BaseRate());
      EXPECT_EQ(slot->volumeScale, 24000);
    }
    item engine;
    _Sound.PlayLooped(0x7385, &engine, 128, 1, true);
    EXPECT_TRUE(_Sound.SamplePlaying(0x7385));
    _Sound.KillAll();
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  _Sound.ResetForTests();
}

TEST_F(SampleDataTest, EveryTypeFileReadsBack) {
  Vehicle_Manager.LoadVehicleTypes(root_.string());
  ASSERT_EQ(Vehicle_Manager.Count(), PT_REFERENCE_COUNT);
  EXPECT_EQ(OfKind(mkdata::kKindType).size(), static_cast<size_t>(PT_REFERENCE_COUNT));
  for (const mkdata::TreeFile& f : OfKind(mkdata::kKindType)) {
    const std::string name = fs::path(f.path).stem().string();
    EXPECT_GE(Vehicle_Manager.FindVehicleType(name.c_str()), 0) << name;
  }
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
}

TEST_F(SampleDataTest, TheQuickMissionsReadWithTheirTextsAndBattlefields) {
  StartFileManager();
  ASSERT_TRUE(LoadQuickMissions());
  EXPECT_EQ(QuickMissionVersion(), QUICK_NEWEST_VERSION);
  ASSERT_EQ(QuickMissionCount(), mkdata::kSampleQuickMissions);
  std::vector<FileNum> battlefields;
  for (const mkdata::TreeFile& f : OfKind(mkdata::kKindBattlefield)) battlefields.push_back(f.file);

  // A flight entry counts flights; the sequence multiplies by the flight size of the type.
  Vehicle_Manager.LoadVehicleTypes(root_.string());
  ASSERT_EQ(Vehicle_Manager.Count(), PT_REFERENCE_COUNT);
  const auto aircraft = [](const QuickFlightEntry& e) {
    const auto* plane = dynamic_cast<const SimplePlaneInit*>(Vehicle_Manager.GetType(e.type));
    return plane == nullptr ? -1 : e.count * static_cast<int>(plane->NumACinFlight());
  };
  for (int i = 0; i < mkdata::kSampleQuickMissions; ++i) {
    SCOPED_TRACE(i);
    const SampleMission& expect = kMissions[i];
    QuickMissionRecord r;
    ASSERT_TRUE(ReadQuickMission(r, i));
    EXPECT_EQ(r.Battlefield(0), expect.battlefield);
    EXPECT_EQ(r.Battlefield(1), expect.battlefield);
    EXPECT_NE(std::find(battlefields.begin(), battlefields.end(), r.Battlefield(0)),
              battlefields.end());
    EXPECT_FALSE(QuickText(static_cast<int>(r.Long(QuickMissionRecord::kName))).empty());
    EXPECT_FALSE(QuickText(static_cast<int>(r.Long(QuickMissionRecord::kDescription))).empty());
    // The player's flight is one he may fly, of the type and size the entry gives it.
    const int side = r.Byte(QuickMissionRecord::kPlayerSide);
    const QuickFlightEntry player = r.Flight(side, r.Byte(QuickMissionRecord::kPlayerGroup),
                                             r.Byte(QuickMissionRecord::kPlayerFlight));
    EXPECT_EQ(side, 0);
    EXPECT_EQ(player.type, expect.playerType);
    EXPECT_NE(player.flags & 0x80, 0);
    EXPECT_EQ(aircraft(player), expect.playerEntryAircraft);
    const QuickFlightEntry opponent = r.Flight(1, 0, 0);
    EXPECT_EQ(opponent.type, expect.opponentType);
    EXPECT_EQ(aircraft(opponent), expect.opponentAircraft);
  }
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 0);
}

// A mission loaded as the sequence gives it: the common battlefield, then the mission's own.
class SampleMissionLoadTest : public SampleDataTest {
 protected:
  void SetUp() override {
    SampleDataTest::SetUp();
    // The battlefield globals, which the campaign binds at start-up, in words of the test's.
    globals_.fill(0);
    for (ULong i = 0; i < globals_.size(); ++i) SetGlobalVarSlot(i, &globals_[i]);
  }
  void TearDown() override {
    loader_.reset();
    // The globals point into this fixture, which goes next; the folder's environment puts the
    // rest of the world back.
    global_vars::ResetForTests();
    SampleDataTest::TearDown();
  }

  void Load(std::initializer_list<FileNum> files) {
    StartFileManager();
    loader_ = std::make_unique<testsupport::WorldLoader>(&world_);
    ResetUIDBands();
    SLong index = 0;
    for (FileNum file : files) {
      loader_->LoadBattlefieldFile(&world_, file, index++, 0);
      loader_->FixUpFile();
    }
    EXPECT_EQ(loader_->EndLoad(), 0) << "references left unresolved";
    EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }

  static const FormationItem* Aircraft(UniqueID uid) {
    const item* it = ItemFromUID(uid);
    return it != nullptr && it->Status.size >= MOBILESIZE ? static_cast<const FormationItem*>(it)
                                                          : nullptr;
  }
  static int Members(const FormationItem* leader) {
    int n = 0;
    for (const FormationItem* m = leader; m != nullptr; m = m->follower) ++n;
    return n;
  }
  // The waypoints of the route that the flight's leader follows, in order.
  static std::vector<const WayPoint*> RouteOf(const FormationItem* leader) {
    std::vector<const WayPoint*> out;
    for (const item* at = leader->waypoint;
         at != nullptr && at->Status.size == WAYPOINTSIZE && out.size() < 16;
         at = static_cast<const WayPoint*>(at)->nextwp) {
      out.push_back(static_cast<const WayPoint*>(at));
    }
    return out;
  }
  static double Distance(const Coords3D& a, const Coords3D& b) {
    const double dx = static_cast<double>(a.X) - b.X;
    const double dy = static_cast<double>(a.Y) - b.Y;
    const double dz = static_cast<double>(a.Z) - b.Z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }

  // Both flights are there with their counts and sides; their routes meet (past the take-off
  // point of a flight that starts on the ground, their first waypoints within `meet` cm of each
  // other) and end on the runway start markers of their own airfields.
  void ExpectFlights(int rafCount, int lwCount, bool rafTakesOff, double meet = 1000000.0) {
    const FormationItem* raf = Aircraft(mkdata::kRafLeader);
    const FormationItem* lw = Aircraft(mkdata::kLwLeader);
    ASSERT_NE(raf, nullptr);
    ASSERT_NE(lw, nullptr);
    EXPECT_EQ(Members(raf), rafCount);
    EXPECT_EQ(Members(lw), lwCount);
    std::vector<const WayPoint*> rafRoute = RouteOf(raf);
    const std::vector<const WayPoint*> lwRoute = RouteOf(lw);
    ASSERT_GE(rafRoute.size(), rafTakesOff ? 3u : 2u);
    ASSERT_GE(lwRoute.size(), 2u);
    const item* rafStart = ItemFromUID(mkdata::kRafRunwayStart);
    ASSERT_NE(rafStart, nullptr);
    ASSERT_NE(ItemFromUID(mkdata::kLwRunwayStart), nullptr);
    if (rafTakesOff) {
      // The flight stands at the start of Northfold's runway, which its route begins with (the
      // 3D load takes its take-off movecode; the headless runner's test sees it take off).
      EXPECT_EQ(rafRoute.front()->target, rafStart);
      EXPECT_LT(Distance(raf->World, rafStart->World), 1000.0);
      rafRoute.erase(rafRoute.begin());
    }
    // The routes meet: their first waypoints lie near each other, and each flight starts
    // within 30 km of its first, a few minutes' flight.
    EXPECT_LT(Distance(rafRoute[0]->World, lwRoute[0]->World), meet);
    EXPECT_LT(Distance(raf->World, rafRoute[0]->World), 3000000.0);
    EXPECT_LT(Distance(lw->World, lwRoute[0]->World), 3000000.0);
    EXPECT_EQ(rafRoute.back()->wpaction, 3);
    EXPECT_EQ(lwRoute.back()->wpaction, 3);
    EXPECT_EQ(rafRoute.back()->target, rafStart);
    EXPECT_EQ(lwRoute.back()->target, ItemFromUID(mkdata::kLwRunwayStart));
  }

  std::array<SLong, GLOBAL_VAR_COUNT> globals_{};
  World world_;
  std::unique_ptr<testsupport::WorldLoader> loader_;
};

TEST_F(SampleMissionLoadTest, TheCommonBattlefieldHoldsTheAirfieldsWithTheirRunways) {
  Load({FIL_COMMON_BATTLEFIELD});
  for (auto [airfield, start, end] :
       {std::tuple{mkdata::kRafAirfield, mkdata::kRafRunwayStart, mkdata::kRafRunwayEnd},
        {mkdata::kLwAirfield, mkdata::kLwRunwayStart, mkdata::kLwRunwayEnd}}) {
    SCOPED_TRACE(airfield);
    const item* field = ItemFromUID(airfield);
    const item* s = ItemFromUID(start);
    const item* e = ItemFromUID(end);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(field->SGT, 0);
    EXPECT_EQ(s->SGT, airfield);
    EXPECT_EQ(e->SGT, airfield);
    // The runway runs north from its start marker, through the airfield.
    EXPECT_EQ(s->World.X, field->World.X);
    EXPECT_EQ(e->World.X, field->World.X);
    EXPECT_LT(s->World.Z, field->World.Z);
    EXPECT_GT(e->World.Z, field->World.Z);
  }
}

TEST_F(SampleMissionLoadTest, QuickMissionOneIsSpitfiresAgainstBf109s) {
  Load({FIL_COMMON_BATTLEFIELD, mkdata::FIL_SAMPLE_QUICK_MISSION1});
  ExpectFlights(kMissions[0].playerAircraft, kMissions[0].opponentAircraft, true);
}

TEST_F(SampleMissionLoadTest, QuickMissionTwoIsHurricanesAgainstARaid) {
  Load({FIL_COMMON_BATTLEFIELD, mkdata::FIL_SAMPLE_QUICK_MISSION2});
  ExpectFlights(kMissions[1].playerAircraft, kMissions[1].opponentAircraft, false);
}

// Four Spitfires and four Bf 109s start in the air at fighting height, the Bf 109s above, on
// first legs that meet: flown at one speed, the two flights pass within 3 km of each other
// (head-on or crossing) before either has flown 12 km, a minute or so, and they start beyond
// the 8 km at which they can be seen, so that the sighting comes while they close. Each first
// waypoint lies 6 km on past the meeting, the two 12 km apart.
TEST_F(SampleMissionLoadTest, QuickMissionThreeIsFourSpitfiresMeetingFourBf109sInTheAir) {
  Load({FIL_COMMON_BATTLEFIELD, mkdata::FIL_SAMPLE_QUICK_MISSION3});
  ExpectFlights(kMissions[2].playerAircraft, kMissions[2].opponentAircraft, false, 1300000.0);
  const FormationItem* raf = Aircraft(mkdata::kRafLeader);
  const FormationItem* lw = Aircraft(mkdata::kLwLeader);
  ASSERT_NE(raf, nullptr);
  ASSERT_NE(lw, nullptr);
  EXPECT_GE(raf->World.Y, 400000);
  EXPECT_GT(lw->World.Y, raf->World.Y);
  EXPECT_GT(Distance(raf->World, lw->World), 800000.0);
  const std::vector<const WayPoint*> rafRoute = RouteOf(raf);
  const std::vector<const WayPoint*> lwRoute = RouteOf(lw);
  ASSERT_FALSE(rafRoute.empty());
  ASSERT_FALSE(lwRoute.empty());
  // A point flown along the leg from the start towards the first waypoint.
  const auto along = [](const Coords3D& from, const Coords3D& to, double flown) {
    const double dx = static_cast<double>(to.X) - from.X, dy = static_cast<double>(to.Y) - from.Y,
                 dz = static_cast<double>(to.Z) - from.Z;
    const double f = flown / std::sqrt(dx * dx + dy * dy + dz * dz);
    return Coords3D{static_cast<SLong>(from.X + f * dx), static_cast<SLong>(from.Y + f * dy),
                    static_cast<SLong>(from.Z + f * dz)};
  };
  double closest = Distance(raf->World, lw->World);
  for (double flown = 0; flown <= 1200000.0; flown += 10000.0) {
    closest = std::min(closest, Distance(along(raf->World, rafRoute[0]->World, flown),
                                         along(lw->World, lwRoute[0]->World, flown)));
  }
  EXPECT_LT(closest, 300000.0);
}

TEST_F(SampleMissionLoadTest, EveryBattlefieldReadsWithoutAnError) {
  StartFileManager();
  for (const mkdata::TreeFile& f : OfKind(mkdata::kKindBattlefield)) {
    SCOPED_TRACE(f.path);
    Persons2 reader(nullptr, 0);
    reader.LoadBattlefieldFile(nullptr, f.file, 0, 0);
    EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }
}

// Every aircraft type of the tree builds its flight model from its own model file, with the
// curves of the tree's "curves.dat": no message, and the same parts as the plane's built-in
// model.
TEST_F(SampleDataTest, EveryAircraftTypeBuildsItsModelFromItsFile) {
  EXPECT_EQ(OfKind(mkdata::kKindFlightModel).size(), static_cast<size_t>(PT_FIRST_GROUND));
  ASSERT_EQ(OfKind(mkdata::kKindCurves).size(), 1u);
  const TypeRecordHooks savedTypes = GetTypeRecordHooks();
  TypeRecordHooks types;
  types.acmWriter = &builtin_models::AcmWriter;
  types.modelGenerator = &LoadAcmModel;
  SetTypeRecordHooks(types);
  const Engine3dHooks savedEngine = GetEngine3dHooks();
  Engine3dHooks engine = savedEngine;
  engine3d::FillEngine3dHooks(engine);
  SetEngine3dHooks(engine);
  FlightHooks flight;
  flight.createModel = CreateModel;
  flight.deleteModel = DeleteModel;
  SetFlightHooks(flight);
  curves::ResetForTests();
  LoadCurves();

  Vehicle_Manager.LoadVehicleTypes(root_.string());
  ASSERT_EQ(Vehicle_Manager.Count(), PT_REFERENCE_COUNT);
  for (SLong plane = 0; plane < PT_FIRST_GROUND; ++plane) {
    auto* type = static_cast<ComplexPlaneInit*>(Vehicle_Manager.GetType(plane));
    SCOPED_TRACE(type->AcmName());
    ASSERT_EQ(type->ModelGenerator(), &LoadAcmModel);
    AirStruc fromFile, builtIn;
    for (AirStruc* ac : {&fromFile, &builtIn}) {
      ac->classtype = type;
      ac->shape = static_cast<ShapeNum>(type->Visible());
      ac->World = {0, 300000, 0};
      ac->vel_ = 1000000;
      CreateModel(*ac);
    }
    InitModel(*fromFile.fly.pModel, fromFile, false);
    builtin_models::BuildDefaultModel(plane, builtIn, type->Version());
    for (int list = 0; list < Model::PART_LISTS; ++list) {
      int a = 0, b = 0;
      for (ModelPart* p = fromFile.fly.pModel->parts[list]; p != nullptr; p = p->next) ++a;
      for (ModelPart* p = builtIn.fly.pModel->parts[list]; p != nullptr; p = p->next) ++b;
      EXPECT_EQ(a, b) << "part list " << list;
    }
    EXPECT_NE(fromFile.fly.pModel->parts[Model::MAIN_PLANES], nullptr);
    EXPECT_NE(fromFile.fly.pModel->parts[Model::ENGINES], nullptr);
    DeleteModel(fromFile);
    DeleteModel(builtIn);
  }
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  curves::ResetForTests();
  SetFlightHooks(FlightHooks{});
  SetEngine3dHooks(savedEngine);
  SetTypeRecordHooks(savedTypes);
}

TEST_F(SampleDataTest, WritingTheTreeAgainGivesTheSameBytes) {
  const fs::path again = scratch_ / "again";
  const mkdata::TreeResult result = mkdata::WriteSampleTree(again.string());
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_TRUE(Snapshot(again) == Snapshot(root_));
}

// ---- The texture folders ----

// A folder's list as the file lies on disk, through the reader the name tables use.
std::vector<std::string> ReadFolderList(const fs::path& list) {
  const std::string bytes = ReadFile(list);
  std::vector<std::string> names;
  EXPECT_TRUE(ParseImageDirList(bytes.data(), bytes.size(), names)) << list;
  return names;
}

uint16_t Le16(const UByte* bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

const mkdata::SampleTexture* FindTexture(FileNum file) {
  for (const mkdata::SampleTexture& t : mkdata::SampleTextures()) {
    if (t.file == file) return &t;
  }
  return nullptr;
}

std::vector<UByte> Bytes(const UByte* data, size_t size) {
  if (data == nullptr) return {};
  return std::vector<UByte>(data, data + size);
}

// The map a texture loaded into holds the texture's picture, read from what the file gave.
void ExpectPicture(const ImageMap& map, const mkdata::SampleTexture& texture) {
  using Form = mkdata::TextureForm;
  const mkdata::TexturePicture picture = mkdata::SamplePicture(texture);
  ASSERT_EQ(map.width, picture.width);
  ASSERT_EQ(map.height, picture.height);
  const size_t texels = static_cast<size_t>(map.width) * map.height;
  const bool dds = texture.form == Form::kDdsDxt1 || texture.form == Form::kDdsArgb ||
                   texture.form == Form::kDdsR5G6B5;
  if (!dds) {
    EXPECT_EQ(std::string(map.ddsMarker, 4), std::string(4, '\0'));
    EXPECT_EQ(Bytes(map.pixels, texels), picture.texels);
    EXPECT_EQ(Bytes(map.alphaMap, picture.mask.empty() ? 0 : texels), picture.mask);
    EXPECT_EQ(Bytes(map.palette, picture.palette.size()), picture.palette);
    if (texture.form == Form::kSgi) {
      EXPECT_EQ(map.palette, nullptr);
      EXPECT_EQ(map.flags & ImageMap::kPaletteMask, 2);
    } else if (texture.form == Form::kPcx || texture.form == Form::kPcxWithMask) {
      EXPECT_EQ(map.flags & ImageMap::kPaletteMask, 2);
    }
    // A separate mask stands in for the one-bit alpha.
    if (!picture.mask.empty()) {
      EXPECT_EQ(map.flags & ImageMap::kOneBitAlpha, 0);
    }
    return;
  }
  EXPECT_EQ(std::string(map.ddsMarker, 4), "DDS ");
  EXPECT_EQ(map.alphaMap, nullptr);
  EXPECT_EQ(map.palette, nullptr);
  EXPECT_EQ(map.flags & ImageMap::kPaletteMask, 0);
  gfx::D3DFORMAT format = gfx::D3DFMT_UNKNOWN;
  size_t bytes = 0;
  switch (texture.form) {
    case Form::kDdsDxt1:
      format = gfx::D3DFMT_DXT1;
      EXPECT_EQ(map.ddsFormat, static_cast<SLong>(gfx::D3DFMT_DXT1));
      bytes = static_cast<size_t>((map.width + 3) / 4) * ((map.height + 3) / 4) * 8;
      EXPECT_EQ(map.flags & ImageMap::kOneBitAlpha, 0);
      break;
    case Form::kDdsArgb:
      format = gfx::D3DFMT_A8R8G8B8;
      EXPECT_EQ(map.ddsFormat, 21);
      bytes = texels * 4;
      EXPECT_NE(map.flags & ImageMap::kOneBitAlpha, 0);
      break;
    default:
      format = gfx::D3DFMT_R5G6B5;
      EXPECT_EQ(map.ddsFormat, 23);
      bytes = texels * 2;
      EXPECT_EQ(map.flags & ImageMap::kOneBitAlpha, 0);
      break;
  }
  ASSERT_EQ(map.dataSize, static_cast<SLong>(bytes));
  // The top level as the file stores it, decoded to colours.
  render::DecodedImage image = render::MakeImage(format, map.width, map.height);
  ASSERT_EQ(image.levels[0].bits.size(), bytes);
  image.levels[0].bits = Bytes(map.pixels, bytes);
  EXPECT_EQ(render::LevelToArgb(image), picture.argb);
}

TEST_F(SampleDataTest, EveryTextureLoadsByItsNumberWithItsPicture) {
  StartFileManager();
  const int shown = platform::ui::Headless().ShownCount();
  std::vector<FileNum> loaded;
  for (const mkdata::TreeFile& f : OfKind(mkdata::kKindTexture)) {
    if (f.file == FIL_NULL) continue;  // the dummy and the blank ground, opened by name
    SCOPED_TRACE(f.path);
    const mkdata::SampleTexture* texture = FindTexture(f.file);
    ASSERT_NE(texture, nullptr);
    loaded.push_back(f.file);
    std::string ddsName, pcxName;
    fileblock block(f.file, &ddsName, &pcxName);
    ASSERT_TRUE(block.loaded());
    // The list's extension decides the names: a DDS file is read by name, a PCX file's mask is
    // found by name, a chunk or SGI file comes from the block alone.
    const std::string ext = fs::path(f.path).extension().string();
    EXPECT_EQ(!ddsName.empty(), ext == ".dds") << ddsName;
    EXPECT_EQ(!pcxName.empty(), ext == ".pcx") << pcxName;
    ImageMap map;
    ASSERT_TRUE(LoadImageFile(map, block, ddsName, pcxName));
    ExpectPicture(map, *texture);
  }
  EXPECT_EQ(loaded.size(), mkdata::SampleTextures().size());
  EXPECT_EQ(platform::ui::Headless().ShownCount(), shown) << platform::ui::Headless().LastText();
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
}

// The loader screen's background picture is named by its file number too.
TEST_F(SampleDataTest, TheLoadingPictureHasTheLoaderScreensFileNumber) {
  StartFileManager();
  ASSERT_TRUE(File_Man.existnumberedfile(mkdata::FIL_LOADING_PICTURE));
  std::string path;
  File_Man.namenumberedfile(mkdata::FIL_LOADING_PICTURE, path);
  EXPECT_TRUE(fs::equivalent(platform::os::ResolveDataPath(path), root_ / mkdata::kLoadingPicture))
      << path;
}

// The overlay's images, as the view's construction marks and loads them and the overlay asks
// for them (bit 15 served from the normal folder).
TEST_F(SampleDataTest, TheOverlaysImagesLoadFromTheMaskAndImageFolders) {
  StartFileManager();
  Image_Map_Table.LoadDirectories();
  const int shown = platform::ui::Headless().ShownCount();
  OverLay::MarkOverlayImages();
  Image_Map_Table.LoadMarked();
  for (ImageNumber n = 0x8237; n <= 0x823C; ++n) {
    const ImageMap* map = Image_Map_Table.GetLoaded(n);
    ASSERT_NE(map, nullptr) << std::hex << n;
    EXPECT_EQ(map->identity & 0xFFFF, 0x9800u | (n & 0xFF));
    EXPECT_EQ(map->width, 32);
  }
  const struct {
    UWord image;
    ULong file;
    UWord width, height;
  } images[] = {{0x820C, 0x980C, 128, 128}, {0x820D, 0x980D, 64, 64}, {521, 0x9809, 32, 32},
                {29, 0x971D, 128, 128},     {30, 0x971E, 128, 128},   {32, 0x9720, 128, 128},
                {33, 0x9721, 128, 128}};
  for (const auto& i : images) {
    const ImageMap* map = overlay_text::OverlayImage(i.image);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->identity & 0xFFFF, i.file) << i.image;
    EXPECT_EQ(map->width, i.width) << i.image;
    EXPECT_EQ(map->height, i.height) << i.image;
  }
  Image_Map_Table.UnLoadImageMaps();
  EXPECT_EQ(platform::ui::Headless().ShownCount(), shown) << platform::ui::Headless().LastText();
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// As the 3D view loads them: by image number through the image-map table, which reads the
// directory list, declares each texture's size from the name tables and decodes the file.
TEST_F(SampleDataTest, EveryTextureLoadsByImageNumberThroughTheImageMapTable) {
  StartFileManager();
  Image_Map_Table.LoadDirectories();
  ASSERT_EQ(Image_Map_Table.DirectoryCount(), 5);
  const int shown = platform::ui::Headless().ShownCount();
  int loaded = 0;
  for (const mkdata::TreeFile& f : OfKind(mkdata::kKindTexture)) {
    if (f.file == FIL_NULL) continue;
    SCOPED_TRACE(f.path);
    const mkdata::SampleTexture* texture = FindTexture(f.file);
    ASSERT_NE(texture, nullptr);
    const int number = GenericToTextureFileNum(static_cast<int>(f.file));
    ASSERT_EQ(TextureToGenericFileNum(number), static_cast<int>(f.file));
    // The slot of a number is shared by its two folders: the first asked fills it.
    Image_Map_Table.UnloadImageMap((number >> 8) & 0x7F, number & 0xFF);
    ImageMap* map = Image_Map_Table.GetImageMap(static_cast<ImageNumber>(number));
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->identity & 0xFFFF, f.file);
    // Every sample file has the size its name table declares.
    EXPECT_EQ(map->sizeCode, 0);
    ExpectPicture(*map, *texture);
    ++loaded;
  }
  EXPECT_EQ(loaded, static_cast<int>(mkdata::SampleTextures().size()));
  Image_Map_Table.UnLoadImageMaps();
  EXPECT_EQ(platform::ui::Headless().ShownCount(), shown) << platform::ui::Headless().LastText();
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(SampleDataTest, TheTexturesComeInEveryForm) {
  // Told apart by the files' own first bytes, as the loader tells them.
  std::map<std::string, int> seen;
  for (const mkdata::TreeFile& f : OfKind(mkdata::kKindTexture)) {
    if (f.file == FIL_NULL) continue;
    const std::string bytes = ReadFile(root_ / f.path);
    ASSERT_GE(bytes.size(), 128u) << f.path;
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    std::string form;
    if (bytes.compare(0, 4, "FORM") == 0) {
      const render::ChunkResult chunk = render::DecodeChunkFile(b, bytes.size());
      ASSERT_TRUE(chunk.ok()) << f.path;
      form = chunk.image.hasAlfa ? "chunk+alfa" : "chunk";
      EXPECT_GE(chunk.image.cmap.size(), 768u) << f.path;
    } else if (b[0] == 0x01 && b[1] == 0xDA) {
      form = "sgi";
      EXPECT_EQ(fs::path(f.path).extension(), ".x8");
    } else if (bytes.compare(0, 4, "DDS ") == 0) {
      const render::ImageResult dds = render::DecodeDds(b, bytes.size());
      ASSERT_TRUE(dds.ok()) << f.path;
      form = dds.image.format == gfx::D3DFMT_DXT1       ? "dxt1"
             : dds.image.format == gfx::D3DFMT_A8R8G8B8 ? "argb"
             : dds.image.format == gfx::D3DFMT_R5G6B5   ? "r5g6b5"
                                                        : "other dds";
      if (form == "r5g6b5") {
        const mkdata::TextureFolder* folder = mkdata::TextureFolderOf(filenum::DirOf(f.file));
        ASSERT_NE(folder, nullptr);
        EXPECT_TRUE(folder->sixteenBit) << f.path;
      }
    } else {
      const render::ImageResult pcx = render::DecodePcx(b, bytes.size());
      ASSERT_TRUE(pcx.ok()) << f.path;
      EXPECT_TRUE(pcx.image.filePalette) << f.path;
      form = fs::exists(root_ / (fs::path(f.path).replace_extension().string() + "_trans.pcx"))
                 ? "pcx+mask"
                 : "pcx";
    }
    ++seen[form];
  }
  for (const char* form :
       {"pcx", "pcx+mask", "chunk", "chunk+alfa", "sgi", "dxt1", "argb", "r5g6b5"}) {
    EXPECT_GE(seen[form], 1) << form;
  }
  EXPECT_EQ(seen.count("other dds"), 0u);
  // The masks lie in the folders of textures with transparency.
  for (const mkdata::TreeFile& f : OfKind(mkdata::kKindTextureMask)) {
    const std::string folder = fs::path(f.path).parent_path().string();
    EXPECT_TRUE(folder == "maskmap" || folder == "cockmask") << f.path;
  }
}

TEST_F(SampleDataTest, EachTextureFolderListsExactlyItsFiles) {
  StartFileManager();
  std::map<UByte, size_t> slots;
  for (const mkdata::TextureFolder& folder : mkdata::TextureFolders()) {
    SCOPED_TRACE(folder.name);
    const fs::path dir = root_ / folder.name;
    const std::vector<std::string> names = ReadFolderList(dir / "DIR.DIR");
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], "DIR.DIR");
    EXPECT_EQ(File_Man.filesindir(filenum::Make(folder.dir, 0)), static_cast<int>(names.size()));
    slots[folder.dir] = names.size();
    // Each index names the manifest's texture of that number, or nothing.
    std::set<std::string> onDisk;
    for (const auto& e : fs::directory_iterator(dir)) onDisk.insert(e.path().filename().string());
    std::set<std::string> expected = {"DIR.DIR"};
    for (size_t i = 1; i < names.size(); ++i) {
      const FileNum file = filenum::Make(folder.dir, static_cast<UByte>(i));
      const auto it = std::find_if(manifest_.begin(), manifest_.end(), [file](const auto& f) {
        return f.file == file && f.kind == mkdata::kKindTexture;
      });
      if (it == manifest_.end()) {
        EXPECT_EQ(names[i], "") << i;
        continue;
      }
      EXPECT_EQ(names[i], fs::path(it->path).filename().string()) << i;
      expected.insert(names[i]);
    }
    for (const mkdata::TreeFile& f : manifest_) {
      if (fs::path(f.path).parent_path() != folder.name) continue;
      if (f.kind == mkdata::kKindTextureMask) expected.insert(fs::path(f.path).filename());
      if (f.kind == mkdata::kKindTexture) {
        EXPECT_EQ(filenum::DirOf(f.file), folder.dir) << f.path;
        EXPECT_LT(filenum::IndexOf(f.file), names.size()) << f.path;
      }
    }
    EXPECT_EQ(onDisk, expected);
  }
  // A 16-bit folder has a slot for every slot of its twin; the cockpits' has no file.
  for (const auto& [normal, sixteen] : {std::pair{0x97, 0x9A}, std::pair{0x99, 0x9D},
                                        std::pair{0x98, 0x9B}, std::pair{0x9C, 0x9E}}) {
    EXPECT_EQ(slots[static_cast<UByte>(sixteen)], slots[static_cast<UByte>(normal)]) << normal;
  }
  EXPECT_EQ(ReadFolderList(root_ / "cockpt16" / "DIR.DIR"),
            (std::vector<std::string>{"DIR.DIR", ""}));
  // The telling names stand at their indices.
  const std::map<FileNum, std::string> telling = {{0x9701, "PARA"},    {0x9703, "TPIPE"},
                                                  {0x9901, "CPT1NW"},  {0x9801, "TCAMO"},
                                                  {0x9C02, "CPT1GUN"}, {0x9C03, "FADEPROP"}};
  for (const auto& [file, name] : telling) {
    std::string path;
    File_Man.namenumberedfile(file, path);
    EXPECT_EQ(fs::path(platform::os::ResolveDataPath(path)).stem(), name) << std::hex << file;
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

TEST_F(SampleDataTest, TheTextureDirectoryListHoldsTheFourFoldersInOrder) {
  StartFileManager();
  std::string name;
  File_Man.namenumberedfile(mkdata::FIL_IMAGE_DIRECTORIES, name);
  EXPECT_EQ(fs::path(platform::os::ResolveDataPath(name)).filename(), "IMAGEDIR.BIN");
  // The landscape's own files keep slots 1 to 4.
  EXPECT_EQ(ReadFolderList(root_ / "landscape" / "DIR.DIR").size(), 6u);

  fileblock list(mkdata::FIL_IMAGE_DIRECTORIES);
  ASSERT_TRUE(list.loaded());
  ASSERT_EQ(list.getsize(), 2u + 4u * 6u);
  const auto* b = static_cast<const UByte*>(list.getdata());
  EXPECT_EQ(Le16(b, 0), 3);  // n: n + 1 records follow
  struct Record {
    uint16_t base, base16;
    const char* folder;
  };
  const Record records[] = {{0x9700, 0x9A00, "imagemap"},
                            {0x9900, 0x9D00, "cockpits"},
                            {0x9800, 0x9B00, "maskmap"},
                            {0x9C00, 0x9E00, "cockmask"}};
  for (size_t i = 0; i < std::size(records); ++i) {
    SCOPED_TRACE(i);
    const size_t at = 2 + i * 6;
    EXPECT_EQ(Le16(b, at), records[i].base);
    EXPECT_EQ(Le16(b, at + 2), records[i].base16);
    // The count is the slots of the folder's list, index 0 included.
    const size_t count = ReadFolderList(root_ / records[i].folder / "DIR.DIR").size();
    EXPECT_EQ(Le16(b, at + 4), count);
    EXPECT_GE(count, 2u);
  }
}

// The shapes of the tree, through the shape table as the program loads them.
class SampleShapesTest : public SampleDataTest {
 protected:
  void SetUp() override {
    SampleDataTest::SetUp();
    Shape_Table.ResetForTests();
    StartFileManager();
  }
  void TearDown() override {
    Shape_Table.ResetForTests();
    SampleDataTest::TearDown();
  }
};

TEST_F(SampleShapesTest, EveryShapeOfTheTreeLoadsAndDrawsThroughTheShapeTable) {
  std::vector<ShapeVertex> vertices(ShapeRegisters::kVertices);
  std::vector<int> numbers;
  for (const mkdata::TreeFile& f : OfKind(mkdata::kKindShape)) {
    SCOPED_TRACE(f.path);
    ASSERT_GE(f.file, 0xAA01);
    ASSERT_LE(f.file, 0xADFF);
    const auto shape = static_cast<ShapeNum>(f.file - 0xAA00);
    numbers.push_back(shape);
    EXPECT_EQ(ShapeTable::ShapeFile(shape), f.file);
    const ShapeData data = Shape_Table.Get(shape);
    ASSERT_TRUE(data.Valid());
    EXPECT_EQ(data.fileSize, ReadFile(root_ / f.path).size());
    // And draws its drawing stream to the end (a group interprets nothing: its members are
    // shapes of their own).
    std::vector<UByte> anim(256, 0);
    RecordingLib3D lib;
    ShapeDraw draw(lib, vertices.data(), shape, anim);
    draw.Draw();
    const ShapeRegisters& r = draw.r;
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.depth, 0);
    EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }
  // Every number of the four shape folders (1-1023) but those of their lists' slots, each once.
  std::vector<int> expected;
  for (int n = 1; n <= 1023; ++n) {
    if (n % 256 != 0) expected.push_back(n);
  }
  std::sort(numbers.begin(), numbers.end());
  EXPECT_EQ(numbers, expected);
}

// Every aircraft shape draws with each head-byte state (and kind 5, which always takes the
// drawing stream), near and far: each stream the state chooses runs to its end.
TEST_F(SampleShapesTest, EveryAircraftShapeDrawsEveryStreamCleanly) {
  std::vector<ShapeVertex> vertices(ShapeRegisters::kVertices);
  int aircraft = 0;
  for (ShapeNum shape : builtin_shape_files::Numbers()) {
    if (!builtin_shapes::IsAircraft(shape)) continue;
    ++aircraft;
    for (UByte head : {0x00, 0x80, 0x10, 0x90, 0x20, 0xA0, 0x30, 0xB0}) {
      for (SLong kind : {SLong{1}, SLong{5}}) {
        for (float distance : {0.0f, 100000.0f}) {
          SCOPED_TRACE(testing::Message() << "shape " << shape << " head " << int{head} << " kind "
                                          << kind << " distance " << distance);
          std::vector<UByte> anim(256, 0);
          anim[0] = head;
          RecordingLib3D lib;
          ShapeDraw draw(lib, vertices.data(), shape, anim, distance, kind);
          draw.Draw();
          const ShapeRegisters& r = draw.r;
          EXPECT_FALSE(r.failed);
          EXPECT_EQ(r.depth, 0);
          // The drawing stream chooses its level by the distance: near, else far.
          if (kind == 5 || head == 0x00 || head == 0xB0) {
            EXPECT_EQ(r.lodCounter, distance == 0.0f ? 0 : 1);
          }
        }
      }
    }
  }
  EXPECT_GT(aircraft, 0);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// The world's header of every builtin shape, read from the tree's file, is the builtin table's
// (the offsets that locate streams and lists in the file are the file's own).
TEST_F(SampleShapesTest, EveryBuiltinShapeHeaderFromTheTreeIsTheBuiltinOne) {
  Engine3dHooks hooks;
  engine3d::FillEngine3dHooks(hooks);
  for (ShapeNum shape : builtin_shape_files::Numbers()) {
    SCOPED_TRACE(shape);
    const ShapeHeader* parsed = hooks.getShapeData(shape);
    ASSERT_NE(parsed, nullptr);
    EXPECT_TRUE(Shape_Table.IsLoaded(shape));
    ShapeHeader builtin = *builtin_shapes::GetShapeData(shape);
    EXPECT_EQ(parsed->launcherList != 0, !builtin.launchers.empty());
    EXPECT_GE(parsed->drawStream, 2);
    builtin.drawStream = parsed->drawStream;
    builtin.launcherList = parsed->launcherList;
    builtin.damageStream = parsed->damageStream;
    builtin.lightTable = parsed->lightTable;
    EXPECT_EQ(*parsed, builtin);
  }
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// The aircraft models' textured part: at the near level both wing halves, each a face up and a
// face down, draw with the material of the roundel image, which the tree's image-map table loads
// from its texture file; the other polygons of the model keep their own materials.
TEST_F(SampleShapesTest, AircraftWingsDrawWithTheRoundelTextureOfTheTree) {
  Image_Map_Table.LoadDirectories();
  ImageMap* roundel = Image_Map_Table.GetImageMap(builtin_shape_files::kRoundelImage);
  ASSERT_NE(roundel, nullptr);
  const int roundelFile = TextureToGenericFileNum(builtin_shape_files::kRoundelImage);
  const mkdata::SampleTexture* texture = FindTexture(static_cast<FileNum>(roundelFile));
  ASSERT_NE(texture, nullptr);
  EXPECT_STREQ(texture->name, "ROUNDEL");
  EXPECT_EQ(roundel->identity & 0xFFFF, static_cast<ULong>(roundelFile));
  std::vector<ShapeVertex> vertices(ShapeRegisters::kVertices);
  for (ShapeNum shape : builtin_shape_files::Numbers()) {
    if (!builtin_shapes::IsAircraft(shape)) continue;
    SCOPED_TRACE(shape);
    std::vector<UByte> anim(256, 0);
    RecordingLib3D lib;
    ShapeDraw draw(lib, vertices.data(), shape, anim);
    draw.Draw();
    const ShapeRegisters& r = draw.r;
    ASSERT_FALSE(r.failed);
    int wings = 0, others = 0;
    for (const RecordingLib3D::Call& c : lib.calls) {
      if (c.kind != RecordingLib3D::Kind::kPoly) continue;
      if (c.material.maps[0] != roundel) {
        ++others;
        continue;
      }
      ++wings;
      EXPECT_EQ(c.count, 4);
      // A wing half lies in the plane y = 0.
      for (size_t i = 1; i < c.points.size(); i += 3) EXPECT_EQ(c.points[i], 0.0f);
    }
    EXPECT_EQ(wings, 4);
    EXPECT_GT(others, 0);
  }
  Image_Map_Table.UnLoadImageMaps();
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

// The sample skin through the program's start-up load: squadron codes by unit from July 1940,
// the pre-war picture before; textures are named, not made (no device).
std::vector<std::string> g_skinLoads;
int RecordSkinTexture(const std::string& name) {
  g_skinLoads.push_back(name);
  return static_cast<int>(g_skinLoads.size());
}

TEST_F(SampleDataTest, TheSampleSkinPicksCodesByUnitAndDate) {
  EXPECT_EQ(OfKind(mkdata::kKindSkin).size(), 1u);
  multi_skin::ResetForTests();
  g_skinLoads.clear();
  SetSkinTextureLoader(
      {[] { return true; }, &RecordSkinTexture,
       [](const std::vector<uint8_t>&, const std::string& n) { return RecordSkinTexture(n); }});
  static double date = 0;
  RenderHooks hooks;
  hooks.campaignDate = [] { return date; };
  SetRenderHooks(hooks);
  LoadAllMultiSkins();
  OneMultiSkin* skin = g_textureInfo.GetMultiSkin(mkdata::kSampleSkinNumber);
  ASSERT_NE(skin, nullptr);
  ASSERT_EQ(skin->subSkinCount, 2);
  EXPECT_EQ(platform::ui::Headless().ShownCount(), 0) << platform::ui::Headless().LastText();

  auto textureFor = [&](char a, char b, double when) {
    std::vector<uint8_t> item(120, 0);
    item[102] = static_cast<uint8_t>(a - 'A');
    item[103] = static_cast<uint8_t>(b - 'A');
    lib3d::g_forward.skinAnimData = item.data();
    lib3d::g_forward.skinAnimSize = 120;
    lib3d::g_forward.skinShape = 5;
    date = when;
    const int handle = skin->CurrentTexture();
    lib3d::g_forward.skinAnimData = nullptr;
    return handle > 0 ? g_skinLoads[static_cast<size_t>(handle - 1)] : std::string();
  };
  const double campaign = Campaign::kFirstDay;
  EXPECT_EQ(textureFor('Q', 'V', campaign), "TextureMap\\SkinCodeQV.dds");
  EXPECT_EQ(textureFor('A', 'B', campaign), "TextureMap\\SkinCodeAB.dds");
  EXPECT_EQ(textureFor('A', 'B', campaign - 30 * 86400.0), "TextureMap\\SkinPreWar.dds");
  multi_skin::ResetForTests();
  g_textureInfo.re_init(true, true);
  SetRenderHooks(RenderHooks{});
}

}  // namespace
