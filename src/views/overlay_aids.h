#pragma once
// The pilot aids' geometry: the target diamond, the gunnery lead point, the padlock-centre box,
// the reticle of view mode 9, the target's damage diagram, the formation diagram and the enemy
// position indicator.

#include <array>
#include <vector>

#include "core/types.h"

class AirStruc;
class item;

namespace overlay_aids {

struct Segment {
  SLong x0, y0, x1, y1;
};
struct Rect {
  SLong left, top, right, bottom;
};

// The diamond round a target point of a projected size: r = size x 3000, at least 10.
std::array<Segment, 4> Diamond(SLong x, SLong y, float size);
SLong DiamondRadius(float size);
// The window of the centre padlock on a W x H screen of 16-bit view angle A: W x 2 x hdg / A
// wide (at most W), H x 2 x pitch / Av high (Av = A x H / W as a whole angle; at most H), centred.
Rect PadlockBox(SLong width, SLong height, UWord viewAngle, UWord pcHdg, UWord pcPitch);

// The reticle of view mode 9 on a W x H screen, about (W/2, H/2): two horizontal and two
// vertical strokes, an ellipse of radii 0.1 x W/2 and 0.13 x H/2 as four mirrored quarter
// polylines of eight segments, a small cross last. Coordinates truncated to whole pixels.
std::vector<Segment> Reticle(SLong width, SLong height);

// An X of half sizes hx, hy on a point.
std::array<Segment, 2> Cross(SLong x, SLong y, SLong hx, SLong hy);

// Where the target will be when a round fired now reaches it: the target's velocity (0.1 mm/s)
// times the rounds' flight time over the distance (cm) at the muzzle speed (0.1 mm/s), added to
// its position. A muzzle speed of 0 or less leaves the position.
void LeadPoint(const float position[3], const SLong velocity[3], double distance, SLong muzzle,
               float out[3]);

struct PaletteSegment {
  Segment seg;
  UByte colour;
};
// The target's damage bytes 144-158 (intact 0 to destroyed 255).
constexpr int kFirstDamageByte = 144;
constexpr int kDamageBytes = 15;
// The damage diagram in the screen's top right corner on a W x H screen: wings and tailplane
// for every aircraft; the fuselage of a single-engine damage type (17, 23, 25, 32, 44) or the
// engines, fuselage and fins of a twin-engine one (19, 20, 22, 24, 45); each part two pixel rows
// (or columns) wide, colour 192 while its byte is below its threshold (63 for bytes 144-149,
// 127 for the others), else 120. Last a bar of the rounds left over the launchers.
std::vector<PaletteSegment> DamageDiagram(SLong width, SLong height, int damageType,
                                          const UByte damage[kDamageBytes], SLong roundsLeft);

// One aircraft's mark of the formation diagram: row `row` from the top, place `place` in it.
std::array<Segment, 3> FormationMark(SLong width, SLong height, int row, int place);
// The mark's centre.
void FormationPoint(SLong width, SLong height, int row, int place, SLong& x, SLong& y);

// The enemy position indicator's frame: radii and the square of its image.
struct EpiFrame {
  float rx = 0.0f, ry = 0.0f;
  SLong left = 0, top = 0, side = 0;
  float cx = 0.0f, cy = 0.0f;
};
// Rx = xRadius x W/640, Ry = yRadius x H/640; with either setting 0 or less the radii breathe
// with the phase instead. The square from (10 W/640, 10 H/640), side 2 Rx.
EpiFrame EpiLayout(SLong width, SLong height, float xRadius, float yRadius, float phase);
// Range of the indicator and its most aircraft.
constexpr SLong kEpiRange = 800000;
constexpr int kEpiMostAircraft = 320;
// One aircraft at (dx, dy, dz) from the controlled aircraft in its own frame: the stalk from
// its plot up to its height, the 3-pixel tick at the stalk's end and the line to the centre.
std::array<Segment, 3> EpiPlot(const EpiFrame& f, SLong dx, SLong dy, SLong dz);

// The drawings of the frame, through the overlay's lines and images.
void DrawDamageDiagram(const AirStruc& target);
// The player's group, one row a flight; the frame's current target crossed; the opponents of
// the first member in air combat after a blank row.
void DrawFormationDiagram(const item* current);
// With ENEMY_POSITION_INDICATOR and the HUD's flag 20: the nearby aircraft around the image.
void DrawEnemyPositionIndicator();

}  // namespace overlay_aids
