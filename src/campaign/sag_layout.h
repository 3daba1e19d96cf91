#pragma once
// The layout of a grouped aircraft's group shape: where each element stands behind and beside
// the SAG, laid out in rows, and how often the layout is made again.

#include "campaign/formation_slots.h"
#include "core/types.h"

class AirStruc;

namespace sag {

// The group layout tables: F the places in a row (its size word gives the row lengths 5, 3
// and 4), R the rows behind the first.
const SlotTable& GroupRowTable();
const SlotTable& GroupRowOffsetTable();

// The offset that slot n of the table adds for heading theta, into x, y, z and the range c. A
// slot past the table's last repeats the last slot's offset once more for each further slot,
// so that a long column of rows keeps its spacing without reading past the table.
void AddSlotOffset(const SlotTable& table, SLong n, UWord theta, SLong& x, SLong& y, SLong& z,
                   SLong& c);

// Whether the group shape's layout is made this tick (instance time in centiseconds).
bool SAGLayoutDue(const AirStruc& group, SLong instanceTime);
// The elements laid out from formation table F, row table R and a elements per row.
void LayoutSAG(AirStruc& group, const SlotTable& f, const SlotTable& r, SLong a);
// Refreshing the layout: when due, with the group layout tables.
void RefreshSAGLayout(AirStruc& group, SLong instanceTime);
// The layout by the SAG's formation code (the slot tables of its code).
void LayoutSAGByFormation(AirStruc& group);
// A new SAG of count aircraft (cut to the group shape's elements) drawn with the element shape.
void SetSAGSize(AirStruc& group, ShapeNum element, SLong count);

}  // namespace sag
