#include "sample_missions.h"

#include <cstdio>
#include <memory>

#include "sim/movement/movecode.h"
#include "world/bf_codes.h"
#include "world/bf_level_writer.h"
#include "world/bf_stream.h"
#include "world/expr_classes.h"
#include "world/info_records.h"
#include "world/plane_type_flags.h"
#include "world/quick_missions.h"
#include "sample_object_adds.h"
#include "sample_tables.h"

namespace mkdata {
namespace {

// A ground item stops at the waypoint and stands there.
constexpr SLong kActionStop = 30;
// Sides as battlefields give them.
constexpr SLong kRaf = 1, kLuftwaffe = 2;
// Formation values: layout 0 flies elements of three, layout 3 elements of four.
constexpr SLong kVic = 0, kSchwarm = 3;

void Set(ExprHolder& h, SLong v) {
  h.SetValue(v);
}

void Item(BfList& list, UniqueID uid, SLong shape, SLong x, SLong z) {
  InfoItem info(0);
  Set(info.uid, uid);
  Set(info.shape, shape);
  info.position = At(x, 0, z);
  bfwriter::Item(list, info);
}

// An airfield at the top level (it belongs to no group) and, in a block that it owns, the
// start and end markers of its runway.
void Airfield(BfList& top, UniqueID airfield, UniqueID start, UniqueID end, SLong x, SLong z) {
  Item(top, airfield, kAirfieldShape, x, z);
  BfList block;
  block.Int(BF_UID, airfield);
  Item(block, start, kRunwayStartShape, x, z - kRunwayHalf);
  Item(block, end, kRunwayEndShape, x, z + kRunwayHalf);
  top.Nested(BF_BLOCK, block);
}

// A waypoint at a point, or (target given) at a height over the target.
struct Leg {
  UniqueID uid;
  SLong x, y, z;
  UniqueID target = 0;
  SLong action = EXPR_UNSET;
};

std::vector<InfoWaypoint> Route(std::initializer_list<Leg> legs) {
  std::vector<InfoWaypoint> route;
  route.reserve(legs.size());
  for (const Leg& leg : legs) {
    InfoWaypoint& wp = route.emplace_back(0);
    Set(wp.uid, leg.uid);
    wp.position = At(leg.x, leg.y, leg.z);
    if (leg.target != 0) Set(wp.target, leg.target);
    if (leg.action != EXPR_UNSET) Set(wp.action, leg.action);
  }
  return route;
}

struct Flight {
  UniqueID leader;
  SLong side;
  SLong type;
  SLong count;
  SLong formation;
  UniqueID homebase;
  UniqueID target;  // the aircraft it is sent against; 0 for none
  SLong x, y, z;
  // AUTO_TAKEOFF: the flight stands at its route's first point (a runway start marker) and
  // takes off; its position above is then not used. AUTO_PRECOMBAT: it starts closing on its
  // target.
  SLong movecode = AUTO_FOLLOWWP;
  // The pilots' skill (0 to 255), given to every member; a quick mission's pilots fly with it as
  // it stands.
  SLong skill = kSkillVeteran;
};

void AirGroup(BfList& top, const Flight& f, const std::vector<InfoWaypoint>& route) {
  InfoAirGrp g(0);
  Set(g.uid, f.leader);
  Set(g.nationality, f.side);
  Set(g.type, f.type);
  Set(g.count, f.count);
  Set(g.formation, f.formation);
  Set(g.movecode, f.movecode);
  Set(g.homebase, f.homebase);
  Set(g.skill, f.skill);
  if (f.target != 0) Set(g.target, f.target);
  g.position = At(f.x, f.y, f.z);
  bfwriter::AirGroup(top, g, route);
}

// A ground group: count vehicles (or men) of a type in the group's layout around the first,
// standing at a point and driving (or walking) the route with the movecode.
struct Column {
  UniqueID first;  // the first member's UID; the others are numbered on from its band
  SLong type;
  SLong count;
  SLong movecode;
  SLong x, z;
};

void GroundGroup(BfList& top, const Column& c, const std::vector<InfoWaypoint>& route) {
  InfoGrndGrp g(0);
  Set(g.uid, c.first);
  Set(g.band, c.first);
  Set(g.nationality, kRaf);
  Set(g.type, c.type);
  Set(g.count, c.count);
  Set(g.movecode, c.movecode);
  g.position = At(c.x, 0, c.z);
  bfwriter::GroundGroup(top, g, route);
}

bool Write(const char* title, const BfList& top, FileNum file, std::vector<SampleFile>& out) {
  BOStream stream;
  if (!bfwriter::Battlefield(stream, title, top)) return false;
  char name[16];
  std::snprintf(name, sizeof name, "BF%04X.BF", static_cast<unsigned>(file));
  out.push_back(SampleFile{file, name, stream.Bytes()});
  return true;
}

bool Common(std::vector<SampleFile>& out) {
  BfList top;
  Airfield(top, kRafAirfield, kRafRunwayStart, kRafRunwayEnd, kRafAirfieldX, kRafAirfieldZ);
  Airfield(top, kLwAirfield, kLwRunwayStart, kLwRunwayEnd, kLwAirfieldX, kLwAirfieldZ);
  // The campaign's fields and detection sites, where the campaign finds them.
  for (const SampleNodePlace& p : SampleNodePlaces()) {
    Item(top, p.uid, p.airfield ? kAirfieldShape : static_cast<SLong>(kSampleHutShape), p.x, p.z);
  }
  return Write("Common: the airfields", top, FIL_COMMON_BATTLEFIELD, out);
}

// Four Bf 109s come in low from the south-east over Northfold, already closing on the last of
// its Spitfires (AUTO_PRECOMBAT), which they engage, chase and shoot at as it climbs out. The
// flight of three Spitfires scrambles, takes off one after the other, climbs toward the point
// 5 km south-east of the airfield where it was to meet them, then turns home, circles, lands,
// taxis to its parking places and stops. The Bf 109s, their guns empty, fly their route on and
// home to Vauclin.
// On the airfield two lorries drive in column along the east side of the runway and stop by
// its north end, and a man walks from the south end to where they stop.
bool QuickMission1(std::vector<SampleFile>& out) {
  BfList top;
  Flight raf{kRafLeader,   kRaf,      PT_Spitfire1A, 3, kVic,
             kRafAirfield, kLwLeader, kRafAirfieldX, 0, kRafAirfieldZ - kRunwayHalf};
  raf.movecode = AUTO_TAKEOFF;
  AirGroup(top, raf,
           Route({{0x0110, 0, 0, 0, kRafRunwayStart},
                  {0x0111, kMeetX, 80000, kMeetZ},
                  {0x0112, 0, 30000, -kFinalLeg / 2, kRafAirfield, kActionLanding}}));
  Flight bf109{kLwLeader,       kLuftwaffe,   PT_Bf109E4,        4,           kSchwarm, kLwAirfield,
               kRafLastWingman, kBf109StartX, kBf109StartHeight, kBf109StartZ};
  bf109.movecode = AUTO_PRECOMBAT;
  // Against veterans the Bf 109s, bouncing the Spitfires as they climb out, would have it all
  // their own way: their regular pilots make it a fair fight.
  bf109.skill = kSkillRegular;
  AirGroup(top, bf109,
           Route({{0x0120, kMeetX, 280000, kMeetZ - 200000},
                  {0x0121, 34000000, 150000, 28000000},
                  {0x0122, 0, 30000, kFinalLeg, kLwAirfield, kActionLanding}}));
  constexpr SLong kEastSide = kRafAirfieldX + 15000, kNorthEnd = kRafAirfieldZ + 40000;
  GroundGroup(
      top,
      Column{kAirfieldLorries, PT_Truck, 2, GROUND_TAXI, kEastSide, kRafAirfieldZ - kRunwayHalf},
      Route({{0x0130, kEastSide, 0, kNorthEnd},
             {0x0131, kEastSide + 25000, 0, kNorthEnd, 0, kActionStop}}));
  GroundGroup(top,
              Column{kAirfieldMan, PT_Troop, 1, GROUND_BLOKE, kEastSide + 2000,
                     kRafAirfieldZ - kRunwayHalf},
              Route({{0x0132, kEastSide + 25000, 0, kNorthEnd - 1000, 0, kActionStop}}));
  return Write("Quick mission 1: Spitfires against Bf 109s", top, FIL_SAMPLE_QUICK_MISSION1, out);
}

// Six He 111s fly north to bomb the works south-east of Northfold and turn for home; three
// Hurricanes climb from near Northfold to meet them on the way in. Each flight starts 25 km
// from its first waypoint, and those lie 5 km apart. The raid's bombing waypoint lies over the
// works at the raid's height: there the leader's run begins, and the flight drops with him.
bool QuickMission2(std::vector<SampleFile>& out) {
  BfList top;
  Item(top, kSampleWorks, kTargetGroupShape, kWorksX, kWorksZ);
  AirGroup(
      top,
      Flight{kLwLeader, kLuftwaffe, PT_He111, 6, kVic, kLwAirfield, 0, 30700000, 450000, 33500000},
      Route({{0x0120, 30500000, 450000, 36000000},
             {0x0121, 0, 450000, 0, kSampleWorks, kActionBomb},
             {0x0122, 33000000, 300000, 30000000},
             {0x0123, 0, 30000, kFinalLeg, kLwAirfield, kActionLanding}}));
  AirGroup(top,
           Flight{kRafLeader, kRaf, PT_Hurricane1A, 3, kVic, kRafAirfield, kLwLeader, 30200000,
                  250000, 38000000},
           Route({{0x0110, 30550000, 420000, 35500000},
                  {0x0111, 0, 150000, 0, kRafAirfield},
                  {0x0112, 0, 30000, -kFinalLeg, kRafAirfield, kActionLanding}}));
  return Write("Quick mission 2: Hurricanes against a raid", top, FIL_SAMPLE_QUICK_MISSION2, out);
}

// Four Spitfires on patrol over the Channel and four Bf 109s on a sweep meet head-on, both
// flights at fighting height, the Bf 109s 500 m above. Neither is sent against the other: each
// flies its route until it sights the other and decides to fight. The survivors fly their
// routes on, home to Northfold and Vauclin.
//
// Four Spitfires: the flight entry of the quick-mission file counts flights of the type's
// flight size, three for a Spitfire, so no count of the entry gives four. The battlefield's
// group is four Spitfires (a count the entry does not govern), flying as one element of four
// like the Bf 109s, and the entry names the one flight that the player leads: the player sees
// four against four flying, as the mission's name says.
bool QuickMission3(std::vector<SampleFile>& out) {
  BfList top;
  constexpr SLong kRafLineX = kChannelMeetX - kChannelLineOffset;
  constexpr SLong kLwLineX = kChannelMeetX + kChannelLineOffset;
  AirGroup(top,
           Flight{kRafLeader, kRaf, PT_Spitfire1A, 4, kSchwarm, kRafAirfield, 0, kRafLineX,
                  kSpitfirePatrolHeight, kChannelMeetZ + kChannelStartOut},
           Route({{0x0110, kRafLineX, kSpitfirePatrolHeight, kChannelMeetZ - kChannelLegOut},
                  {0x0111, 0, 30000, -kFinalLeg, kRafAirfield, kActionLanding}}));
  AirGroup(top,
           Flight{kLwLeader, kLuftwaffe, PT_Bf109E4, 4, kSchwarm, kLwAirfield, 0, kLwLineX,
                  kBf109SweepHeight, kChannelMeetZ - kChannelStartOut},
           Route({{0x0120, kLwLineX, kBf109SweepHeight, kChannelMeetZ + kChannelLegOut},
                  {0x0121, 0, 30000, kFinalLeg, kLwAirfield, kActionLanding}}));
  return Write("Quick mission 3: four Spitfires against four Bf 109s", top,
               FIL_SAMPLE_QUICK_MISSION3, out);
}

// Texts of the quick-mission file, by their index.
enum QuickText : ULong {
  kTextCategory = 0,
  kTextMission1,
  kTextMission1Description,
  kTextMission2,
  kTextMission2Description,
  kTextNorthfold,
  kTextMission3,
  kTextMission3Description,
};

// A flight entry counts flights, not aircraft: the battlefield sequence multiplies its number by
// the flight size of its type (three Spitfires, Hurricanes or He 111s, four Bf 109s), so that the
// entries below give the aircraft that the missions' battlefields fly; quick mission 3's fourth
// Spitfire is the battlefield's own (QuickMission3).
//
// Flight kinds (low nibble of the flags): 0 RAF fighters, 6 Luftwaffe fighters, 7 Luftwaffe
// bombers; bit 7 lets the player fly the flight, bit 5 fixes it.
constexpr UByte kFlyable = 0x80, kFixed = 0x20;

QuickMissionRecord Mission(ULong name, ULong description, FileNum battlefield,
                           const QuickFlightEntry& raf, const QuickFlightEntry& luftwaffe) {
  QuickMissionRecord r;
  r.SetLong(QuickMissionRecord::kCategory, kTextCategory);
  r.SetLong(QuickMissionRecord::kName, name);
  r.SetLong(QuickMissionRecord::kDescription, description);
  r.SetFlight(0, 0, 0, raf);
  r.SetFlight(1, 0, 0, luftwaffe);
  // The player leads the RAF flight; the sequence takes the battlefield of the player's side,
  // and both sides fly from the same one.
  r.SetByte(QuickMissionRecord::kPlayerSide, 0);
  r.SetByte(QuickMissionRecord::kPlayerGroup, 0);
  r.SetByte(QuickMissionRecord::kPlayerFlight, 0);
  r.SetBattlefield(0, battlefield);
  r.SetBattlefield(1, battlefield);
  r.SetByte(QuickMissionRecord::kWeather, 0);
  r.SetByte(QuickMissionRecord::kTimeOfDay, 1);
  return r;
}

}  // namespace

ExprHolder At(SLong x, SLong y, SLong z) {
  auto w = std::make_unique<WorldExpr>();
  XyzExpr& offset = w->MakeOffset();
  offset.X.SetValue(x);
  offset.Y.SetValue(y);
  offset.Z.SetValue(z);
  w->absolute = 1;
  return ExprHolder(std::move(w));
}

std::vector<std::string> BattlefieldDirList() {
  std::vector<std::string> names = {"DIR.DIR", "quick.dat"};
  for (int slot = 2; slot <= kBattlefieldDirLastSlot; ++slot) {
    char name[16];
    std::snprintf(name, sizeof name, "BF%02X%02X.BF", kBattlefieldDir, slot);
    names.push_back(name);
  }
  return names;
}

bool SampleBattlefields(std::vector<SampleFile>& out) {
  out.clear();
  return Common(out) && QuickMission1(out) && QuickMission2(out) && QuickMission3(out);
}

bool SampleQuickFile(std::vector<UByte>& out) {
  std::vector<QuickMissionRecord> records;
  records.push_back(Mission(
      kTextMission1, kTextMission1Description, FIL_SAMPLE_QUICK_MISSION1,
      QuickFlightEntry{PT_Spitfire1A, 1, kSkillVeteran, 300000, 0, kFlyable},
      QuickFlightEntry{PT_Bf109E4, 1, kSkillVeteran, 330000, 0, static_cast<UByte>(kFlyable | 6)}));
  QuickMissionRecord raid =
      Mission(kTextMission2, kTextMission2Description, FIL_SAMPLE_QUICK_MISSION2,
              QuickFlightEntry{PT_Hurricane1A, 1, kSkillVeteran, 200000, 0, kFlyable},
              QuickFlightEntry{PT_He111, 2, 90, 450000, 0, static_cast<UByte>(kFixed | 7)});
  // The raid's target: Northfold, the only target of the mission's one target area.
  raid.SetTargetArea(0, kTextNorthfold);
  raid.SetTargetSlot(0, kRafAirfield);
  raid.SetLong(QuickMissionRecord::kTarget, kRafAirfield);
  records.push_back(raid);
  // One flight of Spitfires that the player leads: the battlefield flies four (QuickMission3).
  records.push_back(
      Mission(kTextMission3, kTextMission3Description, FIL_SAMPLE_QUICK_MISSION3,
              QuickFlightEntry{PT_Spitfire1A, 1, kSkillVeteran, kSpitfirePatrolHeight, 0, kFlyable},
              QuickFlightEntry{PT_Bf109E4, 1, kSkillVeteran, kBf109SweepHeight, 0,
                               static_cast<UByte>(kFlyable | 6)}));
  const std::vector<std::string> texts = {
      "Sample missions",
      "Spitfires against Bf 109s",
      "A flight of three Spitfires meets four Bf 109s over the Channel.",
      "Hurricanes against a raid",
      "Three Hurricanes climb to meet six He 111s bound for Northfold.",
      "Northfold airfield",
      "Four Spitfires against four Bf 109s",
      "Four Spitfires on patrol over the Channel meet four Bf 109s head-on.",
  };
  return WriteQuickFile(QUICK_NEWEST_VERSION, records, texts, out);
}

}  // namespace mkdata
