// The engine model of the player's aircraft over a class type made for the test, the engine
// channels it drives, the ground sounds and the timed gun sound.

#include <gtest/gtest.h>

#include "input/analogue.h"
#include "support/force_feedback_stick.h"
#include "sound/engine_sound.h"
#include "sound_tick_fixture.h"

namespace {

using soundtest::SoundTick;

// V: engine volume 100 x the engine factor 0x8000 >> 7.
constexpr SLong kV = 25600;

// One row of the engine table: the inputs of a single update and the state it must leave. The name
// also becomes the test's suffix, so it must be unique and hold only characters that gtest accepts
// in a test name.
struct EngineCase {
  const char* name;
  ULong bits;
  SLong rpm;
  SLong throttle;
  SLong start;
  SLong speed;
  bool wind;
  // A negative frequencyA means the row does not check it; the rows with a start value use this.
  // The other results are compared in every row.
  SLong frequencyA, frequencyB, volumeA, volumeB, windVolume;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of EngineCase.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const EngineCase& c, std::ostream* os) {
  *os << c.name;
}

// SoundTick already brings the gtest fixture base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class EngineTable : public SoundTick, public ::testing::WithParamInterface<EngineCase> {};

TEST_P(EngineTable, Model) {
  const EngineCase& c = GetParam();
  Open(c.bits);
  // The expected volumes are worked out from kV, so a different engine volume ends the row here
  // rather than in a string of misleading mismatches below.
  ASSERT_EQ(_Sound.EngineVolume(), kV);
  EngineSoundParams e;
  e.rpm = c.rpm;
  e.throttle = c.throttle;
  e.startValue = c.start;
  e.airSpeed = c.speed;
  e.wind = c.wind;
  sound::UpdateEngineSound(&aircraft_, e, e);
  const sound::EngineSoundState& st = sound::EngineState();
  EXPECT_NE(st.flags & sound::ENGINE_COMPUTED, 0u);
  if (c.frequencyA >= 0) {
    EXPECT_EQ(st.frequencyA, c.frequencyA);
  }
  // Running, the rate moves 2.5 per revolution around the middle of the range: 1500 is 500 below
  // 2000, giving 11025 - 1250 = 9775, and high quality doubles both parts. Starting, it is 11025
  // plus three times the start value, which is held to the lower limit: 500 gives 12525, while
  // 2000 counts as 1000 and gives 14025.
  EXPECT_EQ(st.frequencyB, c.frequencyB);
  // Three quarters of kV, 19200, scaled by throttle / 256: 128 gives 9600. While starting it is 0,
  // whatever the throttle.
  EXPECT_EQ(st.volumeA, c.volumeA);
  // Half of kV, 12800, from the lower limit upward and in proportion below it: 500 of 1000 gives
  // 6400. While starting it follows the starting sample's scale instead, full from half the lower
  // limit: 250 of 500 gives 16383.
  EXPECT_EQ(st.volumeB, c.volumeB);
  // The wind rises by a hundredth of kV for each unit of speed above 75 and is held at kV from
  // 175, so 76 gives 256.
  EXPECT_EQ(st.windVolume, c.windVolume);
}

// rL 1000, rU 3000; b 11025 (22050 with high quality, k 2); the starting sample's scale 32767.
INSTANTIATE_TEST_SUITE_P(
    Sound, EngineTable,
    ::testing::Values(
        EngineCase{"MidRevolutionsPlayAtTheBaseRate", 0, 2000, 128, 0, 0, false, 11025, 11025, 9600,
                   12800, 0},
        EngineCase{"MidRevolutionsHighQuality", SETTINGS_HIGH_QUALITY, 2000, 128, 0, 0, false,
                   22050, 22050, 9600, 12800, 0},
        EngineCase{"QuarterUpTheRange", 0, 1500, 128, 0, 0, false, 9775, 9775, 9600, 12800, 0},
        EngineCase{"QuarterUpHighQuality", SETTINGS_HIGH_QUALITY, 1500, 128, 0, 0, false, 19550,
                   19550, 9600, 12800, 0},
        EngineCase{"BelowTheLowerLimitVolumeBScales", 0, 500, 0, 0, 0, false, 7275, 7275, 0, 6400,
                   0},
        EngineCase{"FullThrottleCountsAs256", 0, 2000, 255, 0, 0, false, 11025, 11025, 19200, 12800,
                   0},
        EngineCase{"NegativeThrottleCountsAs0", 0, 2000, -40, 0, 0, false, 11025, 11025, 0, 12800,
                   0},
        EngineCase{"StartingBelowTheLowerLimit", 0, 0, 128, 500, 0, false, -1, 12525, 0, 32767, 0},
        EngineCase{"StartingEarly", 0, 0, 128, 250, 0, false, -1, 11775, 0, 16383, 0},
        EngineCase{"StartingAboveTheLowerLimit", 0, 0, 128, 2000, 0, false, -1, 14025, 0, 32767, 0},
        EngineCase{"WindFullFrom175", 0, 2000, 128, 0, 175, true, 11025, 11025, 9600, 12800, kV},
        EngineCase{"WindCapped", 0, 2000, 128, 0, 300, true, 11025, 11025, 9600, 12800, kV},
        EngineCase{"WindAt76", 0, 2000, 128, 0, 76, true, 11025, 11025, 9600, 12800, kV / 100},
        EngineCase{"NoWindAt75", 0, 2000, 128, 0, 75, true, 11025, 11025, 9600, 12800, 0},
        EngineCase{"NoWindWithoutTheFlag", 0, 2000, 128, 0, 175, false, 11025, 11025, 9600, 12800,
                   0}),
    [](const ::testing::TestParamInfo<EngineCase>& info) { return std::string(info.param.name); });

// With both revolution limits and the top speed at zero there is no range to scale within. The
// model has to fall back to fixed values: 1200 revolutions would otherwise lower the rate, and the
// ground contact at speed would otherwise give a rolling volume.
TEST_F(SoundTick, TypeWithoutEngineDataPlaysAtTheBaseRateUnscaled) {
  type_.PFields().MaxRPM = 0;
  type_.PFields().MinRPM = 0;
  type_.WFields().Maxvel = 0;
  Open(0);
  sound::SetCockpitFlag(true);
  aircraft_.vel_x = 5000;
  EngineSoundParams e;
  e.rpm = 1200;
  e.throttle = 255;
  e.contact = 100;
  sound::UpdateEngineSound(&aircraft_, e, e);
  const sound::EngineSoundState& st = sound::EngineState();
  EXPECT_EQ(st.frequencyB, 11025);
  EXPECT_EQ(st.frequencyA, 11025);
  EXPECT_EQ(st.volumeB, kV / 2);
  EXPECT_EQ(st.rollingVolume, 0);
  // With a usable range this start value would raise the rate by 900, to 11925; here it stays at
  // the base.
  e.startValue = 300;
  sound::UpdateEngineSound(&aircraft_, e, e);
  EXPECT_EQ(st.frequencyB, 11025);
}

TEST_F(SoundTick, GroundContactPicksTheSamplesAndTheRollingVolume) {
  Open(0);
  sound::SetCockpitFlag(true);
  // Rolling at the type's top speed over the ground.
  aircraft_.vel_x = 1000000;
  EngineSoundParams e;
  e.rpm = 2000;
  e.contact = 100;
  sound::UpdateEngineSound(&aircraft_, e, e);
  const sound::EngineSoundState& st = sound::EngineState();
  EXPECT_NE(st.flags & sound::ENGINE_OWN_SAMPLES, 0u);
  EXPECT_EQ(st.sampleA, 0x7302);
  EXPECT_EQ(st.sampleB, 0x7304);
  // Contact and speed each count up to 255, hence the divisor 65025. At top speed the speed part
  // is 255, so contact 100 gives 10039.
  EXPECT_EQ(st.rollingVolume, 100 * 255 * kV / 65025);
  // The heavier contact moves both samples on to the next number although the cockpit flag is
  // still set. The rolling volume keeps growing with the contact, here to 20078.
  e.contact = 200;
  sound::UpdateEngineSound(&aircraft_, e, e);
  EXPECT_EQ(st.flags & sound::ENGINE_OWN_SAMPLES, 0u);
  EXPECT_EQ(st.sampleA, 0x7303);
  EXPECT_EQ(st.sampleB, 0x7305);
  EXPECT_EQ(st.rollingVolume, 200 * 255 * kV / 65025);
  // Out of the cockpit the next samples are used and the rolling stops.
  sound::SetCockpitFlag(false);
  e.contact = 100;
  sound::UpdateEngineSound(&aircraft_, e, e);
  EXPECT_EQ(st.sampleA, 0x7303);
  EXPECT_EQ(st.rollingVolume, 0);
  // While starting, sample B is the starting sample's next.
  e.startValue = 10;
  // The same call with the engine running would give 0x7305, as above; the start value alone makes
  // the difference.
  sound::UpdateEngineSound(&aircraft_, e, e);
  EXPECT_EQ(st.sampleB, 0x7307);
}

// Sample A is expected on channel 0 and sample B on channel 1. The cockpit flag is not set here,
// so the loaded samples are the outside ones, 0x7303 and 0x7305.
TEST_F(SoundTick, EngineChannelsPlayTheModelAndStopTogether) {
  Open(0, {0x7303, 0x7305, 0x7384});
  EngineSoundParams e;
  e.rpm = 2000;
  e.throttle = 255;
  sound::UpdateEngineSound(&aircraft_, e, e);
  Tick();
  auto& a = Fake().channels[0];
  auto& b = Fake().channels[1];
  ASSERT_TRUE(a.playing);
  ASSERT_TRUE(b.playing);
  EXPECT_TRUE(a.loop);
  EXPECT_EQ(a.frequency, 11025);
  EXPECT_EQ(a.volume, sound::VolumeAttenuation(19200 / 64));
  EXPECT_EQ(b.volume, sound::VolumeAttenuation(12800 / 64));
  EXPECT_EQ(_Sound.Record(0).sample, &_Sound.Slot(0x7303 - SAMPLE_BASE - 1));
  EXPECT_EQ(_Sound.Record(1).sample, &_Sound.Slot(0x7305 - SAMPLE_BASE - 1));
  // Later frames retune the loops without restarting them.
  const size_t loads = Fake().log.size();
  e.rpm = 3000;
  e.throttle = 0;
  sound::UpdateEngineSound(&aircraft_, e, e);
  Tick();
  // Only the log entries added since the first tick are searched, as the first start does load
  // channel 0. A restart would show up as another load of the same size.
  EXPECT_EQ(std::count(Fake().log.begin() + static_cast<std::ptrdiff_t>(loads), Fake().log.end(),
                       "load 0 " + std::to_string(a.data.size())),
            0);
  // 3000 is 1000 above the middle of the range, at 2.5 per revolution.
  EXPECT_EQ(a.frequency, 11025 + 2500);
  EXPECT_EQ(a.volume, sound::VolumeAttenuation(0));
  // The engine stops: both loops, not only the first.
  sound::StopEngineSounds();
  EXPECT_FALSE(a.playing);
  EXPECT_FALSE(b.playing);
  EXPECT_NE(sound::EngineState().flags & sound::ENGINE_STOP, 0u);
  // The next tick must not bring the loops back from the model state, which still holds the last
  // rates and volumes.
  Tick();
  EXPECT_FALSE(a.playing);
  EXPECT_FALSE(b.playing);
}

TEST_F(SoundTick, WindLoopOfTypeEight) {
  static_cast<VehicleInitFields&>(type_).Statbin = 8;
  Open(0, {0x7303, 0x7305, 0x7384});
  EngineSoundParams e;
  e.rpm = 2000;
  e.airSpeed = 125;
  e.wind = true;
  sound::UpdateEngineSound(&aircraft_, e, e);
  Tick();
  // The wind has no fixed channel in this test, so it is looked up by its sample; -1 means that no
  // channel plays it.
  const int c = PlayingChannelOf(0x7384);
  ASSERT_GE(c, 0);
  // Speed 125 is 50 above the threshold of 75: half of kV, which is 200 after the division by 64,
  // and a rate raised by 16 per unit to 11825.
  EXPECT_EQ(Fake().channels[static_cast<size_t>(c)].volume, sound::VolumeAttenuation(kV / 2 / 64));
  EXPECT_EQ(Fake().channels[static_cast<size_t>(c)].frequency, 11025 + 16 * 50);
  // Below the threshold the loop is stopped, not just played at volume zero.
  e.airSpeed = 50;
  sound::UpdateEngineSound(&aircraft_, e, e);
  Tick();
  EXPECT_EQ(PlayingChannelOf(0x7384), -1);
}

// A type without engine samples of its own still has its wind.
TEST_F(SoundTick, WindLoopWithoutEngineSamples) {
  static_cast<VehicleInitFields&>(type_).Statbin = 8;
  type_.PFields().EngineSnd = 0;
  type_.PFields().EngineSubSnd = 0;
  Open(0, {0x7384});
  // In the cockpit the type's own (absent) samples are used.
  sound::SetCockpitFlag(true);
  EngineSoundParams e;
  e.rpm = 2000;
  e.airSpeed = 175;
  e.wind = true;
  sound::UpdateEngineSound(&aircraft_, e, e);
  // Makes sure the engine really has no sample A, otherwise the wind check below would prove
  // nothing new.
  ASSERT_EQ(sound::EngineState().sampleA, 0);
  Tick();
  const int c = PlayingChannelOf(0x7384);
  ASSERT_GE(c, 0);
  EXPECT_EQ(Fake().channels[static_cast<size_t>(c)].volume, sound::VolumeAttenuation(kV / 64));
  EXPECT_EQ(Fake().channels[static_cast<size_t>(c)].frequency, 11025 + 16 * 100);
}

TEST_F(SoundTick, GroundContactCountsTheContactBytesThatAreZero) {
  Open(0, {0x738A, 0x7365});
  struct Case {
    int zeros;
    SLong volume;  // scale 32767 x zeros / 3, held to the scale
  };
  // One zero byte gives 32767 / 3 = 10922 and two give 21844; four would give 43689 and are held
  // to 32767.
  const Case cases[] = {{0, 0}, {1, 10922}, {2, 21844}, {4, 32767}};
  const int bytes[4] = {aircraft_anim::LEFTWHEEL, aircraft_anim::RIGHTWHEEL, aircraft_anim::TAIL,
                        aircraft_anim::FRONT};
  for (const Case& c : cases) {
    // The first c.zeros bytes are cleared and the rest get a nonzero value, so the count alone
    // varies from case to case.
    for (int i = 0; i < 4; ++i) aircraft_anim::SetByte(aircraft_, bytes[i], i < c.zeros ? 0 : 50);
    _Sound.SetBudget(5);
    sound::GroundContactSound(&aircraft_, 7500, false);
    // The mark in the head byte is expected even when no byte is zero and no sound plays, so it is
    // checked before the silent case leaves the loop.
    EXPECT_NE(aircraft_anim::Byte(aircraft_, aircraft_anim::ANIM_HEAD) & 0x80, 0);
    const int ch = PlayingChannelOf(0x738A);
    if (c.volume == 0) {
      EXPECT_EQ(ch, -1);
      continue;
    }
    ASSERT_GE(ch, 0) << c.zeros;
    EXPECT_EQ(Fake().channels[static_cast<size_t>(ch)].volume,
              sound::VolumeAttenuation(static_cast<int>(c.volume / 64)));
    // The rate rises with the volume: 10922 / 3 + 11025 = 14665 for one zero byte.
    EXPECT_EQ(Fake().channels[static_cast<size_t>(ch)].frequency, c.volume / 3 + 11025);
    // Without this the next case could find the channel of the previous one.
    _Sound.StopAll();
  }
  // A touchdown plays its sample once; another aircraft makes no contact sound.
  for (int i = 0; i < 4; ++i) aircraft_anim::SetByte(aircraft_, bytes[i], 0);
  _Sound.SetBudget(5);
  sound::GroundContactSound(&aircraft_, 7500, true);
  EXPECT_GE(PlayingChannelOf(0x7365), 0);
  // The player's own contact sound has to be gone before the other aircraft is tried, or the
  // lookup at the end would find it.
  _Sound.StopAll();
  AirStruc other;
  other.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  sound::GroundContactSound(&other, 7500, true);
  EXPECT_EQ(PlayingChannelOf(0x738A), -1);
}

TEST_F(SoundTick, TimedSound) {
  Open(0, {0x7310});
  pInput = new Analogue(nullptr);
  Analogue& input = *pInput;
  input.SetForceFeedback(true);
  // The loop is put on a channel first; the timed sound then decides how long it goes on, and the
  // last check expects that channel to be silent.
  _Sound.PlayLooped(0x7310, &aircraft_, 128, 1, true);
  sound::StartTimedSound(0x7310, 12);
  EXPECT_TRUE(sound::TimedSoundActive());
  EXPECT_TRUE(sound::TimedEffectRunning());
  EXPECT_EQ(input.EffectStarts(0), 1);
  // Started once: a second start while the timer runs changes nothing.
  Tick();
  sound::StartTimedSound(0x7310, 50);
  // A tick takes 4 off the timer, so 12 has become 8. Had the second start counted, it would read
  // 50.
  EXPECT_EQ(sound::TimedSoundTimer(), 8);
  EXPECT_EQ(input.EffectStarts(0), 1);
  // Run out, a start arms it again.
  Tick();
  Tick();
  EXPECT_EQ(sound::TimedSoundTimer(), 0);
  sound::StartTimedSound(0x7310, 40);
  EXPECT_EQ(sound::TimedSoundTimer(), 40);
  // The timer reaching zero did not end the effect, because no stop had been asked for. Arming the
  // timer again therefore does not start the effect a second time.
  EXPECT_EQ(input.EffectStarts(0), 1);
  // The stop clears the launcher marks at once but lets the sound run out its time.
  item round;
  aircraft_.weap.lastround[0] = &round;
  aircraft_.weap.lastround[1] = &round;
  sound::StopTimedSound();
  EXPECT_EQ(aircraft_.weap.lastround[0], nullptr);
  EXPECT_EQ(aircraft_.weap.lastround[1], nullptr);
  // 40 at 4 per tick lasts ten ticks: after nine the timer still holds 4 and the sound must be
  // heard, and the tenth ends it.
  for (int i = 0; i < 9; ++i) {
    Tick();
    EXPECT_GE(PlayingChannelOf(0x7310), 0) << i;
    EXPECT_TRUE(sound::TimedSoundActive());
  }
  // Still no stop, which also covers the earlier run down to zero without a stop request.
  EXPECT_EQ(input.EffectStops(0), 0);
  Tick();
  EXPECT_FALSE(sound::TimedSoundActive());
  EXPECT_FALSE(sound::TimedEffectRunning());
  EXPECT_EQ(input.EffectStops(0), 1);
  EXPECT_EQ(PlayingChannelOf(0x7310), -1);
}

}  // namespace

namespace {

using soundtest::SoundTick;

// The ground loops stop only their own channels: an engine sample that is the rolling loop's
// plays on.
TEST_F(SoundTick, GroundLoopsLeaveTheEngineChannels) {
  // Outside the cockpit the engine plays the number after the type's own, so 0x7387 makes it play
  // 0x7388, the rolling loop's sample.
  type_.PFields().EngineSnd = 0x7387;
  Open(0, {0x7388, 0x7305});
  EngineSoundParams e;
  e.rpm = 2000;
  e.throttle = 128;
  sound::UpdateEngineSound(&aircraft_, e, e);
  Tick();
  ASSERT_TRUE(Fake().channels[0].playing);
  // An aircraft at rest has no rolling sound, so the following ticks are where a stop by sample
  // number, rather than by channel, would silence the engine.
  aircraft_.vel_ = 0;
  Tick();
  Tick();
  EXPECT_TRUE(Fake().channels[0].playing);
  EXPECT_EQ(_Sound.Record(0).sample, &_Sound.Slot(0x7388 - SAMPLE_BASE - 1));
}

TEST_F(SoundTick, TimedSoundLoopsTheGunEffectUntilItsTimeRunsOut) {
  testsupport::ForceFeedbackStick stick;
  Open(0, {0x7310});
  _Sound.PlayLooped(0x7310, &aircraft_, 128, 1, true);
  sound::StartTimedSound(0x7310, 12);
  EXPECT_EQ(stick.Runs(0, 1), 1);
  sound::StopTimedSound();
  // The bound of 50 turns a timer that never runs out into a failure instead of an endless loop;
  // 12 needs only three ticks.
  for (int i = 0; i < 50 && sound::TimedSoundActive(); ++i) {
    EXPECT_TRUE(stick.Playing(0)) << i;
    Tick();
  }
  EXPECT_FALSE(sound::TimedSoundActive());
  EXPECT_FALSE(stick.Playing(0));
  // The effect was kept going by its one start and was not played again on each tick.
  EXPECT_EQ(stick.Runs(0, 1), 1);
}

}  // namespace

// The movement's rate-only update stands in for the flight model while the AI flies the player;
// when the model handed its fuller records in the same tick, they are kept.
TEST_F(SoundTick, RateUpdateYieldsToTheModelsRecordsOfTheSameTick) {
  Open(0, {0x7303, 0x7305});
  // The reference follows the one shared engine state, so it shows the result of each later update
  // without being fetched again.
  const sound::EngineSoundState& st = sound::EngineState();
  sound::UpdateEngineSoundFromRate(&aircraft_, 255, 2000, 0);
  EXPECT_NE(st.flags & sound::ENGINE_COMPUTED, 0u);
  EXPECT_EQ(st.volumeA, 19200);
  Tick();
  ASSERT_TRUE(Fake().channels[0].playing);
  EXPECT_EQ(Fake().channels[0].volume, sound::VolumeAttenuation(19200 / 64));

  EngineSoundParams e;
  e.rpm = 2000;
  e.throttle = 0;
  sound::UpdateEngineSound(&aircraft_, e, e);
  sound::UpdateEngineSoundFromRate(&aircraft_, 255, 3000, 0);
  // Had the rate update won, these would be 19200 and 13525.
  EXPECT_EQ(st.volumeA, 0);
  EXPECT_EQ(st.frequencyA, 11025);
  Tick();
  EXPECT_EQ(Fake().channels[0].volume, sound::VolumeAttenuation(0));

  // A tick without the model's records: the rate update counts again.
  sound::UpdateEngineSoundFromRate(&aircraft_, 255, 3000, 0);
  // The tick in between ended the precedence of the model's records, so the same call that was
  // ignored above now takes effect.
  EXPECT_EQ(st.volumeA, 19200);
  EXPECT_EQ(st.frequencyA, 11025 + 2500);
}
