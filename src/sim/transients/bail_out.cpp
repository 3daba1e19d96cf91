// The bail-out: the canopy goes (or is found gone) and the crew climbs out one man at a time,
// each launched falling with the fate that decides whether his chute opens, and booked in his
// squadron's diary as he leaves.

#include "sim/transients/bail_out.h"

#include <algorithm>

#include "core/math_lib.h"
#include "flight/device_canopy.h"
#include "sim/common/anim_block.h"
#include "sim/transients/effect_launchers.h"
#include "sim/transients/effect_launcher_steps.h"
#include "sim/player/manual_pilot.h"
#include "sim/transients/people_movers.h"
#include "sim/common/sim_item_helpers.h"
#include "sim/common/sim_sounds.h"
#include "sim/transients/transient_item.h"
#include "sim/transients/transient_launch.h"
#include "sim/transients/transient_manager.h"
#include "sim/weapons/weapon_movers.h"
#include "sim/host/world_events.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/plane_type_flags.h"
#include "world/sound_hooks.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"

using namespace bail_out;
using anim_block::kAircraftAnimType;
using anim_block::kHiddenBit;
using anim_block::kStateBits;
using effect_launchers::AnimSizeOf;
using effect_launchers::Finish;
using effect_launchers::OrAnimByte;
using effect_launchers::SetAnimByte;
using effect_launchers::ShapeAnimType;
using sim_items::AsAircraft;
using sim_sounds::kMusicFade;
using sim_sounds::kMusicVolume;
using sim_sounds::kSampleVolume;

namespace {

// The head byte's bit 7: a dead aircraft's crew has bailed out (bits 4-6 as in anim_block.h).
constexpr UByte kWreckEjectedBit = 0x80;
// Byte 141 of the aircraft block: bit 5 a man has left it.
constexpr int kCrewOutByte = 141;
constexpr UByte kCrewOutBit = 0x20;
// The weapon flags' bit 5: the aircraft's crew is leaving it (its guns fall silent).
constexpr UByte kWeapCrewLeaving = 0x20;
// The type's crew when its shape seats none: the two-engine fighter's reference type.
constexpr int kTwoEngineFighterCode = 24;
// The movecode that stops a bail-out in progress.
constexpr UByte kNoBailOutMovecode = 39;
// A man leaves at 2.5 m/s sideways and 0.5 m/s up or down, within about 22 degrees of abeam.
constexpr SLong kLeavingSpeed = 25000;
constexpr SLong kLeavingVertical = 5000;
constexpr SLong kLeavingSpread = 4005;
// Men's lives: short when the list is full, up to 120 s when it is empty.
constexpr SLong kManBaseLife = 1000;
constexpr SLong kManExtraLife = 11000;
// Samples, sequence and radio phrases.
constexpr SLong kCanopyStuckSample = 29606;
constexpr SLong kBailOutMusic = 30233;
constexpr SLong kEnemyBailOutPhrase = 16974954;
constexpr SLong kFriendlyBailOutPhrase = 263246;
constexpr SLong kBailOutRadioGroup = 55;
constexpr SLong kViewModeBailedOut = 2;

UByte HeadByte(const item& it) {
  return aircraft_anim::Byte(it, aircraft_anim::ANIM_HEAD);
}

// The player's own aircraft: the one he flies, as seen or as its ghost.
bool IsPlayersOwn(const item* it) {
  return it != nullptr && (it == Manual_Pilot.ControlledAC2 || it == Persons2::PlayerSeenAC ||
                           it == Persons2::PlayerGhostAC);
}

// The type behind a bailing aircraft: the aircraft's own, or a dead aircraft's launcher's.
const AirStruc* TypeSource(item& aircraft) {
  if (AirStruc* air = AsAircraft(&aircraft)) return air;
  if (aircraft.Status.size == TRANSIENTSIZE) {
    item* launcher = static_cast<TransientItem&>(aircraft).launcher;
    if (launcher != nullptr && launcher->Status.size == AIRSTRUCSIZE) {
      return static_cast<AirStruc*>(launcher);
    }
  }
  return nullptr;
}

SLong Slot15(const AirStruc* type) {
  return type != nullptr ? sim_items::AerobaticFactor(*type) : 0;
}

// The crew from the shape, or, when it seats none, from the type: a two-engine fighter 2, any
// other fighter 1; the light bombers 2; the bombers 5.
SLong CrewOf(item& aircraft) {
  if (SLong crew = GetEngine3dHooks().crewCount(aircraft.shape); crew > 0) return crew;
  const AirStruc* type = TypeSource(aircraft);
  switch (Slot15(type)) {
    case 0:
      return 5;
    case 1:
      return 2;
    case 2: {
      const VehicleInit* ct = type != nullptr ? type->classtype : nullptr;
      if (ct == nullptr) return 1;
      return QavetType(static_cast<int>(ct->qavet_2EngineFighter),
                       "classtype->qavet_2EngineFighter") == kTwoEngineFighterCode
                 ? 2
                 : 1;
    }
    default:
      return 1;
  }
}

bool HasEjected(const item& aircraft) {
  if (const AirStruc* air = AsAircraft(const_cast<item*>(&aircraft))) return air->weap.Ejected();
  return (HeadByte(aircraft) & kWreckEjectedBit) != 0;
}

void SetEjected(item& aircraft) {
  if (AirStruc* air = AsAircraft(&aircraft)) {
    air->weap.SetEjected(true);
  } else {
    aircraft_anim::SetByte(aircraft, aircraft_anim::ANIM_HEAD,
                           static_cast<UByte>(HeadByte(aircraft) | kWreckEjectedBit));
  }
}

Model* ModelOf(item* aircraft) {
  AirStruc* air = AsAircraft(aircraft);
  return air != nullptr ? air->fly.pModel : nullptr;
}

void SetCrewState(item* aircraft, SLong state) {
  if (Model* model = ModelOf(aircraft)) model->CrewState = state;
}

// The aircraft's block is the aircraft layout (animation type 1).
bool HasAircraftBlock(const item& it) {
  return !it.Anim.IsNull() && ShapeAnimType(it.shape) == kAircraftAnimType &&
         AnimSizeOf(it) >= aircraft_anim::AIRCRAFT_ANIM_SIZE;
}

UByte MoveCodeOf(const item* it) {
  if (it == nullptr || it->Status.size < MOBILESIZE) return 0;
  return static_cast<const MobileItem*>(it)->MoveCode();
}

UByte SideOf(const item& it) {
  if (it.Status.size < MOBILESIZE) return 0;
  return static_cast<const MobileItem&>(it).Nationality();
}

// The aircraft the player flies (for the side of the radio reports).
const AirStruc* PlayerAircraft() {
  return Manual_Pilot.ControlledAC2 != nullptr ? Manual_Pilot.ControlledAC2
                                               : Persons2::PlayerSeenAC;
}

void StartBailOut(item& aircraft, World& world) {
  if (!HasAircraftBlock(aircraft)) return;
  AirStruc* air = AsAircraft(&aircraft);
  if (!IsPlayersOwn(air) && aircraft.World.Y <= MIN_BAIL_OUT_HEIGHT) return;
  if (HasEjected(aircraft)) return;
  const CampaignHooks& campaign = GetCampaignHooks();
  const UByte canopyByte = aircraft_anim::Byte(aircraft, aircraft_anim::CANOPY);
  if (canopyByte == 255) {
    // No canopy to throw off: the pilot goes at once.
    SetEjected(aircraft);
    campaign.countBailOut(&aircraft, 1);
    world_events::Note("bail-out", aircraft.UID(), 1, 0);
    UByte counter = 1;
    bool last = false;
    EjectCrew(aircraft, counter, 1, last, world);
    return;
  }
  // A hood slid back stays on its rails: the canopy item flies hidden and the aircraft keeps
  // the part, so that the first man finds it in his way.
  const bool jams = air != nullptr && IsDevice6OutOf(*air);
  // A fighter whose wrecked canopy frame holds it shut cannot be left.
  if (canopyByte > 244 && !jams && Slot15(TypeSource(aircraft)) != 0) return;
  SetEjected(aircraft);
  TransientItem* canopy =
      LaunchTransientFrom(&aircraft, aircraft.shape, CANOPY_LIFE, MOBILE_CANOPY);
  if (canopy == nullptr) return;
  OrAnimByte(*canopy, aircraft_anim::ANIM_HEAD, kStateBits);
  if (jams) {
    OrAnimByte(*canopy, aircraft_anim::ANIM_HEAD, kHiddenBit);
  } else if (!canopy->Anim.IsNull() && AnimSizeOf(*canopy) > aircraft_anim::CANOPY) {
    MovePartState(aircraft.shape, aircraft.Anim, canopy->Anim, aircraft_anim::CANOPY);
  }
  const SLong crew = std::min<SLong>(CrewOf(aircraft), 255);
  campaign.countBailOut(&aircraft, crew);
  canopy->phase = static_cast<UWord>(crew | (crew << 8));
  if (aircraft.Status.size == TRANSIENTSIZE) {
    // The wreck lives on until the last man is out.
    static_cast<TransientItem&>(aircraft).timer += 150 * crew + CANOPY_LIFE;
  }
  Finish(canopy, world);
  if (air != nullptr && air == Manual_Pilot.ControlledAC2) GetViewsHooks().playerBailOut(air);
  world_events::Note("bail-out", aircraft.UID(), crew, 0);
}

// The man's fate by the draw; he is booked in the diary, and the player's fate follows his own
// man's.
UByte DrawFate(item& aircraft, TransientItem& man) {
  // Only an aircraft has a side whose ground counts; a dead aircraft's is not kept.
  const bool otherSidesGround = AsAircraft(&aircraft) != nullptr &&
                                OverOtherSidesGround(SideOf(aircraft), IsBeyondDiagonal(man.World));
  const UByte fate = ManFate(otherSidesGround, Math_Lib.Rnd());
  const bool killed = (fate & FATE_LIVES) == 0;
  SetCrewState(&aircraft, killed ? CREW_DEAD : CREW_BAILED_OUT);
  GetCampaignHooks().bookCrewFate(&aircraft, killed);
  if (IsPlayersOwn(&aircraft)) {
    GetCampaignHooks().raisePlayerFate(killed ? PLAYER_FATE_KILLED : PLAYER_FATE_BAILED_OUT);
  }
  return fate;
}

// The first man out: the aircraft has lost its pilot; the player's view follows him, the
// player's engines fall silent; the radio reports an enemy's or a squadron mate's bail-out.
void FirstManOut(item& aircraft, TransientItem& man) {
  SetCrewState(&aircraft, CREW_DEAD);
  AirStruc* air = AsAircraft(&aircraft);
  if (air == nullptr) return;
  if (air == Manual_Pilot.ControlledAC2) {
    const ViewsHooks& views = GetViewsHooks();
    views.followItem(&man);
    views.setPlayerViewMode(kViewModeBailedOut);
    const SoundHooks& sound = GetSoundHooks();
    sound.stopEngineSounds(air);
    sound.musicSequence(kBailOutMusic, kMusicVolume, kMusicFade);
    return;
  }
  const AirStruc* player = PlayerAircraft();
  if (player == nullptr || IsPlayersOwn(air)) return;
  if (air->Nationality() != player->Nationality()) {
    sim_items::Radio(kEnemyBailOutPhrase, kBailOutRadioGroup, const_cast<AirStruc*>(player), air,
                     nullptr);
  } else if (air->SGT != 0 && air->SGT == player->SGT) {
    sim_items::Radio(kFriendlyBailOutPhrase, kBailOutRadioGroup, air, air,
                     const_cast<AirStruc*>(player));
  }
}

}  // namespace

namespace bail_out {

bool OverOtherSidesGround(UByte side, bool beyondDiagonal) {
  return side == 1 ? beyondDiagonal : !beyondDiagonal;
}

UByte ManFate(bool otherSidesGround, UWord draw) {
  const UByte fate = otherSidesGround ? FATE_ENEMY_GROUND : UByte{0};
  if (draw < FATE_NO_CHUTE_BELOW) return fate | FATE_NO_CHUTE;
  if (draw <= FATE_CHUTE_FAILS_TO) return fate | FATE_CHUTE_FAILS;
  return fate | FATE_LIVES;
}

SLong ManLife(bool playersOwn, SLong liveTransients) {
  if (playersOwn) return PLAYER_MAN_LIFE;
  if (liveTransients >= TransientManager::MAX_LIVE) return kManBaseLife;
  return kManBaseLife +
         (TransientManager::MAX_LIVE - liveTransients) * kManExtraLife / TransientManager::MAX_LIVE;
}

}  // namespace bail_out

void BailOut(AirStruc& aircraft, World& world) {
  StartBailOut(aircraft, world);
}

void BailOut(TransientItem& wreck, World& world) {
  StartBailOut(wreck, world);
}

TransientItem* EjectCrew(item& aircraft, UByte& counter, UByte count, bool& last, World& world) {
  const SLong member = static_cast<SLong>(count) - counter;
  Coords3D point = aircraft.World;
  SLong side = member & 1;
  GetEngine3dHooks().crewExitPoint(&aircraft, member, point, side);
  if (counter > 0) --counter;
  last = counter == count / 2;
  return LaunchParachutist(aircraft, point, side, world, last);
}

TransientItem* LaunchParachutist(item& aircraft, const Coords3D& point, SLong side, World& world,
                                 bool first) {
  AirStruc* air = AsAircraft(&aircraft);
  if (aircraft_anim::Byte(aircraft, aircraft_anim::CANOPY) != 255) {
    // The canopy is still on: it sticks. The player is stuck with it; another crew is trapped
    // one time in three, else it comes away after all.
    GetSoundHooks().playItemSample(kCanopyStuckSample, &aircraft, kSampleVolume);
    aircraft_anim::SetByte(aircraft, aircraft_anim::CANOPY, CANOPY_JAMMED);
    if (air != nullptr && air == Manual_Pilot.ControlledAC2) {
      GetCampaignHooks().raisePlayerFate(PLAYER_FATE_BAILED_OUT);
      GetViewsHooks().setPlayerViewMode(kViewModeBailedOut);
      GetViewsHooks().playerBailOut(air);
    } else if (Math_Lib.rnd(3) == 0) {
      SetCrewState(&aircraft, CREW_TRAPPED);
    } else {
      aircraft_anim::SetByte(aircraft, aircraft_anim::CANOPY, 255);
    }
    return nullptr;
  }
  if (air != nullptr && !air->uniqueID.commsplayer) air->weap.flags |= kWeapCrewLeaving;
  if (!HasEjected(aircraft)) {
    SetEjected(aircraft);
    GetCampaignHooks().countBailOut(&aircraft, CrewOf(aircraft));
  }
  aircraft_anim::SetByte(
      aircraft, kCrewOutByte,
      static_cast<UByte>(aircraft_anim::Byte(aircraft, kCrewOutByte) | kCrewOutBit));
  const bool own = IsPlayersOwn(air);
  if (own) {
    if (Model* model = ModelOf(air)) model->BailOut = 1;
  }
  const SLong life = ManLife(own, Transient_Manager.LiveCount());
  TransientItem* man = LaunchTransient(&aircraft, BLOKE, life, MOBILE_PARACHUTE);
  if (man == nullptr) return nullptr;
  OrAnimByte(*man, MAN_FLAGS, 0x04);
  OrAnimByte(*man, MAN_STATE, 0x80);
  SetAnimByte(*man, MAN_SIDE, SideOf(aircraft) == 0 ? 1 : 0);
  GetEngine3dHooks().setBlokeAnimation(man, people_movers::SEQ_FALLING);
  man->World = point;
  man->SetFlag(TRANS_HELD, true);
  if (first) FirstManOut(aircraft, *man);
  // He leaves abeam, with the aircraft's velocity and attitude.
  Angles hdg = ANGLES_0Deg;
  if (aircraft.Status.size >= HEADINGSIZE) hdg = static_cast<const HeadingItem&>(aircraft).hdg;
  if (aircraft.Status.size >= MOVINGSIZE) {
    const auto& moving = static_cast<const MovingItem&>(aircraft);
    man->vel_x = moving.vel_x;
    man->vel_y = moving.vel_y;
    man->vel_z = moving.vel_z;
    man->pitch = moving.pitch;
    man->roll = moving.roll;
  }
  const Angles away = ANGLES(hdg + 0x4000 + (Math_Lib.Rnd() / 4 - kLeavingSpread));
  double s = 0;
  double c = 0;
  Math_Lib.SinCos(away, s, c);
  man->vel_x += static_cast<SLong>(kLeavingSpeed * s);
  man->vel_z += static_cast<SLong>(kLeavingSpeed * c);
  man->vel_y += side != 0 ? kLeavingVertical : -kLeavingVertical;
  man->vel_ = kLeavingSpeed;
  man->hdg = hdg;
  const UByte fate = DrawFate(aircraft, *man);
  man->phase = static_cast<UWord>(LEAVING_STAGE | (fate << 8));
  Finish(man, world);
  return man;
}

void MobileCanopy(TransientItem& canopy, World& world) {
  if (canopy.timer <= 0) {
    item* aircraft = canopy.launcher;
    if (aircraft != nullptr && aircraft->Status.size == TRANSIENTSIZE &&
        static_cast<TransientItem*>(aircraft)->IsDead()) {
      aircraft = nullptr;
    }
    UByte left = static_cast<UByte>(canopy.phase & 0xff);
    const UByte total = static_cast<UByte>(canopy.phase >> 8);
    if (aircraft == nullptr || left == 0 || MoveCodeOf(aircraft) == kNoBailOutMovecode) {
      Transient_Manager.KillTransient(&canopy, false);
      return;
    }
    bool last = false;
    EjectCrew(*aircraft, left, total, last, world);
    canopy.phase = static_cast<UWord>(left | (total << 8));
    canopy.timer = left > 0 ? NEXT_MEMBER_WAIT + Math_Lib.rnd(NEXT_MEMBER_WAIT) : CANOPY_AFTER_LAST;
    return;
  }
  canopy.timer -= FrameTime();
  if (canopy.timer < 0) canopy.timer = 0;
  canopy.pitch = ANGLES(canopy.pitch + 100);
}
