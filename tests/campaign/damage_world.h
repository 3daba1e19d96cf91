#pragma once
// A small world of ground targets for the world-damage tests: group shapes whose elements carry
// data, a target group with members in two bands and a marker, and a lone item, written by the
// battlefield writer and read by the test battlefield loader, as a mission loads them. A second
// load can put filler items first, so that the members get other UIDs.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "core/error_reporter.h"
#include "support/bf_world_loader.h"
#include "world/bf_codes.h"
#include "world/bf_cursor.h"
#include "world/bf_level_writer.h"
#include "world/bf_stream.h"
#include "world/engine3d_hooks.h"
#include "world/expr_test_support.h"
#include "world/info_records.h"
#include "world/shape_header.h"
#include "world/target_damage.h"
#include "world/world_sectors.h"

namespace damagetest {

// Shapes: 600 a group of three elements (700: 2 data bytes, 701: none, 702: 3 bytes); 601 a
// group whose one element holds 1500 bytes (more than a store node); 710 a single shape.
constexpr ShapeNum kDwGroupShape = 600;
constexpr ShapeNum kDwHugeShape = 601;
constexpr ShapeNum kDwElemA = 700;
constexpr ShapeNum kDwElemB = 701;
constexpr ShapeNum kDwElemC = 702;
constexpr ShapeNum kDwElemHuge = 703;
constexpr ShapeNum kDwSingle = 710;
// Element weights of 600.
constexpr SLong kDwWeights[3] = {10, 20, 30};

// UIDs: the target group (a static item of its own), a lone item; bands of the members.
constexpr UWord kDwTarget = 0x2A40;
constexpr UWord kDwLoner = 0x2A41;
constexpr UWord kDwBandA = 0x2A00;
constexpr UWord kDwBandB = 0x3000;
constexpr UWord kDwMarkerBand = 0x1700;

inline std::map<ShapeNum, ShapeHeader>& Shapes() {
  static std::map<ShapeNum, ShapeHeader> shapes;
  return shapes;
}

inline SLong SizeOf(ShapeNum shape) {
  switch (shape) {
    case kDwElemA:
      return 2;
    case kDwElemB:
      return 0;
    case kDwElemC:
      return 3;
    case kDwElemHuge:
      return 1500;
    case kDwSingle:
      return 1;
    default:
      break;
  }
  auto it = Shapes().find(shape);
  return it == Shapes().end() ? 1 : -it->second.AnimType;
}

inline void DefineGroup(ShapeNum shape, const std::vector<std::pair<UByte, ShapeNum>>& elements) {
  ShapeHeader h;
  h.kind = 3 << 5;
  SLong size = 0;
  for (const auto& [weight, element] : elements) {
    group_element::Element r;
    r.weight = weight;
    r.shape = element;
    group_element::Append(h.elementRecords, r);
    size += 1 + SizeOf(element);
  }
  h.AnimType = static_cast<SWord>(-size);
  Shapes()[shape] = h;
}

// The 3D engine's part: shapes, their sizes and new animation blocks.
inline void InstallShapes() {
  Shapes().clear();
  DefineGroup(kDwGroupShape, {{10, kDwElemA}, {20, kDwElemB}, {30, kDwElemC}});
  DefineGroup(kDwHugeShape, {{40, kDwElemHuge}});
  Engine3dHooks hooks = GetEngine3dHooks();
  hooks.getShapeData = [](ShapeNum shape) -> const ShapeHeader* {
    static const ShapeHeader plain;
    auto it = Shapes().find(shape);
    return it == Shapes().end() ? &plain : &it->second;
  };
  hooks.shapeAnimSize = [](ShapeNum shape) { return SizeOf(shape); };
  hooks.copyAnimData = [](const UByte* source, SLong sourceSize, ShapeNum shape) {
    AnimDataPtr block = AnimDataPtr::Allocate(static_cast<size_t>(SizeOf(shape)));
    for (SLong i = 0; source != nullptr && i < sourceSize && i < SizeOf(shape); ++i) {
      block.Data()[i] = source[i];
    }
    return block;
  };
  SetEngine3dHooks(hooks);
}

inline ExprHolder At(SLong x, SLong z) {
  using namespace exprs;
  return Pos(None(), Xyz(Val(x), Val(0), Val(z)), 1, None());
}

inline InfoItem MakeInfo(SLong uid, SLong band, ShapeNum shape, SLong x) {
  using namespace exprs;
  InfoItem i(0);
  if (uid != 0) i.uid = Val(uid);
  if (band != 0) i.band = Val(band);
  i.shape = Val(shape);
  i.position = At(x, 5000);
  return i;
}

// The battlefield: fillers (ungrouped items in band A) first, then the target and the loner,
// then a block owned by the target: members 0..2 in band A, 3..4 in band B and one marker.
inline std::vector<UByte> TargetBattlefield(int fillers, UWord owner = kDwTarget) {
  BfList top;
  for (int i = 0; i < fillers; ++i) bfwriter::Item(top, MakeInfo(0, kDwBandA, kDwSingle, 100 * i));
  bfwriter::Item(top, MakeInfo(kDwTarget, 0, kDwSingle, 2000));
  bfwriter::Item(top, MakeInfo(kDwLoner, 0, kDwGroupShape, 2100));
  BfList block;
  block.Int(BF_UID, owner);
  for (int i = 0; i < 3; ++i) bfwriter::Item(block, MakeInfo(0, kDwBandA, kDwGroupShape, 3000 + i));
  for (int i = 0; i < 2; ++i) bfwriter::Item(block, MakeInfo(0, kDwBandB, kDwGroupShape, 4000 + i));
  bfwriter::Item(block, MakeInfo(0, kDwMarkerBand, kDwGroupShape, 5000));
  top.Nested(BF_BLOCK, block);
  BOStream out;
  EXPECT_TRUE(bfwriter::Battlefield(out, "d", top));
  return out.Bytes();
}

// A world loaded from a battlefield, its items given their blocks as the 3D load does.
class LoadedWorld {
 public:
  LoadedWorld() : loader_(std::make_unique<testsupport::WorldLoader>(&world_)) {}
  ~LoadedWorld() { loader_->Release(); }

  void Load(const std::vector<UByte>& bytes) {
    // Past the title and its zero byte.
    std::size_t start = 0;
    while (start < bytes.size() && bytes[start] != 0) ++start;
    const std::vector<UByte> body(bytes.begin() + static_cast<std::ptrdiff_t>(start + 1),
                                  bytes.end());
    BfCursor c(body);
    loader_->LoadBattlefieldFromMemory(&world_, c, 0, 0);
    loader_->FixUpFile();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }

  // The group's members in UID order (the marker left out), by band.
  static std::vector<item*> Members(UWord group) {
    std::vector<item*> out;
    for (int uid = 1; uid < UID_TABLE_SIZE; ++uid) {
      item* it = ItemFromUID(static_cast<UniqueID>(uid));
      if (it != nullptr && it->SGT == group &&
          GetBandFromUID(static_cast<UniqueID>(uid)) != kDwMarkerBand) {
        out.push_back(it);
      }
    }
    return out;
  }

  // Every item of the world gets its block, as the 3D engine makes them.
  static void GiveBlocks() {
    for (int uid = 1; uid < UID_TABLE_SIZE; ++uid) {
      item* it = ItemFromUID(static_cast<UniqueID>(uid));
      if (it != nullptr && it->Anim.IsNull()) {
        it->Anim = GetEngine3dHooks().copyAnimData(nullptr, 0, it->shape);
      }
    }
  }

  World world_;

 private:
  std::unique_ptr<testsupport::WorldLoader> loader_;
};

// Sets element n of the item's walk to the level, with the bit-7 mark and data bytes.
inline void Damage(item& it, int n, int level, bool heavy = false, UByte fill = 0) {
  DeadItemWalker w;
  w.Init(it.shape, it.Anim);
  for (int i = 0; i < n; ++i) ASSERT_TRUE(w.Next());
  w.First() = static_cast<UByte>((w.First() & 0x07) | (level << 4) | (heavy ? 0x80 : 0));
  if (fill != 0 && w.ElementData() != nullptr) {
    for (SLong i = 0; i < w.ElementDataSize(); ++i) w.ElementData()[i] = fill;
  }
}

// The state bytes and data of the item's block.
inline std::vector<UByte> BlockOf(const item& it) {
  if (it.Anim.IsNull()) return {};
  return std::vector<UByte>(it.Anim.Data(), it.Anim.Data() + it.Anim.Size());
}

}  // namespace damagetest
