#include "sample_test_shapes.h"

#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "engine3d/shape_writer.h"

namespace mkdata {
namespace {

using namespace shape_code;

constexpr int kDoNPoints = 25;  // donpointsno: n, first, n x {x, y, z}
// A grid of vertices in a vertical plane: the polygons are cut from its squares.
constexpr int kGridSide = 16;
constexpr int kGridStep = 40;
constexpr int kColour = 12;

struct Counts {
  int triangles;
  int polygons;
};
constexpr Counts kCounts[kSpeedTestShapes] = {{4, 4}, {776, 347}, {3104, 1368}, {9312, 6676}};

int Vertex(int column, int row) {
  return row * kGridSide + column;
}

// One polygon of n corners (3 to 5) on the square at index i of the grid: a triangle, the
// square, or the square widened by the next one's far corner.
void Polygon(ShapeWriter& w, int i, int n) {
  const int squares = kGridSide - 2;
  const int c = i % squares, r = (i / squares) % (kGridSide - 1);
  int corners[5] = {Vertex(c, r), Vertex(c + 1, r), Vertex(c + 1, r + 1), Vertex(c, r + 1), 0};
  if (n == 3) corners[2] = Vertex(c, r + 1);
  if (n == 5) {
    corners[1] = Vertex(c + 1, r);
    corners[2] = Vertex(c + 2, r);
    corners[3] = Vertex(c + 2, r + 1);
    corners[4] = Vertex(c, r + 1);
  }
  w.Op(dopolygonno).U8(n);
  for (int k = 0; k < n; ++k) w.U16(corners[k]);
}

}  // namespace

std::vector<UByte> SpeedTestShapeFile(int shape) {
  const int index = shape - kFirstSpeedTestShape;
  if (index < 0 || index >= kSpeedTestShapes) return {};
  const Counts& counts = kCounts[index];
  const int half = kGridSide * kGridStep / 2;
  ShapeWriter w;
  const ShapeWriter::Label draw = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw)
      .HeaderWord(shape_header::kSize, static_cast<UWord>(half / 16 + 1))
      .HeaderWord(shape_header::kHalfX, static_cast<UWord>(half / 16))
      .HeaderWord(shape_header::kHalfY, static_cast<UWord>(half / 16))
      .HeaderWord(shape_header::kHalfZ, 1);
  w.Bind(draw);
  w.Op(dosetcolour256no).U16(kColour * 2).U8(0).U8(255);
  constexpr int kVertices = kGridSide * kGridSide;
  w.Op(kDoNPoints).U8(kVertices - 1).U16(0);
  for (int v = 0; v < kVertices - 1; ++v) {
    w.S16((v % kGridSide) * kGridStep - half).S16((v / kGridSide) * kGridStep).S16(0);
  }
  w.Op(kDoNPoints).U8(1).U16(kVertices - 1);
  w.S16((kGridSide - 1) * kGridStep - half).S16((kGridSide - 1) * kGridStep).S16(0);
  // As many polygons as the table says, each of as few corners as the triangles allow: the
  // first ones take one triangle more than the rest.
  const int base = counts.triangles / counts.polygons;
  const int extra = counts.triangles % counts.polygons;
  for (int i = 0; i < counts.polygons; ++i) Polygon(w, i, base + 2 + (i < extra ? 1 : 0));
  w.Op(doretno);
  return w.Finish();
}

}  // namespace mkdata
