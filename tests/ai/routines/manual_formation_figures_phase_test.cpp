// The phase machines of the look-round, formation, first-figure and homeward routines of the
// manual executor: the countdowns their first step sets, the speed guards, the exits and the
// successors, and the fallbacks without a leader or a target.

#include <functional>
#include <string>
#include <vector>

#include "ai/routines/acm_routines.h"
#include "manual_formation_figures_test_support.h"
#include "world/waypoint.h"

namespace {

using namespace membertest;
using namespace ai::manual;

// The speed bounds in the tests are integer fractions of these two values. For Maxvel, 110 per
// cent is 1650000, 75 per cent 1125000 and 70 per cent 1050000; for Minvel, 1.5 times is 600000,
// 1.6 times 640000 and 1.8 times 720000. Changing either constant moves the bounds, but not the
// literal speeds such as 1200000 that are chosen to lie above them.
constexpr SLong kMaxvel = 1500000;  // the fixture type's Maxvel
constexpr SLong kMinvel = 400000;

// Each row's prepare puts an aircraft into the state its routine needs and returns it; one tick
// then has to move the step to 1 and set the countdown without changing the manoeuvre. The lambdas
// capture bf110 and lead by reference, so they see the aircraft made later in the loop, not the
// null pointers held when the table is built.
TEST_F(MemberTest, FirstStepSetsEachRoutinesCountdown) {
  SetFrameTime(0);  // the first tick's count-down does not hide the value set
  item home;
  home.World = {500000, 0, -500000};
  TestAircraft* bf110 = nullptr;
  TestAircraft* lead = nullptr;
  struct Case {
    const char* name;
    Routine routine;
    std::function<TestAircraft*()> prepare;  // the aircraft that flies
    UWord countdown;
    int step;
  } cases[] = {
      {"look round, first aircraft", &LookRound, [&] { return ac_; }, 3000, 1},
      {"look round, wingman", &LookRound,
       [&] {
         // The order in the list matters: ac_ comes second here and is the wingman, while the
         // force top cover row lists it first and gives the second aircraft the target.
         Flight({lead, ac_});
         return ac_;
       },
       1500, 1},
      {"welded wingman", &WeldedWingMan,
       [&] {
         Flight({lead, ac_});
         return ac_;
       },
       3000, 1},
      {"top cover, first aircraft", &TopCover, [&] { return ac_; }, 3000, 1},
      {"force top cover", &ForceTopCover,
       [&] {
         Flight({ac_, lead});
         ac_->ai.manoeuvre = MANOEUVRE_FORCETOPCOVER;
         lead->ai.unfriendly = target_;
         return ac_;
       },
       3000, 1},
      {"pincer", &Pincer, [&] { return ac_; }, 2000, 1},
      {"multi-wave", &MultiWave, [&] { return ac_; }, 3000, 1},
      {"dive and zoom", &DiveAndZoom, [&] { return ac_; }, 2000, 1},
      {"inside loop", &InsideLoop,
       [&] {
         // The loop starts only above 1650000, so 1700000 gets past the guard; otherwise the tick
         // would end in MANOEUVRE_SELECT and no countdown could be checked.
         ac_->vel_ = 1700000;
         return ac_;
       },
       1500, 1},
      {"lag pursuit", &LagPursuit, [&] { return ac_; }, 3000, 1},
      {"split manoeuvre", &SplitManoeuvre,
       [&] {
         ac_->ai.desiredhdg = 16384;
         return ac_;
       },
       800, 1},
      {"head-on", &HeadOn, [&] { return ac_; }, 2000, 1},
      {"vic attack, the fourth flight's leader", &VicAttack,
       [&] {
         // Flights of one aircraft each: the aircraft leads the fourth.
         std::vector<TestAircraft*> group;
         // Three aircraft stand 20000, 40000 and 60000 ahead, with identities that clash with no
         // other aircraft of the test. Pushed after them, ac_ has index 3 and so leads the fourth
         // flight when each flight holds one aircraft.
         for (UWord m = 0; m < 3; ++m) {
           group.push_back(Make(Type(2, PT_Spitfire1A), static_cast<UWord>(0x1700 + m),
                                assesstest::kRafSide, {0, kHigh, 20000 * (m + 1)}));
         }
         group.push_back(ac_);
         grouplayout::LayOut(group, 1, grouplayout::kVicLayout);
         return ac_;
       },
       750, 1},
      {"barrel roll attack", &BarrelRollAttack, [&] { return ac_; }, 3500, 1},
      {"scissors", &Scissors,
       [&] {
         // 1200000 is 80 per cent of Maxvel, above the 70 per cent the scissors need and the 75
         // per cent the zoom and drop needs.
         ac_->vel_ = 1200000;
         return ac_;
       },
       800, 1},
      {"mild scissors", &MildScissors,
       [&] {
         ac_->vel_ = 1200000;
         return ac_;
       },
       800, 1},
      {"split-S", &Splits, [&] { return ac_; }, 1000, 1},
      {"zoom and drop", &ZoomAndDrop,
       [&] {
         ac_->vel_ = 1200000;
         return ac_;
       },
       600, 1},
      {"zoom and drop, Bf 110", &ZoomAndDrop,
       [&] {
         bf110->vel_ = 1200000;
         // SetUp puts only ac_ into combat with the target, so the Bf 110 has to be given its own
         // fight before its routine can run.
         Fight(*bf110, target_, MANOEUVRE_ZOOMANDDROP);
         return bf110;
       },
       800, 1},
      {"straight and level", &StraightAndLevel, [&] { return ac_; }, 2000, 1},
      {"spin out", &SpinOut, [&] { return ac_; }, 1250, 1},
      {"dive for home", &DiveForHome,
       [&] {
         ac_->ai.homebase = &home;
         return ac_;
       },
       1500, 1},
      {"go home", &GoHome,
       [&] {
         ac_->ai.homebase = &home;
         return ac_;
       },
       2000, 1},
      {"move away", &MoveAway, [&] { return ac_; }, 1000, 1},
      {"accidental spin-out", &AccidentalSpinOut, [&] { return ac_; }, 400, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The hand-made pairs stay balanced: the framework's own SetUp is closed by the first TearDown
    // here, and the last SetUp by the framework's TearDown. ac_ and target_ are new objects after
    // this, so no pointer to an aircraft may be kept from one case to the next.
    TearDown();  // each case from a fresh world
    SetUp();
    bf110 = Make(Type(2, PT_Bf110C4), 0x1500, assesstest::kLuftwaffeSide, {0, kHigh, -5000});
    lead = Make(Type(2, PT_Spitfire1A), 0x1600, assesstest::kRafSide, {0, kHigh, 20000});
    // SetUp has put the frame time back to 4, with which a countdown of 3000 could read 2996 after
    // the tick.
    SetFrameTime(0);
    TestAircraft* ac = c.prepare();
    // Read after prepare, because some rows set a manoeuvre of their own.
    const int manoeuvre = ac->ai.manoeuvre;
    Tick(c.routine, *ac);
    EXPECT_EQ(ac->ai.manoeuvre, manoeuvre);
    EXPECT_EQ(ac->ai.ManStep, c.step);
    EXPECT_EQ(ac->manoeuvretime, c.countdown);
  }
}

// Each guard is tried on both sides of its bound or exactly on it, since the comparisons differ:
// the zoom and drop accepts exactly 1125000, while the loop refuses exactly 1650000 and the
// scissors exactly 1050000. A refused start must leave the step at 0 and hand over to
// MANOEUVRE_SELECT.
TEST_F(MemberTest, SpeedGuardsStopAFigureAtItsBound) {
  struct Case {
    const char* name;
    Routine routine;
    SLong vel;
    bool starts;
  } cases[] = {
      // The loop needs more than 110 per cent of Maxvel.
      {"inside loop at 110%", &InsideLoop, kMaxvel * 11 / 10, false},
      {"inside loop above 110%", &InsideLoop, kMaxvel * 11 / 10 + 1, true},
      // The zoom may start at exactly 75 per cent.
      {"zoom and drop at 75%", &ZoomAndDrop, kMaxvel * 3 / 4, true},
      {"zoom and drop below 75%", &ZoomAndDrop, kMaxvel * 3 / 4 - 1, false},
      // The scissors need more than 70 per cent.
      {"scissors at 70%", &Scissors, kMaxvel * 7 / 10, false},
      {"scissors above 70%", &Scissors, kMaxvel * 7 / 10 + 1, true},
      {"mild scissors at 70%", &MildScissors, kMaxvel * 7 / 10, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one aircraft, and a refused start leaves it in MANOEUVRE_SELECT, so
    // manoeuvre, step and timer are put back before every case.
    ac_->ai.manoeuvre = MANOEUVRE_TURNINGFIGHT;
    ac_->ai.ManStep = 0;
    ac_->SetTimer(0);
    ac_->vel_ = c.vel;
    Tick(c.routine, *ac_);
    if (c.starts) {
      EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);
      EXPECT_NE(ac_->ai.ManStep, 0);
      EXPECT_TRUE(Raised(*ac_, ACMRecord::THRUST));
    } else {
      EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SELECT);
      EXPECT_EQ(ac_->ai.ManStep, 0);
      // Tick clears the requests before it calls the routine, so a zero here means that this very
      // tick raised none.
      EXPECT_EQ(Rec(*ac_).requests, 0u);  // nothing else was asked for
    }
  }
}

TEST_F(MemberTest, RoutinesWithoutTheirTargetOrLeaderFallBack) {
  struct Case {
    const char* name;
    Routine routine;
    bool target;  // the aircraft keeps its target (but flies alone)
    int successor;
  } cases[] = {
      {"pincer", &Pincer, false, MANOEUVRE_SELECT},
      {"multi-wave", &MultiWave, false, MANOEUVRE_SELECT},
      {"lag pursuit", &LagPursuit, false, MANOEUVRE_SELECT},
      {"head-on", &HeadOn, false, MANOEUVRE_SELECT},
      {"vic attack", &VicAttack, false, MANOEUVRE_SELECT},
      {"barrel roll attack", &BarrelRollAttack, false, MANOEUVRE_SELECT},
      {"welded wingman", &WeldedWingMan, true, MANOEUVRE_SELECT},
      {"line abreast", &LineAbreast, true, MANOEUVRE_DIVEANDZOOM},
      {"line astern", &LineAstern, true, MANOEUVRE_TURNINGFIGHT},
      {"go home without a home base", &GoHome, true, MANOEUVRE_SELECT},
      {"dive for home without a home base", &DiveForHome, true, MANOEUVRE_SELECT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The look-round is none of the expected successors, so a routine that left the manoeuvre
    // alone would fail the check. Rows with target false pass a null target; the others keep the
    // target but have no leader to follow.
    Fight(*ac_, c.target ? target_ : nullptr, MANOEUVRE_LOOKROUND);
    ac_->ai.homebase = nullptr;
    Tick(c.routine, *ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, c.successor);
  }
}

// The same table is run twice: first with a countdown that ends on the tick, then with time left.
// The second pass shows that it was the timer, and no other exit, that ended the routine in the
// first.
TEST_F(MemberTest, TimedRoutinesEndIntoTheirSuccessors) {
  item home;
  home.World = {0, 0, -900000};
  struct Case {
    const char* name;
    Routine routine;
    int step;  // the step the routine is in when its countdown runs out
    int successor;
  } cases[] = {
      {"straight and level", &StraightAndLevel, 1, MANOEUVRE_SELECT},
      {"move away", &MoveAway, 1, MANOEUVRE_SELECT},
      {"spin out", &SpinOut, 1, MANOEUVRE_SPINRECOVERY},
      {"dive for home", &DiveForHome, 1, MANOEUVRE_TRANSITION},
      {"go home", &GoHome, 1, MANOEUVRE_TRANSITION},
      {"split-S, rolling", &Splits, 1, MANOEUVRE_TRANSITION},
      {"split-S, pulling through", &Splits, 2, MANOEUVRE_TRANSITION},
      {"dive and zoom", &DiveAndZoom, 1, MANOEUVRE_TRANSITION},
      {"barrel roll attack, closing", &BarrelRollAttack, 1, MANOEUVRE_TRANSITION},
      {"vic attack's dive", &VicAttack, 4, MANOEUVRE_SELECT},
      {"inside loop's last step", &InsideLoop, 2, MANOEUVRE_TRANSITION},
      {"zoom and drop, inverted", &ZoomAndDrop, 5, MANOEUVRE_TRANSITION},
      {"accidental spin-out's pull", &AccidentalSpinOut, 2, MANOEUVRE_BREAK90},
      {"scissors' last step", &Scissors, 4, MANOEUVRE_BREAK90},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight(*ac_, target_, MANOEUVRE_TURNINGFIGHT);
    ac_->ai.homebase = &home;
    // Any value but 0 would do; it makes the reset to 0 after the vic attack's dive visible.
    ac_->ai.attackform = 3;
    // This has to follow Fight, which sets the step back to 0.
    ac_->ai.ManStep = static_cast<UByte>(c.step);
    ac_->ai.desiredroll = -32768;  // the split-S's roll, not yet reached
    ac_->SetTimer(4);              // runs out on this tick
    Tick(c.routine, *ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, c.successor);
    // A named successor must begin at its first step; for MANOEUVRE_SELECT this test leaves the
    // step open.
    if (c.successor != MANOEUVRE_SELECT) {
      EXPECT_EQ(ac_->ai.ManStep, 0);
    }
    if (c.routine == &VicAttack) {
      EXPECT_EQ(ac_->ai.attackform, 0);
    }
  }
  // While the countdown runs they go on.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", time left");
    Fight(*ac_, target_, MANOEUVRE_TURNINGFIGHT);
    ac_->ai.homebase = &home;
    ac_->ai.ManStep = static_cast<UByte>(c.step);
    ac_->ai.desiredroll = -32768;
    ac_->SetTimer(400);
    Tick(c.routine, *ac_);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_TURNINGFIGHT);
    EXPECT_EQ(ac_->manoeuvretime, 396);  // counted down once
  }
}

// Heights are in centimetres: 2,000 ft is 60960 and 1,000 ft is 30480. The bounds are not alike:
// the loop, the inverted zoom and drop and the spin-outs end at exactly 60960, while the split-S
// and the dive and zoom still go on at exactly their bound and end one centimetre lower.
TEST_F(MemberTest, FiguresEndAtOnceBelowTheirHeights) {
  struct Case {
    const char* name;
    Routine routine;
    int step;
    SLong height;
    bool ends;
  } cases[] = {
      {"inside loop at 2000 ft", &InsideLoop, 1, 60960, true},
      {"inside loop above 2000 ft", &InsideLoop, 1, 60961, false},
      {"zoom and drop inverted at 2000 ft", &ZoomAndDrop, 5, 60960, true},
      {"accidental spin-out's dive at 2000 ft", &AccidentalSpinOut, 1, 60960, true},
      {"spin-out started at 2000 ft", &SpinOut, 0, 60960, true},
      {"spin-out started above 2000 ft", &SpinOut, 0, 60961, false},
      {"split-S at 60959", &Splits, 1, 60959, true},
      {"split-S at 60960", &Splits, 1, 60960, false},
      {"dive and zoom below 1000 ft", &DiveAndZoom, 1, 30479, true},
      {"dive and zoom at 1000 ft", &DiveAndZoom, 1, 30480, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight(*ac_, target_, MANOEUVRE_TURNINGFIGHT);
    ac_->World.Y = c.height;
    // With the target at the same height the intercept stays level, so the case differs from
    // normal flight by height alone.
    target_->World.Y = c.height;
    ac_->ai.ManStep = static_cast<UByte>(c.step);
    // Enough time that the countdown cannot be what ends the figure.
    ac_->SetTimer(1000);
    Tick(c.routine, *ac_);
    // A spin-out refused at its first step goes to the transition. One that is already spinning
    // when it comes down to this height goes to the spin recovery instead, which has its own test.
    EXPECT_EQ(ac_->ai.manoeuvre, c.ends ? MANOEUVRE_TRANSITION : MANOEUVRE_TURNINGFIGHT);
  }
}

TEST_F(MemberTest, StraightAndLevelHoldsAShallowClimbWingsLevel) {
  Fight(*ac_, target_, MANOEUVRE_STRAIGHTANDLEVEL);
  ac_->fly.pModel->Rudder = 5000;
  Tick(&StraightAndLevel, *ac_);
  EXPECT_EQ(ac_->fly.pModel->Rudder, 0);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::PITCH));
  // 183 of the 65536 units in a circle is about one degree nose up.
  EXPECT_EQ(AngleOf(Rec(*ac_).CtrlPitch), 183);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::ROLL_LEVEL));
  EXPECT_EQ(Rec(*ac_).thrustRequest, 100);
}

TEST_F(MemberTest, InsideLoopPullsLevelWingedThenCentresTheStick) {
  ac_->vel_ = 1700000;
  Fight(*ac_, target_, MANOEUVRE_INSIDELOOP);
  Tick(&InsideLoop, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(Rec(*ac_).elevatorDemand, 16383);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::ROLL_LEVEL));
  // The pull lasts until the countdown ends: 4 less the frame time of 4 is 0, which moves the loop
  // to step 2.
  ac_->SetTimer(4);
  Tick(&InsideLoop, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  // Step 2 needs time left, because it ends in the transition as soon as its countdown runs out.
  ac_->SetTimer(100);
  Tick(&InsideLoop, *ac_);
  // The flag is checked as well as the value, since a demand of 0 alone would not show that the
  // routine asked for a centred stick on this tick.
  EXPECT_TRUE(Raised(*ac_, ACMRecord::ELEVATOR));
  EXPECT_EQ(Rec(*ac_).elevatorDemand, 0);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::AILERON));
  EXPECT_EQ(Rec(*ac_).aileronDemand, 0);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::RUDDER));
  EXPECT_EQ(Rec(*ac_).CtrlRudder, 0);
}

TEST_F(MemberTest, SplitSRollsInvertedThenPullsThrough) {
  Fight(*ac_, target_, MANOEUVRE_SPLITS);
  ac_->roll = ANGLES(0);
  Tick(&Splits, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  // Half a circle may come back as 32768 or -32768, which are the same angle, so only the size is
  // compared.
  EXPECT_EQ(std::abs(AngleOf(Rec(*ac_).CtrlRoll)), 32768);
  ac_->roll = ANGLES(32768 - 400);  // not yet within 363 of inverted
  Tick(&Splits, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  // 300 units short of inverted is inside the window of 363, about two degrees, so the
  // pull-through begins with its own countdown of 500.
  ac_->roll = ANGLES(32768 - 300);
  Tick(&Splits, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  EXPECT_EQ(ac_->manoeuvretime, 500);
  ac_->fly.pModel->Aileron = 9000;
  Tick(&Splits, *ac_);
  EXPECT_EQ(ac_->fly.pModel->Aileron, 0);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));
}

TEST_F(MemberTest, ZoomAndDropClimbsRollsToReverseAndDrops) {
  ac_->vel_ = 1200000;
  Fight(*ac_, target_, MANOEUVRE_ZOOMANDDROP);
  ac_->pitch = ANGLES(5000);
  Tick(&ZoomAndDrop, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  EXPECT_EQ(AngleOf(Rec(*ac_).CtrlPitch), 16384);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::RUDDER));
  // Steep enough, but too slow to go on vertically.
  ac_->pitch = ANGLES(10924);
  // Both conditions are needed to leave step 1. At exactly 600000 the climb goes on although the
  // pitch is about 60 degrees; one unit more lets it go on to step 2.
  ac_->vel_ = kMinvel * 3 / 2;
  Tick(&ZoomAndDrop, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 1);
  ac_->vel_ = kMinvel * 3 / 2 + 1;
  Tick(&ZoomAndDrop, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  // Vertical: the aileron rolls until the roll puts the target behind (hdg - roll - bearing
  // within 2 degrees of 32768). The target is dead ahead (bearing 0).
  struct Roll {
    SLong roll;
    SLong aileron;  // 0: the window is reached
  } rolls[] = {{0, -32767}, {-100, -32767}, {200, 32767}, {32768 - 364, 32767}, {-32405, 0}};
  // With heading and bearing 0 the tested angle is simply minus the roll. A roll of -32405 gives
  // 32405, 363 short of 32768 and inside the window; a roll of 32404 gives -32404, which is 364
  // away on the other side and still outside. In the rows outside the window the aileron is
  // negative when the angle is 0 or more and positive when it is below 0.
  for (const Roll& r : rolls) {
    SCOPED_TRACE(r.roll);
    // A reached window moves the step on, so every row starts again from step 2. The row that
    // reaches it must stay last, because the ticks after the loop carry on from the step 3 it
    // leaves.
    ac_->ai.ManStep = 2;
    ac_->hdg = ANGLES(0);
    ac_->roll = ANGLES(r.roll);
    ac_->SetTimer(1000);
    Tick(&ZoomAndDrop, *ac_);
    if (r.aileron == 0) {
      EXPECT_EQ(ac_->ai.ManStep, 3);
      EXPECT_EQ(ac_->manoeuvretime, 256);
    } else {
      EXPECT_EQ(ac_->ai.ManStep, 2);
      EXPECT_EQ(Rec(*ac_).aileronDemand, r.aileron);
    }
  }
  Tick(&ZoomAndDrop, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 5);
  EXPECT_EQ(ac_->manoeuvretime, 800);
  EXPECT_TRUE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));
  EXPECT_EQ(std::abs(AngleOf(Rec(*ac_).CtrlRoll)), 32768);
  Tick(&ZoomAndDrop, *ac_);
  EXPECT_EQ(Rec(*ac_).elevatorDemand, -9830);
  // 800 less one frame time of 4: the inverted step lets the countdown run and does not set it
  // again.
  EXPECT_EQ(ac_->manoeuvretime, 796);
}

TEST_F(MemberTest, ImmelmannTurnIsTheZoomAndDrop) {
  EXPECT_EQ(ai::ManualRoutine(MANOEUVRE_IMMELMANNTURN), ai::ManualRoutine(MANOEUVRE_ZOOMANDDROP));
  // Pins the shared entry to a known routine, so that two equal but wrong entries would not pass.
  EXPECT_EQ(ai::ManualRoutine(MANOEUVRE_ZOOMANDDROP), &ZoomAndDrop);
}

// Scissors and MildScissors from the same state through the same headings: the same steps,
// stored headings, countdowns and end.
TEST_F(MemberTest, ScissorsAndMildScissorsWeaveAlike) {
  // A second aircraft of the same type, side and position, so that the mild scissors do not start
  // from what the first run left behind.
  TestAircraft* other = Make(Type(2, PT_Spitfire1A), 0x1700, assesstest::kRafSide, {0, kHigh, 0});
  struct Trace {
    int step;
    SLong desired;
    UWord countdown;
    int manoeuvre;
  };
  auto fly = [&](TestAircraft& ac, Routine routine) {
    ac.vel_ = 1200000;
    Fight(ac, target_, MANOEUVRE_SCISSORS);
    ac.hdg = ANGLES(1000);
    std::vector<Trace> trace;
    // The aircraft's heading as the model would bring it round: reaching each weave heading
    // in three ticks.
    for (int tick = 0; tick < 12; ++tick) {
      Tick(routine, ac);
      trace.push_back({ac.ai.ManStep, ac.ai.desiredhdg, ac.manoeuvretime, ac.ai.manoeuvre});
      // The heading is changed after ticks 2, 5 and 8, so the routine first sees it reached on
      // ticks 3, 6 and 9. Those are the entries checked below.
      if (tick % 3 == 2) ac.hdg = ANGLES(ac.ai.desiredhdg);
    }
    return trace;
  };
  const std::vector<Trace> a = fly(*ac_, &Scissors);
  const std::vector<Trace> b = fly(*other, &MildScissors);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(a[i].step, b[i].step);
    EXPECT_EQ(a[i].desired, b[i].desired);
    EXPECT_EQ(a[i].countdown, b[i].countdown);
    EXPECT_EQ(a[i].manoeuvre, b[i].manoeuvre);
  }
  // The weave: 15 degrees left of the start, then 15 right of there, then 15 left again; the
  // third reached heading ends the countdown and the manoeuvre becomes a 90-degree break.
  EXPECT_EQ(a[0].desired, 1000 - 2731);
  EXPECT_EQ(a[3].step, 2);
  // 2731 units are 15 degrees. The weave starts at 1000 and turns to -1731, then back to 1000,
  // then to -1731 again.
  EXPECT_EQ(a[3].desired, 1000 - 2731 + 2731);
  EXPECT_EQ(a[6].step, 3);
  EXPECT_EQ(a[6].desired, 1000 - 2731);
  EXPECT_EQ(a[9].step, 4);
  // Reaching the third heading only clears the countdown on tick 9; the break follows one tick
  // later, from step 4.
  EXPECT_EQ(a[9].countdown, 0);
  EXPECT_EQ(a[10].manoeuvre, MANOEUVRE_BREAK90);
}

// In steps 1 and 2 a reached heading wins over low speed or an ended countdown and advances the
// weave by one step. Without it, either condition jumps straight to step 4. The manoeuvre is still
// the scissors after that tick; step 4 makes the change to the break.
TEST_F(MemberTest, ScissorsStopWeavingWhenSlowOrOutOfTime) {
  struct Case {
    const char* name;
    int step;
    bool reached;  // the heading is reached this tick
    SLong vel;
    UWord countdown;
    int next;
  } cases[] = {
      {"step 1 slow", 1, false, kMinvel * 16 / 10 - 1, 500, 4},
      {"step 1 out of time", 1, false, 1200000, 4, 4},
      {"step 1 reached while slow still advances", 1, true, kMinvel * 16 / 10 - 1, 500, 2},
      {"step 2 reached as time runs out still advances", 2, true, 1200000, 4, 3},
      {"step 3 reached ends", 3, true, 1200000, 500, 4},
      {"step 3 slow", 3, false, kMinvel, 500, 4},
      {"step 2 weaving on", 2, false, 1200000, 500, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight(*ac_, target_, MANOEUVRE_SCISSORS);
    ac_->ai.ManStep = static_cast<UByte>(c.step);
    ac_->hdg = ANGLES(0);
    // From a heading of 0, 500 units (under 3 degrees) count as reached and 5000 (about 27
    // degrees) do not.
    ac_->ai.desiredhdg = static_cast<SWord>(c.reached ? 500 : 5000);
    ac_->vel_ = c.vel;
    ac_->SetTimer(c.countdown);
    Tick(&Scissors, *ac_);
    EXPECT_EQ(ac_->ai.ManStep, c.next);
    EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SCISSORS);
  }
  // Step 4 stays while time runs and the speed holds.
  ac_->ai.ManStep = 4;
  ac_->vel_ = 1200000;
  ac_->SetTimer(500);
  Tick(&Scissors, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SCISSORS);
  // The countdown is still running, so the low speed alone has to end step 4.
  ac_->vel_ = kMinvel;
  Tick(&Scissors, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_BREAK90);
}

TEST_F(MemberTest, AccidentalSpinOutDivesThenPullsToTheTargetsSide) {
  struct Case {
    const char* name;
    Coords3D target;
    SLong roll;
  } cases[] = {
      {"target to the left", {-50000, kHigh, 50000}, -9102},
      {"target to the right", {50000, kHigh, 50000}, 9102},
      {"target dead ahead", {0, kHigh, 50000}, 9102},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight(*ac_, target_, MANOEUVRE_ACCIDENTALSPINOUT);
    target_->World = c.target;
    Tick(&AccidentalSpinOut, *ac_);
    EXPECT_EQ(ac_->ai.ManStep, 1);
    // The dive is 60 degrees nose down: 54613 as a signed 16-bit angle is -10923.
    EXPECT_EQ(AngleOf(Rec(*ac_).CtrlPitch), 54613 - 65536);
    ac_->SetTimer(4);
    Tick(&AccidentalSpinOut, *ac_);
    EXPECT_EQ(ac_->ai.ManStep, 2);
    // 9102 units are 50 degrees of bank towards the target. A target dead ahead is treated as one
    // on the right.
    EXPECT_EQ(ac_->ai.desiredroll, c.roll);
    EXPECT_EQ(ac_->manoeuvretime, 1200);
    Tick(&AccidentalSpinOut, *ac_);
    EXPECT_EQ(AngleOf(Rec(*ac_).CtrlRoll), c.roll);
    EXPECT_TRUE(Raised(*ac_, ACMRecord::LIFT_LIMIT2));
  }
  // Too slow to go on pulling: a 90-degree break.
  ac_->vel_ = kMinvel * 18 / 10 - 1;
  // The last case left the aircraft in step 2 with most of its 1200 countdown, so only the speed,
  // one unit below 720000, can end the pull.
  Tick(&AccidentalSpinOut, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_BREAK90);
}

// The stick takes the opposite sign to the yaw rate, and its size falls from novice to regular to
// veteran. Skill 80 lies between the bands and gets the veteran's 15400. With the Terminator
// setting on, even a novice gets 14745, less than the ace without it.
TEST_F(MemberTest, SpinOutHoldsProSpinControlsBySkill) {
  struct Case {
    const char* name;
    UByte skill;
    bool terminator;
    float yaw;
    SLong stick;  // aileron and rudder
  } cases[] = {
      {"novice, yawing right", 0, false, 0.01f, -18021},
      {"novice, yawing left", 0, false, -0.01f, 18021},
      {"skill 80 (between the bands)", 80, false, 0.01f, -15400},
      {"regular", 100, false, 0.01f, -16383},
      {"veteran", 170, false, 0.01f, -15400},
      {"ace", 200, false, -0.01f, 15400},
      {"novice against the Terminator setting", 0, true, 0.01f, -14745},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The setting is global and outlives a case, so every row writes it.
    TLX_Values.Do_You_Want_To_Fight_The_Terminator_AI = c.terminator;
    Fight(*ac_, target_, MANOEUVRE_SPINOUT);
    ac_->ai.combatskill = c.skill;
    ac_->fly.pModel->RotVel.y = c.yaw;
    Tick(&SpinOut, *ac_);
    EXPECT_EQ(Rec(*ac_).thrustRequest, 0);
    EXPECT_EQ(ac_->fly.pModel->Aileron, c.stick);
    EXPECT_EQ(ac_->fly.pModel->Rudder, c.stick);
    // The elevator demand is negative whichever way the aircraft yaws; only aileron and rudder
    // change sides.
    EXPECT_EQ(Rec(*ac_).elevatorDemand, -std::abs(c.stick));
  }
  // On the timer the stick is centred for the recovery.
  ac_->SetTimer(4);
  Tick(&SpinOut, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SPINRECOVERY);
  EXPECT_EQ(ac_->fly.pModel->Aileron, 0);
  EXPECT_EQ(ac_->fly.pModel->Rudder, 0);
  EXPECT_EQ(ac_->fly.pModel->Elevator, 0);
}

TEST_F(MemberTest, SpinOutRecoversAtOnceWhenItSpinsDownTo2000Feet) {
  Fight(*ac_, target_, MANOEUVRE_SPINOUT);
  ac_->fly.pModel->RotVel.y = 0.01f;
  Tick(&SpinOut, *ac_);
  ASSERT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SPINOUT);
  // The controls must be deflected first, or finding them at 0 after the recovery would prove
  // nothing.
  ASSERT_NE(ac_->fly.pModel->Rudder, 0);
  // Spinning, with most of the countdown left, it reaches 2,000 ft.
  ac_->World.Y = 60960;
  Tick(&SpinOut, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_SPINRECOVERY);
  EXPECT_EQ(ac_->ai.ManStep, 0);
  EXPECT_EQ(ac_->fly.pModel->Aileron, 0);
  EXPECT_EQ(ac_->fly.pModel->Rudder, 0);
  EXPECT_EQ(ac_->fly.pModel->Elevator, 0);
}

TEST_F(MemberTest, DiveAndZoomPitchesByTheTargetsBearing) {
  struct Case {
    const char* name;
    Coords3D target;  // from the aircraft at (0, kHigh, 0) flying north
    bool level;       // pitch demand 0, else half the intercept pitch
  } cases[] = {
      {"ahead and below", {0, kHigh - 100000, 200000}, false},
      {"46 degrees right", {207100, kHigh - 100000, 200000}, true},
      {"46 degrees left", {-207100, kHigh - 100000, 200000}, true},
      {"44 degrees left", {-193100, kHigh - 100000, 200000}, false},
  };
  // The bearing limit lies between 44 and 46 degrees on either side. Ahead of it the dive asks for
  // half the intercept pitch: 100000 below at 200000 ahead is about 26.6 degrees down, so about
  // 13.3 are demanded. Beyond it the pitch demand is level.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fight(*ac_, target_, MANOEUVRE_DIVEANDZOOM);
    target_->World = c.target;
    Tick(&DiveAndZoom, *ac_);
    const SLong pitch = AngleSigned(Intercept().pitch);
    EXPECT_NEAR(AngleOf(Rec(*ac_).CtrlPitch), c.level ? 0 : pitch / 2, 1);
    const SLong side = AngleSigned(ANGLES(Intercept().hdg - ac_->hdg));
    // The bank follows the bearing up to 13744 units, about 75 degrees; 46 degrees is only about
    // 8374, so these cases stay below the limit.
    EXPECT_NEAR(AngleOf(Rec(*ac_).CtrlRoll), std::clamp<SLong>(side, -13744, 13744), 1);
  }
  // Inside 750 m the dive steepens onto the target; inside 100 m a zoom.
  target_->World = {0, kHigh - 30000, 60000};
  // 60000 ahead and 30000 below is a range of about 67100 cm, or 671 m. This tick only moves to
  // step 2; the next one asks for the full intercept pitch in place of half.
  Tick(&DiveAndZoom, *ac_);
  EXPECT_EQ(ac_->ai.ManStep, 2);
  Tick(&DiveAndZoom, *ac_);
  EXPECT_NEAR(AngleOf(Rec(*ac_).CtrlPitch), AngleSigned(Intercept().pitch), 1);
  target_->World = {0, kHigh - 5000, 5000};
  // 5000 ahead and 5000 below is about 71 m, inside the 100 m at which the dive hands over to the
  // zoom.
  Tick(&DiveAndZoom, *ac_);
  EXPECT_EQ(ac_->ai.manoeuvre, MANOEUVRE_ZOOM);
  EXPECT_EQ(ac_->ai.ManStep, 0);
}

}  // namespace
