/*
 * Keeps running totals of a fight per side and prints them as text. A map from UID to side and
 * flags decides what counts: shots, losses and bail-outs of an aircraft not yet registered are
 * dropped, so registration must come first. The two tallies and the first and last ticks then feed
 * the closing lines.
 */
#include "fight_summary.h"

#include <cstdio>

namespace simtool {

const char* SideName(int side) {
  switch (side) {
    case kSideRaf:
      return "RAF";
    case kSideLuftwaffe:
      return "Luftwaffe";
    default:
      return "neutral";
  }
}

// Null for any other side, so callers test the result before counting.
FightSummary::Tally* FightSummary::TallyOf(int side) {
  if (side == kSideRaf) return &raf_;
  if (side == kSideLuftwaffe) return &luftwaffe_;
  return nullptr;
}

void FightSummary::Aircraft(UWord uid, int side) {
  if (uid == 0 || aircraft_.contains(uid)) return;
  aircraft_[uid].side = side;
  if (Tally* t = TallyOf(side)) ++t->aircraft;
}

int FightSummary::SideOf(UWord uid) const {
  const auto it = aircraft_.find(uid);
  return it == aircraft_.end() ? 0 : it->second.side;
}

void FightSummary::Sighting(long tick) {
  if (firstSighting_ < 0) firstSighting_ = tick;
}

void FightSummary::Fire(long tick, UWord uid) {
  const auto it = aircraft_.find(uid);
  if (it == aircraft_.end()) return;
  Known& k = it->second;
  // The pause runs from the previous shot, not the burst's start: shots at ticks 100, 125 and 151
  // make two bursts, since 25 is within the gap and 26 is not.
  const bool newBurst = k.lastFire < 0 || tick - k.lastFire > kBurstGap;
  k.lastFire = tick;
  if (Tally* t = TallyOf(k.side); t != nullptr && newBurst) ++t->bursts;
}

void FightSummary::Hit(UWord target, UWord by) {
  const int bySide = SideOf(by);
  const int targetSide = SideOf(target);
  // Unknown shooters or targets and hits on the own side are left out.
  if (bySide == 0 || targetSide == 0 || bySide == targetSide) return;
  if (Tally* t = TallyOf(bySide)) ++t->hits;
}

void FightSummary::Loss(long tick, UWord uid) {
  const auto it = aircraft_.find(uid);
  // A repeated report neither counts twice nor moves the last loss tick.
  if (it == aircraft_.end() || it->second.lost) return;
  it->second.lost = true;
  lastLoss_ = tick;
  if (Tally* t = TallyOf(it->second.side)) ++t->lost;
}

void FightSummary::BailOut(UWord uid) {
  const auto it = aircraft_.find(uid);
  if (it == aircraft_.end() || it->second.bailedOut) return;
  it->second.bailedOut = true;
  if (Tally* t = TallyOf(it->second.side)) ++t->bailedOut;
}

std::vector<std::string> FightSummary::Lines() const {
  std::vector<std::string> lines;
  auto side = [&lines](int which, const Tally& t) {
    char line[160];
    std::snprintf(line, sizeof line, "side %s aircraft %d bursts %d hits %d lost %d bailed-out %d",
                  SideName(which), t.aircraft, t.bursts, t.hits, t.lost, t.bailedOut);
    lines.emplace_back(line);
  };
  side(kSideRaf, raf_);
  side(kSideLuftwaffe, luftwaffe_);
  // Tick 0 is a real tick; only the initial -1 prints as "-".
  auto tickText = [](long tick) { return tick < 0 ? std::string("-") : std::to_string(tick); };
  lines.push_back("fight " + tickText(firstSighting_) + " " + tickText(lastLoss_));
  return lines;
}

}  // namespace simtool
