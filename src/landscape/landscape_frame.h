#pragma once
// What the frame drawer asks of the landscape (LandScape, landscape.h) and the weather each frame
// and at session start and end. Until the ground pass and the weather are built these draw
// nothing: the sky is one fixed colour, the cloud layer far above everything.

#include "core/types.h"
#include "landscape/landscape.h"

class CLib3D;
class ViewPoint;
class World;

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
  // The landscape pass's weather steps: sky dome and sun, glow, the water's base and surface.
  static void DrawSkyPass();
  static void DrawGlowPass();
  static void DrawWaterBase();
  static void DrawWater();
  // The horizon distance setting of Weather.cfg; rewriting the file.
  static SLong& HorizonDistanceSetting();
  static void WriteWeatherCfg();
  // The water detail setting of Weather.cfg (0: no shader water; the far grid stays 17 wide).
  static SLong& WaterDetailSetting();
  // At exit: the sky's and the clouds' device objects and textures go.
  static void ReleaseDeviceObjects();
};
