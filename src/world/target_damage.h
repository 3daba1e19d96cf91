#pragma once
// How badly a ground target is hit. A target (a factory, an airfield, a radar station) is a
// group: the items sharing an owner group UID (SGT), each drawn with a group shape made of
// elements (buildings, hangars, masts). The item's animation block holds, per element, a state
// byte followed by the element's own animation data; bits 4-5 of the state byte are the
// element's damage level (0 functional, 1 impaired, 2 damaged, 3 destroyed), bit 6 a flag that
// the reset clears, bits 0-2 the count of its weapon launchers (19 bytes each).
//
// The walker reads the shape's element records through Engine3dHooks::getShapeData and the
// sizes of the elements' blocks through shapeAnimSize; a node record of the campaign receives
// the damage of the elements it walks (CampaignHooks). The shape data and the stored block are
// outside input: each element record is bounded by the records' length and the data cursor by
// the item's block; a walk past either ends with the walker's fatal error.

#include "core/types.h"
#include "world/item.h"
#include "world/shape_header.h"

struct DamageNode;

// Damage levels of an element.
constexpr UByte ELEMENT_FUNCTIONAL = 0;
constexpr UByte ELEMENT_DESTROYED = 3;
// The state byte's fields.
constexpr UByte ELEMENT_DAMAGE_MASK = 0x30;
constexpr int ELEMENT_DAMAGE_SHIFT = 4;
constexpr UByte ELEMENT_RESET_FLAG = 0x40;
constexpr UByte ELEMENT_LAUNCHER_COUNT_MASK = 0x07;
constexpr SLong ELEMENT_LAUNCHER_SIZE = 19;
// The shape that stands for nothing (EMPTY).
constexpr ShapeNum EMPTY_SHAPE = 513;

// The damage level (0-3) of a state byte.
inline UByte ElementDamage(UByte state) {
  return static_cast<UByte>((state & ELEMENT_DAMAGE_MASK) >> ELEMENT_DAMAGE_SHIFT);
}

// 19 x the launcher count (bits 0-2) + 1; 0 for a null pointer.
SLong ElementLauncherSize(const UByte* state);

// Walks the elements of an item's group shape. A single shape counts as one element of weight
// 300 (total weight 100); a group of fewer than two elements is not walked (done at once, the
// first element current).
class DeadItemWalker {
 public:
  // The item's fixed weight and total weight when its shape is no group.
  static constexpr SLong SINGLE_WEIGHT = 300;
  static constexpr SLong SINGLE_TOTAL_WEIGHT = 100;

  DeadItemWalker() = default;
  ~DeadItemWalker() { Free(); }
  DeadItemWalker(const DeadItemWalker&) = delete;
  DeadItemWalker& operator=(const DeadItemWalker&) = delete;

  // Starts a walk of the shape over an animation block (null: no block) at the first element.
  void Init(ShapeNum shape, UByte* animData);
  // The same over an item's block: the walk never passes the bytes the block holds.
  void Init(ShapeNum shape, const AnimDataPtr& block);
  void InitWithList(ShapeNum shape, AnimDataPtr* list);
  // The same, with a node record made from the source (its two report cells filled), to which
  // NextDamaged reports.
  void InitForNode(ShapeNum shape, item* source);

  // The next element; false when done, or when the next record is no element (then done).
  bool Next();
  // Next, reporting the element's state to the node; false (and done) with one element or none.
  bool NextDamaged();

  // The current element's state byte. Without one (no block, or a walk past the shape's records
  // or the block) the fatal error is reported and a shared dummy byte is returned.
  UByte* FirstBytePtr();
  UByte& First() { return *FirstBytePtr(); }
  // 0 when the element is the group shape itself; else whether its flags mark it essential.
  bool IsEssential() const;

  SLong Weight() const { return weight_; }
  SLong TotalWeight() const { return totalweight_; }
  SLong ElementCount() const { return elementcount_; }
  UByte Damage() const { return damage_; }
  ShapeNum ElementShape() const { return elementshape_; }
  ShapeNum GroupShape() const { return groupshape_; }
  Coords3D Offset() const { return {offsetx_, offsety_, offsetz_}; }
  bool Done() const { return done_; }
  // Whether the walk was cut short by a record or a block too short (the fatal error reported).
  bool Broken() const { return broken_; }
  SLong ReportCell(int n) const { return n == 0 ? reportcell0_ : reportcell1_; }

  // The element's block (after its state byte) less its launcher part, and the data after the
  // launcher part (null when none): what the campaign stores of world damage.
  SLong ElementDataSize() const;
  UByte* ElementData() const;
  // The element back to its undamaged look: the reset flag (bit 6) of its state byte cleared.
  void ResetElement();

  // The node record released.
  void Free();

 private:
  // held: the bytes the data holds (at most the shape's block is walked).
  void Load(ShapeNum shape, UByte* data, size_t held);
  // Makes the element record at the offset current with its state byte at the cursor; false
  // (the walk broken) when the record or the element's block does not fit.
  bool MakeCurrent(size_t record, UByte* cursor);
  void Break();

  ShapeNum groupshape_ = 0;
  ShapeNum elementshape_ = 0;
  UByte damage_ = 0;
  SLong weight_ = 0;
  SLong offsetx_ = 0;
  SLong offsety_ = 0;
  SLong offsetz_ = 0;
  bool done_ = true;
  bool broken_ = false;
  UByte* stateptr_ = nullptr;
  SLong reportcell0_ = 0;
  SLong reportcell1_ = 0;
  SLong totalweight_ = 0;
  SLong elementcount_ = 0;
  UByte* datastart_ = nullptr;
  UByte* datacursor_ = nullptr;
  UByte* dataend_ = nullptr;
  // Offsets of the current and the first element record in the shape's records; the records.
  size_t elementrecord_ = 0;
  size_t firstrecord_ = 0;
  const ShapeHeader* header_ = nullptr;
  UWord elementflags_ = 0;
  DamageNode* node_ = nullptr;
};

// True when the target counts as destroyed: a null target; for a formation item or aircraft
// (size class 10 or more) unless it is dying (deadtime set) without a leader; for a ground
// target, when more than two thirds of its group's essential elements are damaged or, without
// essential elements, when the damage (weight x level of every damaged element) exceeds 500
// per member item.
bool TargetDamageLevel(const item* target);

// The position of element n of the item into out; true when that element stands (a formation
// item: the record n along its leader and follower links, true when its deadtime is 0).
bool ElementPosition(item* it, SLong n, Coords3D& out);

// The element a bomber aims at: the (n + 1)-th choice by score (an undamaged essential element
// first, then by weight, damaged and destroyed ones last); n itself for formation items, -1
// for no item, 0 for a negative n.
SLong ChooseAimElement(item* it, SLong n);

// The group member a bomber attacks when the item itself is badly damaged (its damage less 100
// per standing essential element above 699): the least damaged member scoring below 900. The
// element to aim at goes to element.
item* ChooseBombTarget(item* it, SLong& element, SLong n);

// The live (not destroyed) element nearest to the index (taken modulo the element count): the
// index itself, then one above, one below and so on; -1 when none stands.
SLong NearestLiveElement(item* it, SLong index);
// The first live element from n on (wrapping round); -1 when none stands.
SLong NextLiveElement(item* it, SLong n);

namespace target_damage {
// The shared dummy state byte back to 0 (tests).
void ResetForTests();
}  // namespace target_damage
