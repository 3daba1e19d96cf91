#pragma once
// The overlay's one state record, shared by its passes (text, loader screen, HUD, labels). The
// draw thread owns the text queue, the markers and the centred text; the move tick writes the
// status text and the HUD read-outs while the draw thread waits on the instance lock.

#include <array>
#include <string>

#include "core/types.h"

class CLib3D;
class ViewPoint;
struct ImageMap;

namespace overlay_state {

constexpr int kQueueSize = 128;
constexpr int kQueuedTextLength = 64;  // with its terminator
constexpr int kMarkerCount = 32;
constexpr SLong kLargeCellHeight = 17;
constexpr SLong kSmallCellHeight = 8;
constexpr SLong kStatusTime = 5000;

struct QueuedText {
  SWord x = 0;
  SWord y = 0;
  ULong colour = 0;
  SLong alpha = 0;
  char text[kQueuedTextLength] = {};
};

struct Marker {
  SWord x = 0;
  SWord y = 0;
  UByte otherSide = 0;
};

struct FpsCounter {
  bool on = false;
  double minimum = 100.0;
  double maximum = 0.0;
  double sum = 0.0;
  double count = 0.0;
  double last = 0.0;
};

// The view target projected by the targeting step.
struct TargetPoint {
  bool valid = false;
  float x = 0.0f, y = 0.0f, depth = 0.0f, size = 0.0f;
};

struct State {
  CLib3D* lib = nullptr;
  ViewPoint* view = nullptr;
  SLong width = 640;
  SLong height = 480;
  bool largeFont = true;
  std::array<UByte, 224> widths{};  // the large font's widths, codes 32-255
  bool fontPrepared = false;        // the widths of the number characters evened out

  std::array<QueuedText, kQueueSize> queue{};
  int queueCount = 0;
  QueuedText centred;
  std::array<Marker, kMarkerCount> markers{};
  int markerCount = 0;

  // HUD read-outs: speed (10 cm/s), ammunition, altitude (ft, not below 0), thrust, heading.
  SLong speed = 0, ammo = 0, altitude = 0, thrust = 0, heading = 0;
  // The view's read-outs: range (cm), relative bearing (16-bit angle), relative altitude.
  SLong range = 0, bearing = 0, relalt = 0;
  SLong weapon = 255;  // the weapon selection shown
  SWord infoMode = 0;
  // The status line: two lines and the display time (ms).
  std::string status;
  std::string status2;
  SLong statusTime = 0;
  FpsCounter fps;
  TargetPoint target;
  // The gunnery predictor's lead point (Novice_Gunnery_Predictor), projected as the target.
  TargetPoint lead;
  float epiPhase = 0.0f;  // the enemy position indicator's breathing, 0.08 a frame
  bool padlockCentreKey = false;
  // The HUD's label texts, copied from the string table at session start (ids in
  // kHudLabelIds order); the session's end empties them.
  std::array<std::string, 31> hudLabels{};
  bool sessionTexts = false;
  // The display language (0 English ... 6 Japanese) and the language resource's offsets.
  SLong language = 0;
  std::array<SLong, 5> languageOffsets{};
};

// The string ids of the HUD's 31 label texts.
constexpr SLong kHudLabelIds[31] = {714, 715, 716, 717, 718, 719, 720,  721, 722, 723, 724,
                                    725, 726, 727, 728, 729, 730, 731,  732, 733, 734, 735,
                                    736, 737, 738, 739, 740, 741, 3720, 509, 515};

State& S();
// A HUD label: the session's copy while a session runs, else the string table's text ("" for
// none).
const char* HudLabel(SLong id);
// Back to the state of a new overlay (the width table too).
void Reset();

// The overlay's 2D passes inside a 3D frame: the quads are given in screen coordinates, so the
// library takes polygons in screen space, the matrix stacks hold the identity and the near
// plane stands at 0 while they draw (the frame's 3D space, perspective and near plane would
// throw them off the screen or clip them all); the frame's matrices, 3D space and depth range
// come back after.
class ScreenSpace {
 public:
  explicit ScreenSpace(CLib3D* lib);
  ~ScreenSpace();
  ScreenSpace(const ScreenSpace&) = delete;
  ScreenSpace& operator=(const ScreenSpace&) = delete;

 private:
  static constexpr SLong kStacks = 3;
  // The library's render modes of screen-space and 3D polygons.
  static constexpr SLong kScreenMode = 11;
  static constexpr SLong kThreeDMode = 12;
  CLib3D* lib_;
  bool pushed_[kStacks] = {};
};

}  // namespace overlay_state

namespace overlay_text {
// An overlay image by number, served from the normal folder whether bit 15 is set or not.
ImageMap* OverlayImage(UWord number);
}  // namespace overlay_text
