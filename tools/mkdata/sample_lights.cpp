/*
 * Builds in memory the shape files, the object-add text and the texture pictures for navigation
 * lights, flares, windsock and flames. LightShapeFile passes a shape number to one of three
 * builders: aircraft reuse the built-in shape file with callbacks that add the lights, while
 * flares and the windsock are written opcode by opcode. LightTextures lists the textures, and
 * LightPicture paints one by its name, texel by texel. Shapes and pictures meet through shared
 * constants and the order of the light rows, so a change to either must be made on both sides.
 */
#include "sample_lights.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine3d/builtin_shape_files.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/object_adds.h"
#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "engine3d/shape_writer.h"
#include "sample_missions.h"
#include "world/shape_header.h"

namespace mkdata {

namespace sample_lights {

namespace op = shape_code;

constexpr int kDoNPoints = 25;  // donpointsno: n, first, n x {x, y, z}

// The light table's rows: port and starboard wing tips, then the tail.
constexpr int kLightRows = 3;

// Returns a copy of the built-in header; the pointer is not tested, so the shape must have
// built-in data.
ShapeHeader AircraftHeader(ShapeNum shape) {
  return *builtin_shapes::GetShapeData(shape);
}

std::vector<UByte> LightedAircraft(ShapeNum shape) {
  const ShapeHeader h = AircraftHeader(shape);
  // The header's half extents count 16 units each: a halfX of 60 puts the wing tip at 960. The cap
  // at 0x7FFF keeps the result, and its negation below, within a signed word.
  const SWord span = static_cast<SWord>(std::min(h.halfX * 16, 0x7FFF));
  const SWord length = static_cast<SWord>(std::min(h.halfZ * 16, 0x7FFF));
  // Both callbacks share this label by reference: draw creates it and tables binds it, so draw has
  // to run first.
  ShapeWriter::Label table = -1;
  builtin_shape_files::AircraftExtras extras;
  extras.draw = [&table](ShapeWriter& w, ShapeNum) {
    table = w.NewLabel();
    w.HeaderOffset(shape_header::kLightTable, table);
    // Each light's word holds the row in its low six bits and the size above them: row 2 gives 2 +
    // 24 x 64 = 1538.
    for (int row = 0; row < kLightRows; ++row) {
      // Steady lights (no value offset): the unlit cell of the row's colour.
      w.Op(op::dolightno).U8(0).U16(row | (kNavLightSize << 6)).U16(0).U16(0).U16(0);
      w.S16(kNavLightImage).U8(0).U8(row * kNavLightCell).U16(kNavLightCell).U16(kNavLightCell);
    }
  };
  extras.tables = [&table, span, length](ShapeWriter& w, ShapeNum) {
    w.Bind(table);
    // The order port, starboard, tail must match the red, green and white rows that LightPicture
    // paints.
    const SWord at[kLightRows][3] = {
        {static_cast<SWord>(-span), 0, 0}, {span, 0, 0}, {0, 0, static_cast<SWord>(-length)}};
    for (const auto& p : at) {
      w.Op(op::lightdatano).U8(0).S16(p[0]).S16(p[1]).S16(p[2]);
      w.Bytes(std::vector<UByte>(7, 0));
    }
  };
  return builtin_shape_files::ShapeFile(shape, extras);
}

// A flare: one glow turned to the screen at the shape's origin; later flares are smaller.
std::vector<UByte> FlareShape(ShapeNum shape) {
  // Shape 317 gets 600 and shape 321 gets 200. The header takes sixteenths, rounded down: 600 / 16
  // is stored as 37.
  const int size = 600 - 100 * (shape - kFirstFlareShape);
  ShapeWriter w;
  w.HeaderWord(shape_header::kSize, size / 16).HeaderWord(shape_header::kHalfX, size / 16);
  w.HeaderWord(shape_header::kHalfY, size / 16).HeaderWord(shape_header::kHalfZ, size / 16);
  const ShapeWriter::Label draw = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw);
  w.Bind(draw);
  w.Op(op::dopointno).U16(0).S16(0).S16(0).S16(0);
  w.Op(op::doisphereno).U8(0).U16(0x8000).S16(size).S16(kFlareImage).U16(0).S16(0).U16(64);
  w.U16(64).S16(0).U8(0).U8(1).U16(0).U8(0).U8(0);
  w.Op(op::doretno);
  return w.Finish();
}

// The windsock: a pole and an orange cone of two faces along +z from its top.
std::vector<UByte> WindsockShape() {
  constexpr int kPoleColour = 8, kSockColour = 40;
  ShapeWriter w;
  w.HeaderWord(shape_header::kAnimType, 6).HeaderWord(shape_header::kSize, 60);
  // The half height of 40 stands for 640 units, the top of the sock's mouth.
  w.HeaderWord(shape_header::kHalfX, 10).HeaderWord(shape_header::kHalfY, 40);
  w.HeaderWord(shape_header::kHalfZ, 60);
  const ShapeWriter::Label draw = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw);
  w.Bind(draw);
  // Points 0 to 3 are the pole and 4 to 6 the sock; the polygons below name them by these
  // positions, and the count of 7 written next must match the array.
  const SWord v[][3] = {{-10, 0, 0}, {10, 0, 0},  {10, 600, 0}, {-10, 600, 0},
                        {0, 640, 0}, {0, 560, 0}, {0, 600, 300}};
  w.Op(kDoNPoints).U8(7).U16(0);
  for (const auto& p : v) w.S16(p[0]).S16(p[1]).S16(p[2]);
  w.Op(op::dosetcolour256no).U16(kPoleColour * 2).U8(0).U8(255);
  w.Op(op::dopolygonno).U8(4).U16(0).U16(1).U16(2).U16(3);
  // The same corners in reverse order give the face its other side; the sock is doubled likewise.
  w.Op(op::dopolygonno).U8(4).U16(3).U16(2).U16(1).U16(0);
  w.Op(op::dosetcolour256no).U16(kSockColour * 2).U8(0).U8(255);
  w.Op(op::dopolygonno).U8(3).U16(4).U16(5).U16(6);
  w.Op(op::dopolygonno).U8(3).U16(6).U16(5).U16(4);
  w.Op(op::doretno);
  return w.Finish();
}

// A glow of a colour: full in the middle of a cell, fading to its rim (0xRRGGBB).
uint32_t Glow(double distance, double radius, uint32_t rgb) {
  // The squared falloff makes the rim soft: at half the radius f is 0.5 and alpha 64. Beyond the
  // radius alpha is 0, though the colour bits stay set. The radius must be above zero.
  const double f = std::clamp(1.0 - distance / radius, 0.0, 1.0);
  const auto alpha = static_cast<uint32_t>(std::lround(255.0 * f * f));
  return alpha << 24 | (rgb & 0xFFFFFFu);
}

// Calls f(x, y) for each texel, row by row from y = 0, and stores what it returns as 0xAARRGGBB.
template <typename F>
std::vector<uint32_t> Argb(int w, int h, F f) {
  std::vector<uint32_t> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = f(x, y);
  }
  return out;
}

}  // namespace sample_lights

std::vector<UByte> LightShapeFile(ShapeNum shape) {
  if (builtin_shapes::IsAircraft(shape)) return sample_lights::LightedAircraft(shape);
  if (shape >= kFirstFlareShape && shape <= kLastFlareShape)
    return sample_lights::FlareShape(shape);
  if (shape == kWindsockShape) return sample_lights::WindsockShape();
  return {};
}

std::string WindsockObjectAddsPath() {
  return "ObjectAdds/windsock.txt";
}

std::string WindsockObjectAddsText() {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&buffer, &size);
  if (f == nullptr) return std::string();
  std::fputs("# Northfold: the windsock by the runway start\n", f);
  // World units are centimetres, so the sock stands 60 m east and 200 m south of the airfield's
  // own point.
  const ObjectAdd sock(static_cast<ULong>(kRafAirfieldX + kWindsockEast),
                       static_cast<ULong>(kRafAirfieldZ - 20000), 0.0f, kWindsockShape, nullptr,
                       object_adds::ORIGIN_NEW, false);
  sock.Write(f);
  // The buffer and size of open_memstream are only sure to be current after a flush or close, so
  // the stream is closed before the text is copied; the buffer is then ours to free.
  std::fclose(f);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

const std::vector<SampleTexture>& LightTextures() {
  using F = TextureForm;
  // The two FLAME entries share a name and size, which is why LightPicture gives both the same
  // picture.
  static const std::vector<SampleTexture> textures = {
      {FIL_NAV_LIGHTS, "NAVLITE", F::kDdsArgb, 2 * kNavLightCell, 4 * kNavLightCell},
      {FIL_FLARE, "FLARE", F::kDdsArgb, 64, 64},
      {FIL_FLAME_NORMAL, "FLAME", F::kDdsArgb, 256, 256},
      {FIL_FLAME, "FLAME", F::kDdsArgb, 256, 256},
  };
  return textures;
}

TexturePicture LightPicture(const SampleTexture& t) {
  TexturePicture p;
  const std::string name = t.name;
  const int w = t.width, h = t.height;
  if (name == "NAVLITE") {
    // Rows red, green, white; the lit column brighter and wider.
    p.argb = sample_lights::Argb(w, h, [](int x, int y) {
      const int row = y / kNavLightCell;
      const bool lit = x >= kNavLightCell;
      // Distances run from the cell's middle to texel centres, so the offsets go from -7.5 to 7.5.
      // A corner is about 10.6 away, outside even the lit radius of 8, and stays clear.
      const double cx = (x % kNavLightCell) + 0.5 - kNavLightCell / 2.0;
      const double cy = (y % kNavLightCell) + 0.5 - kNavLightCell / 2.0;
      // The fourth row is wholly transparent.
      if (row > 2) return 0u;
      const uint32_t rgb = row == 0 ? 0xFF2010u : row == 1 ? 0x20FF40u : 0xFFFFFFu;
      return sample_lights::Glow(std::hypot(cx, cy), lit ? 8.0 : 5.0, rgb);
    });
  } else if (name == "FLARE") {
    p.argb = sample_lights::Argb(w, h, [w, h](int x, int y) {
      return sample_lights::Glow(std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0), w / 2.0,
                                 0xFFF0C0u);
    });
  } else if (name == "FLAME") {
    // Sixteen 64 x 64 cells, four to a row: flames that flicker from cell to cell.
    p.argb = sample_lights::Argb(w, h, [](int x, int y) {
      const int cell = (y / 64) * 4 + x / 64;
      const double cx = (x % 64) + 0.5 - 32.0, cy = (y % 64) + 0.5 - 32.0;
      // The sine over cy makes the outline wavy and differs by cell. The radius stays between 14
      // and 30, below the 31.5 of the outermost texels, so no flame touches its neighbour.
      const double radius = 18.0 + 2.0 * (cell % 5) + 4.0 * std::sin(cell + cy / 8.0);
      const double heat = std::clamp(1.0 - std::hypot(cx, cy) / radius, 0.0, 1.0);
      // Green runs from 80 at the rim to at most 250 in the middle, so it fits its eight bits and
      // the flame turns from red to yellow inward.
      const auto g = static_cast<uint32_t>(80 + 170 * heat);
      return sample_lights::Glow(std::hypot(cx, cy), radius, 0xFF0000u | g << 8 | 0x20u);
    });
  } else {
    return p;
  }
  p.width = t.width;
  p.height = t.height;
  return p;
}

}  // namespace mkdata
