#pragma once
// The transient item: the short-lived things of the 3D world (bullets, bombs, flak bursts,
// explosions, smoke, fires, debris, parachutes, birds, sinking wrecks). Each is a world item of
// size class 8 on the transient list (transient_manager.h), moved once per world tick by the
// mover its MOBILE_ code selects (move_trans_item.h). The codes share the movecode byte with
// the movecodes of the mobile items: bits 0-5 the code, bits 6-7 the side.

#include <vector>

#include "core/types.h"
#include "world/item.h"

class SmokeTrail;
class World;

// MOBILE_ codes (the low six bits of the movecode byte). Code 1 marks a killed transient,
// which is never moved; codes 47 to 63 have no mover.
enum MobileCode : UByte {
  MOBILE_BURNIT = 0,
  MOBILE_KILLED = 1,
  MOBILE_CRATER = 2,
  MOBILE_BULLET = 3,
  MOBILE_PAC = 4,
  MOBILE_DEADACPART = 5,
  MOBILE_SMOKETRAIL = 6,
  MOBILE_GANDF = 7,
  MOBILE_GROUNDEXP = 8,
  MOBILE_DEBRIS = 9,
  MOBILE_FIRE = 10,
  MOBILE_TROOP = 11,
  MOBILE_PARACHUTE = 12,
  MOBILE_BARAGE = 13,
  MOBILE_DELEXP = 14,
  MOBILE_FLAK = 15,
  MOBILE_RICOCHET = 16,
  MOBILE_ATEAM = 17,
  MOBILE_BOMBDROP = 18,
  MOBILE_BIGEXP = 19,
  MOBILE_MOVSMK = 20,
  MOBILE_STATIONARY = 21,
  MOBILE_PUFFTRAVEL = 22,
  MOBILE_SINK = 23,
  MOBILE_BIRD = 24,
  MOBILE_AMMODEATH = 25,
  MOBILE_MUSHROOM = 26,
  MOBILE_ROCKET = 27,
  MOBILE_CLONEGUN = 28,
  MOBILE_TIMEREXPLOSION = 29,
  MOBILE_NAPALM = 30,
  MOBILE_DODAMAGE = 31,
  MOBILE_THUG = 32,
  MOBILE_SMALLTHUG = 33,
  MOBILE_FUELDROP = 34,
  MOBILE_DEADBRIDGE = 35,
  MOBILE_COLLAPSE = 36,
  MOBILE_SCALEFIST = 37,
  MOBILE_CANOPY = 38,
  MOBILE_FLARE = 39,
  MOBILE_SUPERBOMB = 40,
  MOBILE_DEADAC = 41,
  MOBILE_FUELFIRE = 42,
  MOBILE_FIRESMOKE = 43,
  MOBILE_DEADBALLOON = 44,
  MOBILE_ENGINESTART = 45,
  MOBILE_BOMB1STFRAME = 46,
};
constexpr int MOBILE_CODE_COUNT = 47;

// Bits of transflags.
enum TransFlag : UByte {
  // Collisions and hits of this transient are evaluated on this machine.
  TRANS_LOCAL = 0x01,
  // The player's own launch (set with TRANS_LOCAL), and every launch in plain single play.
  TRANS_OWN = 0x02,
  // Another item holds a pointer to it: kill requests are ignored.
  TRANS_HELD = 0x04,
  // Killed.
  TRANS_DEAD = 0x08,
  // Never chosen by trimming (weapons, items made from network messages).
  TRANS_KEPT = 0x10,
};

// The launch time and timer of a dead transient.
constexpr SLong TRANSIENT_DEAD_LAUNCHTIME = -1;
constexpr SLong TRANSIENT_DEAD_TIMER = 0x7fffffff;
// delay: none.
constexpr UWord TRANSIENT_NO_DELAY = 0xffff;
// The most launcher records an animation block has (an aircraft's), and so the most trails
// an item can carry.
constexpr int TRANSIENT_TRAIL_SLOTS = 5;

class TransientItem : public MobileItem {
 public:
  // Size class 8, held, dead and kept clear; counted in the global count.
  TransientItem();
  ~TransientItem();
  TransientItem(const TransientItem&) = delete;
  TransientItem& operator=(const TransientItem&) = delete;

  bool IsHeld() const { return (transflags & TRANS_HELD) != 0; }
  bool IsDead() const { return (transflags & TRANS_DEAD) != 0; }
  bool IsKept() const { return (transflags & TRANS_KEPT) != 0; }
  void SetFlag(TransFlag flag, bool on) {
    transflags = static_cast<UByte>(on ? (transflags | flag) : (transflags & ~flag));
  }

  // The record's fields, in order.
  UByte transflags = 0;
  SWord count = 0;           // per-code counter
  item* launcher = nullptr;  // what launched it (may be a transient); null when gone
  item* partner = nullptr;   // the item it is tied to; null when gone
  SLong timer = 0;           // life left, centiseconds
  TransientItem* nexttrans = nullptr;
  TransientItem* nextdead = nullptr;
  UWord phase = 0;  // per-code state
  UWord delay = 0;  // per-code delay, centiseconds; TRANSIENT_NO_DELAY none
  SLong launchtime = 0;

  // Side fields: what the animation block's bytes would point to is kept here, typed, while
  // the block keeps its byte layout.
  // The trail of each launcher record of the block, null for none (the engine's trails).
  SmokeTrail* trails[TRANSIENT_TRAIL_SLOTS] = {};
  // A damage source's chain of hit items (shapes of animation type 18).
  std::vector<item*> hitchain;
  // Where the item was linked into the world's sectors: the world and the sector number;
  // null when it is in no sector list.
  ::World* sectorworld = nullptr;
  UWord sectornumber = 0;
  // The salvo link of a bullet, bomb or rocket (the tracer line between the rounds of one
  // burst; its flags live in the block's head byte: bit 6 hidden, bits 4-5 a rocket): the
  // round fired before it from the same launcher record (held while linked), the rounds per
  // link, the record's index on the firing aircraft and how the link was made or ended
  // (SalvoLinkState). The two launcher-record words a drop tank copies.
  TransientItem* prevround = nullptr;
  UByte linkrounds = 0;
  UByte linkslot = 0;
  UByte linkstate = 0;
  UWord linkwords[2] = {};
  // The guns whose volley the round of an AI burst stands for (0: a round of its own, as the
  // player's and the gunners' are); its hit strikes in proportion (collisions' DamageHit).
  UByte volleyguns = 0;
};

// How a salvo link was made or ended.
enum SalvoLinkState : UByte {
  LINK_NONE = 0,
  LINK_FIRED = 2,               // linked at firing
  LINK_FIRED_PREV_DEAD = 3,     // the previous round was already dead at firing
  LINK_LAUNCHED = 4,            // linked by LaunchWeapon
  LINK_LAUNCHED_PREV_DEAD = 5,  // the previous round was dead at LaunchWeapon
  LINK_ENDED_GROUND = 6,        // ended by a ground strike
  LINK_ENDED_LIFE = 7,          // ended by running out of life
};

namespace transient_item {
// Transients constructed and not yet killed (the global count beside the manager).
SLong GlobalCount();
// One fewer (a kill), or none at all (the manager's reset).
void CountKilled();
void ClearGlobalCount();
void ResetForTests();
}  // namespace transient_item

// Lengths of the chains from a head through nexttrans and through nextdead.
SLong CountTransients(const TransientItem* head);
SLong CountDeadTransients(const TransientItem* head);
