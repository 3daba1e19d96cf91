#pragma once
// OverLay: everything two-dimensional drawn over the 3D view (loader screen, "Waiting ..." box,
// menus, HUD lines, status line, labels, pilot aids). One static object: its state lives in
// overlay_state.h; the frame drawer's calls are declared here too.
//
// Layout constants are for a 640 x 480 screen; callers scale them (x by width/640, y by
// height/480). Every drawing primitive takes screen pixels and draws through the CLib3D given
// by SetScreen; without one it only advances its layout.

#include "core/types.h"

class AirStruc;
class CLib3D;
class ViewPoint;
class item;
struct ImageMap;

class OverLay {
 public:
  // ---- Frame services (the frame drawer's calls) ----
  // The text queue and off-screen markers emptied; the view and the renderer received.
  static void SetScreen(CLib3D* lib, ViewPoint* view);
  // The in-flight menus' mouse-ownership step.
  static void MouseOwnership();
  // Low byte: progress 0-255; high byte: text index (255 keeps the text); 0 sets up, 0xFFFF ends.
  static void LoaderScreen(SLong stage);
  static void DrawWaitingBox(UByte progress);
  // Marks images 0x8237-0x823C and the ADD_X8 list as used, so that the image maps load them.
  static void MarkOverlayImages();
  // The display language: 0 with the language resource (string 19, whose first five bytes give
  // running offsets), else the language folder of the radio script file's path (0-6).
  static void SelectLanguage();
  static SLong Language();
  static SLong LanguageOffset(int i);
  // Copies the HUD's 31 label texts; the session's end lets them go.
  static void SessionStart();
  static void SessionEnd();
  static void TargetingStep();
  static void InWorldElements();
  static void DrawHud();
  static void DrawOverlay();
  static void DrawTextQueue();
  static void CloseMenus();
  // The map's zoom byte: set while the map over the terrain shows.
  static bool MapZoom();
  // The flat map's image map; null until the map is built.
  static ImageMap* MapImage();
  // An off-screen aircraft label at a projected point, with the side flag.
  static void AddLabel(item* aircraft, float x, float y, bool side);
  // The info lines' cycle, the status message, the radio menu, the message screens and the
  // player's radio commands of the frame keys.
  static void CycleInfoLines();
  static void ShowStatusMessage(SLong message, SLong value);
  struct StatusMessage {
    SLong message = 0;
    SLong value = 0;
  };
  // The last status message asked for and how many were asked for since the start.
  static StatusMessage LastStatusMessage();
  static ULong StatusMessageCount();
  static void ResetStatusMessagesForTests();
  static void OpenRadioMenu();
  static void OpenMessageScreen(SLong screen);
  static void PlayerRadioCommand(SLong group, SLong command);

  // ---- Screen and font ----
  static SLong ScreenWidth();
  static SLong ScreenHeight();
  // Re-reads the screen size from the renderer (start of every pass).
  static void RefreshScreenSize();
  // Large font (cells 17 high) when the screen is wider than 639 pixels, else small (8 high).
  static bool LargeFont();
  static void SetLargeFont(bool large);
  static SLong FontHeight();  // 17 or 8

  // ---- Text and box primitives ----
  // form != 0: the queue form (a character drawn only wholly inside the screen, no wrap);
  // form 0: the menu/HUD form (wraps one line lower at the right edge, back to 0 at the bottom).
  // Returns the x after the last character.
  static SLong DrawString(SLong x, SLong y, const char* text, SLong form);
  // As DrawString, in a colour (0xAARRGGBB; an alpha byte of 0 means opaque).
  static SLong DrawColouredString(SLong x, SLong y, const char* text, SLong form, ULong colour);
  // Small font 7 a character; large font the sum of (width table + 1).
  static SLong TextWidth(const char* text);
  // Small font 8 a character; large font the sum of (width table + 2).
  static SLong MenuTextWidth(const char* text);
  // The large font's advance table entry for a code (32-255; others 0).
  static UByte GlyphWidth(UByte code);
  static void DrawBox(SLong x, SLong y, SLong w, SLong h, ULong colour, SLong alpha);
  static void DrawLine(SLong x0, SLong y0, SLong x1, SLong y1, ULong colour);
  // The segment clipped to [left, right] x [top, bottom]; wholly outside on one side: not drawn.
  static void DrawClippedLine(SLong x0, SLong y0, SLong x1, SLong y1, ULong colour, SLong left,
                              SLong top, SLong right, SLong bottom);
  // A 2D quad of an image (by image number) at x, y, w, h showing the texel window u0..u1, v0..v1.
  static void DrawImage(UWord image, SLong x, SLong y, SLong w, SLong h, SLong u0, SLong v0,
                        SLong u1, SLong v1);
  // Appends to the text queue (x centred on the string width); at most 128 a frame, 63 characters.
  static void QueueText(SLong x, SLong y, const char* text, ULong colour, SLong alpha);
  // The centred-text slot (alpha 255): drawn once, then cleared.
  static void SetCentredText(SLong x, SLong y, const char* text, ULong colour);

  // ---- HUD and messages ----
  static void SetHudValues(SLong speed, SLong ammo, SLong altitude, SLong heading, SLong thrust);
  static void SetViewValues(SLong range, SLong bearing, SLong relalt);
  static SLong HudAmmo();
  // The player's weapon selection (a launcher type, 224 guns and cannon, 225, 255 none).
  static void ShowWeaponSelection(SLong selected);
  // A radio message on the status line (speaker part, then text), split over two lines.
  static void ShowRadioText(const char* speaker, const char* text);
  // The label over an aircraft the item pass drew: queued at its projected point (centre: its
  // position from the camera, or null to take it from the view point).
  static void AircraftLabel(AirStruc* aircraft, const float* centre = nullptr);
  // An off-screen marker (0 becomes 1); at most 32 a frame.
  static void AddOffscreenLabel(SLong x, SLong y, bool otherSide);
  // The pilot aids after the draw list: the target diamond, the padlock-centre box.
  static void DrawTargetAids();
  // The padlock-centre key is held (the box shows while it is).
  static void SetPadlockCentreKey(bool held);
  // A line in a palette colour.
  static void DrawPaletteLine(SLong x0, SLong y0, SLong x1, SLong y1, UByte index);
  static void ToggleFpsCounter();
  // Adds one frame's time to the FPS statistics (a frame of 0 ms is skipped).
  static void CountFrame(SLong frameMilliseconds);
};
