// The per-frame item animation: shapes of each animation type loaded by the shape table from a
// test tree, drawn objects made as the item pass makes them, and the frame's context set as the
// frame drawer sets it.

#include "engine3d/animate_item.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/math_lib.h"
#include "engine3d/shape_stream_fixture.h"
#include "flight/flight_options.h"
#include "flight/weather.h"
#include "world/campaign_hooks.h"
#include "world/landscape_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"

namespace animate_item_test {
namespace {

namespace op = shape_code;

// Shape numbers of the test tree, one per animation type (and trail class).
constexpr ShapeNum kAircraft = 1;
// A shape number is just the key in the shape table and differs from the animation type given to
// Shape(): the cockpit is shape 2 but type 4, the fire shape 5 but type 8.
constexpr ShapeNum kCockpit = 2;
constexpr ShapeNum kWindsock = 3;
constexpr ShapeNum kPerson = 4;
constexpr ShapeNum kFire = 5;
constexpr ShapeNum kRandomLauncher = 6;
constexpr ShapeNum kTurning = 7;
constexpr ShapeNum kSmokeColumn = 8;
constexpr ShapeNum kSmokeSource = 9;
constexpr ShapeNum kGun = 10;

// Each test starts from freshly reset animation state, with one installed shape per constant above
// and a zeroed block. A test fills in block bytes and the Frame() context, wraps an item with
// Object(), calls Common3d::AnimateItem once per simulated frame, and then reads the result from
// the block, the object or the launch queue.
class AnimateItemTest : public ShapeStreamTest {
 protected:
  void SetUp() override {
    ShapeStreamTest::SetUp();
    animate_item::ResetForTests();
    // Kept so that TearDown can put the hooks back; tests that install their own wind or windsock
    // hooks would otherwise leak them into later tests.
    campaignHooks_ = GetCampaignHooks();
    Install({{kAircraft, Shape(1)},
             {kCockpit, Shape(4)},
             {kWindsock, Shape(6)},
             {kPerson, Shape(12)},
             {kFire, Shape(8)},
             {kRandomLauncher, Shape(22, 0, true)},
             {kTurning, Shape(7)},
             {kSmokeColumn, Shape(0, 2, true)},
             {kSmokeSource, Shape(11)},
             {kGun, Shape(9)}});
    // 317 bytes is the block size of animation type 4, the cockpit's, and is ample for the other
    // types used here. Tests that need less reassign the block before calling Object().
    block.assign(317, 0);
  }
  // Undoes SetUp in reverse order. It runs even when a fatal assertion ends a test early, so the
  // campaign hooks are restored in that case too.
  void TearDown() override {
    SetCampaignHooks(campaignHooks_);
    animate_item::ResetForTests();
    ShapeStreamTest::TearDown();
  }

  // A shape of an animation type and trail class; with a launcher list of one entry at
  // (100, 0, 0) when asked.
  static std::vector<UByte> Shape(int animType, int trailClass = 0, bool launcher = false) {
    ShapeWriter w;
    w.HeaderWord(shape_header::kAnimType, animType);
    // The trail class sits in the top four bits of the header's first word: class 2 is stored as
    // 0x2000.
    w.HeaderWord(shape_header::kFirstWord, trailClass << 12);
    w.HeaderWord(shape_header::kHalfX, 4);
    w.HeaderWord(shape_header::kHalfZ, 4);
    // The header refers to the list before its place in the stream is known, so a label stands in
    // until Bind fixes it further down.
    const ShapeWriter::Label list = w.NewLabel();
    if (launcher) w.HeaderOffset(shape_header::kLauncherList, list);
    StartDrawing(w);
    w.Op(op::doretno);
    if (launcher) {
      // The list lies behind the doretno that ends the drawing code, so drawing never runs into
      // it; it has a doretno of its own as its end.
      w.Bind(list);
      w.Op(op::dolauncherno).U8(0x90).S16(100).S16(0).S16(0).U8(0).U8(0).U16(0).U8(0).U8(0);
      w.S16(0).S16(0).S16(0);
      w.Op(op::doretno);
    }
    const std::vector<UByte> file = w.Finish();
    // A non-fatal check, because a fatal one can't be used in a function that returns a value. The
    // writer's error text then shows why the stream was refused.
    EXPECT_FALSE(file.empty()) << w.Error();
    return file;
  }

  // The drawn object of an item with the test's block.
  ThreeDObject Object(item* it, ShapeNum shape, SLong kind = ThreeDObject::KIND_ROTATED) {
    ThreeDObject o;
    o.kind = kind;
    o.it = it;
    o.shape = shape;
    // The object borrows the block's storage and copies its size, so the block must have its final
    // size before this call. Byte changes made afterwards are still seen through the pointer.
    o.animData = block.data();
    o.animSize = static_cast<SLong>(block.size());
    // A non-zero heading lets a test tell whether the animation kept it, added to it or replaced
    // it.
    o.heading = 0x1234;
    return o;
  }

  std::vector<UByte> block;

  CampaignHooks campaignHooks_;
};

TEST_F(AnimateItemTest, RotorStepIsCappedAt160) {
  EXPECT_EQ(animate_item::RotorStep(1.0f, 8), 9);  // 10000 x 8 >> 13
  EXPECT_EQ(animate_item::RotorStep(0.01f, 4), 0);
  // 100.0 gives 1000000 x 4 >> 13 = 488, well over the cap. The next case goes beyond 32 bits
  // before the shift, so the cap must hold for products of that size as well.
  EXPECT_EQ(animate_item::RotorStep(100.0f, 4), 160);
  EXPECT_EQ(animate_item::RotorStep(1.0e6f, 100), 160);

  // A running engine turns rotor 1 back by the capped step; rotor 2 is off.
  AirStruc ac;
  Model model;
  model.EngineSpeeds = {2600.0f, 0.0f};
  ac.fly.pModel = &model;
  animate_item::Frame().frameTime = 400;  // a long frame: the step would be 211
  block[125] = 10;
  block[124] = 10;
  ThreeDObject o = Object(&ac, kAircraft);
  Common3d::AnimateItem(o, nullptr);
  // 10 - 160 is -150, which wraps to 106 in a byte; a rotor angle is meant to run round like this.
  EXPECT_EQ(block[125], static_cast<UByte>(10 - 160));
  EXPECT_EQ(block[124], 10);
  // The model is declared after the aircraft and so is destroyed first; clearing the pointer keeps
  // the aircraft from holding a dangling one in its own destructor.
  ac.fly.pModel = nullptr;
}

TEST_F(AnimateItemTest, GunFlashesBlinkOnlyInRealTime) {
  struct Case {
    std::string name;
    SLong frameTime;
    bool accelerated;
    UByte firing;
    std::vector<UByte> flashes;  // byte 141 after each of three frames
  };
  const std::vector<Case> cases = {
      {"guns firing: bit 2 blinks", 4, false, 0x01, {0x04, 0x00, 0x04}},
      {"cannon firing: bit 6 blinks", 4, false, 0x02, {0x40, 0x00, 0x40}},
      {"accelerated: no flash", 4, true, 0x03, {0x00, 0x00, 0x00}},
      {"no frame time: no flash", 0, false, 0x03, {0x00, 0x00, 0x00}},
      {"not firing: cleared", 4, false, 0x00, {0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AirStruc ac;
    // Byte 141 carries the blink from one frame to the next, so each case has to start from a
    // cleared block.
    block.assign(317, 0);
    block[141] = 0;
    block[143] = c.firing;
    animate_item::Frame().frameTime = c.frameTime;
    animate_item::Frame().accelerated = c.accelerated;
    ThreeDObject o = Object(&ac, kAircraft);
    std::vector<UByte> seen;
    // The block is left alone between the frames: each call flips the bit the previous one left,
    // which gives on, off, on.
    for (int frame = 0; frame < 3; ++frame) {
      Common3d::AnimateItem(o, nullptr);
      seen.push_back(block[141]);
    }
    EXPECT_EQ(seen, c.flashes);
  }
  // Flashes lit when the time speeds up go out.
  AirStruc ac;
  // Both flash bits are lit along with bit 0, which is no flash bit. Only bits 2 and 6 may be
  // cleared, so 0x01 has to survive.
  block[141] = 0x44 | 0x01;
  block[143] = 0x03;
  animate_item::Frame().frameTime = 4;
  animate_item::Frame().accelerated = true;
  ThreeDObject o = Object(&ac, kAircraft);
  Common3d::AnimateItem(o, nullptr);
  EXPECT_EQ(block[141], 0x01);
}

TEST_F(AnimateItemTest, CockpitClockAndValues) {
  UByte h = 0, m = 0, s = 0;
  // The clock counts hundredths of a second and each hand has 256 steps a turn. At 3:30 the hour
  // hand stands at 3.5 / 12 x 256 = 74.67, cut to 74, and the minute hand at half a turn, 128.
  animate_item::CockpitClock((3 * 3600 + 30 * 60) * 100, h, m, s);
  EXPECT_EQ((std::vector<int>{h, m, s}), (std::vector<int>{74, 128, 0}));

  AirStruc ac;
  ac.weap.lowestgun = 20;
  ac.weap.flags = 0x01;
  animate_item::Frame().instanceClock = (3 * 3600 + 30 * 60) * 100;
  animate_item::Frame().multiplayer = true;
  block[204] = 0x10;  // word 0x0010
  block[148] = 170;
  block[249] = 0x10;
  block[250] = 200;
  block[114] = 7;
  ThreeDObject o = Object(&ac, kCockpit);
  Common3d::AnimateItem(o, nullptr);
  EXPECT_EQ(block[159], 74);
  EXPECT_EQ(block[160], 128);
  EXPECT_EQ(block[161], 0);
  EXPECT_EQ(block[248], 1);
  EXPECT_EQ(block[247], 0x03);
  EXPECT_EQ(block[245], 1);
  // The word at 204 comes out negated in 16 bits: 0x0010 becomes 0xFFF0, stored low byte first.
  EXPECT_EQ(block[206] | (block[207] << 8), 0xFFF0);
  EXPECT_EQ(block[246], 0);  // no countdown running
  EXPECT_EQ(block[243], 1);
  EXPECT_EQ(block[250], 72);  // 200 + 128, 8 bits
  EXPECT_EQ((std::vector<int>{block[252], block[253], block[254], block[255]}),
            (std::vector<int>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(block[239], 7);

  // The countdown runs out: byte 246 lights.
  animate_item::CockpitCountdown() = 5;
  // With 4 taken off per frame, the countdown of 5 stands at 1 after the first call and byte 246
  // stays dark. The second call would take it to -3; it stops at 0 and the byte lights.
  animate_item::Frame().frameTime = 4;
  Common3d::AnimateItem(o, nullptr);
  EXPECT_EQ(block[246], 0);
  Common3d::AnimateItem(o, nullptr);
  EXPECT_EQ(block[246], 1);
  EXPECT_EQ(animate_item::CockpitCountdown(), 0);
}

TEST_F(AnimateItemTest, WindsockFollowsTheWindOrTheCampaignOverride) {
  item sock;
  struct Case {
    std::string name;
    // -1 means that the campaign sets no override, so the sock follows the weather.
    SLong override;
    UWord heading;
    ULong strength;
  };
  const std::vector<Case> cases = {
      {"calm: heading kept, strength 0", -1, 0x1234, 0},
      {"override with bit 7: heading 0, strength (c & 0x7F) x 2", 0x85, 0, 10},
      {"override without bit 7: heading c << 9, full strength", 3, 3 << 9, 255},
  };
  // A wind of 10 knots from the east: 51480 x 0.00255 strength, 90 degrees x 182.04.
  weather::ResetForTests();
  CurrentWeather().lowWindSpeed = 10.0f;
  CurrentWeather().lowWindDirection = 90.0f;
  {
    CampaignHooks hooks = GetCampaignHooks();
    // Only the wind option is switched on; every other option bit answers false.
    hooks.flightOption = [](int bit) { return bit == flight_options::WIND_EFFECTS; };
    SetCampaignHooks(hooks);
    block.assign(16, 0);
    ThreeDObject o = Object(&sock, kWindsock, ThreeDObject::KIND_PLAIN);
    Common3d::AnimateItem(o, nullptr);
    // Both results are cut, not rounded: 90 x 182.04 = 16383.6 gives 16383, and 51480 x 0.00255 =
    // 131.3 gives 131.
    EXPECT_EQ(o.heading, 16383);
    EXPECT_EQ(block[4] | block[5] << 8, 131);
    SetCampaignHooks(campaignHooks_);
  }
  weather::ResetForTests();

  // The hook below is a lambda without captures, so the value it returns has to be static.
  static SLong overrideValue = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    overrideValue = c.override;
    CampaignHooks hooks = GetCampaignHooks();
    hooks.windsockOverride = [] { return overrideValue; };
    SetCampaignHooks(hooks);
    // The 0xEE filling shows that all four strength bytes are written, even when the strength is
    // 0.
    block.assign(16, 0xEE);
    ThreeDObject o = Object(&sock, kWindsock, ThreeDObject::KIND_PLAIN);
    Common3d::AnimateItem(o, nullptr);
    EXPECT_EQ(o.heading, c.heading);
    EXPECT_EQ(static_cast<ULong>(block[4] | block[5] << 8 | block[6] << 16 | block[7] << 24),
              c.strength);
    // The object was made as KIND_PLAIN; the animation turns it into a rotated one in every case,
    // the calm one included.
    EXPECT_EQ(o.kind, ThreeDObject::KIND_ROTATED);
  }
}

TEST_F(AnimateItemTest, PersonShowsANewSequenceFromTheNextFrame) {
  item man;
  block.assign(32, 0);
  // Playing sequence 2, sequence 5 requested, running, frame 7 shown last and now.
  block[22] = static_cast<UByte>((5 << 5) | 2);
  // Bytes 22 and 23 form the word 0x88A2: 2 in bits 0-4, the requested 5 in bits 5-9, 2 in bits
  // 10-14, and bit 15 set. After the call the 5 has moved to bits 10-14 and bit 15 is clear.
  block[23] = static_cast<UByte>((2 << 2) | 0x80);
  block[19] = 1;
  block[18] = 7;
  block[15] = 7;
  ThreeDObject o = Object(&man, kPerson);
  Common3d::AnimateItem(o, nullptr);
  const UWord sequence = static_cast<UWord>(block[22] | (block[23] << 8));
  EXPECT_EQ((sequence >> 10) & 0x1F, 5);
  EXPECT_EQ(sequence & 0x8000, 0);
  EXPECT_EQ(block[19], 1);  // still running: the frame did not move

  // The frame moved: the running flag and its words go, the frame is remembered.
  block[18] = 8;
  // Non-zero values, so that the clearing of these bytes shows. The move is noticed because byte
  // 18 now differs from the remembered frame in byte 15.
  block[20] = block[21] = block[1] = 9;
  Common3d::AnimateItem(o, nullptr);
  EXPECT_EQ((std::vector<int>{block[19], block[20], block[21], block[1], block[15]}),
            (std::vector<int>{0, 0, 0, 0, 8}));
}

TEST_F(AnimateItemTest, TurningPartsAndWhatIsNotAnimated) {
  item mast;
  block.assign(8, 0);
  block[1] = 0x00;
  block[2] = 0x01;  // +0x100
  ThreeDObject o = Object(&mast, kTurning);
  // Set to something other than 0 to show that a turning part has its pitch and roll levelled.
  o.pitch = o.roll = 77;
  Common3d::AnimateItem(o, nullptr);
  EXPECT_EQ(o.heading, 0x1334);
  EXPECT_EQ(o.pitch, 0);
  EXPECT_EQ(o.roll, 0);

  // Kinds other than 0-2 and the player's ghost are left alone.
  ThreeDObject point = Object(&mast, kTurning, ThreeDObject::KIND_POINT);
  Common3d::AnimateItem(point, nullptr);
  EXPECT_EQ(point.heading, 0x1234);
}

// The expected values fit 16 up to a distance of 40000, then one more for each full 800 beyond it,
// up to 150. So 143999 gives 16 + 129 = 145 and 144000 gives 146, while 200000 would give 216 and
// is held at 150.
TEST_F(AnimateItemTest, SmokeColumnInterval) {
  struct Case {
    SLong distance, interval;
  };
  for (const Case& c : std::vector<Case>{{0, 16},
                                         {39999, 16},
                                         {40000, 16},
                                         {120000, 116},
                                         {143999, 145},
                                         {144000, 146},
                                         {200000, 150},
                                         {5000000, 150}}) {
    EXPECT_EQ(animate_item::SmokeColumnInterval(c.distance), c.interval) << c.distance;
  }
}

TEST_F(AnimateItemTest, DrawingLeavesTheSharedGeneratorAndQueuesItsLaunches) {
  MovingItem post;
  post.World = Coords3D{1000, 0, 2000};
  block.assign(16, 0);
  block[1] = 1;   // random launcher on
  block[4] = 33;  // shape 33
  animate_item::Frame().frameTime = 4;
  ThreeDObject o = Object(&post, kRandomLauncher);
  const float near[3] = {0.0f, 0.0f, 1000.0f};
  // A number drawn from the shared generator while drawing would shift what its later users get,
  // so both the draw count and the state entry must be unchanged after the frames.
  const UWord drawsBefore = Math_Lib.drawCount;
  const UWord entry = Math_Lib.GetRndStateEntry(0);
  // Launches come at random, so many frames are run to make at least one practically certain and
  // to press against the queue's limit.
  for (int frame = 0; frame < 2000; ++frame) {
    Common3d::AnimateItem(o, near);
    block[2] = block[3] = 0;  // the countdown always run out
  }
  EXPECT_EQ(Math_Lib.drawCount, drawsBefore);
  EXPECT_EQ(Math_Lib.GetRndStateEntry(0), entry);

  // Launches wait for the move cycle, at the launcher entry moved to the item.
  const std::vector<animate_item::QueuedLaunch> queued = animate_item::QueuedLaunches();
  ASSERT_FALSE(queued.empty());
  EXPECT_LE(queued.size(), animate_item::MAX_QUEUED_LAUNCHES);
  EXPECT_EQ(queued[0].kind, animate_item::QueuedLaunch::kTransient);
  EXPECT_EQ(queued[0].it, &post);
  EXPECT_EQ(queued[0].shape, 33);
  EXPECT_EQ(queued[0].code, 8);
  // The launcher's offset of 100 is added to the item's X of 1000. The drawn object's heading of
  // 0x1234 doesn't turn the offset, so Z stays at 2000.
  EXPECT_EQ(queued[0].point.X, 1100);
  EXPECT_EQ(queued[0].point.Z, 2000);

  // The item goes: its launches go with it.
  static const item* going = nullptr;
  // Assigned separately because a static's initialiser runs only once, while the address of the
  // item can differ each time the test is run.
  going = &post;
  animate_item::DropQueuedLaunchesIf([](const item* it) { return it == going; });
  EXPECT_TRUE(animate_item::QueuedLaunches().empty());

  // A fire crackles on its own generator: the countdown restarts at 20-69.
  MovingItem fire;
  // The fire gets its own block, since the launcher object still points into the shared one and is
  // animated again below.
  std::vector<UByte> fireBlock(8, 0);
  ThreeDObject burning = Object(&fire, kFire);
  burning.animData = fireBlock.data();
  burning.animSize = static_cast<SLong>(fireBlock.size());
  Common3d::AnimateItem(burning, near);
  const int countdown = fireBlock[1] | (fireBlock[2] << 8);
  EXPECT_GE(countdown, 20);
  EXPECT_LT(countdown, 70);
  EXPECT_EQ(Math_Lib.drawCount, drawsBefore);

  // Out of range: nothing more is queued.
  animate_item::DropQueuedLaunches();
  const float far[3] = {0.0f, 0.0f, 60000.0f};
  // As many frames as in the near case, which did queue launches, so an empty queue here comes
  // from the distance and not from chance.
  for (int frame = 0; frame < 2000; ++frame) {
    Common3d::AnimateItem(o, far);
    block[2] = block[3] = 0;
  }
  EXPECT_TRUE(animate_item::QueuedLaunches().empty());

  // Not while the frame does not tick.
  animate_item::Frame().ticking = false;
  block[2] = 100;
  Common3d::AnimateItem(o, near);
  EXPECT_EQ(block[2], 100);
}

TEST_F(AnimateItemTest, GunPoseFollowsTheFirstLauncherPitch) {
  struct Case {
    SWord pitch;
    UByte head;
    bool ticking;
    int pose;
  };
  // One pose step is 2730 of pitch: three steps give pose 3, seven are held at 5 and a negative
  // pitch at 0. A head byte of 0x10, or a frame that doesn't tick, leaves the pose bits as they
  // were, 0x3FF.
  for (const Case& c : std::vector<Case>{{2730 * 3, 0, true, 3},
                                         {2730 * 7, 0, true, 5},
                                         {-2730, 0, true, 0},
                                         {2730 * 3, 0x10, true, 0x3FF},
                                         {2730 * 3, 0, false, 0x3FF}}) {
    SCOPED_TRACE(c.pitch);
    MovingItem gun;
    block.assign(24, 0);
    block[0] = c.head;
    // The launcher record starts at byte 1, after the head byte, with the pitch at its offset 2
    // and the store word at its offset 14. A pitch of -2730 is 0xF556, stored as 0x56 and 0xF5.
    block[1 + 2] = static_cast<UByte>(c.pitch);
    block[1 + 3] = static_cast<UByte>(static_cast<UWord>(c.pitch) >> 8);
    block[1 + 14] = 0xFF;  // store word 0xFFFF: bits 10-15 stay
    block[1 + 15] = 0xFF;
    animate_item::Frame().ticking = c.ticking;
    ThreeDObject o = Object(&gun, kGun);
    Common3d::AnimateItem(o, nullptr);
    // Just bits 0-9 take the pose: from 0xFFFF, pose 3 gives 0xFC03.
    EXPECT_EQ(block[15] | (block[16] << 8), 0xFC00 | c.pose);
  }
}

TEST_F(AnimateItemTest, SmokeSourceStartsAndStopsItsTrailOnTheMoveCycle) {
  MovingItem stack;
  block.assign(24, 0);
  ThreeDObject o = Object(&stack, kSmokeSource);
  Common3d::AnimateItem(o, nullptr);
  std::vector<animate_item::QueuedLaunch> queued = animate_item::QueuedLaunches();
  // Byte 1 is still 0, meaning no trail, so the frame asks for one. The request is only queued.
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].kind, animate_item::QueuedLaunch::kStartSmoke);

  // With a trail: nothing while alive; destroyed (itemstate 3), the trail is released.
  animate_item::DropQueuedLaunches();
  block[1] = 5;
  Common3d::AnimateItem(o, nullptr);
  EXPECT_TRUE(animate_item::QueuedLaunches().empty());
  // The item state sits in bits 4 and 5 of byte 0, so state 3 is 0x30.
  block[0] = 0x30;
  Common3d::AnimateItem(o, nullptr);
  // The local vector is a copy of the queue, so it has to be fetched again after the call.
  queued = animate_item::QueuedLaunches();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].kind, animate_item::QueuedLaunch::kReleaseSmoke);
}

TEST_F(AnimateItemTest, SmokeColumnMarksTheGroundAtItsInterval) {
  static SWord countdown = 0;
  static Coords3D slotAt{};
  static int marks = 0;
  // The statics outlive the test, so they are set afresh for a repeated run. 1000 is longer than
  // any interval, which shows the countdown being cut to the interval in use.
  countdown = 1000;
  marks = 0;
  // The hook hands out the address of the countdown, so the animation counts it down in place.
  animate_item::Trails().smokeColumnCountdown = [](SLong, const Coords3D& at) -> SWord* {
    slotAt = at;
    return &countdown;
  };
  // The fixture restores only the campaign hooks, so this test puts the landscape hooks back
  // itself.
  const LandscapeHooks saved = GetLandscapeHooks();
  LandscapeHooks hooks = saved;
  hooks.addMarkPoint = [](const Coords3D&, SLong) { ++marks; };
  SetLandscapeHooks(hooks);

  MovingItem chimney;
  chimney.World = Coords3D{5, 6, 7};
  block.assign(16, 0);
  block[3] = 2;  // two marks to make
  animate_item::Frame().frameTime = 4;
  ThreeDObject o = Object(&chimney, kSmokeColumn);
  const float near[3] = {0.0f, 0.0f, 1000.0f};
  Common3d::AnimateItem(o, near);
  EXPECT_EQ(countdown, 12);  // the near interval 16, less the frame
  EXPECT_EQ(slotAt.Y, 6);
  // The countdown goes 12, 8, 4, 0. At 0 one mark is made, byte 3 drops from 2 to 1 and the
  // countdown restarts at 16.
  for (int i = 0; i < 3; ++i) Common3d::AnimateItem(o, near);
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(countdown, 16);
  EXPECT_EQ(block[3], 1);
  EXPECT_TRUE(animate_item::QueuedLaunches().empty());

  // Far away the interval is longer; the last mark releases the trail on the move cycle.
  const float far[3] = {0.0f, 0.0f, 200000.0f};
  countdown = 1000;
  Common3d::AnimateItem(o, far);
  // At 200000 the interval is 150, less the frame's 4.
  EXPECT_EQ(countdown, 146);
  // One more frame brings this to 0 and makes the second mark, the last one byte 3 allowed.
  countdown = 4;
  Common3d::AnimateItem(o, far);
  EXPECT_EQ(marks, 2);
  const std::vector<animate_item::QueuedLaunch> queued = animate_item::QueuedLaunches();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].kind, animate_item::QueuedLaunch::kReleaseSmoke);
  SetLandscapeHooks(saved);
}

}  // namespace
}  // namespace animate_item_test
