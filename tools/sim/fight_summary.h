#pragma once
// The fight in figures, printed before the final digest of the headless battle, counted from the
// same world events and fight lines that the account prints:
//   side RAF aircraft 4 bursts 12 hits 30 lost 2 bailed-out 1
//   side Luftwaffe aircraft 4 bursts 40 hits 55 lost 3 bailed-out 0
//   fight 612 19840
// A side's bursts are the runs of its aircraft's "fire" events of guns and cannon (a pause of more
// than a second starts a new burst; a bomb release is no burst), its hits the "hit" events of its
// rounds on the other side's aircraft, its losses the aircraft whose loss was booked ("kill") and
// its bail-outs the aircraft left by their crew. "fight" gives the tick of the first sighting and
// of the last loss, "-" for either that did not happen.

#include <map>
#include <string>
#include <vector>

#include "core/types.h"

namespace simtool {

// The account's sides: 1 RAF, 2 Luftwaffe; anything else is counted nowhere.
constexpr int kSideRaf = 1;
constexpr int kSideLuftwaffe = 2;

// A side's name in the account: "RAF", "Luftwaffe", "neutral" for any other.
const char* SideName(int side);

class FightSummary {
 public:
  // Ticks between two "fire" events of one aircraft beyond which a new burst starts.
  static constexpr long kBurstGap = 25;

  // An aircraft of a side, as it is when the run starts or when an event first names it; an
  // aircraft keeps the side it was first known with.
  void Aircraft(UWord uid, int side);
  // The side an aircraft was known with; 0 for one never named.
  int SideOf(UWord uid) const;

  void Sighting(long tick);
  void Fire(long tick, UWord uid);
  // A round of the aircraft by struck the aircraft target.
  void Hit(UWord target, UWord by);
  void Loss(long tick, UWord uid);
  void BailOut(UWord uid);

  // The side lines, RAF first, then the fight line.
  std::vector<std::string> Lines() const;

 private:
  struct Tally {
    int aircraft = 0;
    int bursts = 0;
    int hits = 0;
    int lost = 0;
    int bailedOut = 0;
  };
  Tally* TallyOf(int side);

  struct Known {
    int side = 0;
    long lastFire = -1;
    bool lost = false;
    bool bailedOut = false;
  };
  std::map<UWord, Known> aircraft_;
  Tally raf_;
  Tally luftwaffe_;
  long firstSighting_ = -1;
  long lastLoss_ = -1;
};

}  // namespace simtool
