// The loader screen shown while a 3D session is built, and the "Waiting ..." box.

#include <algorithm>

#include "core/debug_trace.h"
#include "core/file_man.h"
#include "core/string_table.h"
#include "engine3d/draw3d.h"
#include "landscape/landscape.h"
#include "platform/os/clock.h"
#include "render/lib3d.h"
#include "views/overlay.h"
#include "views/overlay_loader.h"
#include "views/overlay_state.h"
#include "world/aircraft_helpers.h"

namespace overlay_loader {
namespace {

// The ids run on from here: text index 0 is string 25115 and index 4 is 25119. DrawWaitingBox
// measures 25118 by its own number and draws index 3, so a change here must keep the two in step.
constexpr SLong kFirstText = 25115;
constexpr int kTextCount = 5;
constexpr ULong kBorder = 0x8F8F8F;
constexpr ULong kBarDone = 0xFF0000;
constexpr ULong kBarLeft = 0x8F8FFF;
constexpr ULong kTextColour = 0xFF000000;
constexpr SLong kEndStage = 0xFFFF;
// The end stage's low byte would give 255; this takes its place, so the last bar stands at
// 224/256, seven eighths of its width.
constexpr SLong kEndProgress = 224;
// The move tick's normal step (centiseconds): a session is built at normal speed, whatever the
// last one was slowed to.
constexpr SLong kLoaderTimeStep = 4;
constexpr const char* kTraceFile = "loader.txt";
// The debug channel of the loader screen's trace lines (0 is every setting's default: none).
constexpr SLong kTraceChannel = 75;

LoaderState g_loader;

}  // namespace

LoaderState& State() {
  return g_loader;
}

void ResetForTests() {
  g_loader = LoaderState{};
}

// Example: 640 x 480, a text 100 wide and the large font give a box 120 x 20, the text at (261,
// 231), the box at (259, 229) and a bar width of 118. DrawBox runs its rows from x to x + w, so a
// bar from 260 ends at 378, one short of the right border at 379.
Layout LayoutFor(SLong width, SLong height, SLong textWidth, bool largeFont) {
  Layout l;
  l.boxHeight = largeFont ? 20 : 16;
  l.boxWidth = textWidth + l.boxHeight;
  l.textX = (width - l.boxWidth + 2) >> 1;
  l.textY = (height - l.boxHeight + 2) >> 1;
  l.boxX = l.textX - 2;
  l.boxY = l.textY - 2;
  l.barWidth = l.boxWidth - 2;
  return l;
}

// Only the low byte of the progress counts. A bar of 118 splits at 59 for progress 128 and at 117
// for 255, so a bar with any width never fills entirely.
SLong BarSplit(SLong barWidth, SLong progress) {
  return (barWidth * (progress & 0xFF)) >> 8;
}

// Must run between BeginScene and EndScene with the screen-space mode and identity matrices set,
// as both callers do. The text comes last because the two bar parts are opaque and would cover it.
void DrawBoxAndBar(const Layout& l, SLong progress, SLong textIndex) {
  debug_trace::Trace(kTraceChannel, kTraceFile, "before SmokedGlassBox\n");
  const SLong x0 = l.boxX;
  const SLong y0 = l.boxY;
  const SLong x1 = l.boxX + l.boxWidth;
  const SLong y1 = l.boxY + l.boxHeight;
  OverLay::DrawLine(x0, y0, x1, y0, kBorder);
  OverLay::DrawLine(x1, y0, x1, y1, kBorder);
  OverLay::DrawLine(x1, y1, x0, y1, kBorder);
  OverLay::DrawLine(x0, y1, x0, y0, kBorder);
  const SLong split = BarSplit(l.barWidth, progress);
  const SLong innerH = l.boxHeight - 1;
  if (split > 0) OverLay::DrawBox(x0 + 1, y0 + 1, split, innerH, kBarDone, 255);
  if (l.barWidth - split > 0) {
    OverLay::DrawBox(x0 + 1 + split, y0 + 1, l.barWidth - split, innerH, kBarLeft, 255);
  }
  // The index can come from a whole byte of the stage word; the clamp keeps the id within the five
  // texts, so 9 shows the last one.
  const char* text = string_table::TextOrEmpty(kFirstText + std::clamp<SLong>(textIndex, 0, 4));
  CLib3D* lib = overlay_state::S().lib;
  SLong quality = 3;
  SLong id = kGlobalTextureQuality;
  debug_trace::Trace(kTraceChannel, kTraceFile,
                     "before g_lpLib3d->SetGlobal( TOGGLE_TEXTURE_QUALITY, &curQual );\n");
  // SetGlobal hands the former value back through the pointer, so after this call `quality` holds
  // the setting to return to, and the same call after the text puts it back.
  if (lib != nullptr) lib->SetGlobal(&id, &quality);
  SLong mode = 1;
  if (lib != nullptr) lib->SetRenderMode(&mode);
  OverLay::DrawColouredString(l.textX, l.textY, text, 0, kTextColour);
  if (lib != nullptr) {
    lib->SetGlobal(&id, &quality);
    mode = 0;
    lib->SetRenderMode(&mode);
  }
}

}  // namespace overlay_loader

// The stage word packs the text index in its high byte and the progress in its low byte: 0x0240 is
// text 2 at 64 of 256. Stage 0 has to come first, since it sets the layout, the font and the saved
// screen that the later stages use; 0xFFFF ends the run and releases what is held.
void OverLay::LoaderScreen(SLong stage) {
  auto& L = overlay_loader::State();
  auto& s = overlay_state::S();
  SetFrameTime(overlay_loader::kLoaderTimeStep);
  const ULong start = platform::os::SystemClock().NowMs();
  RefreshScreenSize();
  stage &= 0xFFFF;
  SLong progress = stage & 0xFF;
  const SLong textIndex = (stage >> 8) & 0xFF;
  CLib3D* lib = s.lib;
  debug_trace::Trace(overlay_loader::kTraceChannel, overlay_loader::kTraceFile,
                     "before if ( stage == 0 )\n");
  if (stage == 0) {
    debug_trace::Trace(overlay_loader::kTraceChannel, overlay_loader::kTraceFile,
                       "before Land_Scape.InitTextures\n");
    Draw_3d.LoadColourRamp(lib);
    if (lib != nullptr) Land_Scape.InitTextures(lib);
    // Chosen before any text is measured: MenuTextWidth and LayoutFor both depend on it.
    s.largeFont = s.width > 639;
    // The box is sized for the widest of the five texts, so it keeps its place and size when a
    // later stage changes the text.
    SLong widest = 0;
    for (int i = 0; i < overlay_loader::kTextCount; ++i) {
      widest = std::max(widest,
                        MenuTextWidth(string_table::TextOrEmpty(overlay_loader::kFirstText + i)));
    }
    L.layout = overlay_loader::LayoutFor(s.width, s.height, widest, s.largeFont);
    L.text = 0;
    debug_trace::Trace(overlay_loader::kTraceChannel, overlay_loader::kTraceFile,
                       "before LoadBMP\n");
    // Quietly: a tree without the picture shows the bar over whatever the screen holds.
    if (File_Man.existnumberedfile(overlay_loader::kBackgroundFile)) {
      L.picture = fileblock(overlay_loader::kBackgroundFile);
    }
    if (lib != nullptr) {
      lib->ShowLoadingScreen(0);
      // Saved before the box is drawn, so that later stages can put back the background without
      // the old bar and text.
      lib->SaveScreen();
      L.screenSaved = true;
    }
  } else if (stage == overlay_loader::kEndStage) {
    debug_trace::Trace(overlay_loader::kTraceChannel, overlay_loader::kTraceFile,
                       "in stage==0xFFFF)\n");
    L.picture = fileblock();
    // The flag pairs each free with a save: an end stage without a set-up stage, or a second end
    // stage, frees nothing.
    if (lib != nullptr && L.screenSaved) lib->FreeSavedScreen();
    L.screenSaved = false;
    progress = overlay_loader::kEndProgress;
  } else {
    // A text byte of 0xFF keeps the text shown before: 0xFF80 moves the bar to half and leaves the
    // words. 0xFFFF cannot be used that way, being the end stage.
    if (textIndex != 0xFF) L.text = textIndex;
    if (lib != nullptr && L.screenSaved) {
      const auto& b = L.layout;
      // One pixel inside the border on each side; the border itself is drawn again at the same
      // place.
      const ScreenRect inside{b.boxX + 1, b.boxY + 1, b.boxX + b.boxWidth - 1,
                              b.boxY + b.boxHeight - 1};
      lib->RestoreScreen(&inside);
    }
  }
  L.progress = progress;
  if (lib != nullptr) {
    debug_trace::Trace(overlay_loader::kTraceChannel, overlay_loader::kTraceFile,
                       "before g_lpLib3d->BeginScene(RENDERTARGET_PRIMARY);\n");
    lib->BeginScene(RenderTarget{});
    // The overlay's quads arrive already in device coordinates, so a matrix left by a 3D frame
    // would move them; mode 11 is the screen-space mode.
    for (SLong stack = 0; stack < 3; ++stack) lib->LoadIdentity(&stack);
    SLong mode = 11;
    lib->SetRenderMode(&mode);
    overlay_loader::DrawBoxAndBar(L.layout, progress, L.text);
    lib->EndScene();
    lib->ScreenSwap();
    debug_trace::Trace(overlay_loader::kTraceChannel, overlay_loader::kTraceFile,
                       "before if (doneonce==1)\n");
    // Only the set-up stage restores the whole screen, after its swap; the later ones restore just
    // the box's inside.
    if (stage == 0 && L.screenSaved) {
      const ScreenRect all{0, 0, s.width, s.height};
      lib->RestoreScreen(&all);
    }
  }
  L.totalMs += static_cast<SLong>(platform::os::SystemClock().NowMs() - start);
  ++L.calls;
  if (stage == overlay_loader::kEndStage) {
    debug_trace::Trace(overlay_loader::kTraceChannel, overlay_loader::kTraceFile,
                       "alltcs (time for all LoaderScreens) = %ld, tccount  = %ld\n",
                       static_cast<long>(L.totalMs), static_cast<long>(L.calls));
  }
}

// Uses a layout of its own and leaves the loader's state alone, so it can be drawn without a
// set-up stage. It keeps the current font size.
void OverLay::DrawWaitingBox(UByte progress) {
  auto& s = overlay_state::S();
  RefreshScreenSize();
  const overlay_loader::Layout l = overlay_loader::LayoutFor(
      s.width, s.height, MenuTextWidth(string_table::TextOrEmpty(25118)), s.largeFont);
  CLib3D* lib = s.lib;
  if (lib == nullptr) return;
  lib->BeginScene(RenderTarget{});
  for (SLong stack = 0; stack < 3; ++stack) lib->LoadIdentity(&stack);
  SLong mode = 11;
  lib->SetRenderMode(&mode);
  overlay_loader::DrawBoxAndBar(l, progress, 3);
  lib->EndScene();
  lib->ScreenSwap();
}
