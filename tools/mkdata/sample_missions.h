#pragma once
// The sample missions: the battlefields of directory 0x8A and the quick-mission file, written
// through the program's own writers (the battlefield level writer and the quick-mission file
// writer).
//
//   0x8A01 quick.dat   three quick missions (version 2, with their texts)
//   0x8A05 BF8A05.BF   the common battlefield: the airfields with their runway markers
//   0x8A10 BF8A10.BF   quick mission 1: a Spitfire flight against a Bf 109 flight
//   0x8A11 BF8A11.BF   quick mission 2: Hurricanes intercepting a He 111 raid
//   0x8A13 BF8A13.BF   quick mission 3: four Spitfires meeting four Bf 109s over the Channel
//   (0x8A12 is the sample campaign's target, sample_campaign.h)
//
// Every mission loads the common battlefield first (the battlefield sequence starts with it);
// a mission's own battlefield names the airfields as home bases and landing targets. Both
// sides of a mission fly from the same battlefield: the player's flight is chosen by the
// record's player side, group and flight, not by the file.
//
// World layout (centimetres; +Z north, +X east, Y up): the RAF airfield Northfold lies north of
// the Channel, the Luftwaffe airfield Vauclin south of it; their runways run north from a start
// marker to an end marker. In quick mission 1 the RAF flight starts on the ground at Northfold
// (its route begins at the runway start marker) and the Bf 109s, already closing on its last
// Spitfire, meet it near the airfield as it climbs out; in quick mission 2 both flights start
// airborne on routes that meet; in quick mission 3 both flights start at fighting height over the
// Channel on routes that meet head-on. Every route ends 12 km out from its flight's airfield (6 km
// for the Spitfires of quick mission 1, whose whole sortie fits in ten minutes) with a landing
// (action 3), from where the flight flies in to its circuit.

#include <string>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"
#include "world/expr.h"
#include "world/unique_id.h"

namespace mkdata {

constexpr UByte kBattlefieldDir = 0x8A;
// The last slot listed in the directory: the start-setup battlefields 0x8A3A to 0x8A49 are
// named, though the tree holds none of them yet.
constexpr UByte kBattlefieldDirLastSlot = 0x49;
constexpr FileNum FIL_SAMPLE_QUICK_MISSION1 = 0x8A10;
constexpr FileNum FIL_SAMPLE_QUICK_MISSION2 = 0x8A11;
constexpr FileNum FIL_SAMPLE_QUICK_MISSION3 = 0x8A13;
constexpr int kSampleQuickMissions = 3;

// The airfields and their runway markers (start markers from 0x3A80, end markers from 0x3B80,
// each owned by its airfield).
constexpr UniqueID kRafAirfield = AfFieldBAND;
constexpr UniqueID kLwAirfield = AfFieldBAND + 1;
constexpr UniqueID kRafRunwayStart = 0x3A80;
constexpr UniqueID kLwRunwayStart = 0x3A81;
constexpr UniqueID kRafRunwayEnd = 0x3B80;
constexpr UniqueID kLwRunwayEnd = 0x3B81;
// The leaders of the two flights of each mission; their members are numbered from the
// aircraft band.
constexpr UniqueID kRafLeader = AirPlaneBAND + 0x10;
constexpr UniqueID kLwLeader = AirPlaneBAND + 0x20;
// The loader numbers the other members of a flight from the first free UID of the aircraft band,
// the RAF flight of a mission first (it comes first in the battlefield): quick mission 1's
// Spitfires behind the leader are 0x1300 and 0x1301. The Bf 109s go for the last of them, the
// aircraft furthest from the player's (the RAF leader's) place.
constexpr UniqueID kRafLastWingman = AirPlaneBAND + 1;

// Quick mission 1's lorries at Northfold (vehicle band) and the man who walks there (people's
// band).
constexpr UniqueID kAirfieldLorries = 0x2900;
constexpr UniqueID kAirfieldMan = 0x3C40;

constexpr SLong kRafAirfieldX = 30000000, kRafAirfieldZ = 40000000;
constexpr SLong kLwAirfieldX = 34000000, kLwAirfieldZ = 26000000;
// Half the runway's length: the markers lie this far south and north of the airfield.
constexpr SLong kRunwayHalf = 60000;
// Where the flights of quick mission 1 meet: 3 km east and 4.5 km south of Northfold, 800 m up,
// close enough that the Spitfires are back on the ground ten minutes after they scramble.
constexpr SLong kMeetX = kRafAirfieldX + 300000, kMeetZ = kRafAirfieldZ - 450000;
// Where the Bf 109s of quick mission 1 start: 3 km east and 7 km south of Northfold, 500 m up,
// within the 8 km at which a closing fighter keeps after its target rather than its route.
constexpr SLong kBf109StartX = kRafAirfieldX + 300000, kBf109StartZ = kRafAirfieldZ - 700000;
constexpr SLong kBf109StartHeight = 50000;

// Quick mission 2's target: a works 3 km east and 5 km south of Northfold, a group of buildings
// (the works itself, two sheds and a chimney) drawn with the sample target group shape.
constexpr UniqueID kSampleWorks = ItemBAND;
constexpr SLong kWorksX = kRafAirfieldX + 300000, kWorksZ = kRafAirfieldZ - 500000;

// Quick mission 3 meets over the Channel, 21 km east and 68 km south of Northfold: the four
// Spitfires start 8 km north of the point at 4,500 m flying south, the four Bf 109s 8 km south
// of it at 5,000 m flying north, 2 km to the east of the Spitfires' line, so that each comes
// within the 8 km at which it can be seen well inside the first minute. Each route's first
// waypoint lies 6 km past the point, its next is its landing.
constexpr SLong kChannelMeetX = kRafAirfieldX + 2100000, kChannelMeetZ = kRafAirfieldZ - 6800000;
constexpr SLong kChannelStartOut = 800000, kChannelLegOut = 600000, kChannelLineOffset = 100000;
constexpr SLong kSpitfirePatrolHeight = 450000, kBf109SweepHeight = 500000;

// Shape numbers of the sample items (the shape table comes with the 3D engine's data).
constexpr SLong kAirfieldShape = 400;
constexpr SLong kRunwayStartShape = 401;
constexpr SLong kRunwayEndShape = 402;
constexpr SLong kTargetGroupShape = 640;

// Waypoint actions: a landing, and a bomber's bombing run on the waypoint's target.
inline constexpr SLong kActionLanding = 3;
inline constexpr SLong kActionBomb = 10;
// A route's landing waypoint lies 12 km out from its airfield, 300 m up: the flight comes in
// from there straight to its circuit.
inline constexpr SLong kFinalLeg = 1200000;
// The skill of the sample flights' pilots: veterans, and the less seasoned pilots of mission 1's
// Bf 109s, whose skill is worth more in the air (a Luftwaffe pilot flies with his skill + 60).
inline constexpr SLong kSkillVeteran = 135;
inline constexpr SLong kSkillRegular = 98;

// One file of the battlefield directory.
struct SampleFile {
  FileNum file = FIL_NULL;
  std::string name;  // as listed in the directory's DIR.DIR
  std::vector<UByte> bytes;
};

// A position at an absolute point; coordinates of 0 are not written and read back as 0.
ExprHolder At(SLong x, SLong y, SLong z);

// The directory's list: DIR.DIR, quick.dat, and "BF8Axx.BF" for slot xx up to the last slot.
std::vector<std::string> BattlefieldDirList();
// The common and the quick missions' battlefields; false when a writer refused one.
bool SampleBattlefields(std::vector<SampleFile>& out);
// The quick-mission file; false when its writer refused it.
bool SampleQuickFile(std::vector<UByte>& out);

}  // namespace mkdata
