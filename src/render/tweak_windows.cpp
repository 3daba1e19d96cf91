/*
 * Holds the state and logic of the windows that tune effect values by hand: sliders, direction
 * vectors and colour pickers. The open functions build a window, set its starting value and put it
 * in the lists behind Windows(), which own it. Input handlers then turn scroll positions, mouse
 * points or edit texts into a new value, write it through WriteTweakSlot to the float slot given
 * at opening, and refresh the texts. Drawing is separate: the Render methods return pixel arrays
 * made from the current state.
 */
#include "render/tweak_windows.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/debug_phrases.h"
#include "render/shader_effect.h"

namespace tweak_windows {

namespace {

// The windows are held by pointer so that their addresses stay the same when a list grows; callers
// and the colour callbacks keep raw pointers to them.
struct OpenWindows {
  std::vector<std::unique_ptr<CEffectSlider>> sliders;
  std::vector<std::unique_ptr<CVectorDlg>> vectors;
  std::vector<std::unique_ptr<CColorPickerDlg>> colours;
  bool sliderOpened = false;
};

// Allocated at first use and never deleted, so it is still there while other static objects are
// destroyed at exit.
OpenWindows& Windows() {
  static OpenWindows* windows = new OpenWindows;
  return *windows;
}

// Screen coordinates above this are negative ones that came through a 16-bit word.
constexpr int kMouseWrap = 3000;

// For example 65535 becomes -1, while 3000 stays 3000.
int UnwrapMouse(int v) {
  return v > kMouseWrap ? v - 65536 : v;
}

uint8_t ChannelOf(uint32_t c, int shift) {
  return static_cast<uint8_t>(c >> shift & 0xFF);
}

// Clamping comes before the shifts, so a channel of 300 becomes 255 and cannot spill into its
// neighbour.
uint32_t Rgb(int r, int g, int b) {
  auto clamp = [](int v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  return clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

// A whole number inside [lo, hi] from an edit's text, as the dialog's validation takes it.
bool ParseInt(const std::string& text, long lo, long hi, long& out) {
  // strtol sets errno on overflow but does not clear it, so an old error would otherwise refuse a
  // good number. Empty text and trailing characters, as in "12x", are refused, and out is then
  // left alone.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
  out = v;
  return true;
}

bool ParseUnit(const std::string& text, double& out) {
  errno = 0;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // The range test is written as a negated "inside" so that NaN, which strtod can read, is refused
  // too: each comparison with NaN is false.
  if (end == text.c_str() || *end != '\0' || errno != 0 || !(v >= 0.0 && v <= 1.0)) return false;
  out = v;
  return true;
}

std::string Format(const char* format, double v) {
  // Large enough for the biggest float in "%f": 39 digits, the point, 6 decimals and a sign.
  // Anything longer would be cut, not overrun.
  char b[64];
  std::snprintf(b, sizeof b, format, v);
  return b;
}

}  // namespace

bool SliderWindowOpened() {
  return Windows().sliderOpened;
}
const std::vector<std::unique_ptr<CEffectSlider>>& Sliders() {
  return Windows().sliders;
}
const std::vector<std::unique_ptr<CVectorDlg>>& Vectors() {
  return Windows().vectors;
}
const std::vector<std::unique_ptr<CColorPickerDlg>>& Colours() {
  return Windows().colours;
}

void InstallTweakWindows() {
  shader_effect::TweakWindowHooks hooks;
  hooks.openSlider = [](const std::string& title, float min, float max, float step, float value,
                        float* slot) { OpenSliderWindow(title, min, max, step, value, slot); };
  hooks.openVector = [](const std::string& title, float* slot) { OpenVectorWindow(title, slot); };
  hooks.openColour = [](const std::string& title, const float* colour, float* slot) {
    OpenColorWindow(title, colour, slot);
  };
  shader_effect::SetTweakWindowHooks(hooks);
}

void ResetForTests() {
  // Assigning an empty set destroys the open windows, so pointers got from the open functions must
  // not be used afterwards.
  Windows() = OpenWindows{};
}

}  // namespace tweak_windows

// ---- slider ----

void CEffectSlider::SetupSliderRange(float step, float value) {
  // In floats, as the trackbar's numbers always were (10 / 0.1 gives 100 positions).
  const float span = maximum - minimum;
  // A step of nothing, or one too small to count, takes the most positions there are; a step
  // against the range gives a negative count, which the least of 3 positions mends.
  const float ratio = step != 0 ? span / step : 0.0f;
  // The infinite, NaN and over-large cases are sorted out before the cast, because converting a
  // float that does not fit an int is undefined.
  int positions = step == 0 || !std::isfinite(ratio) || ratio > 1e6f
                      ? tweak_windows::kSliderLastPositionMax + 1
                      : static_cast<int>(std::max(ratio, 0.0f));
  positions = std::max(positions, 3);
  // Positions count from 0, so 100 positions end at 99. The span is then divided by 99, not 100,
  // so that the last position lies on the maximum: a range of 10 moves by about 0.101 a position.
  const int last = std::min(positions - 1, tweak_windows::kSliderLastPositionMax);
  stepPerPosition = span / static_cast<float>(last);
  rangeMin = 0;
  rangeMax = last;
  // An effect file's range may be endless (a float past its limit): no position is then a
  // number, and the slider starts at its first.
  double at = stepPerPosition > 0 ? (static_cast<double>(value) - minimum) / stepPerPosition : 0.0;
  if (!std::isfinite(at)) at = 0.0;
  // Clamped as a double first so that the cast fits, then truncated to the position below: 5 in a
  // range of 0 to 10 with 100 positions is 49.5, so position 49, which reads back as about 4.95.
  position = std::clamp(static_cast<int>(std::clamp(at, 0.0, static_cast<double>(last))), 0, last);
  // Writes the slot at once, so after setup it has the value of the chosen position, not the exact
  // value passed in.
  Update();
}

float CEffectSlider::Value() const {
  // The position counts from the current minimum, which zooming moves. The result is held to the
  // full range, because a zoomed range can reach past its ends: zooming at 0 in 0 to 10 gives -0.5
  // to 0.5. The inner min and max order the bounds, as clamp requires, when a range is given
  // backwards.
  const float v = static_cast<float>(position) * stepPerPosition + minimum;
  return std::clamp(v, std::min(fullMinimum, fullMaximum), std::max(fullMinimum, fullMaximum));
}

void CEffectSlider::OnScroll(int p) {
  position = std::clamp(p, rangeMin, rangeMax);
  Update();
}

void CEffectSlider::Update() {
  const float v = Value();
  shader_effect::WriteTweakSlot(output, &v, 1);
  valueText = tweak_windows::Format("%f", v);
}

void CEffectSlider::OnZoom(bool checked) {
  // A repeated message with the same state is dropped; otherwise it would centre the range on the
  // value again.
  if (checked == (zoom != 0)) return;
  zoom = checked ? 1 : 0;
  // Must be read before the range changes, since the same position means another value in the new
  // range.
  const float value = Value();
  if (checked) {
    const float span = fullMaximum - fullMinimum;
    // The zoomed range is a tenth of the full span, centred on the value: for 0 to 10 it runs from
    // 0.5 below to 0.5 above.
    minimum = value - span / 20;
    maximum = value + span / 20;
  } else {
    minimum = fullMinimum;
    maximum = fullMaximum;
  }
  // Starts from the step asked for at opening, not from stepPerPosition, which was already fitted
  // to the previous range.
  SetupSliderRange(requestedStep, value);
}

// ---- vector ----

void CVectorCtl::SetOutput(float* out) {
  output = out;
  // Sends the present direction to the new slot at once, without waiting for a drag.
  Changed();
}

void CVectorCtl::OnLButtonDown(int px, int py) {
  lastX = tweak_windows::UnwrapMouse(px);
  lastY = tweak_windows::UnwrapMouse(py);
}

void CVectorCtl::OnMouseMove(int px, int py, bool leftHeld) {
  const int mx = tweak_windows::UnwrapMouse(px), my = tweak_windows::UnwrapMouse(py);
  // A lastX of -50000 marks that no drag is under way. The first move with the button held then
  // only records its point, so the vector does not jump by the distance from some older point.
  if (!leftHeld || lastX == -50000) {
    lastX = leftHeld ? mx : -50000;
    lastY = leftHeld ? my : -50000;
    return;
  }
  const int dx = mx - lastX, dy = my - lastY;
  lastX = mx;
  lastY = my;
  // Skips the slot write and the redraw count when the mouse has not moved.
  if (dx == 0 && dy == 0) return;
  Rotate(dx, dy);
}

void CVectorCtl::OnLButtonUp() {
  lastX = lastY = -50000;
}

// Turns the vector about the x axis by the vertical movement, then about the y axis by the
// horizontal one, which works on the z of the first turn. Sensitivity is the number of pixels for
// one radian: from (0, 0, 1), a dx of that size gives about (0.841, 0, 0.540). Both turns keep the
// length.
void CVectorCtl::Rotate(double dx, double dy) {
  const double a = -dy / sensitivity;
  const double y1 = y * std::cos(a) - z * std::sin(a);
  const double z1 = y * std::sin(a) + z * std::cos(a);
  const double b = dx / sensitivity;
  const double x2 = x * std::cos(b) + z1 * std::sin(b);
  const double z2 = -x * std::sin(b) + z1 * std::cos(b);
  x = x2;
  y = y1;
  z = z2;
  // A vector that would point to the back is laid on the rim and stretched to length 1: (0.6, 0,
  // -0.8) becomes (1, 0, 0). When x and y are almost 0 there is no rim direction to divide out, so
  // it is set to face the front.
  if (boundToFront && z < 0) {
    z = 0;
    const double l = std::sqrt(x * x + y * y);
    if (l < 0.000001) {
      x = y = 0;
      z = 1;
    } else {
      x /= l;
      y /= l;
    }
  }
  Changed();
}

void CVectorCtl::Changed() {
  // The slot gets y and z with their signs turned and a fourth part of 1, while the texts show the
  // vector as it is held: (0, 0, 1) is written as (0, 0, -1, 1).
  const float out[4] = {static_cast<float>(x), static_cast<float>(-y), static_cast<float>(-z), 1};
  shader_effect::WriteTweakSlot(output, out, 4);
  texts[0] = tweak_windows::Format("%+1.5f", x);
  texts[1] = tweak_windows::Format("%+1.5f", y);
  texts[2] = tweak_windows::Format("%+1.5f", z);
  ++redraws;
}

// Draws a ball lit from the direction of the vector over a vertical colour gradient. Sizes of 0 or
// less, or sides past 4096, give an empty result.
std::vector<uint32_t> CVectorCtl::Render(int width, int height) const {
  std::vector<uint32_t> pixels;
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return pixels;
  pixels.resize(static_cast<size_t>(width) * height);
  // Leaves a pixel free on each side of the shorter dimension: a 100 x 100 picture has a radius of
  // 49.
  const double radius = (std::min(width, height) - 2) / 2.0;
  const double cx = width / 2.0, cy = height / 2.0;
  using tweak_windows::ChannelOf;
  for (int py = 0; py < height; ++py) {
    const double f = height > 1 ? static_cast<double>(py) / (height - 1) : 0;
    for (int px = 0; px < width; ++px) {
      // Measured from the centre of the pixel in units of the radius, with ny turned over because
      // rows count downwards.
      const double nx = (px + 0.5 - cx) / radius, ny = (cy - py - 0.5) / radius;
      const double d = nx * nx + ny * ny;
      uint32_t& out = pixels[static_cast<size_t>(py) * width + px];
      // A picture 1 or 2 pixels wide or high has no positive radius and is background only; the
      // test comes first because the quotients above mean nothing then.
      if (radius <= 0 || d > 1) {
        int c[3];
        for (int k = 0; k < 3; ++k) {
          const int shift = 16 - 8 * k;
          // Blends from the top colour at f = 0 to the bottom colour at f = 1: 0x20 to 0x40 gives
          // 0x30 halfway. The channels widen to int, so a falling blend works as well.
          c[k] = static_cast<int>(
              ChannelOf(backgroundTop, shift) +
              f * (ChannelOf(backgroundBottom, shift) - ChannelOf(backgroundTop, shift)));
        }
        out = tweak_windows::Rgb(c[0], c[1], c[2]);
        continue;
      }
      // The third part of the unit normal of the ball; d is at most 1 here, so the root is real.
      const double nz = std::sqrt(1 - d);
      const double dot = nx * x + ny * y + nz * z;
      const double lit = std::max(0.0, dot);
      // The z of the vector reflected about the normal.
      const double rz = 2 * dot * nz - z;
      // The base is held at 0 because pow of a negative number with a fractional exponent is NaN.
      const double shine = std::pow(std::max(0.0, -rz), specularExponent);
      int c[3];
      for (int k = 0; k < 3; ++k) {
        const int shift = 16 - 8 * k;
        // The three lights may add up to more than 255; Rgb cuts the sum off there.
        c[k] = static_cast<int>(ChannelOf(ambient, shift) + ChannelOf(diffuse, shift) * lit +
                                ChannelOf(specular, shift) * shine);
      }
      out = tweak_windows::Rgb(c[0], c[1], c[2]);
    }
  }
  return pixels;
}

// ---- colour ----

namespace {

// Gives one channel for its place t on the hue circle: rising from p to q up to 1/6, q up to 1/2,
// falling back to p at 2/3, then p. The callers shift the hue by a third either way, so t is first
// brought back into 0 to 1 by a single turn.
double TweakHueToChannel(double p, double q, double t) {
  if (t < 0) t += 1;
  if (t > 1) t -= 1;
  if (t < 1.0 / 6) return p + (q - p) * 6 * t;
  if (t < 0.5) return q;
  if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
  return p;
}

}  // namespace

uint32_t HslToRgb(double h, double s, double l) {
  h = std::clamp(h, 0.0, 1.0);
  s = std::clamp(s, 0.0, 1.0);
  l = std::clamp(l, 0.0, 1.0);
  double r = l, g = l, b = l;
  // Without saturation all channels stay at the lightness, a grey. Full red, h = 0, s = 1, l =
  // 0.5, gives q = 1 and p = 0, and so 0xFF0000.
  if (s > 0) {
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    r = TweakHueToChannel(p, q, h + 1.0 / 3);
    g = TweakHueToChannel(p, q, h);
    b = TweakHueToChannel(p, q, h - 1.0 / 3);
  }
  return tweak_windows::Rgb(static_cast<int>(std::lround(r * 255)),
                            static_cast<int>(std::lround(g * 255)),
                            static_cast<int>(std::lround(b * 255)));
}

void RgbToHsl(uint32_t rgb, double& h, double& s, double& l) {
  const double r = (rgb >> 16 & 0xFF) / 255.0, g = (rgb >> 8 & 0xFF) / 255.0,
               b = (rgb & 0xFF) / 255.0;
  const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
  l = (hi + lo) / 2;
  h = s = 0;
  // A grey has no hue, so hue and saturation stay 0; returning here also avoids dividing by a
  // difference of 0.
  if (hi == lo) return;
  const double d = hi - lo;
  s = l > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
  if (hi == r) {
    // Adding 6 keeps the hue from going negative between magenta and red: 0xFF0080 gives about
    // 5.5, which is 0.916 after the division by 6.
    h = (g - b) / d + (g < b ? 6 : 0);
  } else if (hi == g) {
    h = (b - r) / d + 2;
  } else {
    h = (r - g) / d + 4;
  }
  h /= 6;
}

// Keeps the given colour exactly and derives the rest from it, so a grey puts the hue at 0. It
// calls neither callback; the dialog has to run OnColourChanged itself.
void PowerColorPicker::SetColour(uint32_t rgb) {
  colour = rgb & 0xFFFFFF;
  RgbToHsl(colour, hue, saturation, lightness);
  // At least 1, so that a picker smaller than its strips still gives usable marker positions.
  const int fieldW = std::max(1, width - kStripWidth), fieldH = std::max(1, height - kStripHeight);
  markerX = static_cast<int>(saturation * (fieldW - 1));
  markerY = static_cast<int>(hue * (fieldH - 1));
}

// The order is hue, lightness, saturation, unlike HslToRgb. Here the three parts are kept as given
// and the colour follows from them, so a hue survives even when the colour is grey.
void PowerColorPicker::SetHLS(double h, double l, double s) {
  hue = std::clamp(h, 0.0, 1.0);
  lightness = std::clamp(l, 0.0, 1.0);
  saturation = std::clamp(s, 0.0, 1.0);
  colour = HslToRgb(hue, saturation, lightness);
  const int fieldW = std::max(1, width - kStripWidth), fieldH = std::max(1, height - kStripHeight);
  markerX = static_cast<int>(saturation * (fieldW - 1));
  markerY = static_cast<int>(hue * (fieldH - 1));
}

// In the field, x sets the saturation and y the hue; ctrl holds the saturation and shift the hue.
// In the strip only y counts, and sets the lightness from 0 at the top to 1 at the bottom.
// Dividing by the size less one lets the last pixel reach exactly 1: in a field 101 wide, x = 50
// gives 0.5.
void PowerColorPicker::Pick(int px, int py, bool ctrl, bool shift, bool strip) {
  const int fieldW = std::max(1, width - kStripWidth), fieldH = std::max(1, height - kStripHeight);
  const int cy = std::clamp(py, 0, fieldH - 1);
  if (strip) {
    lightness = fieldH > 1 ? static_cast<double>(cy) / (fieldH - 1) : 0;
  } else {
    if (!ctrl) markerX = std::clamp(px, 0, fieldW - 1);
    if (!shift) markerY = cy;
    saturation = fieldW > 1 ? static_cast<double>(markerX) / (fieldW - 1) : 0;
    hue = fieldH > 1 ? static_cast<double>(markerY) / (fieldH - 1) : 0;
  }
  colour = HslToRgb(hue, saturation, lightness);
}

void PowerColorPicker::OnLButtonDown(int px, int py, bool ctrl, bool shift) {
  const int fieldW = std::max(1, width - kStripWidth), fieldH = std::max(1, height - kStripHeight);
  if (px < 0 || py < 0 || px >= width || py >= fieldH) return;
  // The part that was pressed is remembered for the whole drag, so moving off the strip goes on
  // changing the lightness, and the field likewise.
  draggingStrip = px >= fieldW;
  dragging = true;
  Pick(px, py, ctrl, shift, draggingStrip);
  if (changed) changed(colour, changedUser);
}

void PowerColorPicker::OnMouseMove(int px, int py, bool leftHeld, bool ctrl, bool shift) {
  if (!dragging || !leftHeld) return;
  Pick(px, py, ctrl, shift, draggingStrip);
  // Moves report through changing, the press through changed; points outside the picker have been
  // clamped by Pick.
  if (changing) changing(colour, changingUser);
}

std::vector<uint32_t> PowerColorPicker::Render() const {
  std::vector<uint32_t> pixels;
  // Beyond this test both field sides are at least 1, so no clamping is needed as in the mouse
  // code.
  if (width <= kStripWidth || height <= kStripHeight || width > 4096 || height > 4096)
    return pixels;
  pixels.resize(static_cast<size_t>(width) * height);
  const int fieldW = width - kStripWidth, fieldH = height - kStripHeight;
  for (int py = 0; py < height; ++py) {
    for (int px = 0; px < width; ++px) {
      // Pixels below the field and strip keep this, which makes the bottom band a sample of the
      // current colour.
      uint32_t c = colour;
      if (py < fieldH && px < fieldW) {
        // The field is drawn at a fixed lightness of 0.5, so its colours do not change when the
        // strip is used; the strip shows the current hue and saturation at each lightness.
        c = HslToRgb(fieldH > 1 ? static_cast<double>(py) / (fieldH - 1) : 0,
                     fieldW > 1 ? static_cast<double>(px) / (fieldW - 1) : 0, 0.5);
      } else if (py < fieldH) {
        c = HslToRgb(hue, saturation, fieldH > 1 ? static_cast<double>(py) / (fieldH - 1) : 0);
      }
      pixels[static_cast<size_t>(py) * width + px] = c;
    }
  }
  // The 6 x 6 markers of the point and of the lightness, with a light and a dark edge.
  auto marker = [&](int mx, int my) {
    for (int dy = -3; dy < 3; ++dy) {
      for (int dx = -3; dx < 3; ++dx) {
        const int px = mx + dx, py = my + dy;
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        // The offsets run from -3 to 2. The left and top edges are white, the right and bottom
        // black, and the 4 x 4 pixels inside keep the picture.
        const bool edge = dx == -3 || dy == -3 || dx == 2 || dy == 2;
        if (edge)
          pixels[static_cast<size_t>(py) * width + px] = (dx == -3 || dy == -3) ? 0xFFFFFF : 0;
      }
    }
  };
  marker(markerX, markerY);
  marker(fieldW + kStripWidth / 2, static_cast<int>(lightness * (fieldH - 1)));
  return pixels;
}

void CColorPickerDlg::OnColourChanged(uint32_t colour) {
  R = static_cast<int32_t>(colour >> 16 & 0xFF);
  G = static_cast<int32_t>(colour >> 8 & 0xFF);
  B = static_cast<int32_t>(colour & 0xFF);
  DebugOutputText("RED: %ld\nGREEN: %ld\nBLUE: %ld", static_cast<long>(R), static_cast<long>(G),
                  static_cast<long>(B));
  // Taken from the picker, not worked out from the 8-bit colour, which would round them and lose
  // the hue of a grey. The picker must therefore be up to date before this is called.
  H = picker.hue;
  L = picker.lightness;
  S = picker.saturation;
  const float out[4] = {R / 255.0f, G / 255.0f, B / 255.0f, 1.0f};
  shader_effect::WriteTweakSlot(output, out, 4);
  edits[0] = std::to_string(R);
  edits[1] = std::to_string(G);
  edits[2] = std::to_string(B);
  // The edits are in the order H, S, L, which is also the order of ApplyHsl's arguments.
  edits[3] = tweak_windows::Format("%g", H);
  edits[4] = tweak_windows::Format("%g", S);
  edits[5] = tweak_windows::Format("%g", L);
}

bool CColorPickerDlg::ApplyRgb(const std::string& r, const std::string& g, const std::string& b) {
  long rv = 0, gv = 0, bv = 0;
  // All three texts must be valid before anything is touched, so a refused entry leaves the
  // picker, the slot and the edits as they were.
  if (!tweak_windows::ParseInt(r, 0, 255, rv) || !tweak_windows::ParseInt(g, 0, 255, gv) ||
      !tweak_windows::ParseInt(b, 0, 255, bv)) {
    return false;
  }
  picker.SetColour(
      tweak_windows::Rgb(static_cast<int>(rv), static_cast<int>(gv), static_cast<int>(bv)));
  OnColourChanged(picker.Colour());
  return true;
}

bool CColorPickerDlg::ApplyHsl(const std::string& h, const std::string& s, const std::string& l) {
  double hv = 0, sv = 0, lv = 0;
  if (!tweak_windows::ParseUnit(h, hv) || !tweak_windows::ParseUnit(s, sv) ||
      !tweak_windows::ParseUnit(l, lv)) {
    return false;
  }
  // Lightness goes before saturation in this call.
  picker.SetHLS(hv, lv, sv);
  OnColourChanged(picker.Colour());
  return true;
}

// ---- opening ----

CEffectSlider* OpenSliderWindow(const std::string& name, float minimum, float maximum, float step,
                                float value, float* output) {
  auto slider = std::make_unique<CEffectSlider>();
  slider->title = name;
  slider->output = output;
  // The full range and the output must be set before SetupSliderRange, which ends by clamping to
  // that range and writing the slot.
  slider->minimum = slider->fullMinimum = minimum;
  slider->maximum = slider->fullMaximum = maximum;
  slider->requestedStep = step;
  slider->SetupSliderRange(step, value);
  auto& windows = tweak_windows::Windows();
  windows.sliderOpened = true;
  windows.sliders.push_back(std::move(slider));
  // The list owns the slider; the caller only borrows the pointer.
  return windows.sliders.back().get();
}

CVectorDlg* OpenVectorWindow(const std::string& name, float* output) {
  auto dialog = std::make_unique<CVectorDlg>();
  dialog->title = name;
  // The slot takes the control's starting direction here; what it held before is not read.
  dialog->control.SetOutput(output);
  auto& windows = tweak_windows::Windows();
  windows.vectors.push_back(std::move(dialog));
  return windows.vectors.back().get();
}

CColorPickerDlg* OpenColorWindow(const std::string& name, const float* colour, float* output) {
  auto dialog = std::make_unique<CColorPickerDlg>();
  dialog->title = name;
  dialog->output = output;
  CColorPickerDlg* d = dialog.get();
  // The callbacks hold the plain pointer, which stays good when the unique_ptr moves into the
  // list, as the dialog itself does not move.
  d->picker.changing = [d](uint32_t c, int64_t) { d->OnColourChanged(c); };
  d->picker.changed = [d](uint32_t c, int64_t) { d->OnColourChanged(c); };
  float shown[4] = {0, 0, 0, 1};
  // A colour that is given must have four floats; null shows opaque black.
  if (colour != nullptr) std::copy(colour, colour + 4, shown);
  auto part = [](float v) {
    // Each part x 255, truncated; a part outside 0..1 is held at its end.
    const float scaled = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) * 255.0f : 0.0f;
    return static_cast<int>(scaled);
  };
  d->picker.SetColour(tweak_windows::Rgb(part(shown[0]), part(shown[1]), part(shown[2])));
  shader_effect::WriteTweakSlot(output, shown, 4);
  // Fills the fields and edits, and writes the slot again from the whole-number channels: a part
  // of 0.5 is 127 and goes out as about 0.498.
  d->OnColourChanged(d->picker.Colour());
  auto& windows = tweak_windows::Windows();
  windows.colours.push_back(std::move(dialog));
  return d;
}
