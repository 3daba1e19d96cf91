#include "engine3d/builtin_shape_files.h"

#include "engine3d/damage.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <cstdio>
#include <array>
#include <initializer_list>
#include <iterator>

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
constexpr int kDoNPoints = 25;         // donpointsno: n, first, n x {x, y, z}
constexpr int kDoNormal = 43;          // donormalno: n, n x vertex (face normal of the first three)
constexpr int kDoTransformLight = 46;  // dotransformlightno: shade code
constexpr int kDoDrawIPoly = 63;       // dodrawipolyno: n, n x vertex
constexpr int kDoTPoints = 86;         // dontpointsno: turning part
constexpr int kDoNiVerts = 112;        // donivertsno: n, first, n x {u, v}
constexpr int kDoHingePoints = 147;    // dohingepointsno: hinged part
constexpr int kDoPolygon = dopolygonno;

// The lit models' shade code (the renderer's shade mode 1).
constexpr int kShadeCode = 4;

using Vertex = std::array<SWord, 3>;

// A part whose vertices the stream computes each frame from an animation value, stored in
// consecutive vertices after the model's fixed ones.
struct MovingPart {
  enum class Kind { kPropeller, kLeg };
  Kind kind = Kind::kPropeller;
  UWord first = 0;
  int animOffset = 0;  // the engine word of a propeller, the gear byte of a leg
  // A propeller: the hub it turns about (shape coordinates); its points are shape coordinates.
  Vertex pivot{};
  // A leg: its points in the hinge's own frame (x along the fuselage, y up, z across, turned
  // about x), the side it folds towards (+1 towards +x) and the hinge point.
  int side = 1;
  std::vector<Vertex> points;
};

// A low-poly aircraft: its fixed vertices, its moving parts after them, its texel coordinates
// and its polygons (vertex indices), textured or plain.
struct Model {
  std::vector<Vertex> vertices;
  std::vector<MovingPart> parts;
  struct Texels {
    UWord first;
    std::vector<std::array<SWord, 2>> uv;
  };
  std::vector<Texels> texels;
  struct Polygon {
    UWord image;  // 0: plain (the current colour)
    std::vector<UWord> corners;
  };
  std::vector<Polygon> polygons;
  UWord next = 0;  // the next free vertex index

  UWord Add(double x, double y, double z) {
    // Fixed vertices come before every moving part (one donpointsno run covers them).
    vertices.push_back({static_cast<SWord>(x), static_cast<SWord>(y), static_cast<SWord>(z)});
    return next++;
  }
  MovingPart& AddPart(MovingPart::Kind kind, int animOffset) {
    MovingPart p;
    p.kind = kind;
    p.first = next;
    p.animOffset = animOffset;
    parts.push_back(p);
    return parts.back();
  }
  UWord PartPoint(MovingPart& p, double x, double y, double z) {
    p.points.push_back({static_cast<SWord>(x), static_cast<SWord>(y), static_cast<SWord>(z)});
    return next++;
  }
  void Poly(UWord image, std::initializer_list<UWord> corners) {
    polygons.push_back(Polygon{image, std::vector<UWord>(corners)});
  }
  // A thin plate (a wing, a tailplane, a fin): the renderer culls a polygon seen from behind, so
  // it gets a face each way, else it vanishes from one side.
  void Plate(UWord image, std::initializer_list<UWord> corners) {
    Poly(image, corners);
    polygons.push_back(
        Polygon{image, std::vector<UWord>(std::rbegin(corners), std::rend(corners))});
  }
};

// A ring of four vertices around the z axis at (cx, cy), z: top, right, bottom, left.
std::array<UWord, 4> Ring(Model& m, double cx, double cy, double z, double w, double h) {
  return {m.Add(cx, cy + h, z), m.Add(cx + w, cy, z), m.Add(cx, cy - h, z), m.Add(cx - w, cy, z)};
}

// The texel coordinates of a textured ring (the skin image): u round the ring, from the top (0)
// down either side to the bottom (64), so that the quads closing the ring need no seam; v the
// given place along the fuselage.
void RingTexels(Model& m, const std::array<UWord, 4>& ring, SWord v) {
  m.texels.push_back({ring[0], {{0, v}, {32, v}, {64, v}, {32, v}}});
}

// A spinner: a cone from a ring of four to its tip.
void Spinner(Model& m, double cx, double cy, double z, double r, double length) {
  const std::array<UWord, 4> ring = Ring(m, cx, cy, z, r, r);
  const UWord tip = m.Add(cx, cy, z + length);
  for (int i = 0; i < 4; ++i) m.Poly(0, {ring[i], ring[(i + 1) % 4], tip});
}

// A two-bladed propeller (two crossed blades, each a thin quad) in the plane z in front of the
// hub (cx, cy), turned by the engine word at `engineWord`.
void Propeller(Model& m, int engineWord, double cx, double cy, double z, double radius) {
  MovingPart& p = m.AddPart(MovingPart::Kind::kPropeller, engineWord);
  p.pivot = {static_cast<SWord>(cx), static_cast<SWord>(cy), static_cast<SWord>(z)};
  const double w = radius * 0.08;
  std::array<UWord, 4> upright{}, across{};
  upright = {m.PartPoint(p, cx - w, cy - radius, z), m.PartPoint(p, cx + w, cy - radius, z),
             m.PartPoint(p, cx + w, cy + radius, z), m.PartPoint(p, cx - w, cy + radius, z)};
  across = {m.PartPoint(p, cx - radius, cy - w, z), m.PartPoint(p, cx - radius, cy + w, z),
            m.PartPoint(p, cx + radius, cy + w, z), m.PartPoint(p, cx + radius, cy - w, z)};
  m.Poly(0, {upright[0], upright[1], upright[2], upright[3]});
  m.Poly(0, {across[0], across[1], across[2], across[3]});
}

// A main gear leg hinged at (x, y, z) under the wing, hanging `length` down when the gear byte
// is 0 and folded flat into the wing towards the fuselage (a quarter turn) at 255: a strut and
// a wheel.
void GearLeg(Model& m, int gearByte, double x, double y, double z, double length) {
  MovingPart& p = m.AddPart(MovingPart::Kind::kLeg, gearByte);
  p.pivot = {static_cast<SWord>(x), static_cast<SWord>(y), static_cast<SWord>(z)};
  p.side = x < 0 ? 1 : -1;  // folds inwards
  const double strut = length * 0.08, wheel = length * 0.25;
  // Hinge frame: x along the fuselage, y up, z across (turned about x).
  const UWord s0 = m.PartPoint(p, -strut, 0, 0), s1 = m.PartPoint(p, strut, 0, 0);
  const UWord s2 = m.PartPoint(p, strut, -length, 0), s3 = m.PartPoint(p, -strut, -length, 0);
  const UWord w0 = m.PartPoint(p, 0, -length + wheel, 0), w1 = m.PartPoint(p, wheel, -length, 0);
  const UWord w2 = m.PartPoint(p, 0, -length - wheel, 0), w3 = m.PartPoint(p, -wheel, -length, 0);
  m.Poly(0, {s0, s1, s2, s3});
  m.Poly(0, {w0, w1, w2, w3});
}

// The near model of an aircraft of span 2s, length 2l and height 2h (shape units); a twin has
// its spinners on engine nacelles on the wings, a single-engined aircraft on its nose.
Model NearModel(double s, double l, double h, bool twin) {
  Model m;
  const double fw = s * 0.09, fh = h * 0.45;
  const std::array<UWord, 4> nose = Ring(m, 0, 0, l * 0.75, fw, fh);
  const std::array<UWord, 4> mid = Ring(m, 0, 0, l * 0.1, fw * 1.1, fh * 1.1);
  const std::array<UWord, 4> tail = Ring(m, 0, h * 0.1, -l * 0.9, fw * 0.25, fh * 0.3);
  RingTexels(m, nose, 0);
  RingTexels(m, mid, 32);
  RingTexels(m, tail, 64);
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    m.Poly(kSkinImage, {nose[i], nose[j], mid[j], mid[i]});
    m.Poly(kSkinImage, {mid[i], mid[j], tail[j], tail[i]});
  }
  // Wings: a swept, tapered plane through the fuselage, in two halves, the textured part: the
  // roundel image spread over the span (u) and the chord (v).
  const UWord rootLead = m.Add(0, 0, l * 0.3), rootTrail = m.Add(0, 0, -l * 0.1);
  const UWord leftLead = m.Add(-s, 0, l * 0.12), leftTrail = m.Add(-s, 0, -l * 0.02);
  const UWord rightLead = m.Add(s, 0, l * 0.12), rightTrail = m.Add(s, 0, -l * 0.02);
  m.texels.push_back({rootLead, {{16, 0}, {16, 32}, {0, 0}, {0, 32}, {32, 0}, {32, 32}}});
  m.Plate(kRoundelImage, {rootLead, leftLead, leftTrail, rootTrail});
  m.Plate(kRoundelImage, {rootLead, rootTrail, rightTrail, rightLead});
  // Tailplane.
  const double ts = s * 0.35;
  const UWord tpLead = m.Add(0, h * 0.1, -l * 0.72);
  const UWord tpLeft = m.Add(-ts, h * 0.1, -l * 0.9), tpRight = m.Add(ts, h * 0.1, -l * 0.9);
  const UWord tpTrail = m.Add(0, h * 0.1, -l * 0.98);
  m.Plate(0, {tpLead, tpLeft, tpTrail, tpRight});
  // Fin.
  const UWord finFoot = m.Add(0, h * 0.2, -l * 0.7), finTop = m.Add(0, h * 1.4, -l * 0.92);
  const UWord finBack = m.Add(0, h * 0.2, -l * 0.98);
  m.Plate(0, {finFoot, finTop, finBack});
  const double legX = twin ? s * 0.35 : s * 0.2;
  const double legLength = std::min(h * 0.9, legX * 0.9);
  if (twin) {
    for (double side : {-1.0, 1.0}) {
      const double x = side * s * 0.35;
      const std::array<UWord, 4> front = Ring(m, x, 0, l * 0.45, fw * 0.6, fh * 0.6);
      const std::array<UWord, 4> back = Ring(m, x, 0, -l * 0.05, fw * 0.4, fh * 0.4);
      RingTexels(m, front, 0);
      RingTexels(m, back, 32);
      for (int i = 0; i < 4; ++i) m.Poly(kSkinImage, {front[i], front[(i + 1) % 4], back[i]});
      Spinner(m, x, 0, l * 0.45, fw * 0.5, l * 0.08);
    }
    // The nose glazing.
    const UWord glaze = m.Add(0, 0, l);
    for (int i = 0; i < 4; ++i) m.Poly(0, {nose[i], nose[(i + 1) % 4], glaze});
    // Moving parts: a propeller on each engine (the left on the first engine word) and a leg
    // under each nacelle.
    Propeller(m, kEngineWord, -s * 0.35, 0, l * 0.47, fh * 1.6);
    Propeller(m, kSecondEngineWord, s * 0.35, 0, l * 0.47, fh * 1.6);
  } else {
    Spinner(m, 0, 0, l * 0.75, fw * 0.9, l * 0.15);
    Propeller(m, kEngineWord, 0, 0, l * 0.77, fh * 2.2);
  }
  GearLeg(m, kLeftLegByte, -legX, 0, l * 0.15, legLength);
  GearLeg(m, kRightLegByte, legX, 0, l * 0.15, legLength);
  return m;
}

// The far model: a flat cross for the fuselage, one plane for the wings, the tailplane and the
// fin, each a two-faced plate.
Model FarModel(double s, double l, double h) {
  Model m;
  const UWord nose = m.Add(0, 0, l), tail = m.Add(0, 0, -l);
  const UWord top = m.Add(0, h * 0.5, 0), bottom = m.Add(0, -h * 0.5, 0);
  // The skin image along the fuselage (u) and from top to bottom (v).
  m.texels.push_back({nose, {{0, 32}, {64, 32}, {32, 0}, {32, 64}}});
  m.Plate(kSkinImage, {nose, top, tail, bottom});
  const UWord wl = m.Add(-s, 0, 0), wr = m.Add(s, 0, 0);
  const UWord wf = m.Add(0, 0, l * 0.3), wb = m.Add(0, 0, -l * 0.1);
  m.Plate(0, {wf, wl, wb, wr});
  const UWord tl = m.Add(-s * 0.35, 0, -l * 0.9), tr = m.Add(s * 0.35, 0, -l * 0.9);
  m.Plate(0, {tl, tail, tr});
  const UWord fin = m.Add(0, h * 1.4, -l * 0.92);
  const UWord finFoot = m.Add(0, 0, -l * 0.7);
  m.Plate(0, {tail, fin, finFoot});
  return m;
}

// A propeller: dontpointsno on the engine word (a speed in turns a minute against the engine
// clock), turning about the fore-and-aft axis through its hub.
void WritePropeller(ShapeWriter& w, const MovingPart& p) {
  constexpr int kWordValue = 0x8000;  // the value is the 16-bit animation word
  constexpr int kFore = 4;            // the z axis
  w.Op(kDoTPoints).U8(static_cast<int>(p.points.size())).U16(p.first | kWordValue);
  w.U16(p.animOffset).S16(p.pivot[0]).S16(p.pivot[1]).S16(p.pivot[2]).U8(kFore).U8(0);
  for (const Vertex& v : p.points) w.S16(v[0]).S16(v[1]).S16(v[2]).S16(0).S16(0).S16(0);
}

// A leg: dohingepointsno in mode 8 (the gear byte from 0 to 255 turns the leg through
// kLegFold), its frame mapped onto the shape's by a Q14 matrix: hinge x along the shape's z,
// hinge y up, hinge z across (towards the fuselage), then moved to the hinge point.
void WriteLeg(ShapeWriter& w, const MovingPart& p) {
  constexpr int kAnimationByte = 8;
  constexpr int kOne = 16384;  // 1.0 in Q14
  constexpr int kNoHotSpot = 0xFF;
  w.Op(kDoHingePoints).U8(kAnimationByte).U16(p.animOffset).U16(p.first).S16(0).S16(kLegFold);
  // x = m0 x + m3 y' + m6 z' + t0; y = m2 x + m5 y' + m8 z' + t2; z = m1 x + m4 y' + m7 z' + t1.
  const int m[9] = {0, kOne, 0, 0, 0, kOne, p.side * kOne, 0, 0};
  for (int v : m) w.S16(v);
  w.S16(p.pivot[0]).S16(p.pivot[2]).S16(p.pivot[1]);
  w.U8(kNoHotSpot).U8(static_cast<int>(p.points.size())).U8(0).U8(donopno);
  for (const Vertex& v : p.points) w.S16(v[0]).S16(v[1]).S16(v[2]).S16(0).S16(0).S16(0);
}

// The model's instructions: lighting on, its fixed vertices in runs of donpointsno, its moving
// parts, its texel coordinates, then its polygons, each after the face normal of its corners,
// a docreateipolyno before each change of image; the stream ends with doretno.
void WriteModel(ShapeWriter& w, const Model& m) {
  w.Op(kDoTransformLight).U8(kShadeCode);
  constexpr size_t kRun = 255;
  for (size_t first = 0; first < m.vertices.size(); first += kRun) {
    const size_t n = std::min(kRun, m.vertices.size() - first);
    w.Op(kDoNPoints).U8(static_cast<int>(n)).U16(static_cast<int>(first));
    for (size_t i = first; i < first + n; ++i) {
      w.S16(m.vertices[i][0]).S16(m.vertices[i][1]).S16(m.vertices[i][2]);
    }
  }
  for (const MovingPart& p : m.parts) {
    if (p.kind == MovingPart::Kind::kPropeller) {
      WritePropeller(w, p);
    } else {
      WriteLeg(w, p);
    }
  }
  for (const Model::Texels& t : m.texels) {
    w.Op(kDoNiVerts).U8(static_cast<int>(t.uv.size())).U16(t.first);
    for (const std::array<SWord, 2>& uv : t.uv) w.S16(uv[0]).S16(uv[1]);
  }
  UWord image = 0;
  for (const Model::Polygon& p : m.polygons) {
    w.Op(kDoNormal).U8(static_cast<int>(p.corners.size()));
    for (UWord c : p.corners) w.U16(c);
    if (p.image != 0 && p.image != image) {
      w.Op(docreateipolyno).U16(p.image);
      image = p.image;
    }
    w.Op(p.image != 0 ? kDoDrawIPoly : kDoPolygon).U8(static_cast<int>(p.corners.size()));
    for (UWord c : p.corners) w.U16(c);
  }
  w.Op(doretno);
}

// Palette colours of the flat shapes: shadows near black, the wreck a burnt grey, the marks a
// bright one that stands out on the map.
constexpr int kShadowColour = 0;
constexpr int kWreckColour = 8;
constexpr int kMarkColour = 15;

using Outline = std::vector<std::array<double, 2>>;

// A flat piece at height y: its outline in (x, z), with both faces, so that it shows from above
// and below.
void FlatPiece(Model& m, const Outline& outline, double y) {
  std::vector<UWord> corners;
  for (const auto& p : outline) corners.push_back(m.Add(p[0], y, p[1]));
  m.polygons.push_back(Model::Polygon{0, corners});
  m.polygons.push_back(Model::Polygon{0, std::vector<UWord>(corners.rbegin(), corners.rend())});
}

// Flat pieces in one palette colour. dosetcolour256no takes twice the index and two state bytes:
// without them the interpreter would take the next instruction (the lighting) as its operands.
void WriteFlatModel(ShapeWriter& w, int colour, const Model& m) {
  w.Op(dosetcolour256no).U16(colour * 2).U8(0).U8(255);
  WriteModel(w, m);
}

// A regular outline of n corners of radius r, the first on +z.
Outline Regular(int n, double r) {
  Outline out;
  for (int i = 0; i < n; ++i) {
    const double a = 6.283185307179586 * i / n;
    out.push_back({r * std::sin(a), r * std::cos(a)});
  }
  return out;
}

// An aircraft's shadow: its fuselage and its wings as flat outlines of its span and length.
Model ShadowModel(double s, double l) {
  Model m;
  const double fw = s * 0.09;
  FlatPiece(m, {{0, l}, {fw, 0}, {0, -l}, {-fw, 0}}, 0);
  FlatPiece(m, {{0, l * 0.3}, {s, l * 0.12}, {s, -l * 0.02}, {0, -l * 0.1}}, 1);
  FlatPiece(m, {{0, l * 0.3}, {0, -l * 0.1}, {-s, -l * 0.02}, {-s, l * 0.12}}, 1);
  FlatPiece(m, {{0, -l * 0.72}, {s * 0.35, -l * 0.9}, {0, -l * 0.98}, {-s * 0.35, -l * 0.9}}, 1);
  return m;
}

// The wreck: a flat heap with two broken plates standing up out of it.
Model WreckModel(double x, double z, double y) {
  Model m;
  FlatPiece(m, Regular(6, std::min(x, z)), 0);
  const UWord a = m.Add(-x, 0, z * 0.2), b = m.Add(x * 0.6, 0, -z * 0.3);
  const UWord c = m.Add(x * 0.2, y, 0), d = m.Add(0, 0, -z), e = m.Add(0, 0, z * 0.8);
  const UWord f = m.Add(x * 0.1, y * 0.7, -z * 0.2);
  m.Poly(0, {a, b, c});
  m.Poly(0, {c, b, a});
  m.Poly(0, {d, e, f});
  m.Poly(0, {f, e, d});
  return m;
}

// The map marks and the other small symbols, r their half size.
Model SymbolModel(ShapeNum shape, double r) {
  Model m;
  const double t = r * 0.25;
  switch (shape) {
    case 167:
    case builtin_shapes::SESSION_MARKER_SHAPE:
      FlatPiece(m, Regular(3, r), 0);
      break;
    case 179:
      FlatPiece(m, {{-r, r}, {r, r}, {r, -r}, {-r, -r}}, 0);
      break;
    case 186:
      FlatPiece(m, {{-t, r}, {t, r}, {t, -r}, {-t, -r}}, 0);
      FlatPiece(m, {{-r, t}, {r, t}, {r, -t}, {-r, -t}}, 1);
      break;
    case builtin_shapes::SHADOW_BLOB_SHAPE:
      FlatPiece(m, Regular(8, r), 0);
      break;
    default:  // 181 and 185: a diamond
      FlatPiece(m, Regular(4, r), 0);
      break;
  }
  return m;
}

bool IsSymbol(ShapeNum shape) {
  for (ShapeNum mark : builtin_shapes::MAP_MARK_SHAPES) {
    if (mark == shape) return true;
  }
  return shape == builtin_shapes::SHADOW_BLOB_SHAPE ||
         shape == builtin_shapes::LANDSCAPE_MARK_SHAPE ||
         shape == builtin_shapes::SESSION_MARKER_SHAPE;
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

// The aircraft's damage-and-collision stream: one branch for each part box, naming the part's
// damage byte. A hit on the part sets its byte; the first damage and a byte past half way queue
// the radio reactions of a hit and a hard hit; an outer wing that is destroyed comes away.
constexpr UByte kPartRating = 200;
constexpr UByte kDetachOnDestroy = 0x02;
constexpr UWord kReactionEffect = 4;
// A part inside the airframe: its byte, then centre and half extents in 1/16ths of the
// header's half extents.
struct InnerPart {
  UWord part;
  SLong cx, cy, cz, hx, hy, hz;
};

void WriteAircraftDamage(ShapeWriter& w, const ShapeHeader& h) {
  const ShapeWriter::Label stream = w.NewLabel();
  w.HeaderOffset(shape_header::kDamageStream, stream);
  w.Bind(stream);
  CollisionBox boxes[damage::AIRCRAFT_PART_BOXES];
  const SLong n = damage::AircraftPartBoxes(h, boxes, damage::AIRCRAFT_PART_BOXES);
  for (SLong i = 0; i < n; ++i) {
    const CollisionBox& b = boxes[i];
    const auto part = static_cast<UWord>(b.damageByte);
    const bool outerWing =
        part == aircraft_anim::LEFTWINGOUT || part == aircraft_anim::RIGHTWINGOUT;
    w.Op(docollisionno).U8(0).U16(part);
    w.S16(b.centre.X).S16(b.centre.Y).S16(b.centre.Z);
    w.S16(b.halfX).S16(b.halfY).S16(b.halfZ).U16(1).S16(0);
    const ULong ratings = kPartRating * 0x01010101u;
    w.Op(dodamageno).U8(0).U16(part).U8(outerWing ? kDetachOnDestroy : 0).U8(0);
    w.U16(static_cast<int>(ratings & 0xFFFF)).U16(static_cast<int>(ratings >> 16));
    // Reactions: the first damage (kind 1), past half way (kind 2).
    w.Op(doeffectno).U8(1).U16(part).U16(kReactionEffect).U16(1).U16(0);
    w.Op(doeffectno).U8(128).U16(part).U16(kReactionEffect).U16(2).U16(0);
    w.Op(doretno);
  }
  // The parts no hit box stands for (the flight model, landings and fires damage them): their
  // own branches, after the boxes so that the boxes keep their element numbers.
  const SLong hx = SLong{h.halfX} * 16, hy = SLong{h.halfY} * 16, hz = SLong{h.halfZ} * 16;
  const bool twin = h.halfX >= 70;
  const InnerPart inner[] = {
      {aircraft_anim::ENGINERIGHT, twin ? 6 : 0, 0, twin ? 2 : 13, 2, 3, 3},
      {aircraft_anim::LEFTWHEEL, -4, -8, 3, 1, 2, 1},
      {aircraft_anim::RIGHTWHEEL, 4, -8, 3, 1, 2, 1},
      {aircraft_anim::FUELTANK, 0, 0, 4, 2, 3, 2},
  };
  for (const InnerPart& p : inner) {
    w.Op(docollisionno).U8(0).U16(p.part);
    w.S16(p.cx * hx / 16).S16(p.cy * hy / 16).S16(p.cz * hz / 16);
    w.S16(p.hx * hx / 16).S16(p.hy * hy / 16).S16(p.hz * hz / 16).U16(1).S16(0);
    const ULong ratings = kPartRating * 0x01010101u;
    w.Op(dodamageno).U8(0).U16(p.part).U8(0).U8(0);
    w.U16(static_cast<int>(ratings & 0xFFFF)).U16(static_cast<int>(ratings >> 16));
    w.Op(doretno);
  }
  w.Op(doendno);
}

}  // namespace

std::vector<ShapeNum> Numbers() {
  return builtin_shapes::Numbers();
}

std::vector<UByte> ShapeFile(ShapeNum shape) {
  return ShapeFile(shape, AircraftExtras{});
}

std::vector<UByte> ShapeFile(ShapeNum shape, const AircraftExtras& extras) {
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
    if (extras.draw) extras.draw(w, shape);
    const ShapeWriter::Label near = w.NewLabel(), far = w.NewLabel();
    w.Op(drawbetween).Offset(near).S32(0).S32(kNearLevelEnd);
    w.Op(drawbetween).Offset(far).S32(kNearLevelEnd).S32(0x7FFFFFFF);
    w.Op(doretno);
    w.Bind(near);
    WriteModel(w, NearModel(s, l, height, twin));
    w.Bind(far);
    WriteModel(w, FarModel(s, l, height));
  } else if (builtin_shapes::AircraftOfShadow(shape) != 0) {
    WriteFlatModel(w, kShadowColour, ShadowModel(h.halfX * 16.0, h.halfZ * 16.0));
  } else if (shape == builtin_shapes::WRECK_SHAPE) {
    WriteFlatModel(w, kWreckColour, WreckModel(h.halfX * 16.0, h.halfZ * 16.0, h.halfY * 16.0));
  } else if (IsSymbol(shape)) {
    WriteFlatModel(w, shape == builtin_shapes::SHADOW_BLOB_SHAPE ? kShadowColour : kMarkColour,
                   SymbolModel(shape, h.halfX * 16.0));
  } else if (shape == ShapeTable::kEmptyShape) {
    w.Op(doretno);
  } else {
    // A marker point at the shape's origin.
    w.Op(dopointno).U16(0).S16(0).S16(0).S16(0).Op(doretno);
  }
  if (builtin_shapes::IsAircraft(shape)) WriteAircraftDamage(w, h);
  if (!h.launchers.empty()) {
    const ShapeWriter::Label list = w.NewLabel();
    w.HeaderOffset(shape_header::kLauncherList, list);
    w.Bind(list);
    for (const ShapeLauncher& l : h.launchers) WriteLauncher(w, l);
    w.Op(doretno);
  }
  if (builtin_shapes::IsAircraft(shape) && extras.tables) extras.tables(w, shape);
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
