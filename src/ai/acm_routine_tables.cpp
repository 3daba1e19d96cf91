#include "ai/acm_routines.h"
#include "ai/simple_routines.h"
#include "world/manoeuvre.h"

// The two routine tables, by manoeuvre value. To fill a routine in, point its entry at it.
// The manual executor flies MANOEUVRE_GAINSPEED as TurningFight while the aircraft has a
// target (its executor picks that entry); the table holds the GainSpeed of an aircraft without.
namespace ai {
namespace {

constexpr AcmEntry kNone{nullptr, nullptr};

}  // namespace

// clang-format off
extern const AcmEntry kManualRoutines[MANOEUVRE_LAST + 1] = {
    kNone,  // MANOEUVRE_SELECT
    {"LookRound", &ManualHold},  // MANOEUVRE_LOOKROUND
    {"WeldedWingMan", &ManualHold},  // MANOEUVRE_WELDEDWINGMAN
    {"ManualBailOut", &ManualHold},  // MANOEUVRE_BAILOUT
    {"TopCover", &ManualHold},  // MANOEUVRE_TOPCOVER
    {"ForceTopCover", &ManualHold},  // MANOEUVRE_FORCETOPCOVER
    {"LineAbreast", &ManualHold},  // MANOEUVRE_LINEABREAST
    {"Pincer", &ManualHold},  // MANOEUVRE_PINCER
    {"MultiWave", &ManualHold},  // MANOEUVRE_MULTIWAVE
    {"DiveAndZoom", &ManualHold},  // MANOEUVRE_DIVEANDZOOM
    {"InsideLoop", &ManualHold},  // MANOEUVRE_INSIDELOOP
    {"LagPursuit", &ManualHold},  // MANOEUVRE_LAGPURSUIT
    {"SplitManoeuvre", &ManualHold},  // MANOEUVRE_SPLITMANOEUVRE
    {"HeadOn", &ManualHold},  // MANOEUVRE_HEADON
    {"LineAstern", &ManualHold},  // MANOEUVRE_LINEASTERN
    {"VicAttack", &ManualHold},  // MANOEUVRE_VICATTACK
    {"BarrelRollAttack", &ManualHold},  // MANOEUVRE_BARRELROLLATTACK
    {"Scissors", &ManualHold},  // MANOEUVRE_SCISSORS
    {"MildScissors", &ManualHold},  // MANOEUVRE_MILDSCISSORS
    {"TurningFight", &ManualHold},  // MANOEUVRE_TURNINGFIGHT
    {"Splits", &ManualHold},  // MANOEUVRE_SPLITS
    {"ZoomAndDrop", &ManualHold},  // MANOEUVRE_ZOOMANDDROP
    {"StraightAndLevel", &ManualHold},  // MANOEUVRE_STRAIGHTANDLEVEL
    {"SpinOut", &ManualHold},  // MANOEUVRE_SPINOUT
    {"DiveForHome", &ManualHold},  // MANOEUVRE_DIVEFORHOME
    {"GoHome", &ManualHold},  // MANOEUVRE_GOHOME
    {"Regroup", &ManualHold},  // MANOEUVRE_MAKEFORFRIENDLY
    {"MoveAway", &ManualHold},  // MANOEUVRE_MOVEAWAY
    {"AccidentalSpinOut", &ManualHold},  // MANOEUVRE_ACCIDENTALSPINOUT
    {"QuickRoll", &ManualHold},  // MANOEUVRE_QUICKROLL
    {"ImmelmannTurn", &ManualHold},  // MANOEUVRE_IMMELMANNTURN
    {"Immelmann", &ManualHold},  // MANOEUVRE_IMMELMANN
    {"StayWithPrey", &ManualHold},  // MANOEUVRE_STAYWITHPREY
    {"ClimbForHome", &ManualHold},  // MANOEUVRE_CLIMBFORHOME
    {"StraightDive", &ManualHold},  // MANOEUVRE_STRAIGHTDIVE
    {"OutsideLoop", &ManualHold},  // MANOEUVRE_OUTSIDELOOP
    {"ShootToFrighten", &ManualHold},  // MANOEUVRE_SHOOTTOFRIGHTEN
    {"ShootTooEarly", &ManualHold},  // MANOEUVRE_SHOOTTOOEARLY
    {"GainHeight", &ManualHold},  // MANOEUVRE_GAINHEIGHT
    {"LagRoll", &ManualHold},  // MANOEUVRE_LAGROLL
    {"Extension", &ManualHold},  // MANOEUVRE_EXTENSION
    {"DivingRoll", &ManualHold},  // MANOEUVRE_DIVINGROLL
    {"ReverseTurn", &ManualHold},  // MANOEUVRE_REVERSETURN
    {"SelfAsBait", &ManualHold},  // MANOEUVRE_SELFASBAIT
    {"Jink", &ManualHold},  // MANOEUVRE_JINK
    {"BreakTurn", &ManualHold},  // MANOEUVRE_BREAKTURN
    {"LazyTurn", &ManualHold},  // MANOEUVRE_LAZYTURN
    {"Break180", &ManualHold},  // MANOEUVRE_BREAK180
    {"BreakLow", &ManualHold},  // MANOEUVRE_BREAKLOW
    {"BreakHigh", &ManualHold},  // MANOEUVRE_BREAKHIGH
    {"Break90", &ManualHold},  // MANOEUVRE_BREAK90
    {"HiGBarrelRoll", &ManualHold},  // MANOEUVRE_HIGBARRELROLL
    {"PanicTurn", &ManualHold},  // MANOEUVRE_PANICTURN
    {"TurnAndRun", &ManualHold},  // MANOEUVRE_TURNANDRUN
    {"LowAlt", &ManualHold},  // MANOEUVRE_LOWALT
    {"SnapShot", &ManualHold},  // MANOEUVRE_SNAPSHOT
    {"StayOnTail", &ManualHold},  // MANOEUVRE_STAYONTAIL
    {"TurnToHdgAndPitch", &ManualHold},  // MANOEUVRE_TURNTOHDGANDPITCH
    {"Zoom", &ManualHold},  // MANOEUVRE_ZOOM
    {"InterceptHigh", &ManualHold},  // MANOEUVRE_INTERCEPTHIGH
    {"InterceptLow", &ManualHold},  // MANOEUVRE_INTERCEPTLOW
    {"GainSpeed", &ManualHold},  // MANOEUVRE_GAINSPEED
    {"HeadOnAttack", &ManualHold},  // MANOEUVRE_HEADONATTACK
    {"Lufberry", &ManualHold},  // MANOEUVRE_LUFBERRY
    {"SteepDive", &ManualHold},  // MANOEUVRE_STEEPDIVE
    {"UpAndUnder", &ManualHold},  // MANOEUVRE_UPANDUNDER
    {"StallTurn", &ManualHold},  // MANOEUVRE_STALLTURN
    {"SlashingAttack", &ManualHold},  // MANOEUVRE_SLASHINGATTACK
    {"ClimbTurn", &ManualHold},  // MANOEUVRE_CLIMBTURN
    {"HiGBarrelRoll", &ManualHold},  // MANOEUVRE_ROLL360
    {"Straffe", &ManualHold},  // MANOEUVRE_STRAFFE
    {"PeelOff", &ManualHold},  // MANOEUVRE_PEELOFF
    {"FlyThroughCloud", &ManualHold},  // MANOEUVRE_FLYTHROUGHCLOUD
    {"Regroup", &ManualHold},  // MANOEUVRE_REGROUP
    {"Disengaged", &ManualHold},  // MANOEUVRE_DISENGAGED
    {"ScrewYouGuysImGoingHome", &ManualHold},  // MANOEUVRE_SCREWYOUGUYSIMGOINGHOME
    {"SpinRecovery", &ManualHold},  // MANOEUVRE_SPINRECOVERY
    {"CollisionAvoidance", &ManualHold},  // MANOEUVRE_COLLISIONAVOIDANCE
    {"Break90", &ManualHold},  // MANOEUVRE_COLLIDE
    {"Transition", &ManualTransitionHold},  // MANOEUVRE_TRANSITION
    kNone,  // MANOEUVRE_LAST
};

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
