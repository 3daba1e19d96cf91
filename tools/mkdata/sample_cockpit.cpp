/*
 * Produces the sample's cockpit data in memory: the text of two gauge files, the pictures those
 * gauges use, and one binary cockpit shape. SampleCockpitFiles drives the first two, taking each
 * aircraft's text from SampleGaugeText and then painting each row of the texture table with
 * Picture and packing it as DDS. Gauges and pictures are tied together by file name alone.
 * SampleCockpitShape stands apart and writes its two streams of shape operations straight through
 * a ShapeWriter.
 */
#include "sample_cockpit.h"

#include <cmath>

#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "engine3d/shape_writer.h"
#include "render/image_files.h"

namespace mkdata {
namespace {

constexpr uint32_t kTextureSize = 64;

struct GaugeTexture {
  const char* name;  // as the gauge files name it
  const char* path;  // in the tree
  uint32_t kind;     // 0 face, 1 needle, 2 plain colour
  uint32_t colour;
};

// Each row gives one picture twice, with backslashes for the gauge files and with forward slashes
// for the tree. SampleGaugeText spells the same file names out itself, so a renamed row must be
// renamed there too. Colours are ARGB, opaque in each row.
constexpr GaugeTexture kTextures[] = {
    {".\\2dGauges\\Textures\\dial_face.dds", "2dGauges/Textures/dial_face.dds", 0, 0xFF202020},
    {".\\2dGauges\\Textures\\needle.dds", "2dGauges/Textures/needle.dds", 1, 0xFFFFFFFF},
    {".\\2dGauges\\Textures\\needle_short.dds", "2dGauges/Textures/needle_short.dds", 1,
     0xFFFFC000},
    {".\\2dGauges\\Textures\\bar.dds", "2dGauges/Textures/bar.dds", 2, 0xFF00C000},
    {".\\2dGauges\\Textures\\switch_up.dds", "2dGauges/Textures/switch_up.dds", 2, 0xFF808080},
    {".\\2dGauges\\Textures\\switch_down.dds", "2dGauges/Textures/switch_down.dds", 2, 0xFF404040},
    {".\\2dGauges\\Textures\\lamp_off.dds", "2dGauges/Textures/lamp_off.dds", 2, 0xFF300000},
    {".\\2dGauges\\Textures\\lamp_on.dds", "2dGauges/Textures/lamp_on.dds", 2, 0xFFFF2020},
    {".\\2dGauges\\Textures\\horizon.dds", "2dGauges/Textures/horizon.dds", 2, 0xFF4080C0},
    {".\\2dGauges\\Textures\\radar.dds", "2dGauges/Textures/radar.dds", 0, 0xFF003000},
};

// A face: a disc of the colour on opaque black; a needle: a bar up the middle from the centre on
// transparent; otherwise the colour all over.
std::vector<uint32_t> Picture(const GaugeTexture& t) {
  std::vector<uint32_t> argb(kTextureSize * kTextureSize, 0);
  // The size is even, so the centre falls between pixels, at 31.5. The disc's radius is the same
  // 31.5: it touches the picture's edges and leaves the corners black.
  const float c = (kTextureSize - 1) / 2.0f;
  for (uint32_t y = 0; y < kTextureSize; ++y) {
    for (uint32_t x = 0; x < kTextureSize; ++x) {
      uint32_t& p = argb[y * kTextureSize + x];
      const float dx = static_cast<float>(x) - c, dy = static_cast<float>(y) - c;
      if (t.kind == 0) {
        p = dx * dx + dy * dy <= c * c ? t.colour : 0xFF000000;
      } else if (t.kind == 1) {
        // The bar covers x = 30 to 33, where dx runs from -1.5 to 1.5, and rows 0 to 32, the last
        // with dy = 0.5. It thus points to the top of the picture and ends at the centre, the
        // point it has to turn about.
        p = std::fabs(dx) <= 2.0f && dy <= 0.5f ? t.colour : 0;
      } else {
        p = t.colour;
      }
    }
  }
  return argb;
}

// The closing brace follows the text directly, so the last line passed in must end with a newline
// or the brace would land on that line.
std::string Gauge(const std::string& lines) {
  return "[Gauge]\n{\n" + lines + "}\n";
}

}  // namespace

// Needle angles are the value times its scaler, added to the start angle: 3000 rpm x 0.1 = 300
// degrees, which takes the rev counter from -150 to +150. On the altimeter 0.36 gives a full turn
// per 1000 feet and 0.036 one per 10000. Colours are plain decimal numbers: 16777215 is 0xFFFFFF
// and 65280 is 0x00FF00.
std::string SampleGaugeText(bool spitfire) {
  // A leading "." keeps a name from reading as a number.
  const std::string t = ".\\2dGauges\\Textures\\";
  std::string text = "// The sample's 2D gauges\n";
  // The alpha is all that differs between the two aircraft; the gauges after it are the same.
  text += spitfire ? "Gauge Alpha = 230\n" : "Gauge Alpha = 255\n";
  // The rev counter: one needle, 0-3000 rpm over 300 degrees.
  text += Gauge(
      "Name = rpm0\nScreenPosition_X = 20\nScreenPosition_Y = 360\nGaugeWidth = 80\n"
      "GaugeHeight = 80\nGaugeType = 1\nDrawWhen = 1\nRotationScaler1 = 0.1\n"
      "NeedleStartAngle1 = -150\nNeedleSizeScaler1_W = 0.2\nNeedleSizeScaler1_H = 1\n"
      "MaxValue1 = 3000\nGaugeFaceBitmapNumber = " +
      t +
      "dial_face.dds\n"
      "Needle1BitmapNumber = " +
      t + "needle.dds\nLabel = RPM\nLabelColor = 16777215\n");
  // The altimeter: hundreds and thousands of feet.
  text += Gauge(
      "Name = altitude\nScreenPosition_X = 110\nScreenPosition_Y = 360\nGaugeWidth = 80\n"
      "GaugeHeight = 80\nGaugeType = 1\nDrawWhen = 1\nRotationScaler1 = 0.36\n"
      "RotationScaler2 = 0.036\nNeedleSizeScaler1_W = 0.2\nNeedleSizeScaler1_H = 0.9\n"
      "NeedleSizeScaler2_W = 0.25\nNeedleSizeScaler2_H = 0.6\n"
      "GaugeFaceBitmapNumber = " +
      t + "dial_face.dds\nNeedle1BitmapNumber = " + t + "needle.dds\nNeedle2BitmapNumber = " + t +
      "needle_short.dds\nLabel = Height\n"
      "LabelColor = 16777215\n");
  // The fuel bar.
  text += Gauge(
      "Name = fuelContents\nScreenPosition_X = 200\nScreenPosition_Y = 360\n"
      "GaugeWidth = 20\nGaugeHeight = 80\nGaugeType = 2\nDrawWhen = 1\nMaxValue1 = 10\n"
      "Needle1BitmapNumber = " +
      t +
      "bar.dds\nDisplayColor = 16777215\nLabel = Fuel\n"
      "LabelColor = 16777215\n");
  // The air speed read-out.
  text += Gauge(
      "Name = indicatedAirSpeed\nScreenPosition_X = 230\nScreenPosition_Y = 380\n"
      "GaugeWidth = 60\nGaugeHeight = 30\nGaugeType = 3\nDrawWhen = 1\n"
      "GaugeFaceBitmapNumber = " +
      t +
      "switch_down.dds\nDisplayColor = 65280\n"
      "Label = Speed\nLabelColor = 16777215\n");
  // The undercarriage switch: its image by the gear position, a click presses GEARUPDOWN.
  text += Gauge(
      "Name = GearToggle\nScreenPosition_X = 300\nScreenPosition_Y = 380\n"
      "GaugeWidth = 30\nGaugeHeight = 30\nGaugeType = 4\nDrawWhen = 1\n"
      "MaxValue1 = 1\nCalibrationScaler = 1\nGaugeFaceBitmapNumber = " +
      t + "switch_up.dds\nNeedle1BitmapNumber = " + t +
      "switch_down.dds\nLabel = Gear\n"
      "LabelColor = 16777215\n");
  // The flap lamp: off below 1, lit from 1.
  text += Gauge(
      "Name = FlapsDown\nScreenPosition_X = 340\nScreenPosition_Y = 380\n"
      "GaugeWidth = 20\nGaugeHeight = 20\nGaugeType = 10\nDrawWhen = 1\n"
      "RotationScaler2 = 1\nNeedleStartAngle1 = 100000\nGaugeFaceBitmapNumber = " +
      t + "lamp_off.dds\nNeedle1BitmapNumber = " + t + "lamp_on.dds\nNeedle2BitmapNumber = " + t +
      "lamp_on.dds\nLabel = Flaps\nLabelColor = 16777215\n");
  // The artificial horizon.
  text += Gauge(
      "Name = artHorizon\nScreenPosition_X = 380\nScreenPosition_Y = 360\n"
      "GaugeWidth = 80\nGaugeHeight = 80\nGaugeType = 5\nDrawWhen = 1\n"
      "GaugeFaceBitmapNumber = " +
      t + "dial_face.dds\nNeedle1BitmapNumber = " + t + "radar.dds\nNeedle2BitmapNumber = " + t +
      "horizon.dds\n");
  // The radar of nearby aircraft.
  text += Gauge(
      "Name = EnemyPositionIndicator\nScreenPosition_X = 540\nScreenPosition_Y = 20\n"
      "GaugeWidth = 40\nGaugeHeight = 40\nGaugeType = 9\nDrawWhen = 1\n"
      "GaugeFaceBitmapNumber = " +
      t +
      "radar.dds\nLabel = Radar\n"
      "LabelColor = 65280\n");
  text += "}\n";
  return text;
}

// Appends to files without clearing it. After a failure the entries added so far stay in the list,
// so a caller should use it only when the result is true; error is written only on failure.
bool SampleCockpitFiles(std::vector<SampleCockpitFile>& files, std::string& error) {
  files.push_back({"2dGauges/Spitfire_2dGauges.ini", {}, false});
  const std::string spitfire = SampleGaugeText(true);
  // Only the characters are copied, with no terminating zero, so the bytes are exactly the text
  // file's content.
  files.back().bytes.assign(spitfire.begin(), spitfire.end());
  files.push_back({"2dGauges/BF109_2dGauges.ini", {}, false});
  const std::string bf109 = SampleGaugeText(false);
  files.back().bytes.assign(bf109.begin(), bf109.end());
  for (const GaugeTexture& t : kTextures) {
    render::DecodedImage image =
        render::MakeImage(gfx::D3DFMT_A8R8G8B8, kTextureSize, kTextureSize);
    if (!render::ArgbToLevel(image, 0, 0, Picture(t))) {
      error = std::string(t.path) + ": not drawn";
      return false;
    }
    std::string why;
    std::vector<uint8_t> dds = render::WriteDds(image, &why);
    // An empty result is how the writer reports a refusal; its reason arrives in why and is passed
    // on behind the texture's path.
    if (dds.empty()) {
      error = std::string(t.path) + ": " + why;
      return false;
    }
    files.push_back({t.path, std::move(dds), true});
  }
  return true;
}

std::vector<uint8_t> SampleCockpitShape() {
  namespace op = shape_code;
  ShapeWriter w;
  // The header has to point at streams that are not written yet, so it is given labels first. Each
  // label is bound just before its stream's first operation, which fixes the offset.
  const ShapeWriter::Label draw = w.NewLabel();
  const ShapeWriter::Label spots = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw);
  w.HeaderOffset(shape_header::kHotSpotStream, spots);
  w.Bind(draw);
  // Two needle dials: the rev counter (engine rpm word at 0) and the air speed (word at 2).
  w.Op(op::dodialno).U8(30).U16(0).S16(-60).S16(-20).S16(100).U16(0).U16(0);
  // Operands go out as bare values with no tags, so their order and widths are part of the format.
  // This dial and the next differ in three of them: the data word (0 or 2), the -60 or 0 after it,
  // and the 32-bit value here.
  w.U16(16 << 10).S32(0x6000).U16(0);
  w.Op(op::dodialno).U8(30).U16(2).S16(0).S16(-20).S16(100).U16(0).U16(0);
  w.U16(16 << 10).S32(0x4000).U16(0);
  // The clock's digit counter over vertices 4-7 (placed by the points before it).
  for (int i = 0; i < 4; ++i) {
    // Walks round a rectangle: vertices 4 to 7 land at (20, 60), (60, 60), (60, 40) and (20, 40).
    // The digit operation after the loop names them by number, so the points must come first.
    const int x = i == 0 || i == 3 ? 20 : 60;
    const int y = i < 2 ? 60 : 40;
    w.Op(op::dopointno).U16(4 + i).S16(x).S16(y).S16(100);
  }
  w.Op(op::dodigitdialno).U8(4).U16(4).S16(0).U8(8).U8(16).S16(4).S16(5).S16(6).S16(7);
  // Ends the draw stream. The hot spots follow directly in the file, and a reader would run on
  // into them without this.
  w.Op(op::doretno);
  w.Bind(spots);
  // Each row is control number, x and y; the depth of 100 and the size of 12 are the same for all
  // three. The number is written as one byte, so it must stay below 256.
  const int controls[3][3] = {{3, -60, 40}, {13, 0, -40}, {24, 60, 40}};
  for (const auto& c : controls) {
    w.Op(op::dohotspotno).U8(c[0]).S16(c[1]).S16(c[2]).S16(100).S16(12).S16(12).S16(0).U16(0);
  }
  w.Op(op::doretno);
  return w.Finish();
}

}  // namespace mkdata
