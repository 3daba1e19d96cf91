#include "screenshot.h"

#include <chrono>
#include <cstring>
#include <string>

#include "core/math_lib_fast_sqrt.h"
#include "core/tlx_values.h"
#include "engine3d/animation_data.h"
#include "engine3d/draw3d.h"
#include "engine3d/shape_table.h"
#include "engine3d/view_point.h"
#include "landscape/landscape.h"
#include "platform/gfx/gl_display.h"
#include "render/image_map_table.h"
#include "sim/host/instance_3d.h"
#include "sim/host/master_3d.h"
#include "render/lib3d.h"
#include "render/renderer.h"
#include "views/overlay_state.h"
#include "world/item.h"
#include "world/item_air_struc.h"
#include "sim/player/manual_pilot.h"
#include "world/unique_id.h"

namespace simtool {
namespace {

// The head byte's bit that leaves an item out of the frame.
constexpr UByte kInvisibleHead = 0x40;

}  // namespace

ScreenshotDevice::ScreenshotDevice() = default;

ScreenshotDevice::~ScreenshotDevice() {
  Close();
}

bool ScreenshotDevice::Open(std::string& error, int width, int height) {
  Close();
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    error = "no picture of that size";
    return false;
  }
  width_ = width;
  height_ = height;
  window_ =
      gfx::CreateHeadlessWindow(static_cast<gfx::UINT>(width_), static_cast<gfx::UINT>(height_));
  if (!window_) {
    error = "no headless OpenGL window";
    return false;
  }
  CreateTheRenderer();
  open_ = true;
  lib_ = CreateLib3D(IID_ILib3D);
  if (lib_ == nullptr || lib_->Initialise(window_.get(), fast_sqrt::MantissaTable()) != 0) {
    error = "the 3D library found no OpenGL device (is EGL_PLATFORM=surfaceless set?)";
    Close();
    return false;
  }
  // The window's own size in 32-bit colour, which ReadBackBuffer reads.
  const AdapterRecord* adapters = TheRenderer()->Adapters();
  SLong mode = -1;
  if (adapters != nullptr) {
    const DeviceRecord& device = adapters[0].devices[0];
    for (int m = 0; m < device.modeCount && m < DeviceRecord::kMaxModes; ++m) {
      const DisplayModeRecord& r = device.modes[m];
      if (r.format == gfx::D3DFMT_X8R8G8B8 && r.width == static_cast<gfx::UINT>(width_) &&
          r.height == static_cast<gfx::UINT>(height_)) {
        mode = m;
        break;
      }
    }
  }
  const SLong driver = 0;
  void* window = window_.get();
  if (mode < 0 || lib_->SetDriverAndMode(&driver, &mode, &window, 1) != 0 ||
      lib_->CreateRenderTexture() != 0) {
    error = "the 3D library could not open a " + std::to_string(width_) + " x " +
            std::to_string(height_) + " 32-bit device";
    Close();
    return false;
  }
  return true;
}

CLib3D* ScreenshotDevice::TakeLib() {
  libTaken_ = lib_ != nullptr;
  return lib_;
}

bool ScreenshotDevice::ReadBackBuffer(platform::image::RgbImage& out) const {
  Renderer* r = TheRenderer();
  if (!open_ || r == nullptr || r->BackBuffer() == nullptr) return false;
  int width = 0, height = 0, bits = 0;
  r->GetBackBufferInfo(&width, &height, &bits);
  if (width != width_ || height != height_ || bits != 32) return false;
  int pitch = 0;
  void* pixels = nullptr;
  if (r->LockBackBuffer(&pitch, &pixels) != 0 || pixels == nullptr) return false;
  if (pitch < width_ * 4) {
    r->UnlockBackBuffer();
    return false;
  }
  out.width = width_;
  out.height = height_;
  out.pixels.resize(static_cast<size_t>(width_) * height_ * 3);
  for (int y = 0; y < height_; ++y) {
    const auto* row = static_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * pitch;
    uint8_t* to = out.pixels.data() + static_cast<size_t>(y) * width_ * 3;
    for (int x = 0; x < width_; ++x) {
      // X8R8G8B8 in memory: blue, green, red, unused.
      to[x * 3 + 0] = row[x * 4 + 2];
      to[x * 3 + 1] = row[x * 4 + 1];
      to[x * 3 + 2] = row[x * 4 + 0];
    }
  }
  r->UnlockBackBuffer();
  return true;
}

void ScreenshotDevice::Close() {
  if (lib_ != nullptr && !libTaken_) {
    lib_->RestoreDisplayMode();
    lib_->Release();
  }
  lib_ = nullptr;
  libTaken_ = false;
  if (open_) {
    // The landscape's and the weather's textures are released with the device (through the
    // renderer's hooks) before the renderer goes: the driver cannot free them after it.
    if (Renderer* r = TheRenderer(); r != nullptr) r->ReleaseDevice(false);
    DestroyTheRenderer();
  }
  open_ = false;
  window_.reset();
}

bool TakeScreenshot(ScreenshotDevice& device, ViewPoint* view, World* world,
                    const std::string& file, std::string& error, bool hidePlayer,
                    PictureFacts* facts) {
  CLib3D* lib = device.Lib();
  if (lib == nullptr || view == nullptr) {
    error = "no device or no view to draw";
    return false;
  }
  // The image directories as the 3D master's set-up reads them (the runner skips it).
  Image_Map_Table.LoadDirectories();
  // What a view's set-up loads: every item's shape (their members and images follow), then the
  // image maps they marked.
  for (UniqueID uid = 1; uid < UID_TABLE_SIZE; ++uid) {
    const item* it = ItemFromUID(uid);
    if (it != nullptr && it->shape != 0) Shape_Table.Mark(it->shape);
  }
  Shape_Table.LoadMarkedShapes();
  Image_Map_Table.LoadMarked();
  // The runner skips the program's start-up: the frame drawer is made here, once.
  if (!Draw_3d.pool) Draw_3d.ConstructDraw3d();
  // The view's set-up makes the near grid and its cell textures before the session starts.
  Land_Scape.NewInitTileManager();
  // The picture is lit at the instance's time of day; the runner's view point has no 3D view
  // that would tell it, and the world's step keeps reading its own clock.
  const SLong clock = Master_3d.ilist != nullptr ? Master_3d.ilist->clock.load() : -1;
  view->drawClock = clock;
  Draw_3d.StartSession(lib, view);
  // The runner's info line: its first mode.
  overlay_state::S().infoMode = 1;
  // The player's aircraft is hidden by the invisible bit of its animation block's head for this
  // frame only.
  AirStruc* player = Manual_Pilot.ControlledAC2;
  UByte* head = nullptr;
  UByte headWas = 0;
  if (hidePlayer && player != nullptr) {
    if (player->Anim.IsNull()) animation_data::AllocAnimData(player);
    if (player->Anim.Holds(0)) {
      head = player->Anim.At(0);
      headWas = *head;
      *head = static_cast<UByte>(headWas | kInvisibleHead);
    }
  }
  Draw_3d.DrawFrame(lib, view, world);
  if (head != nullptr) *head = headWas;
  view->drawClock = -1;
  if (facts != nullptr) {
    facts->clearColour = Draw_3d.clearColour & 0x00FFFFFFu;
    facts->infoLineColour = static_cast<uint32_t>(TLX_Values.INFOLINE_COLOUR) & 0x00FFFFFFu;
  }
  platform::image::RgbImage image;
  if (!device.ReadBackBuffer(image)) {
    error = "the back buffer could not be read";
    return false;
  }
  return platform::image::WritePng(file, image, &error);
}

void TimeFrames(ScreenshotDevice& device, ViewPoint* view, World* world, int count,
                std::vector<double>& seconds) {
  CLib3D* lib = device.Lib();
  if (lib == nullptr || view == nullptr) return;
  platform::image::RgbImage image;
  view->drawClock = Master_3d.ilist != nullptr ? Master_3d.ilist->clock.load() : -1;
  for (int i = 0; i < count; ++i) {
    const auto began = std::chrono::steady_clock::now();
    Draw_3d.DrawFrame(lib, view, world);
    device.ReadBackBuffer(image);
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
  }
  view->drawClock = -1;
}

}  // namespace simtool
