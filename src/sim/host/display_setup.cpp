/*
 * Picks a display mode from the list and turns the settings words into renderer calls. The shade
 * limit goes in before the render modes, and anisotropy follows its filtering mode.
 */
#include "sim/host/display_setup.h"

#include <algorithm>

#include "render/lib3d.h"

SLong ChooseDesktopMode(const ModeList& modes, const DesktopMode& desktop) {
  SLong chosen = 0;
  const int count = std::clamp<SLong>(modes.count, 0, ModeList::kMaxModes);
  for (int i = 0; i < count; ++i) {
    const ModeEntry& m = modes.entries[i];
    if (m.width <= 0) continue;
    // Whole percent: 1024x768 gives 75, 1280x1024 gives 80, and 1920x1080 gives 56 and is skipped.
    // The wide type keeps the product from overflowing.
    const SQuad aspect = static_cast<SQuad>(m.height) * 100 / m.width;
    if (aspect < 75 || aspect > 80) continue;
    if (m.width == desktop.width && m.height == desktop.height && m.bitsPerPixel == desktop.depth &&
        m.refresh == desktop.refresh) {
      chosen = i;
    }
  }
  return chosen;
}

void ApplyRendererSettings(CLib3D& lib, const GameSettingsWords& settings) {
  SLong shadeLimit = settings.detail + 5;
  lib.SwapMaxShade(&shadeLimit);
  const auto renderMode = [&lib](SLong mode) { lib.SetRenderMode(&mode); };
  switch (settings.quality) {
    case 0:
      renderMode(6);
      break;
    case 1:
      renderMode(5);
      break;
    case 2:
      renderMode(4);
      break;
    default:
      renderMode(3);
      break;
  }
  const SLong filtering = settings.filtering;
  if (filtering <= 0) {
    renderMode(2);
  } else if (filtering == 1) {
    renderMode(1);
  } else if (filtering <= 3) {
    renderMode(0);
  } else {
    renderMode(0);
    // Filtering 4 gives level 0, and 7 or more gives 3.
    const SLong level = std::min<SLong>(filtering - 4, 3);
    lib.SetAnisotropy(&level);
  }
}
