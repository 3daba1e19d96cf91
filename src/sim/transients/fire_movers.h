#pragma once
// The movers of explosions, fires and smoke: fires burning on struck objects, ground
// explosions, fires that ride on an item, the staged explosion of an item, the smoke and fire
// sources of a damaged aircraft, the big explosion that follows an item, rising and drifting
// smoke puffs, flashes that stay put, travelling puffs, exploding ammunition, timed explosions,
// napalm, fuel fires, the smoke of a fire and the engine start-up smoke.
//
// Each is called once per world tick by the transient walk (move_trans_item.h). Unless its
// comment says otherwise a mover follows one pattern: when `timer` is 0 it does its end action
// and kills the item (so an item lives its life plus one tick); otherwise `timer` goes down by
// the frame time (clamped at 0) and the per-tick action follows. Ground queries run on
// alternate ticks (bit 2 of `timer` clear).

#include "core/types.h"
#include "world/item.h"

class TransientItem;
class World;

// 0: fire on a struck object; sets parts it touches alight, sends up flames, ends in fires
// over its footprint and a scorch mark.
void MobileBurnIt(TransientItem& it, World& world);
// 8: a ground explosion with its looped sound.
void MobileGroundExp(TransientItem& it, World& world);
// 10: a fire that follows its partner at the offset held in hdg, pitch and roll (x, y, z).
void MobileFire(TransientItem& it, World& world);
// 14: the staged explosion of its partner (stage in `phase`): 2 launches the first blast, 3
// tests the hit on the partner, 4 destroys it; the first expiry of any other stage near the
// viewer is a bang with sparks and a second life.
void MobileDelExp(TransientItem& it, World& world);
// 16: a smoke or fire source on a damaged item, shedding puffs while the item is active and
// near the viewer (`delay`: how long it keeps shedding, 0xffff for ever).
void MobileRicochet(TransientItem& it, World& world);
// 19: a big explosion that follows its partner.
void MobileBigExp(TransientItem& it, World& world);
// 20: a rising, slowing smoke puff; one with a follow-up shape hands over to it when it is
// old enough.
void MobileMovSmk(TransientItem& it, World& world);
// 21: a flash, splash or puff that stays where it was launched (unless it was given a speed).
void MobileStationary(TransientItem& it, World& world);
// 22: a travelling puff that ends in a flak burst on the ground.
void MobilePuffTravel(TransientItem& it, World& world);
// 25: exploding ammunition: sparks while it lasts, then a blast and flung pieces.
void MobileAmmoDeath(TransientItem& it, World& world);
// 29: a timed explosion.
void MobileTimerExplosion(TransientItem& it, World& world);
// 30: a delayed napalm blob laid on the ground.
void MobileNapalm(TransientItem& it, World& world);
// 42: a fuel fire behind its launcher, sending out flames paced by the viewer's distance.
void MobileFuelFire(TransientItem& it, World& world);
// 43: the smoke of a fire: quadratic drag, no gravity, drifting with the wind. Its own
// pattern: it is killed in the first tick that finds its timer not positive.
void MobileFireSmoke(TransientItem& it, World& world);
// 45: the engine start-up smoke of its launcher's exhausts.
void MobileEngineStart(TransientItem& it, World& world);

namespace fire_movers {

// Shapes these movers launch that no effect launcher does.
constexpr ShapeNum FIRTHG = 269;
constexpr ShapeNum SCORCH = 304;
constexpr ShapeNum EXPFST = 285;
constexpr ShapeNum SMKBIG = 343;

// Samples.
constexpr SLong BURNIT_SAMPLE = 29633;      // looped, volume 128
constexpr SLong GROUNDEXP_SAMPLE = 29573;   // looped: 128 a ground explosion, 96 a fire
constexpr SLong DELEXP_SAMPLE = 29505;      // + r(5)
constexpr SLong AMMO_SPARK_SAMPLE = 29481;  // + r(4)
constexpr SLong AMMO_BLAST_SAMPLE = 29504;  // + r(3)
constexpr SLong FUELFIRE_SAMPLE = 29574;    // looped on the burning item

// Distances from the viewer.
constexpr SLong SOURCE_RANGE = 100000;  // smoke and flame sources emit within it
constexpr SLong BLAST_RANGE = 300000;   // the delayed bang and the burnt-out fires

// Stages of a delayed explosion (`phase`).
constexpr UWord DELEXP_SECOND_LIFE = 1;
constexpr UWord DELEXP_FIRST_BLAST = 2;
constexpr UWord DELEXP_HIT_TEST = 3;
constexpr UWord DELEXP_DESTROY = 4;

// The engine start: exhausts puff once it is older than this (centiseconds).
constexpr UWord ENGINE_START_WARMUP = 30;
// The launcher's animation flag (first byte) set while its engine starts.
constexpr UByte ENGINE_START_FLAG = 0x10;

// The fuel fire's pause before its next flame: r(75 x d / 10^10 + 10) with d the squared
// distance to the viewer (the bound of r, at most 0xffff).
SLong FuelFirePaceBound(double squaredDistance);

}  // namespace fire_movers
