#include "sim/host/display_setup.h"

#include <algorithm>

#include "render/lib3d.h"

SLong ChooseDesktopMode(const ModeList& modes, const DesktopMode& desktop) {
  SLong chosen = 0;
  const int count = static_cast<int>(std::min<ULong>(modes.count, ModeList::kMaxModes));
  for (int i = 0; i < count; ++i) {
    const DisplayMode& m = modes.modes[i];
    if (m.width <= 0) continue;
    const SQuad aspect = static_cast<SQuad>(m.height) * 100 / m.width;
    if (aspect < 75 || aspect > 80) continue;
    if (m.width == desktop.width && m.height == desktop.height && m.depth == desktop.depth &&
        m.refresh == desktop.refresh) {
      chosen = i;
    }
  }
  return chosen;
}

void ApplyRendererSettings(CLib3D& lib, const GameSettingsWords& settings) {
  lib.SwapMaxShade(settings.detail + 5);
  switch (settings.quality) {
    case 0:
      lib.SetRenderMode(6);
      break;
    case 1:
      lib.SetRenderMode(5);
      break;
    case 2:
      lib.SetRenderMode(4);
      break;
    default:
      lib.SetRenderMode(3);
      break;
  }
  const SLong filtering = settings.filtering;
  if (filtering <= 0) {
    lib.SetRenderMode(2);
  } else if (filtering == 1) {
    lib.SetRenderMode(1);
  } else if (filtering <= 3) {
    lib.SetRenderMode(0);
  } else {
    lib.SetRenderMode(0);
    lib.SetAnisotropy(std::min<SLong>(filtering - 4, 3));
  }
}
