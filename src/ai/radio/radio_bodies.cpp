// The radio commands of the in-flight radio menu and of the AI's own calls: the menu nodes, the
// flight's check-in, position, fuel and status reports, the tight turns, the patrol, vector and
// airborne calls, auto-vectoring, the sighting request and the small commands. The orders to the
// flight are in radio_orders.cpp, the tower calls and the ground attack in radio_tower.cpp; the
// three sighting calls are the perception's.

#include <cstdlib>

#include "ai/decisions/art_int.h"
#include "ai/decisions/decision_bodies.h"
#include "ai/decisions/decisions.h"
#include "ai/engagement/engagement.h"
#include "ai/guns/gun_step.h"
#include "ai/groups/group_queries.h"
#include "ai/engagement/perception.h"
#include "ai/radio/radio_support.h"
#include "ai/common/shared_constants.h"
#include "core/math_lib.h"
#include "sim/movement/formation_keeping.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "sim/common/sim_item_helpers.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/player_aircraft.h"
#include "world/sim_thread.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"
#include "world/waypoint.h"

namespace ai::bodies {

using radio::Refuse;
using radio::Reply;
using radio::VoiceReply;
using sim_items::AerobaticFactor;
using sim_items::AsAircraft;

namespace {

constexpr SLong kReportFlags = 524;
constexpr SLong kCheckInScript = 0x10533;
constexpr SLong kNobodyCheckInFlags = 4608;
constexpr SLong kCloseReportScript = 0x10532;
constexpr SLong kFarReportScript = 0x2052F;
constexpr SLong kFuelReportScript = 0x10534;
// Centimetres, about 1.85 km. CallPosition compares with <=, so a member at exactly this range
// still gives the close report.
constexpr SLong kCloseReportRange = 185196;
// Squared centimetres, compared with DistanceSquared so that no root is needed: 50,000 cm squared
// is 2.5e9, which is 500 m.
constexpr float kWhereAreYouClose2 = 2.5e9f;
// 800,000 cm squared.
constexpr float kEightKm2 = 6.4e11f;
// 1,600,000 cm squared.
constexpr float kSixteenKm2 = 2.56e12f;
constexpr UByte kPatrolWaypointName = 22;
constexpr SLong kTestGunsDelay = 500;

void SetScript(RadioCall* message, SLong script) {
  // Commands can run without a player's message, so null is accepted and nothing is written.
  if (message != nullptr) message->script = script;
}

// The three reports share one frame: the squadron leader l of the callee becomes the caller of
// the player's message; every member of l's group but l and multiplayer players answers to the
// callee (to l when the member is the callee itself). Nobody answering gives the refusal.
template <typename Answer>
bool GroupReport(AirStruc* callee, AirStruc* caller, RadioCall* message, Answer answer) {
  if (callee == nullptr) return false;
  AirStruc* l = ai_groups::FindSquadronLeader(callee);
  bool answered = false;
  if (l != nullptr) {
    // The message changes hands before the walk, so its caller is l even when nobody answers.
    if (message != nullptr) message->caller = l;
    ai_groups::ForEachFrom(l, [&](AirStruc& r) {
      // Returning true moves the walk on to the next member; a skipped member does not count as an
      // answer.
      if (&r == l || radio::IsMultiplayerPlayer(r)) return true;
      // With l leading A and B and A as the callee, B answers to A and A answers to l, so nobody
      // reports to itself.
      answer(r, &r == callee ? l : callee);
      answered = true;
      return true;
    });
  }
  if (!answered) Refuse(caller);
  // True also after a refusal: the command counts as handled once there was a callee.
  return true;
}

// The reports of the other's nose: how far r's velocity points at t (E) and t's at r (F), each
// the cosine of the angle between the velocity and the line between them. Zero speed or
// distance gives 0.
double Closing(const AirStruc& from, const AirStruc& to, double distance) {
  // Speed times distance, so that one division turns the dot product into a cosine. With a speed
  // of 100 along X and the other aircraft 1000 ahead on X, the dot product is 100,000 and the
  // result 1; directly abeam it is 0, directly behind -1. This holds only while vel_ is the length
  // of the vel_x, vel_y, vel_z vector.
  const double speed = double(from.vel_) * distance;
  if (speed == 0) return 0;
  const double dot = (double(to.World.X) - from.World.X) * from.vel_x +
                     (double(to.World.Y) - from.World.Y) * from.vel_y +
                     (double(to.World.Z) - from.World.Z) * from.vel_z;
  return dot / speed;
}

// The tests run from the plainest state to the finest: flying as welded wingman, having no
// aircraft as target, then the geometry of the chase. The wingman test comes first, so a wingman
// gives that report even when it has a target.
SLong StatusScript(AirStruc& r) {
  if (r.ai.manoeuvre == MANOEUVRE_WELDEDWINGMAN) return 0x1053A;
  AirStruc* t = AsAircraft(r.ai.unfriendly);
  if (t == nullptr) return 0x10539;
  const SLong d = r.Distance(t->World);
  // A side effect on the shared intercept result: it now holds the distance of this member to its
  // target. The two earlier returns leave the old range in place.
  Intercept().range = d;
  // Without speed or distance there is no chase either way.
  if (d == 0 || r.vel_ == 0 || t->vel_ == 0) return 0x10535;
  const double e = Closing(r, *t, d);
  const double f = Closing(*t, r, d);
  // A cosine of 0.5 is 60 degrees. With r behind t and both flying the same way, e is near 1 and f
  // near -1, so r is the chaser and the script depends on the aerobatic factor of t. The next test
  // is the mirror case, with t chasing r. Both noses on, both off, or a value of exactly 0.5 fall
  // through to 0x10535.
  if (e > 0.5 && f < 0.5) return AerobaticFactor(*t) != 2 ? 0x10538 : 0x10537;
  if (f > 0.5 && e < 0.5) return 0x10536;
  return 0x10535;
}

// The low three bits of the formation value: the formation layout.
constexpr UWord kLayoutBits = 7;

// The script of the wind and airborne calls by the game settings' first flag word: bit 5 clear,
// bits 5 and 6 set, bit 5 only.
SLong ByWindFlags(SLong clear, SLong both, SLong five) {
  const CampaignHooks& campaign = GetCampaignHooks();
  // Bit 5 decides first; while it is clear, bit 6 has no influence.
  if (!campaign.settingsFlagBit(5)) return clear;
  return campaign.settingsFlagBit(6) ? both : five;
}

}  // namespace

// This and the next two commands only adapt the signature: the decision argument is dropped and
// the result of the call is passed back as it is.
bool Bandit(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI&,
            RadioCall* message) {
  return BanditCall(callee, target, caller, message);
}
bool CallBandit(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI&,
                RadioCall* message) {
  return CallBanditCall(callee, target, caller, message);
}
bool FlakSighted(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI&,
                 RadioCall* message) {
  return FlakSightedCall(callee, target, caller, message);
}

// The menu nodes: their options lead on, their own run does nothing.
bool GroupInfoMsg(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return false;
}
bool GroupInfoMsgFolRaf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return false;
}
bool GroupInfoMsgFolLuf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return false;
}
bool PreCombatMsg(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return false;
}
bool PreCombatMsgLuf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return false;
}
bool CombatMsg(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return false;
}
bool CombatMsgFolRaf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return false;
}
bool CombatMsgFolLuf(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return false;
}
bool PostCombatMsg(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return false;
}
bool TowerMsg(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return false;
}
bool Strike(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return false;
}
bool SecretMessages(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  return false;
}

// Unlike the reports built on GroupReport, this one walks the caller's own formation from position
// 0, answers straight to the caller and does not leave out multiplayer players.
bool CallIn(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (caller == nullptr) return false;
  bool answered = false;
  ai_groups::ForEachFrom(FindFormpos0(*caller), [&](AirStruc& member) {
    // The caller does not check in with itself, and aircraft that are not alive stay silent. If
    // that leaves nobody, the single kNobody reply below is sent with no speaker.
    if (&member == caller || !radio::Alive(member)) return true;
    Reply(kCheckInScript, kReportFlags, &member, nullptr, caller);
    answered = true;
    return true;
  });
  if (!answered) Reply(radio::kNobody, kNobodyCheckInFlags, nullptr, nullptr, caller);
  return true;
}

bool CallPosition(AirStruc* callee, AirStruc*, AirStruc* caller, const DecisionAI&,
                  RadioCall* message) {
  // GroupReport makes the same leader search and runs the answer only when it finds one, so l is
  // not null wherever the lambda dereferences it.
  AirStruc* l = callee != nullptr ? ai_groups::FindSquadronLeader(callee) : nullptr;
  return GroupReport(callee, caller, message, [l](AirStruc& r, AirStruc* to) {
    // Each member's range is measured from the squadron leader, not from the aircraft it answers
    // to. RangeBetween is used because it leaves the shared intercept result alone.
    const SLong script =
        RangeBetween(*l, r) <= kCloseReportRange ? kCloseReportScript : kFarReportScript;
    // The member is both the speaker and the subject, since it reports its own position.
    Reply(script, kReportFlags, &r, &r, to);
  });
}

bool CallFuel(AirStruc* callee, AirStruc*, AirStruc* caller, const DecisionAI&,
              RadioCall* message) {
  return GroupReport(callee, caller, message, [](AirStruc& r, AirStruc* to) {
    // The script is the same for every member; no fuel level is read here.
    Reply(kFuelReportScript, kReportFlags, &r, nullptr, to);
  });
}

bool CallStatus(AirStruc* callee, AirStruc*, AirStruc* caller, const DecisionAI&,
                RadioCall* message) {
  return GroupReport(callee, caller, message, [](AirStruc& r, AirStruc* to) {
    // StatusScript runs before Reply is entered, so for a member with a target Intercept().range
    // holds that member's distance while its reply is made.
    Reply(StatusScript(r), kReportFlags, &r, nullptr, to);
  });
}

// A formation of layout 3 becomes 4 and one of 4 becomes 3 for the whole group, each member's
// formation state cleared; any other layout refuses.
bool TightLeftTurn(AirStruc* callee, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  if (callee == nullptr) return false;
  AirStruc* g = FindFormpos0(*callee);
  if (g == nullptr) return false;
  // Only the aircraft at position 0 decides whether the order is accepted, and a refusal comes
  // before any member has been changed.
  const UWord layout = g->formpos & kLayoutBits;
  if (layout != 3 && layout != 4) return false;
  ai_groups::ForEachFrom(g, [](AirStruc& m) {
    // Worked out for each member from its own value: 3 gives 4, anything else gives 3.
    const UWord next = (m.formpos & kLayoutBits) == 3 ? 4 : 3;
    // Only the low three bits are replaced. A formpos of 0x2B has layout 3 and becomes 0x2C; the
    // upper part, 0x28, stays.
    m.formpos = static_cast<UWord>((m.formpos & ~kLayoutBits) | next);
    m.formationword = static_cast<UWord>(m.formationword & ~FORMATION_REACHED_BITS);
    return true;
  });
  return true;
}
// The same swap as the left turn, so giving one order after the other brings layouts 3 and 4 back
// to where they were.
bool TightRightTurn(AirStruc* callee, AirStruc* target, AirStruc* caller,
                    const DecisionAI& decision, RadioCall* message) {
  return TightLeftTurn(callee, target, caller, decision, message);
}

bool LowFuel(AirStruc* callee, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (callee == nullptr) return false;
  AirStruc* g = FindFormpos0(*callee);
  if (g == nullptr) return false;
  // The fuel of the aircraft at position 0 speaks for the whole group. True is returned only when
  // it is sent home; otherwise it replies to the caller and the result is false.
  if (radio::FuelLow(*g)) {
    radio::SendHome(*g);
    return true;
  }
  Reply(0x1053B, kReportFlags, g, g, caller);
  return false;
}

bool WhereAreYou(AirStruc* callee, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (callee == nullptr || caller == nullptr) return false;
  // The caller's own leader answers if it is an aircraft; failing that, the flight its group
  // follows. With neither there is no reply.
  AirStruc* l = AsAircraft(caller->leader);
  if (l == nullptr) l = caller->fly.leadflight;
  if (l == nullptr) return false;
  // Strictly less, so exactly 500 m is already far. At 400 m the squared distance is 1.6e9 and the
  // close script is used.
  const bool close = l->DistanceSquared(callee->World) < kWhereAreYouClose2;
  Reply(close ? kCloseReportScript : kFarReportScript, kReportFlags, l, l, caller);
  return true;
}

bool TestGuns(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  // Only the player's own aircraft starts the delay; the command returns false either way.
  if (caller != nullptr && caller == Persons2::PlayerGhostAC) SetTestGunsDelay(kTestGunsDelay);
  return false;
}

bool RealTestGuns(AirStruc* callee, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  if (callee == nullptr) return false;
  ai_groups::ForEachFrom(ai_groups::FindGroupLeader(callee), [](AirStruc& m) {
    // The player's aircraft and multiplayer players are passed over, because their guns are not
    // the AI's to fire.
    if (&m != Persons2::PlayerGhostAC && !radio::IsMultiplayerPlayer(m)) FireGuns(m, 0, 0);
    return true;
  });
  return false;
}

bool PatrolRaf(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (caller == nullptr) return false;
  // The search starts at the caller's present waypoint; the waypoint found becomes the subject of
  // the controller's call.
  WayPoint* patrol =
      ai_groups::FindWaypointByName(static_cast<WayPoint*>(caller->waypoint), kPatrolWaypointName);
  VoiceReply(0x20544, 515, radio::kVoiceController, patrol, caller);
  return true;
}

bool PatrolLuf(AirStruc* callee, AirStruc* target, AirStruc* caller, const DecisionAI& decision,
               RadioCall* message) {
  if (caller == nullptr) return false;
  AirStruc* g = FindFormpos0(*caller);
  // The lead flight is read from position 0 of the caller's formation, not from the caller itself.
  AirStruc* l = g != nullptr ? g->fly.leadflight : nullptr;
  // Without a lead flight there is nobody to report a position, so the controller's patrol call is
  // used instead.
  if (l == nullptr) return PatrolRaf(callee, target, caller, decision, message);
  Reply(kFarReportScript, kReportFlags, l, l, caller);
  return true;
}

bool EAVectorRaf(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall* message) {
  if (caller == nullptr) return false;
  // A target the caller already has takes precedence, whatever its distance; the 16 km search
  // below runs only without one.
  if (AirStruc* t = AsAircraft(caller->ai.unfriendly); t != nullptr) {
    SetScript(message, 0x1054A);
    // rnd(3) picks index 0 to 2, so its argument must stay equal to the length of the table.
    static constexpr SLong kScripts[3] = {0x20124, 0x20121, 0x60127};
    VoiceReply(kScripts[rnd(3)], 24, radio::kVoiceController, t, caller);
    return true;
  }
  SetScript(message, 0x1054B);
  AirStruc* t = radio::NearestKnownEnemy(*caller, caller->Nationality(), kSixteenKm2);
  // When no enemy is found, t is null and the script changes with it, so that the call does not
  // speak of an aircraft.
  VoiceReply(t != nullptr ? 0x20114 : 0x1054C, 24, radio::kVoiceController, t, caller);
  return true;
}

bool EAVectorLuf(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall* message) {
  if (caller == nullptr) return false;
  const SLong side = caller->Nationality();
  item* b = ai_groups::FindBuddy(caller);
  AirStruc* e = radio::NearestKnownEnemy(*caller, side, kEightKm2);
  // The wingman reports only when there is both a wingman and an enemy within 8 km of the caller;
  // if either is missing, the escorted bombers are tried next.
  if (b != nullptr && e != nullptr) {
    SetScript(message, 0x20270);
    Reply(0x203038F, 1794, b, e, caller);
    return false;
  }
  SetScript(message, 0x2026D);
  // Up the escort links to the bombers the group escorts.
  AirStruc* p = FindFormpos0(*caller);
  // Climbs while the group has a nonzero aerobatic factor and a lead flight. A fighter group that
  // follows another fighter group that follows bombers takes two steps and stops at the bombers'
  // factor of 0. The step limit ends the loop if the links run in a circle.
  for (int n = 0; p != nullptr && AerobaticFactor(*p) != 0 && p->fly.leadflight != nullptr &&
                  n < ai_groups::kMaxGroupChain;
       ++n) {
    // Goes to position 0 of the next group, or stays with the linked aircraft itself if that has
    // none.
    AirStruc* up = FindFormpos0(*p->fly.leadflight);
    p = up != nullptr ? up : p->fly.leadflight;
  }
  // The climb also ends when the links run out or the limit is reached, so the factor is tested
  // again: anything but 0 means no bombers were found.
  if (p == nullptr || AerobaticFactor(*p) != 0) {
    Refuse(caller);
    return false;
  }
  // The second search is centred on the bombers but still uses the caller's side. If it finds
  // nothing, p itself gives the answer and the result is false.
  e = radio::NearestKnownEnemy(*p, side, kEightKm2);
  if (e != nullptr) {
    VoiceReply(0x10277, 1794, radio::kVoiceController, e, caller);
    return true;
  }
  Reply(0x30273, 1794, p, nullptr, caller);
  return false;
}

bool AmAirborneRaf(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (caller == nullptr) return false;
  // The caller is both the subject of the controller's call and the one who receives it.
  VoiceReply(0x20121, 515, radio::kVoiceController, caller, caller);
  return true;
}

bool AmAirborneLuf(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (caller == nullptr) return false;
  VoiceReply(ByWindFlags(0x10523, 0x10522, 0x10520), 107, radio::kVoiceTower, nullptr, caller);
  return true;
}

bool AutoVectoringOn(AirStruc*, AirStruc* target, AirStruc* caller, const DecisionAI&, RadioCall*) {
  // The option is set before the caller is tested, so it is switched on even when there is nobody
  // to send a message to.
  GetCampaignHooks().setOptionBit(kAutoVectoringOption, true);
  if (caller == nullptr) return true;
  RadioCall call;
  call.script = 0x390C;
  call.kind = 25;
  call.caller = caller;
  call.target = target;
  // The caller is its own callee, so the message handled by the AttackingManoeuvre decision comes
  // back to the aircraft that gave the command.
  call.callee = caller;
  SendDecisionMessage(call, &Decide(Decision::AttackingManoeuvre));
  return true;
}

bool AutoVectoringOff(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  // Only the option changes; unlike switching on, no message is sent.
  GetCampaignHooks().setOptionBit(kAutoVectoringOption, false);
  return true;
}

bool SightingRequest(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&,
                     RadioCall* message) {
  if (caller == nullptr) return false;
  item* b = ai_groups::FindBuddy(caller);
  if (message != nullptr) {
    // The script of the request depends on the caller's nationality, 2 against all others.
    message->script = caller->Nationality() == 2 ? 0x3055C : 0x20559;
    if (b == nullptr) {
      Refuse(caller);
    } else {
      message->callee = b;
    }
  }
  SLong count = 0;
  AirStruc* t = AsAircraft(caller->ai.unfriendly);
  if (t == nullptr) t = NearestEnemy(*caller, count);
  // A present target beyond the limit is not replaced by a nearer enemy: NearestEnemy is asked
  // only when there is no target. Exactly 8 km counts as out of range.
  if (t == nullptr || caller->DistanceSquared(t->World) >= kEightKm2) {
    Reply(0x10560, 1801, b, nullptr, caller);
  } else {
    Reply(0x203038F, 1794, b, t, caller);
  }
  return true;
}

bool SixClr(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  // No reply and no change; the command just counts as done.
  return true;
}

bool WindUpdateLow(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (caller == nullptr) return false;
  // The low and high wind calls share 0x10523 while bit 5 is clear and differ only when it is set.
  // The result is false although the call was made.
  VoiceReply(ByWindFlags(0x10523, 0x10521, 0x1051F), 618, radio::kVoiceTower, nullptr, caller);
  return false;
}

bool WindUpdateHigh(AirStruc*, AirStruc*, AirStruc* caller, const DecisionAI&, RadioCall*) {
  if (caller == nullptr) return false;
  VoiceReply(ByWindFlags(0x10523, 0x10522, 0x10520), 619, radio::kVoiceTower, nullptr, caller);
  return false;
}

bool SetupQuitContinue(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  // The prompt is opened through the views hooks, and false is returned without waiting here for
  // an answer.
  GetViewsHooks().openQuitPrompt();
  return false;
}

bool SecretStartTrucks(AirStruc*, AirStruc*, AirStruc*, const DecisionAI&, RadioCall*) {
  // Changes the movecode used for starting trucks; no aircraft of the command is touched.
  radio::SetStartTrucksMovecode(GROUND_TAXI);
  return false;
}

}  // namespace ai::bodies
