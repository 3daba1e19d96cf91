// The frame loop: the instance clock, the random top-up, the multiplayer exchange and the
// replay's frame records around the world tick.

#include <utility>

#include "sim/support/movement_test_support.h"
#include "sim_test_support.h"
#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/net_hooks.h"
#include "world/views_hooks.h"

namespace {

using movetest::Calls;
using movetest::CountOf;
using movetest::IndexOf;
using movetest::Note;

// What the replay and the session answer, set by each test.
struct Session {
  bool multiplayer = false;
  bool stopped = false;
  // The setRecording hook writes this too, so a test can see the loop switch recording on or off.
  bool recording = false;
  bool playback = false;
  // A one-shot flag: the hook that takes it also clears it, so one toggle is seen by one frame
  // only.
  bool toggle = false;
  bool startRequest = false;
  // The answer of both writeFrame and readFrame; false means the record could not be written or
  // has run out.
  bool frameOk = true;
  // Shared by the write and the read block hooks, and cleared by whichever takes it first.
  bool blockFlag = false;
  bool blockOk = true;
  bool beginOk = true;
  // -1 stands for no event, so 0 is a real one.
  SLong specialEvent = -1;
  bool extraEvent = false;
  // How many random numbers the exchange hook draws; the next field does the same for the world
  // tick.
  int drawsInExchange = 0;
  int drawsInTheWorld = 0;
  bool option17 = false;
};
Session g;

// Runs single frames of the loop with its surroundings replaced by hooks that note their names.
// Most tests compare the whole list from Calls(), so an extra, absent or misplaced call fails
// them.
class FrameLoopTest : public simtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    instance_ = new Inst3d;
    movetest::StartMovementTest();
    g = Session{};
    // A fresh type for each test, because MakeSeen may change its aerobatic factor.
    fighter_ = movetest::MakeType(2);
    InstallHooks();
  }
  void TearDown() override {
    // Cleared before the aircraft is deleted, so the global does not point at freed memory. The
    // aircraft also goes before its type, which fighter_ holds until the fixture is destroyed.
    Persons2::PlayerSeenAC = nullptr;
    delete seen_;
    delete instance_;
    HostTest::TearDown();
  }

  static void InstallHooks() {
    // Built from the defaults, not from the hooks in force, so nothing set by an earlier test
    // carries over.
    NetHooks net;
    net.isMultiplayer = [] { return g.multiplayer; };
    net.isStopped = [] { return g.stopped; };
    net.frameExchange = [] {
      Note("exchange");
      for (int i = 0; i < g.drawsInExchange; ++i) Rnd();
    };
    net.makeAndSendPacket = [] { Note("send"); };
    net.isRecording = [] { return g.recording; };
    net.setRecording = [](bool on) {
      g.recording = on;
      Note(on ? "recording on" : "recording off");
    };
    net.isPlayback = [] { return g.playback; };
    // std::exchange hands back the flag and resets it in one step; the other take hooks work the
    // same way.
    net.takeRecordToggle = [] { return std::exchange(g.toggle, false); };
    net.stopRecording = [](SLong how) { Note("stop recording " + std::to_string(how)); };
    net.restartRecording = [] { Note("restart recording"); };
    net.setStartRecordRequest = [] {
      g.startRequest = true;
      Note("start request");
    };
    net.takeStartRecordRequest = [] { return std::exchange(g.startRequest, false); };
    net.writeFrame = [](AirStruc*) {
      Note("write frame");
      return g.frameOk;
    };
    net.readFrame = [](AirStruc*) {
      Note("read frame");
      return g.frameOk;
    };
    net.encodeFrame = [](AirStruc*) { Note("encode frame"); };
    net.clearMarks = [] { Note("clear marks"); };
    net.closeRecordLog = [] { Note("close log"); };
    net.takeWriteBlock = [] { return std::exchange(g.blockFlag, false); };
    net.writeBlock = [] {
      Note("write block");
      return g.blockOk;
    };
    net.takeReadBlock = [] { return std::exchange(g.blockFlag, false); };
    net.readBlock = [] {
      Note("read block");
      return g.blockOk;
    };
    net.beginRecording = [] {
      Note("begin recording");
      return g.beginOk;
    };
    net.clearNewRecording = [] { Note("clear new recording"); };
    net.resetPacketBuffers = [] { Note("reset buffers"); };
    net.takeSpecialEvent = [] { return std::exchange(g.specialEvent, SLong{-1}); };
    net.queueSpecialEvent = [](SLong kind, SLong event) {
      Note("special " + std::to_string(kind) + " " + std::to_string(event));
    };
    net.takeExtraEventFlag = [] { return std::exchange(g.extraEvent, false); };
    net.queueExtra209 = [] { Note("extra 209"); };
    net.setMenuFlag = [](bool on) { Note(on ? "menu flag" : "menu flag off"); };
    SetNetHooks(net);
    AiHooks ai;
    // Marks the point in the frame where the world moves; the tests read the order of the other
    // calls against it.
    ai.aiTick = [] {
      Note("world");
      for (int i = 0; i < g.drawsInTheWorld; ++i) Rnd();
    };
    SetAiHooks(ai);
    ViewsHooks views;
    views.showReplayPauseMenu = [] { Note("pause menu"); };
    SetViewsHooks(views);
    CampaignHooks campaign;
    campaign.optionBit = [](int bit) { return bit == 17 && g.option17; };
    SetCampaignHooks(campaign);
  }

  // A seen aircraft of the given aerobatic class for the record rules.
  void MakeSeen(bool aerobatic) {
    delete seen_;
    // The factor belongs to the shared type and is not put back, so a test settles on one class of
    // aircraft.
    if (!aerobatic) fighter_->PFields().AerobaticFactor = 0;
    seen_ = new movetest::TestAircraft(fighter_.get(), 0x1300);
    Persons2::PlayerSeenAC = seen_;
  }

  void Step() { WinMoveFrame(*instance_, instance_->world); }

  Inst3d* instance_ = nullptr;
  std::unique_ptr<ComplexPlaneInit> fighter_;
  movetest::TestAircraft* seen_ = nullptr;
};

TEST_F(FrameLoopTest, SinglePlayerClockWrapsAtMidnight) {
  struct Case {
    SLong before;
    SLong after;
  };
  // Each step adds 4 to a clock in hundredths of a second, where a day is 8640000. The wrap comes
  // only beyond that value: 8639996 reaches 8640000 and stays, while 8639998 would reach 8640002
  // and becomes 2.
  for (const Case& c : {Case{Inst3d::kStartClock, Inst3d::kStartClock + 4}, Case{8639996, 8640000},
                        Case{8639998, 2}, Case{8640000, 4}}) {
    instance_->clock.store(c.before);
    Step();
    EXPECT_EQ(instance_->clock.load(), c.after) << c.before;
    EXPECT_EQ(DayTime, static_cast<double>(c.after)) << c.before;
    // The tick keeps the clock from before the step, while DayTime already shows the new one.
    EXPECT_EQ(World_Tick.frameClock, c.before);
  }
}

TEST_F(FrameLoopTest, MultiplayerFrameExchangesPacketsAroundTheWorldAndGoesPastMidnight) {
  g.multiplayer = true;
  // The same start wraps to 2 in single player; here 4 is added and the day's end is ignored.
  instance_->clock.store(8639998);
  Step();
  EXPECT_EQ(instance_->clock.load(), 8640002);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"exchange", "world", "send"}));
  EXPECT_EQ(DayTime, 0.0);  // the day time is the single player's

  // A session that has stopped the game moves nothing more.
  Calls().clear();
  // The stop is looked at after the exchange, so packets are still exchanged, but the clock, the
  // world and the sending are skipped.
  g.stopped = true;
  Step();
  EXPECT_EQ(instance_->clock.load(), 8640002);
  EXPECT_EQ(Calls(), std::vector<std::string>{"exchange"});
}

TEST_F(FrameLoopTest, EveryFrameStepAdvancesTheGeneratorAlikeHoweverMuchItDrew) {
  // The frame random words of the second frame are the first two draws of a fresh period: the
  // same whatever the first frame drew.
  std::vector<std::pair<UWord, UWord>> words;
  for (int draws : {0, 5, 61, 62, 200}) {
    // Each round starts from the same generator state, so the rounds differ only in how many
    // numbers the first frame draws.
    Math_Lib.ResetForTests();
    g.drawsInTheWorld = draws;
    Step();
    // The second frame draws nothing of its own; any difference in its words would come from the
    // first.
    g.drawsInTheWorld = 0;
    Step();
    words.emplace_back(World_Tick.frameRandom[0], World_Tick.frameRandom[1]);
  }
  for (const auto& w : words) EXPECT_EQ(w, words.front());
  // And they are not those of the first frame.
  Math_Lib.ResetForTests();
  Step();
  // Without this check, words that never change from frame to frame would pass the comparison
  // above.
  EXPECT_NE(std::make_pair(World_Tick.frameRandom[0], World_Tick.frameRandom[1]), words.front());
}

TEST_F(FrameLoopTest, MultiplayerFramePadsBeforeAndAfterTheExchange) {
  g.multiplayer = true;
  std::vector<std::vector<UByte>> states;
  // Six mixes of draws in the exchange and in the world must all leave the same generator state,
  // since equal states give equal numbers from then on.
  for (int exchange : {0, 10, 70}) {
    for (int world : {0, 30}) {
      Math_Lib.ResetForTests();
      g.drawsInExchange = exchange;
      g.drawsInTheWorld = world;
      Step();
      // The world draws after the exchange, so its draws are topped up here before the states are
      // compared.
      Math_Lib.SyncRandomDraws();  // the next frame's first step
      UByte state[MathLib::RND_STATE_BYTES];
      Math_Lib.StoreRndState(state);
      states.emplace_back(std::begin(state), std::end(state));
    }
  }
  for (const auto& s : states) EXPECT_EQ(s, states.front());
}

TEST_F(FrameLoopTest, PlaybackThatRunsOutOfRecordsStopsTheWorldInThePauseMenu) {
  g.playback = true;
  Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"clear marks", "read frame", "world"}));
  Calls().clear();
  // The record is read before the world moves, so a failed read can still hold the whole frame
  // back, clock included.
  g.frameOk = false;
  const SLong before = instance_->clock.load();
  Step();
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"clear marks", "read frame", "menu flag", "pause menu"}));
  EXPECT_EQ(instance_->clock.load(), before);
}

TEST_F(FrameLoopTest, PlaybackBlockThatCannotBeReadOpensThePauseMenuAfterTheWorldMoved) {
  g.playback = true;
  // A block is read only after the world tick, so this failure cannot undo the frame: the menu
  // opens with the world already moved.
  g.blockFlag = true;
  g.blockOk = false;
  Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"clear marks", "read frame", "world", "read block",
                                               "menu flag", "pause menu"}));
}

TEST_F(FrameLoopTest, RecordingThatCannotWriteStops) {
  g.recording = true;
  // Unlike playback, a failed write does not hold the world: recording is switched off, the log is
  // closed and the frame goes on.
  g.frameOk = false;
  Step();
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"write frame", "recording off", "close log", "world"}));
  EXPECT_FALSE(g.recording);

  Calls().clear();
  g.recording = true;
  g.frameOk = true;
  // Now the frame is written but its block fails, so the same shutdown comes after the world
  // instead of before it.
  g.blockFlag = true;
  g.blockOk = false;
  Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"write frame", "world", "write block",
                                               "recording off", "close log"}));
}

TEST_F(FrameLoopTest, NeitherRecordingNorPlayingEncodesTheFrame) {
  Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"encode frame", "world"}));
}

struct ToggleCase {
  const char* name;
  bool recording;
  bool playback;
  bool option17;
  bool aerobatic;
  const char* call;  // the call the toggle makes, or "" for none
};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const ToggleCase& c, std::ostream* os) {
  *os << c.name;
}

// FrameLoopTest is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class RecordToggleTest : public FrameLoopTest, public ::testing::WithParamInterface<ToggleCase> {};

TEST_P(RecordToggleTest, TakesThePendingToggle) {
  const ToggleCase& c = GetParam();
  g.recording = c.recording;
  g.playback = c.playback;
  g.option17 = c.option17;
  MakeSeen(c.aerobatic);
  g.toggle = true;
  // Keeps a failed record from ending the recording or playback by itself, so only the toggle can
  // cause the calls counted below.
  g.frameOk = true;
  WinMoveFrame(*instance_, instance_->world);
  const std::string call = c.call;
  // The expected call must come exactly once and the other two not at all. An empty call matches
  // no name, so all three counts must then be 0.
  for (const char* name : {"stop recording 1", "restart recording", "start request"}) {
    EXPECT_EQ(CountOf(name), call == name ? 1 : 0) << name;
  }
  // The toggle is used up even when it leads to no call, so it cannot take effect in a later
  // frame.
  EXPECT_FALSE(g.toggle);
}

// While recording, option 17 turns a stop into a restart; when idle, it is needed for a start.
// With the option on, a seen aircraft that is not aerobatic blocks both the restart and the start,
// and playback ignores the toggle.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordToggleTest,
    ::testing::Values(
        ToggleCase{"recording_option_off", true, false, false, true, "stop recording 1"},
        ToggleCase{"recording_option_on", true, false, true, true, "restart recording"},
        ToggleCase{"recording_bomber", true, false, true, false, ""},
        ToggleCase{"idle_option_on", false, false, true, true, "start request"},
        ToggleCase{"idle_option_off", false, false, false, true, ""},
        ToggleCase{"idle_bomber", false, false, true, false, ""},
        ToggleCase{"playback", false, true, true, true, ""}),
    [](const ::testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

TEST_F(FrameLoopTest, StartRecordRequestBeginsTheRecordingAfterTheWorldMoved) {
  MakeSeen(true);
  g.option17 = true;
  // The toggle only leaves a request, taken up after the world has moved. This frame is therefore
  // encoded as an unrecorded one, and the first written frame is the next. The pending events are
  // queued last, after the buffers are reset.
  g.toggle = true;
  g.specialEvent = 3;
  g.extraEvent = true;
  Step();
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"start request", "encode frame", "world", "begin recording",
                                      "recording on", "clear new recording", "reset buffers",
                                      "special 1 3", "extra 209"}));
  // The next frame is recorded.
  Calls().clear();
  Step();
  EXPECT_EQ(Calls(), (std::vector<std::string>{"write frame", "world"}));
}

TEST_F(FrameLoopTest, StartThatFailsStillQueuesThePendingEvents) {
  // Sets the request directly, so no toggle, option or seen aircraft is needed.
  g.startRequest = true;
  g.beginOk = false;
  // Event 0 must be queued too: only -1 means none. The failed start skips switching recording on
  // and resetting the buffers, but not the events.
  g.specialEvent = 0;
  Step();
  EXPECT_EQ(Calls(),
            (std::vector<std::string>{"encode frame", "world", "begin recording", "special 1 0"}));
  EXPECT_FALSE(g.recording);
}

}  // namespace
