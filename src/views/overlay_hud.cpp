// The HUD pass: the status line, the info lines and the FPS counter; the status messages and
// read-outs the move tick writes.

#include <algorithm>
#include <string>
#include <vector>

#include "core/string_table.h"
#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "platform/os/clock.h"
#include "render/lib3d.h"
#include "views/gauges.h"
#include "views/hud.h"
#include "views/overlay.h"
#include "views/overlay_aids.h"
#include "views/overlay_format.h"
#include "views/overlay_hud.h"
#include "views/overlay_state.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"

namespace overlay_hud {
namespace {

constexpr int kOptionMessages = 22;
constexpr SLong kKindMessagesShown = 10;
constexpr SLong kLastKind = 18;
constexpr ULong kBackground = 0x404040;
constexpr SLong kBackgroundAlpha = 200;

// Holds the last message asked for, even one that ApplyStatus did not show.
OverLay::StatusMessage g_lastStatus;
ULong g_statusCount = 0;
ULong g_lastHudMs = 0;
// False until the first HUD frame, which has no earlier time to subtract.
bool g_hudClockStarted = false;

// Names of the view targets 0-5 and the view modes 0-13 (0 for none).
constexpr SLong kTargetNames[6] = {726, 727, 728, 729, 730, 731};
// Mode 2 has no name; modes 3 and 4 share one, as do 9 to 13.
constexpr SLong kModeNames[14] = {732, 734, 0,   735, 735, 737, 738,
                                  739, 740, 741, 741, 741, 741, 741};

// Out-of-range values give an empty name, including the -1 that InfoLineParts uses when there is
// no view.
const char* TargetName(SLong target) {
  return target >= 0 && target < 6 ? overlay_state::HudLabel(kTargetNames[target]) : "";
}
const char* ModeName(SLong mode) {
  return mode >= 0 && mode < 14 && kModeNames[mode] != 0 ? overlay_state::HudLabel(kModeNames[mode])
                                                         : "";
}

// Draws the parts of one line left to right, three quarters of six blanks apart.
void DrawParts(const std::vector<std::string>& parts, SLong y, ULong colour) {
  const SLong gap = OverLay::TextWidth("      ") * 3 / 4;
  SLong x = 0;
  for (const std::string& p : parts) {
    OverLay::DrawColouredString(x, y, p.c_str(), 0, colour);
    x += OverLay::TextWidth(p.c_str()) + gap;
  }
}

SLong Widest(const SLong* ids, int count) {
  SLong widest = 0;
  for (int i = 0; i < count; ++i) {
    if (ids[i] != 0) widest = std::max(widest, OverLay::TextWidth(overlay_state::HudLabel(ids[i])));
  }
  return widest;
}

}  // namespace

// Each column is sized for its widest name or a fixed run of digits rather than its present text,
// so the columns stand still while the values change.
InfoLayout LayoutMode2(const hud::Units& units, bool rangeShown, SLong screenWidth) {
  const auto tw = [](const char* t) { return OverLay::TextWidth(t); };
  const SLong gap = tw("      ") * 3 / 4;
  const SLong number = tw("00000000");
  const SLong widths[5] = {
      tw(overlay_state::HudLabel(723)) + tw(" ") + Widest(kTargetNames, 6),
      tw(overlay_state::HudLabel(724)) + tw(" ") + Widest(kModeNames, 14),
      tw(overlay_state::HudLabel(720)) + tw(": ") + number +
          std::max(tw(units.range), tw(units.shortRange)),
      tw(overlay_state::HudLabel(721)) + tw(": ") + tw("0000"),
      tw(overlay_state::HudLabel(722)) + tw(": ") + number + tw(units.altitude)};
  InfoLayout layout;
  SLong x = 0;
  for (int i = 0; i < 5; ++i) {
    layout.x[i] = x;
    x += widths[i] + gap;
  }
  const SLong total = layout.x[4] + widths[4];
  // Without a range only the first two columns are drawn, so the full width does not matter then.
  if (rangeShown && total > screenWidth) {
    // The range part moves to a line of its own.
    layout.tooWide = true;
    // The third column becomes the start of the lower line. With columns 100 wide and gaps of 10
    // the total is 540; on a screen 500 wide, 0, 110, 220, 330, 440 becomes 0, 110, 0, 110, 220.
    const SLong shift = layout.x[2];
    for (int i = 2; i < 5; ++i) layout.x[i] -= shift;
  }
  return layout;
}

// Mode 2 gives two parts, or five with a range, in the column order of LayoutMode2;
// DrawBottomLines takes more than two as a sign that the range is shown. Mode 0 gives none.
std::vector<std::string> InfoLineParts(SLong mode) {
  using overlay_format::Format;
  const auto& s = overlay_state::S();
  const AirStruc* player = Persons2::PlayerSeenAC;
  const SLong side = player != nullptr ? player->Nationality() : 0;
  const hud::Units units = hud::UnitsFor(side, TLX_Values.USE_NATIONAL_UNITS && player != nullptr);
  std::vector<std::string> parts;
  if (mode == 1) {
    parts.push_back(hud::AltitudeText(s.altitude, units));
    parts.push_back(Format("%s %3d", {overlay_state::HudLabel(717), s.heading}));
    parts.push_back(hud::SpeedText(s.speed, units));
    if (!TLX_Values.HIDE_POWER_INFO) {
      parts.push_back(Format("%s %3d", {overlay_state::HudLabel(718), s.thrust}));
    }
    // The setting hides the counter for sides other than 2 only.
    if (!(TLX_Values.HIDE_AMMO_COUNTER && side != 2)) {
      parts.push_back(Format("%s %4d", {overlay_state::HudLabel(3720), s.ammo}));
    }
  } else if (mode == 2) {
    const ViewPoint* view = s.view;
    const SLong target = view != nullptr ? view->state.target : -1;
    const SLong viewMode = view != nullptr ? view->state.mode : -1;
    parts.push_back(Format("%s %s", {overlay_state::HudLabel(723), TargetName(target)}));
    parts.push_back(Format("%s %s", {overlay_state::HudLabel(724), ModeName(viewMode)}));
    if (s.range > 0) {
      parts.push_back(hud::RangeText(s.range, units));
      parts.push_back(hud::BearingText(s.bearing));
      parts.push_back(hud::RelAltText(s.relalt, units));
    }
  }
  return parts;
}

// The status line's state after a message.
void ApplyStatus(SLong kind, SLong arg) {
  auto& s = overlay_state::S();
  if (kind < 0 || kind > kLastKind) return;
  // Kind 10 passes even with the messages option off.
  if (kind != kKindMessagesShown && !GetCampaignHooks().optionBit(kOptionMessages)) return;
  // These two kinds carry no text: they clear the line at once, and need the option on like the
  // others.
  if (kind == 0 || kind == 2) {
    if (!s.status.empty()) {
      s.status.clear();
      s.status2.clear();
      s.statusTime = 0;
    }
    return;
  }
  std::string text;
  SLong time = 0;
  // A kind without a text leaves the former message and its remaining time as they were.
  if (!hud::StatusText(kind, arg, text, &time)) return;
  s.status = text;
  // Drops a second line that an earlier radio text may have left.
  s.status2.clear();
  s.statusTime = time;
}

// Each call moves the stored time on, so it must be called once a frame: a second call would
// return only the time since the first. DrawHud therefore shares one result between the FPS count
// and the status timer.
SLong FrameMilliseconds() {
  const ULong now = platform::os::SystemClock().NowMs();
  const ULong dt = g_hudClockStarted ? now - g_lastHudMs : 0;
  g_lastHudMs = now;
  g_hudClockStarted = true;
  // A long pause counts as at most ten seconds.
  return static_cast<SLong>(std::min<ULong>(dt, 10000));
}

void DrawBottomLines(SLong frameMs) {
  auto& s = overlay_state::S();
  // Counted down before the early return, so the message runs out in each info mode. With 40 ms
  // left and a frame of 50 ms it is already hidden in this frame.
  s.statusTime = std::max<SLong>(0, s.statusTime - frameMs);
  const bool statusShown = s.statusTime > 0 && !s.status.empty();
  if (s.infoMode == 0 && !statusShown) return;
  const SLong lineH = s.largeFont ? 18 : 10;
  const SLong bottom = s.largeFont ? s.height - 17 : s.height + 8 - 17;
  const std::vector<std::string> parts = InfoLineParts(s.infoMode);
  InfoLayout layout;
  if (s.infoMode == 2) {
    const AirStruc* player = Persons2::PlayerSeenAC;
    const SLong side = player != nullptr ? player->Nationality() : 0;
    const hud::Units units =
        hud::UnitsFor(side, TLX_Values.USE_NATIONAL_UNITS && player != nullptr);
    layout = LayoutMode2(units, parts.size() > 2, s.width);
  }
  const int infoLines = s.infoMode == 0 ? 0 : (layout.tooWide ? 2 : 1);
  const int statusLines = statusShown ? (s.status2.empty() ? 1 : 2) : 0;
  if (TLX_Values.SHOW_INFOLINE_BACKGROUND) {
    const SLong rows = infoLines + statusLines;
    // The box covers whole rows up from the screen's bottom edge: three large rows on a height of
    // 600 start at 546.
    OverLay::DrawBox(0, s.height - rows * lineH, s.width, rows * lineH, kBackground,
                     kBackgroundAlpha);
  }
  const ULong colour = TLX_Values.INFOLINE_COLOUR;
  // The status lines stand directly above the info lines. With the large font, a height of 600,
  // one info line and two status lines, bottom is 583, the status lines are at 547 and 565, and
  // the info line is at 583. Without a status y is not used.
  SLong y = bottom - infoLines * lineH - (statusLines - 1) * lineH;
  if (statusShown) {
    OverLay::DrawColouredString(0, y, s.status.c_str(), 0, colour);
    if (!s.status2.empty()) OverLay::DrawColouredString(0, y + lineH, s.status2.c_str(), 0, colour);
  }
  if (s.infoMode == 1) {
    DrawParts(parts, bottom, colour);
  } else if (s.infoMode == 2) {
    // Columns; in the too-wide case the range part is the lower line.
    const SLong top = layout.tooWide ? bottom - lineH : bottom;
    // Bounded by both sizes, as there are fewer parts than columns when no range is shown.
    for (size_t i = 0; i < parts.size() && i < layout.x.size(); ++i) {
      OverLay::DrawColouredString(layout.x[i], i < 2 ? top : bottom, parts[i].c_str(), 0, colour);
    }
  }
}

// What the view's cameras and target handlers left this frame: a status message asked for
// (taken once) and the target's range, bearing and height for the info line (none without a
// target the cameras measured).
void TakeViewReadouts() {
  ViewPoint* view = overlay_state::S().view;
  if (view == nullptr) return;
  ViewReadouts& r = view->readouts;
  if (r.statusKind >= 0) {
    const SLong kind = r.statusKind;
    const SLong value = r.statusValue;
    // Cleared so that the same request is not shown again next frame.
    r.statusKind = -1;
    r.statusValue = 0;
    OverLay::ShowStatusMessage(kind, value);
  }
  // Read-outs measured for another item are not shown: the zero range makes InfoLineParts leave
  // out range, bearing and height.
  if (view->target != nullptr && r.padlockItem == view->target) {
    OverLay::SetViewValues(r.padlockRange, r.padlockBearing, r.padlockHeight);
  } else {
    OverLay::SetViewValues(0, 0, 0);
  }
}

void DrawFps() {
  auto& f = overlay_state::S().fps;
  // The count is 0 just after a toggle, and the average below divides by it.
  if (!f.on || f.count <= 0.0) return;
  const std::string text = hud::FpsText(f.last, f.minimum, f.maximum, f.sum / f.count);
  const SLong x = (OverLay::ScreenWidth() - OverLay::TextWidth(text.c_str())) / 2;
  OverLay::DrawColouredString(x, 10, text.c_str(), 0, TLX_Values.INFOLINE_COLOUR);
}

// Resets this file's own variables; the status text and its time in the overlay's state stay.
void ResetForTests() {
  g_lastStatus = OverLay::StatusMessage{};
  g_statusCount = 0;
  g_hudClockStarted = false;
  g_lastHudMs = 0;
}

OverLay::StatusMessage& LastStatus() {
  return g_lastStatus;
}
ULong& StatusCount() {
  return g_statusCount;
}

}  // namespace overlay_hud

void OverLay::ShowStatusMessage(SLong message, SLong value) {
  // Recorded and counted before ApplyStatus filters, so LastStatusMessage and StatusMessageCount
  // include messages the player never sees.
  overlay_hud::LastStatus() = StatusMessage{message, value};
  ++overlay_hud::StatusCount();
  overlay_hud::ApplyStatus(message, value);
}
OverLay::StatusMessage OverLay::LastStatusMessage() {
  return overlay_hud::LastStatus();
}
ULong OverLay::StatusMessageCount() {
  return overlay_hud::StatusCount();
}
void OverLay::ResetStatusMessagesForTests() {
  overlay_hud::ResetForTests();
}

void OverLay::ShowRadioText(const char* speaker, const char* text) {
  auto& s = overlay_state::S();
  // Does not go through ApplyStatus, so neither the messages option nor the message count applies.
  // The strings are joined directly; any separator must come with the speaker or the text.
  s.status = std::string(speaker != nullptr ? speaker : "") + (text != nullptr ? text : "");
  s.status2.clear();
  hud::SplitStatus(s.status, s.status2, s.width);
  s.statusTime = overlay_state::kStatusTime;
}

void OverLay::SetHudValues(SLong speed, SLong ammo, SLong altitude, SLong heading, SLong thrust) {
  auto& s = overlay_state::S();
  s.speed = speed;
  s.ammo = ammo;
  s.altitude = std::max<SLong>(0, altitude);
  s.heading = heading;
  s.thrust = thrust;
}

void OverLay::SetViewValues(SLong range, SLong bearing, SLong relalt) {
  auto& s = overlay_state::S();
  s.range = range;
  s.bearing = bearing;
  s.relalt = relalt;
}

// Lets the setHudValues hook pass the present count back to SetHudValues, which overwrites all
// five values.
SLong OverLay::HudAmmo() {
  return overlay_state::S().ammo;
}

void OverLay::ShowWeaponSelection(SLong selected) {
  overlay_state::S().weapon = selected;
}

void OverLay::CycleInfoLines() {
  auto& s = overlay_state::S();
  // Runs 0, 1, 2 and back to 0: no info line, flight values, view values.
  s.infoMode = static_cast<SWord>((s.infoMode + 1) % 3);
  // Hides a message still on show.
  s.statusTime = 0;
}

void OverLay::ToggleFpsCounter() {
  auto& f = overlay_state::S().fps;
  // The figures restart on each toggle, because CountFrame collects them even while the counter is
  // off. The minimum stays at 100 until a slower frame comes.
  f.on = !f.on;
  f.minimum = 100.0;
  f.maximum = 0.0;
  f.sum = 0.0;
  f.count = 0.0;
}

void OverLay::CountFrame(SLong frameMilliseconds) {
  auto& f = overlay_state::S().fps;
  // A frame shorter than the clock's step has no rate.
  if (frameMilliseconds <= 0) return;
  const double fps = 1000.0 / static_cast<double>(frameMilliseconds);
  f.last = fps;
  f.minimum = std::min(f.minimum, fps);
  f.maximum = std::max(f.maximum, fps);
  // The average is the mean of the frames' rates, not frames over time: frames of 10 ms and 20 ms
  // give 100 and 50, so 75.
  f.sum += fps;
  f.count += 1.0;
}

void OverLay::DrawHud() {
  auto& s = overlay_state::S();
  if (s.view == nullptr || s.view->turntable != 0) return;
  RefreshScreenSize();
  // Keeps the screen matrices set until the function ends, when its destructor restores them. It
  // needs a name: an unnamed temporary would end on this line, before anything is drawn.
  const overlay_state::ScreenSpace screen(s.lib);
  const SLong frameMs = overlay_hud::FrameMilliseconds();
  CountFrame(frameMs);
  // Runs before DrawBottomLines, so a message or range the cameras left is shown in the same
  // frame.
  overlay_hud::TakeViewReadouts();
  gauges::DrawHudGauges();
  overlay_aids::DrawEnemyPositionIndicator();
  overlay_hud::DrawBottomLines(frameMs);
  overlay_hud::DrawFps();
}
