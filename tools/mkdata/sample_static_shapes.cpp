/*
 * Builds one sample shape whose drawing stream holds a marker triangle and whose tail is a static
 * model of five textured panels, one of them animated. Model fills the source structure through
 * Panel, StaticSampleShapeFile writes it after the stream, and StaticSampleChainText writes the
 * matching chain text. The texture lookup is shared, so model and chain text name the same opaque
 * texture.
 */
#include "sample_static_shapes.h"

#include <cmath>

#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "engine3d/shape_writer.h"
#include "render/chain_records.h"
#include "render/model_geometry.h"
#include "render/static_shape_records.h"
#include "sample_textures.h"

namespace mkdata {
namespace {

using namespace shape_code;

constexpr int kStaticDoNPoints = 25;     // donpointsno: n, first, n x {x, y, z}
constexpr int kStaticMarkerColour = 30;  // the colour whose triangle draws the sub-meshes

// The first sample texture of a form (its file number), or 0xFFFF.
uint16_t TextureOfForm(TextureForm form) {
  // The first match wins, so the order of SampleTextures decides which file the panels use.
  for (const SampleTexture& t : SampleTextures()) {
    if (t.form == form) return static_cast<uint16_t>(t.file);
  }
  return 0xFFFF;
}

// A square panel in the x-y plane at depth z, facing -z.
void Panel(StaticObjectSource& src, float x, float y, float z, float size, uint16_t texture,
           bool goOn) {
  // Triangle indices count from the vertices already in the source, so each panel refers to its
  // own four corners.
  const uint16_t base = static_cast<uint16_t>(src.vertices.size());
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : corners) {
    SourceVertex v;
    v.x = x + c[0] * size;
    v.y = y + c[1] * size;
    v.z = z;
    v.nz = -1.0f;
    v.u = c[0];
    // Flipped, so that the picture's v = 0 edge lies at the panel's larger y.
    v.v = 1.0f - c[1];
    src.vertices.push_back(v);
  }
  StaticBlockSource b;
  b.texture = texture;
  b.goOn = goOn ? 1 : 0;
  b.triangles = {{base, uint16_t(base + 2), uint16_t(base + 1)},
                 {base, uint16_t(base + 3), uint16_t(base + 2)}};
  src.blocks.push_back(b);
}

StaticObjectSource Model() {
  const uint16_t opaque = TextureOfForm(TextureForm::kDdsR5G6B5);
  const uint16_t tested = TextureOfForm(TextureForm::kDdsDxt1);
  const uint16_t translucent = TextureOfForm(TextureForm::kDdsArgb);
  StaticObjectSource src;
  // The order of these calls sets the block numbers from 0 upwards. The fin below refers to the
  // fifth panel as mesh 4, and only that last panel has goOn cleared.
  Panel(src, -200, 0, 0, 150, opaque, true);
  Panel(src, -50, 0, 0, 150, tested, true);
  Panel(src, 100, 0, -10, 150, translucent, true);
  Panel(src, -200, 150, 0, 150, opaque, true);
  Panel(src, -50, 150, 0, 150, opaque, false);
  // The fin (mesh 4) turns about y with the rudder: -30 to +30 degrees.
  AnimBlockSource fin;
  fin.mesh = 4;
  fin.animId = 110;
  for (int k = 0; k < 3; ++k) {
    const double a = (k - 1) * 30.0 * 3.14159265358979 / 180.0;
    AnimKeySource key;
    // The keys 0, 127.5 and 255 stand for -30, 0 and +30 degrees.
    key.value = static_cast<float>(k * 127.5);
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    // Four rows of three: a rotation about y, then zeros. At the middle key c is 1 and s is 0,
    // which leaves the identity.
    const float rows[12] = {c, 0, -s, 0, 1, 0, s, 0, c, 0, 0, 0};
    for (int i = 0; i < 12; ++i) key.rows[i] = rows[i];
    fin.keys.push_back(key);
  }
  src.anims.push_back(fin);
  return src;
}

}  // namespace

std::vector<UByte> StaticSampleShapeFile(int shape) {
  // Any other shape number gives an empty file.
  if (shape != kSampleStaticShape) return {};
  ShapeWriter w;
  const ShapeWriter::Label draw = w.NewLabel();
  // The header refers to the drawing stream through a label that is bound only afterwards, just
  // before the first instruction.
  w.HeaderOffset(shape_header::kDrawStream, draw)
      .HeaderWord(shape_header::kSize, 26)
      .HeaderWord(shape_header::kHalfX, 25)
      .HeaderWord(shape_header::kHalfY, 25)
      .HeaderWord(shape_header::kHalfZ, 2);
  w.Bind(draw);
  // The marker triangle: x 1, z 2 at every corner, the first sub-mesh (0) in the second y.
  w.Op(dosetcolour256no).U16(kStaticMarkerColour * 2).U8(0).U8(255);
  w.Op(kStaticDoNPoints).U8(3).U16(0);
  // All three points coincide, so the triangle covers no area; its coordinates serve as data.
  for (int i = 0; i < 3; ++i) w.S16(1).S16(0).S16(2);
  w.Op(dopolygonno).U8(3).U16(0).U16(1).U16(2);
  w.Op(doretno);
  const std::vector<uint8_t> model = WriteStaticObject(Model(), 2, true, true);
  return w.Finish(std::vector<UByte>(model.begin(), model.end()));
}

std::string StaticSampleChainPath() {
  return "Preload/VBIBModelChains/" + std::to_string(kSampleStaticShape) + ".txt";
}

std::string StaticSampleChainText() {
  StaticShapeRecord record;
  ChainRecord* chain = FindOrAddChainRecord(&record, TextureOfForm(TextureForm::kDdsR5G6B5));
  // In Model the opaque texture is on panels 0, 3 and 4; panel 4 is the animated fin and is not in
  // this line. Reordering the panels means revisiting these numbers.
  ParseChainLine(chain, "0, 3", "", 0);
  return WriteChainLines(record);
}

}  // namespace mkdata
