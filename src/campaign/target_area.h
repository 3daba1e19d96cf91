#pragma once
// The target area of a point, for the campaign: the area the area grid names there, unless the
// campaign's record of it shows it destroyed; then the first of the area's two cover sites that
// covers the point and still stands.
//
//   UWord area = 0;
//   const UWord site = FindTargetArea(point, area);   // 0: none

#include "core/types.h"

struct Coords3D;

// Damage at which the campaign counts a target node as destroyed.
constexpr UByte TARGET_AREA_DESTROYED = 90;

// The cover site in slot 0 or 1 of an area when the point lies inside its cover, else 0; the
// area's own value for 0 and 0x3fff.
using AreaCoverLookup = UWord (*)(const Coords3D& point, UWord area, int slot);
// A lookup in which no area has a cover site.
UWord NoAreaCover(const Coords3D& point, UWord area, int slot);

// The target-area node at the point: the grid's answer unless the node's damage is 90 or more,
// else the first of the two cover sites whose damage is below 90; 0 when none or when the area
// index is 0. Outside the station cells the grid sees the point by chance: 0x3fff then. index
// receives the area the grid names at the point. Without a lookup the AI's area cover is used.
UWord FindTargetArea(const Coords3D& point, UWord& index, AreaCoverLookup cover = nullptr);
