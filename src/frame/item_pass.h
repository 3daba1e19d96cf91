#pragma once
// The decisions of the item passes and of drawing the list, kept apart from the pool so that
// each can be checked on its own: which sectors are walked, which side of the cloud layer a node
// lies on, which nodes a view's ShowMask lets through, the aircraft shadow's offset, the fly-by
// and ambient samples, and the draw thread's own random numbers.

#include "core/types.h"
#include "world/item.h"

class DrawableObject;
class ThreeDObject;
class ViewPoint;
struct ShapeHeader;

namespace item_pass {

// Aircraft are pooled up to this distance; their shadows nearer than SHADOW_RANGE, their fly-by
// sounds nearer than FLYBY_RANGE.
constexpr SLong AIRCRAFT_RANGE = 0x1E0000;
constexpr SLong SHADOW_RANGE = 160000;
constexpr SLong FLYBY_RANGE = 95000;
// Ambient sounds are made for items nearer than this.
constexpr SLong AMBIENT_RANGE = 150000;
// The first pass draws every node without asking it when all of these bits are set.
constexpr UByte SHOW_ALL_BITS = 0x01 | 0x04 | 0x08 | 0x20 | 0x80;

// The centre sector (column, row; not yet wrapped to the 32 x 32 grid) of the 3 x 3 window the
// item pass walks: the camera's sector, moved one sector along x (and z) when the camera lies in
// the half of its sector that the view looks towards.
void SectorWindowCentre(ULong cameraX, ULong cameraZ, const float forward[3], SLong& column,
                        SLong& row);

// The camera is above the cloud layer when the layer is below the camera height (read as
// unsigned); a camera exactly at the layer is below it.
bool CameraAboveClouds(SLong cloudAltitude, ULong cameraY);
// A node (camera-relative height) lies on the far side of the layer from the camera.
bool OnFarSide(bool cameraAbove, SLong cloudAltitude, ULong cameraY, float nodeY);

// Whether the first pass draws the node under the view's mask.
bool PassesShowMask(const DrawableObject& node, UByte mask, const ViewPoint* view, bool cockpit);

// The shadow's horizontal offset from the aircraft for the sun vector: false when the aircraft is
// too high for the sun, or the shadow would lie 150000 or more away.
bool ShadowOffset(SLong height, SLong groundHeight, const SLong sun[3], SLong& dx, SLong& dz);

// What the fly-by sound looks at: the two aircraft's velocity vectors and speeds, the distance,
// whether the passing aircraft is a plane and its side bit.
struct FlyByCase {
  SLong velocity[3] = {};
  SLong speed = 0;
  SLong playerVelocity[3] = {};
  SLong playerSpeed = 0;
  SLong distance = 0;
  bool plane = true;
  SLong side = 0;
};
// The fly-by sample (29594-29599), or 0 for none.
SLong FlyBySample(const FlyByCase& c);

// The ambient sample of an object of an animation type (9, 10, 11, 22): subtype is the type-22
// record's word, damaged its state, hour the instance's hour of the day; 0 for none. Draws from
// the draw thread's generator only for a type-22 object at night.
SLong AmbientSample(SWord animType, UWord subtype, bool damaged, SLong hour);

// The draw thread's random numbers (0..65535): never the shared generator, which the move tick
// and the network keep in step.
UWord DrawRandom();
void ResetDrawRandom();

// The side bit of a mobile item's movecode byte: 0 RAF, 1 Luftwaffe.
inline SLong SideBit(const MobileItem& m) {
  return m.movecodebyte >> 7;
}

// The per-frame animation of a drawn object (Common3d::AnimateItem). Clipped items only have
// their trails advanced, through Draw3d::AdvanceItemTrails.
void PerFrameAnimation(ThreeDObject& object);
// The frame's context of the per-frame animation: the view's frame time and clock, whether the
// instance ticked and runs accelerated, and a multiplayer game.
void SetAnimationFrame(const ViewPoint* view, bool ticked, bool accelerated);

}  // namespace item_pass
