#pragma once
// The view keys as tables: each row a key command's bit, a handler and its argument, a table
// ending at a row of bit 0 and no handler. ViewPoint::ProcessViewKeys (view_keys.cpp) runs them
// once a frame; which rows run (pressed or held, the first or every one) is the table's rule.

#include "core/types.h"
#include "engine3d/view_point.h"
#include "input/key_state.h"

namespace view_keys {

// The key commands the views read, by number (the command bit is twice it), besides those the
// key state names (ROTDOWN, SHOOT, RESETVIEW, ...). Commands 34 to 41, 184, 185, 196, 197 and 208
// have no name in the key-command table.
enum ViewCommand : SLong {
  CMD_ROTATE_34 = 34,
  CMD_ROTATE_41 = 41,
  BIGZOOMIN = 42,
  BIGZOOMOUT = 43,
  ROTDNLEFT = 48,
  ROTDNRIGHT = 49,
  ROTUPLEFT = 50,
  ROTUPRIGHT = 51,
  ZOOMIN = 52,
  ZOOMOUT = 53,
  ROTRESET = 54,
  ENEMYVIEW = 66,
  FRNDVIEW = 67,
  GRNDTVIEW = 68,
  WAYPTVIEW = 69,
  INSIDETOG = 72,
  INOUTTOG = 74,
  OUTSIDETOG = 80,
  SATELLITOG = 88,
  CHASETOG = 96,
  OUTREVLOCKTOG = 112,
  RESETENEMYVIEW = 114,
  RESETFRNDVIEW = 115,
  RESETGRNDTVIEW = 116,
  RESETWAYPTVIEW = 117,
  MSGVIEW = 133,
  GOTOMAPKEY = 142,
  LOOKNE = 166,
  LOOKN = 173,
  LOOKUPNE = 174,
  LOOKUPN = 181,
  LOOKUPTOG = 182,
  VIEWMODETOG = 183,
  CMD_PAN_CCW = 184,
  CMD_PAN_CW = 185,
  AROTUPRIGHT = 187,
  AROTRIGHT = 188,
  AROTDNRIGHT = 189,
  AROTDOWN = 190,
  AROTDNLEFT = 191,
  AROTLEFT = 192,
  AROTUPLEFT = 193,
  AROTUP = 194,
  CMD_APAN_CCW = 196,
  CMD_APAN_CW = 197,
  ALOOKNE = 198,
  ALOOKSE = 199,
  ALOOKS = 200,
  ALOOKSW = 201,
  ALOOKNW = 202,
  ALOOKN = 203,
  CMD_RESET_208 = 208,
  TOGGLEWOBBLEVIEW = 209,
  PREVENEMYVIEW = 210,
  PREVFRNDVIEW = 211,
  PREVGRNDTVIEW = 212,
  PREVWAYPTVIEW = 213,
  FLOORVIEW = 214,
  HEADOUTVIEWL = 215,
  HEADOUTVIEWR = 216,
  IMPACTTOG = 223,
  CHEATTOG = 224,
  BOXTARGET = 230,
  ESCORTEEVIEW = 247,
  AIUNFRIENDLYVIEW = 248,
  AROTRESET = 251,
  ALOOKE = 252,
  ALOOKW = 253,
  ALOOKUP = 254,
  PCENEMY = 272,
  OTHERACVIEW = 281,
  RCAMTOGGLE = 282,
  RCAMRESET = 285,
  AUTOPILOTTOGGLE = 286,
  INSTVIEW = 287,
  KEY_TOGGLE_DESC_TEXT = 325,
  PADLOCKOVERRIDE = 334,
  MOUSE_SENS_UP = 335,
  MOUSE_SENS_DOWN = 336,
  MOUSEWHEEL_SENS_UP = 337,
  MOUSEWHEEL_SENS_DOWN = 338,
  MOUSE_SENS_DEFAULT = 339,
  HEADFORWARD = 340,
  HEADBACKWARD = 341,
  HEADUP = 342,
  HEADDOWN = 343,
  HEADLEFT = 344,
  HEADRIGHT = 345,
  GUNSIGHTVIEW = 346,
};

constexpr SLong Bit(SLong command) {
  return 2 * command;
}

using KeyHandler = void (*)(ViewPoint& view, SLong argument);

struct ViewKeyRow {
  SLong bit;
  KeyHandler handler;
  SLong argument;
};

// The tables, each ended by {0, nullptr, 0}.
const ViewKeyRow* TargetKeys();
const ViewKeyRow* ViewModeKeys();
// Fixed-direction looks: all rows in the cockpit with the fixed view mode, else the outside ones.
const ViewKeyRow* FixedLookKeysCockpit();
const ViewKeyRow* FixedLookKeysOutside();
const ViewKeyRow* StickyLookKeys();
const ViewKeyRow* HeadKeysTracker();
const ViewKeyRow* HeadKeysCustom();
const ViewKeyRow* HeadKeysDefault();
const ViewKeyRow* ContinuousExternal();
const ViewKeyRow* ContinuousCockpit();
const ViewKeyRow* ContinuousGunner();

// The preset records of the looks: sticky presets 1-16 and 21, pan presets 1-8 and 20 (range
// 256); shared by every view point.
CameraRecord& StickyPreset(SLong n);
CameraRecord& PanPreset(SLong n);

// The view keys' calls into the camera path, the roving camera and the frame capture (installed
// when those are linked; each null-checked, with the stated fallback).
struct ViewKeyActions {
  // The frame capture's camera turn step of the turntable (fallback: -10 in screenshot mode 2,
  // else 0).
  SLong (*cameraTurnStep)() = nullptr;
  // The preferences' "View Mode Select" (option bit 9) stored when the key changes it.
  void (*setGameOption)(int bit, bool on) = nullptr;
  // The padlock diamond (detail bit 10) toggled by BOXTARGET.
  void (*toggleDetailFlag)(int bit) = nullptr;
};
ViewKeyActions& Actions();

// The view axes of the input devices for this frame: each value with whether its axis is
// absolute; AXIS_ABSENT (-0x8000) for an axis no device drives. The input polling fills it.
struct ViewAxisInput {
  SLong pan = -0x8000;
  SLong pitch = -0x8000;
  SLong zoom = -0x8000;
  bool panAbsolute = false;
  bool pitchAbsolute = false;
  bool zoomAbsolute = false;
};
ViewAxisInput& AxisInput();

// The camera shake flag (TOGGLEWOBBLEVIEW), shared by the outside cameras.
bool& WobbleOn();

// The code of the flown aircraft's plane-type flag for the gun view and floor view (23 the
// Bf 109 and its kind, 32 the Ju 87); -1 without an aircraft.
SLong HeadCode(const item* it);

// Back to the start: actions, axis input, wobble flag and the presets (tests).
void ResetForTests();

}  // namespace view_keys
