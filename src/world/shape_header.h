#pragma once
// The header of a shape as the world and the simulation read it: the shape's kind, size, the
// animation-data type, its bounding box, the state a destroyed item takes, the collision bytes
// and its launcher points. The 3D engine answers it for a shape number (Engine3dHooks::
// getShapeData); the fields keep the header's names and units (sizes and extents in units of
// 16 world units, launcher positions in shape units).

#include <cstddef>
#include <vector>

#include "core/types.h"

// One entry of a shape's launcher list.
struct ShapeLauncher {
  UByte LauncherType = 0;
  // Position in shape units (shifted left by 0, 2 or 4 for shape types 0, 1 and 2).
  SWord x = 0;
  SWord y = 0;
  SWord z = 0;
  // Bit 7: the trail kind follows the damage state; 255: the kind of the previous trail.
  UByte trailRule = 0;
  UByte damageThreshold = 0;
  // Offset in the animation data of the damage byte that governs the launcher (0 none).
  UWord damageByte = 0;
  // Bits 0-6: further entries of this launcher (barrels); bit 7: a paired launcher.
  UByte barrels = 0;
  // Fuel-trail launchers: the fuel tank behind it (bit 7: none).
  UByte fuelTank = 0;
  // Pivot of a movable gun.
  SWord pivotX = 0;
  SWord pivotY = 0;
  SWord pivotZ = 0;

  bool operator==(const ShapeLauncher&) const = default;
};

struct ShapeHeader {
  // Bits 0-11: the store shape of the launcher and animation code; bits 12-15: the class of
  // the per-frame animation update (0 none).
  UWord firstWord = 0;
  // Bits 5-6: ShapeType (0-2 single, 3 group); bit 0: a group member has weapon launchers;
  // bit 7: handed to the collision response.
  UByte kind = 0;
  // Bounding-sphere radius in units of 16 world units.
  UWord size = 0;
  // Offset of the launcher list in the shape file, 0 when none (the entries are launchers).
  UWord launcherList = 0;
  UWord damageStream = 0;
  UWord lightTable = 0;
  // The animation-data type of a single shape; for a group shape the cached animation size.
  SWord AnimType = 0;
  // Half extents of the bounding box in units of 16 world units.
  UWord halfX = 0;
  UWord halfY = 0;
  UWord halfZ = 0;
  UWord drawStream = 0;
  UWord absentStream = 0;
  UWord damagedStream = 0;
  UWord destroyedStream = 0;
  UWord wreckStream = 0;
  // Bits 8-12: the dead time and bits 13-14: the status field of a destroyed item.
  UWord deathWord = 0;
  // Offset in the animation data of the five damage bytes, 0 when none.
  UWord damageBytes = 0;
  // 3: special collision handling.
  UByte collisionSubType = 0;
  // Strength byte; 0: no collision test.
  UByte collisionType = 0;
  // What a hit on the shape shows and sounds like: its hit-animation code (the ANIM_ code of the
  // hit effects, 0-55), and the sample a hit plays (0: none) plus a random offset below the
  // spread.
  UByte hitAnim = 0;
  UWord hitSample = 0;
  UByte hitSampleSpread = 0;
  UWord hotSpotStream = 0;
  UWord partDrawStream = 0;
  UWord partCount = 0;
  std::vector<UWord> parts;
  // The launcher list's entries, in the list's order.
  std::vector<ShapeLauncher> launchers;
  // A group shape's element records as they stand in its file after the header (see
  // group_element below): 29 bytes each, each beginning with the code byte 12; the first byte
  // that is not the code ends them. Empty for a single shape.
  std::vector<UByte> elementRecords;

  bool operator==(const ShapeHeader&) const = default;

  // ShapeType: bits 5-6 of kind.
  UByte ShapeType() const { return static_cast<UByte>((kind >> 5) & 3); }
  // Shape type 3: a group of element shapes (buildings of a target, members of a group).
  static constexpr UByte GROUP_SHAPE_TYPE = 3;
  bool IsGroup() const { return ShapeType() == GROUP_SHAPE_TYPE; }
  // The store shape: the low 12 bits of the first word.
  UWord StoreShape() const { return static_cast<UWord>(firstWord & 0x0fff); }
  // The dead time and the status field that deathWord gives a destroyed item.
  UByte DeadTime() const { return static_cast<UByte>((deathWord >> 8) & 31); }
  UByte DeadStatusField() const { return static_cast<UByte>((deathWord >> 13) & 3); }
};

// The element records of a group shape, read and written field by field (little-endian):
//   0 code (12), 1 weight, 2 shape (word), 4 X (int32), 8 Y (int16), 10 Z (int32), 14 heading
//   (word), 16 flags (word: the member's link word, its mode in bits 13-15), 18 to 20 not read,
//   21 and 25 the near and far ends of the distance band the member is drawn in (int32 each).
// An element whose flags word has any of bits 13-15 set and is at least 0x4000 is essential to
// its target.
namespace group_element {

constexpr UByte CODE = 12;
constexpr size_t RECORD_SIZE = 29;

struct Element {
  UByte weight = 0;
  UWord shape = 0;
  SLong x = 0;
  SWord y = 0;
  SLong z = 0;
  UWord heading = 0;
  UWord flags = 0;
  SLong nearEnd = 0;
  SLong farEnd = 0;
};

inline bool IsEssential(UWord flags) {
  return (flags & 0xe000) != 0 && flags >= 0x4000;
}

// The record at offset `at` of the records: false when no record starts there (past the end, or
// another code) or when the record runs past the end (cut short).
inline bool Read(const std::vector<UByte>& records, size_t at, Element& out) {
  if (at >= records.size() || records[at] != CODE) return false;
  if (records.size() - at < RECORD_SIZE) return false;
  const UByte* p = records.data() + at;
  auto word = [p](int n) { return static_cast<UWord>(p[n] | (p[n + 1] << 8)); };
  auto dword = [p](int n) {
    return static_cast<SLong>(static_cast<ULong>(p[n]) | (static_cast<ULong>(p[n + 1]) << 8) |
                              (static_cast<ULong>(p[n + 2]) << 16) |
                              (static_cast<ULong>(p[n + 3]) << 24));
  };
  out.weight = p[1];
  out.shape = word(2);
  out.x = dword(4);
  out.y = static_cast<SWord>(word(8));
  out.z = dword(10);
  out.heading = word(14);
  out.flags = word(16);
  out.nearEnd = dword(21);
  out.farEnd = dword(25);
  return true;
}

// True when a record starts at `at` (its code byte), whether or not it is whole.
inline bool StartsAt(const std::vector<UByte>& records, size_t at) {
  return at < records.size() && records[at] == CODE;
}

inline void Append(std::vector<UByte>& records, const Element& e) {
  const size_t at = records.size();
  records.resize(at + RECORD_SIZE, 0);
  UByte* p = records.data() + at;
  auto word = [p](int n, UWord v) {
    p[n] = static_cast<UByte>(v & 0xff);
    p[n + 1] = static_cast<UByte>(v >> 8);
  };
  auto dword = [p](int n, SLong v) {
    const ULong u = static_cast<ULong>(v);
    for (int k = 0; k < 4; ++k) p[n + k] = static_cast<UByte>((u >> (8 * k)) & 0xff);
  };
  p[0] = CODE;
  p[1] = e.weight;
  word(2, e.shape);
  dword(4, e.x);
  word(8, static_cast<UWord>(e.y));
  dword(10, e.z);
  word(14, e.heading);
  word(16, e.flags);
  dword(21, e.nearEnd);
  dword(25, e.farEnd);
}

}  // namespace group_element
