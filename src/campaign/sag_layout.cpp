/*
 * Places the aircraft of a SAG as elements of its group shape, in rows turned to the SAG's
 * heading, and works out the shape's extents. SetSAGSize shows the elements and lays them out at
 * once by formation code; later RefreshSAGLayout does it from the group tables when SAGLayoutDue
 * allows. Both paths end in LayoutSAG, which reads the count and element shape already stored for
 * the SAG. SAGs with the same shape share its data, so one can hold it against another.
 */
#include "campaign/sag_layout.h"

#include <algorithm>
#include <cstdlib>

#include "campaign/sag_group.h"
#include "core/math_lib.h"
#include "world/aircraft_helpers.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"

namespace sag {

namespace {

constexpr FormationSlot kSagRowSlots[] = {
    {5727, 17293, 0}, {5727, 48589, 0}, {11427, 17293, 0}, {11427, 48589, 0}};
constexpr FormationSlot kSagRowOffsetSlots[] = {
    {4418, 40056, 0}, {7165, 34588, 0}, {10668, 30948, 0}};
const SlotTable kSagRowTable{20435, kSagRowSlots, 4};
const SlotTable kSagRowOffsetTable{4, kSagRowOffsetSlots, 3};

// Squared distances of the layout cadence: beyond the first no layout at all; within the
// second a banking SAG is laid out every tick.
constexpr double kLayoutFarSq = 1.92e12;
// Distances are in centimetres, so this is 4 km squared, and the far limit is about 13.9 km.
constexpr double kLayoutNearSq = 1.6e11;
// Formation codes from this one up lay out four to a row.
constexpr SLong kFourToARowCode = 16;

bool LayoutNever(int code) {
  return code == 1 || code == 3 || (code >= 5 && code <= 10) || (code >= 12 && code <= 22) ||
         (code >= 24 && code <= 31) || (code >= 34 && code <= 46) || (code >= 53 && code <= 59);
}

bool EverySlow(int code) {
  return code == 2 || code == 48 || code == kSagDestroyed || code == kSagFollow ||
         code == kSagFollowCombat || code == kSagOffMap62;
}

// The sum of bearing and theta wraps at 65536, one full turn. Each product is cut to a whole
// number before it is multiplied, so repeated slots stay evenly spaced.
void AddScaledSlot(const FormationSlot& s, SLong times, UWord theta, SLong& x, SLong& y, SLong& z,
                   SLong& c) {
  double sn = 0;
  double cs = 0;
  Math_Lib.SinCos(static_cast<UWord>(s.bearing + theta), sn, cs);
  x += times * static_cast<SLong>(s.range * sn);
  z += times * static_cast<SLong>(s.range * cs);
  y += times * s.height;
  c += times * s.range;
}

}  // namespace

const SlotTable& GroupRowTable() {
  return kSagRowTable;
}
const SlotTable& GroupRowOffsetTable() {
  return kSagRowOffsetTable;
}

void AddSlotOffset(const SlotTable& table, SLong n, UWord theta, SLong& x, SLong& y, SLong& z,
                   SLong& c) {
  if (n < 0 || table.count <= 0 || table.slots == nullptr) return;
  if (n < table.count) {
    AddScaledSlot(table.slots[n], 1, theta, x, y, z, c);
    return;
  }
  // With a table of 3 slots, n = 3 gives 2 times the last slot and n = 4 gives 3 times.
  AddScaledSlot(table.slots[table.count - 1], n - table.count + 2, theta, x, y, z, c);
}

bool SAGLayoutDue(const AirStruc& group, SLong instanceTime) {
  const double d = DistanceSqFromPlayer(group);
  if (d > kLayoutFarSq) return false;
  const int code = group.MoveCode();
  if (LayoutNever(code)) return false;
  if (EverySlow(code)) return instanceTime % 2048 == 0;
  const bool near = d <= kLayoutNearSq;
  // The offsets have the heading worked into them, so a banking SAG needs new ones more often:
  // when far, at multiples of 32 instead of 1024.
  if (group.roll != ANGLES_0Deg) return near || instanceTime % 32 == 0;
  return instanceTime % (near ? 128 : 1024) == 0;
}

void LayoutSAG(AirStruc& group, const SlotTable& f, const SlotTable& r, SLong a) {
  SagGroup* g = GroupOf(group);
  if (g == nullptr) return;
  // a divides k below, so it must not be zero.
  if (a < 1) a = 1;
  SagShapeData& data = ShapeDataOf(group.shape);
  // Two SAGs sharing a shape: the one that laid it out keeps it while it is on its route.
  if (data.laidOutBy != 0 && data.laidOutBy != group.UID() && data.laidOutBy >= kFirstUID &&
      data.laidOutBy <= kLastUID) {
    // The return below leaves this SAG's elements as they were. The holder loses its claim when it
    // has another shape or is expanded, or when it is off movecode 0 while this SAG is on it.
    const item* other = ItemFromUID(data.laidOutBy);
    const AirStruc* o = AsSAG(const_cast<item*>(other));
    if (o != nullptr && o->shape == group.shape && o->fly.expandedsag == nullptr &&
        (o->MoveCode() == 0 || group.MoveCode() != 0)) {
      return;
    }
  }
  data.laidOutBy = group.UID();
  g->elements[0].anim |= kElementHidden;
  const SLong r0 = ElementRadius(g->elementShape);
  const UWord theta = group.hdg;
  const SLong count = std::clamp<SLong>(group.fly.numinsag, 0, kMostAircraft);
  SLong mx = 0, my = 0, mz = 0, depth = 0;
  // With a = 4, k = 5 gives i = 1 and j = 1: slot 0 of f plus slot 0 of r, stored in element 6.
  // The animation bytes are not touched, so lost aircraft stay hidden and the others keep their
  // places.
  for (SLong k = 0; k < count; ++k) {
    const SLong i = k % a;
    const SLong j = k / a;
    SLong x = 0, y = 0, z = 0, c = 0;
    if (i > 0) AddSlotOffset(f, i - 1, theta, x, y, z, c);
    if (j > 0) AddSlotOffset(r, j - 1, theta, x, y, z, c);
    SagElement& e = g->elements[static_cast<size_t>(k + 1)];
    e.x = x;
    e.y = static_cast<SWord>(std::clamp<SLong>(y, -32768, 32767));
    e.z = z;
    mx = std::max(mx, std::abs(x));
    my = std::max(my, std::abs(y));
    mz = std::max(mz, std::abs(z));
    if (c > depth) depth += c;
  }
  data.extentX = r0 + (mx >> 4);
  data.extentY = r0 + (my >> 4);
  data.extentZ = r0 + (mz >> 4);
  data.radius = r0 + ((my + depth) >> 4);
}

void RefreshSAGLayout(AirStruc& group, SLong instanceTime) {
  if (!SAGLayoutDue(group, instanceTime)) return;
  const SlotTable& f = GroupRowTable();
  const SLong a =
      FormationCode(group) >= kFourToARowCode ? 4 : PickDivisorDigit(f.size, group.fly.numinsag);
  LayoutSAG(group, f, GroupRowOffsetTable(), a);
}

void LayoutSAGByFormation(AirStruc& group) {
  // Code 19 takes row table 3 (its low three bits) and row offset table 19.
  const SlotTable& f = SlotTableList(SLOT_TABLE_ROWS + (FormationCode(group) & 7));
  const SlotTable& r = SlotTableList(SLOT_TABLE_ROW_OFFSETS + (FormationCode(group) & 0x3F));
  LayoutSAG(group, f, r, PickDivisorDigit(f.size, group.fly.numinsag));
}

void SetSAGSize(AirStruc& group, ShapeNum element, SLong count) {
  SagGroup* g = GroupOf(group);
  if (g == nullptr) return;
  count = std::clamp<SLong>(count, 0, kMostAircraft);
  // Count and element shape must be stored before the layout below, which reads both.
  group.fly.numinsag = static_cast<SWord>(count);
  g->elementShape = element;
  for (SLong n = 0; n < kGroupElements; ++n) {
    SagElement& e = g->elements[static_cast<size_t>(n)];
    // The reset also clears wreck marks. A count of 3 shows elements 1 to 3; element 0 and the
    // rest stay hidden.
    e = SagElement{};
    e.anim = (n >= 1 && n <= count) ? UByte{0} : kElementHidden;
  }
  LayoutSAGByFormation(group);
}

}  // namespace sag
