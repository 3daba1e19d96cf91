#include "views/overlay_hooks.h"

#include "input/head_tracker.h"
#include "views/overlay.h"
#include "world/views_hooks.h"

namespace overlay_hooks {

void Install() {
  ViewsHooks hooks = GetViewsHooks();
  hooks.showStatusMessage = [](SLong kind) { OverLay::ShowStatusMessage(kind, 0); };
  hooks.showStatusValue = [](SLong kind, SLong value) { OverLay::ShowStatusMessage(kind, value); };
  hooks.setHudValues = [](SLong speed, SLong height, Angles heading, SLong throttle) {
    // Speed (0.1 mm/s) in the read-out's 10 cm/s, height (cm) in feet, heading in whole
    // degrees; the ammunition count is kept.
    const SLong readout = speed / 1000;
    const auto feet = static_cast<SLong>(static_cast<long long>(height) * 100 / 3048);
    const SLong degrees = (static_cast<SLong>(static_cast<UWord>(heading)) * 360) >> 16;
    OverLay::SetHudValues(readout, OverLay::HudAmmo(), feet, degrees, throttle);
  };
  hooks.setOverlayScreen = &OverLay::SetScreen;
  hooks.markOverlayImages = &OverLay::MarkOverlayImages;
  hooks.loaderScreen = &OverLay::LoaderScreen;
  hooks.drawWaitingBox = &OverLay::DrawWaitingBox;
  hooks.showWeaponSelection = &OverLay::ShowWeaponSelection;
  SetViewsHooks(hooks);
  // The head tracker's lost and regained messages.
  SetHeadTrackerHooks({[](SLong kind, SLong value) { OverLay::ShowStatusMessage(kind, value); }});
}

}  // namespace overlay_hooks
