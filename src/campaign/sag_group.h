#pragma once
// Grouped aircraft (SAGs): one aircraft record standing for a whole squad in the 3D world, drawn
// as a group shape with one element per aircraft, until it is expanded into real aircraft near
// the player.
//
// Least form of the group shapes: until the 3D engine gives each SAG's group shape its own
// animation data, the elements (an animation byte and an X, Y, Z offset each) and the shared data
// of the shape (the UID that last laid it out, its extents and radius) live in this table, kept
// per SAG by its UID in the band 4608 to 4863. The animation byte keeps the shape's meaning: bit 6
// (0x40) hides the element, bits 4-5 both set mark it dead.

#include <array>
#include <vector>

#include "core/types.h"
#include "world/item.h"

class AirStruc;

namespace sag {

// The SAG band.
constexpr UWord kFirstUID = 4608;
constexpr UWord kLastUID = 4863;
constexpr int kBandSize = kLastUID - kFirstUID + 1;
// The group shape's elements: the base element and one for each aircraft of a squad.
constexpr int kGroupElements = 16;
constexpr SLong kMostAircraft = kGroupElements - 1;
constexpr UByte kElementHidden = 0x40;
constexpr UByte kElementDead = 0x30;

// Movecodes of the grouped aircraft (beside the sim's).
constexpr int kSagFollowWp47 = 47;
constexpr int kSagLand48 = 48;
constexpr int kSagCombat49 = 49;
constexpr int kSagFollowWp50 = 50;
constexpr int kSagBombDone51 = 51;
constexpr int kSagDestroyed = 52;
constexpr int kSagFollow = 60;
constexpr int kSagFollowCombat = 61;
constexpr int kSagOffMap62 = 62;

struct SagElement {
  UByte anim = kElementHidden;
  SLong x = 0;
  SWord y = 0;
  SLong z = 0;
  bool Visible() const { return (anim & kElementHidden) == 0; }
  // Shown and not a wreck: one of the squad's aircraft.
  bool Counts() const { return Visible() && (anim & kElementDead) != kElementDead; }
};

// What the SAG keeps besides its aircraft record.
struct SagGroup {
  bool made = false;
  ShapeNum elementShape = 0;
  std::array<SagElement, kGroupElements> elements{};
  // The waypoint action noted on reaching a waypoint, acted on by the periodic step.
  SLong pendingAction = 0;
  // Centiseconds of SAG combat.
  SLong combatTimer = 0;
  // While expanded: the UID of the aircraft that stands in for each element (0 none).
  std::array<UWord, kGroupElements> aircraft{};
};

// The shared data of a group shape.
struct SagShapeData {
  UWord laidOutBy = 0;
  SLong extentX = 0;
  SLong extentY = 0;
  SLong extentZ = 0;
  SLong radius = 0;
};

// The SAG record of an item of the band; null for any other item.
AirStruc* AsSAG(item* it);
// The table entry of a SAG (null outside the band). Made on first use.
SagGroup* GroupOf(const AirStruc& group);
SagShapeData& ShapeDataOf(ShapeNum shape);
// The SAG's formation code (bits 8-13 of its formation word).
SLong FormationCode(const AirStruc& group);
// The element shape's radius (least form: from the shape header's size word).
SLong ElementRadius(ShapeNum element);

// SAGCountSquadronSize: the visible elements of the SAG's group shape. A wreck left on the shape
// by a collapse shows but is no longer one of the squad's aircraft.
SLong SAGCountSquadronSize(const AirStruc& group);
// The element of the k-th aircraft (element k + 1: element 0 is the base).
SagElement* AircraftElement(AirStruc& group, SLong k);

// Squared distance from the player's ghost aircraft; huge when there is none.
double DistanceSqFromPlayer(const item& it);
// The expanded aircraft of a SAG, flight by flight along fly.nextflight, each flight from its
// leader along the followers (a damaged chain is cut at 64 aircraft and at any repeat).
std::vector<AirStruc*> ExpandedAircraft(const AirStruc& group);
// The SAG of an expanded aircraft; null for any other item.
AirStruc* SagOf(item* it);

// The item as an aircraft record; null for any other item.
AirStruc* AircraftRecord(item* it);
// Dying or dead (its dead-time set).
bool IsDying(const item& it);
// Of a type that fights other aircraft (aerobatic class not 0).
bool Dogfights(const AirStruc& a);

// The item taken out of its sector, when it is in one, and put into the sector under it.
void TakeOutOfWorld(item& it);
void PutIntoWorld(item& it);

void ResetGroupsForTests();

}  // namespace sag
