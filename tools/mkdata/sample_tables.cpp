/*
 * Builds a small, fixed set of campaign data in memory: node, unit and convoy records, the places
 * on the map where some of those nodes stand, and the start templates as raw bytes.
 * FillSampleTables empties a NodeData, fills its lists and registers them last; SampleTablesBytes
 * runs it and has NodeData write the result. SampleNodePlaces takes its uids from the same
 * constants as the table filler, and that shared numbering is what ties a place to its record.
 * Squadrons refer to their airfields by uid too, so a changed range must be followed through all
 * of these functions.
 */
#include "sample_tables.h"

#include <array>
#include <cmath>
#include <cstring>
#include <utility>

#include "campaign/campaign.h"
#include "campaign/node_data.h"
#include "sample_campaign.h"
#include "sample_directives.h"
#include "sample_missions.h"
#include "world/plane_type_flags.h"

namespace mkdata {
namespace {

// The Geschwader in the order of their first Gruppe (160 + 3 x index): kind, number, type.
struct WaderRow {
  // A row's position is part of the data: row w owns the Gruppen 160 + 3 * w to 162 + 3 * w and
  // the airfield 0x3202 + w. Row 2, for example, has Gruppen 166 to 168 at 0x3204. Moving or
  // inserting a row renumbers the ones after it.
  UByte kind;  // 0 J, 1 S, 2 Z, 3 K
  UByte number;
  UByte type;
};
constexpr std::array<WaderRow, 24> kWaders = {{
    {0, 3, PT_Bf109E4},  {0, 26, PT_Bf109E4}, {0, 51, PT_Bf109E4}, {0, 52, PT_Bf109E4},
    {0, 54, PT_Bf109E4}, {2, 26, PT_Bf110C4}, {2, 76, PT_Bf110C4}, {3, 1, PT_He111},
    {3, 2, PT_Do17},     {3, 3, PT_Do17},     {3, 4, PT_He111},    {3, 53, PT_He111},
    {3, 76, PT_Do17},    {0, 2, PT_Bf109E4},  {0, 27, PT_Bf109E4}, {0, 53, PT_Bf109E4},
    {1, 1, PT_Ju87B2},   {1, 2, PT_Ju87B2},   {1, 77, PT_Ju87B2},  {2, 2, PT_Bf110C4},
    {3, 27, PT_He111},   {3, 51, PT_Ju88},    {3, 54, PT_Ju88},    {3, 55, PT_He59},
}};

// The ranges must not run into each other. The 15 sectors end at 0x330E, just short of the
// satellites, and the 16 observer posts end at 0x346F, directly before the first radar, so one
// more post would take a radar's uid.
constexpr UWord kSectorFirst = 0x3300;
constexpr UWord kSatelliteFirst = 0x3310;
constexpr UWord kObserverFirst = 0x3460;
constexpr UWord kRadarFirst = 0x3470;

// Makes a record with the defaults the sample's nodes share and a zeroed tail sized for its table.
// Outside NT_SMALL the tail is 78 bytes shorter than the record, and 78 is also the lowest offset
// the setters below write to. The table's record size must be at least 78 there, or the
// subtraction goes negative before the cast.
ItemInfoRecord Node(NodeTable table, UWord uid, SLong kind, SLong type) {
  ItemInfoRecord r;
  r.table = table;
  r.uid = uid;
  r.kind = kind;
  r.type = type;
  r.seenKind = 0;
  r.seenType = 1;
  r.damage2 = 255;
  const int size = NodeTableShapeOf(table).recordSize;
  r.extra.assign(static_cast<std::size_t>(table == NT_SMALL ? size : size - 78), 0);
  return r;
}

// The Luftwaffe's airfields of the Gruppen (second general table from 0x3202).
constexpr UWord kLwFieldFirst = 0x3202;
// Must be at least the 24 rows of kWaders, as each Geschwader takes the field at its own index.
// With 28 the last four fields, 0x321A to 0x321D, have no Gruppe.
constexpr UWord kLwFieldCount = 28;
constexpr UWord kSectors = 15;
constexpr UWord kSatellites = 14;
constexpr UWord kObservers = 16;
constexpr UWord kRadars = 10;

// The listed numbers override the rule of three in the default. Squadron 66 is divisible by three
// and still flies the Hurricane, while 69 falls through to the Spitfire and 70 to the Hurricane.
SLong RafTypeOf(SLong sq) {
  switch (sq) {
    case 74:
      return PT_Spitfire1A;
    case 75:
      return PT_Spitfire1B;
    case 66:
      return PT_Hurricane1A;
    case 68:
      return PT_Hurricane1B;
    case 118:
      return PT_Defiant;
    case 119:
      return PT_Blenheim;
    default:
      return sq % 3 == 0 ? PT_Spitfire1A : PT_Hurricane1A;
  }
}

}  // namespace

// Starts from an empty NodeData, so whatever the caller had in it is lost and a second call gives
// the same tables instead of doubling them.
void FillSampleTables(NodeData& nodes) {
  nodes = NodeData{};
  // Sector stations and their satellites: a chain from each station through its satellite.
  for (UWord i = 0; i < kSectors; ++i) {
    ItemInfoRecord s = Node(NT_SECTORS, static_cast<UWord>(kSectorFirst + i), 1, 2);
    s.SetByteAt(90, 3);
    s.SetIntAt(115, 2659 + i % 4);
    // Only 14 satellites are numbered in sequence, so the fifteenth station, 0x330E, keeps the
    // zero from Node at this offset.
    if (i < 14) s.SetIntAt(91, kSatelliteFirst + i);
    nodes.items.push_back(s);
  }
  for (UWord i = 0; i < 15; ++i) {
    // The last satellite is the rest airfield, far from the fighting.
    const UWord uid = i < 14 ? static_cast<UWord>(kSatelliteFirst + i) : Squadron::REST_AIRFIELD;
    ItemInfoRecord s = Node(NT_SATELLITES, uid, 1, 3);
    s.SetByteAt(90, 2);
    // The link back to the station: satellite 0x3313 points to sector 0x3303, whose offset 91
    // points to it in turn. The rest airfield is given the first sector, though that sector's own
    // link names satellite 0x3310.
    s.SetIntAt(103, kSectorFirst + (i < 14 ? i : 0));
    nodes.items.push_back(s);
  }
  // Observer posts and radars share one table and one loop: i = 15 gives post 0x346F, i = 16 radar
  // 0x3470. The 26 and 16 must agree with kObservers and kRadars, which SampleNodePlaces counts
  // by.
  for (UWord i = 0; i < 26; ++i) {
    const bool radar = i >= 16;
    const UWord uid = static_cast<UWord>(radar ? kRadarFirst + (i - 16) : kObserverFirst + i);
    nodes.items.push_back(Node(NT_DETECTION, uid, radar ? 3 : 2, radar ? 9 : 8));
  }
  // The general targets: the sample's works first, with its battlefield.
  ItemInfoRecord works = Node(NT_TARGETS, kSampleWorks, 4, 12);
  // The one record here that is given a battlefield file.
  works.file = FIL_SAMPLE_CAMPAIGN_TARGET;
  nodes.items.push_back(works);
  // Starts at 1 because the works are already in the table: 188 more targets, 0x3001 to 0x30BC,
  // their types cycling through 12 to 19.
  for (UWord i = 1; i < 189; ++i) {
    nodes.items.push_back(Node(NT_TARGETS, static_cast<UWord>(0x3000 + i), 4, 12 + i % 8));
  }
  // The second general table holds the sample's two airfields.
  nodes.items.push_back(Node(NT_TARGETS2, kRafAirfield, 1, 4));
  nodes.items.push_back(Node(NT_TARGETS2, kLwAirfield, 1, 5));
  for (UWord i = 0; i < kLwFieldCount; ++i) {
    nodes.items.push_back(Node(NT_TARGETS2, static_cast<UWord>(kLwFieldFirst + i), 5, 20));
  }
  for (UWord i = 0; i < 7; ++i) {
    nodes.items.push_back(Node(NT_INDUSTRY, static_cast<UWord>(0x3500 + i), 6, 30));
  }
  for (UWord i = 0; i < 16; ++i) {
    ItemInfoRecord f = Node(NT_FACTORIES, static_cast<UWord>(0x3520 + i), 7, 31);
    f.SetIntAt(82, 20 + i);
    f.SetIntAt(78, 20 + i);
    // An offset has its meaning only within its table: here 90 holds a signed number, while the
    // sectors and satellites keep a single byte there. Every fourth factory gets the negative
    // value.
    f.SetIntAt(90, i % 4 == 0 ? -30 : 40);
    nodes.items.push_back(f);
  }
  // Convoys that sail on no day of the sample.
  for (UWord i = 0; i < 32; ++i) {
    ConvoyRecord c;
    c.uid = static_cast<ULong>(0x2A80 + i);
    c.kind = 8;
    c.type = 40;
    c.days[0] = 200;
    nodes.convoys.push_back(c);
  }
  // The RAF's squadrons, 64 to 116, then 118 and 119.
  auto addRaf = [&](SLong sq, int ordinal) {
    Squadron s;
    s.number = static_cast<UByte>(sq);
    s.aircraftType = RafTypeOf(sq);
    s.aivalue = static_cast<UByte>(sq == kSampleSquadron ? 100 : 200);
    s.skill = static_cast<UByte>(sq == kSampleSquadron ? kSkillVeteran : 100 + sq % 40);
    s.leaderSkill = static_cast<UByte>(150 + sq % 50);
    s.leaderName = static_cast<UWord>(1901 + sq % 100);
    // The shift of 37 within 100 names keeps the successor different from the leader: squadron 64
    // gets 1965 and 1902. The Gruppen do the same below with a shift of 51 within 144 names.
    s.successorName = static_cast<UWord>(1901 + (sq + 37) % 100);
    s.carried5 = 120;
    // Even numbers go to a sector station and odd ones to a satellite: 64 to 0x3304, 65 to 0x3319.
    // The remainders stay inside the 15 and 14 uids made above, so no squadron is put on the rest
    // airfield.
    s.airfield =
        sq == kSampleSquadron
            ? kRafAirfield
            : static_cast<UWord>(sq % 2 == 0 ? kSectorFirst + sq % 15 : kSatelliteFirst + sq % 14);
    s.pilots = 20;
    s.serviceable = static_cast<UByte>(12 + sq % 5);
    s.repairShort = static_cast<UByte>(sq % 3);
    s.status = 2;
    s.activity = 6;
    s.ordinal = static_cast<UByte>(ordinal);
    nodes.squadrons.push_back(s);
  };
  // The ordinals run from 1 for squadron 64 to 53 for squadron 116; 118 and 119 stand outside the
  // sequence with 0.
  for (SLong sq = 64; sq <= 116; ++sq) addRaf(sq, static_cast<int>(sq - 63));
  addRaf(118, 0);
  addRaf(119, 0);
  for (std::size_t w = 0; w < kWaders.size(); ++w) {
    const WaderRow& row = kWaders[w];
    nodes.geschwader.push_back(
        Geschwader{row.kind, row.number, static_cast<UByte>(2 + w % 2), row.type, 0, 0});
    for (UByte g = 0; g < 3; ++g) {
      // Runs from 160 to 231, which still fits the UByte the number is stored in.
      const SLong sq = 160 + static_cast<SLong>(3 * w) + g;
      Squadron s;
      s.number = static_cast<UByte>(sq);
      s.aircraftType = row.type;
      s.aivalue = static_cast<UByte>(sq == kSampleGruppe ? 100 : 200);
      s.skill = static_cast<UByte>(sq == kSampleGruppe ? 90 : 110 + sq % 30);
      s.leaderSkill = static_cast<UByte>(160 + sq % 40);
      s.leaderName = static_cast<UWord>(2007 + sq % 144);
      s.successorName = static_cast<UWord>(2007 + (sq + 51) % 144);
      s.carried5 = 120;
      s.airfield = sq == kSampleGruppe ? kLwAirfield : static_cast<UWord>(0x3202 + w);
      // 30 to 40 serviceable: enough for the directives to count most Gruppen (bombers need
      // more than 35).
      s.pilots = 40;
      s.serviceable = static_cast<UByte>(30 + sq % 11);
      s.status = 2;
      s.activity = 6;
      // The index of the Geschwader pushed at the start of this pass, so the two lists must keep
      // the same order.
      s.wader = static_cast<UByte>(w);
      s.gruppeNumber = g;
      nodes.squadrons.push_back(s);
    }
  }
  // Comes after the last push_back, when all the lists have their final contents.
  nodes.RegisterTables();
}

// Only airfields and detection sites are placed here; the targets, industry, factories and the
// sample's own two airfields are not in the list.
std::vector<SampleNodePlace> SampleNodePlaces() {
  // South-east England north of the Channel (z grows northwards, 1 km = 100000): the RAF's
  // fields in two arcs north of Northfold, the radar chain along the coast, the observer posts
  // behind it, the Gruppen's fields in France; all at least 18 km from Northfold, the sample
  // Gruppe's field and the quick missions' meeting points.
  constexpr SLong km = 100000;
  constexpr double kPi = 3.14159265358979;
  // Spreads n points over 200 degrees around (300, 400) km, from -10 + offset to 190 + offset, and
  // rounds them to whole kilometres. The eighth of 15 sectors (i = 7) lies at 90 degrees, at x 300
  // and z 445. n must be above 1 because of the division by n - 1.
  const auto arc = [](UWord i, UWord n, double radius, double offset) {
    const double a = (-10.0 + offset + 200.0 * i / (n - 1)) * kPi / 180.0;
    return std::pair<SLong, SLong>{
        static_cast<SLong>(std::lround(300.0 + radius * std::cos(a))) * km,
        static_cast<SLong>(std::lround(400.0 + radius * std::sin(a))) * km};
  };
  std::vector<SampleNodePlace> out;
  for (UWord i = 0; i < kSectors; ++i) {
    const auto [x, z] = arc(i, kSectors, 45.0, 0.0);
    out.push_back({static_cast<UWord>(kSectorFirst + i), x, z, true});
  }
  for (UWord i = 0; i < kSatellites; ++i) {
    const auto [x, z] = arc(i, kSatellites, 70.0, 7.0);
    out.push_back({static_cast<UWord>(kSatelliteFirst + i), x, z, true});
  }
  // The rest airfield, away to the north-west, inside the map.
  out.push_back({Squadron::REST_AIRFIELD, 200 * km, 460 * km, true});
  for (UWord i = 0; i < kObservers; ++i) {
    out.push_back({static_cast<UWord>(kObserverFirst + i), (215 + 12 * (i % 8)) * km,
                   (360 + 20 * (i / 8)) * km, false});
  }
  for (UWord i = 0; i < kRadars; ++i) {
    out.push_back({static_cast<UWord>(kRadarFirst + i), (200 + 20 * i) * km, 350 * km, false});
  }
  // Ten fields to a row, 15 km apart, with the rows 12 km apart: i = 27 stands at x 335, z 224.
  for (UWord i = 0; i < kLwFieldCount; ++i) {
    out.push_back({static_cast<UWord>(kLwFieldFirst + i), (230 + 15 * (i % 10)) * km,
                   (200 + 12 * (i / 10)) * km, true});
  }
  return out;
}

std::vector<UByte> SampleTablesBytes() {
  NodeData nodes;
  FillSampleTables(nodes);
  std::vector<UByte> out;
  nodes.WriteTables(out);
  return out;
}

std::vector<UByte> SampleCampaignTemplate(int n) {
  namespace cf = campaign_field;
  const bool full = n == 0;
  std::vector<UByte> t(full ? CAMPAIGN_TEMPLATE_FULL_SIZE : CAMPAIGN_TEMPLATE_HEADER_SIZE, 0);
  // Stores the value low byte first whatever the host's order, so 0x34FF becomes FF 34 00 00.
  // There is no bounds check: the offset plus four must lie within the 141 bytes of the short
  // templates.
  auto put = [&](int at, ULong v) {
    for (std::size_t i = 0; i < 4; ++i)
      t[static_cast<std::size_t>(at) + i] = static_cast<UByte>(v >> (8 * i));
  };
  constexpr ULong day = 86400;
  constexpr ULong july10 = Campaign::kFirstDay;
  // The phases: 10 July - 11 August, 12 - 23 August, 24 August - 6 September, 7 - 15 September.
  struct Phase {
    ULong start, end;
    SLong lw, raf;
  };
  // An end is the phase's last day itself, not the day after: 10 July plus 32 days is 11 August.
  // The fifth row repeats the dates of the fourth with both strategy states at 0.
  const std::array<Phase, 5> phases = {{{july10, july10 + 32 * day, 0, 0},
                                        {july10 + 33 * day, july10 + 44 * day, 4, 1},
                                        {july10 + 45 * day, july10 + 58 * day, 8, 2},
                                        {july10 + 59 * day, july10 + 67 * day, 12, 3},
                                        {july10 + 59 * day, july10 + 67 * day, 0, 0}}};
  const Phase& p = phases[static_cast<std::size_t>(n < 0 || n > 4 ? 0 : n)];
  put(cf::SIZE, static_cast<ULong>(t.size()));
  put(cf::START_FILE, static_cast<ULong>(0xC80F + (n == 0 ? 0 : n)));
  put(12, 0x34FF);
  put(16, 0x34FF);
  t[20] = 1;
  put(cf::CAMPAIGN_START, july10);
  put(cf::PHASE_START, p.start);
  put(cf::DATE, p.start);
  put(cf::PHASE_END, p.end);
  // Times of day are seconds since midnight: 23400 is 6:30 and sunrise, 21600, is 6:00. The full
  // campaign has its sunset at 20:00, the short ones at 18:00.
  put(cf::TIME_OF_DAY, 23400);
  put(cf::PERIOD_START, 23400);
  put(cf::SUNRISE, 21600);
  put(cf::SUNSET, full ? 72000 : 64800);
  put(cf::NEW_PILOT_SKILL, 105);
  static constexpr std::array<const char*, 5> titles = {"The whole summer", "The fields in August",
                                                        "The sector stations", "The capital",
                                                        "The capital, alone"};
  const char* title = titles[static_cast<std::size_t>(n < 0 || n > 4 ? 0 : n)];
  // Copies no terminator; the zero fill of the vector supplies it, so a title has to be shorter
  // than its field.
  std::memcpy(&t[cf::TITLE], title, std::strlen(title));
  put(cf::LW_STRATEGY_STATE, static_cast<ULong>(p.lw));
  put(cf::RAF_STRATEGY_STATE, static_cast<ULong>(p.raf));
  if (full) {
    // The directive blocks: a plain pattern that marks where each byte came from.
    for (std::size_t i = CAMPAIGN_TEMPLATE_HEADER_SIZE; i < t.size(); ++i) {
      // Steps by 7 and wraps at 256, so neighbouring bytes differ: byte 141 gets 222. It must run
      // before the two directive fillers, whose values it would otherwise overwrite.
      t[i] = static_cast<UByte>(i * 7 + 3);
    }
    FillSampleLWDirectives(t);
    FillSampleRAFDirectives(t);
  }
  return t;
}

}  // namespace mkdata
