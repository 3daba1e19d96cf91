/*
 * Moves a transient item for one tick by using its movement code as an index into a table of
 * function pointers. The table is filled at compile time, and MoveTransItem looks up the entry,
 * runs it and hands back its answer. The same table serves all items, so replacing an entry
 * through SetTransMover changes every item with that code from its next call on. A null entry
 * marks a code that has no mover and cannot be given one. After the mover has run, the code's name
 * may go to the debug trace.
 */
#include "sim/transients/move_trans_item.h"

#include <array>
#include <cstdio>

#include "core/debug_trace.h"
#include "core/tlx_values.h"
#include "sim/transients/object_movers.h"
#include "sim/transients/fire_movers.h"
#include "sim/transients/bail_out.h"
#include "sim/transients/people_movers.h"
#include "sim/transients/transient_item.h"
#include "sim/weapons/weapon_movers.h"
#include "sim/weapons/weapon_release.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"

namespace {

// The debug channel of the transient trace.
constexpr SLong kTraceChannel = 25;

// The position in this list is the code, so the order must match the MOBILE_ values: the fourth
// name, at index 3, belongs to code 3. A name left out would shift all later ones without a
// compile error, as the array fills its end with null pointers.
constexpr std::array<const char*, MOBILE_CODE_COUNT> kMobileCodeNames = {
    "MOBILE_BURNIT",       "",
    "MOBILE_CRATER",       "MOBILE_BULLET",
    "MOBILE_PAC",          "MOBILE_DEADACPART",
    "MOBILE_SMOKETRAIL",   "MOBILE_GANDF",
    "MOBILE_GROUNDEXP",    "MOBILE_DEBRIS",
    "MOBILE_FIRE",         "MOBILE_TROOP",
    "MOBILE_PARACHUTE",    "MOBILE_BARAGE",
    "MOBILE_DELEXP",       "MOBILE_FLAK",
    "MOBILE_RICOCHET",     "MOBILE_ATEAM",
    "MOBILE_BOMBDROP",     "MOBILE_BIGEXP",
    "MOBILE_MOVSMK",       "MOBILE_STATIONARY",
    "MOBILE_PUFFTRAVEL",   "MOBILE_SINK",
    "MOBILE_BIRD",         "MOBILE_AMMODEATH",
    "MOBILE_MUSHROOM",     "MOBILE_ROCKET",
    "MOBILE_CLONEGUN",     "MOBILE_TIMEREXPLOSION",
    "MOBILE_NAPALM",       "MOBILE_DODAMAGE",
    "MOBILE_THUG",         "MOBILE_SMALLTHUG",
    "MOBILE_FUELDROP",     "MOBILE_DEADBRIDGE",
    "MOBILE_COLLAPSE",     "MOBILE_SCALEFIST",
    "MOBILE_CANOPY",       "MOBILE_FLARE",
    "MOBILE_SUPERBOMB",    "MOBILE_DEADAC",
    "MOBILE_FUELFIRE",     "MOBILE_FIRESMOKE",
    "MOBILE_DEADBALLOON",  "MOBILE_ENGINESTART",
    "MOBILE_BOMB1STFRAME",
};

// Until the other transient movers are built, their codes move nothing.
SLong MoveNothing(TransientItem&, World&) {
  return 0;
}

// A mover that has no answer of its own answers 0.
template <void (*Mover)(TransientItem&, World&)>
SLong Answer0(TransientItem& it, World& world) {
  // The mover is a template argument, so each use makes a plain function of its own that fits the
  // TransMover pointer type and needs no stored state.
  Mover(it, world);
  return 0;
}

// Being constexpr lets the table below be built at compile time and lets the test reset build the
// same table again at run time.
constexpr std::array<TransMover, MOBILE_CODE_COUNT> DefaultMovers() {
  std::array<TransMover, MOBILE_CODE_COUNT> movers{};
  for (int code = 0; code < MOBILE_CODE_COUNT; ++code) {
    // The killed code keeps the null from the empty initialiser. The others get a non-null entry
    // first, because SetTransMover takes null to mean that the code accepts no mover.
    if (code != MOBILE_KILLED) movers[static_cast<size_t>(code)] = &MoveNothing;
  }
  // The weapon movers.
  movers[MOBILE_BULLET] = &Answer0<MobileBullet>;
  movers[MOBILE_DEADACPART] = &Answer0<MobileDeadACPart>;
  movers[MOBILE_FLAK] = &Answer0<MobileFlak>;
  movers[MOBILE_ATEAM] = &Answer0<MobileATeam>;
  movers[MOBILE_BOMBDROP] = &Answer0<MobileBombDrop>;
  movers[MOBILE_ROCKET] = &Answer0<MobileRocket>;
  movers[MOBILE_CLONEGUN] = &Answer0<MobileCloneGun>;
  movers[MOBILE_FUELDROP] = &Answer0<MobileFuelDrop>;
  movers[MOBILE_SUPERBOMB] = &Answer0<MobileSuperBomb>;
  movers[MOBILE_BOMB1STFRAME] = &Answer0<MobileBomb1stFrame>;
  // The falling and object movers.
  movers[MOBILE_CRATER] = &Answer0<MobileCrater>;
  movers[MOBILE_PAC] = &Answer0<MobilePac>;
  movers[MOBILE_SMOKETRAIL] = &Answer0<MobileSmokeTrail>;
  movers[MOBILE_GANDF] = &Answer0<MobileGandF>;
  movers[MOBILE_DEBRIS] = &Answer0<MobileDebris>;
  movers[MOBILE_BARAGE] = &Answer0<MobileBarage>;
  movers[MOBILE_SINK] = &Answer0<MobileSink>;
  movers[MOBILE_BIRD] = &Answer0<MobileBird>;
  movers[MOBILE_MUSHROOM] = &Answer0<MobileMushroom>;
  movers[MOBILE_DODAMAGE] = &Answer0<MobileDoDamage>;
  movers[MOBILE_THUG] = &Answer0<MobileThug>;
  movers[MOBILE_SMALLTHUG] = &Answer0<MobileSmallThug>;
  movers[MOBILE_DEADBRIDGE] = &Answer0<MobileDeadBridge>;
  movers[MOBILE_COLLAPSE] = &Answer0<MobileCollapse>;
  movers[MOBILE_SCALEFIST] = &Answer0<MobileScaleFist>;
  movers[MOBILE_FLARE] = &Answer0<MobileFlare>;
  movers[MOBILE_DEADBALLOON] = &Answer0<MobileDeadBalloon>;
  // The explosion, fire and smoke movers.
  movers[MOBILE_BURNIT] = &Answer0<MobileBurnIt>;
  movers[MOBILE_GROUNDEXP] = &Answer0<MobileGroundExp>;
  movers[MOBILE_FIRE] = &Answer0<MobileFire>;
  movers[MOBILE_DELEXP] = &Answer0<MobileDelExp>;
  movers[MOBILE_RICOCHET] = &Answer0<MobileRicochet>;
  movers[MOBILE_BIGEXP] = &Answer0<MobileBigExp>;
  movers[MOBILE_MOVSMK] = &Answer0<MobileMovSmk>;
  movers[MOBILE_STATIONARY] = &Answer0<MobileStationary>;
  movers[MOBILE_PUFFTRAVEL] = &Answer0<MobilePuffTravel>;
  movers[MOBILE_AMMODEATH] = &Answer0<MobileAmmoDeath>;
  movers[MOBILE_TIMEREXPLOSION] = &Answer0<MobileTimerExplosion>;
  movers[MOBILE_NAPALM] = &Answer0<MobileNapalm>;
  movers[MOBILE_FUELFIRE] = &Answer0<MobileFuelFire>;
  movers[MOBILE_FIRESMOKE] = &Answer0<MobileFireSmoke>;
  movers[MOBILE_ENGINESTART] = &Answer0<MobileEngineStart>;
  // The people movers.
  movers[MOBILE_TROOP] = &Answer0<MobileTroop>;
  movers[MOBILE_PARACHUTE] = &Answer0<MobileParachute>;
  movers[MOBILE_CANOPY] = &Answer0<MobileCanopy>;
  movers[MOBILE_DEADAC] = &Answer0<MobileDeadAC>;
  return movers;
}

// With constinit the table is complete before any run-time initialiser runs, so a mover installed
// by one is not overwritten later.
constinit std::array<TransMover, MOBILE_CODE_COUNT> movers = DefaultMovers();

bool TraceChannelOn() {
  return debug_trace::ChannelOn(kTraceChannel);
}

// Codes whose movers run too often to be traced.
bool Untraced(int code) {
  // A code listed here is still moved as usual; it is just left out of the trace.
  return code == MOBILE_BULLET || code == MOBILE_DEADACPART || code == MOBILE_GANDF ||
         code == MOBILE_DEBRIS || code == MOBILE_PARACHUTE || code == MOBILE_DELEXP;
}

// Whether the player flies an aircraft that has a flight model.
bool PlayerHasModel() {
  const AirStruc* seen = Persons2::PlayerSeenAC;
  // The null test must come first, since there may be no player aircraft.
  return seen != nullptr && seen->fly.pModel != nullptr;
}

// Writes the mover's name to the transient trace.
void TraceMobileCode(int code) {
  const char* name = MobileCodeName(code);
  if (name == nullptr || Untraced(code)) return;
  { debug_trace::Append("test7.txt", "MoveTransItem  %s\n", name); }
}

}  // namespace

SLong MoveTransItem(TransientItem& it, World& world) {
  // The code is read before the mover runs, so the trace names the mover that ran even if that
  // mover changes the item's code.
  const int code = it.MoveCode();
  SLong result = 0;
  if (TransMover mover = GetTransMover(code)) result = mover(it, world);
  // The cheap channel test comes first, so the player's aircraft is not looked at while tracing is
  // off.
  if (TraceChannelOn() && PlayerHasModel()) TraceMobileCode(code);
  return result;
}

TransMover GetTransMover(int code) {
  if (code < 0 || code >= MOBILE_CODE_COUNT) return nullptr;
  return movers[static_cast<size_t>(code)];
}

bool SetTransMover(int code, TransMover mover) {
  // The lookup doubles as the range check for the write below: a code that is negative, too large
  // or killed gives null and is refused. As a null mover is refused too, an entry that has a mover
  // cannot lose it here.
  if (mover == nullptr || GetTransMover(code) == nullptr) return false;
  movers[static_cast<size_t>(code)] = mover;
  return true;
}

const char* MobileCodeName(int code) {
  if (code < 0 || code >= MOBILE_CODE_COUNT || code == MOBILE_KILLED) return nullptr;
  return kMobileCodeNames[static_cast<size_t>(code)];
}

namespace move_trans_item {
void ResetForTests() {
  // Copies the whole built-in table back, which undoes every SetTransMover call at once.
  movers = DefaultMovers();
}
}  // namespace move_trans_item
