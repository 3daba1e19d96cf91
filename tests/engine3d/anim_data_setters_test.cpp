// The named parts of animation blocks: the aircraft's weapon summary and undercarriage, the
// two-state part, the cockpit block, the wreck's state going back to an aircraft, the person
// sequences, and the pool of one-byte blocks.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "engine3d/animation_data.h"
#include "engine3d/bloke_animation.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/dead_aircraft_anim.h"
#include "engine3d/engine3d_hooks_install.h"
#include "engine3d/shape_opcodes.h"
#include "flight/device_aero.h"
#include "shape_stream_fixture.h"
#include "sim/player/manual_pilot.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/persons2.h"
#include "world/unique_id.h"
#include "world/views_hooks.h"

namespace anim_data_setters {

using namespace shape_code;
namespace lr = launcher_record;

constexpr ShapeNum kBomberA = 19;  // the two shapes with a two-state part
constexpr ShapeNum kBomberB = 20;
constexpr ShapeNum kBomber = 22;
constexpr ShapeNum kBf109 = 23;
constexpr ShapeNum kFighter = 25;
constexpr ShapeNum kWreck = 60;  // type 2
constexpr ShapeNum kMan = 61;    // type 12
constexpr ShapeNum kPost = 62;   // type 3

// Builds the smallest shape for an animation type: the type in the header, a start of drawing and
// an immediate return.
std::vector<UByte> Single(SWord animType) {
  ShapeWriter w;
  w.HeaderWord(shape_header::kAnimType, static_cast<UWord>(animType));
  ShapeStreamTest::StartDrawing(w);
  w.Op(doretno);
  return w.Finish();
}

class AnimSettersTest : public ShapeStreamTest {
 protected:
  void SetUp() override {
    ShapeStreamTest::SetUp();
    std::map<ShapeNum, std::vector<UByte>> shapes;
    // These five use the built-in shape files, so the byte numbers in the tests are those of real
    // aircraft blocks.
    for (ShapeNum s : {kBomberA, kBomberB, kBomber, kBf109, kFighter}) {
      shapes[s] = builtin_shape_files::ShapeFile(s);
      ASSERT_FALSE(shapes[s].empty()) << s;
    }
    shapes[kWreck] = Single(2);
    shapes[kMan] = Single(12);
    shapes[kPost] = Single(3);
    Install(shapes);
    // Fixes the frame time that the gear setter stamps into its bytes, which the tests expect as
    // 4.
    SetFrameTime(4);
  }
  void TearDown() override {
    // The blocks are given back while the items still exist; the items themselves go later, with
    // owned_. The two global pointers are cleared because they may point at such items.
    for (item* it : made_) it->ReleaseAnim();
    Persons2::PlayerSeenAC = nullptr;
    Persons2::PlayerGhostAC = nullptr;
    ShapeStreamTest::TearDown();
  }

  // Makes an item with an initialised animation block. The fixture owns it, so the reference is
  // good until the test ends.
  template <typename T = item>
  T& Make(ShapeNum shape, SLong speed = 0) {
    // make_shared remembers the real type, so the item is destroyed as a T although owned_ holds
    // pointers to item.
    auto owned = std::make_shared<T>();
    T* it = owned.get();
    owned_.push_back(owned);
    it->shape = shape;
    // Speed is set before the block is allocated, because the initialisation reads it to choose
    // legs up or down.
    if constexpr (std::is_base_of_v<MovingItem, T>) it->vel_ = speed;
    animation_data::AllocAnimData(it);
    made_.push_back(it);
    return *it;
  }

  std::vector<item*> made_;
  std::vector<std::shared_ptr<item>> owned_;
};

UByte B(const item& it, int n) {
  return aircraft_anim::Byte(it, n);
}

TEST_F(AnimSettersTest, AnAircraftsFirstInitialisationResetsItsWeaponSummary) {
  struct Case {
    ShapeNum shape;
    int variant;
    UByte lowest;
  };
  // A fighter keeps its lowest forward gun; a bomber without one gets the rear gun's class.
  const Case cases[] = {
      {kBf109, 0, LT_BULLET_LUF}, {kBomber, 9, LT_BULLET_REAR}, {kBomber, 31, LT_BULLET_REAR}};
  for (const Case& c : cases) {
    AirStruc& ac = Make<AirStruc>(c.shape);
    // Spoils the summary that Make has already initialised, so that the next allocation has
    // something to reset.
    ac.weap.flags = AirStrucWeap::kEjectedBit;
    ac.weap.state1 = 0x05;
    ac.weap.lowestgun = 0;
    ac.ai.lasthitter = 0xc123;
    ac.stores.store[1].weight = 5000;
    ac.stores.store[2].drag = 70;
    ac.stores.store[0].state[3] = 9;
    animation_data::AllocAnimData(&ac, c.variant);
    EXPECT_EQ(ac.ai.lasthitter, 0xc000);
    for (const AirStrucStore& store : ac.stores.store) {
      EXPECT_EQ(store.weight, 0);
      EXPECT_EQ(store.drag, 0);
      for (UByte b : store.state) EXPECT_EQ(b, 0);
    }
    // The variant sits in the upper five bits and the lower three are kept: variant 9 over 0x05
    // gives 9 * 8 + 5 = 77. Variant 31 is the largest that fits.
    EXPECT_EQ(ac.weap.state1 >> 3, c.variant) << c.shape;
    EXPECT_EQ(ac.weap.state1 & 7, 5);
    EXPECT_EQ(ac.weap.flags, 0x07) << c.shape;  // firing flags set, not ejected
    EXPECT_EQ(ac.weap.lowestgun, c.lowest) << c.shape;
    // A re-initialisation leaves the summary alone.
    ac.weap.lowestgun = 77;
    ac.ai.lasthitter = 0x0042;
    ac.stores.store[1].weight = 1234;
    // Passes 3, yet state1 must still hold the variant from the first initialisation.
    ASSERT_TRUE(animation_data::ChangeItemShape(&ac, c.shape, 3, false));
    EXPECT_EQ(ac.weap.lowestgun, 77);
    EXPECT_EQ(ac.ai.lasthitter, 0x0042);
    EXPECT_EQ(ac.stores.store[1].weight, 1234);
    EXPECT_EQ(ac.weap.state1 >> 3, c.variant);
  }
}

TEST_F(AnimSettersTest, TheLegsStandUpInFlightAndDownAtRest) {
  const AirStruc& flying = Make<AirStruc>(kFighter, 1000);
  const AirStruc& parked = Make<AirStruc>(kFighter, 0);
  // Bytes 115 to 118 are the legs: 255 is up, chosen for the moving aircraft, and 0 is down.
  for (int n = 115; n <= 118; ++n) {
    EXPECT_EQ(B(flying, n), 255) << n;
    EXPECT_EQ(B(parked, n), 0) << n;
  }
}

TEST_F(AnimSettersTest, TheGearSetterKeepsTheDownBitAndTheTimeOfTheChange) {
  AirStruc& ac = Make<AirStruc>(kFighter, 1000);
  // The aircraft is moving, so its gear starts up and the call below is a real change.
  ASSERT_EQ(B(ac, 141) & 1, 0);
  animation_data::SetGearDown(&ac, true);
  EXPECT_EQ(B(ac, 141) & 1, 1);
  EXPECT_EQ(B(ac, 139), 4);
  EXPECT_EQ(B(ac, 140), 4);
  // Lowering again does not stamp a new time.
  SetFrameTime(7);
  animation_data::SetGearDown(&ac, true);
  EXPECT_EQ(B(ac, 139), 4);
  animation_data::SetGearDown(&ac, false);
  EXPECT_EQ(B(ac, 141) & 1, 0);
  EXPECT_EQ(B(ac, 139), 0);
  EXPECT_EQ(B(ac, 140), 0);
  // The player's ghost stands for the aircraft the player sees.
  AirStruc& seen = Make<AirStruc>(kFighter, 1000);
  AirStruc& ghost = Make<AirStruc>(kFighter, 1000);
  Persons2::PlayerSeenAC = &seen;
  Persons2::PlayerGhostAC = &ghost;
  animation_data::SetGearDown(&ghost, true);
  // The call on the ghost changes the seen aircraft's block and leaves the ghost's own alone.
  EXPECT_EQ(B(seen, 141) & 1, 1);
  EXPECT_EQ(B(ghost, 141) & 1, 0);
}

TEST_F(AnimSettersTest, TheTwoStatePartMovesOnShapes19And20Only) {
  for (ShapeNum shape : {kBomberA, kBomberB}) {
    AirStruc& ac = Make<AirStruc>(shape);
    animation_data::SetPartState(&ac, 255, true);
    // Byte 123 is the part's position and byte 135 its motion: 1 towards open, and 255, which is
    // -1 as a signed byte, towards closed.
    EXPECT_EQ(B(ac, 123), 255);
    EXPECT_EQ(B(ac, 135), 1);
    animation_data::SetPartState(&ac, 0, true);
    EXPECT_EQ(B(ac, 123), 0);
    EXPECT_EQ(B(ac, 135), 255);
    // Without set the motion turns round; at rest it starts opening.
    animation_data::SetPartState(&ac, 0, false);
    // The motion was 255 from the closing above, so one call without set turns it to 1.
    EXPECT_EQ(B(ac, 135), 1);
    aircraft_anim::SetByte(ac, 135, 0);
    animation_data::SetPartState(&ac, 0, false);
    EXPECT_EQ(B(ac, 135), 1);
  }
  for (ShapeNum shape : {kBomber, kFighter}) {
    AirStruc& ac = Make<AirStruc>(shape);
    // The whole block is copied, so a write to any byte of a shape without the part would show.
    const std::vector<UByte> before(ac.Anim.Data(), ac.Anim.Data() + ac.Anim.Size());
    animation_data::SetPartState(&ac, 255, true);
    animation_data::SetPartState(&ac, 255, false);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ac.Anim.Data())) << shape;
  }
}

TEST_F(AnimSettersTest, TheCockpitBlockKeepsTheAircraftsBytesAndItsCounts) {
  AirStruc& ac = Make<AirStruc>(kFighter);
  // The low three bits of byte 0 count the weapon records, which are 20 bytes each and start at
  // byte 1.
  const int records = B(ac, 0) & 7;
  ASSERT_GT(records, 0);
  // Gives each byte after the fifth record its own index as value, so a byte that lands in the
  // wrong place is noticed.
  for (int n = 101; n < 159; ++n) aircraft_anim::SetByte(ac, n, static_cast<UByte>(n));
  lr::SetWord(lr::Record(ac, 0), lr::ROUNDS, 321);
  // Taken before the block is extended, since the longer block need not stay at the same address.
  std::vector<UByte> before(ac.Anim.Data(), ac.Anim.Data() + 159);
  animation_data::ExtendToCockpitAnim(&ac);
  ASSERT_EQ(ac.Anim.Size(), 317u);
  // Choosing the gun class again stops the guns' firing animation (bits 0-1 of byte 143).
  before[143] &= static_cast<UByte>(~0x03);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), ac.Anim.Data()));
  EXPECT_EQ(aircraft_anim::Word(ac, 252), 0xffff);
  EXPECT_EQ(aircraft_anim::Word(ac, 254), 0xffff);
  // From byte 256 on there is one word of rounds per record: record 0's 321 at 256, record 1's at
  // 258, and so on.
  EXPECT_EQ(aircraft_anim::Word(ac, 256), 321);
  for (int i = 1; i < records; ++i) {
    EXPECT_EQ(static_cast<SWord>(aircraft_anim::Word(ac, 256 + 2 * i)),
              lr::Rounds(ac.Anim.At(static_cast<size_t>(1 + 20 * i))))
        << i;
  }
}

TEST_F(AnimSettersTest, AShapeChangeKeepsTheCockpitBlockOfTheFlownAircraft) {
  ActivateUIDTable();
  AirStruc& ac = Make<AirStruc>(kFighter);
  ac.uniqueID.count = 0x240;
  // Registers the aircraft under 0x240, so that the second change can find it by number alone.
  ASSERT_TRUE(SetUIDEntry(&ac));
  animation_data::ExtendToCockpitAnim(&ac);
  ASSERT_EQ(ac.Anim.Size(), 317u);
  // The same change by two routes, through the item and through its UID; both must give the same
  // result.
  struct Change {
    const char* name;
    bool (*change)(AirStruc&, ShapeNum);
  };
  const Change changes[] = {
      {"local", [](AirStruc& a, ShapeNum s) { return animation_data::ChangeItemShape(&a, s); }},
      {"by UID", [](AirStruc&, ShapeNum s) { return animation_data::ChangeShapeByUID(0x240, s); }},
  };
  ShapeNum next = kBomber;
  for (const Change& c : changes) {
    // Byte 150 lies in the aircraft's 159 bytes, which a change initialises again. Byte 200 lies
    // in the cockpit's part, which has to survive.
    aircraft_anim::SetByte(ac, 150, 99);
    aircraft_anim::SetByte(ac, 200, 7);  // a clock hand of the cockpit's
    ASSERT_TRUE(c.change(ac, next)) << c.name;
    EXPECT_EQ(ac.shape, next) << c.name;
    ASSERT_EQ(ac.Anim.Size(), 317u) << c.name;
    EXPECT_EQ(B(ac, 150), 0) << c.name;  // the aircraft's bytes initialised again
    EXPECT_EQ(B(ac, 200), 7) << c.name;
    EXPECT_EQ(aircraft_anim::Word(ac, 252), 0xffff) << c.name;
    EXPECT_GT(B(ac, 0) & 7, 0) << c.name;
    // Alternates the shapes, so that the second change is a real one too.
    next = next == kBomber ? kFighter : kBomber;
  }
  // The table entry must go before the item it refers to is destroyed with the fixture.
  ClearUIDEntry(0x240);
}

TEST_F(AnimSettersTest, AWrecksStateGoesBackToAnAircraft) {
  AirStruc& ac = Make<AirStruc>(kBomber);
  UByte* a = ac.Anim.Data();
  a[0] = static_cast<UByte>(a[0] | 0x20);
  // A trail running from records 0 and 2; the trail launcher (record 4) with its handle.
  for (int n : {0, 2}) {
    // Record n starts at byte 1 + 20 * n, so these are bytes 1 and 41, and the trail launcher in
    // record 4 starts at 81.
    UByte* r = a + 1 + 20 * n;
    r[lr::TYPE] = 0x80;
    r[0] = 5;
    lr::SetWord(r, lr::ROUNDS, 50);
  }
  UByte* trail = a + 81;
  trail[lr::TYPE] = 0x84;
  trail[0] = 7;
  trail[8] = 99;
  // 0x23 is barrel bits 0x20 with index 3. The wreck takes the barrel bits but keeps its own index
  // 5, which gives 0x25.
  trail[lr::INDEX] = 0x23;
  a[123] = 40;
  // The low byte comes first: together they are the word 0x1234, which goes to the wreck's bytes
  // 21 and 22.
  a[127] = 0x34;
  a[128] = 0x12;
  a[141] = 0x02;
  for (int n = 0; n < 6; ++n) a[144 + n] = static_cast<UByte>(100 + n);
  a[158] = 77;
  // 0x40 is the sliding bit, which the aircraft must lose; bit 0 stays.
  a[142] = 0x41;
  // Record 1 a bomb station with nothing left.
  a[1 + 20 + lr::TYPE] = 0x21;
  lr::SetWord(a + 1 + 20, lr::ROUNDS, 0);
  item& wreck = Make(kWreck);
  *wreck.Anim.At(5) = 0x05;  // the wreck shape's own launcher index
  dead_aircraft_anim::InitDeadAircraftAnim(&wreck, &ac);
  const UByte* w = wreck.Anim.Data();
  EXPECT_EQ(w[0] & 0x30, 0x20);
  EXPECT_EQ(w[1], 7);
  EXPECT_EQ(w[5], 0x25);  // the trail's barrel bits, the wreck's own index
  EXPECT_EQ(w[6], 0x84);
  EXPECT_EQ(w[21], 0x34);
  EXPECT_EQ(w[22], 0x12);
  // Part open, byte 141's bit 1, a bomb station empty, trails running from records 0 and 2.
  EXPECT_EQ(w[23], 0x01 | 0x02 | 0x04 | 0x08 | 0x20);
  // Bytes 144 to 149 of the aircraft become bytes 24 to 29 of the wreck.
  for (int n = 0; n < 6; ++n) EXPECT_EQ(w[24 + n], 100 + n) << n;
  EXPECT_EQ(w[30], 77);
  // The trail belongs to the wreck now; the aircraft no longer slides.
  for (int n = 81; n <= 84; ++n) EXPECT_EQ(a[n], 0) << n;
  EXPECT_EQ(a[142], 0x01);
  // Another aircraft takes the wreck's state over.
  AirStruc& back = Make<AirStruc>(kBomber);
  UByte* b = back.Anim.Data();
  // The receiving aircraft's own index, set to differ from the wreck's 5 so that the check below
  // can tell them apart.
  b[81 + lr::INDEX] = 0x02;
  b[1 + 60 + lr::TYPE] = 0x22;  // record 3: a bomb station with stores left
  lr::SetWord(b + 1 + 60, lr::ROUNDS, 5);
  dead_aircraft_anim::ApplyCompactAircraftState(wreck.Anim.Data(), wreck.Anim.Size(), &back);
  EXPECT_EQ(b[0] & 0x30, 0x20);
  EXPECT_EQ(b[81], 7);  // the trail's handle came with it
  EXPECT_EQ(b[81 + 8], 99);
  EXPECT_EQ(b[81 + lr::TYPE], 0x84);
  EXPECT_EQ(b[81 + lr::INDEX] & 31, 0x02);
  // The handle has moved on again, so the wreck's copy of it is cleared.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(*wreck.Anim.At(static_cast<size_t>(i)), 0) << i;
  for (int n : {0, 2}) {
    const UByte* r = b + 1 + 20 * n;
    EXPECT_EQ(r[lr::TYPE], 0x80) << n;
    // A running trail is known by type 0x80 with no rounds now or at the start; the 50 rounds set
    // above are not carried over.
    EXPECT_EQ(lr::Rounds(r), 0) << n;
    EXPECT_EQ(lr::Initial(r), 0) << n;
  }
  EXPECT_EQ(lr::Rounds(b + 1 + 60), 0);  // the wreck's empty bomb station empties them all
  // The wreck holds a single bit for the open part, so the 40 from above comes back as fully open,
  // 255.
  EXPECT_EQ(b[123], 255);
  EXPECT_EQ(b[127], 0x34);
  EXPECT_EQ(b[128], 0x12);
  EXPECT_EQ(b[141] & 0x02, 0x02);
  for (int n = 0; n < 5; ++n) EXPECT_EQ(b[144 + n], 100 + n) << n;
  EXPECT_EQ(b[158], 77);
  // A block too short for a wreck gives nothing back.
  const std::vector<UByte> before(b, b + 159);
  // One byte short of the 31 that the wreck state takes up. The 0x30 in front would change byte 0
  // of the aircraft if it were taken.
  UByte shortWreck[30] = {0x30};
  dead_aircraft_anim::ApplyCompactAircraftState(shortWreck, sizeof shortWreck, &back);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), b));
}

// Fills two entries: sequence 2 with the single start frame 9, and sequence 5 with the three start
// frames 1, 2 and 3. The others stay zero.
bloke_animation::SequenceTable TestTable() {
  bloke_animation::SequenceTable t{};
  t[2][bloke_animation::START_COUNT] = 1;
  t[2][bloke_animation::START_FRAMES] = 9;
  t[5][bloke_animation::START_COUNT] = 3;
  t[5][bloke_animation::START_FRAMES] = 1;
  t[5][bloke_animation::START_FRAMES + 1] = 2;
  t[5][bloke_animation::START_FRAMES + 2] = 3;
  return t;
}

TEST_F(AnimSettersTest, APersonSequenceStartsFromAStartFrameOfItsEntry) {
  const bloke_animation::SequenceTable table = TestTable();
  item& man = Make(kMan);
  ASSERT_TRUE(bloke_animation::SetBlokeAnimation(table, &man, 2));
  EXPECT_EQ(B(man, 18), 9);
  // The low ten bits hold the sequence twice, five bits each: 2 + 2 * 32 = 66.
  EXPECT_EQ(aircraft_anim::Word(man, 22) & 0x3ff, 2 | (2 << 5));
  // The current sequence again with a one-frame entry: byte 18 stays.
  aircraft_anim::SetByte(man, 18, 14);
  ASSERT_TRUE(bloke_animation::SetBlokeAnimation(table, &man, 2));
  EXPECT_EQ(B(man, 18), 14);
  // An entry of three start frames picks one of them, again each time.
  std::set<UByte> frames;
  // With three frames drawn evenly, the chance that 60 draws miss one is below one in ten billion.
  for (int i = 0; i < 60; ++i) {
    ASSERT_TRUE(bloke_animation::SetBlokeAnimation(table, &man, 5));
    frames.insert(B(man, 18));
  }
  EXPECT_EQ(frames, (std::set<UByte>{1, 2, 3}));
  // Not a man, or a sequence outside the table: false, nothing written.
  item& post = Make(kPost);
  EXPECT_FALSE(bloke_animation::SetBlokeAnimation(table, &post, 2));
  // 16 and -1 lie just outside the table on either side.
  EXPECT_FALSE(bloke_animation::SetBlokeAnimation(table, &man, 16));
  EXPECT_FALSE(bloke_animation::SetBlokeAnimation(table, &man, -1));
}

TEST_F(AnimSettersTest, ASequenceThatPlaysOnceEndsAndALoopedOneRuns) {
  item& man = Make(kMan);
  ASSERT_TRUE(bloke_animation::SetBlokeAnimation(&man, 7));
  EXPECT_FALSE(bloke_animation::BlokeAnimationDiffers(&man, 7));
  EXPECT_TRUE(bloke_animation::BlokeAnimationDiffers(&man, 8));
  // Each call of BlokeAnimationRunning moves the sequence on, so the loop counts its frames. The
  // bound of 100 ends the loop if the sequence does not.
  int running = 0;
  while (bloke_animation::BlokeAnimationRunning(&man, 7) && running < 100) ++running;
  EXPECT_EQ(running, bloke_animation::ONCE_FRAMES);
  EXPECT_EQ(B(man, 19), 0);
  // A finished sequence still counts as the current one.
  EXPECT_FALSE(bloke_animation::BlokeAnimationDiffers(&man, 7));
  // Another sequence runs again; a looped one never ends.
  ASSERT_TRUE(bloke_animation::SetBlokeAnimation(&man, 4));
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(bloke_animation::BlokeAnimationRunning(&man, 4));
  EXPECT_EQ(aircraft_anim::Word(man, 22) >> 10, 4);
  // Sequence 4 is playing, so a question about 7 gets false and not the state of 4.
  EXPECT_FALSE(bloke_animation::BlokeAnimationRunning(&man, 7));
}

TEST_F(AnimSettersTest, ThePlayersAircraftGetsTheCockpitBlockAndItsGunClassAgain) {
  AirStruc& ac = Make<AirStruc>(kFighter);
  ASSERT_EQ(ac.Anim.Size(), 159u);
  const UByte selected = ac.weap.selected;
  ASSERT_LT(selected, 32);
  // Static, so that the lambda can reach it without a capture. It outlives the test and is
  // therefore cleared before use.
  static std::vector<SLong> shown;
  shown.clear();
  // Changes a copy of the current hooks, so the other view hooks stay as they are.
  ViewsHooks views = GetViewsHooks();
  views.showWeaponSelection = [](SLong s) { shown.push_back(s); };
  SetViewsHooks(views);
  Manual_Pilot.ControlledAC2 = &ac;
  // The loader registers the aircraft the player flies through the engine's hooks.
  Engine3dHooks hooks;
  engine3d::FillEngine3dHooks(hooks);
  // Calls the filled hook directly; this set of hooks is not installed.
  hooks.registerPlayerAircraft(&ac);
  Manual_Pilot.ControlledAC2 = nullptr;
  SetViewsHooks(ViewsHooks{});
  ASSERT_EQ(ac.Anim.Size(), 317u);
  EXPECT_EQ(aircraft_anim::Word(ac, 252), 0xffff);
  EXPECT_EQ(ac.weap.selected, selected);
  // The selection is announced exactly once, with the weapon that was already selected.
  EXPECT_EQ(shown, (std::vector<SLong>{selected}));
}

// An aircraft of the mobile list with a model holding a leg and a flap, its gear down.
struct GearCase {
  const char* name;
  // 447040 is the lowest speed that counts as flying; the "slow" case is one below it.
  SLong speed;
  // Codes 4 and 33 keep the gear down at a speed that would raise it, while 0 and 12 do not.
  int movecode;
  bool seen;
  bool raised;
};

TEST_F(AnimSettersTest, TheGearOfAirborneAircraftIsRaisedExceptThePlayersOwn) {
  const GearCase cases[] = {
      {"flying", 447040, 0, false, true},    {"fast", 900000, 12, false, true},
      {"slow", 447039, 0, false, false},     {"taking_off", 500000, 4, false, false},
      {"landing", 500000, 33, false, false}, {"seen", 500000, 0, true, false},
  };
  std::vector<AirStruc*> made;
  for (const GearCase& c : cases) {
    AirStruc& ac = Make<AirStruc>(kFighter, c.speed);
    ac.SetMoveCode(c.movecode);
    animation_data::SetGearDown(&ac, true);
    // The moving aircraft were made with their legs up, so they are put down by hand to match the
    // gear.
    for (int n = 115; n <= 118; ++n) aircraft_anim::SetByte(ac, n, 0);
    ASSERT_TRUE(CreateModel(ac));
    // The leg is added first; the checks below take the first device as the leg and the next one
    // as the flaps.
    for (SLong type : {SLong{AeroDevice::LEG}, SLong{AeroDevice::FLAPS}}) {
      AeroDeviceParams p;
      p.type = type;
      AeroDevice* d = NewAeroDevice(ac, *ac.fly.pModel, p);
      d->position = d->target = d->lastTarget = 0x3000;
    }
    if (c.seen) Persons2::PlayerSeenAC = &ac;
    // Make does not enter items in the mobile list, so each is linked in at the head here.
    ac.nextmobile = MobileItem::ACList;
    MobileItem::ACList = &ac;
    made.push_back(&ac);
  }
  // Works on the whole list in one pass, so every case is set up before this call.
  animation_data::RaiseGearOfFlyingAircraft();
  for (size_t i = 0; i < made.size(); ++i) {
    const GearCase& c = cases[i];
    AirStruc& ac = *made[i];
    SCOPED_TRACE(c.name);
    EXPECT_EQ(B(ac, 141) & 1, c.raised ? 0 : 1);
    EXPECT_EQ(B(ac, 139), c.raised ? 0 : 4);
    for (int n = 115; n <= 118; ++n) EXPECT_EQ(B(ac, n), c.raised ? 255 : 0) << n;
    EXPECT_EQ(B(ac, 135), c.raised ? 1 : 0);
    // The devices are reset on every airborne aircraft; the player's keeps its legs.
    const bool airborne = c.raised || c.seen;
    const AeroDevice* leg = FirstDevice(*ac.fly.pModel);
    const AeroDevice* flaps = leg->Next();
    // The seen aircraft is airborne, so its flaps are reset, but its leg stays where the player
    // left it.
    EXPECT_EQ(leg->position, airborne && !c.seen ? 0 : 0x3000);
    EXPECT_EQ(flaps->position, airborne ? 0 : 0x3000);
    EXPECT_EQ(flaps->lastTarget, airborne ? 0 : 0x3000);
  }
  // The list must not keep pointers to items that end with this test.
  MobileItem::ACList = nullptr;
  for (AirStruc* ac : made) DeleteModel(*ac);
}

TEST_F(AnimSettersTest, AModelNobodyFliesTakesTheItemsAttitudeAndPosition) {
  AirStruc& ac = Make<AirStruc>(kFighter, 100000);
  // Without a model there is nothing to set, and a null item is answered the same way.
  EXPECT_FALSE(animation_data::SyncModelAttitude(&ac));
  EXPECT_FALSE(animation_data::SyncModelAttitude(nullptr));
  ASSERT_TRUE(CreateModel(ac));
  Model& model = *ac.fly.pModel;
  ac.World = Coords3D{1000, 2000, 3000};
  ac.hdg = static_cast<Angles>(0x4000);  // east: the nose along +x
  // The offset lies along the nose, which points along +x at this heading, so the model stands at
  // x = 1000 + 100 = 1100.
  model.CGOffset = FVec3{0, 0, 100};
  ASSERT_TRUE(animation_data::SyncModelAttitude(&ac));
  EXPECT_NEAR(model.Orient.m[2][0], 1.0f, 1e-5f);
  EXPECT_NEAR(model.Orient.m[2][2], 0.0f, 1e-5f);
  EXPECT_NEAR(model.Pos.x, 1100.0, 1e-3);
  EXPECT_NEAR(model.Pos.y, 2000.0, 1e-3);
  EXPECT_NEAR(model.Pos.z, 3000.0, 1e-3);
  // The model the player flies keeps its own state.
  model.Controlled = 1;
  ac.hdg = static_cast<Angles>(0);
  ac.World = Coords3D{};
  // Still answers true for a controlled model, but the new heading and position are not taken
  // over.
  EXPECT_TRUE(animation_data::SyncModelAttitude(&ac));
  EXPECT_NEAR(model.Orient.m[2][0], 1.0f, 1e-5f);
  EXPECT_NEAR(model.Pos.x, 1100.0, 1e-3);
  DeleteModel(ac);
}

TEST(AnimPoolTest, ReleasedBytesComeBackAndALiveByteIsNeverHandedOut) {
  AnimPool::ResetForTests();
  std::vector<AnimDataPtr> live;
  std::set<const UByte*> held;
  // 100,001 blocks: every third one released along the way.
  for (int i = 0; i < 100001; ++i) {
    AnimDataPtr p = AnimDataPtr::Allocate(1);
    ASSERT_FALSE(p.IsNull());
    // The set holds the addresses in use, so the insert fails if the pool hands out one of them
    // twice.
    ASSERT_TRUE(held.insert(p.Data()).second) << "block " << i << " shares a live byte";
    *p.Data() = 0x5a;
    live.push_back(p);
    if (i % 3 == 2) {
      // The address is removed from the set before the release, while the pointer still has it.
      // The oldest block goes first, which leaves gaps for the pool to fill.
      held.erase(live.front().Data());
      live.front().Release();
      live.erase(live.begin());
    }
  }
  // Of the 100,001 blocks 33,333 were released, which leaves 66,668.
  EXPECT_EQ(AnimPool::LiveCount(), held.size());
  // Live bytes keep what their items wrote.
  for (const AnimDataPtr& p : live) EXPECT_EQ(*p.Data(), 0x5a);
  for (AnimDataPtr& p : live) p.Release();
  EXPECT_EQ(AnimPool::LiveCount(), 0u);
}

TEST(AnimPoolTest, AFullPoolHandsOutHeapBytes) {
  AnimPool::ResetForTests();
  std::vector<AnimDataPtr> live;
  // Takes every byte of the pool, so the next allocation has to come from somewhere else.
  for (size_t i = 0; i < AnimPool::kSize; ++i) live.push_back(AnimDataPtr::Allocate(1));
  AnimDataPtr extra = AnimDataPtr::Allocate(1);
  EXPECT_FALSE(AnimPool::Contains(extra.Data()));
  extra.Release();  // freed on the heap: the sanitizer checks it
  // A byte given back twice is taken back once.
  UByte* first = live[0].Data();
  AnimPool::GiveByte(first);
  AnimPool::GiveByte(first);
  EXPECT_EQ(AnimPool::TakeByte(), first);
  // If the second return had counted, the same byte would be handed out again here, to two owners.
  EXPECT_EQ(AnimPool::TakeByte(), nullptr);
  AnimPool::ResetForTests();
}

TEST(AnimDataPtrTest, ShortOffsetFormsAndAdvanceStayInsideTheBlock) {
  UByte bytes[300] = {};
  // The values wrap at 256, so byte 299 holds 43.
  for (size_t i = 0; i < 300; ++i) bytes[i] = static_cast<UByte>(i);
  const AnimDataPtr block(bytes, 300);
  EXPECT_EQ(block.At16(299), bytes + 299);
  EXPECT_EQ(block.At16(300), nullptr);
  EXPECT_EQ(block.At16(0xffff), nullptr);
  EXPECT_EQ(block.At8(255), bytes + 255);
  const AnimDataPtr small(bytes, 10);
  EXPECT_EQ(small.At8(9), bytes + 9);
  EXPECT_EQ(small.At8(10), nullptr);
  EXPECT_EQ(small.At8(255), nullptr);

  const AnimDataPtr member = block.Advance(159);
  EXPECT_EQ(member.Data(), bytes + 159);
  // 300 - 159 = 141 bytes remain, so 140 is the last valid offset and reaches byte 299 of the
  // whole.
  EXPECT_EQ(member.Size(), 141u);
  EXPECT_EQ(*member.At16(140), 299 & 0xff);
  EXPECT_EQ(member.At16(141), nullptr);
  EXPECT_EQ(member.Advance(140).Size(), 1u);
  // Advancing by the full size gives a null block, not an empty one with an address.
  EXPECT_TRUE(member.Advance(141).IsNull());
  EXPECT_TRUE(block.Advance(300).IsNull());
  // The largest offset must be refused by comparison; added to the address it would wrap round.
  EXPECT_TRUE(block.Advance(SIZE_MAX).IsNull());
  const AnimDataPtr none;
  EXPECT_EQ(none.At8(0), nullptr);
  EXPECT_TRUE(none.Advance(0).IsNull());
}

}  // namespace anim_data_setters
