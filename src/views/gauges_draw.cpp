// The 2D gauges' drawing: ten gauge types over rectangles in 640 x 480 units, scaled to the
// screen, drawn through the overlay's library in its 2D form.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/math_lib.h"
#include "engine3d/common3d_frame.h"
#include "engine3d/view_point.h"
#include "input/key_state.h"
#include "sim/player/manual_pilot.h"
#include "render/image_map_table.h"
#include "render/lib3d.h"
#include "render/lib3d_records.h"
#include "render/renderer.h"
#include "views/gauges.h"
#include "views/overlay.h"
#include "views/overlay_state.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"

namespace gauges {
namespace {

constexpr SLong kUnknownImageSize = 128;
constexpr SLong kRadarRange = 100000;
constexpr SLong kMostRadarAircraft = 320;
// The gauges' quads share this depth, so depth cannot decide which layer lies on top; DrawnSoFar
// keeps the order instead.
constexpr float kGaugeDepth = 0.5f;
constexpr ULong kRadarEnemy = 0xFF0000;
constexpr ULong kRadarFriend = 0x0000FF;

// A rectangle in screen pixels.
struct Rect {
  float x, y, w, h;
};

// Scales x and y apart, so a gauge covers the same share of any screen: at 1280 x 720 a 64 x 64
// gauge at (100, 100) becomes 128 x 96 pixels at (200, 150).
Rect ScreenRect(const Gauge2D& g, const GaugeFrame& f) {
  const float sx = static_cast<float>(f.screenWidth) / 640.0f;
  const float sy = static_cast<float>(f.screenHeight) / 480.0f;
  return Rect{static_cast<float>(g.ScreenPosition_X) * sx,
              static_cast<float>(g.ScreenPosition_Y) * sy, static_cast<float>(g.GaugeWidth) * sx,
              static_cast<float>(g.GaugeHeight) * sy};
}

// A screen coordinate from a float: held to a range a pixel can have, not-a-number 0.
SLong ToPixel(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<SLong>(std::clamp(v, -1.0e6f, 1.0e6f));
}

// A float colour of the file as 24-bit RGB.
ULong Rgb(float colour) {
  // Written as a negated comparison so that not-a-number fails too; values outside 0-16777215
  // become white, while 16711680 gives 0xFF0000.
  if (!(colour >= 0.0f) || colour > 16777215.0f) return 0xFFFFFF;
  return static_cast<ULong>(colour) & 0xFFFFFF;
}

// An image of a gauge: numbers outside 1-65535 name none.
ImageMap* GaugeImage(SLong number) {
  if (number <= 0 || number > 0xFFFF) return nullptr;
  // A texture named in a gauge file (1024 + its index) is an image of the generated textures'
  // directory, the last of the table, whose files 0xE000 + i the file manager names from the
  // gauge texture names.
  const SLong named = number - kFirstTextureImage;
  // The name's index goes into the low byte, the directory above it: with 8 directories, number
  // 1029 is name 5 and becomes (7 << 8) | 5 = 1797. Numbers outside 1024-1279 go through
  // unchanged.
  const int generated = Image_Map_Table.DirectoryCount() - 1;
  if (named >= 0 && named < kMaxTextureNames && generated >= 0) {
    number = (static_cast<SLong>(generated) << 8) | named;
  }
  return overlay_text::OverlayImage(static_cast<UWord>(number));
}

// The texel size the library maps an image with (a DDS file's from its own header).
void ImageSize(ImageMap* image, SLong& w, SLong& h) {
  // Both outputs are set before the null test, so callers get a usable size without an image. The
  // material holds inverse sizes: 1/256 reads back as 256.
  w = h = kUnknownImageSize;
  if (image == nullptr) return;
  Material material;
  material.SetImageMaps(image, nullptr, nullptr);
  if (material.invWidth[0] > 0.0f) w = std::lround(1.0f / material.invWidth[0]);
  if (material.invHeight[0] > 0.0f) h = std::lround(1.0f / material.invHeight[0]);
  if (w <= 0) w = kUnknownImageSize;
  if (h <= 0) h = kUnknownImageSize;
}

float DeviceX(const GaugeFrame& f, float x) {
  const float half = static_cast<float>(f.screenWidth) * 0.5f;
  return (x - half) / half;
}
float DeviceY(const GaugeFrame& f, float y) {
  const float half = static_cast<float>(f.screenHeight) * 0.5f;
  return -(y - half) / half;
}

// A textured quad w x h centred on (cx, cy) (screen pixels), turned by degrees clockwise about
// its centre, showing the texel window u0..u1, v0..v1.
void TurnedQuad(const GaugeFrame& f, ImageMap* image, float cx, float cy, float w, float h,
                float degrees, SLong u0, SLong v0, SLong u1, SLong v1) {
  if (f.lib == nullptr || image == nullptr) return;
  Material material;
  material.SetImageMaps(image, nullptr, nullptr);
  double s = 0, c = 1;
  // Pixel y grows downwards, so this plain rotation looks clockwise: the point (10, 0) turned by
  // 90 degrees goes to (0, 10), below the centre.
  MathLib::SineCosine(static_cast<double>(degrees) * 3.14159265358979323846 / 180.0, s, c);
  // The left and right mid-points and the half-height vector (towards the bottom), turned.
  auto turn = [&](float x, float y, float& ox, float& oy) {
    ox = static_cast<float>(x * c - y * s);
    oy = static_cast<float>(x * s + y * c);
  };
  float lx = 0, ly = 0, rx = 0, ry = 0, ax = 0, ay = 0;
  // The turn is done in pixels, before the division by the half sizes; turning device coordinates
  // would shear the picture on a screen that is not square.
  turn(-w * 0.5f, 0.0f, lx, ly);
  turn(w * 0.5f, 0.0f, rx, ry);
  turn(0.0f, h * 0.5f, ax, ay);
  ShapeVertex p{};
  ShapeVertex q{};
  p.x = DeviceX(f, cx + lx);
  p.y = DeviceY(f, cy + ly);
  q.x = DeviceX(f, cx + rx);
  q.y = DeviceY(f, cy + ry);
  p.z = q.z = kGaugeDepth;
  p.w = q.w = 1.0f;
  p.diffuse = q.diffuse = 0xFFFFFFFF;
  const float halfW = static_cast<float>(f.screenWidth) * 0.5f;
  const float halfH = static_cast<float>(f.screenHeight) * 0.5f;
  // An offset, not a point: it is scaled without the shift that DeviceX and DeviceY make, and y
  // changes sign.
  const float dax = ax / halfW;
  const float day = -ay / halfH;
  f.lib->DrawQuad(&material, &p, &q, &dax, &day, &dax, &day, u0, v0, u1, v1);
}

// Draws what is queued so far. The render lists sort opaque polygons by texture and keep no
// order among polygons of one depth: a layer that must cover the ones before it (a needle over
// its face) is queued only after they are drawn.
void DrawnSoFar() {
  Renderer* renderer = TheRenderer();
  if (renderer != nullptr && renderer->Device() != nullptr) renderer->FlushRenderLists(1);
}

// An image over a rectangle, whole.
void ImageOver(const GaugeFrame& f, SLong number, const Rect& r) {
  ImageMap* image = GaugeImage(number);
  if (image == nullptr) return;
  SLong w = 0, h = 0;
  ImageSize(image, w, h);
  TurnedQuad(f, image, r.x + r.w * 0.5f, r.y + r.h * 0.5f, r.w, r.h, 0.0f, 0, 0, w, h);
}

// Centres the text under the gauge, `below` layout units beneath its lower edge. The text width is
// subtracted unscaled, as screen pixels.
void Label(const Gauge2D& g, const GaugeFrame& f, SLong below) {
  if (g.Label[0] == '\0') return;
  const float sy = static_cast<float>(f.screenHeight) / 480.0f;
  const float sx = static_cast<float>(f.screenWidth) / 640.0f;
  const SLong cx = ToPixel(
      (static_cast<float>(g.ScreenPosition_X) + static_cast<float>(g.GaugeWidth) * 0.5f) * sx);
  const SLong y = ToPixel((static_cast<float>(g.ScreenPosition_Y) +
                           static_cast<float>(g.GaugeHeight) + static_cast<float>(below)) *
                          sy);
  OverLay::DrawColouredString(cx - OverLay::TextWidth(g.Label) / 2, y, g.Label, 1,
                              Rgb(g.LabelColor));
}

// The texel window of a needle: the whole image, or for map index 1-16 one cell of its 4 x 4.
void NeedleWindow(ImageMap* image, SLong mapIndex, SLong& u0, SLong& v0, SLong& u1, SLong& v1) {
  SLong w = 0, h = 0;
  ImageSize(image, w, h);
  if (mapIndex < 1 || mapIndex > 16) {
    u0 = v0 = 0;
    u1 = w;
    v1 = h;
    return;
  }
  // Cells run left to right, then down: index 6 is cell 5, column 1, row 1, texels 64-128 both
  // ways in a 256 x 256 image. Multiplying before dividing lets neighbouring cells share an edge
  // when the size is not a multiple of 4.
  const SLong cell = mapIndex - 1;
  u0 = (cell % 4) * w / 4;
  u1 = (cell % 4 + 1) * w / 4;
  v0 = (cell / 4) * h / 4;
  v1 = (cell / 4 + 1) * h / 4;
}

void Needle(const GaugeFrame& f, const Rect& r, SLong imageNumber, SLong mapIndex, float degrees,
            float sizeW, float sizeH, float adjX, float adjY) {
  ImageMap* image = GaugeImage(imageNumber);
  if (image == nullptr) return;
  const float sx = static_cast<float>(f.screenWidth) / 640.0f;
  const float sy = static_cast<float>(f.screenHeight) / 480.0f;
  SLong u0 = 0, v0 = 0, u1 = 0, v1 = 0;
  NeedleWindow(image, mapIndex, u0, v0, u1, v1);
  // The needle turns about the centre of its own quad, so the adjustment moves the pivot too.
  // Adjustments are in 640 x 480 units and need scaling; the size scalers multiply a rectangle
  // already in pixels.
  TurnedQuad(f, image, r.x + r.w * 0.5f + adjX * sx, r.y + r.h * 0.5f + adjY * sy, r.w * sizeW,
             r.h * sizeH, degrees, u0, v0, u1, v1);
}

void Outline(const Rect& r, ULong colour) {
  const SLong x0 = ToPixel(r.x), y0 = ToPixel(r.y);
  const SLong x1 = ToPixel(r.x + r.w), y1 = ToPixel(r.y + r.h);
  OverLay::DrawLine(x0, y0, x1, y0, colour);
  OverLay::DrawLine(x1, y0, x1, y1, colour);
  OverLay::DrawLine(x1, y1, x0, y1, colour);
  OverLay::DrawLine(x0, y1, x0, y0, colour);
}

void DrawBar(const Gauge2D& g, float c1, const GaugeFrame& f, const Rect& r) {
  Outline(r, Rgb(g.DisplayColor));
  ImageMap* image = GaugeImage(g.Needle1BitmapNumber());
  SLong iw = 0, ih = 0;
  ImageSize(image, iw, ih);
  // GaugeSkipped has turned away a bar whose MaxValue1 is 0, which this divides by. Ratios below 0
  // give an empty bar, those above 1 a full one.
  const float part = std::clamp(c1 / g.MaxValue1, 0.0f, 1.0f);
  // NeedleMapIndex1 is reused as the anchored edge: 0 bottom, 1 left, 2 top, 3 right. Other values
  // go to the nearer end of that range.
  const SLong anchor = std::clamp<SLong>(g.NeedleMapIndex1, 0, 3);
  const bool complement = g.RotationScaler2 == 1.0f;
  // The bar runs from its anchored edge; the complement is the rest of the rectangle.
  float from = 0.0f;
  float to = part;
  if (complement) {
    from = part;
    to = 1.0f;
  }
  if (to <= from) return;
  Rect bar = r;
  const bool vertical = anchor == 0 || anchor == 2;
  if (vertical) {
    bar.h = r.h * (to - from);
    // With r.y 100, r.h 40 and part 0.25, anchor 0 gives y 130 and height 10, resting on the
    // bottom edge; its complement gives y 100 and height 30, the part above.
    bar.y = anchor == 0 ? r.y + r.h * (1.0f - to) : r.y + r.h * from;
  } else {
    bar.w = r.w * (to - from);
    bar.x = anchor == 1 ? r.x + r.w * from : r.x + r.w * (1.0f - to);
  }
  TurnedQuad(f, image, bar.x + bar.w * 0.5f, bar.y + bar.h * 0.5f, bar.w, bar.h, 0.0f, 0, 0, iw,
             ih);
}

void DrawSwitch(const Gauge2D& g, float c1, float c2, const GaugeFrame& f, const Rect& r) {
  // The pictures must be given without gaps: counting stops at the first number below 1, and later
  // ones are not reached.
  int count = 0;
  while (count < 7 && g.images[static_cast<size_t>(count)] > 0) ++count;
  if (count == 0) return;
  // The value is cut to a whole number and held to the pictures there are: 1.9 shows picture 1,
  // and 5 with three pictures shows picture 2. The inner clamp keeps a huge value from overflowing
  // the cast.
  const SLong which =
      std::isfinite(c1)
          ? std::clamp<SLong>(static_cast<SLong>(std::clamp(c1, -1.0f, 8.0f)), 0, count - 1)
          : 0;
  ImageOver(f, g.images[static_cast<size_t>(which)], r);
  const bool inside =
      static_cast<float>(f.mouseX) >= r.x && static_cast<float>(f.mouseX) < r.x + r.w &&
      static_cast<float>(f.mouseY) >= r.y && static_cast<float>(f.mouseY) < r.y + r.h;
  const float command = std::isfinite(c2) ? c2 : 0.0f;
  // Commands start at 1, so a value of 0 presses nothing; the upper bound is tested before KeyBit
  // receives the number.
  if (inside && f.clicked && command >= 1.0f && command < keytests::kBitCount / 2) {
    Key_Tests.SetKeyState(KeyBit(static_cast<int>(command)), false, true);
  }
}

void DrawHorizon(const Gauge2D& g, float pitch, float roll, const GaugeFrame& f, const Rect& r) {
  // The strip moves with the pitch and turns with the roll inside the mask, under the frame.
  ImageMap* strip = GaugeImage(g.Needle2BitmapNumber());
  if (strip != nullptr) {
    SLong w = 0, h = 0;
    ImageSize(strip, w, h);
    // A window half the image high slides over the strip. With h 256, pitch 0 shows texels 64-192;
    // pitch 0.8 shifts it by 0.8 / 3.2 x 256 / 2 = 32, to 96-224. At the limit of 1.6 the shift is
    // 64, so the window stops at the image's edge.
    const SLong shift =
        ToPixel(std::clamp(pitch, -1.6f, 1.6f) / 3.2f * static_cast<float>(h) / 2.0f);
    const SLong top = h / 4 + shift;
    // Roll arrives in radians and becomes degrees here; the minus turns the strip against the
    // roll.
    TurnedQuad(f, strip, r.x + r.w * 0.5f, r.y + r.h * 0.5f, r.w, r.h, -roll * 57.29578f, 0, top, w,
               top + h / 2);
  }
  DrawnSoFar();
  ImageOver(f, g.Needle1BitmapNumber(), r);
  DrawnSoFar();
  ImageOver(f, g.GaugeFaceBitmapNumber(), r);
}

void DrawSlider(const Gauge2D& g, float c1, const GaugeFrame& f, const Rect& r) {
  ImageOver(f, g.GaugeFaceBitmapNumber(), r);
  const float sx = static_cast<float>(f.screenWidth) / 640.0f;
  const float sy = static_cast<float>(f.screenHeight) / 480.0f;
  Rect window{r.x + g.NeedleCenterAdj1_X * sx, r.y + g.NeedleCenterAdj1_Y * sy,
              r.w * g.NeedleSizeScaler1_W, r.h * g.NeedleSizeScaler1_H};
  // Travel is in 640 x 480 units: c1 0.5 with RotationScaler1 40 gives 20, or 40 pixels on a 1280
  // wide screen. RotationScaler2 of exactly 1 slides to the right; other values slide up, which is
  // minus in pixel y.
  const float move = c1 * g.RotationScaler1;
  if (g.RotationScaler2 == 1.0f) {
    window.x += move * sx;
  } else {
    window.y -= move * sy;
  }
  DrawnSoFar();
  ImageOver(f, g.Needle1BitmapNumber(), window);
}

void DrawRadar(const Gauge2D& g, const GaugeFrame& f) {
  const float sx = static_cast<float>(f.screenWidth) / 640.0f;
  const float sh = static_cast<float>(f.screenHeight) / 640.0f;
  const float x = static_cast<float>(g.ScreenPosition_X) * sx;
  const float y = static_cast<float>(g.ScreenPosition_Y) * sh;
  const float w = static_cast<float>(g.GaugeWidth) * sx;
  const float h = static_cast<float>(g.GaugeHeight) * sh;
  // The face is a square of twice the scaled gauge width, so (x + w, y + w) is its centre, from
  // which the marks are placed.
  ImageOver(f, g.GaugeFaceBitmapNumber(), Rect{x, y, 2 * w, 2 * w});
  // The marks are lines, which the lists draw before polygons.
  DrawnSoFar();
  if (f.view != nullptr) {
    static SLong positions[3 * kMostRadarAircraft];
    static UByte enemy[kMostRadarAircraft];
    const SLong last =
        f.view->ListNearbyAircraft(kMostRadarAircraft, positions, enemy, kRadarRange);
    // The result is used as the last index, not a count, so a negative one draws no marks. The
    // second test keeps i inside the arrays.
    for (SLong i = 0; i <= last && i < kMostRadarAircraft; ++i) {
      const float dx = static_cast<float>(positions[3 * i]);
      const float dz = static_cast<float>(positions[3 * i + 2]);
      const SLong mx = ToPixel(x + w + w * dx / kRadarRange);
      const SLong my = ToPixel(y + w - h * dz / kRadarRange);
      const ULong colour = enemy[i] != 0 ? kRadarEnemy : kRadarFriend;
      const SLong starts[5][2] = {{0, 0}, {1, 1}, {2, 2}, {-1, -1}, {-2, -2}};
      for (const auto& s : starts) OverLay::DrawLine(mx + s[0], my + s[1], mx, my + 5, colour);
    }
  }
  if (g.Label[0] != '\0') {
    const SLong cx = ToPixel(x + w);
    OverLay::DrawColouredString(cx - OverLay::TextWidth(g.Label) / 2, ToPixel(y + w + w / 3),
                                g.Label, 1, Rgb(g.LabelColor));
  }
}

void DrawLamp(const Gauge2D& g, float c1, const GaugeFrame& f, const Rect& r) {
  // Three pictures stand for three bands, with RotationScaler2 and NeedleStartAngle1 reused as
  // limits. With limits 50 and 80, 30 shows the face, 50 needle 1 and 80 needle 2. Needle 2 is
  // also the start value, so it serves negative and not-a-number input.
  SLong image = g.Needle2BitmapNumber();
  if (c1 >= 0.0f && c1 < g.RotationScaler2) {
    image = g.GaugeFaceBitmapNumber();
  } else if (c1 >= g.RotationScaler2 && c1 < g.NeedleStartAngle1) {
    image = g.Needle1BitmapNumber();
  }
  ImageOver(f, image, r);
}

}  // namespace

float Calibrated(float value, float scaler, float constant, float maxValue, float minValue) {
  // Limits apply to the calibrated value, not the raw one: value 100, scaler 0.5 and constant 10
  // give 60, which limits of 0 and 50 bring to 50. The limits are put in order first because
  // std::clamp is undefined when the lower exceeds the upper.
  float c = scaler * value + constant;
  if (maxValue != 0.0f || minValue != 0.0f)
    c = std::clamp(c, std::min(minValue, maxValue), std::max(minValue, maxValue));
  return c;
}

bool GaugeSkipped(const Gauge2D& g, const GaugeFrame& f) {
  // The reader reports unusable records but still stores them, so they are turned away here before
  // DrawGauge works with their numbers.
  if (g.GaugeFaceBitmapNumber() <= 0 && g.GaugeType != kTypeBar) return true;
  if (g.Needle1BitmapNumber() < 1 && g.GaugeType == kTypeDial) return true;
  // Kinds altitude, slipTurnCombo and artHorizon need the third picture whatever their type.
  if ((g.kind == 2 || g.kind == 22 || g.kind == 28) && g.Needle2BitmapNumber() < 1) return true;
  if (g.RotationScaler1 == 0.0f && (g.GaugeType == kTypeDial || g.GaugeType == kTypeSlider)) {
    return true;
  }
  // DrawBar divides by MaxValue1, so 0 must not get through.
  if (g.GaugeType == kTypeBar && g.MaxValue1 == 0.0f) return true;
  switch (g.DrawWhen) {
    case 1:
      return false;
    case 2:
      return !f.inCockpit;
    case 3:
      return f.inCockpit;
    default:
      return true;  // 0: never
  }
}

void DrawGauge(const Gauge2D& g, float value1, float value2, const GaugeFrame& f) {
  if (GaugeSkipped(g, f)) return;
  // Both values share one scaler and constant but have limits of their own; a switch's key command
  // in value2 is calibrated as well.
  const float c1 =
      Calibrated(value1, g.CalibrationScaler, g.CalibrationConstant, g.MaxValue1, g.MinValue1);
  const float c2 =
      Calibrated(value2, g.CalibrationScaler, g.CalibrationConstant, g.MaxValue2, g.MinValue2);
  const Rect r = ScreenRect(g, f);
  switch (g.GaugeType) {
    case kTypeDial:
      ImageOver(f, g.GaugeFaceBitmapNumber(), r);
      DrawnSoFar();
      // The angle is linear in the value: scaler 1.8, value 100 and start angle -90 give 90
      // degrees.
      Needle(f, r, g.Needle1BitmapNumber(), g.NeedleMapIndex1,
             g.RotationScaler1 * c1 + g.NeedleStartAngle1, g.NeedleSizeScaler1_W,
             g.NeedleSizeScaler1_H, g.NeedleCenterAdj1_X, g.NeedleCenterAdj1_Y);
      if (g.Needle2BitmapNumber() > 0) {
        DrawnSoFar();
        Needle(f, r, g.Needle2BitmapNumber(), g.NeedleMapIndex2,
               g.RotationScaler2 * c2 + g.NeedleStartAngle2, g.NeedleSizeScaler2_W,
               g.NeedleSizeScaler2_H, g.NeedleCenterAdj2_X, g.NeedleCenterAdj2_Y);
      }
      Label(g, f, 3);
      break;
    case kTypeBar:
      DrawBar(g, c1, f, r);
      Label(g, f, 1);
      break;
    case kTypeDigital: {
      ImageOver(f, g.GaugeFaceBitmapNumber(), r);
      DrawnSoFar();
      char text[32];
      // The limit fits a 32-bit int, so the cast is defined. The fraction is cut: 2.9 shows 2.
      // Values that are not finite show 0.
      const float shown = std::isfinite(c1) ? std::clamp(c1, -2.0e9f, 2.0e9f) : 0.0f;
      std::snprintf(text, sizeof text, "%d", static_cast<int>(shown));
      const SLong cx = ToPixel(r.x + r.w * 0.5f);
      OverLay::DrawColouredString(cx - OverLay::TextWidth(text) / 2, ToPixel(r.y + r.h / 3.0f),
                                  text, 1, Rgb(g.DisplayColor));
      Label(g, f, 3);
      break;
    }
    case kTypeSwitch:
      DrawSwitch(g, c1, c2, f, r);
      Label(g, f, 3);
      break;
    case kTypeHorizon:
      DrawHorizon(g, c1, c2, f, r);
      break;
    case kTypeSlider:
      DrawSlider(g, c1, f, r);
      Label(g, f, 3);
      break;
    case kTypePicture:
      ImageOver(f, g.GaugeFaceBitmapNumber(), r);
      Label(g, f, 1);
      break;
    case kTypeRadar:
      DrawRadar(g, f);
      break;
    case kTypeLamp:
      DrawLamp(g, c1, f, r);
      Label(g, f, 3);
      break;
    default:
      break;  // 0 and 6: nothing
  }
}

void DrawGauges(const GaugeFrame& frame) {
  AirStruc* controlled = frame.controlled;
  // Returns before SetCurrentSet, so the set last drawn stays current while there is no live
  // aircraft to draw for.
  if (!frame.hudOn || controlled == nullptr || controlled->Status.deaded) return;
  SLong set = frame.set;
  if (set < 0) {
    const VehicleInit* type = controlled->classtype;
    // The cast holds only behind the IsPlane test; a missing type, or one that is not a plane,
    // uses set 0.
    set = type != nullptr && type->IsPlane() ? static_cast<const SimplePlaneInit*>(type)->Cockpit()
                                             : 0;
  }
  if (set < 0 || set >= kSets) return;
  SetCurrentSet(static_cast<int>(set));
  GaugeFrame f = frame;
  CLib3D* lib = f.lib;
  SLong id = kGlobalAlpha;
  SLong alpha = GlobalAlpha();
  // The call swaps values through the pointer, so `id` and `alpha` must stay untouched until the
  // second call, which puts the earlier alpha back for whatever is drawn next.
  if (lib != nullptr) lib->SetGlobal(&id, &alpha);
  const GaugeSet& gauges = Set(static_cast<int>(set));
  // Walks all 600 records, not just the first `count`: kind 0 marks empty slots as well as stored
  // records with an unknown name. Gauges are queued in file order.
  for (const Gauge2D& g : gauges.records) {
    if (g.kind == 0) continue;
    const GaugeValues values = ComputeGaugeValues(g, f);
    if (!values.known) continue;
    DrawGauge(g, values.value1, values.value2, f);
  }
  // SetGlobal handed the previous alpha back.
  if (lib != nullptr) lib->SetGlobal(&id, &alpha);
}

void DrawHudGauges() {
  const auto& s = overlay_state::S();
  // hudOn and set keep their defaults, so DrawGauges takes the set from the aircraft's class type.
  GaugeFrame frame;
  frame.lib = s.lib;
  frame.view = s.view;
  frame.controlled = Manual_Pilot.ControlledAC2;
  // Without a view this is false: gauges with DrawWhen 2 are left out and those with 3 are drawn.
  frame.inCockpit = s.view != nullptr && s.view->InCockpit() != 0;
  frame.screenWidth = s.width;
  frame.screenHeight = s.height;
  const auto& mouse = common3d_frame::State();
  frame.mouseX = mouse.mouseX;
  frame.mouseY = mouse.mouseY;
  DrawGauges(frame);
}

}  // namespace gauges
