#pragma once
// What the frame drawer asks of the landscape and the weather each frame and at session start
// and end. Until the tiles, the ground pass and the weather are built these draw nothing: the
// sky is one fixed colour, the horizon a fixed distance, the cloud layer far above everything.

#include "core/types.h"

class CLib3D;
class ViewPoint;
class World;

class LandScape {
 public:
  // The visible cells of the frame around the camera (map flag: the map-over-terrain frame).
  static void SetUpVisibleCones(CLib3D* lib, ViewPoint* view, const ULong camera[3], UWord heading,
                                bool map);
  // The ground pass: fog, sky, glow, water, tiles.
  static void DrawLandscape();
  // Applied when the depth buffer has fewer than 24 bits.
  static void ApplyHorizonDistance();
  // The per-session view set-up (also for the mirror's view).
  static void StartSessionView();
  // Frees the per-session buffers and clears the frame's drawing flag.
  static void FreeSessionBuffers();
  // The tile recentring asked for by a replay seek.
  static bool RecentrePending();
  static void RecentreTiles();
  // The flat map's image around the camera cell.
  static void UpdateMapImage(SLong cellX, SLong cellZ);
  // The landscape's marks (shape 181) into the draw list.
  static void DrawMarks();
  // The far distance of the view in world units.
  static SLong HorizonDistance();
  // The tile manager exists (its textures can be released).
  static bool HasTileManager();
  static void ReleaseLandTextures();
  static void DeleteTileManager();
};

class WeatherClass {
 public:
  // The weather's per-frame step.
  static void FrameUpdate();
  // The sky colour of this frame, 0xRRGGBB.
  static ULong SkyColour();
  // The two depth fractions of the camera's depth range.
  static float DepthStart();
  static float DepthEnd();
  // The cloud layer's altitude (world units).
  static SLong CloudAltitude();
  static void RainFrame();
  static void DrawNimbusPass();
  static void DrawCirrusPass();
  static void DrawCloudPass();
  // The horizon distance setting of Weather.cfg; rewriting the file.
  static SLong& HorizonDistanceSetting();
  static void WriteWeatherCfg();
  // At exit: the sky's and the clouds' device objects and textures go.
  static void ReleaseDeviceObjects();
};
