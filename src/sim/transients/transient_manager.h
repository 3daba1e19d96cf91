#pragma once
// The transient manager: the one list of live transient items, walked once per world tick;
// the deferred freeing of killed transients (a transient dies by being marked, and is unlinked
// and freed only by the draw thread's post-frame flush, so the frame drawer never meets a freed
// item); the limit of 1024 live transients; the table of transients that carry a handed-over
// smoke trail; the alert list of owner groups.
//
// Threads: launching, moving and killing run on the move-cycle thread (and on the UI thread for
// multiplayer messages while the move cycle is held off); the flush runs on the draw thread
// under the instance lock. The manager takes no lock of its own: the instance lock serialises
// the flush against the move cycle.

#include <array>
#include <utility>
#include <vector>

#include "core/types.h"
#include "sim/transients/transient_item.h"

class ViewPoint;
class World;
struct Coords3D;

// An alerted owner group and its count-down.
struct TransientAlert {
  UWord group = 0;
  SLong countdown = 0;
};

// A transient that carries a handed-over smoke trail, with the instance clock when it was
// registered; a free record holds null and -1.
struct TrailHolderRecord {
  item* holder = nullptr;
  SLong registered = -1;
};

class TransientManager {
 public:
  static constexpr SLong MAX_LIVE = 1024;
  static constexpr int TRAIL_HOLDER_SLOTS = 256;
  static constexpr int ALERT_SLOTS = 32;
  // The fade of trails released by a kill, centiseconds.
  static constexpr SLong KILL_TRAIL_FADE = 400;
  // An alert's count-down when refreshed, centiseconds.
  static constexpr SLong ALERT_TIME = 3000;

  // Start-up: the trail-holder table free, no list, no counts, the frame rate 0.
  void Init();
  // End of a 3D session (the world clear, after KillAllTransients with flushing): the global
  // count, the dead list, the live and trail-holder counts back to 0.
  void Reset();
  // A 3D session starts: the frame rate is 25 until the draw thread measures one.
  void StartSession();

  // ---- The list ----
  TransientItem* Head() const { return head_; }
  // Pushes a newly built transient on the front of the list; its local and own bits follow
  // its launcher (a transient launcher's, the player's launches, plain single play).
  void AddToTransientList(TransientItem* it);
  // Links the transient into the sector list of its position; every launcher calls it last.
  // A null world means the world of the current walk (nothing when there is none either).
  void AddTransientToWorld(TransientItem* it, World* world);
  // Kills a transient: marked dead (code 1), onto the dead list, freed by the next flush.
  // Held and dead transients are left alone (0). While one of its trails fades the transient
  // lives on: its timer becomes the fade time, which is returned. `immediate` goes to the
  // trail release.
  SLong KillTransient(TransientItem* it, bool immediate);
  // Kills every transient, held and kept ones too; with `flush`, then the trail release and
  // clean-up and the flush.
  void KillAllTransients(bool flush);
  // Kills the oldest killable transients until at most 1024 live, then the trail release and
  // clean-up. The list head is never killed.
  void TrimTransients();
  // Frees every killed transient (trimming first when more than 1024 live). Live transients'
  // launcher and partner links to freed items become null.
  void FlushDeadTransients();
  // The per-tick walk: every live transient moved by its mover, re-sectored when it crossed a
  // sector border; transients launched during the walk move first in the next tick.
  void MoveAllTransients(World& world);
  // The world of the current walk, that launchers add new transients to.
  World* WalkWorld() const { return walkworld_; }
  void SetWalkWorld(World* world) { walkworld_ = world; }

  SLong LiveCount() const { return livecount_; }
  TransientItem* DeadHead() const { return deadhead_; }

  // ---- Trail holders ----
  // All 256 records free, the count 0 (a new instance, a reset of the trails).
  void ClearTrailHolders();
  // Records the item with the current instance clock; false when the table is full.
  bool RegisterTrailHolder(item* it);
  // Frees the record that holds the item (none: nothing).
  void UnregisterTrailHolder(item* it);
  // Only for an aircraft: kills the holder registered first and frees its record; false when
  // there is none (or the item is not an aircraft).
  bool EvictOldestTrailHolder(item* aircraft);
  // Used records of the table.
  SWord TrailHolderRecords() const { return trailholdercount_; }
  const TrailHolderRecord& TrailHolderAt(int index) const { return trailholdertable_[index]; }
  // Live transients carrying a handed-over trail: the launches of trail holders and carriers
  // count one more, a kill that releases such a trail one fewer.
  SLong TrailHolders() const { return trailholders_; }
  void CountTrailHolder() { ++trailholders_; }

  // ---- Alerts ----
  // Alerts the owner group's items (vehicles halt, men run) unless the group is alerted
  // already or the list is full.
  void AlertGroup(UWord group, SLong value);
  // The count-down of the item's own group back to 3000.
  void RefreshAlert(const item* it);
  // Every count-down loses a time step; the expired records leave the list (compacted, in order)
  // and their groups go into `expired` (when given) in list order. Returns how many expired.
  SLong AlertListTick(SLong dt, std::array<UWord, ALERT_SLOTS>* expired = nullptr);
  void ClearAlertCount() { alertcount_ = 0; }
  SLong AlertCount() const { return alertcount_; }
  const TransientAlert& AlertAt(int index) const { return alerts_[index]; }

  // ---- The view ----
  // Frames per second of the draw thread; launchers thin their effects below 10 or 11.
  SWord FrameRate() const { return framerate_; }
  void SetFrameRate(SWord rate) { framerate_ = rate; }
  // The position of the current viewer; null: nothing counts as near.
  const Coords3D* ViewerPosition() const { return viewerpos_; }
  void SetViewerPosition(const Coords3D* position) { viewerpos_ = position; }
  // The view point of the current view; its instance clock stamps launches.
  ViewPoint* GetViewPoint() const { return viewpoint_; }
  void SetViewPoint(ViewPoint* viewPoint) { viewpoint_ = viewPoint; }
  // The view point's instance clock (centiseconds of the day); 0 without a view point.
  SLong InstanceClock() const;

  // Frees every transient without the frame's order (tests), then Init.
  void ResetForTests();

 private:
  // Unlinks and frees the dead list (the trim already run).
  void FreeDeadList();

  // A transient the trim may kill: its launch time and place in the list.
  struct TrimCandidate {
    ULong launchtime;
    size_t order;
    TransientItem* it;
  };

  TransientItem* head_ = nullptr;
  TransientItem* deadhead_ = nullptr;
  // The dead list's last item, so a kill appends in constant time.
  TransientItem* deadtail_ = nullptr;
  SLong livecount_ = 0;
  SLong trailholders_ = 0;
  SWord reserved6_ = 0;
  std::array<TransientAlert, ALERT_SLOTS> alerts_{};
  SLong alertcount_ = 0;
  SWord reserved200_ = 0;
  const Coords3D* viewerpos_ = nullptr;
  ViewPoint* viewpoint_ = nullptr;
  World* walkworld_ = nullptr;
  std::array<TrailHolderRecord, TRAIL_HOLDER_SLOTS> trailholdertable_{};
  SWord trailholdercount_ = 0;
  SWord trailholdercursor_ = 0;
  SWord framerate_ = 0;
  // Kept between calls so that the trim and the flush do not allocate each frame.
  std::vector<TrimCandidate> trimscratch_;
  std::vector<std::pair<World*, UWord>> sectorscratch_;
};

extern TransientManager Transient_Manager;

// The world tick's transient step and the draw thread's post-frame flush on the one manager.
// (MoveAllTransients(World&) is declared in tick_steps.h, FlushDeadTransients() in
// session_steps.h.)

namespace transient_manager {
// The manager back to start-up, every transient freed (tests).
void ResetForTests();
}  // namespace transient_manager
