// Weapon release and gun firing: one shot of a launcher record, the selected class and the
// fire command, the player's bomb and fire keys, the weapon selection, the salvo links of the
// rounds and the rounds rebuilt from the network, with their bounds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/math_lib.h"
#include "core/tlx_values.h"
#include "input/key_state.h"
#include "sim/support/launch_test_support.h"
#include "support/force_feedback_stick.h"
#include "world/persons2.h"
#include "sim/player/manual_pilot.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"
#include "sim/weapons/weapon_release.h"
#include "sim/weapons/weapon_shot_rules.h"
#include "sim/host/world_events.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/launcher_types.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"

namespace {

namespace lr = launcher_record;

// One sound request as a hook saw it. The fixture's item hook stores the volume it was given; the
// plain sample hook of the selection test stores 0 instead.
struct Sample {
  SLong sample;
  SLong volume;
};

// The hook lambdas capture nothing, so they record through a function-local static. It outlives a
// test, which is why the fixture's constructor empties it.
std::vector<Sample>& Samples() {
  static std::vector<Sample> samples;
  return samples;
}

// World events as text, "kind a b", so a test can compare the whole list at once. The sink leaves
// out the event's UWord argument.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// Backs option bit 0 of the fake campaign hook; every other bit reads as off. The fixture turns it
// off again before each test.
bool& UnlimitedAmmo() {
  static bool on = false;
  return on;
}

// The engine's launcher query over the records written by the test: every live weapon record
// of the family, at the aircraft's position, with the muzzle data of its kind.
UByte* FakeFindWeaponLauncher(item* it, SLong n, SLong family, WeaponLauncherInfo& info) {
  // Cleared before the checks, so a refused query hands back an empty info and nothing from an
  // earlier call.
  info = WeaponLauncherInfo{};
  // The count comes from the aircraft's own anim data, so a record exists for this query only once
  // SetRecord has raised that count.
  if (n < 0 || n >= lr::Count(*it)) return nullptr;
  UByte* record = lr::Record(*it, static_cast<int>(n));
  const UByte type = record[lr::TYPE];
  if (type >= LT_CONTACT) return nullptr;
  // A family of -1 accepts every type below LT_CONTACT; InfoOf depends on that.
  if (family != -1 && LauncherFamily(type) != family) return nullptr;
  info.position = it->World;
  // The refire test is worked out from this 7: one tick of 4 leaves 3, and the next tick fires.
  info.interval = 7;
  // Each branch has its own shape and speed, so a test can tell which kind of record a round came
  // from. Bullets and rockets share the default branch.
  switch (LauncherFamily(type)) {
    case LT_CANNON:
      info.velocity = 6500000;
      info.shape = 323;
      break;
    case LT_BOMB:
      info.velocity = 0;
      info.shape = 271;
      break;
    default:
      info.velocity = 7750000;
      info.shape = 257;
      break;
  }
  return record;
}

// Fixture with one aircraft of a known type and fake hooks for engine, sound, campaign and events.
// The hooks, the key state and the recorders are shared by the whole process, so the constructor
// sets or empties them and the destructor resets the hooks and keys.
class WeaponRelease : public ::testing::Test {
 protected:
  WeaponRelease() {
    type = std::make_unique<ComplexPlaneInit>(0);
    type->SetDefaults();
    // A nonzero factor makes the type count as flown, so a reload also refills its bombs. The
    // unflown test sets it to 0.
    type->PFields().AerobaticFactor = 2;
    // With 4 guns a bullet shot uses 4 rounds and a cannon shot 4 / 2 = 2; most expected round
    // counts below follow from this.
    type->PFields().NoGuns = 4;
    // The aircraft gets a plain pointer; the fixture's unique_ptr keeps ownership. Tests change
    // the type through that same object.
    aircraft().classtype = type.get();

    Engine3dHooks engine = launchtest::FakeEngine();
    // Only the launcher query is replaced; the other engine hooks stay those of the shared fake.
    engine.findWeaponLauncher = &FakeFindWeaponLauncher;
    SetEngine3dHooks(engine);
    SoundHooks sound;
    sound.playItemSample = [](SLong sample, item*, SLong volume) {
      Samples().push_back({sample, volume});
    };
    SetSoundHooks(sound);
    CampaignHooks campaign;
    campaign.optionBit = [](int bit) { return bit == 0 && UnlimitedAmmo(); };
    SetCampaignHooks(campaign);
    Samples().clear();
    Events().clear();
    UnlimitedAmmo() = false;
    world_events::SetSink([](const char* kind, UWord, SLong a, SLong b) {
      Events().push_back(std::string(kind) + " " + std::to_string(a) + " " + std::to_string(b));
    });
    Key_Tests.Clear();
  }
  ~WeaponRelease() override {
    // The pointer refers to the scene's aircraft, which goes away with the fixture, so it must not
    // survive into the next test.
    Manual_Pilot.ControlledAC2 = nullptr;
    Key_Tests.Clear();
    world_events::ResetForTests();
    world_hooks::ResetForTests();
  }

  AirStruc& aircraft() { return *scene.Aircraft(); }

  // Record n of the aircraft with a type and its rounds (initially full unless given).
  UByte* SetRecord(int n, UByte launcherType, SLong rounds, SLong initial = -1) {
    // Writes straight into the aircraft's anim bytes, so the record is live at once. The returned
    // pointer stays useful for reading the rounds after a shot.
    UByte* r = lr::Record(aircraft(), n);
    r[lr::TYPE] = launcherType;
    // The top three bits of this byte count the shots, so writing the plain number also starts
    // that counter at 0.
    r[lr::INDEX] = static_cast<UByte>(n);
    // A separate initial value describes a used record: rounds 0 with initial 100 is an empty gun
    // that a reload brings back to 100.
    lr::SetWord(r, lr::INITIAL, initial < 0 ? rounds : initial);
    lr::SetWord(r, lr::ROUNDS, rounds);
    UByte& head = *aircraft().Anim.At(0);
    // The low three bits of the head byte hold the record count. It is raised but never lowered,
    // and the upper bits are kept: setting record 1 first gives a count of 2. The field ends at 7,
    // so n may be 6 at most.
    if ((head & 7) < n + 1) head = static_cast<UByte>((head & ~7) | (n + 1));
    return r;
  }

  // Filters by movement code and keeps the order of the scene's live list. The tests read front()
  // as the earliest round and back() as the newest.
  std::vector<TransientItem*> Rounds(UByte code) const {
    std::vector<TransientItem*> out;
    for (TransientItem* t : scene.Live()) {
      if (t->MoveCode() == code) out.push_back(t);
    }
    return out;
  }

  // Takes any family and ignores the query's result, so a record that the query refuses yields an
  // empty info.
  WeaponLauncherInfo InfoOf(int n) {
    WeaponLauncherInfo info;
    FakeFindWeaponLauncher(&aircraft(), n, -1, info);
    return info;
  }

  // Declared before the type and built before the constructor body runs, which already needs the
  // aircraft.
  launchtest::Scene scene;
  std::unique_ptr<ComplexPlaneInit> type;
};

// One row of the firing table: the record before the shot, the guns of the type, and what must be
// used, left and launched. The rounds left are the rounds before minus those used.
struct ShotCase {
  const char* name;
  UByte launcherType;
  SLong rounds;
  SLong guns;
  SLong used;  // the shot's result
  SLong left;
  UByte code;  // of the round launched
};

// GoogleTest finds this by argument lookup and prints the row's name in a failure instead of its
// raw bytes.
void PrintTo(const ShotCase& c, std::ostream* os) {
  *os << c.name;
}

class FiringTable : public WeaponRelease, public ::testing::WithParamInterface<ShotCase> {};

// Fires record 0 once and checks the result, the record, the launched round and the event
// together, so the four cannot drift apart.
TEST_P(FiringTable, OneShotUsesTheRoundsOfTheRecord) {
  const ShotCase& c = GetParam();
  type->PFields().NoGuns = static_cast<UByte>(c.guns);
  UByte* record = SetRecord(0, c.launcherType, c.rounds);
  EXPECT_EQ(FireLauncher(aircraft(), record, 0, InfoOf(0), scene.world, false), c.used);
  EXPECT_EQ(lr::Rounds(record), c.left);
  // The shot counts on the record's barrel counter.
  EXPECT_EQ(record[lr::INDEX] >> 5, c.rounds > 0 ? 1 : 0);
  // A shot makes one transient however many rounds it uses: the full belt loses 4 rounds but a
  // single bullet appears.
  EXPECT_EQ(Rounds(c.code).size(), 1u);
  EXPECT_EQ(Events(), (std::vector<std::string>{"fire 0 " + std::to_string(c.used)}));
}

// The rounds used are the guns, halved for a cannon, at least 1 and at most what is left. So 3
// rounds with 4 guns use 3, a cannon with 4 guns uses 2 of 60, and with one gun 1 / 2 = 0 is
// raised to 1. Bombs and rockets go one at a time.
INSTANTIATE_TEST_SUITE_P(
    Shots, FiringTable,
    ::testing::Values(ShotCase{"ThreeLeftAtFourPerShot", LT_BULLET, 3, 4, 3, 0, MOBILE_BULLET},
                      ShotCase{"FullBelt", LT_BULLET_LUF, 100, 4, 4, 96, MOBILE_BULLET},
                      ShotCase{"CannonCountsDouble", LT_CANNON, 60, 4, 2, 58, MOBILE_BULLET},
                      ShotCase{"OneGunCannonStillFires", LT_CANNON, 60, 1, 1, 59, MOBILE_BULLET},
                      ShotCase{"ABomb", LT_BOMB, 4, 4, 1, 3, MOBILE_BOMB1STFRAME},
                      ShotCase{"ARocket", LT_ROCKET, 2, 4, 1, 1, MOBILE_ROCKET}),
    [](const ::testing::TestParamInfo<ShotCase>& info) { return std::string(info.param.name); });

TEST_F(WeaponRelease, AGunShotSetsTheFiringFlagOfItsClass) {
  UByte* guns = SetRecord(0, LT_BULLET, 100);
  UByte* cannon = SetRecord(1, LT_CANNON, 60);
  FireLauncher(aircraft(), guns, 0, InfoOf(0), scene.world, false);
  // The low two bits are one flag for guns and one for cannon. The second shot adds its bit
  // without clearing the first, which gives 3.
  EXPECT_EQ(aircraft().weap.flags & 3, AirStrucWeap::kGunsFiring);
  FireLauncher(aircraft(), cannon, 1, InfoOf(1), scene.world, false);
  EXPECT_EQ(aircraft().weap.flags & 3, 3);
  // The round leaves with the muzzle speed on top of the aircraft's along its line of flight
  // (north-east).
  TransientItem* round = Rounds(MOBILE_BULLET).front();
  EXPECT_EQ(round->shape, 257);
  // The muzzle speed 7750000 split evenly over two axes is 7750000 x 0.7071 = 5480077. The
  // aircraft's own speed is subtracted on z only, so the check holds while the aircraft has no
  // speed along x.
  EXPECT_NEAR(round->vel_x, 5480077, 2000);
  EXPECT_NEAR(round->vel_z - aircraft().vel_z, 5480077, 2000);
  EXPECT_TRUE(round->IsKept());
}

// Records 2 and 3 tie at 80 rounds and the lower number wins. After that shot record 2 has 76, so
// record 3 with 80 is next. The result is the number of the record fired, or -1 for none.
TEST_F(WeaponRelease, TheSelectedClassFiresTheFullestRecord) {
  aircraft().weap.selected = LT_BULLET;
  SetRecord(0, LT_BULLET, 50);
  SetRecord(1, LT_CANNON, 60);
  SetRecord(2, LT_BULLET, 80);
  SetRecord(3, LT_BULLET, 80);
  EXPECT_EQ(FireSelected(aircraft(), scene.world, false), 2);
  EXPECT_EQ(lr::Rounds(lr::Record(aircraft(), 2)), 76);
  // The low six bits of this byte hold the number of the record fired last; the mask drops the
  // other bits.
  EXPECT_EQ(*aircraft().Anim.At(lr::LAST_FIRED) & 0x3f, 2);
  // Now the other full record wins.
  EXPECT_EQ(FireSelected(aircraft(), scene.world, false), 3);
  aircraft().weap.selected = LT_CANNON;
  EXPECT_EQ(FireSelected(aircraft(), scene.world, false), 1);
  // Counts rounds rather than shots: one cannon shot with 4 guns adds 2.
  EXPECT_EQ(aircraft().weap.cannonshots, 2);
  aircraft().weap.selected = SELECT_NONE;
  EXPECT_EQ(FireSelected(aircraft(), scene.world, false), -1);
}

TEST_F(WeaponRelease, OnlyFiveRecordsAreEverLookedAt) {
  // Static because the hook lambda cannot capture it, and emptied at the start so that a repeated
  // run does not see old entries.
  static std::vector<SLong> asked;
  asked.clear();
  // Starts from the installed hooks, so only the query is wrapped and the rest of the fixture's
  // engine stays in place.
  Engine3dHooks engine = GetEngine3dHooks();
  engine.findWeaponLauncher = [](item* it, SLong n, SLong family, WeaponLauncherInfo& info) {
    asked.push_back(n);
    return FakeFindWeaponLauncher(it, n, family, info);
  };
  SetEngine3dHooks(engine);
  for (int n = 0; n < 5; ++n) SetRecord(n, LT_BULLET, 10);
  *aircraft().Anim.At(0) = 7;  // a damaged count
  aircraft().weap.selected = LT_BULLET;
  FireSelected(aircraft(), scene.world, false);
  // With a count of 7 the fake would answer for records 5 and 6 as well, so the limit of five must
  // come from the firing code. The exact list also shows that each record is asked for once and in
  // order.
  EXPECT_EQ(asked, (std::vector<SLong>{0, 1, 2, 3, 4}));
}

// The bomb key works beside the selection: guns are selected, yet one call releases two bombs and
// takes record 1 from 4 rounds to 2.
TEST_F(WeaponRelease, DropBombReleasesTwoBombsPerPress) {
  Manual_Pilot.ControlledAC2 = &aircraft();
  aircraft().weap.selected = LT_BULLET;
  SetRecord(0, LT_BULLET, 100);
  UByte* bombs = SetRecord(1, LT_BOMB, 4);
  Key_Tests.SetKeyState(KeyBit(DROPBOMB), true, true);
  PlayerWeapons(aircraft(), scene.world);
  EXPECT_EQ(Rounds(MOBILE_BOMB1STFRAME).size(), 2u);
  EXPECT_EQ(lr::Rounds(bombs), 2);
  // The guns stay selected, nothing clicked.
  EXPECT_EQ(aircraft().weap.selected, LT_BULLET);
  EXPECT_TRUE(Samples().empty());
}

// One call uses both rounds. The first becomes a mushroom that is not kept, the second a normal
// bomb, so the order in the live list matters here.
TEST_F(WeaponRelease, NapalmGoesFirstAsTheSpecialDrop) {
  aircraft().weap.selected = LT_NAPALM;
  UByte* napalm = SetRecord(0, LT_NAPALM, 2);
  EXPECT_EQ(FireWeapon(aircraft(), scene.world), 0);
  const std::vector<TransientItem*> live = scene.Live();
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0]->MoveCode(), MOBILE_MUSHROOM);
  EXPECT_FALSE(live[0]->IsKept());
  EXPECT_EQ(live[1]->MoveCode(), MOBILE_BOMB1STFRAME);
  EXPECT_EQ(live[1]->phase, 9850);
  EXPECT_EQ(lr::Rounds(napalm), 0);
}

// With one round left only one bomb can leave. The result must still be record 0 and not the -1
// that stands for nothing fired.
TEST_F(WeaponRelease, TheLastBombStillCountsAsReleased) {
  aircraft().weap.selected = LT_BOMB;
  SetRecord(0, LT_BOMB, 1);
  EXPECT_EQ(FireWeapon(aircraft(), scene.world), 0);
  EXPECT_EQ(Rounds(MOBILE_BOMB1STFRAME).size(), 1u);
}

TEST_F(WeaponRelease, AnEmptySelectionClicks) {
  Manual_Pilot.ControlledAC2 = &aircraft();
  aircraft().weap.selected = LT_BULLET;
  // Empty but with an initial load of 100. Unlimited ammunition is off, so no reload happens and
  // the click is the only effect.
  SetRecord(0, LT_BULLET, 0, 100);
  Key_Tests.SetKeyState(KeyBit(SHOOT), true, true);
  PlayerWeapons(aircraft(), scene.world);
  ASSERT_EQ(Samples().size(), 1u);
  EXPECT_EQ(Samples()[0].sample, SAMPLE_EMPTY_CLICK);
  EXPECT_EQ(Samples()[0].volume, 64);
  EXPECT_EQ(lr::Rounds(lr::Record(aircraft(), 0)), 0);
  EXPECT_TRUE(scene.Live().empty());
}

TEST_F(WeaponRelease, UnlimitedAmmunitionReloadsAnEmptySelection) {
  UnlimitedAmmo() = true;
  aircraft().weap.selected = LT_BULLET;
  SetRecord(0, LT_BULLET, 0, 100);
  SetRecord(1, LT_BOMB, 0, 2);
  // The call that reloads does not fire, hence -1; the rounds come back to each record's initial
  // value, 100 and 2.
  EXPECT_EQ(FireWeapon(aircraft(), scene.world), -1);
  EXPECT_EQ(lr::Rounds(lr::Record(aircraft(), 0)), 100);
  // A flown type gets its bombs back too.
  EXPECT_EQ(lr::Rounds(lr::Record(aircraft(), 1)), 2);
}

// The records are the same kind of empty ones as in the unlimited test, but the factor of 0 leaves
// the bombs, and the fuel with its initial 0x7fff, at 0.
TEST_F(WeaponRelease, AnUnflownTypeReloadsOnlyItsGuns) {
  type->PFields().AerobaticFactor = 0;
  SetRecord(0, LT_BULLET, 0, 100);
  SetRecord(1, LT_BOMB, 0, 2);
  SetRecord(2, LT_FUEL, 0, 0x7fff);
  ReloadAircraft(aircraft());
  EXPECT_EQ(lr::Rounds(lr::Record(aircraft(), 0)), 100);
  EXPECT_EQ(lr::Rounds(lr::Record(aircraft(), 1)), 0);
  EXPECT_EQ(lr::Rounds(lr::Record(aircraft(), 2)), 0);
}

// The shot sets the wait from the launcher's interval of 7 and each held call takes off a tick of
// 4. The rounds go 100, 96, 96, 92.
TEST_F(WeaponRelease, HoldingTheFireKeyWaitsForTheRefire) {
  Manual_Pilot.ControlledAC2 = &aircraft();
  aircraft().weap.selected = LT_BULLET;
  UByte* guns = SetRecord(0, LT_BULLET, 100);
  Key_Tests.SetKeyState(KeyBit(SHOOT), true, true);
  PlayerWeapons(aircraft(), scene.world);  // fires; ready again in 7 cs
  EXPECT_EQ(lr::Rounds(guns), 96);
  PlayerWeapons(aircraft(), scene.world);  // held: 7 - 4 left
  EXPECT_EQ(lr::Rounds(guns), 96);
  PlayerWeapons(aircraft(), scene.world);  // 3 below a tick: fires
  EXPECT_EQ(lr::Rounds(guns), 92);
  // Letting go of the key clears both firing flags and drops the wait left by the last shot.
  Key_Tests.SetKeyState(KeyBit(SHOOT), false, false);
  PlayerWeapons(aircraft(), scene.world);
  EXPECT_EQ(aircraft().weap.flags & 3, 0);
  EXPECT_EQ(aircraft().weap.refire, 0);
}

// One selection step: the types of the records in order from record 0, the selection before, the
// mode, whether it may wrap round, and the selection expected after.
struct SelectCase {
  const char* name;
  std::vector<UByte> records;
  UByte from;
  SLong mode;
  bool cycle;
  UByte to;
};

void PrintTo(const SelectCase& c, std::ostream* os) {
  *os << c.name;
}

class Selection : public WeaponRelease, public ::testing::WithParamInterface<SelectCase> {};

TEST_P(Selection, ChangesTheSelectedWeapon) {
  const SelectCase& c = GetParam();
  // Every record gets 10 rounds, so no case turns on an empty record.
  for (size_t n = 0; n < c.records.size(); ++n) SetRecord(static_cast<int>(n), c.records[n], 10);
  aircraft().weap.selected = c.from;
  SelectWeapon(aircraft(), c.mode, c.cycle);
  EXPECT_EQ(aircraft().weap.selected, c.to);
}

// Next takes the lowest type above the current one, whatever the record order; 255 means none, so
// {0x10, 0x01} gives 0x01. Past the highest type it wraps when cycling, otherwise goes to the
// combined guns if a type with class bits is present, or stays. Previous mirrors this: below the
// lowest comes 255, and below the combined guns the highest type, 0x10.
INSTANTIATE_TEST_SUITE_P(
    Modes, Selection,
    ::testing::Values(
        SelectCase{"NextFromNone", {0x10, 0x01}, 255, SELECT_NEXT, false, 0x01},
        SelectCase{"NextType", {0x01, 0x10}, 0x01, SELECT_NEXT, false, 0x10},
        SelectCase{
            "NextFromTheHighestWithClassBits", {0x01, 0x10}, 0x10, SELECT_NEXT, false, SELECT_GUNS},
        SelectCase{"NextFromTheHighestKeeps", {0x00, 0x01}, 0x01, SELECT_NEXT, false, 0x01},
        SelectCase{"CycleFromTheHighest", {0x01, 0x00}, 0x01, SELECT_NEXT, true, 0x00},
        SelectCase{"NextSkipsMovableGuns", {0x01, 0x77, 0x80}, 0x01, SELECT_NEXT, false, 0x01},
        SelectCase{"Previous", {0x01, 0x10, 0x20}, 0x10, SELECT_PREVIOUS, false, 0x01},
        SelectCase{"PreviousFromTheLowest", {0x01, 0x10}, 0x01, SELECT_PREVIOUS, false, 255},
        SelectCase{"PreviousFromGuns", {0x01, 0x10}, SELECT_GUNS, SELECT_PREVIOUS, false, 0x10},
        SelectCase{"RecheckFound", {0x01, 0x10}, 0x10, SELECT_RECHECK, false, 0x10},
        SelectCase{"RecheckGoneKeeps", {0x01, 0x10}, 0x20, SELECT_RECHECK, false, 0x20},
        SelectCase{"RecheckGoneCycles", {0x10, 0x01}, 0x20, SELECT_RECHECK, true, 0x10}),
    [](const ::testing::TestParamInfo<SelectCase>& info) { return std::string(info.param.name); });

TEST_F(WeaponRelease, ThePlayersSelectionShowsItsRounds) {
  Manual_Pilot.ControlledAC2 = &aircraft();
  // Static so that the hook lambda, which captures nothing, can write to it; -1 shows that the
  // hook has not run.
  static SLong shown = -1;
  SoundHooks sound = GetSoundHooks();
  // This hook has no item, unlike the fixture's. Both write to the same list, so the last entry
  // there is the newest sound of either kind.
  sound.playSample = [](SLong sample, SLong, SLong) { Samples().push_back({sample, 0}); };
  SetSoundHooks(sound);
  ViewsHooks views = launchtest::FakeViews();
  views.showWeaponSelection = [](SLong selected) { shown = selected; };
  SetViewsHooks(views);
  SetRecord(0, LT_BULLET, 300);
  SetRecord(1, LT_BULLET, 200);
  SetRecord(2, LT_CANNON, 60);
  aircraft().weap.selected = SELECT_NONE;
  Key_Tests.SetKeyState(KeyBit(NEXTWEAPON), false, true);
  PlayerWeapons(aircraft(), scene.world);
  EXPECT_EQ(aircraft().weap.selected, LT_BULLET);
  EXPECT_EQ(shown, LT_BULLET);
  // The total adds up every bullet record, 300 + 200, while the cannon's 60 are counted apart.
  EXPECT_EQ(aircraft().weap.ammototal, 500);
  EXPECT_EQ(aircraft().weap.cannontotal, 60);
  ASSERT_FALSE(Samples().empty());
  EXPECT_EQ(Samples().back().sample, SAMPLE_SELECT);
}

// The combined selection alternates by changing its own value: firing the cannon moves it to the
// few-cannon value, firing the guns moves it back.
TEST_F(WeaponRelease, GunsAndCannonTakeTurns) {
  Manual_Pilot.ControlledAC2 = &aircraft();
  SetRecord(0, LT_BULLET, 300);
  SetRecord(1, LT_CANNON, 60);
  aircraft().weap.selected = SELECT_GUNS;
  // The totals are counted by hand because this test calls FireSelected directly instead of going
  // through PlayerWeapons.
  CountPlayerAmmo(aircraft());
  EXPECT_EQ(FireSelected(aircraft(), scene.world, false), 1);  // 225: the cannon
  EXPECT_EQ(aircraft().weap.selected, SELECT_GUNS_FEW_CANNON);
  EXPECT_EQ(FireSelected(aircraft(), scene.world, false), 0);  // 224: the guns
  EXPECT_EQ(aircraft().weap.selected, SELECT_GUNS);
}

// Each round points back to the one fired before it from the same record, and lastround keeps the
// newest. The link also carries the rounds used by the shot, 4, and the record number, 0.
TEST_F(WeaponRelease, ShotsOfARecordFormASalvo) {
  UByte* guns = SetRecord(0, LT_BULLET, 100);
  FireLauncher(aircraft(), guns, 0, InfoOf(0), scene.world, false);
  FireLauncher(aircraft(), guns, 0, InfoOf(0), scene.world, false);
  std::vector<TransientItem*> rounds = Rounds(MOBILE_BULLET);
  ASSERT_EQ(rounds.size(), 2u);
  EXPECT_EQ(rounds[0]->linkstate, LINK_FIRED);
  EXPECT_EQ(rounds[0]->prevround, nullptr);
  EXPECT_EQ(rounds[1]->linkstate, LINK_FIRED);
  EXPECT_EQ(rounds[1]->prevround, rounds[0]);
  EXPECT_EQ(rounds[1]->linkrounds, 4);
  EXPECT_EQ(rounds[1]->linkslot, 0);
  // The hold comes from a later round pointing here, not from being in lastround: a single fired
  // round is in lastround without being held.
  EXPECT_TRUE(rounds[0]->IsHeld());
  EXPECT_EQ(aircraft().weap.lastround[0], rounds[1]);

  // The last round died: the next starts unlinked.
  rounds[1]->SetFlag(TRANS_DEAD, true);
  FireLauncher(aircraft(), guns, 0, InfoOf(0), scene.world, false);
  TransientItem* third = Rounds(MOBILE_BULLET).back();
  // The state tells a broken chain from a new one. Both have no previous round, but the very first
  // round of a record has LINK_FIRED.
  EXPECT_EQ(third->linkstate, LINK_FIRED_PREV_DEAD);
  EXPECT_EQ(third->prevround, nullptr);
  EXPECT_EQ(aircraft().weap.lastround[0], third);
}

// The next two numbers of the shared generator, which is left where it was.
std::pair<UWord, UWord> PeekTwoRandoms() {
  UByte state[MathLib::RND_STATE_BYTES];
  // The state is saved, two numbers are drawn and the state is put back, so the next launch draws
  // these same two. Any draw between this call and the launch would spoil the prediction.
  Math_Lib.StoreRndState(state);
  const UWord first = Math_Lib.Rnd();
  const UWord second = Math_Lib.Rnd();
  EXPECT_TRUE(Math_Lib.LoadRndState(state));
  return {first, second};
}

// A bullet lives the lifespan plus 0-29 centiseconds with its low two bits set; guns and cannon
// draw one number first that they do not use, other types do not.
TEST_F(WeaponRelease, ABulletsLifeIsTheLifespanPlusARandomPartWithBits0And1Set) {
  // skipsOne marks the types that throw their first number away, so their life comes from the
  // second.
  struct Case {
    UByte type;
    bool skipsOne;
  };
  const Case cases[] = {{LT_BULLET, true}, {LT_CANNON, true}, {LT_BOMB, false}};
  const SLong kept = TLX_Values.BULLET_LIFESPAN;
  // A multiple of 4 leaves the low two bits clear, so the bits seen in the timer come from the
  // random part and the OR with 3. The shared value is put back at the end.
  TLX_Values.BULLET_LIFESPAN = 256;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << int(c.type));
    const auto [first, second] = PeekTwoRandoms();
    const UWord used = c.skipsOne ? second : first;
    TransientItem* round =
        LaunchBullet(aircraft(), 7750000, 257, aircraft().World, scene.world, c.type, 1);
    ASSERT_NE(round, nullptr);
    // The shift scales a 16-bit number to 0-29: 65535 x 30 >> 16 is 29. So the ends are 256 | 3 =
    // 259 and 285 | 3 = 287.
    EXPECT_EQ(round->timer, (((SLong{used} * 30) >> 16) + 256) | 3);
  }
  // Over many rounds the life spreads over the whole range and never loses its low bits.
  SLong shortest = 1000, longest = 0;
  // Random parts 0 to 3 all give 259, but only 28 and 29 give 287, about one draw in fifteen. 200
  // launches make missing either end very unlikely; far fewer would make the test flaky.
  for (int i = 0; i < 200; ++i) {
    TransientItem* round =
        LaunchBullet(aircraft(), 7750000, 257, aircraft().World, scene.world, LT_BULLET, 1);
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->timer & 3, 3);
    shortest = std::min(shortest, round->timer);
    longest = std::max(longest, round->timer);
  }
  EXPECT_EQ(shortest, 259);
  EXPECT_EQ(longest, 287);
  TLX_Values.BULLET_LIFESPAN = kept;
}

// Several rounds at once light the gun flashes (byte 143 bits 0-1: 1 guns, 2 cannon) of an
// aircraft drawn with the full animation; a single round or another shape leaves them alone.
TEST_F(WeaponRelease, SeveralRoundsAtOnceLightTheGunFlashes) {
  struct Case {
    UByte type;
    SLong rounds;
    SWord animType;
    UByte flash;
  };
  // Two rounds are already enough to light a flash. The last three rows each break one condition:
  // a single round, a shape without the full animation, a type that is neither gun nor cannon.
  const Case cases[] = {
      {LT_BULLET, 4, 1, 1}, {LT_CANNON, 2, 1, 2}, {LT_BULLET_LUF, 2, 1, 1},
      {LT_BULLET, 1, 1, 0}, {LT_BULLET, 4, 0, 0}, {LT_BOMB, 4, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "type " << int(c.type) << " rounds " << c.rounds << " anim " << c.animType);
    launchtest::Shapes()[launchtest::kAircraftShape].AnimType = c.animType;
    // The other bits of the byte stay as they were.
    aircraft_anim::SetByte(aircraft(), weapon_release::FIRING_ANIM_BYTE, 0xF0);
    LaunchBullet(aircraft(), 7750000, 257, aircraft().World, scene.world, c.type, c.rounds);
    EXPECT_EQ(aircraft_anim::Byte(aircraft(), weapon_release::FIRING_ANIM_BYTE), 0xF0 | c.flash);
  }
  // The shape table is shared, so the animation type goes back to the value that other tests
  // expect.
  launchtest::Shapes()[launchtest::kAircraftShape].AnimType = 1;
}

// An AI burst lets go of every record's last round: its round starts a salvo of its own while
// the player's shots of a record stay linked.
TEST_F(WeaponRelease, AnAIBurstStartsASalvoOfItsOwn) {
  UByte* guns = SetRecord(0, LT_BULLET, 100);
  SetRecord(1, LT_CANNON, 60);
  FireLauncher(aircraft(), guns, 0, InfoOf(0), scene.world, false);
  item* other = Rounds(MOBILE_BULLET).front();
  // Record 1 has not fired, so its slot is filled by hand; otherwise the check that the burst
  // empties every slot would prove nothing.
  aircraft().weap.lastround[1] = other;
  // Drops what the first shot recorded, so the list shows the burst's sounds alone.
  Samples().clear();
  // The last argument is the number of guns in the volley and is stored in the round. The rounds
  // used still follow the type's 4 guns, so 100 goes to 96 and then 92.
  EXPECT_EQ(FireBullet(aircraft(), guns, 0, InfoOf(0), scene.world, 2), 4);
  std::vector<TransientItem*> rounds = Rounds(MOBILE_BULLET);
  ASSERT_EQ(rounds.size(), 2u);
  EXPECT_EQ(rounds[1]->prevround, nullptr);
  EXPECT_EQ(rounds[1]->linkstate, LINK_FIRED);
  EXPECT_EQ(rounds[1]->volleyguns, 2);
  // Nothing points back to the first round, so it is free to go when its life ends.
  EXPECT_FALSE(rounds[0]->IsHeld());
  EXPECT_EQ(aircraft().weap.lastround[0], rounds[1]);
  EXPECT_EQ(aircraft().weap.lastround[1], nullptr);
  EXPECT_EQ(lr::Rounds(guns), 92);
  // No sound: the AI's burst plays it itself, near the player only.
  EXPECT_TRUE(Samples().empty());
}

TEST_F(WeaponRelease, ARoundThatCouldNotBeMadeIsNotLinked) {
  UByte* guns = SetRecord(0, LT_BULLET, 100);
  FireLauncher(aircraft(), guns, 0, InfoOf(0), scene.world, false);
  TransientItem* first = Rounds(MOBILE_BULLET).front();
  WeaponLauncherInfo broken = InfoOf(0);
  broken.shape = 0;  // nothing can be made of it
  // The rounds are spent even though nothing was launched: the result is 4 and the record goes
  // from 96 to 92. The salvo must still end at the first round, or the next shot would link to
  // nothing.
  EXPECT_EQ(FireLauncher(aircraft(), guns, 0, broken, scene.world, false), 4);
  EXPECT_EQ(lr::Rounds(guns), 92);
  EXPECT_EQ(Rounds(MOBILE_BULLET).size(), 1u);
  EXPECT_EQ(aircraft().weap.lastround[0], first);
  EXPECT_FALSE(first->IsHeld());
}

// A round that passes every bound, used as the base from which tests change single fields. Slot 1
// is why the callers set up record 1 and look at lastround[1].
WeaponRound ARound(const AirStruc& aircraft) {
  WeaponRound r;
  r.shape = 257;
  r.life = 500;
  r.code = MOBILE_BULLET;
  r.position = aircraft.World;
  r.vel_z = 8000000;
  r.speed = 8000000;
  r.side = 1;
  r.slot = 1;
  r.interval = 7;
  r.launcherType = LT_BULLET;
  return r;
}

// Rounds from the network use the same chain as local shots but with their own link states,
// launched instead of fired. As with local shots, a dead predecessor gives no link and a state
// that says so.
TEST_F(WeaponRelease, ARebuiltRoundJoinsItsRecordsSalvo) {
  SetRecord(1, LT_BULLET, 100);
  TransientItem* first = LaunchWeapon(&aircraft(), ARound(aircraft()), scene.world, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->linkstate, LINK_LAUNCHED);
  EXPECT_EQ(first->linkslot, 1);
  EXPECT_EQ(first->linkrounds, 4);
  // Follows the last argument of LaunchWeapon: false gives 1 here, true gives 0 on the second
  // round.
  EXPECT_EQ(first->Status.deadtime, 1);
  EXPECT_TRUE(first->IsKept());
  EXPECT_FALSE(first->IsHeld());
  TransientItem* second = LaunchWeapon(&aircraft(), ARound(aircraft()), scene.world, true);
  EXPECT_EQ(second->prevround, first);
  EXPECT_EQ(second->Status.deadtime, 0);
  EXPECT_TRUE(first->IsHeld());
  second->SetFlag(TRANS_DEAD, true);
  TransientItem* third = LaunchWeapon(&aircraft(), ARound(aircraft()), scene.world, true);
  EXPECT_EQ(third->linkstate, LINK_LAUNCHED_PREV_DEAD);
  EXPECT_EQ(aircraft().weap.lastround[1], third);
  // Rear guns and turrets make no tracer line.
  WeaponRound rear = ARound(aircraft());
  rear.launcherType = LT_BULLET_REAR;
  // A count of 0 marks a round without a tracer line, where the forward guns carry their 4.
  EXPECT_EQ(LaunchWeapon(&aircraft(), rear, scene.world, true)->linkrounds, 0);
}

// One way to break a good round. The plain function pointer is enough because the lambdas in the
// table capture nothing.
struct BadRound {
  const char* name;
  void (*spoil)(WeaponRound& r);
};

void PrintTo(const BadRound& c, std::ostream* os) {
  *os << c.name;
}

class RoundBounds : public WeaponRelease, public ::testing::WithParamInterface<BadRound> {};

TEST_P(RoundBounds, ARoundOutOfBoundsLaunchesNothing) {
  WeaponRound r = ARound(aircraft());
  // Asserted before the change, so the refusal that follows can only come from the one field that
  // was spoiled.
  ASSERT_TRUE(IsValidWeaponRound(r));
  GetParam().spoil(r);
  EXPECT_FALSE(IsValidWeaponRound(r));
  // LaunchWeapon must refuse by itself, without relying on the caller to have checked, and must
  // leave neither a transient nor a salvo entry behind.
  EXPECT_EQ(LaunchWeapon(&aircraft(), r, scene.world, false), nullptr);
  EXPECT_TRUE(scene.Live().empty());
  EXPECT_EQ(aircraft().weap.lastround[1], nullptr);
}

// Each row breaks one field of the base round. Slot 5 is the first past the five records that
// firing looks at, and side 4 is the first value that needs a third bit.
INSTANTIATE_TEST_SUITE_P(
    Fields, RoundBounds,
    ::testing::Values(BadRound{"SlotFive", [](WeaponRound& r) { r.slot = 5; }},
                      BadRound{"SlotHigh", [](WeaponRound& r) { r.slot = 200; }},
                      BadRound{"StationType", [](WeaponRound& r) { r.launcherType = 0x40; }},
                      BadRound{"TrailType", [](WeaponRound& r) { r.launcherType = 0x80; }},
                      BadRound{"PointType", [](WeaponRound& r) { r.launcherType = 0xd0; }},
                      BadRound{"NegativeCount", [](WeaponRound& r) { r.count = -1; }},
                      BadRound{"HugeCount", [](WeaponRound& r) { r.count = 65; }},
                      BadRound{"ShapeZero", [](WeaponRound& r) { r.shape = 0; }},
                      BadRound{"ShapeBeyondTable", [](WeaponRound& r) { r.shape = 4000; }},
                      BadRound{"NotAWeaponCode", [](WeaponRound& r) { r.code = MOBILE_FIRE; }},
                      BadRound{"CodeBeyondTable", [](WeaponRound& r) { r.code = 0x43; }},
                      BadRound{"NoLife", [](WeaponRound& r) { r.life = 0; }},
                      BadRound{"LongInterval", [](WeaponRound& r) { r.interval = 300; }},
                      BadRound{"SideBeyondTwoBits", [](WeaponRound& r) { r.side = 4; }}),
    [](const ::testing::TestParamInfo<BadRound>& info) { return std::string(info.param.name); });

// A burst of 2 launches its first round at once together with a hidden clone that waits to fire
// the next one. The clone's phase starts at the count and goes down by one with each clone: 2,
// then 1.
TEST_F(WeaponRelease, ABurstsCloneFiresTheNextRound) {
  SetRecord(1, LT_BULLET, 100);
  // The clone's wait runs on frame time, so the tick is fixed here; with 4 against an interval of
  // 12, the first call only waits and the second fires.
  SetFrameTime(4);
  WeaponRound r = ARound(aircraft());
  r.count = 2;
  r.interval = 12;
  TransientItem* first = LaunchWeapon(&aircraft(), r, scene.world, false);
  ASSERT_NE(first, nullptr);
  std::vector<TransientItem*> clones = Rounds(MOBILE_CLONEGUN);
  ASSERT_EQ(clones.size(), 1u);
  TransientItem* clone = clones[0];
  EXPECT_TRUE(clone->IsHeld());
  EXPECT_EQ(clone->phase, 2);
  EXPECT_EQ(clone->shape, 260);
  EXPECT_NE(*clone->Anim.At(0) & 0x40, 0);  // hidden
  // It waits for the interval, then fires and goes.
  MobileCloneGun(*clone, scene.world);
  EXPECT_EQ(Rounds(MOBILE_BULLET).size(), 1u);
  MobileCloneGun(*clone, scene.world);
  EXPECT_TRUE(clone->IsDead());
  std::vector<TransientItem*> bullets = Rounds(MOBILE_BULLET);
  ASSERT_EQ(bullets.size(), 2u);
  // A round fired by a clone joins the salvo just like one launched directly.
  EXPECT_EQ(bullets[1]->prevround, first);
  // The new round brings the last clone of the burst.
  clones = Rounds(MOBILE_CLONEGUN);
  ASSERT_EQ(clones.size(), 1u);
  EXPECT_EQ(clones[0]->phase, 1);
}

TEST_F(WeaponRelease, JettisonEmptiesEveryStoreButTheGuns) {
  UByte* guns = SetRecord(0, LT_BULLET, 100);
  UByte* rockets = SetRecord(1, LT_ROCKET, 2);
  UByte* bombs = SetRecord(2, LT_BOMB, 3);
  ReleaseAllStores(aircraft(), scene.world);
  EXPECT_EQ(lr::Rounds(guns), 100);
  EXPECT_EQ(lr::Rounds(rockets), 0);
  EXPECT_EQ(lr::Rounds(bombs), 0);
  // Every released round becomes its own transient: 2 rockets + 3 bombs = 5.
  EXPECT_EQ(Rounds(MOBILE_MUSHROOM).size(), 5u);
  EXPECT_NE(aircraft().weap.flags & AirStrucWeap::kStoresReleased, 0);
}

// A tank leaves as a whole: its 1000 units go to 0 in one release and a single transient appears,
// unlike bombs, which leave one per round.
TEST_F(WeaponRelease, ADropTankLeavesItsStation) {
  UByte* tank = SetRecord(0, LT_FUEL, 1000);
  lr::SetWord(tank, lr::STORE, 500);
  ReleaseDropTanks(aircraft(), scene.world, false);
  EXPECT_EQ(lr::Rounds(tank), 0);
  EXPECT_EQ(Rounds(MOBILE_FUELDROP).size(), 1u);
  ASSERT_FALSE(Samples().empty());
  EXPECT_EQ(Samples()[0].sample, SAMPLE_DROP_TANK);
}

}  // namespace

namespace {

TEST_F(WeaponRelease, ThePlayersBombReleaseKicksTheStickOnce) {
  testsupport::ForceFeedbackStick stick;
  // The stick must have its effects loaded first, or the run counts below would say nothing about
  // the release.
  ASSERT_EQ(stick.Input().EffectCount(), 7);
  Manual_Pilot.ControlledAC2 = &aircraft();
  // The aircraft has to be the seen one as well as the controlled one for this test. The fixture
  // does not reset this pointer, so the test clears it at the end.
  Persons2::PlayerSeenAC = &aircraft();
  aircraft().weap.selected = LT_BULLET;
  SetRecord(1, LT_BOMB, 4);
  Key_Tests.SetKeyState(KeyBit(DROPBOMB), true, true);
  PlayerWeapons(aircraft(), scene.world);
  // Two bombs leave on this press, yet the effect starts once.
  EXPECT_EQ(stick.Runs(2, 0), 1);
  EXPECT_EQ(stick.Runs(2, 1), 0);

  // Strength 0 off: no weapon effect.
  stick.Input().SetStrength(0, 0);
  stick.Input().StopEffect(2);
  Key_Tests.SetKeyState(KeyBit(DROPBOMB), true, true);
  PlayerWeapons(aircraft(), scene.world);
  // Four bombs in total prove that the second press did release, so the unchanged run count comes
  // from the strength of 0 and not from a drop that failed.
  EXPECT_EQ(Rounds(MOBILE_BOMB1STFRAME).size(), 4u);
  EXPECT_EQ(stick.Runs(2, 0), 1);
  Persons2::PlayerSeenAC = nullptr;
}

}  // namespace
