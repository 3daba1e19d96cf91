// Forward references: the fix-up tree of a load, and the placing of items that may wait for
// the item their position is relative to.

#include <algorithm>
#include <cstdio>

#include "core/error_reporter.h"
#include "core/settings_file.h"
#include "world/expr_tree.h"
#include "world/global_vars.h"
#include "world/landscape_hooks.h"
#include "world/persons2.h"
#include "world/waypoint.h"
#include "world/world_sectors.h"

namespace {

// A negative Y of a placed item is a height above the ground; within this of the ground the
// item counts as standing on it.
constexpr SLong kNearGround = -600;

constexpr UWord kPitchUnset = 0x8000;

// The key a pending code of an evaluation waits on. A UID held by global g that is not set yet
// gives the code 0x80000000 + g; what waits for it is kept under -g, the key the make step that
// names the global's item resolves. Any other code is the awaited UID itself.
SLong KeyOfPendingCode(ULong code) {
  const ULong global = code & 0x7FFFFFFFu;
  if ((code & 0x80000000u) != 0 && global > 0 && global < GLOBAL_VAR_COUNT) {
    return -static_cast<SLong>(global);
  }
  return static_cast<SLong>(code);
}

bool IsInfoRecord(const item& it) {
  return it.sectorlink == item::NeverInSector();
}

bool IsWorldWaypoint(const item& it) {
  return it.Status.size == WAYPOINTSIZE && !IsInfoRecord(it);
}

bool IsMobile(const item& it) {
  return it.Status.size >= MOBILESIZE && !IsInfoRecord(it);
}

bool TargetPending(const item& it) {
  return IsWorldWaypoint(it) && static_cast<const WayPoint&>(it).target == Persons2::PendingRef();
}

bool RouteWaypointPending(const item& it) {
  return IsMobile(it) && static_cast<const MobileItem&>(it).waypoint == Persons2::PendingRef();
}

bool PitchUnset(const item& it) {
  return IsMobile(it) && static_cast<const HeadingPitchItem&>(it).pitch == kPitchUnset;
}

// Everything the decision to apply a reference reads of the awaited item.
struct AwaitedState {
  bool yPending;
  bool targetPending;
  bool waypointPending;
  bool pitchUnset;
  bool operator==(const AwaitedState&) const = default;
};

AwaitedState StateOf(const item& it) {
  return AwaitedState{Persons2::IsPositionPending(it), TargetPending(it), RouteWaypointPending(it),
                      PitchUnset(it)};
}

// Whether the reference can be applied now that it is the awaited item.
bool CanApply(const FixUpNode& node, const item& it) {
  switch (node.kind) {
    case FIXUP_FIELD:
      return true;
    case FIXUP_POSITION:
    case FIXUP_POSITION_TO_SECTOR:
      return !Persons2::IsPositionPending(it) && !TargetPending(it);
    default:
      // A facing or placing step waiting on its own item needs its route; one waiting on
      // another item needs that item complete.
      if (&it == node.subject) return !RouteWaypointPending(it);
      if (IsWorldWaypoint(it)) return !Persons2::IsPositionPending(it) && !TargetPending(it);
      if (IsMobile(it)) return !PitchUnset(it);
      return !Persons2::IsPositionPending(it);
  }
}

}  // namespace

void Persons2::ReportLoad(int line, const char* text) {
  _Error.SetErrorLocation("BFIELDS\\Persons3", line).FatalError("%s", text);
}

item* Persons2::LookUpKey(SLong key) {
  return key > 0 && key < UID_TABLE_SIZE ? ItemFromUID(static_cast<UniqueID>(key)) : nullptr;
}

// ---- Recording ----

FixUpNode* Persons2::Record(std::unique_ptr<FixUpNode> node) {
  if (fixups_ == nullptr) fixups_ = std::make_unique<FixUpTree>();
  FixUpNode* n = fixups_->Insert(std::move(node));
  MarkKey(n->key);
  return n;
}

void Persons2::Discard(FixUpNode* node) {
  const SLong key = node->key;
  fixups_->Remove(node);
  MarkKey(key);
}

void Persons2::DeferField(item& owner, void* field, SLong uid, void (*assign)(void*, item*)) {
  auto node = std::make_unique<FixUpNode>(FIXUP_FIELD, uid);
  node->subject = &owner;
  node->field = field;
  node->assign = assign;
  Record(std::move(node));
}

void Persons2::AddPositionFixUp(item& it, SLong uid, ExprHolder&& position, bool addToSector) {
  it.World.Y |= PENDING_Y;
  if (uid == 0) {
    ReportLoad(__LINE__, "Asked for zero UID source");
    return;
  }
  auto node =
      std::make_unique<FixUpNode>(addToSector ? FIXUP_POSITION_TO_SECTOR : FIXUP_POSITION, uid);
  node->subject = &it;
  node->position = std::move(position);
  Record(std::move(node));
}

void Persons2::AddBasePositionFixUp(item& it, SLong uid, bool addToSector) {
  AddPositionFixUp(it, uid, ExprHolder(), addToSector);
}

void Persons2::AddFixUp(item& it, SLong uid, FixUpKind kind) {
  auto node = std::make_unique<FixUpNode>(kind, uid);
  node->subject = &it;
  Record(std::move(node));
}

// ---- Applying ----

void Persons2::MarkKey(SLong key) {
  if (walking_) changedKeys_.push_back(key);
}

void Persons2::NoteItemChanged(const item& it) {
  MarkKey(it.UID());
}

void Persons2::Apply(FixUpNode& node, item& it) {
  switch (node.kind) {
    case FIXUP_FIELD:
      node.assign(node.field, &it);
      NoteItemChanged(*node.subject);
      return;
    case FIXUP_POSITION:
    case FIXUP_POSITION_TO_SECTOR: {
      item& subject = *node.subject;
      Coords3D point{};
      ULong code = EXPR_DONE;
      if (node.position.HasExpr()) {
        code = node.position.EvalPosition(point);
      } else {
        point = it.World;
      }
      if (code != EXPR_DONE && code != EXPR_CANNOT) {
        // The position now waits for something else.
        const SLong awaited = KeyOfPendingCode(code);
        if (awaited == node.key) {
          ReportLoad(__LINE__, "Forward reference fixup gone recursive!");
          return;
        }
        AddPositionFixUp(subject, awaited, std::move(node.position),
                         node.kind == FIXUP_POSITION_TO_SECTOR);
        return;
      }
      subject.World.X = expr_tree::Add(subject.World.X, point.X);
      subject.World.Y = expr_tree::Add(subject.World.Y & ~PENDING_Y, point.Y);
      subject.World.Z = expr_tree::Add(subject.World.Z, point.Z);
      if (node.kind == FIXUP_POSITION_TO_SECTOR) AddToWorld(subject);
      NoteItemChanged(subject);
      return;
    }
    case FIXUP_FACE_LEAD_FLIGHT:
      FaceLeadFlight(*node.subject);
      break;
    case FIXUP_FACE_ROUTE:
      FaceRoute(*node.subject);
      break;
    case FIXUP_PLACE_ON_LEAD_FLIGHT:
      PlaceOnLeadFlight(*node.subject);
      break;
    case FIXUP_PLACE_IN_FORMATION:
      PlaceInFormation(*node.subject);
      break;
    default:
      break;
  }
  NoteItemChanged(*node.subject);
}

SLong Persons2::ResolveFixUps(item* it, SLong key) {
  if (it == nullptr || fixups_ == nullptr) return 0;
  FixUpTree& tree = *fixups_;
  SLong applied = 0;
  // The nodes of the key in the order they were recorded. After an application the search
  // starts again from the first, unless nothing the decisions read has changed, in which case
  // the nodes passed over would be passed over again.
  AwaitedState state = StateOf(*it);
  FixUpNode* n = tree.First(key);
  while (n != nullptr) {
    if (!CanApply(*n, *it)) {
      FixUpNode* next = tree.NextOfKey(n);
      // A reference that waits for global g's item moves to the UID the global holds now.
      if (key < 0 && key > -GLOBAL_VAR_COUNT) {
        const SLong now = GlobalVarValue(static_cast<ULong>(-key));
        if (now != key) {
          auto copy = std::make_unique<FixUpNode>(n->kind, now);
          copy->subject = n->subject;
          copy->field = n->field;
          copy->assign = n->assign;
          copy->position = std::move(n->position);
          Record(std::move(copy));
          Discard(n);
        }
      }
      n = next;
      continue;
    }
    Apply(*n, *it);
    applied = 1;
    FixUpNode* next = tree.NextOfKey(n);
    Discard(n);
    const AwaitedState now = StateOf(*it);
    if (now != state) {
      state = now;
      next = tree.First(key);
    }
    n = next;
  }
  return applied;
}

void Persons2::UpdateCandidate(SLong key) {
  FixUpNode* first = fixups_->First(key);
  if (first == nullptr) return;
  bool candidate = false;
  if (const item* it = LookUpKey(key)) {
    for (FixUpNode* n = first; n != nullptr && !candidate; n = fixups_->NextOfKey(n)) {
      candidate = CanApply(*n, *it);
    }
  }
  fixups_->SetMark(first, candidate);
}

SLong Persons2::ApplyPendingFixUps() {
  if (fixups_ == nullptr || fixups_->Empty()) return 0;
  FixUpTree& tree = *fixups_;
  tree.ForEach([](FixUpNode& n) { n.position.Freeze(); });
  // The walk applies, each time, what waits for the key of the first node in pre-order whose
  // item is there and has something to apply. Only a key whose nodes or item changed can
  // change its answer, so the answers are kept on the key's first node and looked at again
  // only for those keys.
  walking_ = true;
  changedKeys_.clear();
  for (FixUpNode* n = tree.FirstInKeyOrder(); n != nullptr; n = tree.FirstOfNextKey(n)) {
    UpdateCandidate(n->key);
  }
  while (FixUpNode* n = tree.FirstMarked()) {
    const SLong key = n->key;
    if (ResolveFixUps(LookUpKey(key), key) == 0) tree.SetMark(n, false);
    std::vector<SLong> changed;
    changed.swap(changedKeys_);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    for (SLong k : changed) UpdateCandidate(k);
  }
  walking_ = false;
  changedKeys_.clear();
  return tree.Empty() ? 0 : 1;
}

void Persons2::DropFixUps() {
  if (fixups_ == nullptr) return;
  // Fields that still wait would point at nothing: they name no item.
  fixups_->ForEach([](FixUpNode& n) {
    if (n.kind == FIXUP_FIELD) n.assign(n.field, nullptr);
  });
  fixups_->Clear();
}

SLong Persons2::EndFixUps() {
  if (ApplyPendingFixUps() == 0) return 0;
  char line[64];
  std::snprintf(line, sizeof line, "Unresolved UIDS! One is: %x\n",
                static_cast<ULong>(fixups_->Root()->key));
  AppendToTlxOut(line);
  DropFixUps();
  return 1;
}

// ---- Placing ----

void Persons2::EnterItem(item& it) {
  SetUIDEntry(&it);
  NoteItemChanged(it);
}

void Persons2::AddToWorld(item& it) {
  if (world != nullptr) world->AddToSector(&it);
}

SLong Persons2::PlaceItem(item& it, ExprHolder& position, bool addToSector) {
  Coords3D point{};
  const ULong code = EvalPointExpr(position, point);
  it.World = point;
  if (code != EXPR_DONE && code != EXPR_CANNOT) {
    // The item it is placed by is not there yet.
    AddPositionFixUp(it, KeyOfPendingCode(code), std::move(position), addToSector);
    return 0;
  }
  if (addToSector && it.Status.size != WAYPOINTSIZE) AddToWorld(it);
  if (it.World.Y >= 0) return 0;
  const SLong height = it.World.Y;
  it.World.Y = expr_tree::Sub(GetLandscapeHooks().groundLevelAt(it.World), height);
  return height >= kNearGround ? 1 : 0;
}
