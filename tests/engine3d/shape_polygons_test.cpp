// Polygon, line and point instructions, as streams written by the shape writer, fixed up by the
// shape table and drawn into a recording 3D library: the primitives and their materials, the
// marker triangle's sub-mesh runs and the gunsight, fans and strips with the material cache,
// the mirror polygon and points.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "core/debug_phrases.h"
#include "core/settings_file.h"
#include "engine3d/shape_stream_fixture.h"
#include "render/image_files.h"
#include "render/image_map_table.h"
#include "render/image_name_tables.h"
#include "render/texture_info_table.h"
#include "support/temp_folder.h"
#include "world/campaign_hooks.h"
#include "world/world_hooks.h"

namespace {

namespace op = shape_code;
using Kind = RecordingLib3D::Kind;

// Vertices 0 to kGrid - 1 are placed at the start of every stream.
constexpr int kGrid = 50;

constexpr UWord kImageMapBase = 0x9700;  // directory 0's files
constexpr int kTextures = 4;

// The recording library, also noting the shade mode each polygon was opened in, the v texel
// coordinates a polygon was closed with and the enabled flag of points.
class ProbeLib : public RecordingLib3D {
 public:
  SLong shade = 5;
  std::vector<SLong> shadeSets;        // every mode asked for, in order
  std::vector<SLong> shadeAtPoly;      // the mode when each polygon opened
  std::vector<std::vector<SLong>> vs;  // v of each closed polygon's vertices
  std::vector<SLong> pointEnabled;

  // Forgets every call and the scripted sub-meshes (a case of a table starts again).
  void Clear() {
    calls.clear();
    subMeshes.clear();
    staticDraws.clear();
    shade = 5;
    shadeSets.clear();
    shadeAtPoly.clear();
    vs.clear();
    pointEnabled.clear();
    open_ = nullptr;
  }

  SLong SetShadeMode(SLong* mode) override {
    shadeSets.push_back(*mode);
    std::swap(shade, *mode);
    return 0;
  }
  PolyVertex* BeginPoly(const Material* material, const SLong* count) override {
    shadeAtPoly.push_back(shade);
    open_ = RecordingLib3D::BeginPoly(material, count);
    openCount_ = *count;
    return open_;
  }
  SLong EndPoly() override {
    std::vector<SLong> v;
    for (SLong i = 0; open_ != nullptr && i < openCount_; ++i) v.push_back(open_[i].v);
    vs.push_back(v);
    open_ = nullptr;
    return RecordingLib3D::EndPoly();
  }
  SLong DrawPoint(const Material* material, const PolyVertex* vertex, SLong keep) override {
    pointEnabled.push_back(keep);
    return RecordingLib3D::DrawPoint(material, vertex, keep);
  }

 private:
  PolyVertex* open_ = nullptr;
  SLong openCount_ = 0;
};

// The game settings that the mirror polygon reads.
ULong g_graphicsOptions = 0;

class PolygonTest : public ShapeStreamTest {
 protected:
  void SetUp() override {
    ShapeStreamTest::SetUp();
    Image_Map_Table.ResetForTests();
    g_textureInfo.re_init(false, true);
    ResetImageNameTablesForTests();
    debug_phrases::ResetForTests();
    r.lib = &probe;
    g_graphicsOptions = 0;
    CampaignHooks hooks;
    hooks.gameSettings = [] {
      GameSettingsWords words;
      words.graphicsOptions = g_graphicsOptions;
      return words;
    };
    SetCampaignHooks(hooks);
  }

  void TearDown() override {
    world_hooks::ResetForTests();
    Image_Map_Table.ResetForTests();
    g_textureInfo.re_init(false, true);
    ResetImageNameTablesForTests();
    debug_phrases::ResetForTests();
    ShapeStreamTest::TearDown();
  }

  // Positions no instruction can give (int16 coordinates): written into the array directly.
  void SetVertex(int i, float x, float y, float z) {
    vertices[i].x = x;
    vertices[i].y = y;
    vertices[i].z = z;
  }

  // Vertices by donpointsno: n positions of consecutive vertices from `first`.
  static void Points(ShapeWriter& w, int first, std::initializer_list<std::array<int, 3>> points) {
    w.Op(op::donpointsno).U8(static_cast<int>(points.size())).U16(first);
    for (const std::array<int, 3>& p : points) w.S16(p[0]).S16(p[1]).S16(p[2]);
  }

  // A tree with shape 1 (the stream that `build` writes after StartDrawing, then doretno) and
  // kTextures image maps in directory 0 (image numbers 0 to kTextures - 1). The stream starts by
  // placing vertex i (0 to kGrid - 1) at x = i (so a recorded polygon names its vertices),
  // y = 10 i, z = 0.
  void Build(const std::function<void(ShapeWriter&)>& build) {
    ShapeWriter w;
    StartDrawing(w);
    w.Op(op::donpointsno).U8(kGrid).U16(0);
    for (int i = 0; i < kGrid; ++i) w.S16(i).S16(10 * i).S16(0);
    build(w);
    w.Op(op::doretno);
    const std::vector<UByte> file = w.Finish();
    ASSERT_FALSE(file.empty()) << w.Error();

    std::string roots = "5 data\n170 5 shapes\n140 5 lists\n151 5 maps\n";
    Write("ROOTS.DIR", roots);
    Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
    Write("data/DIR.DIR", "DIR.DIR\n");
    std::string list = "DIR.DIR";
    for (int i = 1; i < 256; ++i) list += ' ' + Name(i);
    Write("data/shapes/DIR.DIR", list + "\n");
    Write("data/shapes/" + Name(1), std::string(file.begin(), file.end()));
    std::string maps = "DIR.DIR";
    for (int i = 1; i < kTextures; ++i) {
      std::string name = std::to_string(i);
      name = "t" + name + ".x8";
      maps += ' ' + name;
      render::SgiImage image;
      image.width = 2;
      image.height = 2;
      image.bytes = {static_cast<UByte>(i), 0, 0, 0};
      const std::vector<UByte> sgi = render::WriteSgi(image);
      Write("data/maps/" + name, std::string(sgi.begin(), sgi.end()));
    }
    Write("data/maps/DIR.DIR", maps + "\n");
    Write("data/lists/DIR.DIR", "DIR.DIR A B C D IMAGES.LST\n");
    const std::vector<UByte> directories =
        MakeImageDirectoryList({{kImageMapBase, kImageMapBase, kTextures}});
    Write("data/lists/IMAGES.LST", std::string(directories.begin(), directories.end()));
    File_Man.setup();
    Image_Map_Table.LoadDirectories();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }

  // Builds the tree and runs shape 1's drawing stream as the drawable of shape `drawn`.
  void Draw(const std::function<void(ShapeWriter&)>& build, ShapeNum drawn = 1) {
    Build(build);
    const ShapeData data = Shape_Table.Get(1);
    ASSERT_TRUE(data.Valid()) << _Error.CollectedText();
    drawable.shape = drawn;
    r.drawable = &drawable;
    r.shape = data;
    r.header = data.header;
    Common3d::InterpretShapeCode(r, data.header + DrawStreamOffset(data.header));
  }

  // The x coordinates (vertex numbers) of each recorded call of a kind.
  std::vector<std::vector<float>> Xs(Kind kind) const {
    std::vector<std::vector<float>> out;
    for (const RecordingLib3D::Call& c : probe.calls) {
      if (c.kind != kind) continue;
      std::vector<float> xs;
      for (size_t i = 0; i < c.points.size(); i += 3) xs.push_back(c.points[i]);
      out.push_back(xs);
    }
    return out;
  }

  std::vector<RecordingLib3D::Call> Calls(Kind kind) const {
    std::vector<RecordingLib3D::Call> out;
    for (const RecordingLib3D::Call& c : probe.calls) {
      if (c.kind == kind) out.push_back(c);
    }
    return out;
  }

  static std::string PhraseLog() { return testsupport::ReadFile(SettingsPath("tlx_out.txt")); }

  // The marker triangle (x 1.0, z 2.0 at each corner) at vertices 60-62, second y as given:
  // written directly for the positions a shape cannot give (fractions), else by donpointsno.
  void PlaceMarker(float secondY, float firstX = 1.0f) {
    SetVertex(60, firstX, 0.0f, 2.0f);
    SetVertex(61, 1.0f, secondY, 2.0f);
    SetVertex(62, 1.0f, 7.0f, 2.0f);
  }
  static void MarkerPoints(ShapeWriter& w, int secondY) {
    Points(w, 60, {{1, 0, 2}, {1, secondY, 2}, {1, 7, 2}});
  }
  static void MarkerPolygon(ShapeWriter& w) { w.Op(op::dopolygonno).U8(3).U16(60).U16(61).U16(62); }

  ProbeLib probe;
};

using Draws = std::vector<std::vector<SLong>>;  // {sub-mesh, first index, gunsight mode} each

Draws StaticDraws(const RecordingLib3D& lib) {
  Draws out;
  for (const RecordingLib3D::StaticDraw& d : lib.staticDraws) {
    out.push_back({d.subMesh, d.firstIndex, d.gunsightMode});
  }
  return out;
}

// ---- primitives ----

struct PrimitiveCase {
  std::string name;
  std::function<void(ShapeWriter&)> build;
  Kind kind;
  std::vector<float> xs;  // the vertices drawn, by number; empty: nothing drawn
  bool currentMaterial;   // drawn with the current material, else with colour 12
};

// Each instruction is followed by a line 40-41: drawn only when the cursor moved on by the
// instruction's operands.
TEST_F(PolygonTest, EachInstructionDrawsItsVerticesWithItsMaterial) {
  const std::vector<PrimitiveCase> cases = {
      {"dopolygonno",
       [](ShapeWriter& w) { w.Op(op::dopolygonno).U8(3).U16(4).U16(5).U16(6); },
       Kind::kPoly,
       {4, 5, 6},
       false},
      {"doquikpolyno",
       [](ShapeWriter& w) { w.Op(op::doquikpolyno).U8(4).S32(-1).U16(1).U16(2).U16(3).U16(9); },
       Kind::kPoly,
       {1, 2, 3, 9},
       false},
      {"dorelpolyno",
       [](ShapeWriter& w) { w.Op(op::dorelpolyno).U8(3).U16(10).S16(5).S16(-7); },
       Kind::kPoly,
       {10, 15, 8},
       false},
      {"doquikrelpolyno",
       [](ShapeWriter& w) {
         w.Op(op::doquikrelpolyno).U8(3).U16(20).S32(0).U8(2).U8(0xFD).U8(0x7F);
       },
       Kind::kPoly,
       {20, 22, 19},
       false},
      {"dodrawipolyno",
       [](ShapeWriter& w) { w.Op(op::dodrawipolyno).U8(3).U16(7).U16(8).U16(9); },
       Kind::kPoly,
       {7, 8, 9},
       true},
      {"dodrawrpoly",
       [](ShapeWriter& w) { w.Op(op::dodrawrpoly).U16(30).U8(3).U16(1).U16(2).U16(3); },
       Kind::kPoly,
       {1, 2, 3},
       true},
      {"vertex outside the array",
       [](ShapeWriter& w) { w.Op(op::dopolygonno).U8(3).U16(4).U16(1024).U16(6); },
       Kind::kPoly,
       {},
       false},
      {"relative step outside the array",
       [](ShapeWriter& w) { w.Op(op::dorelpolyno).U8(2).U16(3).S16(-4); },
       Kind::kPoly,
       {},
       false},
      {"dolineno",
       [](ShapeWriter& w) { w.Op(op::dolineno).U16(3).U16(7); },
       Kind::kLine,
       {3, 7},
       false},
      {"dobloblineno",
       [](ShapeWriter& w) { w.Op(op::dobloblineno).S16(11).S16(2).U16(0xFFFF); },
       Kind::kLine,
       {11, 2},
       false},
      {"dobloblineno of a negative vertex",
       [](ShapeWriter& w) { w.Op(op::dobloblineno).S16(-1).S16(2).U16(0); },
       Kind::kLine,
       {},
       false},
  };
  for (const PrimitiveCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartAgain();
    probe.Clear();
    r.lib = &probe;
    r.colour = 12;
    r.material = Material{};
    r.material.colourWord = 0x1234;  // stands for an image's material
    Draw([&](ShapeWriter& w) {
      c.build(w);
      w.Op(op::dolineno).U16(40).U16(41);
    });
    EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    std::vector<std::vector<float>> drawn = Xs(c.kind);
    if (c.kind == Kind::kLine) {
      ASSERT_FALSE(drawn.empty());
      EXPECT_EQ(drawn.back(), (std::vector<float>{40, 41}));  // the line after it
      drawn.pop_back();
    } else {
      EXPECT_EQ(Xs(Kind::kLine), (std::vector<std::vector<float>>{{40, 41}}));
    }
    if (c.xs.empty()) {
      EXPECT_TRUE(drawn.empty());
      continue;
    }
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0], c.xs);
    const Material m = Calls(c.kind)[0].material;
    EXPECT_EQ(m.colourWord, c.currentMaterial ? 0x1234 : (Material::kPaletteColour | 12));
    if (c.kind == Kind::kPoly) {
      EXPECT_TRUE(Calls(c.kind)[0].closed);
    }
  }
}

// Copies are whole: the polygon vertex carries the shape vertex's texels, and dodrawrpoly
// raises every v by 64 x its animation byte without changing the vertex array.
TEST_F(PolygonTest, DrawRPolyRaisesTheCopiedVTexels) {
  anim[30] = 3;
  Draw([](ShapeWriter& w) {
    w.Op(op::donivertsno).U8(2).U16(1).S16(0).S16(5).S16(0).S16(6);
    w.Op(op::dopolygonno).U8(2).U16(1).U16(2);
    w.Op(op::dodrawrpoly).U16(30).U8(2).U16(1).U16(2);
  });
  EXPECT_EQ(probe.vs, (std::vector<std::vector<SLong>>{{5, 6}, {5 + 192, 6 + 192}}));
  EXPECT_EQ(SLong{vertices[1].v}, 5);  // a copy: the record is packed
}

// dodrawipolysno closes a polygon in the library and steps over nothing.
TEST_F(PolygonTest, DrawIPolysClosesAPolygonAndConsumesNoOperands) {
  Draw([](ShapeWriter& w) {
    w.Op(op::dodrawipolysno);
    w.Op(op::dolineno).U16(1).U16(2);
  });
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(probe.vs.size(), 1u);
  EXPECT_EQ(Xs(Kind::kLine), (std::vector<std::vector<float>>{{1, 2}}));
}

// ---- the marker triangle ----

struct MarkerCase {
  std::string name;
  float secondY;
  float firstX;
  SLong colour;
  bool relative;  // dorelpolyno in place of dopolygonno
  Draws draws;
};

TEST_F(PolygonTest, TheMarkerTriangleDrawsASubMeshRun) {
  const std::vector<MarkerCase> cases = {
      // 5 sub-meshes, s = 2: sub-mesh 5 - 2 - 1 = 2 first, then on while GoOn.
      {"second y 2.4", 2.4f, 1.0f, 30, false, {{2, 2, 0}, {1, 3, 0}, {0, 4, 0}}},
      {"by dorelpolyno", 2.4f, 1.0f, 30, true, {{2, 2, 0}, {1, 3, 0}, {0, 4, 0}}},
      {"second y 2.6 rounds to 3", 2.6f, 1.0f, 30, false, {{1, 3, 0}, {0, 4, 0}}},
      {"x 1.01 is an ordinary triangle", 2.4f, 1.01f, 30, false, {}},
      {"another colour", 2.4f, 1.0f, 31, false, {}},
      {"first index past the sub-meshes", 5.0f, 1.0f, 30, false, {}},
      {"negative first index", -3.0f, 1.0f, 30, false, {}},
      {"first index beyond any integer", 1e30f, 1.0f, 30, false, {}},
  };
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartAgain();
    probe.Clear();
    r.lib = &probe;
    // Sub-mesh 0 ends the chain.
    probe.subMeshes = {{false, false}, {true, false}, {true, false}, {true, false}, {true, false}};
    int model = 0;
    r.modelRecord = &model;
    r.colour = c.colour;
    PlaceMarker(c.secondY, c.firstX);
    Draw([&](ShapeWriter& w) {
      if (c.relative) {
        w.Op(op::dorelpolyno).U8(3).U16(60).S16(1).S16(1);
      } else {
        MarkerPolygon(w);
      }
    });
    EXPECT_EQ(Xs(Kind::kPoly).size(), 1u);  // the triangle itself
    EXPECT_EQ(StaticDraws(probe), c.draws);
    for (const RecordingLib3D::StaticDraw& d : probe.staticDraws) {
      EXPECT_EQ(d.shape, 1);
      EXPECT_EQ(d.modelRecord, &model);
    }
    EXPECT_EQ(r.gunsightSubMesh, -1);
  }
}

TEST_F(PolygonTest, ALastSubMeshWithGoOnWritesPhrase175) {
  probe.subMeshes = {{true, false}, {true, false}, {true, false}};
  r.colour = 30;
  Draw([](ShapeWriter& w) {
    MarkerPoints(w, 0);
    MarkerPolygon(w);
  });
  EXPECT_EQ(StaticDraws(probe), (Draws{{2, 0, 0}, {1, 1, 0}, {0, 2, 0}}));
  EXPECT_NE(PhraseLog().find("Warning: The last Sub Mesh has \"GoOn\" set to true.\n"),
            std::string::npos)
      << PhraseLog();
}

TEST_F(PolygonTest, ARunEndingWithoutGoOnWritesNoPhrase) {
  probe.subMeshes = {{false, false}, {true, false}};
  r.colour = 30;
  Draw([](ShapeWriter& w) {
    MarkerPoints(w, 0);
    MarkerPolygon(w);
  });
  EXPECT_EQ(StaticDraws(probe), (Draws{{1, 0, 0}, {0, 1, 0}}));
  EXPECT_EQ(PhraseLog().find("GoOn"), std::string::npos) << PhraseLog();
}

// The gunsight found by the marker ends its run and is drawn again, with what chains to it, in
// gunsight mode at the end of DrawShape.
TEST_F(PolygonTest, AGunsightIsDrawnAgainInGunsightModeAtTheEndOfDrawShape) {
  // s = 1: sub-mesh 2 (GoOn), then sub-mesh 1, the gunsight (GoOn), s = 2.
  probe.subMeshes = {{false, false}, {true, true}, {true, false}, {false, false}};
  r.colour = 30;
  Build([](ShapeWriter& w) {
    MarkerPoints(w, 1);
    MarkerPolygon(w);
    w.Op(op::dolineno).U16(1).U16(2);
  });
  drawable.shape = 1;
  Common3d::DrawShape(r, drawable);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(r.gunsightSubMesh, 2);
  EXPECT_EQ(StaticDraws(probe), (Draws{{2, 1, 0}, {1, 2, 0}, {1, 2, 1}, {0, 3, 1}}));
  EXPECT_EQ(Xs(Kind::kLine).size(), 1u);  // the stream went on after the marker
  EXPECT_EQ(PhraseLog().find("gunsight"), std::string::npos) << PhraseLog();
}

TEST_F(PolygonTest, ASecondGunsightWritesPhrase175) {
  // The first marker (s = 0) finds sub-mesh 3; the second (s = 2) meets sub-mesh 1.
  probe.subMeshes = {{false, false}, {false, true}, {false, false}, {false, true}};
  r.colour = 30;
  Draw([](ShapeWriter& w) {
    MarkerPoints(w, 0);
    Points(w, 50, {{1, 0, 2}, {1, 2, 2}, {1, 0, 2}});
    MarkerPolygon(w);
    w.Op(op::dopolygonno).U8(3).U16(50).U16(51).U16(52);
  });
  EXPECT_EQ(r.gunsightSubMesh, 0);
  EXPECT_EQ(StaticDraws(probe), (Draws{{3, 0, 0}, {1, 2, 0}}));
  EXPECT_NE(
      PhraseLog().find(
          "There is an issue with the gunsight, it seems to consist of several sub-objects!\n"),
      std::string::npos)
      << PhraseLog();
}

TEST_F(PolygonTest, NoGunsightNoSecondPass) {
  probe.subMeshes = {{false, false}, {true, false}};
  r.colour = 30;
  Build([](ShapeWriter& w) {
    MarkerPoints(w, 0);
    MarkerPolygon(w);
  });
  drawable.shape = 1;
  Common3d::DrawShape(r, drawable);
  EXPECT_EQ(StaticDraws(probe), (Draws{{1, 0, 0}, {0, 1, 0}}));
}

// ---- fans, strips and their materials ----

TEST_F(PolygonTest, ASecondFanOfOneImagePassesTheEmptyMaterial) {
  r.colour = 9;
  Draw([](ShapeWriter& w) {
    w.Op(op::dotrifanno).U8(1).S16(2).U8(4).U8(2).U8(3).U8(4);
    w.Op(op::dotrifanno).U8(5).S16(2).U8(3).U8(6).U8(7);
    w.Op(op::dotrifanflatno).U8(8).S16(0).U8(0).U8(0).U8(0).U8(3).U8(9).U8(10);
    w.Op(op::dotrifanflatno).U8(11).S16(2).U8(0).U8(0).U8(0).U8(3).U8(12).U8(13);
  });
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(Xs(Kind::kPoly2),
            (std::vector<std::vector<float>>{{1, 2, 3, 4}, {5, 6, 7}, {8, 9, 10}, {11, 12, 13}}));
  const std::vector<RecordingLib3D::Call> fans = Calls(Kind::kPoly2);
  ASSERT_EQ(fans.size(), 4u);
  ImageMap* image = Image_Map_Table.GetImageMap(2);
  // The first: made from image 2.
  EXPECT_EQ(fans[0].material.maps[0], image);
  // The second: no images, colour word -1.
  for (ImageMap* map : fans[1].material.maps) EXPECT_EQ(map, nullptr);
  EXPECT_EQ(fans[1].material.colourWord, 0xFFFF);
  // Image 0: the current colour, and the cache forgets the image ...
  EXPECT_EQ(fans[2].material.colourWord, Material::kPaletteColour | 9);
  EXPECT_EQ(fans[2].material.maps[0], nullptr);
  // ... so image 2 is made again.
  EXPECT_EQ(fans[3].material.maps[0], image);
  EXPECT_EQ(r.materialImage, 2);
}

// A fan that is not drawn (a vertex outside the array) leaves the cache alone: the next fan of
// its image still hands the library the image.
TEST_F(PolygonTest, AFanNotDrawnLeavesTheMaterialCache) {
  r.vertexCount = 100;
  Draw([](ShapeWriter& w) {
    w.Op(op::dotrifanno).U8(1).S16(2).U8(3).U8(200).U8(3);
    w.Op(op::dotrifanno).U8(1).S16(2).U8(3).U8(2).U8(3);
  });
  const std::vector<RecordingLib3D::Call> fans = Calls(Kind::kPoly2);
  ASSERT_EQ(fans.size(), 1u);
  EXPECT_EQ(fans[0].material.maps[0], Image_Map_Table.GetImageMap(2));
}

struct StripCase {
  std::string name;
  int opcode;
  int m;
  std::vector<std::vector<float>> triangles;
};

TEST_F(PolygonTest, AStripDrawsEachTriangleAsAFanWithAlternatingWinding) {
  const std::vector<StripCase> cases = {
      {"5 vertices: A, B, A", op::dotrizagno, 10, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}},
      {"bit 0 set: B, A, B", op::dotrizagno, 11, {{1, 0, 2}, {1, 2, 3}, {3, 2, 4}}},
      {"flat form", op::dotrizagflatno, 8, {{0, 1, 2}, {2, 1, 3}}},
      {"two vertices draw nothing", op::dotrizagno, 4, {}},
  };
  for (const StripCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartAgain();
    probe.Clear();
    r.lib = &probe;
    Draw([&](ShapeWriter& w) {
      w.Op(c.opcode).S16(1);
      if (c.opcode == op::dotrizagflatno) w.U8(0).U8(0).U8(0);
      w.U8(c.m);
      for (int i = 0; i < c.m / 2; ++i) w.U8(i);
      w.Op(op::dolineno).U16(1).U16(2);
    });
    EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
    EXPECT_EQ(Xs(Kind::kPoly2), c.triangles);
    for (const RecordingLib3D::Call& t : Calls(Kind::kPoly2)) EXPECT_EQ(t.count, 3);
    EXPECT_EQ(Xs(Kind::kLine).size(), 1u);
  }
}

// Each corner's texels are written into its vertex, and the image is the base plus the
// animation byte over the divisor.
TEST_F(PolygonTest, TexturedTrianglesWriteTheirTexelsAndChooseTheirImage) {
  anim[10] = 5;
  Draw([](ShapeWriter& w) {
    w.Op(op::dotexturedtrisno).U8(0).U8(10).U8(2).S16(1).U16(2);
    w.U8(1).U8(2).U8(3).U8(11).U8(12).U8(13).U8(21).U8(22).U8(23).U8(0);
    w.U8(4).U8(5).U8(6).U8(14).U8(15).U8(16).U8(24).U8(25).U8(26).U8(0);
    w.Op(op::dolineno).U16(1).U16(2);
  });
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_EQ(Xs(Kind::kPoly), (std::vector<std::vector<float>>{{1, 2, 3}, {4, 5, 6}}));
  EXPECT_EQ(probe.vs, (std::vector<std::vector<SLong>>{{21, 22, 23}, {24, 25, 26}}));
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(SLong{vertices[i].u}, 10 + i) << i;
    EXPECT_EQ(SLong{vertices[i].v}, 20 + i) << i;
  }
  const std::vector<RecordingLib3D::Call> tris = Calls(Kind::kPoly);
  ASSERT_EQ(tris.size(), 2u);
  EXPECT_EQ(tris[0].material.maps[0], Image_Map_Table.GetImageMap(3));  // 1 + 5 / 2
  EXPECT_EQ(Xs(Kind::kLine).size(), 1u);
}

TEST_F(PolygonTest, TexturedTrianglesWithDivisorZeroUseTheBaseImage) {
  anim[10] = 5;
  Draw([](ShapeWriter& w) {
    w.Op(op::dotexturedtrisno).U8(0).U8(10).U8(0).S16(1).U16(1);
    w.U8(1).U8(2).U8(3).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0).U8(0);
  });
  const std::vector<RecordingLib3D::Call> tris = Calls(Kind::kPoly);
  ASSERT_EQ(tris.size(), 1u);
  EXPECT_EQ(tris[0].material.maps[0], Image_Map_Table.GetImageMap(1));
}

// ---- the mirror polygon ----

TEST_F(PolygonTest, TheMirrorPolygonWithTheOptionOffDrawsNothingAndMovesOn) {
  g_graphicsOptions = ~(ULong{1} << 16);
  Draw([](ShapeWriter& w) {
    w.Op(op::dodrawreflectpolyno).U8(3).U16(1).U16(2).U16(3);
    w.Op(op::dolineno).U16(4).U16(5);
  });
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  EXPECT_TRUE(Calls(Kind::kPoly).empty());
  EXPECT_TRUE(probe.shadeSets.empty());
  EXPECT_EQ(Xs(Kind::kLine), (std::vector<std::vector<float>>{{4, 5}}));
}

TEST_F(PolygonTest, TheMirrorPolygonWithTheOptionOnDrawsInShadeModeZero) {
  g_graphicsOptions = 1UL << 16;
  r.material = Material{};
  r.material.colourWord = 0x4321;
  Draw([](ShapeWriter& w) {
    w.Op(op::dodrawreflectpolyno).U8(3).U16(1).U16(2).U16(3);
    w.Op(op::dolineno).U16(4).U16(5);
  });
  EXPECT_EQ(Xs(Kind::kPoly), (std::vector<std::vector<float>>{{1, 2, 3}}));
  EXPECT_EQ(Calls(Kind::kPoly)[0].material.colourWord, 0x4321);
  EXPECT_EQ(probe.shadeAtPoly, (std::vector<SLong>{0}));
  EXPECT_EQ(probe.shade, 5);  // restored
  EXPECT_EQ(Xs(Kind::kLine), (std::vector<std::vector<float>>{{4, 5}}));
}

// ---- points ----

struct DotCase {
  std::string name;
  ShapeNum shape;
  bool enabled;
  UByte colour;
};

TEST_F(PolygonTest, APointTakesItsColourOr130OnShape257) {
  const std::vector<DotCase> cases = {
      {"shape 1", 1, true, 77},
      {"shape 257", 257, true, 130},
      {"disabled object", 1, false, 77},
  };
  for (const DotCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartAgain();
    probe.Clear();
    r.lib = &probe;
    drawable.enabled = c.enabled;
    r.vertexCount = 100;
    Draw(
        [](ShapeWriter& w) {
          w.Op(op::dodotno).U8(7).S16(77).S32(0);
          w.Op(op::dodotno).U8(200).S16(77).S32(0);  // outside the array: not drawn
          w.Op(op::dolineno).U16(4).U16(5);
        },
        c.shape);
    const std::vector<RecordingLib3D::Call> points = Calls(Kind::kPoint);
    ASSERT_GE(points.size(), 1u);
    EXPECT_EQ(points[0].material.colourIndex, c.colour);
    EXPECT_EQ(points[0].material.colourWord, Material::kPaletteColour | c.colour);
    EXPECT_EQ(points[0].points, (std::vector<float>{7, 70, 0}));
    EXPECT_EQ(probe.pointEnabled[0], c.enabled ? 1 : 0);
    EXPECT_EQ(Xs(Kind::kLine).size(), 1u);
  }
}

}  // namespace
