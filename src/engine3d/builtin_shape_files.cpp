#include "engine3d/builtin_shape_files.h"

#include <algorithm>
#include <string>
#include <cstdio>
#include <array>
#include <initializer_list>

#include "core/dir_table.h"
#include "core/file_num.h"
#include "engine3d/builtin_group_shapes.h"
#include "engine3d/builtin_shapes.h"
#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "engine3d/shape_writer.h"
#include "world/shape_header.h"

namespace builtin_shape_files {

namespace {

using namespace shape_code;

// Opcodes the models use besides those the control code names.
constexpr int kDoNPoints = 25;    // donpointsno: n, first, n x {x, y, z}
constexpr int kDoDrawIPoly = 63;  // dodrawipolyno: n, n x vertex
constexpr int kDoPolygon = dopolygonno;

using Vertex = std::array<SWord, 3>;

// A low-poly aircraft: its vertices and its polygons (vertex indices), textured or plain.
struct Model {
  std::vector<Vertex> vertices;
  struct Polygon {
    UWord image;  // 0: plain (the current colour)
    std::vector<UWord> corners;
  };
  std::vector<Polygon> polygons;

  UWord Add(double x, double y, double z) {
    vertices.push_back({static_cast<SWord>(x), static_cast<SWord>(y), static_cast<SWord>(z)});
    return static_cast<UWord>(vertices.size() - 1);
  }
  void Poly(UWord image, std::initializer_list<UWord> corners) {
    polygons.push_back(Polygon{image, std::vector<UWord>(corners)});
  }
};

// A ring of four vertices around the z axis at (cx, cy), z: top, right, bottom, left.
std::array<UWord, 4> Ring(Model& m, double cx, double cy, double z, double w, double h) {
  return {m.Add(cx, cy + h, z), m.Add(cx + w, cy, z), m.Add(cx, cy - h, z), m.Add(cx - w, cy, z)};
}

// A spinner: a cone from a ring of four to its tip.
void Spinner(Model& m, double cx, double cy, double z, double r, double length) {
  const std::array<UWord, 4> ring = Ring(m, cx, cy, z, r, r);
  const UWord tip = m.Add(cx, cy, z + length);
  for (int i = 0; i < 4; ++i) m.Poly(0, {ring[i], ring[(i + 1) % 4], tip});
}

// The near model of an aircraft of span 2s, length 2l and height 2h (shape units); a twin has
// its spinners on engine nacelles on the wings, a single-engined aircraft on its nose.
Model NearModel(double s, double l, double h, bool twin) {
  Model m;
  const double fw = s * 0.09, fh = h * 0.45;
  const std::array<UWord, 4> nose = Ring(m, 0, 0, l * 0.75, fw, fh);
  const std::array<UWord, 4> mid = Ring(m, 0, 0, l * 0.1, fw * 1.1, fh * 1.1);
  const std::array<UWord, 4> tail = Ring(m, 0, h * 0.1, -l * 0.9, fw * 0.25, fh * 0.3);
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    m.Poly(kSkinImage, {nose[i], nose[j], mid[j], mid[i]});
    m.Poly(kSkinImage, {mid[i], mid[j], tail[j], tail[i]});
  }
  // Wings: a swept, tapered plane through the fuselage, in two halves.
  const UWord rootLead = m.Add(0, 0, l * 0.3), rootTrail = m.Add(0, 0, -l * 0.1);
  const UWord leftLead = m.Add(-s, 0, l * 0.12), leftTrail = m.Add(-s, 0, -l * 0.02);
  const UWord rightLead = m.Add(s, 0, l * 0.12), rightTrail = m.Add(s, 0, -l * 0.02);
  m.Poly(kRoundelImage, {rootLead, leftLead, leftTrail, rootTrail});
  m.Poly(kRoundelImage, {rootLead, rootTrail, rightTrail, rightLead});
  // Tailplane.
  const double ts = s * 0.35;
  const UWord tpLead = m.Add(0, h * 0.1, -l * 0.72);
  const UWord tpLeft = m.Add(-ts, h * 0.1, -l * 0.9), tpRight = m.Add(ts, h * 0.1, -l * 0.9);
  const UWord tpTrail = m.Add(0, h * 0.1, -l * 0.98);
  m.Poly(0, {tpLead, tpLeft, tpTrail, tpRight});
  // Fin.
  const UWord finFoot = m.Add(0, h * 0.2, -l * 0.7), finTop = m.Add(0, h * 1.4, -l * 0.92);
  const UWord finBack = m.Add(0, h * 0.2, -l * 0.98);
  m.Poly(0, {finFoot, finTop, finBack});
  if (twin) {
    for (double side : {-1.0, 1.0}) {
      const double x = side * s * 0.35;
      const std::array<UWord, 4> front = Ring(m, x, 0, l * 0.45, fw * 0.6, fh * 0.6);
      const std::array<UWord, 4> back = Ring(m, x, 0, -l * 0.05, fw * 0.4, fh * 0.4);
      for (int i = 0; i < 4; ++i) m.Poly(kSkinImage, {front[i], front[(i + 1) % 4], back[i]});
      Spinner(m, x, 0, l * 0.45, fw * 0.5, l * 0.08);
    }
    // The nose glazing.
    const UWord glaze = m.Add(0, 0, l);
    for (int i = 0; i < 4; ++i) m.Poly(0, {nose[i], nose[(i + 1) % 4], glaze});
  } else {
    Spinner(m, 0, 0, l * 0.75, fw * 0.9, l * 0.15);
  }
  return m;
}

// The far model: a flat cross for the fuselage, one plane for the wings, the tailplane and the
// fin.
Model FarModel(double s, double l, double h) {
  Model m;
  const UWord nose = m.Add(0, 0, l), tail = m.Add(0, 0, -l);
  const UWord top = m.Add(0, h * 0.5, 0), bottom = m.Add(0, -h * 0.5, 0);
  m.Poly(kSkinImage, {nose, top, tail, bottom});
  const UWord wl = m.Add(-s, 0, 0), wr = m.Add(s, 0, 0);
  const UWord wf = m.Add(0, 0, l * 0.3), wb = m.Add(0, 0, -l * 0.1);
  m.Poly(0, {wf, wl, wb, wr});
  const UWord tl = m.Add(-s * 0.35, 0, -l * 0.9), tr = m.Add(s * 0.35, 0, -l * 0.9);
  m.Poly(0, {tl, tail, tr});
  const UWord fin = m.Add(0, h * 1.4, -l * 0.92);
  m.Poly(0, {tail, fin, m.Add(0, 0, -l * 0.7)});
  return m;
}

// The model's instructions: its vertices in runs of donpointsno, then its polygons, a
// docreateipolyno before each change of image; the stream ends with doretno.
void WriteModel(ShapeWriter& w, const Model& m) {
  constexpr size_t kRun = 255;
  for (size_t first = 0; first < m.vertices.size(); first += kRun) {
    const size_t n = std::min(kRun, m.vertices.size() - first);
    w.Op(kDoNPoints).U8(static_cast<int>(n)).U16(static_cast<int>(first));
    for (size_t i = first; i < first + n; ++i) {
      w.S16(m.vertices[i][0]).S16(m.vertices[i][1]).S16(m.vertices[i][2]);
    }
  }
  UWord image = 0;
  for (const Model::Polygon& p : m.polygons) {
    if (p.image != 0 && p.image != image) {
      w.Op(docreateipolyno).U16(p.image);
      image = p.image;
    }
    w.Op(p.image != 0 ? kDoDrawIPoly : kDoPolygon).U8(static_cast<int>(p.corners.size()));
    for (UWord c : p.corners) w.U16(c);
  }
  w.Op(doretno);
}

void WriteLauncher(ShapeWriter& w, const ShapeLauncher& l) {
  w.Op(dolauncherno).U8(l.LauncherType).S16(l.x).S16(l.y).S16(l.z);
  w.U8(l.trailRule).U8(l.damageThreshold).U16(l.damageByte).U8(l.barrels).U8(l.fuelTank);
  w.S16(l.pivotX).S16(l.pivotY).S16(l.pivotZ);
}

void WriteHeaderFields(ShapeWriter& w, const ShapeHeader& h) {
  using namespace shape_header;
  w.HeaderWord(kFirstWord, h.firstWord).HeaderByte(kKind, h.kind).HeaderWord(kSize, h.size);
  w.HeaderWord(kAnimType, static_cast<UWord>(h.AnimType));
  w.HeaderWord(kHalfX, h.halfX).HeaderWord(kHalfY, h.halfY).HeaderWord(kHalfZ, h.halfZ);
  w.HeaderWord(kDeathWord, h.deathWord).HeaderWord(kDamageBytes, h.damageBytes);
  w.HeaderByte(kCollisionSubType, h.collisionSubType).HeaderByte(kCollisionType, h.collisionType);
}

// A group's member entries: dogroupno with the member's shape, offset and heading, drawn at any
// distance.
void WriteMembers(ShapeWriter& w, ShapeNum shape, const ShapeHeader& h) {
  size_t count = 0;
  const builtin_shapes::GroupMemberEntry* members = builtin_shapes::GroupMembers(shape, count);
  for (size_t i = 0; i < count; ++i) {
    const builtin_shapes::GroupMemberEntry& e = members[i];
    w.Op(dogroupno).U8(0).U16(e.shape).S32(e.x).S16(e.y).S32(e.z).U16(e.heading).U16(0);
    w.U8(0).U8(0).U8(0).S32(0).S32(0x7FFFFFFF);
  }
  // Element records are whole dogroupno entries already.
  if (!h.elementRecords.empty()) w.Bytes(h.elementRecords);
  w.Op(doretno);
}

}  // namespace

std::vector<ShapeNum> Numbers() {
  return builtin_shapes::Numbers();
}

std::vector<UByte> ShapeFile(ShapeNum shape) {
  if (std::vector<UByte> group = builtin_group_shapes::ShapeFile(shape); !group.empty())
    return group;
  if (!builtin_shapes::Has(shape)) return {};
  const ShapeHeader& h = *builtin_shapes::GetShapeData(shape);
  ShapeWriter w;
  WriteHeaderFields(w, h);
  const ShapeWriter::Label draw = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw);
  w.Bind(draw);
  if (h.IsGroup()) {
    WriteMembers(w, shape, h);
  } else if (builtin_shapes::IsAircraft(shape)) {
    const double s = h.halfX * 16.0, l = h.halfZ * 16.0, height = h.halfY * 16.0;
    const bool twin = h.halfX >= 70;
    const ShapeWriter::Label near = w.NewLabel(), far = w.NewLabel();
    w.Op(drawbetween).Offset(near).S32(0).S32(kNearLevelEnd);
    w.Op(drawbetween).Offset(far).S32(kNearLevelEnd).S32(0x7FFFFFFF);
    w.Op(doretno);
    w.Bind(near);
    WriteModel(w, NearModel(s, l, height, twin));
    w.Bind(far);
    WriteModel(w, FarModel(s, l, height));
  } else if (shape == ShapeTable::kEmptyShape) {
    w.Op(doretno);
  } else {
    // A marker point at the shape's origin.
    w.Op(dopointno).U16(0).S16(0).S16(0).S16(0).Op(doretno);
  }
  if (!h.launchers.empty()) {
    const ShapeWriter::Label list = w.NewLabel();
    w.HeaderOffset(shape_header::kLauncherList, list);
    w.Bind(list);
    for (const ShapeLauncher& l : h.launchers) WriteLauncher(w, l);
    w.Op(doretno);
  }
  return w.Finish();
}

std::vector<UByte> PlainShapeFile() {
  ShapeWriter w;
  const ShapeWriter::Label draw = w.NewLabel();
  w.HeaderOffset(shape_header::kDrawStream, draw);
  w.Bind(draw).Op(dopointno).U16(0).S16(0).S16(0).S16(0).Op(doretno);
  return w.Finish();
}

std::string ShapeFolder(UByte dir) {
  char name[16];
  std::snprintf(name, sizeof name, "shape%02x", dir);
  return name;
}

std::string ShapeFileName(UByte index) {
  char name[16];
  std::snprintf(name, sizeof name, "S%03d.SHP", index);
  return name;
}

std::string ShapePath(ShapeNum shape) {
  const FileNum file = ShapeTable::ShapeFile(shape);
  return ShapeFolder(filenum::DirOf(file)) + "/" + ShapeFileName(filenum::IndexOf(file));
}

std::vector<std::string> ShapeDirList() {
  std::vector<std::string> names{"DIR.DIR"};
  for (int i = 1; i < 256; ++i) names.push_back(ShapeFileName(static_cast<UByte>(i)));
  return names;
}

std::vector<TreeFile> BuiltinShapeTree() {
  std::vector<TreeFile> files;
  auto text = [](const std::string& t) { return std::vector<UByte>(t.begin(), t.end()); };
  std::string roots;
  for (UByte dir : kShapeDirs) roots += MakeRootsLine(dir, 0, ShapeFolder(dir));
  files.push_back({"ROOTS.DIR", text(roots)});
  files.push_back({"DIR.DIR", MakeBinaryDirList({"DIR.DIR", "ROOTS.DIR"})});
  for (UByte dir : kShapeDirs) {
    files.push_back({ShapeFolder(dir) + "/DIR.DIR", MakeBinaryDirList(ShapeDirList())});
  }
  for (ShapeNum shape : Numbers()) files.push_back({ShapePath(shape), ShapeFile(shape)});
  return files;
}

}  // namespace builtin_shape_files
