// How an aircraft meets the ground: the height its lowest contact point allows, putting it on
// the ground, and the classification of a touch.

#include <cstdlib>

#include "core/debug_trace.h"
#include "engine3d/contact_points.h"
#include "flight/flight_model.h"
#include "landscape/ground_query.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/player_aircraft.h"

namespace {

constexpr SLong kHighestContact = 100000;  // cm: above it nothing touches
constexpr SLong kFarAbove = 15240;         // 500 ft: no attitude matters this high
constexpr SLong kNearGround = 1000;        // the contact test runs this close to the ground
constexpr SLong kTenDegrees = 1820;
constexpr SLong kFifteenDegrees = 2731;
constexpr int kCrashesOption = 6;  // game option: crashes are simulated

// Inverted: the aircraft's roll from about 100 to 260 degrees.
constexpr UWord kInvertedLow = 18205;
constexpr UWord kInvertedHigh = 47331;

constexpr SLong kPropWord = 127;   // the propeller's speed word
constexpr SLong kFrontByte = 153;  // the nose's damage byte
constexpr UByte kPropBroken = 254;

SLong Signed16(SLong v) {
  return static_cast<SWord>(static_cast<UWord>(v & 0xffff));
}

// The world position of the aircraft's contact launcher; its own position when the shape has
// none of that type.
Coords3D LaunchPoint(const AirStruc& aircraft, SLong type) {
  Coords3D local;
  if (!contact_points::LocalLauncher(aircraft, type, local)) return aircraft.World;
  return contact_points::ItemToWorld(aircraft, local);
}

SLong WingResult(SLong type) {
  return type == LT_CONTACT_LEFT_TIP ? LEFT_WING_TOUCH : RIGHT_WING_TOUCH;
}

constexpr SLong kTouchChannel = 29;
constexpr const char* kTouchLines[] = {
    "TouchedGround pos NOTTOUCHED ac= %x\n",
    "TouchedGround pos LANDED_OK  ac= %x\n",
    "TouchedGround pos WHEEL_AND_WING_TOUCH  ac= %x\n",
    "TouchedGround pos LANDED_BELLY  ac= %x\n",
    "TouchedGround pos PROP_TOUCH  ac= %x\n",
    "TouchedGround pos NOSE_TOUCH  ac= %x\n",
    "TouchedGround pos LEFT_WING_TOUCH  ac= %x\n",
    "TouchedGround pos RIGHT_WING_TOUCH  ac= %x\n",
    "TouchedGround pos TAIL_TOUCH  ac= %x\n",
};

bool ClassifyTouch(AirStruc& aircraft, Angles groundPitch, Angles groundRoll, SLong& result,
                   SLong groundLevel, bool ownHeight);

}  // namespace

SLong GroundQuery::ContactGroundLevel(const AirStruc& aircraft, Angles groundPitch,
                                      Angles groundRoll) {
  if (aircraft.World.Y > kHighestContact) return 0;
  const SLong g = GroundLevelAt(aircraft.World, nullptr, false);
  // No ground known under the aircraft: nothing to stand it on.
  if (g == 0) return 0;
  if (aircraft.World.Y > g + kFarAbove) return g;
  const SLong dp = Signed16(groundPitch - aircraft.pitch);
  const SLong dr = Signed16(groundRoll - aircraft.roll);
  SLong type = LT_CONTACT;
  if (std::abs(dp) < std::abs(dr)) {
    if (dr < -kTenDegrees) type = LT_CONTACT_LEFT_TIP;
    if (dr > kTenDegrees) type = LT_CONTACT_RIGHT_TIP;
  } else {
    if (dp < -kFifteenDegrees) type = LT_CONTACT_NOSE;
    if (dp > kFifteenDegrees) type = LT_CONTACT_TAIL;
  }
  const Coords3D contact = LaunchPoint(aircraft, type);
  return g + aircraft.World.Y - contact.Y;
}

void GroundQuery::SetOnGround(AirStruc& aircraft, Angles& pitch, Angles& roll) {
  Coords3D at = aircraft.World;
  GroundAttitude(at, aircraft.hdg, pitch, roll);
  const SLong level = ContactGroundLevel(aircraft, pitch, roll);
  // Without known ground the aircraft stays where it is.
  if (level == 0) return;
  aircraft.World.Y = level;
  if (Model* model = aircraft.fly.pModel) model->GroundHeight = level;
  if (&aircraft == Persons2::PlayerSeenAC && Persons2::PlayerGhostAC != nullptr) {
    Persons2::PlayerGhostAC->World.Y = level;
  }
}

bool TouchedGround(AirStruc& aircraft, Angles groundPitch, Angles groundRoll, SLong& result,
                   SLong groundLevel, bool ownHeight) {
  const bool touched =
      ClassifyTouch(aircraft, groundPitch, groundRoll, result, groundLevel, ownHeight);
  if (debug_trace::ChannelOn(kTouchChannel) && result >= NOTTOUCHED && result <= TAIL_TOUCH) {
    debug_trace::Append("test7.txt", kTouchLines[result], static_cast<unsigned>(aircraft.UID()));
  }
  return touched;
}

namespace {

bool ClassifyTouch(AirStruc& aircraft, Angles groundPitch, Angles groundRoll, SLong& result,
                   SLong groundLevel, bool ownHeight) {
  Model* model = aircraft.fly.pModel;
  if (model != nullptr) model->ContactGroundLevel = groundLevel;
  const SLong dp = Signed16(aircraft.pitch - groundPitch);
  const SLong dr = Signed16(aircraft.roll - groundRoll);
  SLong type = 0;
  SLong touch = NOTTOUCHED;
  const UWord roll = aircraft.roll;
  if (roll >= kInvertedLow && roll <= kInvertedHigh) {
    // Inverted: whichever of nose, tail and the tips hangs lowest.
    type = dp < 0 ? LT_CONTACT_NOSE : LT_CONTACT_TAIL;
    SLong best = std::abs(dp);
    const SLong left = Signed16(dr - 0x8000);
    const SLong right = Signed16(-0x8000 - dr);
    if (left > best) {
      best = left;
      type = LT_CONTACT_LEFT_TIP;
    }
    if (right > best) type = LT_CONTACT_RIGHT_TIP;
    touch = type == LT_CONTACT_TAIL   ? TAIL_TOUCH
            : type == LT_CONTACT_NOSE ? NOSE_TOUCH
                                      : WingResult(type);
  } else if (static_cast<UWord>(dp) >= 910 && static_cast<UWord>(dp) <= 2730 &&
             std::abs(dr) > 909) {
    // Nose up and banked: a tip, or the tip and the wheels when it stands on them.
    type = dr <= 0 ? LT_CONTACT_LEFT_TIP : LT_CONTACT_RIGHT_TIP;
    touch = model != nullptr && model->GearTouched != 0 ? WHEEL_AND_WING_TOUCH : WingResult(type);
  } else {
    const bool propTurning = aircraft_anim::Word(aircraft, kPropWord) != 0 &&
                             aircraft_anim::Byte(aircraft, kFrontByte) < kPropBroken;
    type = propTurning              ? LT_CONTACT_PROP
           : dp >= -kFifteenDegrees ? LT_CONTACT_BELLY
                                    : LT_CONTACT_NOSE;
    const SLong limit = type == LT_CONTACT_PROP ? 2729 - dp : 909;
    if (std::abs(dr) > limit) type = dr <= 0 ? LT_CONTACT_LEFT_TIP : LT_CONTACT_RIGHT_TIP;
    touch = type == LT_CONTACT_PROP    ? PROP_TOUCH
            : type == LT_CONTACT_NOSE  ? NOSE_TOUCH
            : type == LT_CONTACT_BELLY ? LANDED_BELLY
                                       : WingResult(type);
  }
  const Coords3D contact = LaunchPoint(aircraft, type);
  if (contact.Y < groundLevel) {
    result = touch;
    return true;
  }
  // Not below, yet resting on the ground: the caller's result stands.
  const bool resting = ownHeight ? aircraft.World.Y <= groundLevel
                                 : contact.Y <= GroundLevelAt(contact, nullptr, false);
  if (resting) return true;
  result = NOTTOUCHED;
  return false;
}

}  // namespace

SLong GroundQuery::GroundContact(AirStruc& aircraft, bool ownHeight) {
  if (aircraft.World.Y >= kHighestContact) return NOTTOUCHED;
  const SLong ground = ItemGroundLevel(aircraft, nullptr, false);
  Model* model = aircraft.fly.pModel;
  if (model != nullptr) {
    model->PrevGroundLevel = model->GroundLevel;
    model->GroundLevel = ground;
    model->ContactGroundLevel = ground;
  }
  // No ground known here: nothing to touch (0 is never a real height).
  if (ground == 0) return NOTTOUCHED;
  if (aircraft.World.Y > ground + kNearGround) return NOTTOUCHED;
  Coords3D at = aircraft.World;
  Angles pitch = ANGLES_0Deg, roll = ANGLES_0Deg;
  GroundAttitude(at, aircraft.hdg, pitch, roll);
  SLong result = LANDED_OK;
  if (!TouchedGround(aircraft, pitch, roll, result, ground, ownHeight)) return NOTTOUCHED;
  if (result != LANDED_OK && !GetCampaignHooks().optionBit(kCrashesOption)) {
    aircraft.pitch = pitch;
    aircraft.roll = roll;
    SyncFromItem(aircraft);
  }
  return result;
}
