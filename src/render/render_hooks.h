#pragma once
// The renderer's calls into the services above it: the shell's pause of the 3D views, the
// landscape's and the weather's device objects, and the simulation host's restart of rendering
// after a lost device was reset. Every default does nothing, so the renderer runs alone in
// tests; app/wiring.cpp installs the real ones.

class CLib3D;

struct RenderHooks {
  // Pauses every 3D view and returns once drawing has stopped and each draw thread has let go
  // of the device (before the device's objects are released for a reset).
  void (*pause3DDrawing)() = [] {};
  // The landscape's device objects (tiles, their buffers and textures).
  void (*releaseLandscapeDeviceObjects)() = [] {};
  // The weather's, sky's and water's device objects.
  void (*releaseWeatherDeviceObjects)() = [] {};
  // After a successful reset and the renderer's own objects made again: image maps, skins,
  // landscape, weather and the 3D library's render texture (with the state blocks) made again,
  // then the views drawing again.
  void (*restartRendering)() = [] {};
  // The campaign's date and time, in seconds from 1 January 1901 (read by the formula skins
  // at every evaluation).
  double (*campaignDate)() = [] { return 0.0; };
  // The 3D engine's deferred static shapes (loaded when a flight view's geometry is set up):
  // their count, the shape number of entry i, and the engine's static-object draw entry for a
  // shape, which loads its model through the library's DrawStaticObject.
  int (*deferredShapeCount)() = [] { return 0; };
  int (*deferredShape)(int index) = [](int) { return 0; };
  void (*loadDeferredShape)(CLib3D* lib, int shape) = [](CLib3D*, int) {};
};

void SetRenderHooks(const RenderHooks& hooks);
const RenderHooks& GetRenderHooks();
