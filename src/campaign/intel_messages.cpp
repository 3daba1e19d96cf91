/*
 * Messages pass a side filter, are expanded from a script into phrases and land in a ring of 256
 * slots, from which speech and text are later made. Post moves writeIndex to the newest slot;
 * SpeakNext searches back from there to the last spoken slot, picks by priority and hands its
 * choice to Speak. The speechIdle flag links the two: Post starts speech itself when idle,
 * otherwise the message waits for a later SpeakNext. Posting also runs AlertReaction, which may
 * open a package dialog according to the campaign record's settings. Write and Read convert the
 * ring and its positions to a fixed little-endian image.
 */
#include "campaign/intel_messages.h"

#include <cstring>

#include "campaign/campaign.h"
#include "campaign/campaign_ui_hooks.h"
#include "campaign/node_data.h"
#include "campaign/packages.h"
#include "core/math_lib.h"
#include "sound/phrases.h"
#include "sound/radio_scripts.h"
#include "sound/speech_context.h"
#include "world/shell_hooks.h"
#include "world/unique_id.h"

namespace intel_messages {

namespace {

// Low byte first on any host: 0x01020304 is stored as 04 03 02 01.
void Put32(UByte* p, ULong v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<UByte>(v >> (8 * i));
}
void Put16(UByte* p, UWord v) {
  p[0] = static_cast<UByte>(v);
  p[1] = static_cast<UByte>(v >> 8);
}
ULong Get32(const UByte* p) {
  return static_cast<ULong>(p[0]) | static_cast<ULong>(p[1]) << 8 | static_cast<ULong>(p[2]) << 16 |
         static_cast<ULong>(p[3]) << 24;
}
UWord Get16(const UByte* p) {
  return static_cast<UWord>(p[0] | p[1] << 8);
}

}  // namespace

// Four longs fill bytes 0 to 15, the 32 phrase words 16 to 79, then text id, stamp and UID end at
// byte 87. The caller provides the 88 bytes; ReadMessage must use the same offsets.
void WriteMessage(const IntelMessage& m, UByte* out) {
  Put32(out, static_cast<ULong>(m.priority));
  Put32(out + 4, static_cast<ULong>(m.voiceKind));
  Put32(out + 8, static_cast<ULong>(m.headerC));
  Put32(out + 12, static_cast<ULong>(m.cue));
  for (int i = 0; i < IntelMessage::kPhrases; ++i) {
    Put16(out + 16 + 2 * i, m.phrases[static_cast<std::size_t>(i)]);
  }
  Put16(out + 80, m.textId);
  Put16(out + 82, m.stamp);
  Put32(out + 84, static_cast<ULong>(m.uid));
}

IntelMessage ReadMessage(const UByte* in) {
  IntelMessage m;
  m.priority = static_cast<SLong>(Get32(in));
  m.voiceKind = static_cast<SLong>(Get32(in + 4));
  m.headerC = static_cast<SLong>(Get32(in + 8));
  m.cue = static_cast<SLong>(Get32(in + 12));
  for (int i = 0; i < IntelMessage::kPhrases; ++i) {
    m.phrases[static_cast<std::size_t>(i)] = Get16(in + 16 + 2 * i);
  }
  // A list is always ended.
  m.phrases[IntelMessage::kPhrases - 1] = 0;
  m.textId = Get16(in + 80);
  m.stamp = Get16(in + 82);
  m.uid = static_cast<SLong>(Get32(in + 84));
  return m;
}

// The fields not set here stay zero. The unit is cut to 16 bits, while the number keeps all 32.
RadioExtra UnitArguments(SLong squadNum, SLong number) {
  RadioExtra args{};
  radio_extra::SetWord(args, radio_extra::SQUADRON, static_cast<UWord>(squadNum));
  radio_extra::SetLong(args, radio_extra::NUMBER, number);
  return args;
}

}  // namespace intel_messages

namespace {

// The ring takes 256 * 88 = 22528 bytes. The 33 bytes after it (eight longs and the speech flag)
// bring the image to 22561.
constexpr std::size_t kTail = IntelMessageList::kCount * IntelMessage::kBytes;
constexpr SLong kDayStampBase = 14400;
// The alert settings of the campaign record.
constexpr int kAlertGroupFilter = 11390;
constexpr int kAlertClassFilter = 11394;
constexpr int kAlertChosenSquadron = 11402;
constexpr int kAlertFollowedUnit = 11406;
constexpr int kAlertLuftflotte = 11410;
constexpr int kAlertChosenGeschwader = 11418;
constexpr int kAlertGruppeNumber = 11422;
constexpr SLong kAnyGeschwaderKind = 4;
constexpr UWord kFirstGroupUID = 2658;

// The mask works only while kCount is a power of two. It also wraps downwards: -1 becomes 255, as
// 256 becomes 0.
int Wrap(SLong i) {
  return static_cast<int>(i & (IntelMessageList::kCount - 1));
}

bool LuftwaffePlayer() {
  return Campaign_Packages.state.PlayerSide == 2;
}

// The package and squad a UID of the package band names.
struct SquadRef {
  // A package of -1 means nothing was found. P and S index without a check, so call them only
  // after Found; Unit does this itself and gives 0.
  int package = -1;
  int squad = -1;
  bool Found() const { return package >= 0; }
  const Package& P() const { return Campaign_Packages.pack[static_cast<std::size_t>(package)]; }
  const PackageSquad& S() const { return P().squads.Entry(squad); }
  SLong Unit() const { return Found() ? S().squadNum : 0; }
};

// The result is filled in only after every check has passed, so a zero UID, another band, an
// unknown UID or a squad index past the list all give the same "not found".
SquadRef FindSquad(UWord uid) {
  SquadRef r;
  if (uid == 0 || GetBandFromUID(static_cast<UniqueID>(uid)) != PACKAGE_UID_BAND) return r;
  int p = 0;
  int s = 0;
  if (!Campaign_Packages.FindUID(uid, p, &s)) return r;
  if (s < 0 || s >= Campaign_Packages.pack[static_cast<std::size_t>(p)].squads.Count()) return r;
  r.package = p;
  r.squad = s;
  return r;
}

// Duties come in blocks of eight, one for each side: duty 1 masks to 0 (RAF), duty 9 to 8
// (Luftwaffe).
bool PlayersPackage(const SquadRef& r) {
  if (!r.Found()) return false;
  return (r.P().duty & ~7) == (LuftwaffePlayer() ? 8 : 0);
}

// Each setting is a 16-bit mask with one bit per alert kind, so kinds outside 0 to 15 have no bit
// and count as off.
bool AlertBit(int offset, SLong kind) {
  if (kind < 0 || kind > 15) return false;
  return (Campaign::Field16(offset) >> kind & 1) != 0;
}

// The fighter group of an RAF squadron's home: the group text id its sector station holds.
constexpr int kSectorGroupId = 115;

// Goes from the squadron's airfield to that field's master and reads the group id there. A missing
// link gives 0, which matches no positive group setting.
UWord SectorGroupOf(const Squadron& s) {
  ItemInfoRecord* field = Node_Data.ItemInfo(s.airfield);
  if (field == nullptr) return 0;
  const ItemInfoRecord* sector = field->Master();
  if (sector == nullptr) return 0;
  return static_cast<UWord>(sector->IntAt(kSectorGroupId) & 0xFFFF);
}

// The match is a plain function pointer, so the lambdas passed in cannot capture; the wanted value
// travels as an argument instead. Entries without a leader are skipped.
bool PackageHolds(const Package& p, bool (*match)(SLong unit, SLong value), SLong value) {
  for (const PackageSquad& e : p.squads.Entries()) {
    if (e.leader != 0 && match(e.squadNum, value)) return true;
  }
  return false;
}

// Applies the player's filters to one squad. Units up to 159 are judged by the RAF settings and
// higher ones by the Luftwaffe settings, and a squad of the side the player does not command fails
// at once.
bool SquadPasses(const SquadRef& r) {
  if (!r.Found()) return false;
  const SLong unit = r.Unit();
  Squadron* s = Node_Data[unit];
  if (s == nullptr || s->number == 0) return false;
  // The first squad answers for its whole package: it passes when the chosen unit flies anywhere
  // in it, though it is another unit itself.
  const bool first = r.squad == 0;
  if (unit <= 159) {
    if (LuftwaffePlayer()) return false;
    // A chosen squadron overrides the class and group filters below, which are reached only when
    // none is chosen.
    const SLong chosen = Campaign::Field(kAlertChosenSquadron);
    if (chosen != 0) {
      if (unit == chosen) return true;
      return first && PackageHolds(
                          r.P(), [](SLong u, SLong v) { return u == v; }, chosen);
    }
    // Zero means any class, so the setting is one above the aircraft type: setting 1 selects type
    // 0. The group setting also has 0 for any, and group 1 is compared as UID 2659.
    const SLong cls = Campaign::Field(kAlertClassFilter);
    if (cls != 0 && cls != s->aircraftType + 1) return false;
    const SLong group = Campaign::Field(kAlertGroupFilter);
    return group == 0 || SectorGroupOf(*s) == kFirstGroupUID + group;
  }
  if (!LuftwaffePlayer()) return false;
  const SLong number = Campaign::Field(kAlertGruppeNumber);
  if (number != 0 && number != s->gruppeNumber + 1) return false;
  // Here -1, not 0, means no choice, since 0 can be a real wader value. The gruppe number above is
  // tested first and applies even with a chosen Geschwader.
  const SLong chosen = Campaign::Field(kAlertChosenGeschwader);
  if (chosen != -1) {
    if (s->wader == chosen) return true;
    return first && PackageHolds(
                        r.P(),
                        [](SLong u, SLong v) {
                          const Squadron* g = u >= 160 ? Node_Data[u] : nullptr;
                          return g != nullptr && g->number != 0 && g->wader == v;
                        },
                        chosen);
  }
  const Geschwader* g = Node_Data.GeschwaderOf(*s);
  if (g == nullptr) return false;
  const SLong kind = Campaign::Field(campaign_field::ALERT_FILTER);
  if (kind != kAnyGeschwaderKind && kind != g->waderKind) return false;
  const SLong flotte = Campaign::Field(kAlertLuftflotte);
  return flotte == 0 || flotte == g->luftflotte;
}

void OpenDialog(const SquadRef& r, int index) {
  GetCampaignUiHooks().openPackageDialog(r.package, r.squad, index);
}

// The voice of a message's category, and back.
SLong VoiceOfKind(SLong kind) {
  switch (kind) {
    case 1:
      return 8;
    case 2:
      return 10;
    case 3:
      return 31;
    default:
      return 4;
  }
}

// Undoes VoiceOfKind for its four voices. Any other voice becomes category 0 and would be spoken
// with voice 4.
SLong KindOfVoice(SLong voice) {
  switch (voice) {
    case 8:
      return 1;
    case 10:
      return 2;
    case 31:
      return 3;
    default:
      return 0;
  }
}

}  // namespace

bool IntelMessageList::Post(SLong a, SLong b, SLong c, SLong d, SLong alertKind, ULong script,
                            UWord uid1, UWord uid2, const RadioExtra* arguments) {
  if (b != 3) {
    // Kind 3 is heard by both sides. Otherwise the Luftwaffe needs bit 4 and the RAF needs
    // something besides it: 4 reaches only the Luftwaffe, 1 only the RAF, 5 both.
    if (LuftwaffePlayer() ? (b & 4) == 0 : (b == 0 || b == 4)) return false;
  }
  // The cue is queued before the repeat check, so a repeated message still sounds on the map.
  GetCampaignUiHooks().addToPlayList(d);
  const RadioExtra args = arguments != nullptr ? *arguments : RadioExtra{};
  // The base script is expanded first just for its leading text id, which identifies the message
  // whichever variant is then stored. Script 0x00030005 has base 0x10006 and three variants.
  const ULong base = (script & 0xFFFF) + 0x10001;
  PhraseList first;
  phrases::ScriptPhrases(first, base, nullptr, nullptr, nullptr, args);
  const UWord t = first.count > 0 ? static_cast<UWord>(phrases::PhraseTextId(first.codes[0])) : 0;
  const SLong key = Campaign_Packages.LabelCode(uid1, uid2);

  // Only the newest message is compared, by text and by UID label; the same news after a different
  // message is stored again.
  if (t != messages[static_cast<std::size_t>(Wrap(writeIndex))].textId || key != lastKey) {
    lastKey = key;
    writeIndex = Wrap(writeIndex + 1);
    // A reader equal to writeIndex has nothing left to read. One that the writer runs into is
    // pushed on a slot, losing the oldest message; otherwise a full ring would look empty to it.
    for (SLong& r : readPositions) {
      if (r == writeIndex) r = Wrap(r + 1);
    }
    const SLong variants = static_cast<SLong>((script >> 16) & 0xFF);
    // Fewer than two variants: the base script itself.
    const ULong variant = variants >= 2 ? base + 1 + static_cast<ULong>(rnd(variants - 1)) : base;
    item* about1 = uid1 != 0 ? ItemFromUID(static_cast<UniqueID>(uid1)) : nullptr;
    item* about2 = uid2 != 0 ? ItemFromUID(static_cast<UniqueID>(uid2)) : nullptr;
    PhraseList list;
    phrases::ScriptPhrases(list, variant, about2, about1, about2, args, Rnd());
    IntelMessage& m = messages[static_cast<std::size_t>(writeIndex)];
    m = IntelMessage{};
    // The record holds 31 codes and the 0.
    const int kept = std::min(list.count, IntelMessage::kPhrases - 1);
    for (int i = 0; i < kept; ++i) {
      m.phrases[static_cast<std::size_t>(i)] = list.codes[static_cast<std::size_t>(i)];
    }
    m.priority = a;
    m.headerC = c;
    m.cue = d;
    // The stamp has 16 bits, so the time of day is kept relative to 14400: 50400 is stored as
    // 36000.
    m.stamp = b == 3 ? static_cast<UWord>(Campaign::Date / 86400u)
                     : static_cast<UWord>(Campaign::CurrentTime - kDayStampBase);
    m.uid = uid2 != 0 ? uid2 : uid1;
    m.textId = t;
    const SLong voice = Radio_Scripts.ScriptVoice(variant, VoiceOfKind(b));
    // From here on the field holds a category rather than the posted b, and Speak turns it back
    // into a voice.
    m.voiceKind = KindOfVoice(voice);
    if (speechIdle != 0) SpeakNext();
  }
  // For a repeat, writeIndex still points at the matching stored message, so a dialog opens on the
  // right text.
  AlertReaction(alertKind, uid1, uid2, static_cast<int>(writeIndex));
  return speechIdle == 0;
}

// Kind 0 does nothing at all, not even for the followed unit. At most one dialog is opened for a
// message.
void IntelMessageList::AlertReaction(SLong kind, UWord uid1, UWord uid2, int index) {
  if (kind == 0) return;
  const SquadRef r1 = FindSquad(uid1);
  const SquadRef r2 = FindSquad(uid2);
  if (AlertBit(campaign_field::ALERTS_A, kind)) {
    for (const SquadRef* r : {&r1, &r2}) {
      if (PlayersPackage(*r)) GetCampaignUiHooks().alertAction(r->package);
    }
  }
  bool opened = false;
  if (AlertBit(campaign_field::ALERTS_B, kind)) {
    // The first UID wins here, and the player's filters are not asked. The filtered setting below
    // is considered only when this one is off, and there the second UID wins.
    for (const SquadRef* r : {&r1, &r2}) {
      if (PlayersPackage(*r)) {
        OpenDialog(*r, index);
        opened = true;
        break;
      }
    }
  } else if (AlertBit(campaign_field::ALERTS_C, kind)) {
    const bool pass1 = SquadPasses(r1);
    const bool pass2 = SquadPasses(r2);
    if (pass2 || pass1) {
      OpenDialog(pass2 ? r2 : r1, index);
      opened = true;
    }
  }
  // The followed unit gets a dialog even if both settings above left the message alone.
  const SLong followed = Campaign::Field(kAlertFollowedUnit);
  if (!opened && followed != 0) {
    if (r1.Found() && r1.Unit() == followed) {
      OpenDialog(r1, index);
      opened = true;
    } else if (r2.Found() && r2.Unit() == followed) {
      OpenDialog(r2, index);
      opened = true;
    }
  }
  // Following ends once a dialog has opened for a message that names the unit, even if the dialog
  // shows the other squad.
  if (opened && followed != 0 &&
      ((r1.Found() && r1.Unit() == followed) || (r2.Found() && r2.Unit() == followed))) {
    Campaign::SetField(kAlertFollowedUnit, 0);
  }
}

void IntelMessageList::SpeakNext() {
  // Marked busy before the search and set back to idle only when nothing is waiting.
  speechIdle = 0;
  const int spoken = Wrap(readPositions[kSpokenReader]);
  int chosen = -1;
  SLong best = 0;
  int seen = 0;
  // Runs from newest to oldest, stopping before the last spoken slot. With slot 10 spoken and
  // priorities 3, 4, 3, 4 in slots 11 to 14, slot 14 is taken first, then 12 as the second of
  // priority 4.
  for (int i = Wrap(writeIndex); i != spoken; i = Wrap(i - 1)) {
    const SLong p = messages[static_cast<std::size_t>(i)].priority;
    if (chosen < 0 || p > best) {
      chosen = i;
      best = p;
      seen = 1;
    } else if (p == best && ++seen == 2) {
      // Of several equally urgent, the second newest.
      chosen = i;
    }
  }
  if (chosen < 0) {
    speechIdle = 1;
    return;
  }
  // Older waiting messages are given up with this step: after slot 12 is chosen, slot 11 is never
  // spoken, while 13 and 14 still wait.
  readPositions[kSpokenReader] = chosen;
  Speak(chosen);
}

void IntelMessageList::Speak(int index) {
  const IntelMessage& m = messages[static_cast<std::size_t>(Wrap(index))];
  // A Luftwaffe player hears voice 31 for every message, whatever its category.
  const SLong voice = LuftwaffePlayer() ? 31 : VoiceOfKind(m.voiceKind);
  PhraseList list;
  for (UWord code : m.phrases) {
    if (code == 0) break;
    list.Add(code);
  }
  radio_speech::SpeakPhraseList(list, voice);
}

UWord IntelMessageList::TextIdOf(int index) const {
  return messages[static_cast<std::size_t>(Wrap(index))].textId;
}

std::string IntelMessageList::TextOf(int index) const {
  return GetShellHooks().stringText(TextIdOf(index));
}

std::string IntelMessageList::PhraseText(int index) const {
  const IntelMessage& m = messages[static_cast<std::size_t>(Wrap(index))];
  PhraseList list;
  for (UWord code : m.phrases) {
    if (code == 0) break;
    list.Add(code);
  }
  std::string out;
  phrases::PhrasesToText(list, out);
  return out;
}

void IntelMessageList::ReplaceUID(SLong old, SLong neu) {
  for (IntelMessage& m : messages) {
    if (m.uid == old) m.uid = neu;
  }
}

void IntelMessageList::Write(std::vector<UByte>& out) const {
  // The image is appended, so whatever the caller already has in the vector stays in front of it.
  const std::size_t at = out.size();
  out.resize(at + kBytes, 0);
  UByte* p = out.data() + at;
  for (std::size_t i = 0; i < messages.size(); ++i) {
    intel_messages::WriteMessage(messages[i], p + i * IntelMessage::kBytes);
  }
  UByte* tail = p + kTail;
  auto put = [](UByte* q, SLong v) {
    for (int i = 0; i < 4; ++i) q[i] = static_cast<UByte>(static_cast<ULong>(v) >> (8 * i));
  };
  put(tail, writeIndex);
  for (std::size_t i = 0; i < readPositions.size(); ++i) put(tail + 4 + 4 * i, readPositions[i]);
  put(tail + 20, lastKey);
  put(tail + 24, reserved[0]);
  put(tail + 28, reserved[1]);
  tail[32] = speechIdle;
}

bool IntelMessageList::Read(const UByte* data, std::size_t size) {
  if (data == nullptr || size < kBytes) return false;
  const UByte* tail = data + kTail;
  auto inRing = [](ULong v) { return v < static_cast<ULong>(kCount); };
  // All five positions are checked before any member changes, so a refused image leaves the list
  // as it was. Negative values become large unsigned ones and fail too.
  if (!inRing(intel_messages::Get32(tail))) return false;
  for (int i = 0; i < 4; ++i) {
    if (!inRing(intel_messages::Get32(tail + 4 + 4 * i))) return false;
  }
  for (std::size_t i = 0; i < messages.size(); ++i) {
    messages[i] = intel_messages::ReadMessage(data + i * IntelMessage::kBytes);
  }
  writeIndex = static_cast<SLong>(intel_messages::Get32(tail));
  for (std::size_t i = 0; i < readPositions.size(); ++i) {
    readPositions[i] = static_cast<SLong>(intel_messages::Get32(tail + 4 + 4 * i));
  }
  lastKey = static_cast<SLong>(intel_messages::Get32(tail + 20));
  reserved[0] = static_cast<SLong>(intel_messages::Get32(tail + 24));
  reserved[1] = static_cast<SLong>(intel_messages::Get32(tail + 28));
  speechIdle = tail[32];
  return true;
}

bool DayMessageList::TestOnce(int n) const {
  return n >= 0 && n < 32 && (onceFlags >> n & 1u) != 0;
}

// A number outside 0 to 31 sets nothing and also returns false, the same answer as for a flag set
// for the first time.
bool DayMessageList::MarkOnce(int n) {
  if (n < 0 || n >= 32) return false;
  const bool was = TestOnce(n);
  onceFlags |= 1u << n;
  return was;
}

void DayMessageList::Write(std::vector<UByte>& out) const {
  IntelMessageList::Write(out);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<UByte>(onceFlags >> (8 * i)));
}

bool DayMessageList::Read(const UByte* data, std::size_t size) {
  // Checked against the longer day image first, because the base Read would accept data that lacks
  // the four flag bytes.
  if (size < kBytes) return false;
  if (!IntelMessageList::Read(data, size)) return false;
  onceFlags = intel_messages::Get32(data + IntelMessageList::kBytes);
  return true;
}
