/*
 * Turns a sender's packed script word and kind word into a complete radio message, and supplies
 * the item tests the queue shares. The constructors settle the voice, then Build fills in the
 * people and details before it chooses the script, because that choice measures target against
 * callee and hands the message to _Radio for validation. A script that fails validation becomes 0.
 */
#include "sound/radio_message.h"

#include "ai/groups/group_queries.h"
#include "core/math_lib.h"
#include "sound/radio_chatter.h"
#include "world/item.h"
#include "world/item_air_struc.h"

namespace radio_items {

// The size test comes before the cast, so a smaller record is never read as a MobileItem.
SLong SideOf(const item* it) {
  if (it == nullptr || it->Status.size < MOBILESIZE) return -1;
  return static_cast<const MobileItem*>(it)->Nationality();
}

bool IsDead(const item* it) {
  return it != nullptr && it->Status.deadtime != 0;
}

// Widened before subtracting, so distant coordinates cannot overflow; callers compare with a
// squared range and need no root.
double DistanceSquared(const item& a, const item& b) {
  const double dx = static_cast<double>(SQuad{a.World.X} - b.World.X);
  const double dy = static_cast<double>(SQuad{a.World.Y} - b.World.Y);
  const double dz = static_cast<double>(SQuad{a.World.Z} - b.World.Z);
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace radio_items

namespace {

// The AI word's bit 0x20: the aircraft keeps radio silence.
bool RadioSilent(const item* it) {
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return false;
  return static_cast<const AirStruc*>(it)->ai.aiflag != 0;
}

// The player speaks with voices 0 and 2, everybody else with 4 and 6; the second of each pair
// for the other side.
SLong VoiceOfCaller(item* caller) {
  // A side-1 player gets 0, a side-2 wingman 4 + 2 = 6; an item without a side counts as the other
  // side.
  if (caller == nullptr) return 0;
  SLong voice = 0;
  if (ai_groups::IsPlayerAC(caller) == nullptr) voice += 4;
  if (radio_items::SideOf(caller) != 1) voice += 2;
  return voice;
}

}  // namespace

RadioMessage::RadioMessage(ULong scriptWord, ULong kind, item* caller, item* target, item* callee) {
  voice = VoiceOfCaller(caller);
  Build(scriptWord, kind, caller, target, callee);
}

RadioMessage::RadioMessage(ULong scriptWord, ULong kind, SLong givenVoice, item* target,
                           item* callee) {
  voice = givenVoice;
  Build(scriptWord, kind, nullptr, target, callee);
}

RadioMessage::RadioMessage(ULong scriptWord, ULong kind, item* caller, item* target, item* callee,
                           const RadioExtra& details) {
  voice = VoiceOfCaller(caller);
  Build(scriptWord, kind, caller, target, callee, &details);
}

void RadioMessage::Build(ULong scriptWord, ULong kindWord, item* by, item* about, item* to,
                         const RadioExtra* details) {
  extra = details != nullptr ? *details : RadioExtra{};
  decision = nullptr;
  kind = kindWord;
  caller = by;
  target = about;
  callee = to;
  randomWord = Rnd();
  SetScript(scriptWord);
  FlagsFromKind();
}

// RADIO_TOP and RADIO_HIGH raise the priority but leave the repeat class chosen by RADIO_LOW: low
// with high gives priority 3, class 3.
void RadioMessage::FlagsFromKind() {
  const bool repeatable = (kind & RADIO_REPEATABLE) != 0;
  if ((kind & RADIO_LOW) != 0) {
    priority = 1;
    repeatClass = repeatable ? 4 : 3;
  } else {
    priority = 2;
    repeatClass = repeatable ? 1 : 2;
  }
  if ((kind & RADIO_TOP) != 0) {
    priority = 4;
  } else if ((kind & RADIO_HIGH) != 0) {
    priority = 3;
  }
  delay = (kind & RADIO_DELAYED) != 0 ? static_cast<UByte>(50 + rnd(16)) : UByte{0};
  textOnly = (kind & RADIO_TEXT_ONLY) != 0 ? 1 : 0;
  notForQueue = (kind & RADIO_NOT_FOR_QUEUE) != 0 || RadioSilent(caller) ? 1 : 0;
}

RadioMessage& RadioMessage::SetScript(ULong scriptWord) {
  close = 0;
  if (scriptWord < kRadioScriptBase) {
    script = scriptWord;
    return *this;
  }
  // Low 16 bits: table entry; next 8: far variants; top 8: close variants. 0x02030005 has base 5,
  // three far, two close: a far draw of 0 gives 0x10006, a close draw of 0 gives 0x10009.
  const ULong base = scriptWord & 0xffff;
  const SLong farCount = static_cast<SLong>((scriptWord >> 16) & 0xff);
  const SLong nearCount = static_cast<SLong>(scriptWord >> 24);
  if (base == 0) {
    script = 0;
    return *this;
  }
  ULong result = kRadioScriptBase + base;
  bool isClose = false;
  if (nearCount > 0) {
    const double closeRange = static_cast<double>(kRadioCloseRange);
    isClose = farCount == 0 ||
              (target != nullptr && callee != nullptr &&
               radio_items::DistanceSquared(*target, *callee) <= closeRange * closeRange);
  }
  // The close variants follow the far ones. With one far variant the base entry itself is the far
  // script.
  if (isClose) {
    close = 1;
    result += static_cast<ULong>(farCount + (farCount > 0 ? 1 : 0));
    if (nearCount >= 2) result += static_cast<ULong>(rnd(nearCount));
  } else if (farCount > 1) {
    result += 1 + static_cast<ULong>(rnd(farCount));
  }
  script = result;
  if (!_Radio.ValidateScript(*this)) script = 0;
  return *this;
}

RadioMessage& RadioMessage::SetVoice(SLong v) {
  voice = v == 11 && radio_items::SideOf(callee) == 2 ? 12 : v;
  return *this;
}
