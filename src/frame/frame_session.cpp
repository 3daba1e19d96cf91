// The start and the end of a 3D session, the landscape's normal table and the view context that
// every frame variant sets.

#include <cmath>
#include <numbers>

#include "core/file_man.h"
#include "core/tlx_values.h"
#include "engine3d/common3d_frame.h"
#include "engine3d/draw3d.h"
#include "engine3d/smoke_trails.h"
#include "engine3d/view_point.h"
#include "frame/frame_internal.h"
#include "frame/frame_keys.h"
#include "landscape/land_texture_grid.h"
#include "landscape/landscape_frame.h"
#include "render/lib3d.h"
#include "views/cockpit_controls.h"
#include "views/overlay_frame.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/world_sectors.h"

namespace frame {
namespace {

constexpr int kRingCounts[] = {7, 13, 19, 25, 30, 35, 40, 44, 20, 12, 10, 10, 10, 10};
constexpr double kFirstRingAngle = std::numbers::pi * 0.019444;
constexpr double kRingStep = std::numbers::pi * 0.034444;
// The shape folders whose file counts give the shape-number ranges.
constexpr UWord kShapeFolders[4] = {0xAA, 0xAB, 0xAC, 0xAD};
constexpr int kOptionReportAll = 3;
constexpr int kOptionReportAircraft = 4;
constexpr SLong kFullDepthBits = 24;
constexpr ULong kAnimClockWrap = 0x7FFFFFFFu;

}  // namespace
}  // namespace frame

void Draw3d::BuildNormalTable() {
  if (!normals) normals = std::make_unique<std::array<float, 3>[]>(NORMALS);
  SLong n = 0;
  normals[n++] = {0.0f, 1.0f, 0.0f};
  double angle = frame::kFirstRingAngle;
  int ring = 0;
  for (const int count : frame::kRingCounts) {
    const double sector = 2.0 * std::numbers::pi / count;
    for (int i = 0; i < count && n < NORMALS; ++i) {
      // Each direction at the middle of its sector round the vertical.
      const double around = sector * (i + 0.5);
      double x = std::sin(angle) * std::cos(around);
      double y = std::cos(angle);
      double z = std::sin(angle) * std::sin(around);
      const double length = std::sqrt(x * x + y * y + z * z);
      x /= length;
      y /= length;
      z /= length;
      normals[n++] = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }
    angle += frame::kRingStep;
    // Two rings step twice: the steeper slopes are spread further.
    if (ring == 10 || ring == 11) angle += frame::kRingStep;
    ++ring;
  }
  normalCount = n;
}

void Draw3d::SetViewContext(World* w, ViewPoint* v) {
  world = w;
  if (v == nullptr) return;
  cameraPosition[0] = static_cast<ULong>(v->viewer.World.X);
  cameraPosition[1] = static_cast<ULong>(v->viewer.World.Y);
  cameraPosition[2] = static_cast<ULong>(v->viewer.World.Z);
  AnimClock += v->centiseconds;
  if (AnimClock > frame::kAnimClockWrap) AnimClock -= frame::kAnimClockWrap;
  AnimClock10 = AnimClock / 10;
  AnimClock100 = AnimClock / 100;
  if (w != nullptr) {
    w->SetSun(v->GetInstanceClock());
    landLight[0] = w->sunX;
    landLight[1] = w->sunY;
    landLight[2] = w->sunZ;
  }
}

void Draw3d::StartSession(CLib3D* lib, ViewPoint* v) {
  renderer = lib;
  if (v != nullptr) {
    if (v->current != nullptr) v->current->fieldOfView = static_cast<UWord>(TLX_Values.FOV_INITIAL);
    v->frameCopy.fieldOfView = static_cast<UWord>(TLX_Values.FOV_INITIAL);
  }
  common3d_frame::SetViewRecord(common3d_frame::ViewRecord{});

  MinuteOfDay = -1;
  view = v;
  fieldOfViewFixed = false;
  if (v != nullptr) UpdateTimeOfDay(v->GetInstanceClock());

  OverLay::LoaderScreen(640);
  for (int i = 0; i < 4; ++i) {
    const SLong files = File_Man.filesindir(static_cast<FileNum>(frame::kShapeFolders[i] << 8));
    const SLong low = i == 0 ? 1 : i * 256 + 1;
    const SLong high = files + i * 256 - 1;
    shapeRanges[i] = high < low ? ShapeRange{} : ShapeRange{low, high};
  }
  common3d_frame::StartSessionCamera();
  // A grab left from the last session would drag a lever the player no longer holds.
  Cockpit_Controls.ResetDrag();
  dummy.Status.flags = 0;
  dummy.SGT = 0;

  BuildNormalTable();
  // The composite landscape textures and the colour ramp were set up by the loader screen's
  // first stage (the view's set-up).
  // The tiles around the view point, loaded whole before the first frame.
  Land_Scape.ResetTileManager(v);
  if (v != nullptr) {
    InitLandscapeTextures(v->viewer.World.X, v->viewer.World.Z, lib, &OverLay::LoaderScreen);
    // The far grid's pictures around the viewer; the first frame draws them. (Not at the view
    // set-up of every mirror frame.)
    LandScape::UpdateFarTilesAt(v->viewer.World.X, v->viewer.World.Z);
  }

  OverLay::LoaderScreen(656);
  const CampaignHooks& campaign = GetCampaignHooks();
  const bool all = campaign.optionBit(frame::kOptionReportAll);
  reportAircraft = all || campaign.optionBit(frame::kOptionReportAircraft);
  reportAll = all;
  OverLay::SessionStart();
  OverLay::LoaderScreen(688);

  FindMusicPlayer();

  const ULong now = frame::NowMs();
  frameStart = now;
  wind[0] = wind[1] = wind[2] = 0;
  if (v != nullptr) {
    v->tickStamp = now;
    v->SetFrameTime(static_cast<ULong>(FrameTime() * 10));
  }

  if (lib != nullptr) {
    SLong depth = frame::kFullDepthBits;
    lib->GetDepthBits(&depth);
    bufferDepth = depth;
    SLong mode = 0;
    lib->GetRenderMode(&mode);
    renderMode = mode;
  }
  if (bufferDepth < frame::kFullDepthBits) {
    // A shallow depth buffer cannot hold the far horizon.
    SLong& horizon = WeatherClass::HorizonDistanceSetting();
    if (horizon >= 0) horizon = 0;
    WeatherClass::WriteWeatherCfg();
  }

  inFrontBypass = true;
  mirrorActive = false;
  if (v != nullptr && v->viewedItem != nullptr) {
    cameraPosition[0] = static_cast<ULong>(v->viewedItem->World.X);
    cameraPosition[1] = static_cast<ULong>(v->viewedItem->World.Y);
    cameraPosition[2] = static_cast<ULong>(v->viewedItem->World.Z);
  }
  common3d_frame::SetCockpitMouse(0, 0, 0, 0);
  common3d_frame::SetGunnerEyeOffset(Coords3D{});
}

void Done3D() {
  ParticleManager::ClearAll();
  LandScape::DeleteTileManager();
  OverLay::SessionEnd();
  Draw_3d.ClearPool();
  LandTextureGrid::ReleaseCache();
  LandScape::FreeSessionBuffers();
  Draw_3d.drawing = false;
  Draw_3d.normals.reset();
  Draw_3d.normalCount = 0;
  frame_keys::FadeOutMusicPlayer();
  smoke_trails::EndTrails();
}
