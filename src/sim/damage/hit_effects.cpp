// The hit effects by animation code, the ground impacts by impact kind and surface, the
// destruction of aircraft and their parts, the heavy bomb's member blasts and the music cue of a
// loss.

#include "sim/damage/hit_effects.h"

#include <algorithm>
#include <cstdlib>

#include "core/math_lib.h"
#include "sim/common/anim_block.h"
#include "sim/damage/death_sequences.h"
#include "sim/transients/effect_launchers.h"
#include "sim/transients/effect_launchers_data.h"
#include "sim/damage/hit_effect_steps.h"
#include "sim/common/item_kinds.h"
#include "sim/player/manual_pilot.h"
#include "sim/common/sim_sounds.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_launch.h"
#include "sim/transients/transient_manager.h"
#include "sim/host/world_events.h"
#include "world/ai_hooks.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/flight_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/launcher_types.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"
#include "world/world_sectors.h"
#include "world/surface_kind.h"

using namespace hit_effects;
using item_kinds::IsAircraft;
using item_kinds::IsTransient;
using sim_sounds::kMusicFade;
using sim_sounds::kMusicVolume;

namespace {

// Samples.
constexpr SLong kBigBang = 29505;     // + r(5)
constexpr SLong kCollapse = 29532;    // + r(4)
constexpr SLong kTankBurn = 29512;    // + r(2)
constexpr SLong kTankEngine = 29579;  // stops when a tank dies
constexpr SLong kSmallFireSound = 29550;
constexpr SLong kChickens = 29631;
constexpr SLong kScream = 29606;      // + r(5)
constexpr SLong kImpactBang = 29508;  // + r(3)
constexpr SLong kSplash = 29628;
constexpr SLong kBigSplash = 29474;
// Shapes.
constexpr ShapeNum kPuffShape = 353;
constexpr ShapeNum kBombPuffShape = 385;
constexpr ShapeNum kRicochetSmoke = 303;  // RSMOKE
constexpr ShapeNum kWoodSmoke = 314;
constexpr ShapeNum kBloke = 259;     // BLOKE
constexpr ShapeNum kBigSmoke = 343;  // SMKBIG
constexpr ShapeNum kTankShape = 271;
constexpr ShapeNum kNoExplosionShape = 143;
// The rising puffs: height, life and age.
constexpr SLong kPuffHeight = 1000;
constexpr SLong kPuffLife = 800;
// A transient that the item lies less than this above its impact point counts as on the ground.
constexpr SLong kOnGround = 300;
// The dead man.
constexpr UByte kDeadManCode = MOBILE_DEBRIS;
constexpr SLong kDeadManTime = 2000;
constexpr Angles kDeadManPitch = static_cast<Angles>(5461);
constexpr SLong kDeadManSpeed = 100000;
constexpr size_t kManBeyondByte = 24;
constexpr SLong kManShapeAnimType = 12;
constexpr SLong kShotMan = 11;
constexpr SLong kDeadManSequence = 7;
// Player's fates.
constexpr SLong kFateDestroyedPart = 6;
constexpr SLong kFateExploded = 8;
// The flight model's crash code of an aircraft blown apart.
constexpr SLong kCrashBlownApart = 6;
// The view's event camera of the player's aircraft destroyed (low: one more).
constexpr SLong kDestroyedCamera = 4;
constexpr SLong kLowDestroyed = 50001;
// Music.
constexpr SLong kPlayerLossCue = 128;
constexpr SLong kSquadronLossSequence = 30222;
constexpr SLong kFriendlyLossCue = 204;
constexpr SLong kEnemyLossCue = 42;
// The aircraft's damage bytes that break when it blows apart.
constexpr int kType1Parts[] = {aircraft_anim::TAIL,       aircraft_anim::FINLEFT,
                               aircraft_anim::FINRIGHT,   aircraft_anim::LEFTWINGOUT,
                               aircraft_anim::LEFTWINGIN, aircraft_anim::RIGHTWINGOUT,
                               aircraft_anim::RIGHTWINGIN};
constexpr int kType2Parts[] = {24, 25, 26, 27};
constexpr SLong kDamageKindDestroy = 32;

// A world handed in wins, then the one the transient manager is walking, then the current world.
// The result can still be null, so the callers test it before they launch anything.
World* LaunchWorld(World* given) {
  if (given != nullptr) return given;
  World* world = Transient_Manager.WalkWorld();
  return world != nullptr ? world : CurrentWorld();
}

// The item's animation head byte; null when it has no block.
UByte* Head(item& it) {
  return anim_block::ByteAt(it, 0);
}

// Runs the call with the item's shape taken as another for the moment.
template <typename F>
void WithShape(item& it, ShapeNum shape, F&& call) {
  // A shape of 0 means the event names no member shape, and the call then runs with the item's own
  // shape. A return inside the callable leaves just the callable, so the saved shape is still put
  // back.
  const ShapeNum saved = it.shape;
  if (shape != 0) it.shape = shape;
  call();
  it.shape = saved;
}

// Runs the call with the item moved to a point for the moment.
template <typename F>
void AtPoint(item& it, const Coords3D& point, F&& call) {
  // The launchers take their place from the item, so moving it for the length of the call is how
  // an effect is put somewhere else. Whatever the call itself writes to the item's position is
  // thrown away when the saved one is restored.
  const Coords3D saved = it.World;
  it.World = point;
  call();
  it.World = saved;
}

// Plays one event on one item. It keeps references, so the event, item and world must outlive it,
// and it must be built while the item still stands at its real place, because home_ is copied from
// there. Run is then called with the item moved to the hit point.
class Dispatcher {
 public:
  Dispatcher(const HitEffectEvent& e, World& world)
      : e_(e), it_(*e.hit), world_(world), home_(e.hit->World) {}

  void Run();

 private:
  // Measured from the hit point, not from the item's real place. It is false when there is no
  // viewer, so the effects gated by it are then skipped or reduced to a landscape mark.
  bool Near(SLong radius) const { return hit_effects::NearViewer(e_.point, radius); }
  void Mark(SLong intensity) const { hit_effects::AddHitMark(e_.impact, intensity); }
  // A range of n picks one of n neighbouring samples: 29505 with a range of 5 plays 29505 to
  // 29509. With a range of 0 no random number is drawn.
  void Play(SLong sample, SLong range = 0) const {
    GetSoundHooks().playItemSample(sample + (range > 0 ? Math_Lib.rnd(range) : 0), &it_, 128);
  }
  void PlayOnce(SLong sample, SLong range = 0) const {
    GetSoundHooks().playOnce3(sample + (range > 0 ? Math_Lib.rnd(range) : 0), &it_, 128);
  }
  // The null test matters when no aircraft is controlled: without it an event that has no hitter
  // would equal the missing player and count as his.
  bool ByPlayer() const { return e_.hitter != nullptr && e_.hitter == Manual_Pilot.ControlledAC2; }
  // During Run the item stands at the hit point, so this compares the height of the hit with that
  // of the impact point. A hit 299 above the impact counts as on the ground and one 300 above does
  // not; a hit below it counts too. Ask before moving the item to the impact point, where the
  // difference is 0.
  bool OnGround() const { return it_.World.Y - e_.impact.Y < kOnGround; }
  Angles EventHeading() const;
  // Items that are not aircraft are left alone, which also guards the cast. The event's part byte
  // goes on unchanged, and DestroyHitPart decides from it between one part and the whole aircraft.
  void DestroyPart() const {
    if (IsAircraft(&it_)) {
      DestroyHitPart(static_cast<AirStruc*>(&it_), e_.hitter, &world_, e_.partByte);
    }
  }
  void ImpactExplosion(bool dirt);
  void FuelDamage();
  void DeadMan();

  const HitEffectEvent& e_;
  item& it_;
  World& world_;
  Coords3D home_;  // where the item stands outside the call
};

Angles Dispatcher::EventHeading() const {
  // The direction comes from the hitter's horizontal velocity. A hitter that stands still or moves
  // straight up or down has none, so the item's own heading is used, but only when its record is
  // large enough to hold one; otherwise the heading is 0.
  const Coords3D& v = e_.hitterVelocity;
  if (v.X != 0 || v.Z != 0) return Math_Lib.ArcTan2(v.X, v.Z);
  if (it_.Status.size >= HEADINGSIZE) return static_cast<HeadingItem&>(it_).hdg;
  return ANGLES_0Deg;
}

// Codes 30, 31, 40 and 41 (at the member's shape): the sample, a flash and a mushroom cloud;
// with dirt (30, 31) also debris, the explosion and, near the ground, the shockwave.
void Dispatcher::ImpactExplosion(bool dirt) {
  // The big code without dirt does not set this, so for it the size of the flash depends on the
  // strength alone: 26 gives the small flash, 27 the full one.
  const bool big = e_.code == ANIM_BIGIMPACTEXPLODE;
  WithShape(it_, e_.memberShape, [&] {
    Play(kImpactBang, 3);
    if (!big && e_.strength < 27) {
      LaunchSmallFlash(&it_, world_, true);
    } else {
      LaunchFlash(&it_, world_);
    }
    if (!dirt) {
      LaunchMushroomCloud(&it_, world_, e_.strength);
      return;
    }
    if (big) {
      LaunchExplosion(&it_, world_);
      LaunchDebris(&it_, world_, 264, 2, 16);
      LaunchMushroomCloud(&it_, world_, e_.strength);
      if (OnGround()) {
        AtPoint(it_, e_.impact, [&] {
          LaunchDirtyBuildingFingers(&it_, world_, static_cast<Angles>(Math_Lib.Rnd()));
          LaunchShockwave(&it_, world_);
        });
      }
      return;
    }
    // The item wears the member's shape here, so the debris is scaled by the member and not by the
    // whole item. The product is taken before the division: size 50 at strength 30 gives 15
    // pieces, while dividing the strength first would give 0.
    const SLong size = ShapeSize(it_.shape);
    AtPoint(it_, e_.impact, [&] { LaunchDebris(&it_, world_, 264, 2, size * e_.strength / 100); });
    LaunchMushroomCloud(&it_, world_, e_.strength);
    LaunchExplosion(&it_, world_);
    if (OnGround()) AtPoint(it_, e_.impact, [&] { LaunchShockwave(&it_, world_); });
  });
}

// Code 20: a fuel tank or a weapon launcher hit.
void Dispatcher::FuelDamage() {
  if (Near(400000)) LaunchSnapFlash(&it_, world_);
  const Engine3dHooks& engine = GetEngine3dHooks();
  if (e_.launcher != nullptr) {
    const UByte type = e_.launcher[launcher_record::TYPE];
    // The record's value word, where the trail launch keeps it too.
    const SWord value = type == 128 || type == 131 ? SWord{-1} : SWord{0x7fff};
    // The value goes into the launcher record before the fire is started, so that the start
    // already finds it there. The answer then decides: above 15 a trail is started, any other
    // non-zero answer destroys the part, and 0 leaves things as they are.
    anim_block::PutWord(e_.launcher + anim_block::kRecordValue, value);
    const SLong answer = engine.startLauncherFire(&it_, e_.launcher);
    if (answer > 15) {
      engine.startTrail(&it_, e_.launcher, 0, 0, 100);
    } else if (answer != 0) {
      DestroyPart();
    }
    return;
  }
  // Without a launcher record the event's count takes the place of that answer, with the same
  // limit: 16 or more springs a leak at the hit point, 15 or less destroys the part.
  if (e_.count > 15) {
    LaunchFuelLeak(&it_, world_, e_.point);
  } else {
    DestroyPart();
  }
}

// Code 54: the man hit falls dead as a tumbling transient of his member shape.
void Dispatcher::DeadMan() {
  PlayOnce(kScream, 5);
  const ShapeNum shape = e_.memberShape != 0 ? e_.memberShape : it_.shape;
  // The launch may yield no transient. The man hit is marked dead below in either case, so his
  // state does not depend on whether a body could be shown.
  if (TransientItem* t = LaunchTransient(&it_, shape, kDeadManTime, kDeadManCode)) {
    GetEngine3dHooks().setBlokeAnimation(t, kDeadManSequence);
    const Coords3D& v = e_.hitterVelocity;
    t->hdg =
        v.X != 0 || v.Z != 0 ? Math_Lib.ArcTan2(v.X, v.Z) : static_cast<Angles>(Math_Lib.Rnd());
    t->pitch = kDeadManPitch;
    // This gives 100000 to 199000 in steps of 1000. Heading, pitch and speed must all be set
    // before the velocity is worked out from them on the next line.
    t->vel_ = kDeadManSpeed + Math_Lib.rnd(100) * 1000;
    SetVelocityFromAngles(*t);
    // The byte is written only for the man's animation type and only when the block reaches past
    // byte 24, so a shape with a smaller block is not written beyond its end.
    if (ShapeAnimTypeOf(shape) == kManShapeAnimType && !t->Anim.IsNull() &&
        AnimBytes(*t) > static_cast<SLong>(kManBeyondByte)) {
      *t->Anim.At(kManBeyondByte) = IsBeyondDiagonal(t->World) ? 1 : 0;
    }
    Transient_Manager.AddTransientToWorld(t, &world_);
  }
  it_.SetDeadTime(1);
  // 0x70 sets both item state bits (value 3, dead) and bit 6, which marks the item as shown
  // destroyed.
  if (UByte* head = Head(it_)) *head |= 0x70;
}

// The item stands at the hit point throughout, so a launcher called directly works there, and a
// case that needs the ground moves the item to the impact point for that one launch. Distance
// tests guard mainly the visible effects; cases that change the item's state, such as part
// destruction or dropped gear, run however far the viewer is.
void Dispatcher::Run() {
  const SLong code = e_.code;
  switch (code) {
    case ANIM_DEFAULT:
    case ANIM_SMALLCOLLAPSE:
      if (Near(160000)) {
        // The dust ring lies directly below the hit, on the level of the impact point; the fire
        // after it starts at the hit point itself.
        AtPoint(it_, Coords3D{it_.World.X, e_.impact.Y, it_.World.Z},
                [&] { LaunchDustRing(&it_, world_); });
        LaunchGuidedFire(&it_, world_);
      } else {
        Mark(128);
      }
      break;
    case ANIM_BIGEXPLOSION:
      if (Near(400000)) {
        Play(kBigBang, 5);
        LaunchExplosion(&it_, world_);
        LaunchExplodePuff(&it_, world_, kPuffHeight, kPuffShape, kPuffLife, kPuffLife);
      }
      break;
    case ANIM_SMALLEXPLOSION:
      if (Near(400000)) {
        WithShape(it_, e_.memberShape, [&] {
          LaunchSparkDebris(&it_, world_);
          LaunchMiniExplosion(&it_, world_);
          // The shape argument is read while the member's shape is in place, so the scattered fire
          // is sized for the member and burns at the impact point.
          AtPoint(it_, e_.impact, [&] { LaunchScatteredFire(&it_, world_, it_.shape); });
        });
      } else {
        Mark(128);
      }
      break;
    case ANIM_GROUNDDEBRIS:
      if (Near(200000)) LaunchDirtyFingers(&it_, world_);
      break;
    case ANIM_SMALLDEBRIS:
    case ANIM_SMALLSPARK:
      if (Near(50000)) LaunchSpark(&it_, world_);
      break;
    case ANIM_GROUNDRICOCHET:
      // The player's own shots show their smoke at any distance; those of others only within 20000
      // of the viewer.
      if (Near(20000) || ByPlayer()) LaunchRicochetSmoke(&it_, world_, kRicochetSmoke);
      break;
    case ANIM_SMALLFIRE:
      LaunchSmallFire(&it_, world_);
      Play(kSmallFireSound);
      break;
    case ANIM_BIGFIRE:
      if (Near(400000)) LaunchGroundExplosion(&it_, world_);
      break;
    case ANIM_BURSTBALLOON: {
      GroupMemberInfo member;
      // The member's own record is marked destroyed before the falling balloon is launched, so the
      // balloon in the group and its falling copy are not both shown. The launch goes ahead even
      // when no member is found.
      if (FindMember(&it_, e_.partByte, member) && member.data != nullptr) {
        member.data[0] |= 0x70;
      }
      LaunchDeadBalloon(world_, static_cast<ShapeNum>(e_.memberShape & 0x0fff), e_.impact);
      break;
    }
    case ANIM_BIGCOLLAPSE:
      if (Near(400000)) {
        // The height is changed without being put back here. That works because HitEffect runs
        // this inside AtPoint, which restores the item's whole position afterwards; the ring and
        // the smoulder both want the lower height.
        it_.World.Y = e_.impact.Y;
        Play(kCollapse, 4);
        LaunchDustRing(&it_, world_);
        LaunchSmoulder(&it_, world_);
      } else {
        Mark(250);
      }
      break;
    case ANIM_AMMOBOXES:
      LaunchIgniteAmmoBoxes(e_.hitter, &it_, e_.partByte, world_);
      break;
    case ANIM_FUELBARRELS:
      LaunchGroundExplosion(&it_, world_);
      LaunchFuelBarrels(&it_, world_);
      break;
    case ANIM_ATEAM:
      LaunchDelayedExplosion(&it_, world_);
      break;
    case ANIM_CHICKENS:
      if (Near(100000)) {
        PlayOnce(kChickens);
        LaunchBirds(&it_, world_, e_.point, launch_shapes::EMPTY, 8);
      }
      break;
    case ANIM_TANKDEATH:
      // Only this one shape burns, smoulders and has its engine sample stopped. Any other item
      // that carries the code shows nothing, near or far.
      if (Near(400000) && it_.shape == kTankShape) {
        Play(kTankBurn, 2);
        LaunchSmoulder(&it_, world_);
        GetSoundHooks().stopItemSample(kTankEngine, &it_);
      }
      break;
    case ANIM_BRIDGEDEATH:
      LaunchBridgeSection(e_, EventHeading());
      break;
    case ANIM_TRAINDEATH:
      Play(kTankBurn, 2);
      LaunchSmoulder(&it_, world_);
      break;
    case ANIM_FUELDAMAGE:
      FuelDamage();
      break;
    case ANIM_TURBULANCE:
      if (!GetNetHooks().isPlayback() && IsAircraft(&it_)) {
        auto& aircraft = static_cast<AirStruc&>(it_);
        // The push needs the aircraft's real place as well as the hit point. The item's current
        // position is the hit point itself during the call, so using it would make the two equal
        // and lose the direction of the push. Playback skips the push altogether.
        const Coords3D& at = home_;
        GetFlightHooks().applyHitPush(aircraft, e_.point.X, e_.point.Y, e_.point.Z, at.X, at.Y,
                                      at.Z, static_cast<SWord>(e_.strength * 10));
      }
      break;
    case ANIM_TOTALDESTRUCTION:
      // The player's fate is raised before the part is destroyed, and only for the aircraft he
      // controls; every aircraft then takes the same path through DestroyHitPart.
      if (&it_ == Manual_Pilot.ControlledAC2) {
        GetCampaignHooks().raisePlayerFate(kFateDestroyedPart);
      }
      DestroyPart();
      break;
    case ANIM_DROPGEAR:
      if (IsAircraft(&it_)) GetFlightHooks().dropGear(static_cast<AirStruc&>(it_));
      break;
    case ANIM_BLOKESNAPALM:
    case ANIM_BLOKES:
      if (Near(200000)) {
        if (code == ANIM_BLOKESNAPALM) PlayOnce(kScream, 5);
        ScatterTroops(e_, kBloke);
      }
      break;
    case ANIM_BLOKESEXPLODE:
      if (Near(100000)) {
        PlayOnce(kScream, 5);
        LaunchDebris(&it_, world_, kBloke, 0, e_.count, false);
      }
      break;
    case ANIM_NAPALM:
      if (Near(400000)) LaunchScatteredFire(&it_, world_, e_.memberShape);
      break;
    case ANIM_TOSS: {
      // A negative part byte names no particular part, so the toss is centred on the impact point;
      // otherwise it is centred on the hit point.
      const Coords3D& blast = e_.partByte < 0 ? e_.impact : e_.point;
      LaunchTossedPart(&it_, e_.partByte, blast.X, blast.Z, e_.strength, world_);
      break;
    }
    case ANIM_SMALLIMPACTEXPLODE:
      if (Near(400000)) ImpactExplosion(true);
      break;
    case ANIM_BIGIMPACTEXPLODE:
      if (Near(320000)) ImpactExplosion(true);
      break;
    case ANIM_DEBRISDIRT:
    case ANIM_DEBRISMECH:
    case ANIM_DEBRISWOOD:
    case ANIM_DEBRISBRICK:
      if (Near(100000)) {
        // Both tables are indexed by the distance of the code from ANIM_DEBRISDIRT, so the dirt,
        // mech, wood and brick codes must stay consecutive and in this order. A new debris code
        // needs an entry in each table.
        static constexpr ShapeNum kFirst[] = {264, 265, 261, 263};
        static constexpr SLong kRange[] = {2, 0, 2, 2};
        const int n = static_cast<int>(code - ANIM_DEBRISDIRT);
        const SLong size = ShapeSize(e_.memberShape != 0 ? e_.memberShape : it_.shape);
        // The count grows with size and strength, and the added 4 keeps small hits visible. Size
        // 100 at strength 50 gives 80000 / 6324 = 12, plus 4, so 16 pieces.
        const SLong count = 16 * size * e_.strength / 6324 + 4;
        LaunchDebris(&it_, world_, kFirst[n], kRange[n], count);
        if (code == ANIM_DEBRISBRICK) {
          LaunchDirtyBuildingFingers(&it_, world_, static_cast<Angles>(Math_Lib.Rnd()));
        }
      }
      break;
    case ANIM_TUMBLE:
      LaunchCollapsePart(e_, EventHeading());
      break;
    case ANIM_SINK:
      LaunchSinkingPart(e_);
      break;
    case ANIM_SMALLIMPACTNODIRT:
    case ANIM_BIGIMPACTNODIRT:
      if (Near(400000)) ImpactExplosion(false);
      break;
    case ANIM_TIMEBOMB:
      LaunchScaleFist(&it_, world_, 148);
      break;
    case ANIM_DUSTCLOUD:
      if (Near(100000)) {
        WithShape(it_, e_.memberShape, [&] { LaunchMushroomCloud(&it_, world_, e_.strength); });
      }
      break;
    case ANIM_WOODRICOCHET:
      if (Near(20000) || ByPlayer()) LaunchRicochetSmoke(&it_, world_, kWoodSmoke);
      break;
    case ANIM_THROWBOXES:
      LaunchAmmoBoxes(&it_, e_.partByte, e_.point, e_.strength, world_);
      break;
    case ANIM_SMALLFLASH:
      if (Near(400000)) LaunchSnapFlash(&it_, world_);
      break;
    case ANIM_FUELEXPLOSION:
      if (Near(200000)) {
        AtPoint(it_, e_.impact, [&] { LaunchFingers(&it_, world_); });
        LaunchDamageSmoke(&it_, world_, kBigSmoke, static_cast<Angles>(500), ANGLES_0Deg, 400,
                          false);
        LaunchExplodePuff(&it_, world_, kPuffHeight, kPuffShape, kPuffLife, kPuffLife);
      }
      break;
    case ANIM_SAGTRANSIENT:
      // An item that is itself a transient sheds no further part, and neither does the player's
      // seen aircraft.
      if (!IsTransient(&it_) && &it_ != Persons2::PlayerSeenAC) {
        LaunchDeadSAGPart(&it_, e_.partByte, world_);
      }
      break;
    case ANIM_SPAZGEAR:
      if (IsAircraft(&it_)) GetFlightHooks().joltGear(static_cast<AirStruc&>(it_));
      break;
    case ANIM_ACRICOCHET:
      LaunchACRicochet(&it_, world_);
      break;
    case ANIM_ENGINESMOKE:
      if (&it_ == Persons2::PlayerSeenAC) GetFlightHooks().setEngineSmoke();
      break;
    case ANIM_SCAREDBIRDS:
      LaunchBurstBalloonPart(&it_, e_.partByte, world_);
      break;
    case ANIM_BLOKESHOT:
      GetEngine3dHooks().setBlokeAnimation(&it_, kShotMan);
      break;
    case ANIM_BLOKEDEAD:
      DeadMan();
      break;
    default:
      // 10, 21, 32, 33 and 55: the particle offer was all.
      break;
  }
}

}  // namespace

namespace hit_effects {

// The squares are summed as doubles because they outgrow 32 bits: a radius of 160000 squares to
// 2.56e10. A point exactly at the radius is not near, and without a viewer nothing is.
bool NearViewer(const Coords3D& point, SLong radius) {
  const Coords3D* viewer = GetViewsHooks().viewerPosition();
  if (viewer == nullptr) return false;
  const double dx = static_cast<double>(point.X) - viewer->X;
  const double dy = static_cast<double>(point.Y) - viewer->Y;
  const double dz = static_cast<double>(point.Z) - viewer->Z;
  const double r = static_cast<double>(radius);
  return dx * dx + dy * dy + dz * dz < r * r;
}

void AddHitMark(const Coords3D& impact, SLong intensity) {
  Coords3D point = impact;
  point.Y += 8000 + Math_Lib.rnd(1000);
  // A frame time of 0 would divide by zero, so it counts as 1. With an intensity of 128, a frame
  // time of 2 marks 64 and one of 4 marks 32; a frame time above the intensity marks 0.
  const SLong dt = FrameTime() > 0 ? FrameTime() : 1;
  GetLandscapeHooks().addMarkPoint(point, intensity / dt);
}

bool FindMember(item* it, SLong partByte, GroupMemberInfo& member) {
  if (it == nullptr) return false;
  return GetEngine3dHooks().findGroupMember(it, partByte < 0 ? 0 : partByte, member);
}

SLong ShapeSize(ShapeNum shape) {
  return GetEngine3dHooks().getShapeData(shape)->size;
}

SLong ShapeAnimTypeOf(ShapeNum shape) {
  return GetEngine3dHooks().getShapeData(shape)->AnimType;
}

// An item without a block has 0 bytes, so a test of a byte number against this result fails for
// it. Aircraft records use one fixed size whatever their shape; other items ask the shape. The
// smaller of that and the real block size is the limit for any write.
SLong AnimBytes(const item& it) {
  if (it.Anim.IsNull()) return 0;
  const SLong size = it.Status.size == AIRSTRUCSIZE ? aircraft_anim::AIRCRAFT_ANIM_SIZE
                                                    : GetEngine3dHooks().shapeAnimSize(it.shape);
  // Never past the block the item holds.
  return std::min(size, static_cast<SLong>(it.Anim.Size()));
}

}  // namespace hit_effects

void HitEffect(const HitEffectEvent& event) {
  if (event.hit == nullptr) return;
  // The particle effects are offered the event first. A non-zero answer ends it here, and then
  // none of the cases in Run take place, including those that destroy parts or change the item.
  if (GetViewsHooks().startPointEffect(ANIM_PARTICLE_BASE + event.code, event.hit, event.point) !=
      0) {
    return;
  }
  World* world = LaunchWorld(event.world);
  if (world == nullptr) return;
  // The caller's event is const and may lack a world, while the launchers that receive the event
  // itself read the world from it. The copy carries the one that was found.
  HitEffectEvent e = event;
  e.world = world;
  // Built before AtPoint moves the item: the dispatcher records the real position in its
  // constructor, and the turbulence push depends on it.
  Dispatcher dispatcher(e, *world);
  AtPoint(*e.hit, e.point, [&] { dispatcher.Run(); });
}

void GroundImpact(item* it, SLong x, SLong y, SLong z, SLong surface) {
  if (it == nullptr) return;
  World* world = LaunchWorld(nullptr);
  if (world == nullptr) return;
  const Coords3D point{x, y, z};
  const ShapeHeader& header = *GetEngine3dHooks().getShapeData(it->shape);
  const SLong kind = header.collisionSubType;
  const SLong strength = header.collisionType;
  // Only the type bits decide between water, hard and soft ground. The full surface value is kept
  // for the landscape's impact mark.
  const SLong ground = surface & surface_kind::TYPE_BITS;
  const bool water = surface_kind::IsWater(ground);
  const bool hard = surface_kind::IsHard(ground);
  const SoundHooks& sound = GetSoundHooks();
  // The impact camera: the player's own weapon is watched where it strikes.
  auto impactCamera = [&] {
    // The transient test comes first because it guards the cast. The null test keeps a weapon
    // without a launcher from matching when no aircraft is controlled.
    if (IsTransient(it) &&
        static_cast<TransientItem*>(it)->launcher == Manual_Pilot.ControlledAC2 &&
        Manual_Pilot.ControlledAC2 != nullptr) {
      GetViewsHooks().startImpactView(point);
    }
  };
  AtPoint(*it, point, [&] {
    switch (kind) {
      case 0:
        if (!NearViewer(point, 160000)) break;
        if (water) {
          LaunchSplashSmall(it, *world);
        } else if (hard) {
          LaunchDirtSpark(it, *world, true);
        } else {
          LaunchDirtSmall(it, *world, true);
        }
        break;
      case 1:
        impactCamera();
        if (water) {
          sound.playItemSample(kSplash, it, 128);
          LaunchSplashMedium(it, *world);
        } else {
          LaunchNapalmStrike(it, *world);
        }
        break;
      case 3:
        impactCamera();
        // Both shockwaves are launched on water as on land; only what follows differs. Over water
        // there is no crater, flash or landscape mark, and the splash is the medium one below
        // strength 25 and the large one from 25 up.
        LaunchShockwave(it, *world);
        LaunchRealShockwave(it, *world, strength);
        if (!water) {
          LaunchExplodePuff(it, *world, kPuffHeight, kBombPuffShape, kPuffLife, kPuffLife);
          GetLandscapeHooks().addImpactMark(point, surface);
          LaunchFlash(it, *world);
          sound.playItemSample(kImpactBang + Math_Lib.rnd(3), it, 128);
          LaunchDirtMedium(it, *world);
          LaunchCrater(it, *world);
        } else if (strength < 25) {
          sound.playItemSample(kSplash, it, 128);
          LaunchSplashMedium(it, *world);
        } else {
          sound.playItemSample(kBigSplash, it, 128);
          LaunchSplashLarge(it, *world);
        }
        break;
      default:
        if (water) {
          LaunchSplashMedium(it, *world);
          break;
        }
        // Anything but kinds 0, 1 and 3 raises dust by its size and, for a transient, its falling
        // speed. Size 5 gives 80; falling at 20000 makes it 80 * 20000 / 10000 = 160, so the big
        // ring, while at 10000 it stays 80 and gets the small one. The wide type holds the product
        // before the division.
        SQuad s = SQuad{16} * header.size;
        if (IsTransient(it)) {
          s = s * std::llabs(SQuad{static_cast<TransientItem*>(it)->vel_y}) / 10000;
        }
        if (s >= 100) {
          LaunchDustRingBig(it, *world);
        } else {
          LaunchDustRing(it, *world);
        }
        break;
    }
  });
}

void DeathCue(AirStruc* aircraft) {
  if (aircraft == nullptr) return;
  const SoundHooks& sound = GetSoundHooks();
  // The controlled aircraft stands for the player, or the seen one when none is controlled. The
  // tests run from the closest loss outward: the player himself, his own diary entry, his side,
  // the enemy. With no player at all, a loss gets the enemy cue.
  const AirStruc* player = Manual_Pilot.ControlledAC2;
  if (player == nullptr) player = Persons2::PlayerSeenAC;
  if (aircraft == Persons2::PlayerSeenAC || aircraft == Manual_Pilot.ControlledAC2) {
    sound.musicIntensityCue(kPlayerLossCue, kMusicVolume, kMusicFade);
    return;
  }
  // The null test stops two aircraft that both lack a diary entry from passing as members of the
  // same squadron.
  if (player != nullptr && player->ai.diaryptr != nullptr &&
      aircraft->ai.diaryptr == player->ai.diaryptr) {
    sound.musicSequence(kSquadronLossSequence, kMusicVolume, kMusicFade);
    return;
  }
  const bool friendly = player != nullptr && aircraft->Nationality() == player->Nationality();
  sound.musicIntensityCue(friendly ? kFriendlyLossCue : kEnemyLossCue, kMusicVolume, kMusicFade);
}

// Shows an aircraft blowing up, once: the head bits set near the end are what the early return
// reads on a later call. With allParts its parts are broken too and, for the controlled aircraft,
// the player's fate is raised. The movecode is not touched here; DestroyHitPart switches it before
// calling.
void ExplodeAircraft(AirStruc* aircraft, item* hitter, World* world, bool allParts) {
  if (aircraft == nullptr) return;
  if (aircraft == Persons2::PlayerSeenAC) GetSoundHooks().stopLoopedEffect();
  UByte* head = Head(*aircraft);
  // Already shown destroyed (bit 6 of the head byte), or lying as a wreck: it blew up before.
  if ((head != nullptr && (*head & 0x40) != 0) || aircraft->shape == kNoExplosionShape) return;

  world_events::Note("explode", aircraft->UID(), hitter != nullptr ? hitter->UID() : 0,
                     allParts ? 1 : 0);
  DeathCue(aircraft);
  if (World* w = LaunchWorld(world)) {
    LaunchBigExplosion(aircraft, *w, aircraft->shape);
    LaunchFingers(aircraft, *w);
    if (NearViewer(aircraft->World, 200000)) {
      LaunchDamageSmoke(aircraft, *w, kBigSmoke, static_cast<Angles>(500), ANGLES_0Deg, 400, false);
    }
  }
  if (aircraft == Manual_Pilot.ControlledAC2) {
    if (allParts) GetCampaignHooks().raisePlayerFate(kFateExploded);
    const SLong height = aircraft->World.Y - GetLandscapeHooks().groundLevelAt(aircraft->World);
    // From 50001 above the ground up this is camera 4, below that camera 5.
    GetViewsHooks().eventCameraCut(kDestroyedCamera + (height < kLowDestroyed ? 1 : 0));
  }
  if (allParts && head != nullptr) {
    const Engine3dHooks& engine = GetEngine3dHooks();
    // The animation type decides which bytes of the block are parts: four fixed ones for type 2,
    // the named tail, fin and wing bytes for the rest. Each goes through the damage update with
    // 255, whereas the canopy byte is written directly and so sets off no update of its own.
    const bool second = ShapeAnimTypeOf(aircraft->shape) == 2;
    if (second) {
      for (int part : kType2Parts) {
        if (UByte* byte = anim_block::ByteAt(*aircraft, part)) {
          engine.updateDamageState(aircraft, hitter, byte, 255, kDamageKindDestroy, 0);
        }
      }
    } else {
      for (int part : kType1Parts) {
        if (UByte* byte = anim_block::ByteAt(*aircraft, part)) {
          engine.updateDamageState(aircraft, hitter, byte, 255, kDamageKindDestroy, 0);
        }
      }
      aircraft_anim::SetByte(*aircraft, aircraft_anim::CANOPY, 255);
    }
  }
  if (!GetNetHooks().isPlayback()) {
    const AirStruc* player = Manual_Pilot.ControlledAC2;
    // A loss on the player's side is remarked on as a loss; otherwise an aircraft that made the
    // kill has it remarked on. During playback neither is spoken.
    if (player != nullptr && aircraft->Nationality() == player->Nationality()) {
      GetEngine3dHooks().hitReactionComment(aircraft, allParts);
    } else if (IsAircraft(hitter)) {
      GetEngine3dHooks().hitReactionKillComment(hitter, aircraft);
    }
  }
  if (head != nullptr) *head |= 0x70;
  // SingleAircraftDeath books a loss only for a record with no dead mark and a dead time of 0.
  // Setting both here keeps a later death switch in a multiplayer game from booking this aircraft
  // again.
  if (GetNetHooks().isMultiplayer()) {
    aircraft->Status.deaded = 1;
    if (aircraft->Status.deadtime == 0) aircraft->SetDeadTime(1);
  }
}

void ExplodeAircraftNow(AirStruc* aircraft) {
  if (aircraft == nullptr) return;
  GetEngine3dHooks().stopItemTrails(aircraft, 0, true);
  // The aircraft is passed as its own hitter and its parts are left alone, so no player's fate is
  // raised. It leaves its group afterwards even when ExplodeAircraft returned early because it had
  // already blown up.
  ExplodeAircraft(aircraft, aircraft, CurrentWorld(), false);
  GetAiHooks().removeFromGroup(aircraft);
}

// Takes one of two ways. A part byte of -1 on an aircraft that has not crashed means the whole
// aircraft: it is switched to its death and blown apart. Any other part byte, or a crashed
// aircraft, gets an explosion at the member and that part marked, with no movecode change. Either
// way the loss is booked before anything explodes.
void DestroyHitPart(AirStruc* aircraft, item* hitter, World* world, SLong partByte) {
  if (aircraft == nullptr) return;
  const CampaignHooks& campaign = GetCampaignHooks();
  const bool crashed = aircraft->fly.pModel != nullptr && aircraft->fly.pModel->CrashState != 0;
  if (crashed || partByte != -1) {
    GroupMemberInfo member;
    // When no member is found, or it is already destroyed, the explosion falls back on the
    // aircraft's own shape and position.
    if (!FindMember(aircraft, partByte, member)) {
      member.shape = aircraft->shape;
      member.position = aircraft->World;
    }
    campaign.bookDestroyed(aircraft, hitter);
    if (World* w = LaunchWorld(world)) {
      AtPoint(*aircraft, member.position, [&] {
        LaunchBigExplosion(aircraft, *w, member.shape != 0 ? member.shape : aircraft->shape);
      });
    }
    // A damage byte of the aircraft's own block is the part: it breaks off; a member record of
    // its own (or the head) shows destroyed and hidden.
    if (partByte > 0 && partByte < AnimBytes(*aircraft) &&
        (member.data == nullptr || member.data == Head(*aircraft))) {
      GetEngine3dHooks().updateDamageState(
          aircraft, hitter, aircraft->Anim.At(static_cast<size_t>(partByte)), 255, 4, 0);
    } else if (member.data != nullptr) {
      member.data[0] |= 0x70;
    } else if (UByte* head = Head(*aircraft)) {
      *head |= 0x70;
    }
  } else {
    if (aircraft == Persons2::PlayerSeenAC) GetSoundHooks().stopLoopedEffect();
    campaign.bookDestroyed(aircraft, hitter);
    // The crash code is set before the death switch, so whatever the switch sets off already finds
    // the cause of the loss on the flight model.
    if (aircraft->fly.pModel != nullptr) aircraft->fly.pModel->CrashCode = kCrashBlownApart;
    // An aircraft that is already dying or crashed gets 0 back, so a second destroying hit neither
    // reports nor explodes it again.
    if (SetDeathMovecode(*aircraft, 10) == 1) {
      const NetHooks& net = GetNetHooks();
      const bool player = aircraft == Persons2::PlayerSeenAC ||
                          (hitter != nullptr && hitter == Persons2::PlayerSeenAC);
      // In a multiplayer or recorded game a loss the player suffers or causes is reported instead
      // of being exploded here; all others explode at once.
      if ((net.isMultiplayer() || net.isRecording()) && player) {
        net.reportDestroyed(aircraft->UID());
      } else {
        GetEngine3dHooks().stopItemTrails(aircraft, 0, true);
        ExplodeAircraft(aircraft, hitter, world, true);
      }
    }
  }
  // Reached on both ways and even when the death switch was refused; only a null aircraft skips
  // it.
  campaign.destroyedCountDown();
}

// Plays the bomb's ground impact as if the group member itself had struck. GroundImpact reads
// shape, block and position from an item, and the bomb's own record must stay as it is, so a
// temporary record is used and deleted before returning.
void SuperBombMemberBlast(TransientItem* bomb, const Coords3D& point, SLong surface,
                          ShapeNum memberShape, UByte* memberData) {
  if (bomb == nullptr) return;
  // A stand-in for the member: the bomb's record with the member's shape, block and place.
  TransientItem* stand = new TransientItem;
  // This copies only the MobileItem part, so the transient's own fields follow one by one below. A
  // field added to TransientItem that the impact reads must be added there as well.
  static_cast<MobileItem&>(*stand) = static_cast<const MobileItem&>(*bomb);
  stand->Anim =
      memberData != nullptr
          ? AnimDataPtr(memberData, static_cast<size_t>(std::max<SLong>(
                                        GetEngine3dHooks().shapeAnimSize(memberShape), 0)))
          : AnimDataPtr();
  stand->effects = nullptr;
  stand->sectorlink = nullptr;
  stand->shape = memberShape;
  stand->World = point;
  stand->transflags = bomb->transflags;
  stand->count = bomb->count;
  stand->launcher = bomb->launcher;
  stand->partner = bomb->partner;
  stand->timer = bomb->timer;
  stand->phase = bomb->phase;
  stand->delay = bomb->delay;
  stand->launchtime = bomb->launchtime;
  // Remembers the head of the transient list before the blast. The loop below walks from the new
  // head down to this one, so it relies on new transients being put in at the front, and it leaves
  // the older ones alone.
  TransientItem* const before = Transient_Manager.Head();
  GroundImpact(stand, point.X, point.Y, point.Z, surface);
  // What the blast launched keeps the bomb's own launcher, never the stand-in that goes now.
  for (TransientItem* t = Transient_Manager.Head(); t != nullptr && t != before; t = t->nexttrans) {
    if (t->launcher == stand) t->launcher = bomb->launcher;
    if (t->partner == stand) t->partner = bomb;
  }
  stand->Anim = AnimDataPtr{};
  delete stand;
  transient_item::CountKilled();
}
