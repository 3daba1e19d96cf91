// The in-flight menus: the map menu's acceleration requests, the waypoint menu's highlight, the
// radio menus and the player's decisions (run here or sent to the other machines), the reply
// menu that answers by itself, the Continue/Quit box, the chat menus, the replay panel's pause
// key and the mouse's owner.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/decisions/decisions.h"
#include "core/tlx_values.h"
#include "input/key_state.h"
#include "engine3d/view_point.h"
#include "sim/host/host_state.h"
#include "sim/host/instance_3d.h"
#include "sim/host/view_3d.h"
#include "sim/player/manual_pilot.h"
#include "sound/radio_hooks.h"
#include "views/in_flight_menus.h"
#include "views/menu_engine.h"
#include "views/overlay_frame.h"
#include "world/net_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"
#include "world/waypoint.h"

namespace {

using menus::Menus;
using menus::State;

struct NetRecord {
  bool multiplayer = false;
  bool busy = false;
  std::vector<std::string> calls;
};

NetRecord& Net() {
  static NetRecord record;
  return record;
}

std::vector<RadioCall>& Radios() {
  static std::vector<RadioCall> radios;
  return radios;
}

// A decision of our own: its rows run a second decision that records its runs; asked what the
// AI would do, it picks row 1.
class RowDecision : public ai::DecisionAI {
 public:
  bool Execute(AirStruc* callee, AirStruc* target, AirStruc*, ai::ArtInt&,
               RadioCall*) const override {
    ++runs;
    lastCallee = callee;
    lastTarget = target;
    return true;
  }
  mutable int runs = 0;
  mutable AirStruc* lastCallee = nullptr;
  mutable AirStruc* lastTarget = nullptr;
};

RowDecision g_rowRun;
const ai::DecisionAI* const g_rowCell = &g_rowRun;
const ai::DecisionAI* const g_otherCell = &ai::Decide(ai::Decision::DoNothing);

class Probe : public ai::DecisionAI {
 public:
  const ai::DecisionOption* GetOptions() const override { return rows; }
  bool Execute(AirStruc*, AirStruc*, AirStruc*, ai::ArtInt&, RadioCall* message) const override {
    RadioCall call;
    if (message == nullptr) ai::SendDecisionMessage(call, &g_rowRun);
    return true;
  }
  const ai::DecisionOption* rows = nullptr;
};

class InFlightMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Net() = NetRecord{};
    Radios().clear();
    NetHooks net = GetNetHooks();
    net.isMultiplayer = [] { return Net().multiplayer; };
    net.sendDecisionRow = [](SLong value, UWord uid) {
      Net().calls.push_back("row " + std::to_string(value) + " " + std::to_string(uid));
    };
    net.sendChat = [](SLong text, SLong to) {
      Net().calls.push_back("chat " + std::to_string(text) + " " + std::to_string(to));
    };
    net.replayBusy = [] { return Net().busy; };
    net.replayCommand = [](SLong c) { Net().calls.push_back("replay " + std::to_string(c)); };
    net.setMenuFlag = [](bool on) { Net().calls.push_back(on ? "freeze" : "run"); };
    SetNetHooks(net);
    SoundHooks sound = GetSoundHooks();
    sound.queueRadioMessage = [](const RadioCall& call) { Radios().push_back(call); };
    SetSoundHooks(sound);

    player_.uniqueID.count = 0x1234;
    Persons2::PlayerGhostAC = &player_;
    Persons2::PlayerSeenAC = &player_;
    Manual_Pilot.ControlledAC2 = &player_;
    frame_.frameMs = 40;
  }
  void TearDown() override {
    Persons2::PlayerGhostAC = nullptr;
    Persons2::PlayerSeenAC = nullptr;
    Manual_Pilot.ControlledAC2 = nullptr;
  }

  void Press(int command) { Key_Tests.SetKeyState(KeyBit(command), false, true); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) menus::MenuPass(frame_);
  }
  // A key, then the frame that takes it and the frame that shows the result.
  void Key(int command) {
    Press(command);
    Frames(2);
  }

  AirStruc player_;
  menus::MenuFrame frame_;
};

TEST_F(InFlightMenusTest, TheMapMenuPausesAndItsExitResumes) {
  menus::OpenMapMenu();
  // No aerobatic type: the map menu without the radio.
  EXPECT_EQ(State().requested, &Menus().MapMenuNoRadio);
  Frames(1);
  EXPECT_EQ(AccelerationByte.load(), menus::kAccelMapOpened);
  EXPECT_EQ(State().selected, 9);

  Key(RPM_10);  // "Accel"
  EXPECT_EQ(State().current, &Menus().AccelMenu);
  Key(RPM_10);  // "Forward": accelerate, stay
  EXPECT_EQ(AccelerationByte.load(), menus::kAccelTargetChosen);
  EXPECT_EQ(State().accelTarget, 1);
  EXPECT_EQ(Manual_Pilot.controlmode, 5);
  EXPECT_EQ(State().current, &Menus().AccelMenu);

  Key(RPM_00);  // "Exit": 17, off, then the map's exit
  EXPECT_EQ(AccelerationByte.load(), menus::kAccelMapLeft);
  EXPECT_EQ(Manual_Pilot.controlmode, CONTROL_BY_HAND);
  EXPECT_EQ(State().current, nullptr);
  EXPECT_TRUE(State().recentre);
}

TEST_F(InFlightMenusTest, MultiplayerMapMenusLeaveTheAccelerationByteAlone) {
  Net().multiplayer = true;
  AccelerationByte.store(3);
  menus::OpenMapMenu();
  Frames(1);
  Key(RPM_10);
  Key(RPM_10);  // a target in multiplayer is only recorded
  EXPECT_EQ(State().accelTarget, 1);
  EXPECT_EQ(AccelerationByte.load(), 3);
  EXPECT_EQ(Manual_Pilot.controlmode, CONTROL_BY_MOVECODE);
}

TEST_F(InFlightMenusTest, TheAccelMenuOffersWhatTheRouteAllows) {
  WayPoint first, ip;
  first.nextwp = &ip;
  ip.prevwp = &first;
  first.wpkind = 5;
  ip.wpkind = 7;
  player_.waypoint = &first;
  player_.SetMoveCode(0);
  menus::OpenAccelMenu();
  Frames(1);
  const auto& items = Menus().AccelMenu.items;
  std::vector<int> codes;
  for (int i = 0; i < menus::ItemCount(Menus().AccelMenu); ++i) codes.push_back(items[i].code);
  EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 3, 4, 13, 9}));

  Key(RPM_40);  // "Mission IP": the route's waypoint named 7
  EXPECT_EQ(State().accelTargetItem, &ip);
  EXPECT_EQ(Manual_Pilot.controlmode, 7);

  // Past the IP (name above 5) and off the route: lines in their place.
  first.wpkind = 6;
  menus::State() = menus::MenuState{};
  menus::OpenAccelMenu();
  Frames(1);
  EXPECT_EQ(items[3].code, menus::kCodeLine);
  EXPECT_EQ(items[1].code, 1);
  player_.SetMoveCode(3);
  menus::State() = menus::MenuState{};
  menus::OpenAccelMenu();
  Frames(1);
  for (int i : {1, 2, 3, 4}) EXPECT_EQ(items[i].code, menus::kCodeLine) << i;
}

TEST_F(InFlightMenusTest, NextOnTheLastWaypointStays) {
  WayPoint a, b, c;
  a.nextwp = &b;
  b.prevwp = &a;
  b.nextwp = &c;
  c.prevwp = &b;
  player_.waypoint = &b;
  menus::OpenMapMenu();
  Frames(1);
  EXPECT_EQ(State().highlightedWaypoint, &b);
  Key(RPM_20);  // "Waypoints"
  ASSERT_EQ(State().current, &Menus().WaypointMenu);
  Key(RPM_30);  // "Next"
  EXPECT_EQ(State().highlightedWaypoint, &c);
  Key(RPM_30);
  EXPECT_EQ(State().highlightedWaypoint, &c);
  Key(RPM_40);  // "Prev"
  Key(RPM_40);
  EXPECT_EQ(State().highlightedWaypoint, &a);
  Key(RPM_40);
  EXPECT_EQ(State().highlightedWaypoint, &a);
  Key(RPM_10);  // "Next WP = Highlighted WP"
  EXPECT_EQ(player_.waypoint, &a);
  // "Exit" when not accelerated goes back to the map menu.
  Key(RPM_00);
  EXPECT_EQ(State().current, &Menus().MapMenuNoRadio);
}

TEST_F(InFlightMenusTest, AWaypointChosenInMultiplayerIsSent) {
  WayPoint a;
  a.uniqueID.count = 0x2222;
  static std::vector<UWord> sent;
  sent.clear();
  NetHooks net = GetNetHooks();
  net.isRecording = [] { return true; };
  net.sendNextWaypoint = [](UWord uid) { sent.push_back(uid); };
  SetNetHooks(net);
  player_.waypoint = nullptr;
  menus::OpenMapMenu();
  Frames(1);
  State().highlightedWaypoint = &a;
  Key(RPM_20);
  Key(RPM_10);
  EXPECT_EQ(sent, std::vector<UWord>{0x2222});
  EXPECT_EQ(player_.waypoint, nullptr);
}

TEST_F(InFlightMenusTest, ALonePlayersRadioMenuOnlyHasTheTower) {
  menus::OpenRadioMenu();
  EXPECT_EQ(State().requested, &Menus().RadioMenuTower);
  Frames(1);
  EXPECT_EQ(State().accelcountdown, 8000);
  // The group info key has no item here; the hidden default closes.
  Key(RPM_10);
  EXPECT_EQ(State().current, &Menus().RadioMenuTower);
  Key(RESETVIEW);
  EXPECT_EQ(State().current, nullptr);

  menus::OpenRadioMenu();
  Frames(1);
  Key(RPM_50);  // "Tower": its options
  ASSERT_EQ(State().current, &Menus().DecisionMenu);
  EXPECT_EQ(State().chosenDecision, &ai::Decide(ai::Decision::TowerMsg));
  const auto& items = Menus().DecisionMenu.items;
  EXPECT_EQ(menus::ItemCount(Menus().DecisionMenu), 9 + 2);
  EXPECT_EQ(items[6].code, 6);
  EXPECT_EQ(items[7].offset, menus::kHiddenItem);  // padding
  EXPECT_EQ(items[9].code, 13);
  EXPECT_EQ(items[10].code, 9);
  EXPECT_EQ(State().selected, 9);

  // Row 4 ("5") runs here: the player's answer is queued.
  Key(RPM_50);
  EXPECT_EQ(State().current, nullptr);
  ASSERT_FALSE(Radios().empty());
  EXPECT_TRUE(Radios().back().answer);
  EXPECT_EQ(Radios().back().script, 0x1051B);
  EXPECT_TRUE(Net().calls.empty());
}

TEST_F(InFlightMenusTest, InMultiplayerTheChoiceIsSentAndChatGoesOut) {
  Net().multiplayer = true;
  // The key commands of the 3D frame: tower option 2 at once.
  menus::PlayerRadioCommand(4, 2);
  const SLong tower = ai::Decide(ai::Decision::TowerMsg).index;
  ASSERT_EQ(Net().calls.size(), 1u);
  EXPECT_EQ(Net().calls[0], "row " + std::to_string(tower + (2 << 7)) + " 4660");
  EXPECT_TRUE(Radios().empty());
  // Options beyond the menu's nine do nothing.
  menus::PlayerRadioCommand(4, 9);
  EXPECT_EQ(Net().calls.size(), 1u);

  menus::OpenRadioMenu();
  EXPECT_EQ(State().requested, &Menus().RadioMenuMultiplayer);
  Frames(1);
  Key(RPM_70);  // "Comms Player"
  ASSERT_EQ(State().current, &Menus().CommsRecipientMenu);
  Key(RPM_20);  // "My side only"
  EXPECT_EQ(State().chatAnswer, 0);
  EXPECT_EQ(State().current, nullptr);
  menus::OpenRadioMenu();
  Frames(1);
  Key(RPM_80);  // "Comms Msg"
  ASSERT_EQ(State().current, &Menus().CommsMessageMenu);
  Key(RPM_30);
  EXPECT_EQ(Net().calls.back(), "chat 2 0");
  EXPECT_EQ(State().current, nullptr);
}

TEST_F(InFlightMenusTest, TheReplyMenuAnswersWithTheDefaultAfterEightSeconds) {
  const ai::DecisionOption rows[] = {{0x100, &g_otherCell, 0x11}, {0x101, &g_rowCell, 0x22}, {}};
  Probe probe;
  probe.rows = rows;
  // The leader asks the player about an enemy, as the AI's messages do.
  AirStruc leader, enemy;
  RadioCall message;
  message.caller = &leader;
  message.target = &enemy;
  message.callee = &player_;
  menus::OpenReplyMenuFor(message, &probe);
  EXPECT_EQ(State().requested, &Menus().ReplyMenu);
  Frames(1);
  EXPECT_EQ(State().selected, 9);
  // 8000 ms at 40 a frame: 200 frames.
  Frames(199);
  EXPECT_TRUE(Radios().empty());
  EXPECT_EQ(State().current, &Menus().ReplyMenu);
  Frames(2);
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x22);
  EXPECT_TRUE(Radios()[0].answer);
  // The player answers, about the enemy; the row's decision runs for the player.
  EXPECT_EQ(Radios()[0].caller, &player_);
  EXPECT_EQ(Radios()[0].callee, &player_);
  EXPECT_EQ(Radios()[0].target, &enemy);
  EXPECT_EQ(g_rowRun.runs, 1);
  EXPECT_EQ(g_rowRun.lastCallee, &player_);
  EXPECT_EQ(g_rowRun.lastTarget, &enemy);
  EXPECT_EQ(State().current, nullptr);

  // A key answers at once with its row.
  Radios().clear();
  menus::OpenReplyMenuFor(message, &probe);
  Frames(1);
  Key(RPM_10);
  ASSERT_FALSE(Radios().empty());
  EXPECT_EQ(Radios().back().script, 0x11);
  EXPECT_TRUE(Radios().back().answer);
  EXPECT_EQ(State().current, nullptr);
}

TEST_F(InFlightMenusTest, OptionListsStopAtNineRows) {
  std::vector<ai::DecisionOption> rows;
  for (int k = 0; k < 12; ++k) rows.push_back({0x200 + k, &g_otherCell, k});
  rows.push_back({});
  Probe probe;
  probe.rows = rows.data();
  menus::OpenReplyMenuFor(RadioCall{}, &probe);
  Frames(1);
  const menus::InFlightMenu& reply = Menus().ReplyMenu;
  ASSERT_EQ(menus::ItemCount(reply), 10);
  EXPECT_EQ(reply.items[8].text, 0x208);
  EXPECT_EQ(reply.items[8].code, 8);
  EXPECT_EQ(reply.items[9].code, 13);
  EXPECT_EQ(reply.items[9].offset, menus::kHiddenItem);
}

TEST_F(InFlightMenusTest, TheContinueQuitBoxFollowsTheSettingAndQuits) {
  menus::OpenContinueQuit();  // quick games: off by default
  EXPECT_EQ(State().requested, nullptr);
  TLX_Values.CONTINUE_QUIT_BOX_QUICK = true;
  Net().multiplayer = true;
  menus::OpenContinueQuit();
  EXPECT_EQ(State().requested, nullptr);
  Net().multiplayer = false;
  menus::OpenContinueQuit();
  ASSERT_EQ(State().requested, &Menus().ContinueQuitMenu);
  Frames(1);
  EXPECT_EQ(State().selected, 0);
  EXPECT_EQ(State().accelcountdown, 10000);
  Frames(251);  // ten seconds: closes by itself
  EXPECT_EQ(State().current, nullptr);
  EXPECT_FALSE(ExitRequest3d.load());

  // The box is for a pilot who has been shot down: his aircraft is dying.
  player_.SetDeadTime(3);
  menus::OpenContinueQuit();
  ASSERT_EQ(State().requested, &Menus().ContinueQuitMenu);
  Frames(1);
  Key(RPM_20);  // "Quit"
  EXPECT_TRUE(ExitRequest3d.load());
  EXPECT_EQ(State().current, nullptr);
  player_.SetDeadTime(0);
  TLX_Values = TLXValues{};
}

TEST_F(InFlightMenusTest, AMessageTakenFromTheRadioOffersItsDecision) {
  menus::InstallMenuHooks();
  const ai::DecisionOption rows[] = {{0x100, &g_otherCell, 0x11}, {}};
  Probe probe;
  probe.rows = rows;
  AirStruc leader, enemy;
  RadioMessage message(0x123, 0, &leader, &enemy, &player_);
  // Without a decision nothing opens.
  GetRadioHooks().offerDecision(message);
  EXPECT_EQ(State().requested, nullptr);
  message.SetDecision(&probe);
  GetRadioHooks().offerDecision(message);
  EXPECT_EQ(State().requested, &Menus().ReplyMenu);
  Frames(1);
  Key(RPM_10);
  ASSERT_FALSE(Radios().empty());
  EXPECT_EQ(Radios().back().script, 0x11);
  EXPECT_EQ(Radios().back().target, &enemy);
}

TEST_F(InFlightMenusTest, ReplayFourPausesAndFourResumes) {
  menus::InstallMenuHooks();
  GetViewsHooks().showReplayPlayMenu();
  Frames(1);
  ASSERT_EQ(State().current, &Menus().ReplayPanel);
  // Asked for by the replay itself, the panel still has its sprites: images 32 and 33.
  ASSERT_NE(State().sprites, nullptr);
  EXPECT_EQ((*State().sprites)[0].image, 32);
  EXPECT_EQ((*State().sprites)[1].image, 33);
  // The mouse flies: the panel is not drawn but its keys work.
  Key(RPM_40);
  EXPECT_EQ(State().current, &Menus().ReplayPausedPanel);
  EXPECT_EQ(Net().calls, std::vector<std::string>{"freeze"});
  Key(RPM_40);
  EXPECT_EQ(State().current, &Menus().ReplayPanel);
  EXPECT_EQ(Net().calls,
            (std::vector<std::string>{"freeze", "replay " + std::to_string(kReplayResume), "run"}));
  // Other buttons ask the replay; none while it is busy with an earlier request.
  Key(RPM_60);
  EXPECT_EQ(Net().calls.back(), "replay 5");
  Net().busy = true;
  Key(RPM_10);
  Key(RPM_40);
  EXPECT_EQ(Net().calls.size(), 4u);
  EXPECT_EQ(State().current, &Menus().ReplayPanel);
  // "0" ends the session.
  Net().busy = false;
  Key(RPM_00);
  EXPECT_TRUE(ExitRequest3d.load());
}

TEST_F(InFlightMenusTest, TheMouseBelongsToTheMenusWhileOneIsOpen) {
  menus::ViewMouseStart(true);
  EXPECT_EQ(State().mouseFlies, 0);
  menus::ViewMouseStart(false);
  EXPECT_EQ(State().mouseFlies, 1);
  menus::ToggleMouseMode();
  EXPECT_EQ(State().mouseFlies, 0);
  EXPECT_TRUE(State().mouseMenuMode);
  menus::MouseOwnership();
  EXPECT_TRUE(State().mouseMenuMode);  // no menu, but the cockpit has the mouse

  menus::OpenRadioMenu();
  menus::MouseOwnership();
  EXPECT_EQ(State().mouseFlies, 1);
  Frames(1);
  menus::MouseOwnership();
  EXPECT_TRUE(State().mouseMenuMode);
  Key(RPM_00);
  menus::MouseOwnership();
  EXPECT_FALSE(State().mouseMenuMode);
}

TEST_F(InFlightMenusTest, AMenuAlreadyOpenIsNotReplacedByOpeners) {
  menus::OpenRadioMenu();
  Frames(1);
  menus::OpenDecisionMenu(4);
  menus::OpenMapMenu();
  EXPECT_EQ(State().requested, &Menus().RadioMenuTower);
  // A dying pilot's map key leaves the map; his radio key does nothing.
  menus::State() = menus::MenuState{};
  player_.SetDeadTime(3);
  menus::OpenRadioMenu();
  menus::OpenMapMenu();
  EXPECT_EQ(State().requested, nullptr);
  player_.SetDeadTime(0);
}

}  // namespace

namespace {

TEST_F(InFlightMenusTest, CloseMenusActsOnlyInAnAcceleratedSession) {
  static int statusCleared = 0;
  static int recentred = 0;
  statusCleared = 0;
  recentred = 0;
  ViewsHooks views = GetViewsHooks();
  views.showStatusMessage = [](SLong kind) { statusCleared += kind == 0 ? 1 : 100; };
  SetViewsHooks(views);
  menus::MenuCanvas canvas;
  canvas.recentreAfterMap = [] { ++recentred; };
  menus::SetMenuCanvas(canvas);

  auto* instance = new Inst3d;
  auto* owner = new View3d(instance, nullptr, nullptr, false);
  {
    ViewPoint view(nullptr, owner);
    // The instance starts with no pilot; the player's aircraft is given again.
    Persons2::PlayerGhostAC = &player_;
    Manual_Pilot.ControlledAC2 = &player_;
    menus::OpenAccelMenu();
    ASSERT_EQ(State().requested, &Menus().AccelMenu);
    Frames(1);
    AccelerationByte.store(0x4C);
    MoveTicksLeft.store(5);
    // Not accelerated: nothing closes.
    menus::CloseMenus();
    EXPECT_EQ(State().current, &Menus().AccelMenu);
    EXPECT_EQ(AccelerationByte.load(), 0x4C);
    EXPECT_EQ(MoveTicksLeft.load(), 5);
    EXPECT_EQ(statusCleared + recentred, 0);

    // Accelerated with a menu: the acceleration menu's exit, and no menu at all.
    instance->SetAccelerated(true);
    menus::CloseMenus();
    EXPECT_EQ(State().current, nullptr);
    EXPECT_EQ(State().requested, nullptr);
    EXPECT_EQ(MoveTicksLeft.load(), 0);  // no further accelerated tick in this cycle
    EXPECT_EQ(AccelerationByte.load(), menus::kAccelMapLeft);
    EXPECT_EQ(Manual_Pilot.controlmode, CONTROL_BY_HAND);
    EXPECT_EQ(statusCleared, 1);
    EXPECT_EQ(recentred, 1);

    // Accelerated without a menu: acceleration off, flown by hand.
    AccelerationByte.store(0x0C);
    Manual_Pilot.SetMode(5);
    menus::CloseMenus();
    EXPECT_EQ(AccelerationByte.load(), 0x8C);
    EXPECT_EQ(Manual_Pilot.controlmode, CONTROL_BY_HAND);
    EXPECT_EQ(statusCleared, 2);
  }
  // The aircraft is the fixture's own, not the instance's to free.
  Persons2::PlayerGhostAC = nullptr;
  Persons2::PlayerSeenAC = nullptr;
  Manual_Pilot.ControlledAC2 = nullptr;
  delete owner;
  delete instance;
}

}  // namespace

namespace {

TEST_F(InFlightMenusTest, TheFrameKeysReachTheMenusThroughTheOverlay) {
  OverLay::OpenMessageScreen(4);  // the tower key
  EXPECT_EQ(State().requested, &Menus().DecisionMenu);
  EXPECT_EQ(State().chosenDecision, &ai::Decide(ai::Decision::TowerMsg));
  State() = menus::MenuState{};
  OverLay::OpenMessageScreen(0);  // group info: closed to a lone player
  EXPECT_EQ(State().requested, nullptr);

  menus::OpenMapMenu();
  Frames(1);
  EXPECT_FALSE(OverLay::MapZoom());
  Key(RPM_40);  // "Zoom"
  EXPECT_TRUE(OverLay::MapZoom());
  Key(RPM_40);
  EXPECT_FALSE(OverLay::MapZoom());
}

}  // namespace
