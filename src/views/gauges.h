#pragma once
// 2D gauges: flat instruments and buttons drawn by the overlay over the view, defined by one text
// file per cockpit ("2dGauges/<cockpit>_2dGauges.ini"). The files are read once at start-up into
// seven sets of 600 records; each frame the HUD pass computes every gauge's values from the flown
// aircraft and draws the gauges of its cockpit's set. A click on a switch gauge presses a key
// command.
//
// The files are outside input: lines are read in pieces of at most 255 characters, every word
// into a bounded buffer, at most 600 records a set and 256 texture names; each error is reported
// in a message box and loading goes on.

#include <array>
#include <string>
#include <vector>

#include "core/types.h"

class AirStruc;
class CLib3D;
class ViewPoint;

struct Gauge2D {
  SLong kind = 0;  // 0: unused
  SLong ScreenPosition_X = 0;
  SLong ScreenPosition_Y = 0;
  SLong GaugeWidth = 0;
  SLong GaugeHeight = 0;
  SLong GaugeType = 0;
  SLong DrawWhen = 0;
  float RotationScaler1 = 0, RotationScaler2 = 0;
  float NeedleStartAngle1 = 0, NeedleStartAngle2 = 0;
  SLong NeedleMapIndex1 = 0, NeedleMapIndex2 = 0;
  float NeedleSizeScaler1_W = 0, NeedleSizeScaler1_H = 0;
  float NeedleSizeScaler2_W = 0, NeedleSizeScaler2_H = 0;
  float NeedleCenterAdj1_X = 0, NeedleCenterAdj1_Y = 0;
  float NeedleCenterAdj2_X = 0, NeedleCenterAdj2_Y = 0;
  float MaxValue1 = 0, MinValue1 = 0, MaxValue2 = 0, MinValue2 = 0;
  float CalibrationScaler = 1.0f;
  float CalibrationConstant = 0;
  float AnimDataOffset = 0;
  // GaugeFaceBitmapNumber, Needle1BitmapNumber, Needle2BitmapNumber, Image4-7BitmapNumber.
  std::array<SLong, 7> images{};
  char Label[256] = {};
  float LabelColor = 0;
  float DisplayColor = 0;

  SLong GaugeFaceBitmapNumber() const { return images[0]; }
  SLong Needle1BitmapNumber() const { return images[1]; }
  SLong Needle2BitmapNumber() const { return images[2]; }
};

namespace gauges {

constexpr int kSets = 7;
constexpr int kGaugesPerSet = 600;
constexpr SLong kFirstTextureImage = 1024;
constexpr int kMaxTextureNames = 256;

// The cockpit files, by the class type's cockpit value.
extern const char* const kGaugeFiles[kSets];

// Gauge types.
enum GaugeType : SLong {
  kTypeNone = 0,
  kTypeDial = 1,
  kTypeBar = 2,
  kTypeDigital = 3,
  kTypeSwitch = 4,
  kTypeHorizon = 5,
  kTypeUnused = 6,
  kTypeSlider = 7,
  kTypePicture = 8,
  kTypeRadar = 9,
  kTypeLamp = 10,
};

// The reader's messages.
extern const char* const kMsgName;
extern const char* const kMsgType;
extern const char* const kMsgX;
extern const char* const kMsgY;
extern const char* const kMsgBitmap;
extern const char* const kMsgNeedle2;
extern const char* const kMsgDrawWhen;
extern const char* const kMsgRotation;
extern const char* const kMsgMaxValues;
extern const char* const kMsgTooMany;
extern const char* const kMsgAlpha;
extern const char* const kMsgTextures;

struct GaugeSet {
  std::array<Gauge2D, kGaugesPerSet> records{};
  int count = 0;  // records stored
};

// The kind of a gauge name (exact comparison); 0 for an unknown name.
SLong GaugeKind(const char* name);

// The image number of a texture name: the names compare without case; a new name is stored
// (1024 + its index); with 256 names stored a new one is reported and gives 0.
SLong GaugeTextureNumber(const char* name);
// The stored texture name of an image number (1024 + i), or null.
const char* GaugeTextureName(SLong image);
int GaugeTextureCount();

// Reads one file's text into a set (0-6), after the set was emptied.
void ReadGaugeText(const std::string& text, int set);
// Reads the seven files from the data tree (all records emptied first); a file that cannot be
// opened leaves its set empty.
void ReadGaugeFiles();

GaugeSet& Set(int set);
SLong GlobalAlpha();
void SetGlobalAlpha(SLong alpha);
int CurrentSet();
void SetCurrentSet(int set);

// Every message the reader reported since the last ClearMessages (tests, the fuzz target).
const std::vector<std::string>& Messages();
void ClearMessages();

// What a frame's gauges are computed from and drawn with; the HUD pass fills it.
struct GaugeFrame {
  CLib3D* lib = nullptr;
  AirStruc* controlled = nullptr;  // the controlled aircraft; none: nothing drawn
  AirStruc* padlocked = nullptr;   // the aircraft the view is padlocked on, if any
  ViewPoint* view = nullptr;
  bool hudOn = true;
  bool inCockpit = true;
  bool paused = false;  // the frame has no move tick
  SLong screenWidth = 640, screenHeight = 480;
  // The mouse in screen pixels, and whether its button was pressed this frame.
  SLong mouseX = -1, mouseY = -1;
  bool clicked = false;
  SLong set = -1;  // the controlled aircraft's cockpit set; -1 from its class type
};

struct GaugeValues {
  float value1 = 0;
  float value2 = 0;
  bool known = false;  // the kind has values (others are skipped)
};

// The values of a gauge of a kind for an aircraft.
GaugeValues ComputeGaugeValues(const Gauge2D& gauge, const GaugeFrame& frame);
// Whether a gauge is skipped (its images, scalers or limits unusable; DrawWhen says not now).
bool GaugeSkipped(const Gauge2D& gauge, const GaugeFrame& frame);
// c1 and c2: calibration, clamped only when a limit is set.
float Calibrated(float value, float scaler, float constant, float maxValue, float minValue);
// Draws one gauge with its two values.
void DrawGauge(const Gauge2D& gauge, float value1, float value2, const GaugeFrame& frame);
// The frame's gauges of the controlled aircraft's set.
void DrawGauges(const GaugeFrame& frame);
// The HUD pass's gauges: the frame taken from the overlay, its view point and the player's
// aircraft.
void DrawHudGauges();

// The records empty, the texture names forgotten, the alpha back (tests).
void ResetForTests();
// The values' running means back to the start (tests).
void ResetValuesForTests();

}  // namespace gauges
