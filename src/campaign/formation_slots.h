#pragma once
// Where each aircraft of a formation sits relative to its leader: the built-in slot tables, the
// two lists that reach them and the lookups. A slot is a range (centimetres), a bearing relative
// to the leader's heading and a height relative to the leader.
//
// Every lookup returns its point by value: the map's timer and the UI thread both ask for places,
// so no result is kept between calls.

#include <cstddef>

#include "core/types.h"
#include "world/item.h"

struct FormationSlot {
  SLong range;
  UWord bearing;
  SLong height;
};

// A slot table: its size word (the leader and its slots; for the row tables the row lengths as
// decimal digits) and its records, slot 0 being the second aircraft.
struct SlotTable {
  SLong size;
  const FormationSlot* slots;
  int count;
};

constexpr int FORMATION_TABLE_ENTRIES = 256;
constexpr int SLOT_TABLE_ENTRIES = 76;
// The first row table and the first row-offset table in SlotTableList.
constexpr int SLOT_TABLE_ROWS = 4;
constexpr int SLOT_TABLE_ROW_OFFSETS = 12;

// The offset of a point in the leader's axes: x to its right, z ahead, y up.
struct FormationPoint {
  SLong x = 0;
  SLong y = 0;
  SLong z = 0;
  bool operator==(const FormationPoint&) const = default;
};

// The two pointer lists.
const SlotTable& FormationTableList(int index);
const SlotTable& SlotTableList(int index);

// The table of a formation code: low six bits the type, bits 7 and 8 the variant; bit 6 picks
// the slot, not the table.
const SlotTable& FormationTable(UWord code);
// The slot's place for a leader flying heading. A slot past the table's end takes its last
// record; a negative one, or a table without records, gives the leader's own place.
FormationPoint FormationPosition(UWord heading, const SlotTable& table, int slot);

// The four lookups of an item: the leader is the given one, else the item's own; without either
// the item keeps its place. Results are world positions.
// By the formation code alone (slot = bit 6 of the code).
FormationPoint FormationPositionOfItem(const FormationItem& item, UWord code,
                                       const FormationItem* leader);
// In a line of SlotTableList entries 0..3, by the high half of the place byte.
FormationPoint FormationSlotPosition(const FormationItem& item, UWord code,
                                     const FormationItem* leader);
// Beside a row's leader: SlotTableList 4 + (code & 7), by the high half of the place byte. A
// follower that keeps station on the aircraft just ahead of it (that one names it as its
// follower) takes the places after the row's own.
FormationPoint RowPlacePosition(const FormationItem& item, UWord code, const FormationItem* leader);
// Where its row lies behind the leading row: SlotTableList 12 + (code & 0x3F), by the low half.
FormationPoint RowOffsetPosition(const FormationItem& item, UWord code,
                                 const FormationItem* leader);
// The place byte's choice: 0 by code, high half a row place, else low half a row offset.
FormationPoint ItemFormationPosition(const FormationItem& item, UWord code,
                                     const FormationItem* leader);

namespace formation_slots {
// The world's layout hook: kind 0 a group layout (place 0 by FormationTableList, else the row
// tables), kind 1 a flight's (the row-offset tables), kind 2 the slot lines (SlotTableList by
// code & 0x3F, place 0 on the leader), as an offset before the leader's turn.
void Layout(int kind, int layout, int place, Coords3D& offset);
// The hook's first-entry word: the row table's first place past its row, (size mod 10) - 1.
SLong TableFirst(int kind, int layout);
}  // namespace formation_slots
