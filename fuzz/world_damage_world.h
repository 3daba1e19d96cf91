#pragma once
// The small world of ground targets that the world-damage fuzz target applies stores to, and
// whose stored damage is its corpus: a target item, a lone item, and the target's members in two
// bands and a marker band, drawn with group shapes whose elements carry data.

#include <map>
#include <memory>
#include <vector>

#include "campaign/block_list.h"
#include "campaign/world_damage.h"
#include "world/engine3d_hooks.h"
#include "world/item.h"
#include "world/shape_header.h"
#include "world/target_damage.h"
#include "world/unique_id.h"

namespace wdfuzz {

constexpr ShapeNum kGroupShape = 600;
constexpr ShapeNum kSingle = 710;
constexpr UWord kTarget = 0x2A40;
constexpr UWord kLoner = 0x2A41;
constexpr UWord kMembers[] = {0x2A00, 0x2A01, 0x2A02, 0x3000, 0x3001, 0x1700};

inline SLong SizeOf(ShapeNum shape) {
  switch (shape) {
    case 700:
      return 2;
    case 701:
      return 0;
    case 702:
      return 3;
    case kGroupShape:
      return 3 + 1 + 4;
    default:
      return 1;
  }
}

inline const ShapeHeader* ShapeOf(ShapeNum shape) {
  static const ShapeHeader plain;
  static const ShapeHeader group = [] {
    ShapeHeader h;
    h.kind = 3 << 5;
    const std::pair<UByte, ShapeNum> elements[] = {{10, 700}, {20, 701}, {30, 702}};
    for (const auto& [weight, element] : elements) {
      group_element::Element r;
      r.weight = weight;
      r.shape = element;
      group_element::Append(h.elementRecords, r);
    }
    h.AnimType = static_cast<SWord>(-SizeOf(kGroupShape));
    return h;
  }();
  return shape == kGroupShape ? &group : &plain;
}

inline void InstallShapes() {
  Engine3dHooks hooks = GetEngine3dHooks();
  hooks.getShapeData = &ShapeOf;
  hooks.shapeAnimSize = &SizeOf;
  hooks.copyAnimData = [](const UByte*, SLong, ShapeNum shape) {
    return AnimDataPtr::Allocate(static_cast<size_t>(SizeOf(shape)));
  };
  SetEngine3dHooks(hooks);
}

// The world's items, entered in the UID table (which must be active); freed with the object.
class World {
 public:
  World() {
    Add(kTarget, kSingle, 0);
    Add(kLoner, kGroupShape, 0);
    for (UWord uid : kMembers) Add(uid, kGroupShape, kTarget);
  }
  ~World() {
    for (auto& it : items_) {
      ClearUIDEntry(it->UID());
      it->Anim.Release();
    }
  }
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  item& At(std::size_t n) { return *items_[n]; }
  std::size_t Count() const { return items_.size(); }

  // Some damage, as a flight leaves it: levels, marks and element data.
  void DamageSome() {
    Damage(At(1), 1, 0xA0);
    Damage(At(2), 2, 0x30, 0x5A);
    Damage(At(5), 0, 0x90, 0x33);
    At(0).SetDeadTime(3);
  }

 private:
  void Add(UWord uid, ShapeNum shape, UWord group) {
    auto& it = items_.emplace_back(std::make_unique<item>());
    it->uniqueID.count = uid;
    it->shape = shape;
    it->SGT = group;
    it->Anim = AnimDataPtr::Allocate(static_cast<size_t>(SizeOf(shape)));
    SetUIDEntry(it.get());
  }
  static void Damage(item& it, int element, UByte code, UByte fill = 0) {
    DeadItemWalker w;
    w.Init(it.shape, it.Anim);
    for (int i = 0; i < element; ++i) w.Next();
    w.First() = code;
    for (SLong i = 0; fill != 0 && i < w.ElementDataSize(); ++i) w.ElementData()[i] = fill;
  }

  std::vector<std::unique_ptr<item>> items_;
};

}  // namespace wdfuzz
