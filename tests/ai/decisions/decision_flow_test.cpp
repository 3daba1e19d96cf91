// The decision flow: a message carrying a decision reaches an AI aircraft (runs at once) or the
// player (waits for the menu); the AI's choice predicted from what a decision would send; the
// player's chosen row, run here or handed to the multiplayer code; the rows coming back as
// packets from outside; and the radio menus the player may open.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ai/hooks/ai_hooks_install.h"
#include "ai/engagement/known_aircraft.h"
#include "core/error_reporter.h"
#include "decision_test_support.h"
#include "sim/movement/movecode.h"
#include "world/manoeuvre.h"

namespace {

using namespace decisiontest;
using ai::Decide;
using ai::Decision;

// ---- SendDecisionMessage ----

TEST_F(DecisionTest, AMessageNamingADeadAircraftIsDropped) {
  Probe probe;
  const DecisionOption rows[] = {{0x100, nullptr, 0}, {}};
  probe.rows = rows;
  for (int dead = 0; dead < 3; ++dead) {
    SCOPED_TRACE(dead);
    TestAircraft* who[] = {lead_, enemy_, lead2_};
    who[dead]->SetDeadTime(1);
    EXPECT_TRUE(ai::SendDecisionMessage(Message(lead_, enemy_, lead2_), &probe));
    who[dead]->SetDeadTime(0);
  }
  EXPECT_TRUE(Radios().empty());
  EXPECT_TRUE(probe.runs.empty());
  // The same message with everyone alive runs.
  EXPECT_TRUE(ai::SendDecisionMessage(Message(lead_, enemy_, lead2_), &probe));
  EXPECT_EQ(probe.runs.size(), 1u);
}

TEST_F(DecisionTest, AnAiCalleeRunsADecisionWithOptionsAtOnce) {
  // DecideTopCover leads the AI leader's group into the fight at once.
  EXPECT_TRUE(
      ai::SendDecisionMessage(Message(lead_, enemy2_, lead_), &Decide(Decision::DecideTopCover)));
  ASSERT_FALSE(Radios().empty());
  EXPECT_EQ(Radios()[0].decision, 0);
  EXPECT_EQ(Radios()[0].callee, lead_);
  EXPECT_EQ(lead_->ai.unfriendly, enemy2_);
  EXPECT_NE(lead2_->ai.unfriendly, nullptr);
  EXPECT_EQ(MenusClosed(), 0);

  // The body gets the message's callee, target and caller, and no message.
  Probe probe;
  const DecisionOption rows[] = {{0x100, nullptr, 0}, {}};
  probe.rows = rows;
  probe.answer = false;
  EXPECT_FALSE(ai::SendDecisionMessage(Message(lead2_, enemy_, lead_), &probe));
  ASSERT_EQ(probe.runs.size(), 1u);
  EXPECT_EQ(probe.runs[0].callee, lead_);
  EXPECT_EQ(probe.runs[0].target, enemy_);
  EXPECT_EQ(probe.runs[0].caller, lead2_);
  EXPECT_EQ(probe.runs[0].message, nullptr);
}

TEST_F(DecisionTest, ThePlayerGetsTheOptionsAndNothingRuns) {
  // Sent to the seen aircraft: the player's ghost gets it.
  for (TestAircraft* callee : {player_, seen_}) {
    SCOPED_TRACE(callee->UID());
    Radios().clear();
    movetest::Calls().clear();
    EXPECT_TRUE(
        ai::SendDecisionMessage(Message(lead_, enemy_, callee), &Decide(Decision::DecideTopCover)));
    ASSERT_EQ(Radios().size(), 1u);
    EXPECT_EQ(Radios()[0].decision, 1);
    EXPECT_EQ(Radios()[0].callee, player_);
    EXPECT_EQ(MenusClosed(), 1);
  }
  for (TestAircraft* ac : {player_, wing1_, wing2_, lead_, lead2_}) {
    EXPECT_EQ(ac->ai.unfriendly, nullptr) << ac->UID();
  }
}

TEST_F(DecisionTest, AutoVectoringRunsThePlayersDecisionsAtOnce) {
  Game().autoVectoring = true;
  EXPECT_TRUE(ai::SendDecisionMessage(Message(player_, enemy_, player_),
                                      &Decide(Decision::DecideTopCover)));
  ASSERT_FALSE(Radios().empty());
  for (const RadioCall& call : Radios()) EXPECT_EQ(call.decision, 0);
  EXPECT_EQ(MenusClosed(), 0);
  // Down the chain to the peel-off: the player's flight takes the enemy's two, one each.
  EXPECT_EQ(wing1_->ai.unfriendly, enemy2_);
  EXPECT_EQ(player_->ai.unfriendly, enemy_);
}

TEST_F(DecisionTest, ARemotePlayerOrNoCalleeOnlyHearsTheMessage) {
  Probe probe;
  const DecisionOption rows[] = {{0x100, nullptr, 0}, {}};
  probe.rows = rows;
  lead_->uniqueID.commsplayer = 1;
  EXPECT_TRUE(ai::SendDecisionMessage(Message(lead2_, enemy_, lead_), &probe));
  EXPECT_TRUE(ai::SendDecisionMessage(Message(lead2_, enemy_, nullptr), &probe));
  EXPECT_EQ(Radios().size(), 2u);
  EXPECT_TRUE(probe.runs.empty());
  EXPECT_EQ(MenusClosed(), 0);
  // Without options the remote player's aircraft runs it like any other.
  probe.rows = nullptr;
  EXPECT_TRUE(ai::SendDecisionMessage(Message(lead2_, enemy_, lead_), &probe));
  EXPECT_EQ(probe.runs.size(), 1u);
}

TEST_F(DecisionTest, ADecisionWithoutOptionsRunsForThePlayerToo) {
  Probe probe;
  EXPECT_TRUE(ai::SendDecisionMessage(Message(seen_, seen_, seen_), &probe));
  ASSERT_EQ(probe.runs.size(), 1u);
  // The seen aircraft is replaced by the ghost everywhere.
  EXPECT_EQ(probe.runs[0].callee, player_);
  EXPECT_EQ(probe.runs[0].target, player_);
  EXPECT_EQ(probe.runs[0].caller, player_);
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].caller, player_);
  EXPECT_EQ(Radios()[0].target, player_);
  EXPECT_EQ(Radios()[0].decision, 0);
  EXPECT_EQ(MenusClosed(), 0);
}

TEST_F(DecisionTest, WithoutAPlayerNullItemsStayNull) {
  Persons2::PlayerSeenAC = nullptr;
  Probe probe;
  EXPECT_TRUE(ai::SendDecisionMessage(Message(nullptr, nullptr, lead_), &probe));
  ASSERT_EQ(probe.runs.size(), 1u);
  EXPECT_EQ(probe.runs[0].caller, nullptr);
  EXPECT_EQ(probe.runs[0].target, nullptr);
}

// ---- ChooseDecisionOption ----

TEST_F(DecisionTest, ABodyThatDoesNothingChoosesTheDefaultRow) {
  // A group going home answers a defence with nothing.
  lead_->ai.manoeuvre = MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;
  lead2_->ai.manoeuvre = MANOEUVRE_SCREWYOUGUYSIMGOINGHOME;
  EXPECT_EQ(ai::ChooseDecisionOption(&Decide(Decision::DefensiveManoeuvre2), lead_, enemy_), 0);
  EXPECT_EQ(ai::Art_Int.CapturedDecision, nullptr);
  EXPECT_TRUE(Radios().empty());
}

TEST_F(DecisionTest, TheChoiceIsTheRowOfWhatTheBodyWouldSend) {
  struct Case {
    Decision sends;
    SLong text;
  };
  const Case cases[] = {
      {Decision::SetupDiveAndZoom, 0x3BA3},
      {Decision::SetupLineAbreast, 0x3BA5},
      {Decision::SetupSelectTarget, 0x3BA8},
      {Decision::SetUpLufberry, 0},  // in no row of the table
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.sends));
    Probe probe;
    probe.rows = Decide(Decision::AttackingManoeuvre).GetOptions();
    probe.sends = &Decide(c.sends);
    EXPECT_EQ(ai::ChooseDecisionOption(&probe, lead_, enemy_), c.text);
    ASSERT_EQ(probe.runs.size(), 1u);
    // Run as the callee's own decision: the callee is the caller.
    EXPECT_EQ(probe.runs[0].caller, lead_);
    EXPECT_EQ(probe.runs[0].target, enemy_);
    EXPECT_EQ(ai::Art_Int.CapturedDecision, nullptr);
  }
  // Nothing was spoken and nothing engaged: the sends were only recorded.
  EXPECT_TRUE(Radios().empty());
  EXPECT_EQ(lead_->ai.unfriendly, nullptr);
}

TEST_F(DecisionTest, ARefusingBodyChoosesTheFirstRowThatDoesNothing) {
  const ai::DecisionAI* const* doNothing =
      Decide(Decision::DefensiveManoeuvre2).GetOptions()[5].next;  // its default row
  const ai::DecisionAI* const* vic = Decide(Decision::AttackingManoeuvre).GetOptions()[4].next;
  const DecisionOption withNull[] = {{0x101, vic, 0}, {0x102, nullptr, 0}, {0x103, nullptr, 0}, {}};
  const DecisionOption withDoNothing[] = {{0x101, vic, 0}, {0x104, doNothing, 0}, {}};
  const DecisionOption none[] = {{0x101, vic, 0}, {0, doNothing, 0}};
  struct Case {
    const DecisionOption* rows;
    SLong text;
  };
  for (const Case& c : {Case{withNull, 0x102}, Case{withDoNothing, 0x104}, Case{none, 0}}) {
    Probe probe;
    probe.rows = c.rows;
    probe.answer = false;
    // What it would send does not matter when it refuses.
    probe.sends = &Decide(Decision::SetupVic);
    EXPECT_EQ(ai::ChooseDecisionOption(&probe, lead_, enemy_), c.text);
  }
  Probe noOptions;
  EXPECT_EQ(ai::ChooseDecisionOption(&noOptions, lead_, enemy_), 0);
  EXPECT_EQ(noOptions.runs.size(), 1u);
}

// A body that asks for a prediction while its own is being made.
class AsksAgain : public ai::DecisionAI {
 public:
  const DecisionOption* GetOptions() const override {
    return Decide(Decision::AttackingManoeuvre).GetOptions();
  }
  bool Execute(AirStruc* callee, AirStruc* target, AirStruc*, ai::ArtInt&,
               RadioCall*) const override {
    inner = ai::ChooseDecisionOption(&Decide(Decision::DefensiveManoeuvre2), callee, target);
    RadioCall call;
    call.callee = callee;
    call.caller = callee;
    call.target = target;
    ai::SendDecisionMessage(call, &Decide(Decision::SetupVic));
    return true;
  }
  mutable SLong inner = -1;
};

TEST_F(DecisionTest, APredictionInsideAPredictionAnswersNothingAndSpoilsNothing) {
  AsksAgain asks;
  EXPECT_EQ(ai::ChooseDecisionOption(&asks, lead_, enemy_), 0x3BA7);
  EXPECT_EQ(asks.inner, 0);
  // The outer prediction's send stayed a record: nothing was spoken.
  EXPECT_TRUE(Radios().empty());
  EXPECT_EQ(ai::Art_Int.CapturedDecision, nullptr);
}

// ---- The chosen row ----

TEST_F(DecisionTest, AChosenRowRunsItsDecisionAndQueuesThePlayersAnswer) {
  // Row 1 of DecideTopCover: engage the formation; the player is offered the next step, the
  // attack, and no one is engaged yet.
  ai::ChooseRow(&Decide(Decision::DecideTopCover), 1, seen_, enemy2_);
  EXPECT_EQ(wing1_->ai.unfriendly, nullptr);
  EXPECT_EQ(wing2_->ai.unfriendly, nullptr);
  ASSERT_GE(Radios().size(), 2u);
  EXPECT_EQ(Radios()[0].decision, SLong(Decision::AttackingManoeuvre));
  EXPECT_EQ(Radios()[0].callee, player_);
  const RadioCall& reply = Radios().back();
  EXPECT_EQ(reply.script, 0xFF0000);
  EXPECT_EQ(reply.kind, 0x1200);
  EXPECT_EQ(reply.caller, player_);
  EXPECT_EQ(reply.callee, player_);
  EXPECT_EQ(reply.target, enemy2_);
  EXPECT_TRUE(reply.answer);
  EXPECT_TRUE(SentRows().empty());
}

TEST_F(DecisionTest, TheRowsDecisionGetsTheReplyToChange) {
  Probe row;
  row.rescript = 0x999;
  const DecisionOption rows[] = {{0x100, nullptr, 0x555}, {}};
  // A table whose row leads to the probe: the probe sees the reply before it is queued.
  const ai::DecisionAI* cell = &row;
  const DecisionOption menu[] = {{0x200, &cell, 0x777}, {}};
  Probe root;
  root.rows = menu;
  row.rows = rows;
  ai::ChooseRow(&root, 0, player_, enemy_);
  ASSERT_EQ(row.runs.size(), 1u);
  EXPECT_EQ(row.runs[0].callee, player_);
  EXPECT_EQ(row.runs[0].caller, player_);
  EXPECT_EQ(row.runs[0].target, enemy_);
  ASSERT_NE(row.runs[0].message, nullptr);
  EXPECT_TRUE(root.runs.empty());
  // The reply is queued after its decision ran, with what the decision made of it.
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x999);
}

TEST_F(DecisionTest, InMultiplayerOrRecordingTheRowTravelsAsAPacket) {
  for (bool recording : {false, true}) {
    SCOPED_TRACE(recording);
    Game().multiplayer = !recording;
    Game().recording = recording;
    SentRows().clear();
    ai::ChooseRow(&Decide(Decision::AttackingManoeuvre), 2, player_, enemy_);
    ai::ChooseRow(&Decide(Decision::DecideTopCover), 1, player_, nullptr);
    ASSERT_EQ(SentRows().size(), 2u);
    EXPECT_EQ(SentRows()[0].value, 8 + 128 * 2);
    EXPECT_EQ(SentRows()[0].uid, enemy_->UID());
    EXPECT_EQ(SentRows()[1].value, 1 + 128);
    EXPECT_EQ(SentRows()[1].uid, 0);
  }
  EXPECT_TRUE(Radios().empty());
  EXPECT_EQ(wing1_->ai.unfriendly, nullptr);
}

TEST_F(DecisionTest, AMenuNumberAboveEightTakesTheAisChoice) {
  Probe probe;
  probe.rows = Decide(Decision::AttackingManoeuvre).GetOptions();
  probe.sends = &Decide(Decision::SetupVic);
  ai::ChooseRow(&probe, 12, player_, enemy_);
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].script, 0x305BC);  // row 4, the vic
  // No row matches: nothing runs.
  Radios().clear();
  probe.sends = &Decide(Decision::SetUpLufberry);
  ai::ChooseRow(&probe, 9, player_, enemy_);
  EXPECT_TRUE(Radios().empty());
}

TEST_F(DecisionTest, ARowOutsideTheMenuRunsNothing) {
  for (SLong row : {-1, 2, 3}) {  // DecideTopCover shows two rows
    ai::ChooseRow(&Decide(Decision::DecideTopCover), row, player_, enemy_);
    ai::RunChosenRow(&Decide(Decision::DecideTopCover), row, player_, enemy_);
  }
  // The closing row of a table with a default is not shown either.
  ai::RunChosenRow(&Decide(Decision::SecretMessages), 0, player_, enemy_);
  ai::RunChosenRow(&Decide(Decision::CallIn), 0, player_, enemy_);
  EXPECT_TRUE(Radios().empty());
  EXPECT_EQ(wing1_->ai.unfriendly, nullptr);
}

// ---- Packet kind 80 ----

TEST_F(DecisionTest, APacketRunsTheSameRowOnEveryMachine) {
  // Another player's aircraft chose line abreast against the enemy.
  lead_->uniqueID.commsplayer = 1;
  EXPECT_TRUE(ai::RunDecisionPacket(8 + 128 * 2, enemy_->UID(), lead_));
  ASSERT_EQ(Radios().size(), 1u);
  const RadioCall& reply = Radios()[0];
  EXPECT_EQ(reply.script, 0x305B2);
  EXPECT_EQ(reply.kind, 0x1200);
  EXPECT_EQ(reply.caller, lead_);
  EXPECT_EQ(reply.callee, lead_);
  EXPECT_EQ(reply.target, enemy_);
  EXPECT_TRUE(reply.answer);

  // The row's decision runs with the sender as the player: engage the formation, whose next
  // step (the attack) is the remote player's choice again.
  Radios().clear();
  EXPECT_TRUE(ai::RunDecisionPacket(1 + 128 * 1, enemy2_->UID(), lead_));
  ASSERT_FALSE(Radios().empty());
  EXPECT_TRUE(Radios().back().answer);
  EXPECT_EQ(lead2_->ai.unfriendly, nullptr);
  // Without a target (UID 0) the row still runs.
  Radios().clear();
  EXPECT_TRUE(ai::RunDecisionPacket(8 + 128 * 5, 0, lead_));
  ASSERT_EQ(Radios().size(), 1u);
  EXPECT_EQ(Radios()[0].target, nullptr);
  EXPECT_FALSE(_Error.WarningFlag());
}

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(DecisionTest, ABadPacketChangesNothingAndIsReportedOncePerCause) {
  enemy2_->SetDeadTime(2);
  struct Case {
    SLong value;
    UWord uid;
    bool sender;
    const char* cause;
  };
  const Case cases[] = {
      {0, 0, true, "no decision of that number"},
      {81, 0, true, "no decision of that number"},
      {127 + 128, 0, true, "no decision of that number"},
      {11, 0, true, "the decision has no options"},  // SetupLineAbreast
      {8 + 128 * 6, 0, true, "no such row"},         // the closing row
      {79, 0, true, "no such row"},                  // a default row only
      {27, 0, true, "no such row"},                  // the empty table
      {8 + 128 * 100000, 0, true, "no such row"},
      {-120, 0, true, "no such row"},                         // index 8, row -1
      {8, 0x1321, true, "the target is no living aircraft"},  // dead
      {8, 0x1399, true, "the target is no living aircraft"},  // unknown
      {8, 0x3FFF, true, "the target is no living aircraft"},
      {8, 0, false, "no sending player"},
  };
  std::vector<std::string> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const std::string before = _Error.CollectedText();
    EXPECT_FALSE(ai::RunDecisionPacket(c.value, c.uid, c.sender ? lead_ : nullptr));
    const std::string after = _Error.CollectedText();
    const bool first = std::find(seen.begin(), seen.end(), c.cause) == seen.end();
    if (first) {
      seen.push_back(c.cause);
      // One warning naming the value.
      EXPECT_EQ(Count(after, "Decision packet"), Count(before, "Decision packet") + 1);
      EXPECT_NE(after.find("Decision packet " + std::to_string(c.value) + " "), std::string::npos);
      EXPECT_EQ(Count(after, c.cause), 1);
    } else {
      EXPECT_EQ(after, before);
    }
  }
  EXPECT_TRUE(Radios().empty());
  EXPECT_EQ(lead2_->ai.unfriendly, nullptr);

  // A new session reports each cause again.
  ai::StartSession();
  EXPECT_FALSE(ai::RunDecisionPacket(81, 0, lead_));
  EXPECT_EQ(Count(_Error.CollectedText(), "no decision of that number"), 2);
}

// ---- The menus ----

TEST_F(DecisionTest, TheMenuRootFollowsThePlayersPlaceAndType) {
  struct Case {
    const char* name;
    ai::RadioMenu menu;
    bool leader;
    int side;
    ReferenceType type;
    UByte movecode;
    bool alone;
    SLong root;  // 0: the menu is closed
  };
  using M = ai::RadioMenu;
  const Case cases[] = {
      {"leader's group info", M::GroupInfo, true, kRafSide, PT_Spitfire1A, 0, false, 28},
      {"RAF follower's group info", M::GroupInfo, false, kRafSide, PT_Spitfire1A, 0, false, 35},
      {"Luftwaffe follower's group info", M::GroupInfo, false, kLuftwaffeSide, PT_Bf109E4, 0, false,
       36},
      {"RAF leader's pre-combat", M::PreCombat, true, kRafSide, PT_Spitfire1A, 0, false, 39},
      {"Luftwaffe leader's pre-combat", M::PreCombat, true, kLuftwaffeSide, PT_Bf109E4, 0, false,
       40},
      {"follower's pre-combat", M::PreCombat, false, kRafSide, PT_Spitfire1A, 0, false, 0},
      {"leader's combat", M::Combat, true, kLuftwaffeSide, PT_Bf109E4, 0, false, 51},
      {"RAF follower's combat", M::Combat, false, kRafSide, PT_Spitfire1A, 0, false, 52},
      {"Luftwaffe follower's combat", M::Combat, false, kLuftwaffeSide, PT_Bf109E4, 0, false, 53},
      {"leader's post-combat", M::PostCombat, true, kRafSide, PT_Spitfire1A, 0, false, 63},
      {"follower's post-combat", M::PostCombat, false, kRafSide, PT_Spitfire1A, 0, false, 0},
      {"follower's tower", M::Tower, false, kRafSide, PT_Spitfire1A, 0, false, 66},
      {"tower in a training landing", M::Tower, true, kRafSide, PT_Spitfire1A, AUTO_TRAININGLANDING,
       true, 66},
      {"strike for a Bf110", M::Strike, true, kLuftwaffeSide, PT_Bf110C4, 0, false, 74},
      {"strike for a Ju87", M::Strike, true, kLuftwaffeSide, PT_Ju87B2, 0, false, 74},
      {"strike for a Spitfire", M::Strike, true, kRafSide, PT_Spitfire1A, 0, false, 0},
      {"strike for a Ju87 follower", M::Strike, false, kLuftwaffeSide, PT_Ju87B2, 0, false, 0},
      {"combat in a training take-off", M::Combat, true, kRafSide, PT_Spitfire1A,
       AUTO_TRAININGTAKEOFF, false, 0},
      {"group info in a training landing", M::GroupInfo, false, kRafSide, PT_Spitfire1A,
       AUTO_TRAININGLANDING, false, 0},
      {"combat alone", M::Combat, true, kRafSide, PT_Spitfire1A, 0, true, 0},
      {"strike alone", M::Strike, true, kLuftwaffeSide, PT_Ju87B2, 0, true, 0},
  };
  UWord uid = 0x1400;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every aircraft of a session is known to the AI; the formation is counted from there.
    known_aircraft::Clear();
    TestAircraft* first = Make(Type(2, c.type), uid++, c.side, {0, assesstest::kHeight, 0});
    known_aircraft::Add(first);
    TestAircraft* player = first;
    if (!c.alone) {
      TestAircraft* second = Make(Type(2, c.type), uid++, c.side, {0, assesstest::kHeight, 0});
      known_aircraft::Add(second);
      Flight({first, second});
      if (!c.leader) player = second;
    }
    player->SetMoveCode(c.movecode);
    const ai::DecisionAI* root = ai::MenuRoot(c.menu, player);
    EXPECT_EQ(root != nullptr ? root->index : 0, c.root);
  }
  EXPECT_EQ(ai::MenuRoot(ai::RadioMenu::Tower, nullptr), nullptr);
}

}  // namespace
