#pragma once
// A 3D library for tests of the shape interpreter: everything a NullLib3D does, and the drawing
// calls made on it recorded in order (polygons with their vertices, lines, points, sprites,
// materials), so that a test compares what a stream drew with a list.
//
//   RecordingLib3D lib;            // on the stack: never Release it
//   registers.lib = &lib;
//   ... draw ...
//   EXPECT_EQ(lib.Kinds(), (std::vector<RecordingLib3D::Kind>{Kind::kPoly, Kind::kLine}));

#include <cstring>
#include <string>
#include <vector>

#include "render/lib3d_matrix.h"
#include "render/lib3d_records.h"
#include "render/null_lib3d.h"

class RecordingLib3D : public NullLib3D {
 public:
  enum class Kind { kMaterial, kPoly, kPoly2, kLine, kPoint, kSprite };

  struct Call {
    Kind kind = Kind::kMaterial;
    SLong count = 0;            // vertices of a polygon
    Material material{};        // the material it was drawn with (a copy)
    std::vector<float> points;  // x, y, z of every vertex, in order
    bool closed = false;        // a polygon closed by its EndPoly / EndPoly2
  };

  std::vector<Call> calls;

  // The static geometry built from the drawn shape's model part, as the model drawer reports it
  // (index: sub-mesh number), and the sub-mesh draws made on it in order.
  struct SubMesh {
    bool goOn = false;      // chained to the next sub-mesh
    bool gunsight = false;  // DrawStaticShape reports it as the gunsight
  };
  struct StaticDraw {
    SLong shape = 0;
    SLong subMesh = 0;
    SLong firstIndex = 0;
    void* modelRecord = nullptr;
    SLong gunsightMode = 0;
  };
  std::vector<SubMesh> subMeshes;
  std::vector<StaticDraw> staticDraws;

  // The matrix stacks (0 projection, 1 view, 2 object) with the library's matrix operations, so
  // that instructions which map points through them can be checked; a stack other than 0-2, or
  // a push past the depth, is refused.
  static constexpr int kStackDepth = 8;
  SLong PushMatrix(const SLong* stack) override {
    const int s = StackOf(stack);
    if (s < 0 || tops_[s] + 1 >= kStackDepth) return -1;
    std::memcpy(matrices_[s][tops_[s] + 1], matrices_[s][tops_[s]], sizeof(float) * 16);
    ++tops_[s];
    return 0;
  }
  SLong PopMatrix(const SLong* stack) override {
    const int s = StackOf(stack);
    if (s < 0 || tops_[s] == 0) return -1;
    --tops_[s];
    return 0;
  }
  SLong LoadIdentity(const SLong* stack) override {
    const int s = StackOf(stack);
    if (s < 0) return -1;
    lib3d_matrix::LoadIdentity(Top(s));
    return 0;
  }
  SLong GetMatrix(const SLong* stack, float* matrix) override {
    const int s = StackOf(stack);
    if (s < 0 || matrix == nullptr) return -1;
    std::memcpy(matrix, Top(s), sizeof(float) * 16);
    return 0;
  }
  SLong Rotate(const SLong* stack, const SLong* axis, const UWord* angle) override {
    const int s = StackOf(stack);
    if (s < 0 || !lib3d_matrix::Rotate(Top(s), *axis, *angle)) return -1;
    return 0;
  }
  SLong Translate(const SLong* stack, const float* offset) override {
    const int s = StackOf(stack);
    if (s < 0) return -1;
    lib3d_matrix::Translate(Top(s), offset);
    return 0;
  }
  SLong TransformPoint(const SLong* stack, float* point) override {
    const int s = StackOf(stack);
    if (s < 0) return -1;
    lib3d_matrix::TransformPoint(Top(s), point);
    return 0;
  }
  // The top matrix of a stack (4 x 4, row-major).
  const float* TopMatrix(int stack) const { return matrices_[stack][tops_[stack]]; }
  int StackTop(int stack) const { return tops_[stack]; }

  std::vector<Kind> Kinds() const {
    std::vector<Kind> kinds;
    for (const Call& c : calls) kinds.push_back(c.kind);
    return kinds;
  }

  UByte DrawStaticShape(SLong shape, SLong subMesh, SLong firstIndex, void* modelRecord,
                        SLong gunsightMode) override {
    staticDraws.push_back({shape, subMesh, firstIndex, modelRecord, gunsightMode});
    return HasSubMesh(subMesh) && subMeshes[static_cast<size_t>(subMesh)].gunsight ? 1 : 0;
  }
  SLong SubMeshCount(SLong, const void*) override { return static_cast<SLong>(subMeshes.size()); }
  bool SubMeshGoOn(SLong, SLong subMesh, const void*) override {
    return HasSubMesh(subMesh) && subMeshes[static_cast<size_t>(subMesh)].goOn;
  }

  SLong SetMaterial(const Material* material, SLong) override {
    Record(Kind::kMaterial, material);
    return 0;
  }
  PolyVertex* BeginPoly(const Material* material, const SLong* count) override {
    return Open(Kind::kPoly, material, count);
  }
  PolyVertex* BeginPolyNoMat(const SLong* count) override {
    return Open(Kind::kPoly, nullptr, count);
  }
  SLong EndPoly() override { return Close(Kind::kPoly); }
  PolyVertex* BeginPoly2(const Material* material, const SLong* count) override {
    return Open(Kind::kPoly2, material, count);
  }
  PolyVertex* BeginPoly2NoMat(const SLong* count) override {
    return Open(Kind::kPoly2, nullptr, count);
  }
  SLong EndPoly2() override { return Close(Kind::kPoly2); }
  SLong DrawLine(const Material* material, const ShapeVertex* a, const ShapeVertex* b) override {
    Call& c = Record(Kind::kLine, material);
    Add(c, *a);
    Add(c, *b);
    return 0;
  }
  SLong DrawPoint(const Material* material, const PolyVertex* vertex, SLong) override {
    Call& c = Record(Kind::kPoint, material);
    c.points.insert(c.points.end(), {vertex->x, vertex->y, vertex->z});
    return 0;
  }
  SLong DrawSprite(const Material* material, const ShapeVertex* centre, const float*, SLong, SLong,
                   SLong, SLong, SLong) override {
    Call& c = Record(Kind::kSprite, material);
    Add(c, *centre);
    return 0;
  }

 private:
  bool HasSubMesh(SLong subMesh) const {
    return subMesh >= 0 && static_cast<size_t>(subMesh) < subMeshes.size();
  }
  Call& Record(Kind kind, const Material* material) {
    Call c;
    c.kind = kind;
    if (material != nullptr) c.material = *material;
    calls.push_back(c);
    return calls.back();
  }
  static void Add(Call& c, const ShapeVertex& v) {
    c.points.insert(c.points.end(), {v.x, v.y, v.z});
  }

  PolyVertex* Open(Kind kind, const Material* material, const SLong* count) {
    Call& c = Record(kind, material);
    c.count = count != nullptr ? *count : 0;
    open_.assign(c.count > 0 ? static_cast<size_t>(c.count) : 0, PolyVertex{});
    return open_.empty() ? nullptr : open_.data();
  }
  // The polygon's vertices as its caller filled them.
  SLong Close(Kind kind) {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->kind != kind || it->closed) continue;
      for (const PolyVertex& v : open_) it->points.insert(it->points.end(), {v.x, v.y, v.z});
      it->closed = true;
      break;
    }
    open_.clear();
    return 0;
  }

  std::vector<PolyVertex> open_;

  static int StackOf(const SLong* stack) {
    return stack != nullptr && *stack >= 0 && *stack <= 2 ? static_cast<int>(*stack) : -1;
  }
  float* Top(int s) { return matrices_[s][tops_[s]]; }
  float matrices_[3][kStackDepth][16] = {};
  int tops_[3] = {};
};
