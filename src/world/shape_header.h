#pragma once
// The header of a shape as the world and the simulation read it: the shape's kind, size, the
// animation-data type, its bounding box, the state a destroyed item takes, the collision bytes
// and its launcher points. The 3D engine answers it for a shape number (Engine3dHooks::
// getShapeData); the fields keep the header's names and units (sizes and extents in units of
// 16 world units, launcher positions in shape units).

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
  UWord hotSpotStream = 0;
  UWord partDrawStream = 0;
  UWord partCount = 0;
  std::vector<UWord> parts;
  // The launcher list's entries, in the list's order.
  std::vector<ShapeLauncher> launchers;

  // ShapeType: bits 5-6 of kind.
  UByte ShapeType() const { return static_cast<UByte>((kind >> 5) & 3); }
  // The store shape: the low 12 bits of the first word.
  UWord StoreShape() const { return static_cast<UWord>(firstWord & 0x0fff); }
  // The dead time and the status field that deathWord gives a destroyed item.
  UByte DeadTime() const { return static_cast<UByte>((deathWord >> 8) & 31); }
  UByte DeadStatusField() const { return static_cast<UByte>((deathWord >> 13) & 3); }
};
