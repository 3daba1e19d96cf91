/*
 * Judges how badly items are hit, and which element or group member to aim at, from the state
 * bytes in their animation blocks. DeadItemWalker steps through a shape's element records and the
 * item's block in parallel, and ElementsOf gathers a whole walk into the list that the scoring
 * functions read. Questions about a whole target go through GroupOf and ForEachMember, which find
 * the members by scanning the UID table. The destroyed test, the position lookup and the aim
 * choices branch early for formation items, which are linked by leader and follower instead of
 * having elements. A walker needs an Init call before it gives any element.
 */
#include "world/target_damage.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/error_reporter.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/unique_id.h"

namespace {

// Where the walker's fatal error says it came from.
constexpr const char* kDamageSource = "mfc\\.\\Damage";
constexpr int kFirstBytePtrLine = 934;

// The member items of a target group: UIDs outside the waypoint and ground-target bands, not in
// the band of the group's markers.
constexpr UWord kMemberExcludedFirst = 256;
constexpr UWord kMemberExcludedLast = 2815;
// Compared with what GetBandFromUID returns, which is a band's first UID, so this must be a start
// in UIDBandTable and not just some UID in the band.
constexpr UWord kMarkerBand = 0x1700;

// Target damage: capacity per member, two thirds of the essential elements.
constexpr SLong kCapacityPerMember = 500;

// Aim choice scores.
constexpr int kMaxScored = 40;
constexpr SLong kDestroyedScore = 2;
constexpr SLong kEssentialScore = 255;
// Lower than the 2 that a destroyed element scores, so an element already picked comes up again
// only when the others have had their turn.
constexpr SLong kPickedScore = 1;

// Bomb-target choice.
constexpr SLong kEmptyShapeDamage = 1000;
constexpr SLong kStandingEssentialOwn = 100;
constexpr SLong kStandingEssentialMember = 200;
constexpr SLong kOwnDamageLimit = 699;
constexpr SLong kMemberScoreLimit = 900;
constexpr SLong kEmptyShapeScore = 1000;

// A formation walk never takes more steps than a group has members.
constexpr SLong kMaxFormationSteps = 256;

// Writes through First() land here when a walk has no state byte. The value stays for the next
// caller, since only ResetForTests clears it.
UByte dummyByte = 0;

// A negative size becomes 0, so an element takes at least its state byte and the cursor moves
// forward on each step.
SLong AnimSize(ShapeNum shape) {
  return std::max<SLong>(GetEngine3dHooks().shapeAnimSize(shape), 0);
}

// One element as the choices need it.
struct ElementInfo {
  UByte damage = 0;
  SLong weight = 0;
  bool essential = false;
};

// Every element of the item (one for a single shape; none when its walk breaks at once).
std::vector<ElementInfo> ElementsOf(item& it) {
  std::vector<ElementInfo> out;
  DeadItemWalker w;
  w.Init(it.shape, it.Anim);
  if (w.ElementCount() == 0 || w.Broken()) return out;
  // Init has already made the first element current, so it is stored before the first Next. If the
  // walk breaks later, the elements gathered so far are kept.
  do {
    out.push_back({w.Damage(), w.Weight(), w.IsEssential()});
  } while (w.Next());
  return out;
}

// The group item and then, in rising UID order, every other member item of the group. The
// damage assessment leaves out the group's markers (band 0x1700); the bomb-aiming choice takes
// them as members like any other.
enum class Markers { Skip, Include };
template <class Visit>
void ForEachMember(item& group, Markers markers, Visit visit) {
  // The group item is visited whatever its shape, band or SGT; the filters below apply to the
  // other members only.
  visit(group);
  const UWord groupUid = group.UID();
  for (int uid = 1; uid < UID_TABLE_SIZE; ++uid) {
    if (uid == groupUid) continue;
    if (uid >= kMemberExcludedFirst && uid <= kMemberExcludedLast) continue;
    item* m = ItemFromUID(static_cast<UniqueID>(uid));
    if (m == nullptr || m->SGT != groupUid || m->shape == EMPTY_SHAPE) continue;
    if (markers == Markers::Skip && GetBandFromUID(static_cast<UniqueID>(uid)) == kMarkerBand) {
      continue;
    }
    visit(*m);
  }
}

// An SGT of 0 means the item is its own group. The result is null when that UID has no entry in
// the active table, even though the item itself exists.
item* GroupOf(const item& t) {
  const UWord uid = t.SGT != 0 ? t.SGT : t.UID();
  return ItemFromUID(uid);
}

bool IsFormation(const item& it) {
  return it.Status.size >= FORMATIONSIZE;
}

// Damage of an item: weight x level over its damaged elements, and its standing essentials.
struct ItemDamage {
  SLong damage = 0;
  SLong standingEssential = 0;
};

// An element of weight 50 at level 2 adds 100. An empty shape gets 1000, which is above both the
// 699 and the 900 limit of ChooseBombTarget.
ItemDamage DamageOf(item& it) {
  ItemDamage d;
  if (it.shape == EMPTY_SHAPE) {
    d.damage = kEmptyShapeDamage;
    return d;
  }
  for (const ElementInfo& e : ElementsOf(it)) {
    if (e.damage > 0) d.damage += e.weight * e.damage;
    if (e.essential && e.damage == 0) ++d.standingEssential;
  }
  return d;
}

}  // namespace

// The 1 added is the state byte itself, so two launchers give 19 x 2 + 1 = 39, the distance from
// the state byte to the element's own data.
SLong ElementLauncherSize(const UByte* state) {
  if (state == nullptr) return 0;
  return ELEMENT_LAUNCHER_SIZE * (*state & ELEMENT_LAUNCHER_COUNT_MASK) + 1;
}

// ---- DeadItemWalker ----

void DeadItemWalker::Init(ShapeNum shape, UByte* animData) {
  // A bare pointer carries no length, so only the shape's own size bounds this walk; the caller
  // must pass a block at least that long.
  Load(shape, animData, std::numeric_limits<size_t>::max());
}

void DeadItemWalker::Init(ShapeNum shape, const AnimDataPtr& block) {
  Load(shape, block.Data(), block.Size());
}

void DeadItemWalker::InitWithList(ShapeNum shape, AnimDataPtr* list) {
  Load(shape, list != nullptr ? list->Data() : nullptr, list != nullptr ? list->Size() : 0);
}

// Any earlier node is released first, and the report cells are zeroed before the hook receives
// them. The walk itself runs over the source's own block.
void DeadItemWalker::InitForNode(ShapeNum shape, item* source) {
  Free();
  reportcell0_ = 0;
  reportcell1_ = 0;
  node_ = GetCampaignHooks().createDamageNode(source, reportcell0_, reportcell1_);
  Load(shape, source != nullptr ? source->Anim.Data() : nullptr,
       source != nullptr ? source->Anim.Size() : 0);
}

void DeadItemWalker::Load(ShapeNum shape, UByte* data, size_t held) {
  // An empty block is treated as no block: the records are still walked, but each element reads as
  // level 0 and has no state byte.
  if (held == 0) data = nullptr;
  groupshape_ = shape;
  header_ = GetEngine3dHooks().getShapeData(shape);
  datastart_ = data;
  datacursor_ = data;
  done_ = false;
  broken_ = false;
  stateptr_ = nullptr;
  damage_ = 0;
  elementflags_ = 0;
  offsetx_ = offsety_ = offsetz_ = 0;
  if (header_ == nullptr || !header_->IsGroup()) {
    // A single shape: the item is its one element; its state is the block's first byte.
    elementshape_ = shape;
    weight_ = SINGLE_WEIGHT;
    totalweight_ = SINGLE_TOTAL_WEIGHT;
    elementcount_ = 1;
    stateptr_ = data;
    dataend_ = data != nullptr ? data + 1 : nullptr;
    damage_ = data != nullptr ? ElementDamage(*data) : 0;
    done_ = true;
    return;
  }
  // The smaller of the shape's size and the bytes held sets the end. A shape of 40 bytes over a
  // block of 30 stops at 30.
  dataend_ = data != nullptr
                 ? data + std::min(static_cast<size_t>(std::max<SLong>(AnimSize(shape), 0)), held)
                 : nullptr;
  // Count the whole element records and sum their weights; a record cut short by the end of
  // the shape ends the count (the walk stops there with the error).
  const std::vector<UByte>& records = header_->elementRecords;
  elementcount_ = 0;
  totalweight_ = 0;
  group_element::Element e;
  for (size_t at = 0; group_element::Read(records, at, e); at += group_element::RECORD_SIZE) {
    ++elementcount_;
    totalweight_ += e.weight;
  }
  firstrecord_ = 0;
  elementrecord_ = 0;
  if (elementcount_ == 0) {
    elementshape_ = 0;
    weight_ = 0;
    done_ = true;
    // A group without any element record is simply done; only a record that starts but is cut
    // short counts as broken.
    if (group_element::StartsAt(records, 0)) Break();
    return;
  }
  if (!MakeCurrent(firstrecord_, datacursor_)) return;
  if (elementcount_ < 2) done_ = true;
}

// All checks come before the first assignment, so after a failure the shape, weight, offsets and
// damage still describe the previous element, while Break clears the state pointer.
bool DeadItemWalker::MakeCurrent(size_t record, UByte* cursor) {
  group_element::Element e;
  if (header_ == nullptr || !group_element::Read(header_->elementRecords, record, e)) {
    Break();
    return false;
  }
  if (cursor != nullptr) {
    const SLong size = AnimSize(e.shape);
    // The state byte and the animation data must both fit: a size of 6 needs 7 bytes left.
    // Comparing the bytes left avoids forming a pointer past the block.
    if (cursor < datastart_ || cursor >= dataend_ || dataend_ - cursor < 1 + size) {
      Break();
      return false;
    }
  }
  elementrecord_ = record;
  elementshape_ = e.shape;
  weight_ = e.weight;
  offsetx_ = e.x;
  offsety_ = e.y;
  offsetz_ = e.z;
  elementflags_ = e.flags;
  datacursor_ = cursor;
  stateptr_ = cursor;
  // The level is copied here, so a later write through First() does not change what Damage()
  // returns for this element.
  damage_ = cursor != nullptr ? ElementDamage(*cursor) : 0;
  return true;
}

void DeadItemWalker::Break() {
  done_ = true;
  broken_ = true;
  stateptr_ = nullptr;
  _Error.SetErrorLocation(kDamageSource, kFirstBytePtrLine)
      .FatalError("%s: deadittfirstbyteptr is bollocks!", kDamageSource);
}

bool DeadItemWalker::Next() {
  if (done_ || header_ == nullptr) return false;
  const size_t next = elementrecord_ + group_element::RECORD_SIZE;
  // Running out of records is the normal end and leaves broken_ unset. A record that starts but is
  // incomplete passes this test and breaks the walk in MakeCurrent.
  if (!group_element::StartsAt(header_->elementRecords, next)) {
    done_ = true;
    return false;
  }
  UByte* cursor = nullptr;
  if (datacursor_ != nullptr) {
    // The step is measured with the current element's shape, so it must be taken before
    // MakeCurrent replaces it. With 7 bytes left and a step of 7, no state byte remains for the
    // next element.
    const SLong step = AnimSize(elementshape_) + 1;
    // The cursor stays inside the block; a step past its end breaks the walk.
    if (dataend_ - datacursor_ <= step) {
      Break();
      return false;
    }
    cursor = datacursor_ + step;
  }
  return MakeCurrent(next, cursor);
}

bool DeadItemWalker::NextDamaged() {
  if (elementcount_ <= 1) {
    done_ = true;
    return false;
  }
  const bool moved = Next();
  // Only elements stepped onto are reported; the one that InitForNode made current is not reported
  // here.
  if (moved && node_ != nullptr && stateptr_ != nullptr) {
    GetCampaignHooks().reportElementDamage(node_, *stateptr_);
  }
  return moved;
}

UByte* DeadItemWalker::FirstBytePtr() {
  if (stateptr_ != nullptr) return stateptr_;
  _Error.SetErrorLocation(kDamageSource, kFirstBytePtrLine)
      .FatalError("%s: deadittfirstbyteptr is bollocks!", kDamageSource);
  return &dummyByte;
}

bool DeadItemWalker::IsEssential() const {
  // A single shape is loaded with both shapes equal, so it is never essential and a target made
  // only of such items is judged by its damage sum.
  if (elementshape_ == groupshape_) return false;
  return group_element::IsEssential(elementflags_);
}

SLong DeadItemWalker::ElementDataSize() const {
  if (stateptr_ == nullptr) return 0;
  // With an animation size of 50 and two launchers this gives 51 - 39 = 12. A launcher count that
  // claims more than the block yields 0.
  const SLong size = AnimSize(elementshape_) + 1 - ElementLauncherSize(stateptr_);
  return std::max<SLong>(size, 0);
}

UByte* DeadItemWalker::ElementData() const {
  if (ElementDataSize() <= 0) return nullptr;
  return stateptr_ + ElementLauncherSize(stateptr_);
}

void DeadItemWalker::ResetElement() {
  if (stateptr_ != nullptr) *stateptr_ = static_cast<UByte>(*stateptr_ & ~ELEMENT_RESET_FLAG);
}

void DeadItemWalker::Free() {
  // The pointer is cleared afterwards, so the destructor does nothing more after an explicit Free.
  if (node_ != nullptr) GetCampaignHooks().freeDamageNode(node_);
  node_ = nullptr;
}

// ---- Target choices ----

bool TargetDamageLevel(const item* target) {
  if (target == nullptr) return true;
  if (IsFormation(*target)) {
    const auto* f = static_cast<const FormationItem*>(target);
    return !(f->Status.deadtime != 0 && f->leader == nullptr);
  }
  item* group = GroupOf(*target);
  if (group == nullptr) return false;
  SLong capacity = 0;
  SLong damage = 0;
  SLong essential = 0;
  SLong damagedEssential = 0;
  ForEachMember(*group, Markers::Skip, [&](item& m) {
    capacity += kCapacityPerMember;
    for (const ElementInfo& e : ElementsOf(m)) {
      if (e.damage > 0) {
        damage += e.weight * e.damage;
        if (e.essential) ++damagedEssential;
      }
      if (e.essential) ++essential;
    }
  });
  // Any level above 0 counts as damaged here, and exactly two thirds is not enough: of 6
  // essentials, 4 give 12 > 12, which fails, and 5 give 15 > 12.
  if (essential > 0) return 3 * damagedEssential > 2 * essential;
  // One lone single shape of weight 300 has a capacity of 500: level 1 gives 300 and stands, level
  // 2 gives 600 and counts as destroyed.
  return damage > capacity;
}

bool ElementPosition(item* it, SLong n, Coords3D& out) {
  if (it == nullptr) return false;
  if (IsFormation(*it)) {
    auto* cur = static_cast<FormationItem*>(it);
    SLong steps = n;
    if (cur->leader != nullptr) {
      cur = cur->leader;
      steps = n - 1;
    }
    steps = std::clamp<SLong>(steps, 0, kMaxFormationSteps);
    for (SLong i = 0; i < steps; ++i) {
      // An item without a follower steps back to its leader, and one with neither link stays put,
      // so a large n still ends on an item. The clamp above bounds the loop even if the links form
      // a ring.
      if (cur->follower != nullptr) {
        cur = cur->follower;
      } else if (cur->leader != nullptr) {
        cur = cur->leader;
      }
    }
    out = cur->World;
    return cur->Status.deadtime == 0;
  }
  if (it->shape == EMPTY_SHAPE) return false;
  DeadItemWalker w;
  w.Init(it->shape, it->Anim);
  // The loop ends with the walk, so an n past the end gives the last element and a negative n the
  // first.
  for (SLong i = 0; i < n && w.Next(); ++i) {
  }
  const Coords3D offset = w.Offset();
  out = {it->World.X + offset.X, it->World.Y + offset.Y, it->World.Z + offset.Z};
  // The position has been written even when this returns false; only a null item or an empty shape
  // leaves out untouched.
  return !w.Broken() && w.Damage() != ELEMENT_DESTROYED;
}

SLong ChooseAimElement(item* it, SLong n) {
  if (it == nullptr) return -1;
  if (IsFormation(*it)) return n;
  if (n < 0) return 0;
  std::vector<SLong> scores;
  for (const ElementInfo& e : ElementsOf(*it)) {
    if (static_cast<int>(scores.size()) >= kMaxScored) break;
    SLong s;
    if (e.damage == ELEMENT_DESTROYED) {
      s = kDestroyedScore;
    } else if (e.damage > 0) {
      // Weight 60 at level 2 scores 60 / 3 + 2 = 22, against 62 when undamaged.
      s = e.weight / (e.damage + 1) + 2;
    } else if (e.essential) {
      s = kEssentialScore;
    } else {
      s = e.weight + 2;
    }
    scores.push_back(s);
  }
  if (scores.empty()) return 0;
  SLong pick = 0;
  // Each round picks the highest score, the lower index winning a tie, and then demotes it. Scores
  // 12, 52 and 255 give element 2 for n = 0, element 1 for n = 1 and element 0 for n = 2.
  for (SLong round = 0; round <= n; ++round) {
    pick = 0;
    for (size_t i = 1; i < scores.size(); ++i) {
      if (scores[i] > scores[static_cast<size_t>(pick)]) pick = static_cast<SLong>(i);
    }
    SLong& best = scores[static_cast<size_t>(pick)];
    best = best == kPickedScore ? 0 : kPickedScore;
    // Every element picked down to 0: further rounds give the first again.
  }
  return pick;
}

item* ChooseBombTarget(item* it, SLong& element, SLong n) {
  element = 0;
  if (it == nullptr) return nullptr;
  if (IsFormation(*it)) {
    auto* top = static_cast<FormationItem*>(it);
    for (SLong i = 0; i < kMaxFormationSteps && top->leader != nullptr; ++i) top = top->leader;
    element = n;
    return top;
  }
  item* chosen = it;
  const ItemDamage own = DamageOf(*it);
  // Damage 950 with two standing essentials gives 750 and starts the search; with three it gives
  // 650 and the item stays the target.
  if (own.damage - kStandingEssentialOwn * own.standingEssential > kOwnDamageLimit) {
    if (item* group = GroupOf(*it)) {
      // With an empty group shape each member scores 1000, which never beats 900, so the item
      // itself remains chosen.
      const bool empty = group->shape == EMPTY_SHAPE;
      SLong best = kMemberScoreLimit;
      ForEachMember(*group, Markers::Include, [&](item& m) {
        SLong score = kEmptyShapeScore;
        if (!empty) {
          const ItemDamage d = DamageOf(m);
          score = d.damage - kStandingEssentialMember * d.standingEssential;
        }
        // Equal scores keep the member visited first: the group item, then the lowest UID.
        // Standing essentials can push a score below 0, which makes a member more attractive.
        if (score < best) {
          best = score;
          chosen = &m;
        }
      });
    }
  }
  element = ChooseAimElement(chosen, n);
  return chosen;
}

SLong NearestLiveElement(item* it, SLong index) {
  if (it == nullptr) return -1;
  const std::vector<ElementInfo> elements = ElementsOf(*it);
  const SLong count = static_cast<SLong>(elements.size());
  if (count == 0) return -1;
  // The remainder of a negative number is negative in C++, hence the second step: index -1 of 5
  // elements becomes 4.
  const SLong start = ((index % count) + count) % count;
  for (SLong d = 0; d < count; ++d) {
    // This search does not wrap. From 3 of 5 elements it tries 3, 4, 2, 1 and 0, skipping indices
    // outside the list.
    for (SLong i : {start + d, start - d}) {
      if (i < 0 || i >= count) continue;
      if (elements[static_cast<size_t>(i)].damage != ELEMENT_DESTROYED) return i;
    }
  }
  return -1;
}

SLong NextLiveElement(item* it, SLong n) {
  if (it == nullptr) return -1;
  const std::vector<ElementInfo> elements = ElementsOf(*it);
  const SLong count = static_cast<SLong>(elements.size());
  if (count == 0) return -1;
  const SLong start = ((n % count) + count) % count;
  for (SLong k = 0; k < count; ++k) {
    // This one wraps: from 3 of 5 elements it tries 3, 4, 0, 1 and 2.
    const SLong i = (start + k) % count;
    if (elements[static_cast<size_t>(i)].damage != ELEMENT_DESTROYED) return i;
  }
  return -1;
}

namespace target_damage {

void ResetForTests() {
  dummyByte = 0;
}

}  // namespace target_damage
