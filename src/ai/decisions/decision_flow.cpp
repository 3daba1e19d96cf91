// The flow from a radio message to an action: a message carrying a decision runs it at once for
// an AI callee or waits for the player's choice in the radio menu; the AI's choice is predicted
// by running a decision with its sends captured; a chosen row becomes the player's spoken reply
// and the row's decision; during a multiplayer game or a recording the choice travels as packet
// kind 80 and runs when the packet comes back.

#include <array>

#include "ai/decisions/art_int.h"
#include "ai/combat/combat_tests.h"
#include "ai/decisions/decisions.h"
#include "ai/groups/group_queries.h"
#include "ai/engagement/perception_support.h"
#include "ai/common/shared_constants.h"
#include "core/error_reporter.h"
#include "sim/movement/movecode.h"
#include "sim/common/sim_item_helpers.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/player_aircraft.h"
#include "world/plane_type_flags.h"
#include "world/sound_hooks.h"
#include "world/unique_id.h"
#include "world/views_hooks.h"

namespace ai {

namespace {

// The kind word of the player's reply to a menu line (top, repeatable).
constexpr SLong kReplyFlags = 0x1200;
// A packet's value: the registry index in the low seven bits, the row above them.
constexpr SLong kPacketIndexMask = 0x7F;
constexpr int kPacketRowShift = 7;
// The menu shows at most nine lines.
constexpr SLong kMenuLines = 9;
// A guard on tables that lost their closing row.
constexpr SLong kMaxRows = 32;

bool Dead(const item* it) {
  return it != nullptr && it->Status.deadtime != 0;
}

// The player's seen aircraft stands for the ghost in every message.
template <class T>
void SeenToGhost(T*& it) {
  if (it != nullptr && it == Persons2::PlayerSeenAC) it = Persons2::PlayerGhostAC;
}

AirStruc* Aircraft(item* it) {
  return sim_items::AsAircraft(it);
}

// The causes of a refused packet; each is reported once per session.
enum class Refusal { Index, NoOptions, Row, Target, Sender, Count };
std::array<bool, static_cast<size_t>(Refusal::Count)> g_refusalReported{};
DecisionObserver g_decisionObserver = nullptr;

void RefusePacket(Refusal cause, SLong value, UWord uid, const char* why) {
  bool& reported = g_refusalReported[static_cast<size_t>(cause)];
  if (reported) return;
  reported = true;
  _Error.AppendErrorText("Decision packet %ld (target %u) refused: %s\n", static_cast<long>(value),
                         static_cast<unsigned>(uid), why);
}

}  // namespace

SLong ShownRows(const DecisionOption* rows) {
  SLong n = 0;
  if (rows == nullptr) return 0;
  while (n < kMaxRows && rows[n].text != 0) ++n;
  return n;
}

void SetDecisionObserver(DecisionObserver observer) {
  g_decisionObserver = observer;
}

bool InvokeDecision(const DecisionAI* decision, AirStruc* callee, AirStruc* target,
                    AirStruc* caller, RadioCall* message) {
  if (decision == nullptr) return false;
  // A prediction (ChooseDecisionOption) is not a decision taken.
  if (g_decisionObserver != nullptr && Art_Int.CapturedDecision == nullptr) {
    g_decisionObserver(*decision, callee, target, caller);
  }
  return decision->Execute(callee, target, caller, Art_Int, message);
}

bool SendDecisionMessage(RadioCall message, const DecisionAI* decision) {
  if (Dead(message.caller) || Dead(message.callee) || Dead(message.target)) return true;
  SeenToGhost(message.callee);
  SeenToGhost(message.caller);
  SeenToGhost(message.target);
  if (Art_Int.CapturedDecision != nullptr) {
    Art_Int.CapturedDecision = decision;
    return true;
  }
  if (decision == nullptr) {
    GetSoundHooks().queueRadioMessage(message);
    return true;
  }
  AirStruc* callee = Aircraft(message.callee);
  AirStruc* target = Aircraft(message.target);
  AirStruc* caller = Aircraft(message.caller);
  // The game option of auto-vectoring: decisions with options run at once, also for the player.
  if (decision->GetOptions() != nullptr && !GetCampaignHooks().optionBit(kAutoVectoringOption)) {
    if (perception_detail::IsPlayerGhostOrSeen(message.callee)) {
      GetViewsHooks().closeMenus();
      message.decision = decision->index;
      GetSoundHooks().queueRadioMessage(message);
      return true;
    }
    GetSoundHooks().queueRadioMessage(message);
    if (message.callee == nullptr || message.callee->uniqueID.commsplayer != 0) return true;
    return InvokeDecision(decision, callee, target, caller, nullptr);
  }
  GetSoundHooks().queueRadioMessage(message);
  return InvokeDecision(decision, callee, target, caller, nullptr);
}

SLong ChooseDecisionOption(const DecisionAI* decision, AirStruc* callee, AirStruc* target) {
  // One capture at a time: a body that asked again from inside its Execute would lose the
  // outer capture.
  if (decision == nullptr || Art_Int.CapturedDecision != nullptr) return 0;
  const DecisionAI* doNothing = &Decide(Decision::DoNothing);
  Art_Int.CapturedDecision = doNothing;
  const DecisionOption* rows = decision->GetOptions();
  const bool ok = InvokeDecision(decision, callee, target, callee, nullptr);
  const DecisionAI* captured = Art_Int.CapturedDecision;
  Art_Int.CapturedDecision = nullptr;
  if (rows == nullptr) return 0;
  const SLong shown = ShownRows(rows);
  if (ok) {
    // The shown rows, then the closing row (a default row answers 0).
    for (SLong k = 0; k <= shown && k < kMaxRows; ++k) {
      const DecisionOption& row = rows[k];
      if (row.next != nullptr && *row.next == captured) return row.text;
    }
    return 0;
  }
  for (SLong k = 0; k < shown; ++k) {
    const DecisionOption& row = rows[k];
    if (row.next == nullptr || *row.next == doNothing) return row.text;
  }
  return 0;
}

void RunChosenRow(const DecisionAI* decision, SLong row, AirStruc* player, AirStruc* target) {
  if (decision == nullptr) return;
  const DecisionOption* rows = decision->GetOptions();
  if (row < 0 || row >= ShownRows(rows)) return;
  const DecisionOption& chosen = rows[row];
  RadioCall reply;
  reply.script = chosen.script;
  reply.kind = kReplyFlags;
  reply.caller = player;
  reply.callee = player;
  reply.target = target;
  SeenToGhost(reply.callee);
  SeenToGhost(reply.caller);
  SeenToGhost(reply.target);
  if (chosen.next != nullptr && *chosen.next != nullptr) {
    AirStruc* speaker = Aircraft(reply.callee);
    InvokeDecision(*chosen.next, speaker, Aircraft(reply.target), speaker, &reply);
  }
  reply.answer = true;
  GetSoundHooks().queueRadioMessage(reply);
}

void ChooseRow(const DecisionAI* decision, SLong row, AirStruc* player, AirStruc* target) {
  if (decision == nullptr || row < 0) return;
  const DecisionOption* rows = decision->GetOptions();
  const SLong shown = ShownRows(rows);
  if (row >= kMenuLines) {
    // The menu asks what the AI would choose and takes the first of its lines with that text.
    const SLong text = ChooseDecisionOption(decision, player, target);
    row = -1;
    for (SLong k = 0; k < shown && k < kMenuLines; ++k) {
      if (text != 0 && rows[k].text == text) {
        row = k;
        break;
      }
    }
    if (row < 0) return;
  }
  if (row >= shown) return;
  const NetHooks& net = GetNetHooks();
  if (net.isMultiplayer() || net.isRecording()) {
    net.sendDecisionRow(decision->index + (row << kPacketRowShift),
                        target != nullptr ? target->UID() : UWord{0});
    return;
  }
  RunChosenRow(decision, row, player, target);
}

bool RunDecisionPacket(SLong value, UWord targetUid, AirStruc* sender) {
  const SLong index = value & kPacketIndexMask;
  const SLong row = value >> kPacketRowShift;
  const DecisionAI* decision = DecisionAt(index);
  if (decision == nullptr) {
    RefusePacket(Refusal::Index, value, targetUid, "no decision of that number");
    return false;
  }
  const DecisionOption* rows = decision->GetOptions();
  if (rows == nullptr) {
    RefusePacket(Refusal::NoOptions, value, targetUid, "the decision has no options");
    return false;
  }
  if (row < 0 || row >= ShownRows(rows)) {
    RefusePacket(Refusal::Row, value, targetUid, "no such row");
    return false;
  }
  AirStruc* target = nullptr;
  if (targetUid != UID_NONE) {
    target = Aircraft(ItemFromUID(targetUid));
    if (target == nullptr || Dead(target)) {
      RefusePacket(Refusal::Target, value, targetUid, "the target is no living aircraft");
      return false;
    }
  }
  if (sender == nullptr) {
    RefusePacket(Refusal::Sender, value, targetUid, "no sending player");
    return false;
  }
  RunChosenRow(decision, row, sender, target);
  return true;
}

const DecisionAI* MenuRoot(RadioMenu menu, AirStruc* player) {
  if (player == nullptr) return nullptr;
  if (menu == RadioMenu::Tower) return &Decide(Decision::TowerMsg);
  // The formation's menus close in a training take-off or landing and for a lone aircraft.
  const UByte movecode = player->MoveCode();
  if (movecode == AUTO_TRAININGTAKEOFF || movecode == AUTO_TRAININGLANDING) return nullptr;
  // A player the known aircraft do not hold counts no one: alone as well.
  if (ai_groups::CountFormationSize(player) <= 1) return nullptr;
  const bool leader = player->formation == 0;
  const bool luftwaffe = player->Nationality() == 2;
  switch (menu) {
    case RadioMenu::GroupInfo:
      if (leader) return &Decide(Decision::GroupInfoMsg);
      return &Decide(luftwaffe ? Decision::GroupInfoMsgFolLuf : Decision::GroupInfoMsgFolRaf);
    case RadioMenu::PreCombat:
      if (!leader) return nullptr;
      return &Decide(luftwaffe ? Decision::PreCombatMsgLuf : Decision::PreCombatMsg);
    case RadioMenu::Combat:
      if (leader) return &Decide(Decision::CombatMsg);
      return &Decide(luftwaffe ? Decision::CombatMsgFolLuf : Decision::CombatMsgFolRaf);
    case RadioMenu::PostCombat:
      return leader ? &Decide(Decision::PostCombatMsg) : nullptr;
    case RadioMenu::Strike: {
      if (!leader) return nullptr;
      const int type = PlaneType(*player, QAVET_FighterWithBomb);
      return type == 24 || type == 32 ? &Decide(Decision::Strike) : nullptr;
    }
    case RadioMenu::Tower:
      break;
  }
  return nullptr;
}

void NewDecisionSession() {
  g_refusalReported.fill(false);
}

void ResetDecisionsForTests() {
  g_refusalReported.fill(false);
  g_decisionObserver = nullptr;
  Art_Int.CapturedDecision = nullptr;
}

}  // namespace ai
