// The HUD's texts: status kinds, radio splitting, map-line shortening, info-line units, the FPS
// counter, label alphas and skill names.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine3d/view_point.h"
#include "overlay_recording_lib.h"

#include "core/tlx_values.h"
#include "views/hud.h"
#include "views/overlay.h"
#include "views/overlay_format.h"
#include "views/overlay_hud.h"
#include "views/overlay_hooks.h"
#include "views/overlay_state.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/views_hooks.h"
#include "world/world_reset.h"

namespace {

// Copies the current hooks and replaces just optionBit, so the other hooks keep working. With
// messages on, bit 22 alone reads as set; with them off, no bit does. The hooks are global and
// stay changed after the test, so a test that depends on messages sets them itself. The unary +
// turns each lambda into a plain function pointer, which gives both branches one type.
void MessagesShown(bool on) {
  CampaignHooks hooks = GetCampaignHooks();
  hooks.optionBit = on ? +[](int bit) { return bit == 22; } : +[](int) { return false; };
  SetCampaignHooks(hooks);
}

// A null expected and an empty one differ: null means the call must leave the line alone, "" means
// it must replace it with nothing. With null, time is not looked at.
struct StatusCase {
  bool messagesOn;
  SLong kind;
  SLong arg;
  const char* expected;  // null: the status line keeps "before"
  SLong time;
};
// GoogleTest finds this overload by argument type and prints it for a failing case instead of the
// struct's raw bytes.
void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << "kind " << c.kind << " arg " << c.arg << (c.messagesOn ? "" : " (messages off)");
}

class StatusKinds : public ::testing::TestWithParam<StatusCase> {};

// The text "before" and the time 77 are markers that no row of the table expects, so an ignored
// message can be told from one that wrote something.
TEST_P(StatusKinds, ReplaceOrKeepTheStatusLine) {
  const StatusCase& c = GetParam();
  MessagesShown(c.messagesOn);
  auto& s = overlay_state::S();
  s.status = "before";
  s.statusTime = 77;
  OverLay::ShowStatusMessage(c.kind, c.arg);
  if (c.expected == nullptr) {
    EXPECT_EQ(s.status, "before");
    EXPECT_EQ(s.statusTime, 77);
  } else {
    EXPECT_EQ(s.status, c.expected);
    EXPECT_EQ(s.statusTime, c.time);
  }
}

// Kinds 7, 9 and 19 cover arguments that have no text, and -1 an invalid kind: all keep the old
// line. With messages off, kind 4 is dropped but kind 10 still shows, as it reports the message
// switch itself.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusKinds,
    ::testing::Values(
        StatusCase{true, 1, 0, "Accel X4", 32767},
        StatusCase{true, 3, 4, "Key Sensitivity 4", 5000},
        StatusCase{true, 7, 7, "No WinAmp window found", 5000}, StatusCase{true, 7, 8, nullptr, 0},
        StatusCase{true, 8, 3, "A: Jettisoned bombs, going home", 1280},
        StatusCase{true, 9, 2, "Autopilot deactivated", 5000}, StatusCase{true, 9, 3, nullptr, 0},
        StatusCase{true, 13, 3, "Padlock Center uses TrackIR", 5000},
        StatusCase{true, 18, 0, "TrackIR activated.", 5000}, StatusCase{true, 19, 1, nullptr, 0},
        StatusCase{true, -1, 1, nullptr, 0}, StatusCase{true, 0, 0, "", 0},
        StatusCase{false, 4, 0, nullptr, 0}, StatusCase{false, 10, 1, "Messages are shown", 5000},
        StatusCase{false, 10, 2, "No more messages are shown", 5000}));

TEST(StatusLine, FormatsKeepUnexpectedPercentSigns) {
  EXPECT_EQ(overlay_format::Format("%s %d%%", {"Alt", 5}), "Alt 5%");
  // No argument for the second conversion, a wrong kind for the third, an unknown letter.
  EXPECT_EQ(overlay_format::Format("%d %d", {7}), "7 %d");
  // An argument of the wrong kind leaves the conversion standing as text, so a bad format stays
  // visible and the number is never read as a string pointer.
  EXPECT_EQ(overlay_format::Format("%s", {3}), "%s");
  EXPECT_EQ(overlay_format::Format("%n%x 100%", {}), "%n%x 100%");
  // 1.50 has four characters, so the left-aligned width of 5 adds one blank after it; 42 gets
  // three blanks in front.
  EXPECT_EQ(overlay_format::Format("%03d|%-5.2f|%5d", {7, 1.5, 42}), "007|1.50 |   42");
}

TEST(StatusLine, RadioTextSplitsAtTheLastBlankBeforeTheScreenWidth) {
  OverLay::SetLargeFont(false);
  // Small font: 7 a character; a 100-pixel screen holds 14 characters (98 pixels).
  std::string first = "  Red One: bandits at twelve  ";
  std::string second;
  // The text is split in place. Its first 14 characters are "Red One: bandi", so the cut falls on
  // the blank after the colon. The rest, 17 characters or 119 pixels, is wider than the screen and
  // is not split again.
  hud::SplitStatus(first, second, 100);
  EXPECT_EQ(first, "Red One:");
  EXPECT_EQ(second, "bandits at twelve");
  EXPECT_LT(OverLay::TextWidth(first.c_str()), 100);
}

// 26 letters take 182 pixels, but there is no blank to cut at, so the text may run past the width
// and the second line stays empty.
TEST(StatusLine, OneLongWordStaysWhole) {
  OverLay::SetLargeFont(false);
  std::string first = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string second;
  hud::SplitStatus(first, second, 100);
  EXPECT_EQ(first, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(second, "");
}

TEST(StatusLine, MapLinesAreShortenedWithDots) {
  OverLay::SetLargeFont(false);
  EXPECT_EQ(hud::Shorten("SHORT", 100), "SHORT");
  // 14 characters fit in 100 pixels (98): 11 and "...".
  const std::string shortened = hud::Shorten("ABCDEFGHI KLMNOPQRST", 100);
  // The 11 characters kept are "ABCDEFGHI K"; a blank inside them stays, as it is not at the end.
  EXPECT_EQ(shortened, "ABCDEFGHI K...");
  EXPECT_LT(OverLay::TextWidth(shortened.c_str()), 100);
  // Trailing blanks go with the cut character.
  EXPECT_EQ(hud::Shorten("ABCDEFGHIJ    XYZW", 100), "ABCDEFGHIJ...");
}

// Relies on mode 0 at the start: the three calls go to 1, 2 and back to 0.
TEST(StatusLine, InfoLinesKeyClearsTheStatusTimeAndCycles) {
  auto& s = overlay_state::S();
  s.statusTime = 4000;
  OverLay::CycleInfoLines();
  EXPECT_EQ(s.infoMode, 1);
  EXPECT_EQ(s.statusTime, 0);
  OverLay::CycleInfoLines();
  OverLay::CycleInfoLines();
  EXPECT_EQ(s.infoMode, 0);
}

struct RangeCase {
  SLong side;
  SLong rangeCm;
  const char* expected;
};
void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << "side " << c.side << " " << c.rangeCm << " cm";
}

class RangeTexts : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeTexts, UseTheSidesUnits) {
  const RangeCase& c = GetParam();
  EXPECT_EQ(hud::RangeText(c.rangeCm, hud::UnitsFor(c.side, true)), c.expected);
}

// The decimal depends on the size: 5000000 cm gives 50.0km, 10000000 cm gives 100km. 370600 /
// 185300 gives 2.0Nm, while 30500 cm is below one nautical mile and turns into feet.
INSTANTIATE_TEST_SUITE_P(NationalUnits, RangeTexts,
                         ::testing::Values(RangeCase{2, 15000000, "Range: 150km"},
                                           RangeCase{2, 5000000, "Range: 50.0km"},
                                           RangeCase{2, 10000000, "Range: 100km"},
                                           RangeCase{2, 80000, "Range: 800m"},
                                           // RAF: nautical miles of 185300 cm, feet below one.
                                           RangeCase{1, 18530000, "Range: 100Nm"},
                                           RangeCase{1, 370600, "Range: 2.0Nm"},
                                           RangeCase{1, 30500, "Range: 1000ft"}));

TEST(InfoLine, SpeedAndAltitudeUnits) {
  const hud::Units raf = hud::UnitsFor(1, true);
  const hud::Units luft = hud::UnitsFor(2, true);
  // 1000 x 10 cm/s = 100 m/s: 223 mph, 360 km/h.
  EXPECT_EQ(hud::SpeedText(1000, raf), "Speed 223MPH");
  EXPECT_EQ(hud::SpeedText(1000, luft), "Speed 360km/h");
  // 10000 ft: 3050 m.
  EXPECT_EQ(hud::AltitudeText(10000, raf), "Alt 10000ft");
  // The number is padded to five places, so 3050 takes the same room as 10000. The result uses a
  // foot of 30.5 cm; 30.48 would give 3048m.
  EXPECT_EQ(hud::AltitudeText(10000, luft), "Alt  3050m");
  // A full turn is 0x10000, so 0x4000 is 90 degrees, written with three digits.
  EXPECT_EQ(hud::BearingText(0x4000), "Rel Brg: 090");
}

TEST(InfoLine, NegativeAltitudeIsStoredAsZero) {
  OverLay::SetHudValues(10, 20, -50, 90, 100);
  EXPECT_EQ(overlay_state::S().altitude, 0);
}

// A frame's rate is 1000 / ms, so a frame of 0 ms has none and must not reach the count or the
// sum.
TEST(FpsCounter, FramesOfZeroMillisecondsAreSkipped) {
  OverLay::ToggleFpsCounter();
  OverLay::CountFrame(0);
  auto& f = overlay_state::S().fps;
  EXPECT_EQ(f.count, 0.0);
  OverLay::CountFrame(20);
  OverLay::CountFrame(40);
  EXPECT_EQ(f.count, 2.0);
  EXPECT_DOUBLE_EQ(f.minimum, 25.0);
  EXPECT_DOUBLE_EQ(f.maximum, 50.0);
  // 20 ms is 50 FPS and 40 ms is 25. The average is the mean of the rates, (50 + 25) / 2 = 37.5,
  // not two frames over 60 ms, which would be 33.3.
  EXPECT_EQ(hud::FpsText(25.0, f.minimum, f.maximum, f.sum / f.count),
            "FPS:  25 MIN:  25 MAX:  50 AVG: 37.50");
  OverLay::ToggleFpsCounter();
  EXPECT_EQ(f.count, 0.0);
  // The minimum restarts at 100 because no frame's rate could get below a start of 0.
  EXPECT_EQ(f.minimum, 100.0);
}

struct AlphaCase {
  SLong d;
  SLong alpha;
};
void PrintTo(const AlphaCase& c, std::ostream* os) {
  *os << "d " << c.d;
}
class LabelAlphas : public ::testing::TestWithParam<AlphaCase> {};

TEST_P(LabelAlphas, FadeByDistance) {
  // The settings' defaults: full 2000, half 6000, zero 8000 (x 100).
  EXPECT_EQ(hud::LabelAlpha(GetParam().d, 2000, 6000, 8000), GetParam().alpha);
}

// Each limit belongs to the nearer band. 400000 is halfway from full to half: 128 + 128 * 200000 /
// 400000 = 192. 700000 is halfway from half to zero, where 127 / 2 is cut to 63.
INSTANTIATE_TEST_SUITE_P(Bands, LabelAlphas,
                         ::testing::Values(AlphaCase{100000, 255}, AlphaCase{200000, 255},
                                           AlphaCase{400000, 192}, AlphaCase{600000, 128},
                                           AlphaCase{700000, 63}, AlphaCase{800000, 0},
                                           AlphaCase{800001, 0}));

// When two limits are equal, the fade between them has no width and must not be divided by. The
// label then steps: 255 at the shared limit of 300000, and 0 one unit past 600000.
TEST(LabelAlpha, ZeroWidthBandsGiveConstants) {
  EXPECT_EQ(hud::LabelAlpha(300000, 3000, 3000, 8000), 255);
  EXPECT_EQ(hud::LabelAlpha(300000, 2000, 6000, 6000), 128 + 128 * 300000 / 400000);
  EXPECT_EQ(hud::LabelAlpha(600001, 2000, 6000, 6000), 0);
}

// The pairs 14/15, 44/45, 224/225 and 254/255 sit on both sides of a change of name, so a
// threshold moved by one fails here.
TEST(SkillNames, ByThreshold) {
  const struct {
    SLong skill;
    const char* name;
  } cases[] = {{0, "NOVICE"}, {14, "NOVICE"},  {15, "NOVICE1"},  {44, "NOVICE2"},
               {45, "POOR"},  {90, "REGULAR"}, {149, "VETERAN"}, {180, "ACE"},
               {224, "ACE2"}, {225, "HERO"},   {254, "HERO1"},   {255, "HERO2"}};
  for (const auto& c : cases) EXPECT_STREQ(hud::SkillName(c.skill), c.name) << c.skill;
}

// Every caller hands the hook the record's own units: speed as it stands, height in cm, the
// heading as an angle; the overlay keeps feet and whole degrees.
TEST(HudHook, ConvertsTheRecordsUnits) {
  overlay_hooks::Install();
  // The hook has no ammunition argument, so 57 is stored first to show that a call through the
  // hook leaves it alone.
  OverLay::SetHudValues(0, 57, 0, 0, 0);
  // 120 m/s (0.1 mm/s in the record) is 1200 in the read-out's 10 cm/s: 268 MPH.
  GetViewsHooks().setHudValues(1200000, 304800, ANGLES(0x4000), 80);
  const auto& s = overlay_state::S();
  EXPECT_EQ(s.speed, 1200);
  EXPECT_EQ(hud::SpeedText(s.speed, hud::UnitsFor(1, true)), "Speed 268MPH");
  // 304800 / 30.48 is exactly 10000; the 30.5 cm foot of the altitude text would give 9993.
  EXPECT_EQ(s.altitude, 10000);
  EXPECT_EQ(s.heading, 90);
  EXPECT_EQ(s.thrust, 80);
  EXPECT_EQ(s.ammo, 57);  // kept
  // Below the ground shows 0.
  GetViewsHooks().setHudValues(0, -5000, ANGLES(0), 0);
  EXPECT_EQ(s.altitude, 0);
}

// ---- Info line mode 2: columns and the too-wide case ----

TEST(InfoLineColumns, FollowTheWidestTextsAndMoveTheRangePartWhenTooWide) {
  const hud::Units units = hud::UnitsFor(2, true);
  OverLay::SetLargeFont(true);
  const auto wide = overlay_hud::LayoutMode2(units, true, 2000);
  EXPECT_FALSE(wide.tooWide);
  EXPECT_EQ(wide.x[0], 0);
  // The first column holds "Viewee " and the longest target name ("Friendly", "Waypoint").
  const SLong gap = OverLay::TextWidth("      ") * 3 / 4;
  EXPECT_GE(wide.x[1], OverLay::TextWidth("Viewee Waypoint") + gap);
  for (int i = 1; i < 5; ++i) EXPECT_GT(wide.x[i], wide.x[i - 1]);

  const auto narrow = overlay_hud::LayoutMode2(units, true, 320);
  EXPECT_TRUE(narrow.tooWide);
  EXPECT_EQ(narrow.x[1], wide.x[1]);
  // The range part starts again at the left edge of its own line, and the columns after it move
  // left by the same amount, which keeps their spacing. The names stay where they were.
  EXPECT_EQ(narrow.x[2], 0);
  EXPECT_EQ(narrow.x[3], wide.x[3] - wide.x[2]);
  // Without a range there is nothing to move.
  EXPECT_FALSE(overlay_hud::LayoutMode2(units, false, 320).tooWide);
}

TEST(InfoLineColumns, TheTooWideLineDrawsTheRangePartBelowTheNames) {
  for (const SLong width : {SLong{2000}, SLong{320}}) {
    OverlayRecordingLib lib(width, 480);
    ViewPoint view(nullptr, nullptr);
    OverLay::SetScreen(&lib, &view);
    AirStruc enemy;
    view.state.target = 1;
    view.target = &enemy;
    // The read-outs count only when their item is the view's target; otherwise the range part
    // would be missing and both widths would draw one row.
    view.readouts.padlockItem = &enemy;
    view.readouts.padlockRange = 500000;
    view.readouts.padlockBearing = 0x4000;
    view.readouts.padlockHeight = 1000;
    overlay_state::S().infoMode = 2;
    OverLay::DrawHud();
    std::set<float> rows;
    // Quads of one text line share their top edge, so the number of different y0 values is the
    // number of lines drawn.
    for (const auto& q : lib.TexturedQuads()) rows.insert(q.y0);
    const bool tooWide = overlay_hud::LayoutMode2(hud::UnitsFor(0, false), true, width).tooWide;
    EXPECT_EQ(tooWide, width == 320);
    EXPECT_EQ(rows.size(), tooWide ? 2u : 1u) << width;
    // The overlay keeps the pointers given to SetScreen, so they are cleared before lib and view
    // go out of scope at the end of each pass.
    OverLay::SetScreen(nullptr, nullptr);
  }
}

// The view's cameras leave the target's range, bearing and height and its status requests in
// its read-outs; the HUD pass takes them: a status once, the values only for the current target.
TEST(ViewReadouts, ReachTheStatusLineAndTheInfoLine) {
  OverlayRecordingLib lib(800, 600);
  ViewPoint view(nullptr, nullptr);
  OverLay::SetScreen(&lib, &view);
  AirStruc enemy;
  view.target = &enemy;
  view.readouts.padlockItem = &enemy;
  view.readouts.padlockRange = 500000;
  view.readouts.padlockBearing = 0x4000;
  view.readouts.padlockHeight = 30500;
  view.readouts.statusKind = 6;
  MessagesShown(true);
  OverLay::DrawHud();
  const auto& s = overlay_state::S();
  EXPECT_EQ(s.status, "View Not Available");
  // The HUD pass sets the request to -1 once it has taken it, so the next frame does not show the
  // status again.
  EXPECT_EQ(view.readouts.statusKind, -1);
  EXPECT_EQ(s.range, 500000);
  EXPECT_EQ(s.bearing, 0x4000);
  EXPECT_EQ(s.relalt, 30500);
  const auto parts = overlay_hud::InfoLineParts(2);
  ASSERT_EQ(parts.size(), 5u);
  EXPECT_EQ(parts[3], "Rel Brg: 090");
  // A status is shown once; a read-out of another item than the target is not shown.
  const ULong count = OverLay::StatusMessageCount();
  view.readouts.padlockItem = nullptr;
  OverLay::DrawHud();
  EXPECT_EQ(OverLay::StatusMessageCount(), count);
  // With no matching item the range is reset, not left at its last value, and the info line
  // shrinks from five parts to two.
  EXPECT_EQ(s.range, 0);
  EXPECT_EQ(overlay_hud::InfoLineParts(2).size(), 2u);
  OverLay::SetScreen(nullptr, nullptr);
}

}  // namespace
