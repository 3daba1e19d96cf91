#pragma once
// The null 3D library: every set-up succeeds, one window-sized mode is listed and nothing is
// drawn. It counts its presents so that a headless session can be watched.

#include <atomic>

#include "render/lib3d.h"

class NullLib3D : public CLib3D {
 public:
  static constexpr SLong kModeWidth = 1024;
  static constexpr SLong kModeHeight = 768;
  static constexpr SLong kModeDepth = 32;
  static constexpr SLong kModeRefresh = 60;

  SLong Initialise(void* window, const void* configuration) override;
  SLong GetDriverList(DriverList* list) override;
  SLong GetModeList(ModeList* list) override;
  SLong GetCapsRange(SLong, SLong) override { return kOk; }
  SLong SetDriverAndMode(SLong driver, SLong mode, void* window, bool fullScreen) override;
  SLong RestoreDisplayMode() override { return kOk; }
  SLong ScreenSwap() override;
  SLong StaticTest(SLong) override { return kOk; }
  SLong CreateRenderTexture() override { return kOk; }
  SLong Reserved() override { return 0; }
  SLong SetRenderMode(SLong) override { return kOk; }
  SLong SetAnisotropy(SLong) override { return kOk; }
  SLong SetZoomPreset(SLong) override { return kOk; }
  SLong SwapMaxShade(SLong) override { return kOk; }
  SLong SetDebugParams(const Lib3DDebugParams&) override { return kOk; }
  SLong GeometrySetupWord() const override { return 0; }
  void Release() override { delete this; }

  unsigned long Presents() const { return presents_.load(); }

 private:
  std::atomic<unsigned long> presents_{0};
};
