#pragma once
// Calls from the simulated world (world, flight, sim, ai) into the landscape and weather (ground
// heights, wind). landscape/ lies above the world, so it installs these at start-up
// (app/wiring.cpp); until then each call does the safe nothing its default says. Tests install
// fakes and put the defaults back with world_hooks::ResetForTests().

#include <cstddef>
#include <vector>

#include "core/angles.h"
#include "core/types.h"
#include "world/ground_marks.h"
#include "world/surface_kind.h"

class AirStruc;
class CLib3D;
struct Coords3D;

struct LandscapeHooks;
const LandscapeHooks& GetLandscapeHooks();

struct LandscapeHooks {
  // The wind at a height: the heading it blows towards and its speed (0.1 mm/s). Calm until the
  // weather installs the wind it models.
  void (*getWindHdgSpeed)(SLong height, Angles& heading, SLong& speed) = [](SLong, Angles& heading,
                                                                            SLong& speed) {
    heading = ANGLES_0Deg;
    speed = 0;
  };

  // LandScape::Init on the 3D library.
  void (*init)(CLib3D* lib) = [](CLib3D*) {};
  // The landscape's 3D-running flag.
  void (*setRunning3D)(bool on) = [](bool) {};
  // Before a view sets its display mode: the texture module's flag and the landscape's
  // preparation step.
  void (*prepareView)() = [] {};
  void (*newInitTileManager)() = [] {};
  void (*refreshLandscape)() = [] {};
  // The replay block's landscape section: the landscape's own bytes written into a block, and a
  // block's bytes put back (false when they do not read). Empty until the landscape keeps state a
  // playback needs.
  void (*writeReplaySection)(std::vector<UByte>& out) = [](std::vector<UByte>&) {};
  bool (*readReplaySection)(const UByte* data, size_t size) = [](const UByte*, size_t) {
    return true;
  };
  // The weather's and the landscape's device objects.
  void (*releaseDeviceObjects)() = [] {};
  void (*reloadWeatherDeviceObjects)() = [] {};
  // Asks for the textures and effects that changed on disk to be reloaded; the draw thread
  // runs the reload between frames (runPendingTextureReload).
  void (*reloadChangedTextures)() = [] {};
  void (*runPendingTextureReload)() = [] {};

  // The image-map table.
  void (*initImageMaps)() = [] {};
  void (*unloadImageMaps)() = [] {};
  void (*releaseAllImageMaps)() = [] {};

  // The movement code's calls.
  // GroundLevelAt: the ground height under a point; sea level until the landscape answers.
  SLong (*groundLevelAt)(const Coords3D& point) = [](const Coords3D&) { return SLong{0}; };
  // The ground height under a point and its surface type (low 5 bits; 20 and 21 water); the
  // height of groundLevelAt on surface 0 until the landscape answers.
  SLong (*groundLevelWithSurface)(const Coords3D& point, SLong& surface) = [](const Coords3D& point,
                                                                              SLong& surface) {
    surface = 0;
    return GetLandscapeHooks().groundLevelAt(point);
  };
  // TileManager::GroundAttitude: the ground's pitch and roll under a point for a heading;
  // level until the landscape answers.
  void (*groundAttitude)(const Coords3D& point, Angles heading, Angles& pitch,
                         Angles& roll) = [](const Coords3D&, Angles, Angles& pitch, Angles& roll) {
    pitch = ANGLES_0Deg;
    roll = ANGLES_0Deg;
  };
  // GetWindAtAlt: the wind at a height in velocity units (with its gusts); calm until the
  // weather answers.
  void (*getWindAtAlt)(SLong height, SLong& x, SLong& y, SLong& z) = [](SLong, SLong& x, SLong& y,
                                                                        SLong& z) {
    x = 0;
    y = 0;
    z = 0;
  };
  // GroundQuery::ContactGroundLevel: the ground under the lowest contact point of the aircraft
  // at its pitch and roll; sea level until the landscape answers.
  SLong (*contactGroundLevel)(const AirStruc& aircraft) = [](const AirStruc&) { return SLong{0}; };
  // The attitude of the player's aircraft kept for the landscape before it moves.
  void (*savePlayerAttitude)(Angles hdg, Angles pitch, Angles roll) = [](Angles, Angles, Angles) {};
  // The sky model's unit sun direction; false (the world keeps its own) until the sky gives one.
  bool (*skySunDirection)(float& x, float& y, float& z) = [](float&, float&, float&) {
    return false;
  };

  // A mark of an intensity left on the ground at the point (LandScape::AddMarkPoint): into the
  // ground-mark table (ground_marks.h), which the transient walk ages.
  void (*addMarkPoint)(const Coords3D& point, SLong intensity) = &AddGroundMark;
  // AddImpactMark: a bomb's impact mark (point and surface) into the landscape's 128-entry ring.
  void (*addImpactMark)(const Coords3D& point, SLong surface) = [](const Coords3D&, SLong) {};
  // GroundQuery::CachedGroundLevel: the ground height from the tiles already cached; 0 when the
  // tile is not cached (the draw side never loads a tile).
  SLong (*cachedGroundLevel)(const Coords3D& point) = [](const Coords3D&) { return SLong{0}; };
  // LandScape::RecentreTiles: the tiles and the texture grid recentred on the viewer (forced:
  // whether or not it moved two cells).
  void (*recentreTiles)(bool forced) = [](bool) {};

  // LandScape::AddGroundShape: a shape drawn in this frame on the ground at (x, z) (the cached
  // ground level when the height is 0, else the height kept), turned by a heading in degrees;
  // the flag is handed on. AddGroundModel: an animated model at the ground level plus the height.
  // Nothing is drawn until the landscape answers.
  void (*addGroundShape)(ULong x, ULong height, ULong z, float degrees, SLong shape,
                         SLong flag) = [](ULong, ULong, ULong, float, SLong, SLong) {};
  void (*addGroundModel)(ULong x, ULong height, ULong z, float degrees, SLong model,
                         SLong flag) = [](ULong, ULong, ULong, float, SLong, SLong) {};

  // ---- Ground contact ----
  // GroundQuery's contact test of an aircraft over the point whose wheels reach down to the
  // height `wheels` and its airframe to `airframe` (world cm): 0 none, 1 touching, else the
  // crash kind (surface_kind::Contact). Until the landscape answers: from the ground height and
  // surface type of groundLevelWithSurface.
  SLong (*aircraftContact)(const Coords3D& point, SLong wheels, SLong airframe) =
      [](const Coords3D& point, SLong wheels, SLong airframe) {
        SLong surface = 0;
        const SLong ground = GetLandscapeHooks().groundLevelWithSurface(point, surface);
        return surface_kind::ContactKind(wheels, airframe, ground, surface);
      };

  // ---- Line of sight ----
  // Whether nothing of the landscape or the weather blocks the line between two world points.
  // Clear until the landscape answers.
  bool (*lineOfSightClear)(const Coords3D& from, const Coords3D& to) =
      [](const Coords3D&, const Coords3D&) { return true; };
};

void SetLandscapeHooks(const LandscapeHooks& hooks);
const LandscapeHooks& GetLandscapeHooks();

// The wind at a height through the installed weather; speed 0 when there is no wind. Both
// outputs start calm, so a weather that leaves one of them alone never passes on garbage.
void GetWindHdgSpeed(SLong height, Angles& heading, SLong& speed);
