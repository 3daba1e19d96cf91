#pragma once
// What the frame drawer asks of the overlay and the particle system each frame and at session
// start and end. Until the overlay and the particles are built these draw nothing.

#include "core/types.h"

class CLib3D;
class ViewPoint;
class item;
struct ImageMap;

class OverLay {
 public:
  // The text queue and off-screen markers emptied; the view and the renderer received.
  static void SetScreen(CLib3D* lib, ViewPoint* view);
  // The in-flight menus' mouse-ownership step.
  static void MouseOwnership();
  static void LoaderScreen(SLong step);
  static void SessionStart();
  static void SessionEnd();
  static void TargetingStep();
  static void InWorldElements();
  static void DrawHud();
  static void DrawOverlay();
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
  // The last status message asked for and how many were asked for since the start (the
  // overlay's display of them is still to come; the frame's key tests read these).
  struct StatusMessage {
    SLong message = 0;
    SLong value = 0;
  };
  static StatusMessage LastStatusMessage();
  static ULong StatusMessageCount();
  static void ResetStatusMessagesForTests();
  static void OpenRadioMenu();
  static void OpenMessageScreen(SLong screen);
  static void PlayerRadioCommand(SLong group, SLong command);
};

class ParticleManager {
 public:
  static void UpdateAndDraw();
  static void ClearAll();
};
