#pragma once
// One-against-one fights flown through the real world tick: a Spitfire and a Bf 109 of the
// built-in types with their built-in flight models, engaged on each other head-on at one height,
// each tick the world's move (the AI tick, the combat step of each aircraft with its manoeuvre
// routine, model step and gun step, the damage rules, the rounds' flight and hit searches). The
// shapes' hit boxes, damage bytes and gun launchers come from a small fixture of the harness's
// own (the aircraft's part boxes, the rounds' hit strength, the guns' muzzle speeds and rates).
//
// A fight is seeded: the shared random generator starts from a table made from the seed. The
// loser is the first aircraft that dies, bails out or leaves the fight (no longer in combat, its
// target dropped or changed); no loser within the time limit is a draw.
//
// Several fights may run side by side in one world (the benchmark), each pair 100 km from the
// next so that no pair sees another.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/types.h"

class AirStruc;

namespace fight {

struct FightSpec {
  int seed = 1;
  UByte spitfireSkill = 180;
  UByte bf109Skill = 0;
  SLong limitCs = 30000;  // the fight's time limit, centiseconds
  int pairs = 1;          // fights side by side in the world
};

enum class Side { None, Spitfire, Bf109 };

// How the loser went out of the fight.
enum class Loss { None, Died, BailedOut, Left, Both };

struct Fighter {
  SLong x = 0, y = 0, z = 0;
  int rounds = 0;  // left in its guns
  int damage = 0;  // the sum of its damage bytes
  int movecode = 0;
  int manoeuvre = 0;
};

struct FightResult {
  Side winner = Side::None;
  Loss loss = Loss::None;
  SLong tickCs = 0;     // when the outcome came (the limit for a draw)
  uint64_t digest = 0;  // of every tick's state of both aircraft
  Fighter spitfire;
  Fighter bf109;
  int burstsSpitfire = 0, burstsBf109 = 0;  // rounds' launches seen
  int hitsOnSpitfire = 0, hitsOnBf109 = 0;
};

std::string Describe(const FightResult& r);

class FightWorld {
 public:
  explicit FightWorld(const FightSpec& spec);
  ~FightWorld();
  FightWorld(const FightWorld&) = delete;
  FightWorld& operator=(const FightWorld&) = delete;

  // One world tick (4 cs); false once every fight has its outcome or the limit has passed.
  bool Tick();
  // Runs to the end.
  void Run();
  // The fight of pair n (0 the first).
  const FightResult& Result(int n) const;
  SLong ElapsedCs() const { return elapsed_; }
  // The aircraft of pair n.
  AirStruc& Spitfire(int n);
  AirStruc& Bf109(int n);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  SLong elapsed_ = 0;
};

// One fight of the set-up's first pair (a Spitfire and a Bf 109), run to its end.
FightResult RunFight(const FightSpec& spec);

}  // namespace fight
