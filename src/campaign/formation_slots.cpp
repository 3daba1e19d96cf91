// The slot lookups and the world's layout hook.

#include "campaign/formation_slots.h"

#include <algorithm>
#include <cmath>

#include "core/math_lib.h"
#include "world/aircraft_helpers.h"

// Turns formation codes and place bytes into positions around a leader. An item lookup picks the
// leader, decodes a table and a slot number, and hands both to FslPlaceFrom, which adds the turned
// offset from FormationPosition to the leader's world position. Layout uses the same tables with
// heading 0 and gives a bare offset instead. Place numbers start at 1 and slots at 0, so place 0
// becomes slot -1, the leader's own place.
const SlotTable& FormationTable(UWord code) {
  // Bit 6 is squeezed out so that the variant lands next to the type: code 0x121 gives 0x21 | 0x80
  // = 161, type 33 with variant 2.
  return FormationTableList((code & 0x3F) | ((code >> 1) & 0xC0));
}

FormationPoint FormationPosition(UWord heading, const SlotTable& table, int slot) {
  if (slot < 0 || table.count <= 0 || table.slots == nullptr) return {};
  // A place number past the table (a nibble up to 15, the follower rule) keeps the last slot.
  const FormationSlot& s = table.slots[std::min(slot, table.count - 1)];
  double sn, cs;
  // The cast wraps the sum to one turn: bearing 0xC000 with heading 0x8000 gives 0x4000.
  Math_Lib.SinCosF(static_cast<UWord>(s.bearing + heading), sn, cs);
  return FormationPoint{static_cast<SLong>(std::lround(s.range * sn)), s.height,
                        static_cast<SLong>(std::lround(s.range * cs))};
}

namespace {

FormationPoint FslPlaceFrom(const FormationItem* leader, const SlotTable& table, int slot,
                            const FormationItem& item) {
  if (leader == nullptr) return {item.World.X, item.World.Y, item.World.Z};
  const FormationPoint p = FormationPosition(static_cast<UWord>(leader->hdg), table, slot);
  return {leader->World.X + p.x, leader->World.Y + p.y, leader->World.Z + p.z};
}

const FormationItem* FslLeaderOf(const FormationItem& item, const FormationItem* leader) {
  return leader != nullptr ? leader : item.leader;
}

}  // namespace

FormationPoint FormationPositionOfItem(const FormationItem& item, UWord code,
                                       const FormationItem* leader) {
  return FslPlaceFrom(FslLeaderOf(item, leader), FormationTable(code), (code >> 6) & 1, item);
}

FormationPoint FormationSlotPosition(const FormationItem& item, UWord code,
                                     const FormationItem* leader) {
  return FslPlaceFrom(FslLeaderOf(item, leader), SlotTableList(code & 0x3F),
                      (item.formation >> 4) - 1, item);
}

FormationPoint RowPlacePosition(const FormationItem& item, UWord code,
                                const FormationItem* leader) {
  const SlotTable& table = SlotTableList(SLOT_TABLE_ROWS + (code & 7));
  int c = (item.formation >> 4) - 1;
  const FormationItem* ref = FslLeaderOf(item, leader);
  // Holds just for an item without a leader of its own, so ref is the leader passed in.
  if (item.leader == nullptr && ref != nullptr && ref->follower == &item && c >= 2) {
    // With size 204 and place 3, c is 2 and becomes 4 + 1 - 2 = 3. Results past the table are held
    // to its last slot by FormationPosition.
    c = static_cast<int>(table.size % 10) + c / 2 - 2;
  }
  return FslPlaceFrom(ref, table, c, item);
}

FormationPoint RowOffsetPosition(const FormationItem& item, UWord code,
                                 const FormationItem* leader) {
  return FslPlaceFrom(FslLeaderOf(item, leader),
                      SlotTableList(SLOT_TABLE_ROW_OFFSETS + (code & 0x3F)),
                      (item.formation & 15) - 1, item);
}

FormationPoint ItemFormationPosition(const FormationItem& item, UWord code,
                                     const FormationItem* leader) {
  if (item.formation == 0) return FormationPositionOfItem(item, code, leader);
  // The high half wins when both are set: 0x32 is row place 3, and its low half is ignored.
  if ((item.formation >> 4) != 0) return RowPlacePosition(item, code, leader);
  return RowOffsetPosition(item, code, leader);
}

namespace formation_slots {

void Layout(int kind, int layout, int place, Coords3D& offset) {
  FormationPoint p;
  if (kind == FORMATION_FLIGHT) {
    p = FormationPosition(0, SlotTableList(SLOT_TABLE_ROW_OFFSETS + (layout & 0x3F)), place - 1);
  } else if (kind == FORMATION_SLOT) {
    // A vehicle's slot in its column: place 0 is the leader's own.
    p = FormationPosition(0, SlotTableList(layout & 0x3F), place - 1);
  } else if (place == 0) {
    const auto code = static_cast<UWord>(layout);
    p = FormationPosition(0, FormationTable(code), (code >> 6) & 1);
  } else {
    p = FormationPosition(0, SlotTableList(SLOT_TABLE_ROWS + (layout & 7)), place - 1);
  }
  offset.X = p.x;
  offset.Y = p.y;
  offset.Z = p.z;
}

SLong TableFirst(int kind, int layout) {
  if (kind != FORMATION_GROUP) return 1;
  // Size 35 gives 4, 204 gives 3 and 3 gives 2.
  return SlotTableList(SLOT_TABLE_ROWS + (layout & 7)).size % 10 - 1;
}

}  // namespace formation_slots
