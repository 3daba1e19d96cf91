// Animation-value instructions: counters, envelopes, random rates, time stamps and timers in the
// animation data, and the skeletal motions of a model part written after the byte code, as
// streams written by the shape writer, fixed up by the shape table and run by the interpreter.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/math_lib.h"
#include "engine3d/shape_stream_fixture.h"

namespace shape_anim_values_test {
namespace {

// Opcodes of this family.
namespace op = shape_code;

// A motion of a model part: frame count, loop start and end, the bone-slot bytes and, per
// frame, the keys of the animated bones (three angles and a translation).
struct MotionKey {
  UWord angle[3] = {};
  int x = 0, y = 0, z = 0;
};
struct Motion {
  UWord frames = 0;
  UWord loopStart = 0;
  UWord loopEnd = 0;
  std::vector<UByte> slots;                  // bone index of each slot, 0 not animated
  int bones = 0;                             // keys per frame
  std::vector<std::vector<MotionKey>> keys;  // [frame][bone - 1]
};

void PutU16(std::vector<UByte>& b, size_t at, int v) {
  b[at] = static_cast<UByte>(v);
  b[at + 1] = static_cast<UByte>(v >> 8);
}
void PutU32(std::vector<UByte>& b, size_t at, ULong v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<UByte>(v >> (8 * i));
}

// The model part: the offset table, then each motion's record.
std::vector<UByte> ModelPart(const std::vector<Motion>& motions) {
  std::vector<UByte> part(4 * motions.size(), 0);
  for (size_t i = 0; i < motions.size(); ++i) {
    const Motion& m = motions[i];
    PutU32(part, 4 * i, static_cast<ULong>(part.size()));
    const size_t at = part.size();
    const size_t k = m.slots.size();
    part.resize(at + 12 + k + m.keys.size() * (10 * m.bones + 2), 0);
    PutU16(part, at + 2, m.frames);
    PutU16(part, at + 4, m.loopStart);
    PutU16(part, at + 6, m.loopEnd);
    part[at + 9] = static_cast<UByte>(k);
    for (size_t s = 0; s < k; ++s) part[at + 10 + s] = m.slots[s];
    PutU16(part, at + 10 + k, m.bones);
    for (size_t f = 0; f < m.keys.size(); ++f) {
      for (size_t b = 0; b < m.keys[f].size(); ++b) {
        const MotionKey& key = m.keys[f][b];
        const size_t p = at + 12 + k + (10 * m.bones + 2) * f + 2 + 10 * b;
        for (int a = 0; a < 3; ++a) PutU16(part, p + 2 * a, key.angle[a]);
        const ULong packed = (static_cast<ULong>(key.x) & 0x7FF) |
                             ((static_cast<ULong>(key.y) & 0x7FF) << 11) |
                             ((static_cast<ULong>(key.z) & 0x3FF) << 22);
        PutU32(part, p + 6, packed);
      }
    }
  }
  return part;
}

class AnimValuesTest : public ShapeStreamTest {
 protected:
  // Runs a drawing stream built by `build` (its doretno added), the model part after it.
  template <typename Build>
  void Run(Build build, const std::vector<UByte>& model = {}) {
    ShapeWriter w;
    StartDrawing(w);
    build(w);
    w.Op(op::doretno);
    const std::vector<UByte> file = w.Finish(model);
    ASSERT_FALSE(file.empty()) << w.Error();
    // Each run draws a shape of its own number (the file manager keeps the files it read).
    shapeNumber = static_cast<ShapeNum>(shapeNumber % 255 + 1);
    Install({{shapeNumber, file}});
    const ShapeData data = Shape_Table.Get(shapeNumber);
    ASSERT_TRUE(data.Valid()) << _Error.CollectedText();
    drawable.shape = shapeNumber;
    r.drawable = &drawable;
    r.shape = data;
    r.header = data.header;
    Common3d::InterpretShapeCode(r, data.header + DrawStreamOffset(data.header));
    ASSERT_FALSE(r.failed) << _Error.CollectedText();
  }

  ShapeNum shapeNumber = 0;

  UWord Word(int at) const { return static_cast<UWord>(anim[at] | (anim[at + 1] << 8)); }
  void SetWord(int at, int v) { PutU16(anim, at, v); }
  void SetLong(int at, ULong v) {
    for (int i = 0; i < 4; ++i) anim[at + i] = static_cast<UByte>(v >> (8 * i));
  }
  ULong Long(int at) const {
    ULong v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<ULong>(anim[at + i]) << (8 * i);
    return v;
  }
};

TEST_F(AnimValuesTest, ScaleSizeAndResetAnim) {
  anim[10] = 100;
  anim[11] = 9;
  Run([](ShapeWriter& w) {
    w.Op(op::doscalesizeno).U8(10).U8(11).U8(200).U8(0);
    w.Op(op::doscalesizeno).U8(10).U8(12).U8(0).U8(0);  // divisor 0: byte 12 stays
  });
  EXPECT_EQ(anim[11], 100 * 255 / 200);
  EXPECT_EQ(anim[12], 0);

  anim[13] = 5;
  SetWord(20, 0);
  SetWord(22, 1);
  Run([](ShapeWriter& w) {
    w.Op(op::doresetanimno).U8(20).U8(12).U8(44);
    w.Op(op::doresetanimno).U8(22).U8(13).U8(44);
  });
  EXPECT_EQ(anim[12], 44);
  EXPECT_EQ(anim[13], 5);
}

// Envelope: stamp 1000, delay 50; start 10, peak 200, level 100, end 30.
TEST_F(AnimValuesTest, FadeEnvelope) {
  struct Case {
    std::string name;
    int attack, decay, sustain, release;
    ULong clock;
    int value;
  };
  const std::vector<Case> cases = {
      {"before the delay: the start", 0, 1000, 100, 100, 1020, 10},
      {"attack 0: at the delay the start", 0, 1000, 100, 100, 1050, 10},
      {"attack 0: the peak right after the delay", 0, 1000, 100, 100, 1051, 200},
      {"half the attack", 100, 100, 100, 100, 1100, 10 + 190 / 2},
      {"half the decay", 100, 100, 100, 100, 1200, 200 - 50},
      {"sustain", 100, 100, 100, 100, 1300, 100},
      {"half the release", 100, 100, 100, 100, 1400, 100 - 35},
      {"after the release: the end", 100, 100, 100, 100, 1451, 30},
      {"long after: still the end", 100, 100, 100, 100, 90000, 30},
      {"no decay, no release", 0, 0, 10, 0, 1070, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLong(20, 1000);
    anim[30] = 0;
    r.viewClock = c.clock;
    Run([&](ShapeWriter& w) {
      w.Op(op::dofadeenvelopeno).U8(20).U16(50).U16(c.attack).U16(c.decay).U16(c.sustain);
      w.U16(c.release).U8(10).U8(200).U8(100).U8(30).U8(30).U8(0);
    });
    EXPECT_EQ(anim[30], c.value);
  }
}

TEST_F(AnimValuesTest, CaptureHoldsLowEqualsHighAndAdvancesAtItsRate) {
  auto capture = [](int low, int high) {
    return [=](ShapeWriter& w) { w.Op(op::docaptureno).U8(0).U8(20).U8(22).U16(low).U16(high); };
  };
  r.timeStep = 25;
  for (int frame = 0; frame < 3; ++frame) {
    SetWord(20, 7 + frame);
    Run(capture(40, 40));
    EXPECT_EQ(Word(20), 40);
    EXPECT_EQ(Word(22), 0);
  }
  // A rate set: the value moves by rate x time step / 100.
  SetWord(22, 8);
  Run(capture(40, 40));
  EXPECT_EQ(Word(20), 40 + 8 * 25 / 100);

  // No rate and a range: a random rate within it; the value waits.
  SetWord(22, 0);
  Run(capture(40, 60));
  EXPECT_GE(Word(22), 40);
  EXPECT_LT(Word(22), 60);
  EXPECT_EQ(Word(20), 42);
}

TEST_F(AnimValuesTest, UseRealTimeStampsTheClock) {
  struct Case {
    std::string name;
    ULong stamp;
    int control;
    ULong after;
  };
  const std::vector<Case> cases = {
      {"zero stamp", 0, 0, 5000},
      {"older than the control", 4899, 0x8000 | 100, 5000},
      {"not older", 4900, 0x8000 | 100, 4900},
      {"without bit 15 only a zero stamp", 1, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetLong(20, c.stamp);
    r.viewClock = 5000;
    Run([&](ShapeWriter& w) { w.Op(op::douserealtimeno).U8(20).U16(c.control); });
    EXPECT_EQ(Long(20), c.after);
  }
}

TEST_F(AnimValuesTest, LightTimerRunsAndRestartsFromTheClock) {
  struct Case {
    std::string name;
    int flags, width;
    bool timerSwitch;
    int before, after;
  };
  const std::vector<Case> cases = {
      {"byte runs on", 2, 0, false, 5, 8},
      {"not running", 0, 0, false, 5, 5},
      {"zero stays", 2, 0, false, 0, 0},
      {"past the limit: the clock's low bits", 2, 0, false, 98, 0x1234 & 0xFF},
      {"word past the limit", 2, 1, false, 98, 0x1234},
      {"word below", 2, 1, false, 90, 93},
      {"switch off clears", 6, 0, false, 5, 0},
      {"switch on runs", 6, 0, true, 5, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetWord(20, c.before);
    r.timeStep = 3;
    r.viewClock = 0x51234;
    r.timerSwitch = c.timerSwitch;
    Run([&](ShapeWriter& w) { w.Op(op::dolighttimerno).U8(20).U16(100).U8(c.flags).U8(c.width); });
    EXPECT_EQ(c.width != 0 ? Word(20) : anim[20], c.after);
  }
}

// doanimationno: counter at 20, direction at 21, speed at 22, repeat count at 23, second counter
// at 24 with its switch at 25.
struct AnimationOp {
  int limit = 10;
  int direction = 21;
  int speed = 0;
  int repeat = 0;
  int endMode = 0;
  int timeMode = 0;
  int selector = 0;
  int second = 0;
  int secondLimit = 0;
  int mask = 1;
  float floatSpeed = 1.0f;
};

void Animation(ShapeWriter& w, const AnimationOp& a) {
  ULong bits = 0;
  std::memcpy(&bits, &a.floatSpeed, sizeof bits);
  w.Op(op::doanimationno).U8(a.limit).U16(20).U8(a.direction).U8(a.speed).U8(a.repeat);
  w.U8(a.endMode | (a.timeMode << 4)).U16(a.selector).U8(a.second).U8(a.secondLimit).U8(25);
  w.U8(a.mask).S32(static_cast<long>(bits));
}

TEST_F(AnimValuesTest, AnimationCounters) {
  struct Case {
    std::string name;
    AnimationOp a;
    int timeStep;
    std::vector<std::pair<int, int>> before;  // anim byte, value
    std::vector<std::pair<int, int>> after;
  };
  const std::vector<Case> cases = {
      {"end mode 3 at the limit reverses",
       {.speed = 22, .endMode = 3},
       5,
       {{20, 9}, {21, 1}, {22, 3}},
       {{20, 7}, {21, 0xFF}}},
      {"end mode 3 below 0 with repeats bounces up",
       {.repeat = 23, .endMode = 3},
       5,
       {{20, 0}, {21, 0xFF}, {23, 2}},
       {{20, 1}, {21, 1}, {23, 1}}},
      {"end mode 3 below 0 without repeats stops at 0",
       {.repeat = 23, .endMode = 3},
       5,
       {{20, 0}, {21, 0xFF}, {23, 0}},
       {{20, 0}, {21, 0xFF}}},
      {"time mode 0: one frame whatever the time step", {.direction = 0}, 7, {{20, 4}}, {{20, 5}}},
      {"time mode 0: none at time step 0", {.direction = 0}, 0, {{20, 4}}, {{20, 4}}},
      {"end mode 0 holds the limit", {.direction = 0}, 7, {{20, 10}}, {{20, 10}}},
      {"end mode 2 wraps to the step", {.direction = 0, .endMode = 2}, 7, {{20, 10}}, {{20, 1}}},
      {"end mode 4 sets the switch",
       {.direction = 0, .endMode = 4},
       7,
       {{20, 10}},
       {{20, 10}, {25, 1}}},
      {"time mode 2: time step x speed",
       {.direction = 0, .timeMode = 2, .floatSpeed = 0.5f},
       4,
       {{20, 1}},
       {{20, 3}}},
      {"time mode 1: time step x 0.1 x speed",
       {.direction = 0, .timeMode = 1, .floatSpeed = 2.0f},
       20,
       {{20, 1}},
       {{20, 5}}},
      {"excluded state with counter 0 changes nothing",
       {.mask = 2},
       5,
       {{20, 0}, {21, 0}},
       {{20, 0}, {21, 0}}},
      {"excluded state runs on while the counter is not 0",
       {.mask = 2},
       5,
       {{20, 3}},
       {{20, 4}, {21, 1}}},
      {"second counter with limit 20",
       {.direction = 0, .second = 24, .secondLimit = 20},
       5,
       {{24, 9}, {25, 1}},
       {{24, 10}, {25, 10 * 254 / 20 + 1}, {20, 0}}},
      {"second limit 0 leaves the switch",
       {.direction = 0, .second = 24, .secondLimit = 0},
       5,
       {{24, 0}, {25, 7}},
       {{24, 0}, {25, 7}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    anim.assign(kAnimSize, 0);
    for (auto [at, v] : c.before) anim[at] = static_cast<UByte>(v);
    std::vector<UByte> expected = anim;
    for (auto [at, v] : c.after) expected[at] = static_cast<UByte>(v);
    r.timeStep = c.timeStep;
    Run([&](ShapeWriter& w) { Animation(w, c.a); });
    EXPECT_EQ(anim, expected);
  }
}

// Two motions: 0 loops between frames 2 and 8 of 10, its slot 1 animating bone 1; 1 has no loop
// start (4 frames, loop end 4) and animates slot 1 as its bone 2.
std::vector<Motion> TwoMotions() {
  Motion a;
  a.frames = 10;
  a.loopStart = 2;
  a.loopEnd = 8;
  a.slots = {0, 1};
  a.bones = 1;
  for (int f = 0; f < 10; ++f) {
    MotionKey k;
    k.angle[0] = static_cast<UWord>(0x1000 * f);
    k.x = 5;
    k.y = -3 - f;
    k.z = 2;
    a.keys.push_back({k});
  }
  Motion b;
  b.frames = 4;
  b.loopEnd = 4;
  b.slots = {0, 2};
  b.bones = 2;
  for (int f = 0; f < 4; ++f) {
    MotionKey unused, k;
    k.angle[1] = 0x2000;
    k.x = -100;
    b.keys.push_back({unused, k});
  }
  return {a, b};
}

// dosetglassrangeno: motion index at 30, loop flag 32, reset flag 33, previous index 31.
void SetGlassRange(ShapeWriter& w) {
  w.Op(op::dosetglassrangeno).U8(30).U8(0).U8(32).U8(33).U8(31).U8(0).U8(0);
}
// doplaymotionno: time word at 40, hold 34, running 35, end flag 36, frame byte 37.
void PlayMotion(ShapeWriter& w) {
  w.Op(op::doplaymotionno).U8(40).U8(34).U8(16).U8(0).U8(35).U8(36).U8(0).U8(37).U8(0);
}

TEST_F(AnimValuesTest, MotionsLoopFromTheirLoopStart) {
  const std::vector<UByte> model = ModelPart(TwoMotions());
  anim[34] = 1;  // hold
  anim[35] = 1;  // running
  r.timeStep = 1;
  std::vector<int> times;
  std::vector<SLong> frames;
  SetWord(40, 5);
  for (int i = 0; i < 4; ++i) {
    Run(
        [](ShapeWriter& w) {
          SetGlassRange(w);
          PlayMotion(w);
        },
        model);
    times.push_back(Word(40));
    frames.push_back(r.motionFrame);
  }
  // Loop end 8: T = 7. Time 6 plays on, 7 holds at the loop start's frame, 8 goes back to 2.
  EXPECT_EQ(times, (std::vector<int>{6, 7, 2, 3}));
  EXPECT_EQ(frames, (std::vector<SLong>{6 * 128 / 10 + 1, 2 * 128 / 10, 2 * 128 / 10 + 1,
                                        3 * 128 / 10 + 1}));
  EXPECT_EQ(anim[37], 3 * 128 / 10);
  EXPECT_EQ(anim[32], 1);
  EXPECT_EQ(anim[33], 1);
  EXPECT_EQ(anim[36], 0);
  // The fraction between key 38 and 39 in Q14.
  EXPECT_EQ(r.motionBlend, (3 << 21) / 10 - (38 << 14));
}

TEST_F(AnimValuesTest, MotionChangeOverAndEnd) {
  const std::vector<UByte> model = ModelPart(TwoMotions());
  // From motion 1 to motion 0: the change-over runs until the loop start.
  anim[30] = 0;
  anim[31] = 1;
  anim[35] = 1;
  r.timeStep = 1;
  Run(
      [](ShapeWriter& w) {
        SetGlassRange(w);
        PlayMotion(w);
      },
      model);
  EXPECT_EQ(anim[33], 0);  // reset flag
  EXPECT_EQ(anim[36], 1);  // end flag
  EXPECT_EQ(r.motionFrame, 0);
  EXPECT_EQ(r.motionBlend, (1 << 14) / 2);
  EXPECT_EQ(Word(40), 1);

  // Motion 1 has no loop start: the loop flag is cleared; played past its end it stops on its
  // last frame.
  anim.assign(kAnimSize, 0);
  anim[30] = 1;
  anim[31] = 1;
  anim[32] = 1;
  SetWord(40, 3);
  r.timeStep = 5;
  Run(
      [](ShapeWriter& w) {
        SetGlassRange(w);
        PlayMotion(w);
      },
      model);
  EXPECT_EQ(anim[32], 0);
  EXPECT_EQ(anim[36], 1);
  EXPECT_EQ(Word(40), 3);
  EXPECT_EQ(anim[37], 3 * 128 / 4);
  EXPECT_EQ(r.motionFrame, 3 * 128 / 4);
  EXPECT_EQ(r.motionBlend, 0);
}

TEST_F(AnimValuesTest, ChangeOverOfNoLengthLeavesTheBlend) {
  Motion m;
  m.frames = 10;
  m.loopStart = 4;
  m.loopEnd = 5;  // T = S
  m.slots = {1};
  m.bones = 1;
  m.keys.assign(10, {MotionKey{}});
  const std::vector<UByte> model = ModelPart({m, m});
  anim[30] = 0;
  anim[31] = 1;  // another motion before
  anim[35] = 1;
  SetWord(40, 6);
  r.timeStep = 1;
  r.motionBlend = 1234;
  Run(
      [](ShapeWriter& w) {
        SetGlassRange(w);
        PlayMotion(w);
      },
      model);
  EXPECT_EQ(r.motionBlend, 1234);
  EXPECT_EQ(r.motionFrame, 0);
}

TEST_F(AnimValuesTest, MotionInstructionsWithoutAModelPartDoNoHarm) {
  anim[34] = anim[35] = 1;
  r.motionFrame = 9;
  r.motionBlend = 9;
  Run([](ShapeWriter& w) {
    SetGlassRange(w);
    PlayMotion(w);
    // No bone: the last operand byte runs as an instruction (dosmokedonno: no operands).
    w.Op(op::dosetboneno).U8(1).U8(0).U8(37).U8(0).U8(op::dosmokedonno);
  });
  EXPECT_EQ(r.motion, nullptr);
  EXPECT_EQ(r.motionFrame, 0);
  EXPECT_EQ(r.motionBlend, 0);
  EXPECT_EQ(anim[36], 1);
  EXPECT_FALSE(r.boneSet);
}

TEST_F(AnimValuesTest, MotionTableEntriesOutsideTheModelPartAreRefused) {
  std::vector<UByte> model = ModelPart(TwoMotions());
  PutU32(model, 4, static_cast<ULong>(model.size() - 4));  // motion 1's record cut short
  for (int index : {1, 2, 200}) {
    SCOPED_TRACE(index);
    anim[30] = static_cast<UByte>(index);
    anim[31] = static_cast<UByte>(index);
    Run([](ShapeWriter& w) { SetGlassRange(w); }, model);
    EXPECT_EQ(r.motion, nullptr);
  }
}

// dosetboneno with slot s, the frame byte at 37 (or at `frameAt`).
void SetBone(ShapeWriter& w, int slot, int frameAt = 37) {
  w.Op(op::dosetboneno).U8(slot).U8(0).U8(frameAt).U8(0).U8(0);
}

TEST_F(AnimValuesTest, BoneTransformFromTheKeys) {
  const std::vector<UByte> model = ModelPart(TwoMotions());
  anim[37] = 3;  // frame byte
  Run(
      [](ShapeWriter& w) {
        SetGlassRange(w);
        SetBone(w, 1);
      },
      model);
  ASSERT_TRUE(r.boneSet);
  SWord m[9];
  Math_Lib.RotationMatrixQ15(0x3000, 0, 0, m);
  for (int i = 0; i < 9; ++i) {
    EXPECT_DOUBLE_EQ(r.boneMatrix[i], m[i] / 32767.0);
    EXPECT_DOUBLE_EQ(r.boneNormalMatrix[i], m[i] / 32767.0);
  }
  EXPECT_EQ(r.boneTranslation[0], 5.0);
  EXPECT_EQ(r.boneTranslation[1], -6.0);
  EXPECT_EQ(r.boneTranslation[2], 2.0);

  // Half way to frame 5 of the same motion.
  r.motionFrame = 5;
  r.motionBlend = 8192;
  Run(
      [](ShapeWriter& w) {
        SetGlassRange(w);
        SetBone(w, 1);
      },
      model);
  Math_Lib.RotationMatrixQ15(0x4000, 0, 0, m);
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(r.boneMatrix[i], m[i] / 32767.0);
  EXPECT_EQ(r.boneTranslation[1], -7.0);

  // Slot 255 clears it.
  Run([](ShapeWriter& w) { SetBone(w, 255); }, model);
  EXPECT_FALSE(r.boneSet);
  // A frame beyond the motion leaves no transform, not the one a bone before it set.
  anim[37] = 3;
  anim[38] = 10;
  r.motionBlend = 0;
  Run(
      [](ShapeWriter& w) {
        SetGlassRange(w);
        SetBone(w, 1);
        SetBone(w, 1, 38);
      },
      model);
  EXPECT_FALSE(r.boneSet);
}

// The bone transform as the skinned-vertex instruction applies it: the key's rotation (a
// heading and a pitch, so that a transposed matrix would show) times each point plus the key's
// translation, and the rotation alone times each normal.
TEST_F(AnimValuesTest, BonePointsMapThroughTheKeysRotationAndTranslation) {
  Motion motion;
  motion.frames = 1;
  motion.loopEnd = 1;
  motion.slots = {0, 1};
  motion.bones = 1;
  MotionKey key;
  key.angle[0] = 0x1000;
  key.angle[1] = 0x0800;
  key.x = 5;
  key.y = -6;
  key.z = 2;
  motion.keys.push_back({key});
  anim[37] = 0;
  r.lighting = true;
  constexpr int kBonePoints = 143;
  Run(
      [](ShapeWriter& w) {
        SetGlassRange(w);
        SetBone(w, 1);
        w.Op(kBonePoints).U8(1).U16(6).S16(1000).S16(200).S16(-300).S16(100).S16(0).S16(-50);
      },
      ModelPart({motion}));
  ASSERT_TRUE(r.boneSet);
  SWord m[9];
  Math_Lib.RotationMatrixQ15(0x1000, 0x0800, 0, m);
  const double p[3] = {1000, 200, -300}, n[3] = {100, 0, -50}, t[3] = {5, -6, 2};
  double position[3], normal[3];
  for (int i = 0; i < 3; ++i) {
    position[i] = t[i];
    normal[i] = 0;
    for (int k = 0; k < 3; ++k) {
      position[i] += m[3 * i + k] / 32767.0 * p[k];
      normal[i] += m[3 * i + k] / 32767.0 * n[k];
    }
  }
  const ShapeVertex& v = vertices[6];
  EXPECT_NEAR(v.x, position[0], 1e-3);
  EXPECT_NEAR(v.y, position[1], 1e-3);
  EXPECT_NEAR(v.z, position[2], 1e-3);
  EXPECT_NEAR(v.w, normal[0], 1e-3);
  EXPECT_NEAR(std::bit_cast<float>(static_cast<ULong>(v.diffuse)), normal[1], 1e-3);
  EXPECT_NEAR(std::bit_cast<float>(static_cast<ULong>(v.specular)), normal[2], 1e-3);
  // The rotation keeps lengths: the point is as far from the translation as from the origin.
  EXPECT_NEAR(std::hypot(v.x - t[0], v.y - t[1], v.z - t[2]), std::hypot(p[0], p[1], p[2]), 0.5);
}

TEST_F(AnimValuesTest, BoneBlendsTowardsThePreviousMotionsKey) {
  const std::vector<UByte> model = ModelPart(TwoMotions());
  anim[30] = 0;
  anim[31] = 1;
  anim[37] = 0;
  r.motionFrame = 2;
  r.motionBlend = 16384 / 4;
  Run(
      [](ShapeWriter& w) {
        SetGlassRange(w);
        SetBone(w, 1);
      },
      model);
  ASSERT_TRUE(r.boneSet);
  // Frame 0 of motion 0 (angles 0, x 5) a quarter of the way to motion 1's bone 2 (pitch
  // 0x2000, x -100).
  SWord m[9];
  Math_Lib.RotationMatrixQ15(0, 0x800, 0, m);
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(r.boneMatrix[i], m[i] / 32767.0);
  EXPECT_EQ(r.boneTranslation[0], 5 + (-105) / 4);
}

TEST_F(AnimValuesTest, DrawShapeStartsEveryObjectWithoutAMotion) {
  const std::vector<UByte> model = ModelPart(TwoMotions());
  anim[37] = 1;
  Run(
      [](ShapeWriter& w) {
        SetGlassRange(w);
        SetBone(w, 1);
      },
      model);
  ASSERT_NE(r.motion, nullptr);
  ASSERT_TRUE(r.boneSet);
  r.motionFrame = 3;
  r.motionBlend = 3;
  drawable.kind = 5;
  ShapeWriter w;
  StartDrawing(w);
  w.Op(op::doretno);
  drawable.shape = 200;
  Install({{200, w.Finish()}});
  Common3d::DrawShape(r, drawable);
  EXPECT_EQ(r.motion, nullptr);
  EXPECT_EQ(r.previousMotion, nullptr);
  EXPECT_EQ(r.motionFrame, 0);
  EXPECT_EQ(r.motionBlend, 0);
  EXPECT_FALSE(r.boneSet);
}

}  // namespace
}  // namespace shape_anim_values_test
