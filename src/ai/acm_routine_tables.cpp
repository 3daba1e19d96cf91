#include "ai/acm_routines.h"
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
    {"SimpleLookRound", &SimpleHold},  // MANOEUVRE_LOOKROUND
    {"SimpleWeldedWingMan", &SimpleHold},  // MANOEUVRE_WELDEDWINGMAN
    {"SimpleBailOut", &SimpleHold},  // MANOEUVRE_BAILOUT
    {"SimpleTopCover", &SimpleHold},  // MANOEUVRE_TOPCOVER
    {"SimpleForceTopCover", &SimpleHold},  // MANOEUVRE_FORCETOPCOVER
    {"SimpleLineAbreast", &SimpleHold},  // MANOEUVRE_LINEABREAST
    {"SimplePincer", &SimpleHold},  // MANOEUVRE_PINCER
    {"SimpleMultiWave", &SimpleHold},  // MANOEUVRE_MULTIWAVE
    {"SimpleDiveAndZoom", &SimpleHold},  // MANOEUVRE_DIVEANDZOOM
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_INSIDELOOP
    {"SimpleTurningFight", &SimpleHold},  // MANOEUVRE_LAGPURSUIT
    {"SimpleSplitManoeuvre", &SimpleHold},  // MANOEUVRE_SPLITMANOEUVRE
    {"SimpleHeadOn", &SimpleHold},  // MANOEUVRE_HEADON
    {"SimpleLineAstern", &SimpleHold},  // MANOEUVRE_LINEASTERN
    {"SimpleVicAttack", &SimpleHold},  // MANOEUVRE_VICATTACK
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_BARRELROLLATTACK
    {"SimpleScissors", &SimpleHold},  // MANOEUVRE_SCISSORS
    {"SimpleMildScissors", &SimpleHold},  // MANOEUVRE_MILDSCISSORS
    {"SimpleTurningFight", &SimpleHold},  // MANOEUVRE_TURNINGFIGHT
    {"SimpleSplits", &SimpleHold},  // MANOEUVRE_SPLITS
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_ZOOMANDDROP
    {"SimpleStraightAndLevel", &SimpleHold},  // MANOEUVRE_STRAIGHTANDLEVEL
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_SPINOUT
    {"SimpleDiveForHome", &SimpleHold},  // MANOEUVRE_DIVEFORHOME
    {"SimpleGoHome", &SimpleHold},  // MANOEUVRE_GOHOME
    {"SimpleRegroup", &SimpleHold},  // MANOEUVRE_MAKEFORFRIENDLY
    {"SimpleMoveAway", &SimpleHold},  // MANOEUVRE_MOVEAWAY
    {"SimpleAccidentalSpinOut", &SimpleHold},  // MANOEUVRE_ACCIDENTALSPINOUT
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_QUICKROLL
    {"SimpleImmelmannTurn", &SimpleHold},  // MANOEUVRE_IMMELMANNTURN
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_IMMELMANN
    {"SimpleTurningFight", &SimpleHold},  // MANOEUVRE_STAYWITHPREY
    {"SimpleClimbForHome", &SimpleHold},  // MANOEUVRE_CLIMBFORHOME
    {"SimpleStraightDive", &SimpleHold},  // MANOEUVRE_STRAIGHTDIVE
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_OUTSIDELOOP
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_SHOOTTOFRIGHTEN
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_SHOOTTOOEARLY
    {"SimpleGainHeight", &SimpleHold},  // MANOEUVRE_GAINHEIGHT
    {"SimpleTurningFight", &SimpleHold},  // MANOEUVRE_LAGROLL
    {"SimpleMoveAway", &SimpleHold},  // MANOEUVRE_EXTENSION
    {"SimpleDivingRoll", &SimpleHold},  // MANOEUVRE_DIVINGROLL
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_REVERSETURN
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_SELFASBAIT
    {"SimpleScissors", &SimpleHold},  // MANOEUVRE_JINK
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_BREAKTURN
    {"SimpleMildScissors", &SimpleHold},  // MANOEUVRE_LAZYTURN
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_BREAK180
    {"SimpleBreakLow", &SimpleHold},  // MANOEUVRE_BREAKLOW
    {"SimpleBreakHigh", &SimpleHold},  // MANOEUVRE_BREAKHIGH
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_BREAK90
    {"SimpleHiGBarrelRoll", &SimpleHold},  // MANOEUVRE_HIGBARRELROLL
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_PANICTURN
    {"SimpleTurnAndRun", &SimpleHold},  // MANOEUVRE_TURNANDRUN
    {"SimpleLowAlt", &SimpleHold},  // MANOEUVRE_LOWALT
    {"SimpleSnapShot", &SimpleHold},  // MANOEUVRE_SNAPSHOT
    {"SimpleStayOnTail", &SimpleHold},  // MANOEUVRE_STAYONTAIL
    {"SimpleTurnToHdgAndPitch", &SimpleHold},  // MANOEUVRE_TURNTOHDGANDPITCH
    {"SimpleZoom", &SimpleHold},  // MANOEUVRE_ZOOM
    {"SimpleInterceptHigh", &SimpleHold},  // MANOEUVRE_INTERCEPTHIGH
    {"SimpleInterceptLow", &SimpleHold},  // MANOEUVRE_INTERCEPTLOW
    {"SimpleGainSpeed", &SimpleHold},  // MANOEUVRE_GAINSPEED
    {"SimpleHeadOnAttack", &SimpleHold},  // MANOEUVRE_HEADONATTACK
    {"SimpleLufberry", &SimpleHold},  // MANOEUVRE_LUFBERRY
    {"SimpleSteepDive", &SimpleHold},  // MANOEUVRE_STEEPDIVE
    {"SimpleUpAndUnder", &SimpleHold},  // MANOEUVRE_UPANDUNDER
    {"SimpleStallTurn", &SimpleHold},  // MANOEUVRE_STALLTURN
    {"SimpleSlashingAttack", &SimpleHold},  // MANOEUVRE_SLASHINGATTACK
    {"SimpleClimbTurn", &SimpleHold},  // MANOEUVRE_CLIMBTURN
    {"SimpleRoll360", &SimpleHold},  // MANOEUVRE_ROLL360
    {"SimpleStraffe", &SimpleHold},  // MANOEUVRE_STRAFFE
    {"SimplePeelOff", &SimpleHold},  // MANOEUVRE_PEELOFF
    {"SimpleFlyThroughCloud", &SimpleHold},  // MANOEUVRE_FLYTHROUGHCLOUD
    {"SimpleRegroup", &SimpleHold},  // MANOEUVRE_REGROUP
    {"SimpleDisengaged", &SimpleHold},  // MANOEUVRE_DISENGAGED
    {"SimpleScrewYouGuysImGoingHome", &SimpleHold},  // MANOEUVRE_SCREWYOUGUYSIMGOINGHOME
    {"SimpleDefault", &SimpleHold},  // MANOEUVRE_SPINRECOVERY
    {"SimpleCollisionAvoidance", &SimpleHold},  // MANOEUVRE_COLLISIONAVOIDANCE
    {"SimpleCollide", &SimpleHold},  // MANOEUVRE_COLLIDE
    {"SimpleTransition", &SimpleTransitionHold},  // MANOEUVRE_TRANSITION
    kNone,  // MANOEUVRE_LAST
};
// clang-format on

}  // namespace ai
