#pragma once
// CLib3D: the 3D library interface through which the 3D host sets up the display, draws and
// presents. CreateLib3D gives the library for an interface identifier; the one built so far is
// the null library, which accepts every set-up and draws nothing, so that a 3D session runs
// without a display. The device-backed library takes its place behind the same interface.
//
//   CLib3D* lib = CreateLib3D(IID_ILib3D);
//   lib->Initialise(window, nullptr);
//   ...
//   lib->Release();

#include <cstddef>

#include "core/types.h"

// Identifies the interface version a caller was built against.
struct Lib3DInterfaceId {
  ULong data1;
  UWord data2;
  UWord data3;
  UByte data4[8];
};
bool operator==(const Lib3DInterfaceId& a, const Lib3DInterfaceId& b);

extern const Lib3DInterfaceId IID_ILib3D;

// The caller sets size before GetDriverList; the library fills the rest.
struct DriverList {
  static constexpr int kMaxDrivers = 8;
  static constexpr size_t kNameLength = 128;

  ULong size = sizeof(DriverList);
  ULong count = 0;
  char names[kMaxDrivers][kNameLength] = {};
  UByte reserved[64] = {};
};
static_assert(sizeof(DriverList) == 0x448);

struct DisplayMode {
  SLong width = 0;
  SLong height = 0;
  SLong depth = 0;    // bits per pixel
  SLong refresh = 0;  // Hz
  SLong flags = 0;
};
static_assert(sizeof(DisplayMode) == 20);

// The caller sets size before GetModeList; the library fills count and modes.
struct ModeList {
  static constexpr int kMaxModes = 512;

  ULong size = sizeof(ModeList);
  ULong count = 0;
  DisplayMode modes[kMaxModes] = {};
};
static_assert(sizeof(ModeList) == 0x2808);

// What the library appends its debug phrases with, and the settings it reads.
struct Lib3DDebugParams {
  SLong debugOutput = 0;  // DEBUG_STUTTER
  SLong landscapeTextures = 0;
  bool phraseCaching = false;  // TLX_OUT_CACHING
  float ditherAlpha = 0.0f;
  bool hiresLandscapeTiles = false;
  SLong screenshotTiles = 0;
};

class CLib3D {
 public:
  // Results of the operations below.
  static constexpr SLong kOk = 0;
  static constexpr SLong kFailed = -1;

  // Opens the library on the main window; kOk or an error.
  virtual SLong Initialise(void* window, const void* configuration) = 0;
  // Fill the caller's records; a record whose size word is wrong gives kFailed.
  virtual SLong GetDriverList(DriverList* list) = 0;
  virtual SLong GetModeList(ModeList* list) = 0;
  virtual SLong GetCapsRange(SLong driver, SLong mode) = 0;
  // kOk when the device is open in that mode.
  virtual SLong SetDriverAndMode(SLong driver, SLong mode, void* window, bool fullScreen) = 0;
  virtual SLong RestoreDisplayMode() = 0;
  // Presents the frame.
  virtual SLong ScreenSwap() = 0;
  virtual SLong StaticTest(SLong value) = 0;
  virtual SLong CreateRenderTexture() = 0;
  // A reserved entry; returns 0.
  virtual SLong Reserved() = 0;
  // 0-2 texture filtering, 3-6 quality.
  virtual SLong SetRenderMode(SLong value) = 0;
  // 0-3 for 2, 4, 8 and 16 samples.
  virtual SLong SetAnisotropy(SLong level) = 0;
  virtual SLong SetZoomPreset(SLong zoom) = 0;
  virtual SLong SwapMaxShade(SLong shade) = 0;
  virtual SLong SetDebugParams(const Lib3DDebugParams& params) = 0;
  // Which geometry set-up the card wants; 1 and 3 ask for the extra set-up.
  virtual SLong GeometrySetupWord() const = 0;
  // Ends the library; the object is gone afterwards.
  virtual void Release() = 0;

 protected:
  virtual ~CLib3D() = default;
};

// The library for the interface identifier, or null for one it does not know.
CLib3D* CreateLib3D(const Lib3DInterfaceId& iid);
