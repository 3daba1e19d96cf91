// The built-in slot tables and the two pointer lists that reach them.

#include <array>

#include "campaign/formation_slots.h"

// A named namespace: the tables' short names stay apart from other files of the unity build.
namespace formation_slot_data {

// Bearings, 65536 to the turn.
constexpr UWord B90 = 0x4000;
// Bearings are rounded to whole units: a third of 65536 is 21845.3, stored as 21845, and two
// thirds is 43690.7, stored as 43691. They grow clockwise, since FormationPosition takes x (right)
// from the sine and z (ahead) from the cosine.
constexpr UWord B120 = 0x5555;
constexpr UWord B180 = 0x8000;
constexpr UWord B240 = 0xAAAB;
constexpr UWord B270 = 0xC000;

// The record count comes from the array, while size is passed separately because for row tables it
// holds digits, not a count. The result points into the array, so the array must outlive it: pass
// namespace-scope arrays, not temporaries.
template <std::size_t N>
constexpr SlotTable Table(SLong size, const std::array<FormationSlot, N>& slots) {
  return SlotTable{size, slots.data(), static_cast<int>(N)};
}

// ---- FormationTableList: two slots each ----

using Pair = std::array<FormationSlot, 2>;
constexpr Pair kType0V0 = {{{22860, 0x4E39, 6096}, {22860, 0xB2B6, 6096}}};
constexpr Pair kType0V1 = {{{45720, 0x4E39, 12192}, {45720, 0xB2B6, 12192}}};
// Both slots share one bearing, the second at twice the range.
constexpr Pair kType0V2 = {{{15240, B180, 12192}, {30480, B180, 12192}}};
constexpr Pair kType0V3 = {{{45720, 0x671B, 15240}, {45720, 0xA71C, 15240}}};
constexpr Pair kVic = {{{30480, B120, 6096}, {30480, B240, 6096}}};
constexpr Pair kVicLevel = {{{30480, B120, 0}, {30480, B240, 0}}};
constexpr Pair kVicLow = {{{30480, B120, 3048}, {30480, B240, 3048}}};
constexpr Pair kVicHigh = {{{30480, B120, 12192}, {30480, B240, 12192}}};
// Slot 0 lies behind the leader (z = -50000) and slot 1 ahead of it (z = +50000); bit 6 of the
// formation code picks between them.
constexpr Pair kAheadBehind = {{{50000, B180, 1500}, {50000, 0x0000, 1500}}};
// Slot 0 is on bearing 270, so x = -90000, the leader's left; slot 1 mirrors it on the right.
constexpr Pair kWideRightLeft = {{{90000, B270, 1500}, {90000, B90, 1500}}};
constexpr Pair kWideLeftRight = {{{50000, B270, 1500}, {50000, B90, 1500}}};
constexpr Pair kAboveBelow = {{{10000, B180, 30480}, {10000, 0x0000, -30480}}};
constexpr Pair kAsternClimb = {{{30480, B180, 3048}, {60960, B180, 6096}}};
constexpr Pair kAbreast = {{{30480, B90, 0}, {30480, B270, 0}}};
constexpr Pair kAsternHigh = {{{22860, B180, 15240}, {45720, B180, 30480}}};
constexpr Pair kWideVic = {{{45720, B120, 6096}, {45720, B240, 6096}}};

// PairTable's enumerators index this array, so a table inserted here needs its enumerator at the
// same position. Size 3 is the leader plus two slots.
constexpr SlotTable kPairTables[] = {
    Table(3, kType0V0),       Table(3, kType0V1),       Table(3, kType0V2),      // 0..2
    Table(3, kType0V3),       Table(3, kVic),           Table(3, kVicLevel),     // 3..5
    Table(3, kVicLow),        Table(3, kVicHigh),       Table(3, kAheadBehind),  // 6..8
    Table(3, kWideRightLeft), Table(3, kWideLeftRight), Table(3, kAboveBelow),   // 9..11
    Table(3, kAsternClimb),   Table(3, kAbreast),       Table(3, kAsternHigh),   // 12..14
    Table(3, kWideVic),                                                          // 15
};
enum PairTable {
  P_TYPE0_V0,
  P_TYPE0_V1,
  P_TYPE0_V2,
  P_TYPE0_V3,
  P_VIC,
  P_VIC_LEVEL,
  P_VIC_LOW,
  P_VIC_HIGH,
  P_AHEAD_BEHIND,
  P_WIDE_RL,
  P_WIDE_LR,
  P_ABOVE_BELOW,
  P_ASTERN_CLIMB,
  P_ABREAST,
  P_ASTERN_HIGH,
  P_WIDE_VIC,
};

// The table of each formation type's four variants; types not named keep the vics.
struct TypeTables {
  int type;
  // Indexed by variant, which a formation code carries in bits 7 and 8.
  std::array<PairTable, 4> variants;
};
constexpr std::array<PairTable, 4> kType0 = {P_TYPE0_V0, P_TYPE0_V1, P_TYPE0_V2, P_TYPE0_V3};
constexpr std::array<PairTable, 4> kType33 = {P_VIC, P_ASTERN_CLIMB, P_ABREAST, P_ASTERN_HIGH};
constexpr TypeTables kNamedTypes[] = {
    {0, kType0},
    {40, kType0},
    {33, kType33},
    {41, kType33},
    {1, kType33},
    {2, kType33},
    {3, {P_VIC, P_AHEAD_BEHIND, P_WIDE_RL, P_ABOVE_BELOW}},
    {37, {P_AHEAD_BEHIND, P_AHEAD_BEHIND, P_WIDE_LR, P_ABOVE_BELOW}},
};
constexpr std::array<PairTable, 4> kOtherTypes = {P_VIC, P_VIC_LEVEL, P_VIC_LOW, P_WIDE_VIC};

// Fills all 256 entries (64 types times 4 variants), so FormationTableList can dereference any of
// them without a null check. The index has the type in bits 0 to 5 and the variant in bits 6 and
// 7: type 33, variant 2 gives 33 | 128 = 161, which points at kPairTables[P_ABREAST].
std::array<const SlotTable*, FORMATION_TABLE_ENTRIES> MakeFormationList() {
  std::array<const SlotTable*, FORMATION_TABLE_ENTRIES> list{};
  for (int type = 0; type < 64; ++type) {
    std::array<PairTable, 4> variants = kOtherTypes;
    for (const TypeTables& t : kNamedTypes) {
      if (t.type == type) variants = t.variants;
    }
    for (int v = 0; v < 4; ++v)
      list[static_cast<std::size_t>(type | v << 6)] =
          &kPairTables[variants[static_cast<std::size_t>(v)]];
  }
  return list;
}
// Filled at start-up by a function that isn't constexpr, so static initialisers in other source
// files must not count on it.
const std::array<const SlotTable*, FORMATION_TABLE_ENTRIES> kFormationList = MakeFormationList();

// ---- SlotTableList 0..3: lines of up to fifteen ----

constexpr std::array<FormationSlot, 14> kPairsBehind = {{
    {305, 0x471C, 0},
    {305, 0xB8E4, 0},
    {609, 0x471C, 0},
    {609, 0xB8E4, 0},
    {900, 0x471C, 0},
    {900, 0xB8E4, 0},
    {1219, 0x471C, 0},
    {1219, 0xB8E4, 0},
    {1500, 0x471C, 0},
    {1500, 0xB8E4, 0},
    {1829, 0x471C, 0},
    {1829, 0xB8E4, 0},
    {2134, 0x471C, 0},
    {2134, 0xB8E4, 0},
}};
// From the second slot on, ranges are multiples of 1524: the last is 14 * 1524 = 21336.
constexpr std::array<FormationSlot, 14> kLineAstern = {{
    {1500, B180, 0},
    {3048, B180, 0},
    {4572, B180, 0},
    {6096, B180, 0},
    {7620, B180, 0},
    {9144, B180, 0},
    {10668, B180, 0},
    {12192, B180, 0},
    {13716, B180, 0},
    {15240, B180, 0},
    {16764, B180, 0},
    {18288, B180, 0},
    {19812, B180, 0},
    {21336, B180, 0},
}};
// 140 to 220 degrees.
constexpr std::array<FormationSlot, 14> kLooseStream = {{
    {50000, 0x71C7, 0},
    {75000, 0x8E39, 0},
    {100000, 0x638E, 0},
    {130000, 0x9C72, 0},
    {160000, 0x8000, 0},
    {190000, 0x6AAB, 0},
    {220000, 0x9555, 0},
    {250000, 0x71C7, 0},
    {280000, 0x8E39, 0},
    {310000, 0x638E, 0},
    {340000, 0x9C72, 0},
    {360000, 0x8000, 0},
    {380000, 0x6AAB, 0},
    {400000, 0x9555, 0},
}};

// ---- 4..11: the places beside a row's leader ----

constexpr std::array<FormationSlot, 2> kCloseVic = {{{1920, B120, 0}, {1920, B240, 0}}};
constexpr std::array<FormationSlot, 4> kVicOfFive = {
    {{4572, B120, 305}, {4572, B240, 305}, {9144, B120, 609}, {9144, B240, 609}}};
constexpr std::array<FormationSlot, 4> kWideVicOfFive = {
    {{6096, B120, 305}, {6096, B240, 305}, {12192, B120, 609}, {12192, B240, 609}}};
constexpr std::array<FormationSlot, 4> kRowAbreast = {
    {{3048, B90, 0}, {3048, B270, 0}, {6096, B90, 0}, {6096, B270, 0}}};
// 0x6000 is 135 degrees, behind and to the right, so the first place is about 2155 right and 2155
// back. kEchelonLeft mirrors it with 0xA000, 225 degrees.
constexpr std::array<FormationSlot, 4> kEchelonRight = {
    {{3048, 0x6000, 0}, {6096, 0x6000, 0}, {9144, 0x6000, 0}, {12192, 0x6000, 0}}};
constexpr std::array<FormationSlot, 4> kEchelonLeft = {
    {{3048, 0xA000, 0}, {6096, 0xA000, 0}, {9144, 0xA000, 0}, {12192, 0xA000, 0}}};
constexpr std::array<FormationSlot, 2> kVic9144 = {{{9144, B120, 0}, {9144, B240, 0}}};

// ---- 12..75: where the rows behind the leading row lie ----

// Spacing of the row-offset columns 0..5; columns 6 and 7 hold the wide vic.
constexpr SLong kColumnSpacing[6] = {6096, 9144, 12192, 15240, 18288, 24384};

// Filled in place: the tables point into the records beside them.
struct RowOffsetTables {
  RowOffsetTables();
  // Room for four records in each table, although just one table uses the fourth; in the others a
  // count of 3 keeps it out of reach.
  std::array<std::array<FormationSlot, 4>, 64> slots{};
  // Each entry holds a raw pointer into slots of the same object, so a copied RowOffsetTables
  // would still point at the source's records.
  std::array<SlotTable, 64> tables{};
};

RowOffsetTables::RowOffsetTables() {
  RowOffsetTables& t = *this;
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      // The index matches the low six bits of a layout code: column in bits 0 to 2, row in bits 3
      // to 5. Code 10 is row 1, column 2.
      auto& s = t.slots[static_cast<std::size_t>(row * 8 + col)];
      SLong size = 4;
      // Tested before kColumnSpacing is read, because that array ends at column 5. The row plays
      // no part in these columns.
      if (col >= 6) {
        s = {{{30480, B120, 0}, {30480, B240, 0}, {30480, B240, 0}, {}}};
      } else {
        const SLong d = kColumnSpacing[col];
        switch (row) {
          case 0:
            // Four records are written whatever the column, but size 4 means a count of 3, so the
            // last one is reached only in column 1, where size becomes 5.
            s = {{{d, 0xB2B6, 305}, {d, 0x4E39, 305}, {2 * d, 0x4E39, 609}, {2 * d, 0xB2B6, 609}}};
            // The one table of four rows.
            if (col == 1) size = 5;
            break;
          case 1:
            // The rows trail in one line to the left rear; column 2 puts them at 12192, 24384 and
            // 36576.
            s = {{{d, B240, 0}, {2 * d, B240, 0}, {3 * d, B240, 0}, {}}};
            break;
          case 2:
            s = {{{d, B120, 0}, {2 * d, B120, 0}, {3 * d, B120, 0}, {}}};
            break;
          case 3:
            s = {{{d, B90, 0}, {d, B270, 0}, {2 * d, B90, 0}, {}}};
            break;
          case 4:
            s = {{{d, B180, 0}, {2 * d, B180, 0}, {3 * d, B180, 0}, {}}};
            break;
          case 5:
            s = {{{d, 0x6000, 0}, {d, 0xA000, 0}, {2 * d, B180, 0}, {}}};
            break;
          case 6:
            // Height grows with range, 1524 for each row back; the default case, row 7, steps down
            // by the same amount.
            s = {{{d, B180, 1524}, {2 * d, B180, 3048}, {3 * d, B180, 4572}, {}}};
            break;
          default:
            s = {{{d, B180, -1524}, {2 * d, B180, -3048}, {3 * d, B180, -4572}, {}}};
            break;
        }
      }
      // The size includes the leading row, which has no record, hence a count of one less.
      t.tables[static_cast<std::size_t>(row * 8 + col)] =
          SlotTable{size, s.data(), static_cast<int>(size - 1)};
    }
  }
}
const RowOffsetTables kRowOffsets;

const SlotTable kPairsBehindTable = Table(15, kPairsBehind);
const SlotTable kLineAsternTable = Table(15, kLineAstern);
const SlotTable kLooseStreamTable = Table(15, kLooseStream);
// Entries 1 and 3 are the one line astern.
const SlotTable* const kLines[4] = {&kPairsBehindTable, &kLineAsternTable, &kLooseStreamTable,
                                    &kLineAsternTable};
// RowPlacePosition and TableFirst use size % 10, so 35 counts as 5 and 204 as 4. Eight entries
// cover each value of their code & 7.
const SlotTable kRows[8] = {
    Table(3, kCloseVic),     Table(35, kVicOfFive),     Table(35, kWideVicOfFive),
    Table(204, kRowAbreast), Table(204, kEchelonRight), Table(204, kEchelonLeft),
    Table(3, kVic9144),      Table(3, kVic9144),
};

}  // namespace formation_slot_data

// Masking wraps an index outside the list: 256 becomes 0 and -1 becomes 255. This needs the entry
// count to stay a power of two.
const SlotTable& FormationTableList(int index) {
  return *formation_slot_data::kFormationList[static_cast<std::size_t>(
      index & (FORMATION_TABLE_ENTRIES - 1))];
}

// An index outside 0 to 75 falls back to entry 0, so any input yields a valid table. Each range
// subtracts its own base: index 22 is row-offset table 22 - 12 = 10.
const SlotTable& SlotTableList(int index) {
  if (index < 0 || index >= SLOT_TABLE_ENTRIES) index = 0;
  if (index < SLOT_TABLE_ROWS) return *formation_slot_data::kLines[index];
  if (index < SLOT_TABLE_ROW_OFFSETS) return formation_slot_data::kRows[index - SLOT_TABLE_ROWS];
  return formation_slot_data::kRowOffsets
      .tables[static_cast<std::size_t>(index - SLOT_TABLE_ROW_OFFSETS)];
}
