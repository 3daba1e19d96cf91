#pragma once
// The directives of both sides at each period start: the Luftwaffe's directive record and its
// sixteen presets, the strategy machine that moves from preset to preset over the days, the
// automatic Luftwaffe run that turns the directive into raid orders and packages, and the RAF's
// automatic readiness and posture.
//
//   RunDirectives();                 // the end of every day start and period end
//   LWWorkingRecord w; LWDirectiveScale(w);   // what the directive dialogs preview
//
// No lock: the campaign's thread (the map's timer on the UI thread).

#include <array>
#include <vector>

#include "campaign/packages.h"
#include "core/types.h"

// The Luftwaffe directive record (428 bytes) and where the campaign record keeps it.
namespace lw_directive {
constexpr int BYTES = 428;
constexpr int CURRENT = 225;  // campaign record byte of the current record
constexpr int PRESETS = 653;  // the sixteen presets follow
constexpr int PRESET_COUNT = 16;
constexpr int ROWS = 9;
constexpr int ROW_BYTES = 44;
constexpr int CLASSES = 7;
// Row fields (offsets within a row).
constexpr int ROW_SHARE0 = 0;
constexpr int ROW_SHARE1 = 4;
constexpr int ROW_FLAGS = 8;  // bit 0: close escort
constexpr int ROW_EXTRA_TARGETS = 9;
constexpr int ROW_RAID_SIZE = 10;
constexpr int ROW_WEIGHTS = 12;
constexpr int ROW_LAST_RAID = 40;
// Record fields.
constexpr int ROW0_RAIDS = 396;
constexpr int ROW0_SIZE = 397;
constexpr int ROW0_ESCORT = 398;
constexpr int ROW0_MORNING_ONLY = 399;
constexpr int RESERVE_TYPE = 400;
constexpr int MORNING_SHARE = 404;
constexpr int AFTERNOON_SHARE = 408;
constexpr int ROLE_SET = 412;
constexpr int INTENSITY = 416;
constexpr int PERIOD_MODE = 420;
// The package templates (28 bytes each) in the campaign record.
constexpr int TEMPLATE_BYTES = 28;
constexpr int TEMPLATE_ROW7 = 141;
constexpr int TEMPLATE_ROW0 = 169;
constexpr int TEMPLATE_ROWS = 197;
constexpr int TEMPLATE_KIND = 14;
constexpr int TEMPLATE_ALTITUDE = 24;
// Counts of the working record.
constexpr int LIST_ENTRIES = 300;
constexpr int MAX_ORDERS = 100;
constexpr UWord LIST_END = 0x3FFF;
}  // namespace lw_directive

// Other campaign record fields the directives and the day use.
namespace campaign_field {
constexpr int ANNOUNCE_COUNTER = 11451;
constexpr int SUCCESS_CONVOYS = 11460;
constexpr int SUCCESS_INDUSTRY = 11462;
constexpr int RAF_READY_LEVEL = 7593;  // the player's RAF directive: readiness level below which
constexpr int RAF_READY_MIN = 7597;    // squadrons with this many pilots and aircraft are readied
constexpr int NO_DIRECTIVES_DIALOG = 11352;
}  // namespace campaign_field

// A view of a 428-byte directive record (the campaign's current one, a preset or a copy).
class LWDirectiveView {
 public:
  explicit LWDirectiveView(UByte* bytes) : b_(bytes) {}
  UByte* Bytes() const { return b_; }
  float Share0(int row) const {
    return F(row * lw_directive::ROW_BYTES + lw_directive::ROW_SHARE0);
  }
  float Share1(int row) const {
    return F(row * lw_directive::ROW_BYTES + lw_directive::ROW_SHARE1);
  }
  UByte RowFlags(int row) const {
    return B(row * lw_directive::ROW_BYTES + lw_directive::ROW_FLAGS);
  }
  UByte ExtraTargets(int row) const {
    return B(row * lw_directive::ROW_BYTES + lw_directive::ROW_EXTRA_TARGETS);
  }
  SWord RaidSize(int row) const;
  void SetRaidSize(int row, SWord size);
  float Weight(int row, int cls) const {
    return F(row * lw_directive::ROW_BYTES + lw_directive::ROW_WEIGHTS + 4 * cls);
  }
  void SetWeight(int row, int cls, float v) {
    SetF(row * lw_directive::ROW_BYTES + lw_directive::ROW_WEIGHTS + 4 * cls, v);
  }
  SLong LastRaid(int row) const {
    return I(row * lw_directive::ROW_BYTES + lw_directive::ROW_LAST_RAID);
  }
  void SetLastRaid(int row, SLong t) {
    SetI(row * lw_directive::ROW_BYTES + lw_directive::ROW_LAST_RAID, t);
  }
  UByte B(int at) const { return b_[at]; }
  void SetB(int at, UByte v) { b_[at] = v; }
  SLong I(int at) const;
  void SetI(int at, SLong v);
  float F(int at) const;
  void SetF(int at, float v);

 private:
  UByte* b_;
};

// The campaign's current directive record.
LWDirectiveView CurrentLWDirective();

// One raid order of a run.
struct LWRaidOrder {
  std::array<UByte, lw_directive::TEMPLATE_BYTES> tpl{};
  UWord target = 0;
  std::array<UWord, 8> extras{};  // zero-ended (seven at most)
  int countsRow = -1;             // the row whose class counts are the budget; -1 none (row 0)
};

struct LWTargetEntry {
  SLong uid = lw_directive::LIST_END;
  SLong key = 30000;
};
using LWTargetList = std::array<LWTargetEntry, lw_directive::LIST_ENTRIES>;

// The working record of one Luftwaffe run.
struct LWWorkingRecord {
  std::array<LWTargetList, 8> lists{};  // row 0's first
  std::array<int, 4> rowOrder{1, 2, 3, 5};
  std::vector<LWRaidOrder> orders;
  std::array<UByte, lw_directive::BYTES> directive{};
  std::array<float, lw_directive::CLASSES> avail{};
  // The per-type budgets of rows 1 to 7 (index the aircraft type number), and each row's result
  // bits (0x10000 no raid, 0x20000 role-2 attackers, 0x40000 no fighters of classes 0 and 1).
  std::array<TypeBudget, 8> counts{};
  std::array<SLong, 8> rowResult{};

  LWDirectiveView Directive() { return LWDirectiveView(directive.data()); }
  // The current record copied in.
  void CopyCurrent();
};

// Copies preset state over the current record and sets its escort positions.
void LoadLWPreset(SLong state);
// The strategy machine at the end of a day is NodeData::LWStrategyStep (an RAF player's
// Luftwaffe).
// Availability by class in the record; the total (3 per Gruppe counted). reserve: the fighter
// reserve (LWFighterReserve() in the run).
SLong LWAvailableStrength(LWWorkingRecord& w, SLong reserve);
// LWAvailableStrength, then scaled to the period and the rows' weights fixed up; the total.
SLong LWDirectiveScale(LWWorkingRecord& w, SLong reserve);
// The scaling alone (the second half of LWDirectiveScale), on w.avail as it stands.
void LWScaleToPeriod(LWWorkingRecord& w);
// Row lists and row order of the run (rows 1 to 7 collected, row 0 filled from 1, 2, 3, 5).
void LWBuildRunLists(LWWorkingRecord& w);
// The raid orders from lists, availability and record.
void LWBuildRaidOrders(LWWorkingRecord& w);
// The orders made into packages; the number of packages made.
int MakeDirectivePackages(LWWorkingRecord& w, bool keepTarget);
// The whole automatic Luftwaffe run.
void RunLWDirectives();
// The RAF's automatic posture (its readiness is NodeData::RAFAutoReadiness).
void RAFAutoPosture();
// Both sides' directives at a period start.
void RunDirectives();

namespace directives {
// The RAF's standing patrols at a period start: PlanRAFPatrols unless a test puts its own in
// place (null puts the planner back).
void SetPlanRAFPatrols(void (*plan)());
void PlanRAFPatrolsNow();
// Set while the directive run makes its packages.
bool MakingPackages();
void ResetForTests();
}  // namespace directives
