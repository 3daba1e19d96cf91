// The formation slot tables and their lookups: the telling rows, the code's table and slot bits,
// turning by the leader's heading, the row tables' follower rule and the world's layout hook.

#include "campaign/formation_slots.h"

#include <gtest/gtest.h>

#include "world/aircraft_helpers.h"
#include "world/item.h"

namespace {

struct TellingRow {
  int index;
  FormationSlot slot0;
  FormationSlot slot1;
};
void PrintTo(const TellingRow& r, std::ostream* os) {
  *os << "index " << r.index;
}

class FormationTellingRows : public ::testing::TestWithParam<TellingRow> {};

void ExpectSlot(const FormationSlot& got, const FormationSlot& want) {
  EXPECT_EQ(got.range, want.range);
  EXPECT_EQ(got.bearing, want.bearing);
  EXPECT_EQ(got.height, want.height);
}

TEST_P(FormationTellingRows, HoldTheirTwoSlots) {
  const TellingRow& r = GetParam();
  const SlotTable& t = FormationTableList(r.index);
  EXPECT_EQ(t.size, 3);
  ASSERT_EQ(t.count, 2);
  ExpectSlot(t.slots[0], r.slot0);
  ExpectSlot(t.slots[1], r.slot1);
}

constexpr FormationSlot kVic0 = {30480, 0x5555, 6096};
constexpr FormationSlot kVic1 = {30480, 0xAAAB, 6096};

INSTANTIATE_TEST_SUITE_P(
    Table, FormationTellingRows,
    ::testing::Values(TellingRow{0, {22860, 0x4E39, 6096}, {22860, 0xB2B6, 6096}},
                      TellingRow{64, {45720, 0x4E39, 12192}, {45720, 0xB2B6, 12192}},
                      TellingRow{128, {15240, 0x8000, 12192}, {30480, 0x8000, 12192}},
                      TellingRow{192, {45720, 0x671B, 15240}, {45720, 0xA71C, 15240}},
                      TellingRow{3, kVic0, kVic1}, TellingRow{33, kVic0, kVic1},
                      TellingRow{41, kVic0, kVic1},
                      TellingRow{67, {50000, 0x8000, 1500}, {50000, 0, 1500}},
                      TellingRow{37, {50000, 0x8000, 1500}, {50000, 0, 1500}},
                      TellingRow{101, {50000, 0x8000, 1500}, {50000, 0, 1500}},
                      TellingRow{131, {90000, 0xC000, 1500}, {90000, 0x4000, 1500}},
                      TellingRow{195, {10000, 0x8000, 30480}, {10000, 0, -30480}},
                      TellingRow{229, {10000, 0x8000, 30480}, {10000, 0, -30480}},
                      TellingRow{97, {30480, 0x8000, 3048}, {60960, 0x8000, 6096}},
                      TellingRow{105, {30480, 0x8000, 3048}, {60960, 0x8000, 6096}},
                      TellingRow{161, {30480, 0x4000, 0}, {30480, 0xC000, 0}},
                      TellingRow{169, {30480, 0x4000, 0}, {30480, 0xC000, 0}},
                      TellingRow{225, {22860, 0x8000, 15240}, {45720, 0x8000, 30480}},
                      TellingRow{233, {22860, 0x8000, 15240}, {45720, 0x8000, 30480}},
                      TellingRow{165, {50000, 0xC000, 1500}, {50000, 0x4000, 1500}}));

TEST(FormationTables, TypesShareTheirNamedTablesAndTheVicServesTheRest) {
  // Types 1, 2 and 41 fly type 33's tables, type 40 type 0's, in every variant.
  for (int v = 0; v < 4; ++v) {
    const int i = v << 6;
    EXPECT_EQ(&FormationTableList(i | 1), &FormationTableList(i | 33));
    EXPECT_EQ(&FormationTableList(i | 2), &FormationTableList(i | 33));
    EXPECT_EQ(&FormationTableList(i | 41), &FormationTableList(i | 33));
    EXPECT_EQ(&FormationTableList(i | 40), &FormationTableList(i));
  }
  int vics = 0;
  for (int i = 0; i < FORMATION_TABLE_ENTRIES; ++i) {
    const SlotTable& t = FormationTableList(i);
    ASSERT_EQ(t.size, 3) << i;
    ASSERT_EQ(t.count, 2) << i;
    if (t.slots[0].range == 30480 && t.slots[0].bearing == 0x5555 && t.slots[1].bearing == 0xAAAB)
      ++vics;
  }
  EXPECT_GE(vics, 65);
}

TEST(FormationTables, CodeBitSixPicksTheSlotOfOneTable) {
  // Bits 7 and 8 are the variant; bit 6 is not part of the index.
  const UWord code = 0x183;  // type 3, variant 3
  EXPECT_EQ(&FormationTable(code), &FormationTableList(195));
  EXPECT_EQ(&FormationTable(code | 0x40), &FormationTable(code));

  FormationItem leader;
  leader.World = {1000, 2000, 3000};
  FormationItem item;
  item.leader = &leader;
  EXPECT_EQ(FormationPositionOfItem(item, code, nullptr),
            (FormationPoint{1000, 2000 + 30480, 3000 - 10000}));
  EXPECT_EQ(FormationPositionOfItem(item, code | 0x40, nullptr),
            (FormationPoint{1000, 2000 - 30480, 3000 + 10000}));
}

TEST(FormationTables, LeadersHeadingTurnsTheBearing) {
  // A slot behind the leader (0x8000) flown on heading 0x4000 lies at 0xC000: to the -x side.
  const SlotTable& behind = FormationTableList(128);
  EXPECT_EQ(FormationPosition(0, behind, 0), (FormationPoint{0, 12192, -15240}));
  EXPECT_EQ(FormationPosition(0x4000, behind, 0), (FormationPoint{-15240, 12192, 0}));
  // The returned points are values: a second lookup leaves the first as it was.
  const FormationPoint first = FormationPosition(0x4000, behind, 0);
  const FormationPoint second = FormationPosition(0, behind, 1);
  EXPECT_EQ(first, (FormationPoint{-15240, 12192, 0}));
  EXPECT_EQ(second, (FormationPoint{0, 12192, -30480}));
}

TEST(FormationTables, RowOffsetCode8PutsRowsOnAnEchelonAt240Degrees) {
  FormationItem leader;
  leader.World = {50000, 300000, -20000};
  FormationItem item;
  const SLong ranges[] = {6096, 12192, 18288};
  for (int row = 1; row <= 3; ++row) {
    SCOPED_TRACE(row);
    item.formation = static_cast<UByte>(row);
    const FormationPoint p = RowOffsetPosition(item, 0x08, &leader);
    const SLong r = ranges[row - 1];
    // 240 degrees: behind and to the left.
    EXPECT_NEAR(p.x - leader.World.X, -r * 0.8660254, 2);
    EXPECT_NEAR(p.z - leader.World.Z, -r * 0.5, 2);
    EXPECT_EQ(p.y, leader.World.Y);
    EXPECT_EQ(ItemFormationPosition(item, 0x08, &leader), p);
  }
}

TEST(FormationTables, PlacesPastATableTakeItsLastRecord) {
  FormationItem leader;
  FormationItem item;
  item.leader = &leader;
  // Row table 4 holds two places; a nibble of 15 keeps the second.
  item.formation = 0xF0;
  const FormationPoint last = RowPlacePosition(item, 0, nullptr);
  item.formation = 0x20;
  EXPECT_EQ(RowPlacePosition(item, 0, nullptr), last);
  EXPECT_NEAR(last.x, -1920 * 0.8660254, 2);

  // The follower rule: no leader link of its own, the given leader names it as its follower,
  // size 3 and c = 2 give record 2 of a two-record table: the last one.
  FormationItem follower;
  follower.formation = 0x30;
  leader.follower = &follower;
  EXPECT_EQ(RowPlacePosition(follower, 0, &leader), last);
  // Row table 5 (size 35): c = 2 becomes 5 + 1 - 2 = 4, past its four records.
  const FormationPoint wide = RowPlacePosition(follower, 1, &leader);
  EXPECT_EQ(wide, FormationPosition(0, SlotTableList(5), 3));
}

TEST(FormationTables, TheLinesOfSlotTableList) {
  EXPECT_EQ(&SlotTableList(1), &SlotTableList(3));
  const SlotTable& astern = SlotTableList(1);
  EXPECT_EQ(astern.size, 15);
  ASSERT_EQ(astern.count, 14);
  EXPECT_EQ(astern.slots[0].range, 1500);
  EXPECT_EQ(astern.slots[2].range, 4572);
  EXPECT_EQ(astern.slots[13].range, 21336);
  const SLong sizes[] = {3, 35, 35, 204, 204, 204, 3, 3};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(SlotTableList(SLOT_TABLE_ROWS + i).size, sizes[i]);

  FormationItem leader;
  FormationItem item;
  item.formation = 0x30;  // third place of the line
  EXPECT_EQ(FormationSlotPosition(item, 0x41, &leader), (FormationPoint{0, 0, -4572}));
}

TEST(FormationLayoutHook, GroupFlightAndPlaceZeroUseTheirTables) {
  Coords3D o;
  // Group place 1 of layout 0: the close vic's first place.
  formation_slots::Layout(FORMATION_GROUP, 0, 1, o);
  EXPECT_NEAR(o.X, 1920 * 0.8660254, 2);
  EXPECT_NEAR(o.Z, -960, 2);
  // Flight place 2 of layout 8: the second row of the 240-degree echelon.
  formation_slots::Layout(FORMATION_FLIGHT, 8, 2, o);
  EXPECT_NEAR(o.X, -12192 * 0.8660254, 2);
  EXPECT_NEAR(o.Z, -6096, 2);
  EXPECT_EQ(o.Y, 0);
  // Place 0 keeps station by the code: type 0's first slot.
  formation_slots::Layout(FORMATION_GROUP, 0, 0, o);
  const FormationPoint p = FormationPosition(0, FormationTableList(0), 0);
  EXPECT_EQ(o.X, p.x);
  EXPECT_EQ(o.Y, 6096);
  EXPECT_EQ(o.Z, p.z);
  // Place 0 reads the whole code: type 3 variant 3, bit 6 the second slot (below, ahead).
  formation_slots::Layout(FORMATION_GROUP, 0x1C3, 0, o);
  EXPECT_EQ(o.X, 0);
  EXPECT_EQ(o.Y, -30480);
  EXPECT_EQ(o.Z, 10000);
  EXPECT_EQ(formation_slots::TableFirst(FORMATION_GROUP, 0), 2);
  EXPECT_EQ(formation_slots::TableFirst(FORMATION_GROUP, 1), 4);
}

TEST(FormationLayoutHook, VehicleColumnsUseTheSlotLines) {
  // The loader and the ground movement place a column by the lines of SlotTableList: code 0x41
  // is line astern (entry 1), its third place 4572 behind; place 0 is the leader's own.
  Coords3D o;
  formation_slots::Layout(FORMATION_SLOT, 0x41, 3, o);
  EXPECT_EQ(o.X, 0);
  EXPECT_EQ(o.Y, 0);
  EXPECT_EQ(o.Z, -4572);
  formation_slots::Layout(FORMATION_SLOT, 0x41, 0, o);
  EXPECT_EQ(o.X, 0);
  EXPECT_EQ(o.Y, 0);
  EXPECT_EQ(o.Z, 0);
  // A place past the fourteen records keeps the last.
  formation_slots::Layout(FORMATION_SLOT, 1, 15, o);
  EXPECT_EQ(o.Z, -21336);
}

}  // namespace
