#pragma once
// The tweak windows of the effect being developed: a slider for a float (CEffectSlider), a
// direction picker for a vector (CVectorDlg over the sphere control CVectorCtl) and a colour
// picker (CColorPickerDlg over the field PowerColorPicker). These are the windows' models: their
// state, what each message does and what they write to their slot; the dialog layer shows them
// from templates 1200, 4264 and 4270 and passes their messages on. Slots are written through the
// shader loader's guarded copy, as the draw thread reads them while the UI thread writes.
//
// UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tweak_windows {

inline constexpr int kSliderTemplate = 1200;
inline constexpr int kVectorTemplate = 4264;
inline constexpr int kColourTemplate = 4270;
inline constexpr int kSliderTrackbar = 2649;
inline constexpr int kSliderValueText = 1675;
inline constexpr int kSliderZoomBox = 2651;
inline constexpr int kVectorControl = 4265;
inline constexpr int kVectorTexts[3] = {4266, 4267, 4268};
inline constexpr int kVectorBoundBox = 4269;
inline constexpr int kColourIcon = 128;
// The trackbar's last position at most.
inline constexpr int kSliderLastPositionMax = 199;

}  // namespace tweak_windows

class CEffectSlider {
 public:
  // The range of the trackbar and the step each position stands for, from the step asked and
  // the value to show; then Update.
  void SetupSliderRange(float step, float value);
  // Position x step per position + minimum, kept inside the full range.
  float Value() const;
  // The trackbar moved (every scroll message).
  void OnScroll(int position);
  // Writes the value to the slot and shows it ("%f").
  void Update();
  // "Zoom in" toggled: a twentieth of the span each side of the value, or the full range back.
  void OnZoom(bool checked);

  float* output = nullptr;
  float minimum = 0, maximum = 0;
  float stepPerPosition = 0;
  float fullMinimum = 0, fullMaximum = 0;
  float requestedStep = 0;
  uint8_t zoom = 0;

  std::string title;
  int rangeMin = 0, rangeMax = 0, position = 0;  // the trackbar
  std::string valueText;                         // text 1675
};

class CVectorCtl {
 public:
  // The output bound; the vector written to it at once.
  void SetOutput(float* out);
  // Left button down at a point, moves while held, and up.
  void OnLButtonDown(int x, int y);
  void OnMouseMove(int x, int y, bool leftHeld);
  void OnLButtonUp();
  // Turns the vector about x by -dy and then about y by dx (pixels over the sensitivity).
  void Rotate(double dx, double dy);
  // Output (x, -y, -z, 1), the texts ("%+1.5f"), and a redraw.
  void Changed();
  // The control's picture (ARGB rows): the lit sphere on the background.
  std::vector<uint32_t> Render(int width, int height) const;

  double x = 0, y = 0, z = 1;
  float* output = nullptr;
  std::string texts[3] = {"0.00", "0.00", "1.00"};
  int specularExponent = 25;
  double sensitivity = 20;  // pixels per radian
  bool boundToFront = false;
  int lastX = -50000, lastY = -50000;
  uint32_t ambient = 0x00141820;
  uint32_t diffuse = 0x005A8CDC;
  uint32_t specular = 0x00FFFFFF;
  uint32_t backgroundTop = 0x00202030;
  uint32_t backgroundBottom = 0x00606080;
  int redraws = 0;
};

class CVectorDlg {
 public:
  // The "&Bound to front" box.
  void OnBoundToFront(bool checked) { control.boundToFront = checked; }

  std::string title;
  bool boundChecked = false;
  CVectorCtl control;
};

class PowerColorPicker {
 public:
  using Callback = std::function<void(uint32_t colour, int64_t user)>;

  static constexpr int kStripWidth = 20;   // the lightness strip, right
  static constexpr int kStripHeight = 20;  // the colour strip, bottom

  // The colour as 0x00RRGGBB; hue, saturation and lightness follow.
  void SetColour(uint32_t rgb);
  void SetHLS(double h, double l, double s);
  uint32_t Colour() const { return colour; }
  // A click or drag with the left button (ctrl keeps x, shift keeps y in the field).
  void OnLButtonDown(int px, int py, bool ctrl, bool shift);
  void OnMouseMove(int px, int py, bool leftHeld, bool ctrl, bool shift);
  void OnLButtonUp() { dragging = false; }
  std::vector<uint32_t> Render() const;

  double hue = 0, saturation = 0, lightness = 0;
  uint32_t colour = 0;
  int markerX = 0, markerY = 0;
  int width = 200, height = 160;  // the whole control
  bool dragging = false;
  bool draggingStrip = false;
  Callback changing, changed;
  int64_t changingUser = 0, changedUser = 0;

 private:
  void Pick(int px, int py, bool ctrl, bool shift, bool strip);
};

class CColorPickerDlg {
 public:
  // The picker's colour reported: the parts, the output, the edits.
  void OnColourChanged(uint32_t colour);
  // "Apply Red/Green/Blue" and "Apply Hue/Sat/Lum": false when an edit is outside its range.
  bool ApplyRgb(const std::string& r, const std::string& g, const std::string& b);
  bool ApplyHsl(const std::string& h, const std::string& s, const std::string& l);

  std::string title;
  int32_t R = 0, G = 0, B = 0;
  double H = 0, L = 0, S = 0;
  float* output = nullptr;
  PowerColorPicker picker;
  std::string edits[6];  // R, G, B, H, S, L as shown
};

// HSL (each 0..1) to 0x00RRGGBB, and back.
uint32_t HslToRgb(double h, double s, double l);
void RgbToHsl(uint32_t rgb, double& h, double& s, double& l);

CEffectSlider* OpenSliderWindow(const std::string& name, float minimum, float maximum, float step,
                                float value, float* output);
CVectorDlg* OpenVectorWindow(const std::string& name, float* output);
CColorPickerDlg* OpenColorWindow(const std::string& name, const float* colour, float* output);

namespace tweak_windows {

// Set once any slider window was made: the view keys then look at the foreground window.
bool SliderWindowOpened();
// The open windows, in the order made.
const std::vector<std::unique_ptr<CEffectSlider>>& Sliders();
const std::vector<std::unique_ptr<CVectorDlg>>& Vectors();
const std::vector<std::unique_ptr<CColorPickerDlg>>& Colours();
// The shader loader opens these windows from now on.
void InstallTweakWindows();
void ResetForTests();

}  // namespace tweak_windows
