// Every manoeuvre value through the simple executor's table, flown by the combat step from level
// flight at 152400 cm and 0.8 of Maxvel with a fighter target 500 m ahead flying straight and
// level: each hands over to one of the manoeuvres its routine ends in (or leaves the fight for
// the route, or never ends by itself) within a minute, and none of them flies into the ground.

#include <initializer_list>
#include <ostream>
#include <set>
#include <string>

#include "simple_figure_fixture.h"

namespace {

using simpletest::kFrame;
using simpletest::SimpleFigureTest;

enum class Ends {
  kInto,    // the manoeuvre changes into one of the set
  kLeaves,  // the aircraft leaves the fight (its movecode changes)
  kNever,   // the manoeuvre never ends by itself
  kFree,    // nothing is required of the hand-over (ramming ends in the impact)
};

struct Row {
  int manoeuvre;
  Ends ends;
  std::set<int> into;
};

void PrintTo(const Row& row, std::ostream* os) {
  *os << ManoeuvreName(row.manoeuvre);
}

Row Into(int m, std::initializer_list<int> into) {
  return {m, Ends::kInto, into};
}

// The hand-over of each value, by the routine of the simple table that flies it.
const Row kRows[] = {
    Into(MANOEUVRE_LOOKROUND, {MANOEUVRE_TOPCOVER}),
    Into(MANOEUVRE_WELDEDWINGMAN, {MANOEUVRE_TRANSITION}),  // no leader
    // The crew leaves at once and the routine never ends by itself: the empty aircraft flies
    // on inverted without thrust until the executor's slow-speed rule takes it over.
    Into(MANOEUVRE_BAILOUT, {MANOEUVRE_GAINSPEED, MANOEUVRE_STEEPDIVE}),
    {MANOEUVRE_TOPCOVER, Ends::kLeaves, {}},
    {MANOEUVRE_FORCETOPCOVER, Ends::kNever, {}},
    Into(MANOEUVRE_LINEABREAST, {MANOEUVRE_DIVEANDZOOM}),  // no leader
    Into(MANOEUVRE_PINCER, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_MULTIWAVE, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_DIVEANDZOOM, {MANOEUVRE_ZOOM}),
    Into(MANOEUVRE_INSIDELOOP, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_LAGPURSUIT, {MANOEUVRE_TRANSITION, MANOEUVRE_SCISSORS}),
    Into(MANOEUVRE_SPLITMANOEUVRE, {MANOEUVRE_TRANSITION, MANOEUVRE_EXTENSION}),
    Into(MANOEUVRE_HEADON,
         {MANOEUVRE_SELECT, MANOEUVRE_BREAKTURN, MANOEUVRE_PANICTURN, MANOEUVRE_TURNINGFIGHT,
          MANOEUVRE_STRAIGHTANDLEVEL, MANOEUVRE_EXTENSION, MANOEUVRE_JINK, MANOEUVRE_MILDSCISSORS}),
    Into(MANOEUVRE_LINEASTERN, {MANOEUVRE_TURNINGFIGHT}),  // no leader
    Into(MANOEUVRE_VICATTACK, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_BARRELROLLATTACK, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_SCISSORS, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_MILDSCISSORS, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_TURNINGFIGHT, {MANOEUVRE_TRANSITION, MANOEUVRE_SCISSORS}),
    Into(MANOEUVRE_SPLITS, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_ZOOMANDDROP, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_STRAIGHTANDLEVEL, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_SPINOUT, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_DIVEFORHOME, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_GOHOME, {MANOEUVRE_TRANSITION}),
    // The target dropped: the combat step disengages the aircraft at once.
    Into(MANOEUVRE_MAKEFORFRIENDLY, {MANOEUVRE_DISENGAGED, MANOEUVRE_STAYONTAIL}),
    Into(MANOEUVRE_MOVEAWAY, {MANOEUVRE_TRANSITION}),
    {MANOEUVRE_ACCIDENTALSPINOUT, Ends::kNever, {}},
    Into(MANOEUVRE_QUICKROLL, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_IMMELMANNTURN, {MANOEUVRE_TURNINGFIGHT}),
    Into(MANOEUVRE_IMMELMANN, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_STAYWITHPREY, {MANOEUVRE_TRANSITION, MANOEUVRE_SCISSORS}),
    Into(MANOEUVRE_CLIMBFORHOME, {MANOEUVRE_TRANSITION}),
    // The dives are taken over by the combat step's low-height rule before they end.
    Into(MANOEUVRE_STRAIGHTDIVE, {MANOEUVRE_TRANSITION, MANOEUVRE_LOWALT}),
    Into(MANOEUVRE_OUTSIDELOOP, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_SHOOTTOFRIGHTEN, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_SHOOTTOOEARLY, {MANOEUVRE_TRANSITION}),
    // The aircraft is its target's attacker: straight into the turning fight.
    Into(MANOEUVRE_GAINHEIGHT, {MANOEUVRE_TURNINGFIGHT}),
    Into(MANOEUVRE_LAGROLL, {MANOEUVRE_TRANSITION, MANOEUVRE_SCISSORS}),
    Into(MANOEUVRE_EXTENSION, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_DIVINGROLL, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_REVERSETURN, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_SELFASBAIT, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_JINK, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_BREAKTURN, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_LAZYTURN, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_BREAK180, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_BREAKLOW, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_BREAKHIGH, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_BREAK90, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_HIGBARRELROLL, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_PANICTURN, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_TURNANDRUN, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_LOWALT, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_SNAPSHOT, {MANOEUVRE_TRANSITION, MANOEUVRE_SCISSORS}),
    Into(MANOEUVRE_STAYONTAIL, {MANOEUVRE_TRANSITION, MANOEUVRE_SCISSORS}),
    Into(MANOEUVRE_TURNTOHDGANDPITCH, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_ZOOM, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_INTERCEPTHIGH, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_INTERCEPTLOW, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_GAINSPEED, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_HEADONATTACK, {MANOEUVRE_TRANSITION, MANOEUVRE_SELECT}),
    Into(MANOEUVRE_LUFBERRY, {MANOEUVRE_SELECT}),  // neither leader nor follower
    Into(MANOEUVRE_STEEPDIVE, {MANOEUVRE_TRANSITION, MANOEUVRE_LOWALT}),
    Into(MANOEUVRE_UPANDUNDER, {MANOEUVRE_TURNINGFIGHT, MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_STALLTURN, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_SLASHINGATTACK, {MANOEUVRE_SELECT, MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_CLIMBTURN, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_ROLL360, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_STRAFFE, {MANOEUVRE_SELECT}),  // a flying target is no strafing target
    Into(MANOEUVRE_PEELOFF, {MANOEUVRE_SELECT, MANOEUVRE_TRANSITION}),
    // The target dropped: the slices end in the choice, or the combat step disengages.
    Into(MANOEUVRE_FLYTHROUGHCLOUD, {MANOEUVRE_SELECT, MANOEUVRE_DISENGAGED}),
    Into(MANOEUVRE_REGROUP, {MANOEUVRE_DISENGAGED, MANOEUVRE_STAYONTAIL}),
    {MANOEUVRE_DISENGAGED, Ends::kLeaves, {}},
    {MANOEUVRE_SCREWYOUGUYSIMGOINGHOME, Ends::kLeaves, {}},
    Into(MANOEUVRE_SPINRECOVERY, {MANOEUVRE_TRANSITION}),
    Into(MANOEUVRE_COLLISIONAVOIDANCE, {MANOEUVRE_TRANSITION}),
    {MANOEUVRE_COLLIDE, Ends::kFree, {}},
    Into(MANOEUVRE_TRANSITION, {MANOEUVRE_SELECT}),
};

// A minute of combat steps at most.
constexpr int kTicks = 6000 / kFrame;

class SimpleSweepTest : public SimpleFigureTest, public ::testing::WithParamInterface<Row> {};

TEST_P(SimpleSweepTest, HandsOverAsItsRoutineEndsAndStaysAboveTheGround) {
  const Row& row = GetParam();
  // A fighter's weight (2,500 kg), so that the speed law bleeds speed in a climb as it would.
  medium_->VehicleInitFields::WeightEmpty = 250000;
  Flyer(row.manoeuvre);
  // The target flies straight and level a little slower, so that the pursuits close in.
  target_->vel_ = Maxvel() * 6 / 10;
  target_->CalcVelXYZ();
  target_->SetMoveCode(AUTO_FOLLOWWP);
  int tick = 0;
  int handedTo = row.manoeuvre;
  bool left = false;
  for (; tick < kTicks; ++tick) {
    air_combat::AirCombat(*ac_, world_);
    MoveTarget();
    ASSERT_GT(ac_->World.Y, 0) << ManoeuvreName(row.manoeuvre) << " tick " << tick;
    if (ac_->MoveCode() != AUTO_COMBAT) {
      left = true;
      break;
    }
    if (ac_->ai.manoeuvre != row.manoeuvre) {
      handedTo = ac_->ai.manoeuvre;
      break;
    }
  }
  const std::string what = std::string(ManoeuvreName(row.manoeuvre)) + " -> " +
                           ManoeuvreName(handedTo) + " after " + std::to_string(tick) + " ticks" +
                           (left ? " (left the fight)" : "");
  switch (row.ends) {
    case Ends::kInto:
      EXPECT_FALSE(left) << what;
      EXPECT_EQ(row.into.count(handedTo), 1u) << what;
      EXPECT_LT(tick, kTicks) << what;
      break;
    case Ends::kLeaves:
      EXPECT_TRUE(left) << what;
      break;
    case Ends::kNever:
      EXPECT_EQ(handedTo, row.manoeuvre) << what;
      EXPECT_FALSE(left) << what;
      EXPECT_EQ(tick, kTicks) << what;
      break;
    case Ends::kFree:
      break;
  }
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  return std::to_string(info.param.manoeuvre) + "_" + ManoeuvreName(info.param.manoeuvre);
}

INSTANTIATE_TEST_SUITE_P(EveryValue, SimpleSweepTest, ::testing::ValuesIn(kRows), RowName);

TEST(SimpleSweepTable, NamesEveryFlownValueOnce) {
  std::set<int> seen;
  for (const Row& row : kRows) EXPECT_TRUE(seen.insert(row.manoeuvre).second) << row.manoeuvre;
  for (int m = MANOEUVRE_FIRST_FLOWN; m <= MANOEUVRE_LAST_FLOWN; ++m) {
    EXPECT_EQ(seen.count(m), 1u) << ManoeuvreName(m);
  }
}

}  // namespace
