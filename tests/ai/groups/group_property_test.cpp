// Random groups stay consistent while every member leaves in random order.
//
// Each seed builds 2-5 groups of one side or the other: plain groups of 1-4 flights of 1-4
// aircraft linked as the loader links them, groups expanded from a group record, and group
// records not yet expanded. Some groups follow an earlier group of their side (its first
// aircraft or its record); some first aircraft name themselves as lead flight, as the loader
// leaves them. The AI knows every group (its first aircraft or its record). Targets are given
// through SetUnfriendly, so the attacker back links are those the engagement code makes.
//
// Then every aircraft and record leaves in random order, by RemoveAcFromGroup,
// RemoveSAGFromGroup, or RemoveFromFlight followed by RemoveAcFromGroup (the damage walk's
// order for an aircraft that dies). After each step the checker looks at every record of the
// fleet; a failure names the seed and the step.

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "ai/engagement/engagement.h"
#include "ai/groups/group_queries.h"
#include "ai/groups/group_removal.h"
#include "ai/engagement/known_aircraft.h"
#include "group_test_support.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"

namespace {

using grouptest::Fleet;

enum class Kind { Plain, Expanded, Unexpanded };

struct GroupInfo {
  Kind kind = Kind::Plain;
  int side = 0;
  AirStruc* record = nullptr;       // the group record, if any
  AirStruc* first = nullptr;        // the first aircraft at the start, if any
  std::vector<AirStruc*> aircraft;  // every aircraft of the group
};

struct Scene {
  Fleet fleet;
  std::vector<GroupInfo> groups;
  std::vector<AirStruc*> aircraft;
  std::vector<AirStruc*> records;
  // Aircraft taken out of their groups; records whose every reference went.
  std::unordered_set<const item*> removed;
  std::unordered_set<const item*> released;
};

class Random {
 public:
  explicit Random(unsigned seed) : rng_(seed) {}
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  template <class T>
  T& Pick(std::vector<T>& v) {
    return v[static_cast<size_t>(Between(0, static_cast<int>(v.size()) - 1))];
  }
  std::mt19937& Engine() { return rng_; }

 private:
  std::mt19937 rng_;
};

std::string Uid(const item* it) {
  std::ostringstream s;
  s << std::hex << "0x" << (it != nullptr ? it->UID() : 0);
  return s.str();
}

void Build(Scene& sc, Random& rnd) {
  UWord uid = 0x100;
  const int count = rnd.Between(2, 5);
  for (int g = 0; g < count; ++g) {
    GroupInfo info;
    info.side = rnd.Between(1, 2);
    info.kind = static_cast<Kind>(rnd.Between(0, 2));
    if (info.kind == Kind::Unexpanded) {
      info.record = &sc.fleet.GroupRecord(uid++, info.side, static_cast<SWord>(rnd.Between(1, 16)));
      known_aircraft::Add(info.record);
    } else {
      std::vector<int> sizes(static_cast<size_t>(rnd.Between(1, 4)));
      for (int& s : sizes) s = rnd.Between(1, 4);
      auto flights = sc.fleet.Group(sizes, info.side, uid);
      for (auto& flight : flights) {
        for (AirStruc* a : flight) info.aircraft.push_back(a);
      }
      uid = static_cast<UWord>(uid + info.aircraft.size());
      info.first = flights[0][0];
      if (info.kind == Kind::Expanded) {
        info.record =
            &sc.fleet.GroupRecord(uid++, info.side, static_cast<SWord>(info.aircraft.size()));
        grouptest::Expand(*info.record, *info.first);
      }
      known_aircraft::Add(info.kind == Kind::Expanded ? info.record : info.first);
    }
    // The group's own lead flight: none, itself (the loader's way), or an earlier group of its
    // side that it follows.
    std::vector<GroupInfo*> ahead;
    for (GroupInfo& other : sc.groups) {
      if (other.side == info.side) ahead.push_back(&other);
    }
    const int lead = rnd.Between(0, 3);
    AirStruc* followed = nullptr;
    if (lead == 1 && info.first != nullptr) {
      info.first->fly.leadflight = info.first;
    } else if (lead >= 2 && !ahead.empty()) {
      GroupInfo& other = *rnd.Pick(ahead);
      followed = other.first;
      if (other.kind == Kind::Unexpanded || (other.kind == Kind::Expanded && rnd.Between(0, 1))) {
        followed = other.record;
      }
      if (info.first != nullptr) info.first->fly.leadflight = followed;
      if (info.record != nullptr) info.record->fly.leadflight = followed;
    }
    for (AirStruc* a : info.aircraft) sc.aircraft.push_back(a);
    if (info.record != nullptr) sc.records.push_back(info.record);
    sc.groups.push_back(info);
  }

  // Targets across the sides: an aircraft targets an aircraft or an unexpanded record, a
  // record targets a record.
  auto targetsFor = [&](const AirStruc& attacker) {
    std::vector<AirStruc*> out;
    const bool isRecord = attacker.fly.numinsag != 0;
    for (AirStruc* a : sc.aircraft) {
      if (!isRecord && a->Nationality() != attacker.Nationality()) out.push_back(a);
    }
    for (AirStruc* r : sc.records) {
      if (r->Nationality() == attacker.Nationality()) continue;
      if (isRecord || ai_groups::IsUnexpandedSAG(r)) out.push_back(r);
    }
    return out;
  };
  std::vector<AirStruc*> attackers = sc.aircraft;
  for (AirStruc* r : sc.records) {
    if (ai_groups::IsUnexpandedSAG(r)) attackers.push_back(r);
  }
  for (AirStruc* a : attackers) {
    if (rnd.Between(0, 2) != 0) continue;
    std::vector<AirStruc*> targets = targetsFor(*a);
    if (!targets.empty()) ai::SetUnfriendly(a, rnd.Pick(targets));
  }
}

bool KnownStandsFor(const AirStruc* first) {
  for (SLong n = 0; n < known_aircraft::kEntries; ++n) {
    const AirStruc* k = known_aircraft::At(n);
    if (k == first || (k != nullptr && k->fly.numinsag != 0 && k->fly.expandedsag == first)) {
      return true;
    }
  }
  return false;
}

// Empty when the fleet is consistent, else the first fault found.
std::string Check(Scene& sc) {
  std::ostringstream err;
  auto removed = [&](const item* p) { return p != nullptr && sc.removed.count(p) != 0; };
  auto released = [&](const item* p) { return p != nullptr && sc.released.count(p) != 0; };

  for (AirStruc& a : sc.fleet.All()) {
    const std::pair<const char*, const item*> links[] = {
        {"leader", a.leader},
        {"follower", a.follower},
        {"nextflight", a.fly.nextflight},
        {"leadflight", a.fly.leadflight},
        {"expandedsag", a.fly.expandedsag},
        {"unfriendly", a.ai.unfriendly},
        {"attacker", a.ai.attacker},
    };
    for (const auto& [name, link] : links) {
      if (removed(link)) {
        err << Uid(&a) << "'s " << name << " names the removed " << Uid(link);
        return err.str();
      }
      if (released(link) && std::string(name) != "expandedsag") {
        err << Uid(&a) << "'s " << name << " names the released record " << Uid(link);
        return err.str();
      }
    }
    if (removed(&a)) {
      for (const auto& [name, link] : links) {
        if (link != nullptr) {
          err << "the removed " << Uid(&a) << " keeps its " << name;
          return err.str();
        }
      }
      if (a.formation != 0) return "the removed " + Uid(&a) + " keeps a formation place";
    }
    if (released(&a)) {
      if (a.ai.unfriendly || a.ai.attacker || a.fly.leadflight || a.fly.nextflight ||
          std::any_of(std::begin(a.ai.spotted), std::end(a.ai.spotted),
                      [](const item* s) { return s != nullptr; })) {
        return "the released record " + Uid(&a) + " keeps a link";
      }
    }
    // A record standing for a group names its first aircraft, which names it back.
    if (a.fly.numinsag != 0 && a.fly.expandedsag != nullptr) {
      const AirStruc* first = a.fly.expandedsag;
      if (first->fly.expandedsag != &a || first->formation != 0) {
        return "the record " + Uid(&a) + " and its first aircraft " + Uid(first) + " disagree";
      }
    }
    if (const item* attacker = a.ai.attacker) {
      if (attacker->Status.size != AIRSTRUCSIZE ||
          static_cast<const AirStruc*>(attacker)->ai.unfriendly != &a) {
        return Uid(&a) + "'s attacker " + Uid(attacker) + " does not target it";
      }
    }
  }
  for (SLong n = 0; n < known_aircraft::kEntries; ++n) {
    if (removed(known_aircraft::At(n))) {
      return "the known aircraft hold the removed " + Uid(known_aircraft::At(n));
    }
  }

  // Groups: every aircraft still in one is reached exactly once from its first aircraft, which
  // the AI knows; flights and followers agree.
  std::vector<AirStruc*> heads;
  std::unordered_set<const AirStruc*> inSomeGroup;
  for (AirStruc* a : sc.aircraft) {
    if (removed(a)) continue;
    inSomeGroup.insert(a);
    AirStruc* head = FindFormpos0(*a);
    if (std::find(heads.begin(), heads.end(), head) == heads.end()) heads.push_back(head);
  }
  for (AirStruc* head : heads) {
    if (head->formation != 0) return "the first aircraft " + Uid(head) + " has a place";
    if (!KnownStandsFor(head)) return "the AI does not know the group of " + Uid(head);
    std::unordered_set<const AirStruc*> seen;
    int flights = 0;
    for (AirStruc* flight = head; flight != nullptr; flight = flight->fly.nextflight) {
      if (++flights > 64) return "the flights from " + Uid(head) + " loop";
      for (FormationItem* m = flight; m != nullptr; m = m->follower) {
        auto* member = static_cast<AirStruc*>(m);
        if (!seen.insert(member).second) return Uid(member) + " is reached twice";
        if (!inSomeGroup.count(member)) return "the walk reaches " + Uid(member);
        if (FindFormpos0(*member) != head) {
          return Uid(member) + " is walked from " + Uid(head) + " but its first is " +
                 Uid(FindFormpos0(*member));
        }
        if (member == flight) {
          if (member->leader != nullptr) return "the flight leader " + Uid(member) + " has one";
        } else if (member->leader != flight) {
          return "the follower " + Uid(member) + " does not name its flight leader";
        }
        if (member != head) {
          if (member->formation == 0) return Uid(member) + " has the first aircraft's place";
          if (member->fly.leadflight != nullptr && member->fly.leadflight != head) {
            return Uid(member) + "'s lead flight is not its first aircraft";
          }
        }
      }
    }
    for (const AirStruc* a : inSomeGroup) {
      if (FindFormpos0(*const_cast<AirStruc*>(a)) == head && !seen.count(a)) {
        return Uid(a) + " is not reached from its first aircraft " + Uid(head);
      }
    }
  }
  return {};
}

// What RemoveFromFlight promises: the aircraft is out of its flight's chain, a follower took
// over a flight it led, and it flies on without a pilot with its own links kept.
std::string RemoveFromFlightChecked(AirStruc& x) {
  FormationItem* const oldLeader = x.leader;
  FormationItem* const oldFollower = x.follower;
  AirStruc* const oldNext = x.fly.nextflight;
  AirStruc* const oldLead = x.fly.leadflight;
  const UByte oldPlace = x.formation;
  const UByte side = x.Nationality();
  AirStruc* r = ai_groups::RemoveFromFlight(&x);
  if (r != oldFollower) return "RemoveFromFlight did not give the former follower";
  if (x.MoveCode() != AUTO_NOPPILOT || x.Nationality() != side) return "movecode or side";
  if (oldLeader != nullptr) {
    for (FormationItem* m = oldLeader; m != nullptr; m = m->follower) {
      if (m == &x) return "the follower stays in its leader's chain";
    }
    if (x.leader != oldLeader || x.follower != oldFollower) return "the follower's links moved";
  } else if (r != nullptr) {
    if (r->leader != nullptr || r->formation != oldPlace) return "the new flight leader";
    if (x.leader != r || x.follower != r || x.fly.nextflight != oldNext ||
        x.fly.leadflight != oldLead) {
      return "the old flight leader's own links";
    }
    for (FormationItem* m = r->follower; m != nullptr; m = m->follower) {
      if (m->leader != r) return "a follower does not name the new flight leader";
    }
  }
  return {};
}

// Runs one seed; false after the first failure (reported with the seed and step).
bool RunSeed(unsigned seed) {
  known_aircraft::Clear();
  Scene sc;
  Random rnd(seed);
  Build(sc, rnd);
  if (std::string fault = Check(sc); !fault.empty()) {
    ADD_FAILURE() << "seed " << seed << ", as built: " << fault;
    return false;
  }
  std::vector<AirStruc*> order = sc.aircraft;
  order.insert(order.end(), sc.records.begin(), sc.records.end());
  std::shuffle(order.begin(), order.end(), rnd.Engine());

  std::unordered_set<const AirStruc*> ended;
  int step = 0;
  for (AirStruc* x : order) {
    ++step;
    std::string op;
    std::string fault;
    if (x->fly.numinsag != 0) {
      if (rnd.Between(0, 1) == 0) {
        op = "RemoveSAGFromGroup";
        ai_groups::RemoveSAGFromGroup(x);
      } else {
        op = "RemoveAcFromGroup";
        ai_groups::RemoveAcFromGroup(x);
      }
      sc.released.insert(x);
    } else {
      switch (rnd.Between(0, 2)) {
        case 0:
          op = "RemoveAcFromGroup";
          ai_groups::RemoveAcFromGroup(x);
          break;
        case 1:
          op = "RemoveSAGFromGroup";
          ai_groups::RemoveSAGFromGroup(x);
          break;
        default:
          op = "RemoveFromFlight";
          fault = RemoveFromFlightChecked(*x);
          if (fault.empty()) ai_groups::RemoveAcFromGroup(x);
          break;
      }
      sc.removed.insert(x);
    }
    // A record whose last aircraft left takes the movecode of a group with none left.
    for (const GroupInfo& g : sc.groups) {
      if (g.kind != Kind::Expanded || ended.count(g.record)) continue;
      const bool empty = std::all_of(g.aircraft.begin(), g.aircraft.end(),
                                     [&](const AirStruc* a) { return sc.removed.count(a); });
      if (!empty) continue;
      if (fault.empty() && (g.record->MoveCode() != ai_groups::kMoveCodeGroupGone ||
                            g.record->fly.expandedsag != nullptr)) {
        fault = "the emptied record " + Uid(g.record) + " did not end";
      }
      ended.insert(g.record);
      sc.released.insert(g.record);
    }
    if (fault.empty()) fault = Check(sc);
    if (!fault.empty()) {
      ADD_FAILURE() << "seed " << seed << ", step " << step << " (" << op << " on " << Uid(x)
                    << "): " << fault;
      return false;
    }
  }
  return true;
}

TEST(GroupPropertyTest, EveryRemovalLeavesTheGroupsConsistent) {
  grouptest::InstallAiHooks();
  for (unsigned seed = 1; seed <= 300; ++seed) {
    if (!RunSeed(seed)) break;
  }
}

}  // namespace
