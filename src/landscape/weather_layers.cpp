// WeatherClass's clouds, rain and water: the layers of clouds.h, rain.h and water.h fed from the
// current weather, the sky's light and the frame drawer's camera.

#include <algorithm>
#include <vector>

#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/view_point.h"
#include "landscape/clouds.h"
#include "landscape/landscape.h"
#include "landscape/rain.h"
#include "landscape/water.h"
#include "landscape/weather_model.h"
#include "platform/os/file.h"
#include "landscape/cloud_noise.h"
#include "render/renderer.h"
#include "world/engine3d_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"

namespace weather_layers {

// Everything the cloud, rain and water passes keep between frames. A texture handle of 0 means
// there is no texture, so creation, drawing and release all test against 0.
struct LayerState {
  weather::CloudLayers clouds;
  weather::RainLayer rain;
  weather::WaterSurface water;
  int cirrusTexture = 0;
  int nimbusTexture = 0;
  int rainTexture = 0;
  int densityTexture = 0;
  int topTexture = 0;
  int insideTexture = 0;
  // Set once the current finished lighting has been handed to UploadCumulus. UpdateClouds clears
  // it while a new lighting is being computed, so each finished lighting is uploaded once and not
  // again every frame.
  bool lightingUploaded = false;
  // Set at the first attempt to load with a device present, even if a picture was absent;
  // ReleaseCloudRainWaterObjects clears it so that the files are tried again.
  bool texturesLoaded = false;
  // The reflection of the sky and the clouds that the water shows.
  gfx::CubeTexture* cube = nullptr;
  // The depth surface shared by all six cube faces; it is cleared again before each face is drawn.
  gfx::Surface* cubeDepth = nullptr;
};

// The single state behind the static methods below, built on the first call. Nothing here depends
// on the order in which the program's other static objects are constructed.
LayerState& Layers() {
  static LayerState state;
  return state;
}

// Folds "no renderer" and "renderer without a device" into one null, so a caller needs a single
// test before it creates or draws anything.
Renderer* DeviceRenderer() {
  Renderer* r = TheRenderer();
  return r != nullptr && r->Device() != nullptr ? r : nullptr;
}

weather::Rgb ToRgb(const WeatherColour& c) {
  return {c.r, c.g, c.b};
}

// Matches the plain function pointer in CloudWeather, so the cloud code can ask for the sky's
// colour in a direction without knowing WeatherClass.
weather::Rgb SkyAt(int zenith, int azimuth) {
  return ToRgb(WeatherClass::SkyDirectionColour(zenith, azimuth));
}

// Copies the weather as it stands at the moment of the call. The numbers are a snapshot, but
// skyColour is a function pointer, so colours asked through it are worked out when the layer calls
// it.
weather::CloudWeather Current() {
  const WeatherLevel& c = WeatherClass::Current;
  weather::CloudWeather w;
  w.cloudAltitude = c.CloudAltitude;
  w.cloudCover = c.CloudCover;
  w.cloudDensity = c.CloudDensity;
  w.cloudSliceHeight = c.CloudSliceHeight;
  w.cloudDarkness = WeatherClass::CloudDarkness;
  w.cirrusAltitude = c.CirrusAltitude;
  w.cirrusCover = c.CirrusCover;
  w.nimbusAltitude = c.NimbusAltitude;
  w.nimbusCover = c.NimbusCover;
  w.skyDetail = WeatherClass::SkyDetail;
  w.sun = {WeatherClass::SunVector.x, WeatherClass::SunVector.y, WeatherClass::SunVector.z};
  w.albedo = ToRgb(WeatherClass::CloudAlbedo);
  w.disc = ToRgb(WeatherClass::DiscColour);
  w.skyUp = ToRgb(WeatherClass::SkyDirectionColour(0, 0));
  w.ambient = WeatherClass::Ambient;
  w.diffuse = WeatherClass::Diffuse;
  w.skyColour = &SkyAt;
  return w;
}

// The position FrameUpdate stored from the view. It keeps the real x and z, while the cameras of
// PassCamera have theirs taken out.
weather::Vec3f Camera() {
  return {WeatherClass::CameraX, WeatherClass::CameraY, WeatherClass::CameraZ};
}

// The movement of the air since the last frame, not a running total: FrameUpdate computes it anew
// each time.
weather::Vec3f Drift() {
  return {WeatherClass::WindDrift.x, WeatherClass::WindDrift.y, WeatherClass::WindDrift.z};
}

// Can be called every frame. Until a device exists it returns without setting the flag, so the
// loading happens on the first call that finds one.
void LoadTextures(LayerState& s) {
  if (s.texturesLoaded) return;
  Renderer* r = DeviceRenderer();
  if (r == nullptr) return;
  // Set before the loads, so that a missing picture is not looked for on disk again each frame.
  s.texturesLoaded = true;
  // A tree without a layer's picture draws that layer untextured rather than stopping.
  auto load = [r](const char* name) {
    return platform::os::FileReadable(name) ? r->CreateTextureFromFile(name) : 0;
  };
  s.cirrusTexture = load("Weather\\Cirrus.dds");
  s.nimbusTexture = load("Weather\\Nimbus.dds");
  s.rainTexture = load("Weather\\Rain.dds");
  s.rain.SetTexture(s.rainTexture);
}

// The handle is zeroed even when there is no renderer to release it through, so a stale number
// cannot be drawn with or released twice.
void ReleaseTexture(Renderer* r, int& handle) {
  if (r != nullptr && handle != 0) r->ReleaseTexture(handle);
  handle = 0;
}

// The density texture and the two lighting textures of the finished lighting.
void UploadCumulus(LayerState& s) {
  Renderer* r = DeviceRenderer();
  if (r == nullptr) return;
  const weather::CumulusLayer& c = s.clouds.cumulus;
  gfx::UINT w = weather::kCloudMapSize, h = weather::kCloudMapSize, levels = 1;
  // The density map is filled once, when its texture is created. The two lighting textures further
  // down are refilled at every upload.
  if (s.densityTexture == 0) {
    s.densityTexture = r->NewTexture(gfx::D3DFMT_A8, &w, &h, &levels, gfx::D3DPOOL_MANAGED, 1);
    if (s.densityTexture != 0) {
      const std::vector<uint8_t> texels = c.DensityTexels();
      r->UploadTexture(s.densityTexture, gfx::D3DFMT_A8, 0, texels.data(), weather::kCloudMapSize,
                       weather::kCloudMapSize);
    }
  }
  // Both lighting textures are created on first need. A creation that gives 0 is skipped by the
  // uploads below and tried again at the next finished lighting.
  for (int* handle : {&s.topTexture, &s.insideTexture}) {
    if (*handle != 0) continue;
    gfx::UINT lw = weather::kCloudLightSize, lh = weather::kCloudLightSize, ll = 1;
    *handle = r->NewTexture(gfx::D3DFMT_X8R8G8B8, &lw, &lh, &ll, gfx::D3DPOOL_MANAGED, 1);
  }
  if (s.topTexture != 0) {
    r->UploadTexture(s.topTexture, gfx::D3DFMT_X8R8G8B8, 0, c.TopTexels().data(),
                     weather::kCloudLightSize, weather::kCloudLightSize);
  }
  if (s.insideTexture != 0) {
    r->UploadTexture(s.insideTexture, gfx::D3DFMT_X8R8G8B8, 0, c.InsideTexels().data(),
                     weather::kCloudLightSize, weather::kCloudLightSize);
  }
}

// The frame drawer's camera, moved under the eye's x and z, with the pass's near and far.
RenderCamera PassCamera(float nearZ, float farZ) {
  // Works on a copy, so the frame drawer's camera is unchanged. Taking out x and z but keeping the
  // height lets the layers be drawn around the eye with small coordinates while their altitudes
  // still count from the world's zero.
  RenderCamera camera = Draw_3d.camera;
  camera.Move({-camera.position.x, 0.0f, -camera.position.z});
  camera.SetPerspective(Draw_3d.fieldOfView, Draw_3d.aspect, nearZ, farZ);
  return camera;
}

// Saves all three matrix stacks and starts stack 2 from identity. The passes push before
// SetCamera, and each push needs a matching PopStacks on the same path, or the stacks grow with
// every frame.
void PushStacks(Renderer& r) {
  for (int stack = 0; stack < 3; ++stack) r.PushMatrix(stack);
  r.LoadIdentity(2);
}

// Pops in the reverse order of PushStacks.
void PopStacks(Renderer& r) {
  for (int stack = 2; stack >= 0; --stack) r.PopMatrix(stack);
}

// The airflow the rain streaks follow: the view's target when the view is outside and the
// target is not the player, else the player's aircraft.
weather::RainFollow Follow(const ViewPoint* view) {
  weather::RainFollow f;
  AirStruc* player = Persons2::PlayerSeenAC;
  // Without a view or a player the default RainFollow is returned, with no heading, pitch or speed
  // filled in.
  if (view == nullptr || player == nullptr) return f;
  item* followed = player;
  if (view->target != nullptr && view->target != player && view->state.mode != VIEWMODE_COCKPIT)
    followed = view->target;
  // These two cases also give the default result, even when another target was chosen just above.
  if (view->state.mode == 13 || player->MoveCode() == 3) return f;
  // The size is the type check that makes the downcast below valid: an item of another size has no
  // heading, pitch or flight model to read as an AirStruc.
  if (followed->Status.size != AIRSTRUCSIZE) return f;
  const AirStruc* ac = static_cast<const AirStruc*>(followed);
  f.aircraft = true;
  f.heading = static_cast<UWord>(ac->hdg);
  f.pitch = static_cast<UWord>(ac->pitch);
  // An aircraft without a flight model still gives its heading and pitch, with a speed of 0.
  f.speed = ac->fly.pModel != nullptr ? ac->fly.pModel->Speed : 0.0f;
  return f;
}

}  // namespace weather_layers

using weather_layers::Layers;

void WeatherClass::UpdateCirrus() {
  Layers().clouds.UpdateCirrus(weather_layers::Current(), weather_layers::Camera(),
                               weather_layers::Drift());
}

// Advances the cumulus layer and uploads its lighting when a whole one is ready. It runs once a
// frame from FrameUpdate, and the textures it fills are what DrawCloudPass and the reflection draw
// with.
void WeatherClass::UpdateClouds() {
  weather_layers::LayerState& s = Layers();
  weather_layers::LoadTextures(s);
  // Initialised becomes true at the end of the first FrameUpdate, so that first frame passes 0 as
  // the row count and later frames pass the per-frame share.
  s.clouds.UpdateClouds(weather_layers::Current(), weather_layers::Camera(),
                        static_cast<uint32_t>(CloudSeed),
                        Initialised ? weather::kCloudLightingRowsPerFrame : 0);
  // The textures change only with a whole lighting, so the sky never shows half of one.
  if (!s.clouds.cumulus.LightingComplete()) {
    // A new lighting is under way. The old textures stay in use, and clearing the flag lets the
    // new result through once it is complete.
    s.lightingUploaded = false;
  } else if (!s.lightingUploaded) {
    s.lightingUploaded = true;
    weather_layers::UploadCumulus(s);
  }
}

void WeatherClass::UpdateNimbus() {
  Layers().clouds.UpdateNimbus(weather_layers::Current(), weather_layers::Camera(),
                               weather_layers::Drift());
}

// Draws nothing until the first finished lighting has created the top texture. The far plane lies
// at the layer's half extent.
void WeatherClass::DrawCloudPass() {
  Renderer* r = weather_layers::DeviceRenderer();
  weather_layers::LayerState& s = Layers();
  if (r == nullptr || s.topTexture == 0) return;
  const RenderCamera camera = weather_layers::PassCamera(200.0f, weather::kCloudHalfExtent);
  weather_layers::PushStacks(*r);
  r->SetCamera(&camera);
  s.clouds.DrawClouds(*r, weather_layers::Current(), weather_layers::Camera(), camera,
                      s.densityTexture, s.topTexture, s.insideTexture);
  weather_layers::PopStacks(*r);
}

void WeatherClass::DrawCirrusPass() {
  Renderer* r = weather_layers::DeviceRenderer();
  if (r == nullptr) return;
  RenderCamera camera = weather_layers::PassCamera(200.0f, weather::kCirrusReach);
  // The fog's start and end multipliers become the depth range of this pass; the cumulus and
  // nimbus passes keep the camera's own.
  camera.SetDepthRange(Current.FogStartMult, Current.FogEndMult);
  weather_layers::PushStacks(*r);
  r->SetCamera(&camera);
  Layers().clouds.DrawCirrus(*r, weather_layers::Current(), weather_layers::Camera(), camera,
                             Layers().cirrusTexture);
  weather_layers::PopStacks(*r);
}

void WeatherClass::DrawNimbusPass() {
  Renderer* r = weather_layers::DeviceRenderer();
  if (r == nullptr) return;
  const RenderCamera camera = weather_layers::PassCamera(200.0f, weather::kNimbusHalfSpan);
  weather_layers::PushStacks(*r);
  r->SetCamera(&camera);
  Layers().clouds.DrawNimbus(*r, weather_layers::Current(), weather_layers::Camera(), camera, 0.0f,
                             Layers().nimbusTexture);
  weather_layers::PopStacks(*r);
}

// The height comes first in the argument order, here and in the two factors below: y, x, z.
float WeatherClass::CloudOpacityAt(float y, float x, float z) {
  return Layers().clouds.CloudOpacityAt(weather_layers::Current(), weather_layers::Camera(), y, x,
                                        z);
}

float WeatherClass::CloudBelowFactor(float y, float x, float z) {
  return Layers().clouds.CloudBelowFactor(weather_layers::Current(), weather_layers::Camera(), y, x,
                                          z);
}

float WeatherClass::CloudAboveFactor(float y, float x, float z) {
  return Layers().clouds.CloudAboveFactor(weather_layers::Current(), weather_layers::Camera(), y, x,
                                          z);
}

// Gathers the frame's conditions for the rain and runs it with or without a renderer, because its
// answer also decides whether the landscape's lighting is blended. Without a view it does nothing.
void WeatherClass::RainFrame() {
  ViewPoint* view = Draw_3d.view;
  if (view == nullptr) return;
  weather_layers::LayerState& s = Layers();
  weather_layers::LoadTextures(s);
  weather::RainFrameInputs in;
  // The hook tells that there is no tick, so its answer is inverted.
  in.tickThisFrame = !GetEngine3dHooks().noTickThisFrame();
  in.mapShown = view->mapShown != 0;
  in.rainStrength = Current.RainStrength;
  // Read from the Inclement record whatever the current level, since the other three hold no
  // usable size.
  in.rainBoxHalfSize = Levels[WEATHER_INCLEMENT].RainBoxHalfSize;
  in.rainSwitch = TLX_Values.Rain_Switch;
  in.belowFactor = CloudBelowFactor(-1.0f, -1.0f, -1.0f);
  in.aboveFactor = CloudAboveFactor(-1.0f, -1.0f, -1.0f);
  Renderer* r = weather_layers::DeviceRenderer();
  bool blend = false;
  if (r != nullptr) {
    // Falls back to a near distance of 100 when the frame drawer's camera has none, and keeps the
    // far distance at 1 or more.
    const RenderCamera camera = weather_layers::PassCamera(
        Draw_3d.camera.nearDistance > 0.0f ? Draw_3d.camera.nearDistance : 100.0f,
        std::max(Draw_3d.camera.farDistance, 1.0f));
    RenderCamera eye = camera;
    // PassCamera leaves the height in. Taking it out too puts the eye at the origin, so the rain
    // is drawn around the eye on all three axes.
    eye.Move({0.0f, -camera.position.y, 0.0f});
    weather_layers::PushStacks(*r);
    r->SetCamera(&eye);
    blend = s.rain.Frame(in, weather_layers::Follow(view), r);
    weather_layers::PopStacks(*r);
  } else {
    blend = s.rain.Frame(in, weather_layers::Follow(view), nullptr);
  }
  // The clock counts centiseconds and the landscape is given whole seconds: noon, 4320000, becomes
  // 43200.
  if (blend) Land_Scape.BlendLighting(Clock / 100);
}

// Reached from FrameUpdate on the first frame, after the level and the clock are set, because both
// are passed on. The built-in name is used so that the water does not depend on the translated
// level names.
void WeatherClass::InitWater() {
  if (WaterDetail == 0) return;
  Renderer* r = weather_layers::DeviceRenderer();
  if (r == nullptr) return;
  Layers().water.Init(r->Device(), static_cast<uint32_t>(WaterSeed), Clock / 100,
                      BuiltinLevelName(CurrentLevel));
}

void WeatherClass::UpdateWaterGrid() {
  if (WaterDetail == 0) return;
  Layers().water.UpdateGrid(static_cast<float>(Land_Scape.Horizon()), CameraX, CameraZ);
}

// Draws sky, sun, glow, cumulus and cirrus into the six faces of a cube for the water to reflect.
// It moves the device to other surfaces, so the old ones are saved first and put back at the end.
void WeatherClass::UpdateEnvironmentMap() {
  if (WaterDetail == 0) return;
  Renderer* r = weather_layers::DeviceRenderer();
  if (r == nullptr) return;
  weather_layers::LayerState& s = Layers();
  gfx::Device* d = r->Device();
  constexpr gfx::UINT kFace = 256;
  // The cube is created once and reused. On failure the pointer goes back to null, so the next
  // refresh tries again and the water is not handed a broken cube.
  if (s.cube == nullptr &&
      gfx::Failed(d->CreateCubeTexture(kFace, 1, gfx::D3DUSAGE_RENDERTARGET, gfx::D3DFMT_X8R8G8B8,
                                       gfx::D3DPOOL_DEFAULT, &s.cube))) {
    s.cube = nullptr;
    return;
  }
  if (s.cubeDepth == nullptr &&
      gfx::Failed(d->CreateDepthStencilSurface(kFace, kFace, gfx::D3DFMT_D16,
                                               gfx::D3DMULTISAMPLE_NONE, 0, 0, &s.cubeDepth))) {
    s.cubeDepth = nullptr;
    return;
  }
  gfx::Surface* oldTarget = nullptr;
  gfx::Surface* oldDepth = nullptr;
  // Both Get calls add a reference, which the releases at the end give back.
  d->GetRenderTarget(0, &oldTarget);
  d->GetDepthStencilSurface(&oldDepth);
  // +x, -x, +y, -y, +z, -z with their up vectors.
  const gfx::D3DVECTOR directions[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                        {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
  const gfx::D3DVECTOR ups[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
  const weather::CloudWeather w = weather_layers::Current();
  const weather::Vec3f eye = weather_layers::Camera();
  for (int face = 0; face < 6; ++face) {
    gfx::Surface* target = nullptr;
    if (gfx::Failed(
            s.cube->GetCubeMapSurface(static_cast<gfx::D3DCUBEMAP_FACES>(face), 0, &target)) ||
        target == nullptr) {
      // Skipping here is balanced: neither the device's target nor the matrix stacks have been
      // touched for this face.
      continue;
    }
    d->SetRenderTarget(0, target);
    d->SetDepthStencilSurface(s.cubeDepth);
    d->Clear(0, nullptr, gfx::D3DCLEAR_TARGET | gfx::D3DCLEAR_ZBUFFER, 0xFF000000u | SkyColour(),
             1.0f, 0);
    RenderCamera camera;
    camera.LookAt(directions[face], ups[face], {0.0f, eye.y, 0.0f});
    // The angle is a quarter turn (pi / 2) with a square aspect, so the six faces meet edge to
    // edge and cover every direction. The far plane lies a fifth beyond the sky's radius, so the
    // dome is not cut off.
    camera.SetPerspective(1.5707964f, 1.0f, 0.5f, 1.2f * weather_constants::kSkyRadius);
    weather_layers::PushStacks(*r);
    r->SetCamera(&camera);
    DrawSkyDome(0.0f);
    DrawSun(0.0f);
    DrawGlow(0.0f);
    // Flushed between the stages so that queued sky draws land behind the clouds, and on this face
    // rather than the next.
    r->FlushRenderLists(1);
    if (s.topTexture != 0) {
      s.clouds.DrawClouds(*r, w, eye, camera, s.densityTexture, s.topTexture, s.insideTexture);
      r->FlushRenderLists(1);
    }
    s.clouds.DrawCirrus(*r, w, eye, camera, s.cirrusTexture);
    r->FlushRenderLists(1);
    weather_layers::PopStacks(*r);
    // Gives back the reference taken by GetCubeMapSurface for this face.
    target->Release();
  }
  // The old surfaces go back on the device before their references are dropped.
  d->SetRenderTarget(0, oldTarget);
  d->SetDepthStencilSurface(oldDepth);
  if (oldTarget != nullptr) oldTarget->Release();
  if (oldDepth != nullptr) oldDepth->Release();
}

namespace weather_layers {

weather::WaterFrame WaterFrameNow() {
  weather::WaterFrame f;
  // The near and far of the landscape's own camera, so that the water's depth compares with
  // the tiles' and the land in front of the sea stays in front of it.
  float farDistance = static_cast<float>(Land_Scape.Horizon());
  // This and the horizon are fallbacks, replaced below only by usable values: a near distance
  // above 0 and a far distance beyond the near one.
  float nearDistance = 100.0f;
  if (const Renderer* r = TheRenderer()) {
    if (r->Camera().nearDistance > 0.0f) nearDistance = r->Camera().nearDistance;
    if (r->Camera().farDistance > nearDistance) farDistance = r->Camera().farDistance;
  }
  // Keeps the far plane at least 1 beyond the near plane, or the projection would divide by zero:
  // a near of 100 with a horizon of 0 gives a far of 101.
  RenderCamera camera = PassCamera(nearDistance, std::max(farDistance, nearDistance + 1.0f));
  f.view = camera.view;
  f.viewProjection = camera.viewProjection;
  f.cameraHeight = WeatherClass::CameraY;
  f.colour[0] = WeatherClass::WaterColour.r;
  f.colour[1] = WeatherClass::WaterColour.g;
  f.colour[2] = WeatherClass::WaterColour.b;
  f.fog = weather::WaterFogValues(farDistance, WeatherClass::Current.FogStartMult,
                                  WeatherClass::Current.FogEndMult);
  // Null until UpdateEnvironmentMap has created the cube.
  f.environment = Layers().cube;
  return f;
}

}  // namespace weather_layers

// The water stays undrawn when its detail is 0 or its Init has not made it ready. DrawWater
// follows the same rule.
void WeatherClass::DrawWaterBase() {
  if (WaterDetail == 0 || !Layers().water.Ready()) return;
  Layers().water.DrawBase(weather_layers::WaterFrameNow());
}

void WeatherClass::DrawWater() {
  if (WaterDetail == 0 || !Layers().water.Ready()) return;
  Layers().water.Draw(weather_layers::WaterFrameNow());
}

// Gives back every device object of the layers and clears both flags, so that UpdateClouds reloads
// the pictures and uploads the lighting again. The cube is in the default pool, which Direct3D 9
// requires to be released before a device reset.
void WeatherClass::ReleaseCloudRainWaterObjects() {
  weather_layers::LayerState& s = Layers();
  // Asks for the renderer itself and not DeviceRenderer, so the handles are still handed back when
  // it no longer has a device.
  Renderer* r = TheRenderer();
  for (int* handle : {&s.cirrusTexture, &s.nimbusTexture, &s.rainTexture, &s.densityTexture,
                      &s.topTexture, &s.insideTexture}) {
    weather_layers::ReleaseTexture(r, *handle);
  }
  s.clouds.Release();
  s.rain.Release();
  s.water.Release();
  if (s.cube != nullptr) s.cube->Release();
  if (s.cubeDepth != nullptr) s.cubeDepth->Release();
  s.cube = nullptr;
  s.cubeDepth = nullptr;
  s.lightingUploaded = false;
  s.texturesLoaded = false;
}

// Puts the layers back to their starting state. Handles and cube pointers are only forgotten here;
// ReleaseCloudRainWaterObjects is the one that gives them back to the renderer.
void WeatherClass::ResetCloudRainWaterForTests() {
  weather_layers::LayerState& s = Layers();
  s.clouds.Release();
  s.rain.Release();
  s.water.Release();
  s.clouds.driftOrigin = {};
  s.cirrusTexture = s.nimbusTexture = s.rainTexture = 0;
  s.densityTexture = s.topTexture = s.insideTexture = 0;
  s.lightingUploaded = false;
  s.texturesLoaded = false;
  s.cube = nullptr;
  s.cubeDepth = nullptr;
  // Restarts the weather's random source, so that the same steps draw the same numbers again.
  weather::WeatherRandomSource().Reset();
}
