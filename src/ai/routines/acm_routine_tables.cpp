/*
 * Maps each manoeuvre value to the routine that flies it, once for the manual executor and once
 * for the simple one. An entry pairs a printable name with a function pointer, and the manoeuvre
 * value is the index, so a lookup needs no search. Both tables list the manoeuvres in the same
 * order and have MANOEUVRE_LAST + 1 slots, so one value finds the matching entry in either.
 * Several manoeuvres may share a routine, so a function does not identify the manoeuvre being
 * flown. The tables are constant and hold no state of a flight.
 */
#include "ai/routines/acm_routines.h"
#include "ai/routines/manual_routines.h"
#include "ai/routines/simple_routines.h"
#include "world/manoeuvre.h"

// The two routine tables, by manoeuvre value.
// The manual executor flies MANOEUVRE_GAINSPEED as TurningFight while the aircraft has a
// target (its executor picks that entry); the table holds the GainSpeed of an aircraft without.
namespace ai {
namespace {

// The empty entry, with neither name nor function. It fills the first and last slots of both
// tables, MANOEUVRE_SELECT and MANOEUVRE_LAST, which are values without a routine of their own.
// Code that indexes a table must test the function pointer before calling through it, as a call
// through null is undefined.
constexpr AcmEntry kNone{nullptr, nullptr};

}  // namespace

// clang-format off
extern const AcmEntry kManualRoutines[MANOEUVRE_LAST + 1] = {
    kNone,  // MANOEUVRE_SELECT
    {"LookRound", &manual::LookRound},  // MANOEUVRE_LOOKROUND
    {"WeldedWingMan", &manual::WeldedWingMan},  // MANOEUVRE_WELDEDWINGMAN
    {"ManualBailOut", &manual::ManualBailOut},  // MANOEUVRE_BAILOUT
    {"TopCover", &manual::TopCover},  // MANOEUVRE_TOPCOVER
    {"ForceTopCover", &manual::ForceTopCover},  // MANOEUVRE_FORCETOPCOVER
    {"LineAbreast", &manual::LineAbreast},  // MANOEUVRE_LINEABREAST
    {"Pincer", &manual::Pincer},  // MANOEUVRE_PINCER
    {"MultiWave", &manual::MultiWave},  // MANOEUVRE_MULTIWAVE
    {"DiveAndZoom", &manual::DiveAndZoom},  // MANOEUVRE_DIVEANDZOOM
    {"InsideLoop", &manual::InsideLoop},  // MANOEUVRE_INSIDELOOP
    {"LagPursuit", &manual::LagPursuit},  // MANOEUVRE_LAGPURSUIT
    {"SplitManoeuvre", &manual::SplitManoeuvre},  // MANOEUVRE_SPLITMANOEUVRE
    {"HeadOn", &manual::HeadOn},  // MANOEUVRE_HEADON
    {"LineAstern", &manual::LineAstern},  // MANOEUVRE_LINEASTERN
    {"VicAttack", &manual::VicAttack},  // MANOEUVRE_VICATTACK
    {"BarrelRollAttack", &manual::BarrelRollAttack},  // MANOEUVRE_BARRELROLLATTACK
    {"Scissors", &manual::Scissors},  // MANOEUVRE_SCISSORS
    {"MildScissors", &manual::MildScissors},  // MANOEUVRE_MILDSCISSORS
    {"TurningFight", &manual::TurningFight},  // MANOEUVRE_TURNINGFIGHT
    {"Splits", &manual::Splits},  // MANOEUVRE_SPLITS
    {"ZoomAndDrop", &manual::ZoomAndDrop},  // MANOEUVRE_ZOOMANDDROP
    {"StraightAndLevel", &manual::StraightAndLevel},  // MANOEUVRE_STRAIGHTANDLEVEL
    {"SpinOut", &manual::SpinOut},  // MANOEUVRE_SPINOUT
    {"DiveForHome", &manual::DiveForHome},  // MANOEUVRE_DIVEFORHOME
    {"GoHome", &manual::GoHome},  // MANOEUVRE_GOHOME
    {"Regroup", &manual::Regroup},  // MANOEUVRE_MAKEFORFRIENDLY
    {"MoveAway", &manual::MoveAway},  // MANOEUVRE_MOVEAWAY
    {"AccidentalSpinOut", &manual::AccidentalSpinOut},  // MANOEUVRE_ACCIDENTALSPINOUT
    {"QuickRoll", &manual::QuickRoll},  // MANOEUVRE_QUICKROLL
    {"ImmelmannTurn", &manual::ZoomAndDrop},  // MANOEUVRE_IMMELMANNTURN
    {"Immelmann", &manual::Immelmann},  // MANOEUVRE_IMMELMANN
    {"StayWithPrey", &manual::StayWithPrey},  // MANOEUVRE_STAYWITHPREY
    {"ClimbForHome", &manual::ClimbForHome},  // MANOEUVRE_CLIMBFORHOME
    {"StraightDive", &manual::StraightDive},  // MANOEUVRE_STRAIGHTDIVE
    {"OutsideLoop", &manual::OutsideLoop},  // MANOEUVRE_OUTSIDELOOP
    {"ShootToFrighten", &manual::ShootToFrighten},  // MANOEUVRE_SHOOTTOFRIGHTEN
    {"ShootTooEarly", &manual::ShootTooEarly},  // MANOEUVRE_SHOOTTOOEARLY
    {"GainHeight", &manual::GainHeight},  // MANOEUVRE_GAINHEIGHT
    {"LagRoll", &manual::TurningFight},  // MANOEUVRE_LAGROLL
    {"Extension", &manual::Extension},  // MANOEUVRE_EXTENSION
    {"DivingRoll", &manual::DivingRoll},  // MANOEUVRE_DIVINGROLL
    {"ReverseTurn", &manual::ReverseTurn},  // MANOEUVRE_REVERSETURN
    {"SelfAsBait", &manual::SelfAsBait},  // MANOEUVRE_SELFASBAIT
    {"Jink", &manual::Jink},  // MANOEUVRE_JINK
    {"BreakTurn", &manual::BreakTurn},  // MANOEUVRE_BREAKTURN
    {"LazyTurn", &manual::LazyTurn},  // MANOEUVRE_LAZYTURN
    {"Break180", &manual::Break180},  // MANOEUVRE_BREAK180
    {"BreakLow", &manual::BreakLow},  // MANOEUVRE_BREAKLOW
    {"BreakHigh", &manual::BreakHigh},  // MANOEUVRE_BREAKHIGH
    {"Break90", &manual::Break90},  // MANOEUVRE_BREAK90
    {"HiGBarrelRoll", &manual::HiGBarrelRoll},  // MANOEUVRE_HIGBARRELROLL
    {"PanicTurn", &manual::PanicTurn},  // MANOEUVRE_PANICTURN
    {"TurnAndRun", &manual::TurnAndRun},  // MANOEUVRE_TURNANDRUN
    {"LowAlt", &manual::LowAlt},  // MANOEUVRE_LOWALT
    {"SnapShot", &manual::SnapShot},  // MANOEUVRE_SNAPSHOT
    {"StayOnTail", &manual::StayOnTail},  // MANOEUVRE_STAYONTAIL
    {"TurnToHdgAndPitch", &manual::TurnToHdgAndPitch},  // MANOEUVRE_TURNTOHDGANDPITCH
    {"Zoom", &manual::Zoom},  // MANOEUVRE_ZOOM
    {"InterceptHigh", &manual::InterceptHigh},  // MANOEUVRE_INTERCEPTHIGH
    {"InterceptLow", &manual::InterceptLow},  // MANOEUVRE_INTERCEPTLOW
    {"GainSpeed", &manual::GainSpeed},  // MANOEUVRE_GAINSPEED
    {"HeadOnAttack", &manual::HeadOnAttack},  // MANOEUVRE_HEADONATTACK
    {"Lufberry", &manual::Lufberry},  // MANOEUVRE_LUFBERRY
    {"SteepDive", &manual::SteepDive},  // MANOEUVRE_STEEPDIVE
    {"UpAndUnder", &manual::UpAndUnder},  // MANOEUVRE_UPANDUNDER
    {"StallTurn", &manual::StallTurn},  // MANOEUVRE_STALLTURN
    {"SlashingAttack", &manual::SlashingAttack},  // MANOEUVRE_SLASHINGATTACK
    {"ClimbTurn", &manual::ClimbTurn},  // MANOEUVRE_CLIMBTURN
    {"HiGBarrelRoll", &manual::HiGBarrelRoll},  // MANOEUVRE_ROLL360
    {"Straffe", &manual::Straffe},  // MANOEUVRE_STRAFFE
    {"PeelOff", &manual::PeelOff},  // MANOEUVRE_PEELOFF
    {"FlyThroughCloud", &manual::FlyThroughCloud},  // MANOEUVRE_FLYTHROUGHCLOUD
    {"Regroup", &manual::Regroup},  // MANOEUVRE_REGROUP
    {"Disengaged", &manual::Disengaged},  // MANOEUVRE_DISENGAGED
    {"ScrewYouGuysImGoingHome", &manual::ScrewYouGuysImGoingHome},  // MANOEUVRE_SCREWYOUGUYSIMGOINGHOME
    {"SpinRecovery", &manual::SpinRecovery},  // MANOEUVRE_SPINRECOVERY
    {"CollisionAvoidance", &manual::CollisionAvoidance},  // MANOEUVRE_COLLISIONAVOIDANCE
    {"Break90", &manual::Break90},  // MANOEUVRE_COLLIDE
    {"Transition", &manual::Transition},  // MANOEUVRE_TRANSITION
    kNone,  // MANOEUVRE_LAST
};

// Entries are matched by position alone; the trailing comments are not checked. Leaving one out
// shifts all later manoeuvres onto the wrong routine and still compiles, with the last slot
// zero-filled, so a new manoeuvre needs an entry at the same place in both tables. Sharing differs
// from the manual table: MANOEUVRE_BREAK90 has its own routine there but gets SimpleDefault here,
// while MANOEUVRE_COLLIDE borrows Break90 there and has SimpleCollide here. Names here match their
// functions, whereas the manual table's ImmelmannTurn runs ZoomAndDrop and its LagRoll runs
// TurningFight.
extern const AcmEntry kSimpleRoutines[MANOEUVRE_LAST + 1] = {
    kNone,  // MANOEUVRE_SELECT
    {"SimpleLookRound", &SimpleLookRound},  // MANOEUVRE_LOOKROUND
    {"SimpleWeldedWingMan", &SimpleWeldedWingMan},  // MANOEUVRE_WELDEDWINGMAN
    {"SimpleBailOut", &SimpleBailOut},  // MANOEUVRE_BAILOUT
    {"SimpleTopCover", &SimpleTopCover},  // MANOEUVRE_TOPCOVER
    {"SimpleForceTopCover", &SimpleForceTopCover},  // MANOEUVRE_FORCETOPCOVER
    {"SimpleLineAbreast", &SimpleLineAbreast},  // MANOEUVRE_LINEABREAST
    {"SimplePincer", &SimplePincer},  // MANOEUVRE_PINCER
    {"SimpleMultiWave", &SimpleMultiWave},  // MANOEUVRE_MULTIWAVE
    {"SimpleDiveAndZoom", &SimpleDiveAndZoom},  // MANOEUVRE_DIVEANDZOOM
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_INSIDELOOP
    {"SimpleTurningFight", &SimpleTurningFight},  // MANOEUVRE_LAGPURSUIT
    {"SimpleSplitManoeuvre", &SimpleSplitManoeuvre},  // MANOEUVRE_SPLITMANOEUVRE
    {"SimpleHeadOn", &SimpleHeadOn},  // MANOEUVRE_HEADON
    {"SimpleLineAstern", &SimpleLineAstern},  // MANOEUVRE_LINEASTERN
    {"SimpleVicAttack", &SimpleVicAttack},  // MANOEUVRE_VICATTACK
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_BARRELROLLATTACK
    {"SimpleScissors", &SimpleScissors},  // MANOEUVRE_SCISSORS
    {"SimpleMildScissors", &SimpleMildScissors},  // MANOEUVRE_MILDSCISSORS
    {"SimpleTurningFight", &SimpleTurningFight},  // MANOEUVRE_TURNINGFIGHT
    {"SimpleSplits", &SimpleSplits},  // MANOEUVRE_SPLITS
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_ZOOMANDDROP
    {"SimpleStraightAndLevel", &SimpleStraightAndLevel},  // MANOEUVRE_STRAIGHTANDLEVEL
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_SPINOUT
    {"SimpleDiveForHome", &SimpleDiveForHome},  // MANOEUVRE_DIVEFORHOME
    {"SimpleGoHome", &SimpleGoHome},  // MANOEUVRE_GOHOME
    {"SimpleRegroup", &SimpleRegroup},  // MANOEUVRE_MAKEFORFRIENDLY
    {"SimpleMoveAway", &SimpleMoveAway},  // MANOEUVRE_MOVEAWAY
    {"SimpleAccidentalSpinOut", &SimpleAccidentalSpinOut},  // MANOEUVRE_ACCIDENTALSPINOUT
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_QUICKROLL
    {"SimpleImmelmannTurn", &SimpleImmelmannTurn},  // MANOEUVRE_IMMELMANNTURN
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_IMMELMANN
    {"SimpleTurningFight", &SimpleTurningFight},  // MANOEUVRE_STAYWITHPREY
    {"SimpleClimbForHome", &SimpleClimbForHome},  // MANOEUVRE_CLIMBFORHOME
    {"SimpleStraightDive", &SimpleStraightDive},  // MANOEUVRE_STRAIGHTDIVE
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_OUTSIDELOOP
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_SHOOTTOFRIGHTEN
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_SHOOTTOOEARLY
    {"SimpleGainHeight", &SimpleGainHeight},  // MANOEUVRE_GAINHEIGHT
    {"SimpleTurningFight", &SimpleTurningFight},  // MANOEUVRE_LAGROLL
    {"SimpleMoveAway", &SimpleMoveAway},  // MANOEUVRE_EXTENSION
    {"SimpleDivingRoll", &SimpleDivingRoll},  // MANOEUVRE_DIVINGROLL
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_REVERSETURN
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_SELFASBAIT
    {"SimpleScissors", &SimpleScissors},  // MANOEUVRE_JINK
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_BREAKTURN
    {"SimpleMildScissors", &SimpleMildScissors},  // MANOEUVRE_LAZYTURN
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_BREAK180
    {"SimpleBreakLow", &SimpleBreakLow},  // MANOEUVRE_BREAKLOW
    {"SimpleBreakHigh", &SimpleBreakHigh},  // MANOEUVRE_BREAKHIGH
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_BREAK90
    {"SimpleHiGBarrelRoll", &SimpleHiGBarrelRoll},  // MANOEUVRE_HIGBARRELROLL
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_PANICTURN
    {"SimpleTurnAndRun", &SimpleTurnAndRun},  // MANOEUVRE_TURNANDRUN
    {"SimpleLowAlt", &SimpleLowAlt},  // MANOEUVRE_LOWALT
    {"SimpleSnapShot", &SimpleSnapShot},  // MANOEUVRE_SNAPSHOT
    {"SimpleStayOnTail", &SimpleStayOnTail},  // MANOEUVRE_STAYONTAIL
    {"SimpleTurnToHdgAndPitch", &SimpleTurnToHdgAndPitch},  // MANOEUVRE_TURNTOHDGANDPITCH
    {"SimpleZoom", &SimpleZoom},  // MANOEUVRE_ZOOM
    {"SimpleInterceptHigh", &SimpleInterceptHigh},  // MANOEUVRE_INTERCEPTHIGH
    {"SimpleInterceptLow", &SimpleInterceptLow},  // MANOEUVRE_INTERCEPTLOW
    {"SimpleGainSpeed", &SimpleGainSpeed},  // MANOEUVRE_GAINSPEED
    {"SimpleHeadOnAttack", &SimpleHeadOnAttack},  // MANOEUVRE_HEADONATTACK
    {"SimpleLufberry", &SimpleLufberry},  // MANOEUVRE_LUFBERRY
    {"SimpleSteepDive", &SimpleSteepDive},  // MANOEUVRE_STEEPDIVE
    {"SimpleUpAndUnder", &SimpleUpAndUnder},  // MANOEUVRE_UPANDUNDER
    {"SimpleStallTurn", &SimpleStallTurn},  // MANOEUVRE_STALLTURN
    {"SimpleSlashingAttack", &SimpleSlashingAttack},  // MANOEUVRE_SLASHINGATTACK
    {"SimpleClimbTurn", &SimpleClimbTurn},  // MANOEUVRE_CLIMBTURN
    {"SimpleRoll360", &SimpleRoll360},  // MANOEUVRE_ROLL360
    {"SimpleStraffe", &SimpleStraffe},  // MANOEUVRE_STRAFFE
    {"SimplePeelOff", &SimplePeelOff},  // MANOEUVRE_PEELOFF
    {"SimpleFlyThroughCloud", &SimpleFlyThroughCloud},  // MANOEUVRE_FLYTHROUGHCLOUD
    {"SimpleRegroup", &SimpleRegroup},  // MANOEUVRE_REGROUP
    {"SimpleDisengaged", &SimpleDisengaged},  // MANOEUVRE_DISENGAGED
    {"SimpleScrewYouGuysImGoingHome", &SimpleScrewYouGuysImGoingHome},  // MANOEUVRE_SCREWYOUGUYSIMGOINGHOME
    {"SimpleDefault", &SimpleDefault},  // MANOEUVRE_SPINRECOVERY
    {"SimpleCollisionAvoidance", &SimpleCollisionAvoidance},  // MANOEUVRE_COLLISIONAVOIDANCE
    {"SimpleCollide", &SimpleCollide},  // MANOEUVRE_COLLIDE
    {"SimpleTransition", &SimpleTransition},  // MANOEUVRE_TRANSITION
    kNone,  // MANOEUVRE_LAST
};
// clang-format on

}  // namespace ai
