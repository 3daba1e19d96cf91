// The time of day and the landscape's steps of a frame: once per game minute the four lighting
// sets are blended into the live table and the colour ramp handed to the renderer; every frame
// the landscape pass sets the fog and the light, draws the tree rings, the far tiles and tiles,
// and splits the scene above 1000 ft.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "core/debug_phrases.h"
#include "core/tlx_values.h"
#include "engine3d/draw3d.h"
#include "engine3d/object_adds.h"
#include "engine3d/view_point.h"
#include "input/key_state.h"
#include "landscape/land_texture_table.h"
#include "landscape/landscape.h"
#include "landscape/landscape_frame.h"
#include "render/lib3d.h"
#include "render/lib3d_records.h"
#include "world/campaign_hooks.h"
#include "world/world_sectors.h"

namespace landscape_lighting {
namespace {

constexpr SLong kHour = 3600;
// A mid-August day over the south of England when the campaign gives none (seconds of the day).
constexpr SLong kDefaultSunrise = 5 * kHour + 30 * 60;
constexpr SLong kDefaultSunset = 20 * kHour + 30 * 60;
// The map views' fixed fog: a pale haze that never hides the map.
constexpr ULong kMapFogNear = 0xC8D0D8;
constexpr ULong kMapFogMiddle = 0xB8C4D0;
constexpr ULong kMapFogFar = 0xA8B8C8;
constexpr SLong kCentisecondsPerMinute = 6000;
constexpr SLong kTreeRingStepMs = 250;
constexpr int kTreeRingFrames = 6;
// The key commands of the detail ladder.
constexpr int kDetailUpKey = 59;
constexpr int kDetailDownKey = 255;
// The ramp image: 8 rows of 256 entries.
constexpr int kRampWidth = 256;
constexpr int kRampRows = 8;
// Device formats of a DDS image with 3 and 4 bytes a pixel.
constexpr SLong kR8G8B8 = 20;
constexpr SLong kA8R8G8B8 = 21;
constexpr SLong kX8R8G8B8 = 22;

// Whether the ramp image of this session has been loaded and handed over.
bool rampLoaded = false;

constexpr LandScape::LightColour Rgb(ULong rgb) {
  // 8 bits to 16 by repeating the byte: 0xFF becomes 0xFFFF.
  return {static_cast<UWord>(((rgb >> 16) & 0xFF) * 257),
          static_cast<UWord>(((rgb >> 8) & 0xFF) * 257), static_cast<UWord>((rgb & 0xFF) * 257)};
}

// The sets in the live table's order: fog near, middle, far, ground; sun, ambient and shade
// (facing the light, facing away); sky; specular, water and cloud (toward, away); horizon glow,
// sun disc, screen overlay. The day's sun, ambient and shade are the frame's daylight, the same
// on both sides, so that a day frame lights shapes as before the blend existed.
using Set = LandScape::LightingSet;
constexpr Set kNight = {Rgb(0x0A0E1A), Rgb(0x080B16), Rgb(0x060812), Rgb(0x04060A), Rgb(0x39425A),
                        Rgb(0x262C3E), Rgb(0x202636), Rgb(0x181C28), Rgb(0x0C0E16), Rgb(0x080A10),
                        Rgb(0x060812), Rgb(0x303848), Rgb(0x181C24), Rgb(0x0A1020), Rgb(0x060A14),
                        Rgb(0x1A1E2A), Rgb(0x101420), Rgb(0x101830), Rgb(0xC8C8B4), Rgb(0x000010)};
constexpr Set kDawn = {Rgb(0xC8A894), Rgb(0xB89C94), Rgb(0x9C8C98), Rgb(0x6A6058), Rgb(0xFFC890),
                       Rgb(0xC89870), Rgb(0x9C8C8C), Rgb(0x807078), Rgb(0x504650), Rgb(0x3C3440),
                       Rgb(0xB49CA8), Rgb(0xFFD8A8), Rgb(0x806850), Rgb(0x6A7088), Rgb(0x4C5068),
                       Rgb(0xFFB898), Rgb(0xA07878), Rgb(0xFF9C60), Rgb(0xFFD080), Rgb(0x200800)};
constexpr Set kDay = {Rgb(0xA8B8C8), Rgb(0x98B0D0), Rgb(0x87A9D6), Rgb(0x7A8A6A), Rgb(0xFFFFFF),
                      Rgb(0xFFFFFF), Rgb(0xB4B4B4), Rgb(0xB4B4B4), Rgb(0x606060), Rgb(0x606060),
                      Rgb(0x87A9D6), Rgb(0xFFFFF0), Rgb(0x808078), Rgb(0x5A7A9C), Rgb(0x3C5A7A),
                      Rgb(0xFFFFFF), Rgb(0xB4BCC8), Rgb(0xDCE6F0), Rgb(0xFFFFE0), Rgb(0x000000)};
constexpr Set kDusk = {Rgb(0xC89C80), Rgb(0xA88478), Rgb(0x886C74), Rgb(0x5A4C44), Rgb(0xFFB070),
                       Rgb(0xB47850), Rgb(0x907870), Rgb(0x705C60), Rgb(0x443440), Rgb(0x302430),
                       Rgb(0x8C6C7C), Rgb(0xFFC890), Rgb(0x705040), Rgb(0x5A5470), Rgb(0x403850),
                       Rgb(0xFF9C70), Rgb(0x905860), Rgb(0xFF7840), Rgb(0xFFB060), Rgb(0x280800)};
constexpr std::array<Set, 4> kSets = {kNight, kDawn, kDay, kDusk};

ULong Packed(const LandScape::LightColour& c) {
  return (ULong{c.r} >> 8) << 16 | (ULong{c.g} >> 8) << 8 | (ULong{c.b} >> 8);
}

UWord BlendComponent(UWord first, UWord second, SLong weight) {
  const SQuad v = (SQuad{weight} * first + SQuad{65536 - weight} * second) >> 16;
  return static_cast<UWord>(v >= 65536 ? 0xFFFF : v < 0 ? 0 : v);
}

// The colour lerp: w = 0 the first colour, 1 the second.
ULong LerpRgb(ULong a, ULong b, float w) {
  ULong out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const float ca = static_cast<float>((a >> shift) & 0xFF);
    const float cb = static_cast<float>((b >> shift) & 0xFF);
    const auto c = static_cast<ULong>(std::clamp(ca + (cb - ca) * w + 0.5f, 0.0f, 255.0f));
    out |= c << shift;
  }
  return out;
}

ViewPoint* FrameView() {
  return Draw_3d.view;
}

CLib3D* PassLib(CLib3D* lib) {
  return lib != nullptr ? lib : Draw_3d.renderer;
}

// One pixel of the ramp image as its three stored bytes; false for a format the ramp cannot use.
bool RampPixel(const ImageMap& map, int x, int y, UByte out[3]) {
  if (map.pixels == nullptr) return false;
  const bool dds = std::memcmp(map.ddsMarker, ImageMap::kDdsMarker, 4) == 0;
  const size_t width = map.width;
  if (dds) {
    size_t bytes = 0;
    if (map.ddsFormat == kR8G8B8) bytes = 3;
    if (map.ddsFormat == kA8R8G8B8 || map.ddsFormat == kX8R8G8B8) bytes = 4;
    if (bytes == 0) return false;
    const size_t at = (static_cast<size_t>(y) * width + static_cast<size_t>(x)) * bytes;
    if (map.dataSize < 0 || at + 3 > static_cast<size_t>(map.dataSize)) return false;
    std::memcpy(out, map.pixels + at, 3);
    return true;
  }
  // A palette image: its own palette's colour, stored blue, green, red as a 24-bit image is.
  if (map.palette == nullptr) return false;
  const UByte index = map.pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
  const UByte* rgb = map.palette + 3 * index;
  out[0] = rgb[2];
  out[1] = rgb[1];
  out[2] = rgb[0];
  return true;
}

}  // namespace

}  // namespace landscape_lighting

void LandScape::ResetFrameSteps() {
  landscape_lighting::rampLoaded = false;
  lighting_ = landscape_lighting::kDay;
  sunUp_ = bright_ = true;
  SwitchTileObjects(true);
  treeRingClock_ = 0;
  treeRingTexture_ = kTreeRingTexture;
  detailFlags_ = kDefaultDetailFlags;
  lightDirection_[0] = 0.0f;
  lightDirection_[1] = 1.0f;
  tileCount_ = autoGenCount_ = 0;
  treeCounter_ = 0;
  treeText_[0] = 0;
  treePlacer_ = nullptr;
  ResetMarkRecords();
}

// ---- The time of day ----

const std::array<LandScape::LightingSet, 4>& LandScape::LightingSets() {
  return landscape_lighting::kSets;
}

void LandScape::SunTimes(SLong& sunrise, SLong& sunset) {
  sunrise = GetCampaignHooks().sunrise();
  sunset = GetCampaignHooks().sunset();
  if (sunrise == 0 && sunset == 0) {
    sunrise = landscape_lighting::kDefaultSunrise;
    sunset = landscape_lighting::kDefaultSunset;
  }
}

ULong LandScape::LightingRgb(int slot) const {
  if (slot < 0 || slot >= kLightColours) return 0;
  return landscape_lighting::Packed(lighting_[static_cast<size_t>(slot)]);
}

SLong LandScape::BlendLighting(SLong seconds) {
  const ViewPoint* view = landscape_lighting::FrameView();
  if (view != nullptr && view->state.mode == VIEWMODE_MAP_ACCEL) return 0;
  SLong s = 0, e = 0;
  SunTimes(s, e);
  const SLong h = landscape_lighting::kHour;
  const SLong t = seconds;
  int first = kNightSet, second = kNightSet;
  SLong b = 65536;
  SLong dark = 1;
  bool up = false, bright = false;
  if (t < s - h) {
  } else if (t <= s) {
    first = kNightSet;
    second = kDawnSet;
    b = (s - t) * 65536 / h;
  } else if (t < s + h) {
    first = kDawnSet;
    second = kDaySet;
    b = (s - t + h) * 65536 / h;
    dark = 0;
    up = true;
    bright = b <= 0x3FFF;
  } else if (t < e - h) {
    first = second = kDaySet;
    dark = 0;
    up = bright = true;
  } else if (t <= e) {
    first = kDaySet;
    second = kDuskSet;
    b = (e - t) * 65536 / h;
    dark = 0;
    up = true;
    bright = b >= 32769;
  } else if (t <= e + h) {
    first = kDuskSet;
    second = kNightSet;
    b = (e - t + h) * 65536 / h;
  }
  b = std::clamp<SLong>(b, 0, 65536);
  const LightingSet& a = landscape_lighting::kSets[static_cast<size_t>(first)];
  const LightingSet& c = landscape_lighting::kSets[static_cast<size_t>(second)];
  for (int i = 0; i < kLightColours; ++i) {
    const auto k = static_cast<size_t>(i);
    lighting_[k].r = landscape_lighting::BlendComponent(a[k].r, c[k].r, b);
    lighting_[k].g = landscape_lighting::BlendComponent(a[k].g, c[k].g, b);
    lighting_[k].b = landscape_lighting::BlendComponent(a[k].b, c[k].b, b);
  }
  sunUp_ = up;
  bright_ = bright;
  return dark;
}

void Draw3d::UpdateTimeOfDay(SLong instanceClock) {
  const SLong minute = instanceClock / landscape_lighting::kCentisecondsPerMinute;
  if (minute == MinuteOfDay) return;
  // A session start forgets the ramp: the renderer may be a new one.
  if (MinuteOfDay == -1) landscape_lighting::rampLoaded = false;
  MinuteOfDay = minute;
  darkness = Land_Scape.BlendLighting(instanceClock / 100);
  // The shapes' light until the landscape pass lights the frame from the view direction.
  const LandScape& l = Land_Scape;
  lightColours[0] = landscape_lighting::LerpRgb(l.LightingRgb(LandScape::kSunToward),
                                                l.LightingRgb(LandScape::kSunAway), 0.5f);
  lightColours[1] = landscape_lighting::LerpRgb(l.LightingRgb(LandScape::kAmbientToward),
                                                l.LightingRgb(LandScape::kAmbientAway), 0.5f);
  lightColours[2] = landscape_lighting::LerpRgb(l.LightingRgb(LandScape::kShadeToward),
                                                l.LightingRgb(LandScape::kShadeAway), 0.5f);
  if (renderer != nullptr) {
    renderer->SetLighting(lightColours[0], lightColours[1], lightColours[2], skyColour, 0.0f, 1.0f);
  }
  if (!landscape_lighting::rampLoaded) LoadColourRamp(renderer);
}

bool LandScape::ColourRampFrom(const ImageMap& map, UByte* ramp) {
  // A small image gives no ramp.
  if (map.width < landscape_lighting::kRampWidth || map.height < landscape_lighting::kRampRows)
    return false;
  UByte copy[Draw3d::COLOUR_RAMP_BYTES];
  for (int y = 0; y < landscape_lighting::kRampRows; ++y) {
    for (int x = 0; x < landscape_lighting::kRampWidth; ++x) {
      UByte px[3] = {};
      if (!landscape_lighting::RampPixel(map, x, y, px)) return false;
      UByte* out = copy + (y * landscape_lighting::kRampWidth + x) * 3;
      out[0] = px[1];
      out[1] = px[2];
      out[2] = px[0];
    }
  }
  std::memcpy(ramp, copy, sizeof copy);
  return true;
}

void Draw3d::LoadColourRamp(CLib3D*) {
  if (landscape_lighting::rampLoaded || !colourRamp) return;
  LandTextureNum number(LandScape::kColourRampTexture);
  // A missing or unusable image leaves the ramp alone; the next minute tries again. The
  // renderer reads the ramp from the frame's session table.
  if (!LandScape::ColourRampFrom(number.ImageMap(), colourRamp.get())) return;
  landscape_lighting::rampLoaded = true;
}

bool Draw3d::ColourRampLoaded() {
  return landscape_lighting::rampLoaded;
}

// ---- The landscape pass ----

void LandScape::DetailKeys() {
  if (Key_Tests.KeyPressed(KeyBit(landscape_lighting::kDetailUpKey))) {
    DetailUp();
  } else if (Key_Tests.KeyPressed(KeyBit(landscape_lighting::kDetailDownKey))) {
    DetailDown();
  }
}

void LandScape::SetViewLight(UWord heading, UWord pitch, SLong flag) {
  (void)pitch;
  (void)flag;
  LandScape& l = Land_Scape;
  CLib3D* lib = landscape_lighting::PassLib(l.lib_);
  // The light comes from the sun's side of the sky.
  if (const World* world = Draw_3d.world; world != nullptr) {
    const float sx = static_cast<float>(world->sunX), sz = static_cast<float>(world->sunZ);
    const float len = std::sqrt(sx * sx + sz * sz);
    if (len > 0.0f) {
      l.lightDirection_[0] = sx / len;
      l.lightDirection_[1] = sz / len;
    }
  }
  // w: 0 looking into the light, 1 with the light behind.
  const float angle = static_cast<float>(heading) * (6.2831853f / 65536.0f);
  const float hx = std::sin(angle), hz = std::cos(angle);
  const float dot = hx * l.lightDirection_[0] + hz * l.lightDirection_[1];
  const float w = std::clamp((1.0f - dot) / 2.0f, 0.0f, 1.0f);
  const auto pair = [&](int toward, int away) {
    return landscape_lighting::LerpRgb(l.LightingRgb(toward), l.LightingRgb(away), w);
  };
  const ULong sun = pair(kSunToward, kSunAway);
  const ULong ambient = pair(kAmbientToward, kAmbientAway);
  const ULong shade = pair(kShadeToward, kShadeAway);
  const ULong specular = pair(kSpecularToward, kSpecularAway);
  // The shapes light with the same colours.
  Draw_3d.lightColours[0] = sun;
  Draw_3d.lightColours[1] = ambient;
  Draw_3d.lightColours[2] = shade;
  if (lib == nullptr) return;
  SLong mode = 2;
  lib->SetShadeMode(&mode);
  lib->SetLighting(sun, ambient, shade, specular, 0.0f, 1.0f);
}

void LandScape::SwitchTileObjects(bool on) {
  tileObjectsOn_ = on;
  // The high-detail rows: objects on every level of detail the tree rings draw.
  tileObjectRows_.fill(on ? 1 : 0);
}

void LandScape::DrawTreeRings() {
  LandScape& l = Land_Scape;
  CLib3D* lib = landscape_lighting::PassLib(l.lib_);
  ViewPoint* view = landscape_lighting::FrameView();
  if (lib != nullptr) {
    SLong mode = 5;
    lib->SetShadeMode(&mode);
  }
  const auto height = static_cast<SLong>(Draw_3d.cameraPosition[1]);
  const bool on = height <= kTileObjectsHeight;
  if (on != l.tileObjectsOn_) l.SwitchTileObjects(on);

  if (view != nullptr) l.treeRingClock_ += static_cast<SLong>(view->frameMilliseconds);
  if (l.treeRingClock_ < 0) l.treeRingClock_ = 0;
  const SLong k = (l.treeRingClock_ / landscape_lighting::kTreeRingStepMs) %
                  landscape_lighting::kTreeRingFrames;
  l.treeRingTexture_ = kTreeRingTexture - (k <= 3 ? k : landscape_lighting::kTreeRingFrames - k);

  if (!l.tileObjectsOn_ || !l.tileGrid_ || !l.tileManager_) return;
  const SLong width = l.gridWidth_;
  const SLong half = width / 2;
  const SLong column0 = l.viewer_[0] / 0x20000 - half;
  const SLong row0 = l.viewer_[2] / 0x20000 - half;
  for (SLong j = 0; j < width; ++j) {
    for (SLong i = 0; i < width; ++i) {
      const TileRecord& t = l.tileGrid_[static_cast<size_t>(i + j * width)];
      if (t.detail > 8 || l.tileObjectRows_[std::min<size_t>(t.detail, kTileObjectRows - 1)] == 0)
        continue;
      const SLong column = column0 + i, row = row0 + j;
      if (column < 0 || row < 0) continue;
      const auto x = static_cast<ULong>(column) * 0x20000u;
      const auto z = static_cast<ULong>(row) * 0x20000u;
      if (ObjectAddsAt(x, z) == nullptr) continue;
      int match = 0;
      {
        std::lock_guard<std::mutex> guard(l.tileManager_->CacheLock());
        l.tileManager_->DecodedCache().Find(column, row, 0, match);
      }
      if (match == 0) continue;
      DrawTileObjectAdds(x, z, t.detail);
    }
  }
}

void LandScape::DrawLandscape() {
  DrawLandscape(nullptr);
}

void LandScape::DrawLandscape(CLib3D* given) {
  LandScape& l = Land_Scape;
  CLib3D* lib = given != nullptr ? given : landscape_lighting::PassLib(l.lib_);
  if (lib == nullptr) return;
  l.lib_ = lib;
  ViewPoint* view = landscape_lighting::FrameView();
  const bool map = view != nullptr && (view->mapFlags & 1) != 0;

  // 1. Fog.
  ULong fogNear = landscape_lighting::kMapFogNear;
  ULong fogMiddle = landscape_lighting::kMapFogMiddle;
  ULong fogFar = landscape_lighting::kMapFogFar;
  if (!map) {
    fogNear = l.LightingRgb(kFogNear);
    fogMiddle = l.LightingRgb(kFogMiddle);
    fogFar = l.LightingRgb(kFogFar);
  }
  (void)fogNear;
  (void)fogMiddle;
  lib->SetFogColour(&fogFar);

  // 2. The detail keys.
  DetailKeys();

  // 3. The camera on the object stack.
  const SLong stack2 = CLib3D::kObjectStack;
  lib->PushMatrix(&stack2);
  lib->LoadIdentity(&stack2);
  const float camera[3] = {-static_cast<float>(static_cast<SLong>(Draw_3d.cameraPosition[0])),
                           -static_cast<float>(static_cast<SLong>(Draw_3d.cameraPosition[1])),
                           -static_cast<float>(static_cast<SLong>(Draw_3d.cameraPosition[2]))};
  lib->Translate(&stack2, camera);

  // 4. Sky, light, water, tree rings, tiles.
  if (view != nullptr) {
    lib->SetGlobalValue(2, 2);
    if (!map) {
      WeatherClass::DrawSkyPass();
      ApplyHorizonDistance();
      SetViewLight(static_cast<UWord>(view->viewer.hdg), static_cast<UWord>(view->viewer.pitch), 0);
      const float far = static_cast<float>(l.horizon_);
      SubmitPoint point{0.0f, 0.0f, 0.0f, 0.0f, 1.0f, far, 0, 0};
      lib->SubmitVertex(&point, 0);
      lib->SetFogColour(&fogFar);
      const UWord fov = view->current != nullptr ? view->current->fieldOfView : 0;
      const float nearZ = 10.0f;
      lib->SetViewer(&fov, &nearZ, &far, 1);
    }
    lib->SetGlobalValue(2, 2);
    l.tileCount_ = 0;
    l.autoGenCount_ = 0;
    Draw_3d.droppedObjects = 0;
    WeatherClass::DrawGlowPass();
    WeatherClass::DrawWaterBase();
    WeatherClass::DrawWater();
    DrawTreeRings();
    DrawFarTilesView();
    if (static_cast<SLong>(Draw_3d.cameraPosition[1]) > kSceneSplitHeight) lib->EndAndBeginScene();
    if (TLX_Values.ENABLE_AUTO_GEN &&
        (DebugBitSet(DebugBit::kTimings) || Draw_3d.droppedObjects != 0)) {
      DebugOutputPhrase(75, static_cast<long>(l.tileCount_), static_cast<long>(l.autoGenCount_),
                        static_cast<long>(Draw_3d.droppedObjects));
    }
    AutoDetail();
  }

  // 5.
  lib->PopMatrix(&stack2);
}
