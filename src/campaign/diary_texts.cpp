/*
 * Turns the diary's numeric codes and damage bytes into the sentences the dialogs show, and writes
 * the display units into the settings. Each sentence has a string table id and a built-in English
 * text, and the table wins when it has an entry. A squad's line starts from its text entry and
 * then takes either that entry's outcome or the raid group's result. The unit part is separate: it
 * fills fixed byte offsets of the settings record from one option bit.
 */
#include "campaign/diary_texts.h"

#include <array>
#include <cstring>

#include "campaign/game_settings.h"
#include "campaign/squad_diary.h"
#include "core/string_table.h"
#include "sound/phrases.h"
#include "sound/speech_context.h"

namespace {

// Outcomes carry their ids explicitly because these do not run in code order: outcome 5 is 3217
// and outcome 6 is 3215.
struct DtText {
  SLong id;
  const char* text;
};

// Outcomes 1..9.
constexpr std::array<DtText, 9> kDtOutcomes = {{
    {3211, "Safe landing."},
    {3212, "Landed away from home."},
    {3213, "Landed in a field."},
    {3214, "Aircraft ditched."},
    {3217, "Aircraft written off."},
    {3215, "Killed in action."},
    {3219, "Survived a bad crash."},
    {3216, "Fatal crash."},
    {3218, "Baled out."},
}};

// The order follows the first six damage bytes of a DiaryText, and the same index is added to the
// base id, so both damage tables must keep it.
constexpr std::array<const char*, 6> kDtLightDamage = {
    "Left wing holed.", "Right wing holed.", "Engine just about had it.",
    "Tail holed.",      "Canopy holed.",     "Fuselage holed."};
constexpr std::array<const char*, 6> kDtHeavyDamage = {
    "Left wing badly damaged.", "Right wing badly damaged.", "Engine cut out.",
    "Tail shredded.",           "Canopy disintegrated.",     "Fuselage badly holed."};
constexpr SLong kDtLightBase = 3220;
constexpr SLong kDtHeavyBase = 3230;

// Indexed by result code, with id 310 plus the code: result 3 is string 313. Inserting a line
// would shift both.
constexpr std::array<const char*, 13> kDtResults = {
    "This mission is ongoing ",
    "Patrol was quiet. No contacts.",
    "Indians were reported, but we couldn't find them.",
    "Engaged the enemy and put up a jolly good fight!",
    "Engaged the enemy. I don't know who came off worse.",
    "Our pilots were outclassed today.",
    "We were hurt badly and almost wiped out before reaching the target.",
    "On our way home we were surprised and the group was badly mauled.",
    "Our losses forced us to abandon the mission.",
    "We attacked the target, but I did not get many hits.",
    "We attacked the target, but damage was minimal.",
    "We attacked the target in strength and caused some mayhem.",
    "We got some good shots of the target area."};
constexpr SLong kDtResultBase = 310;

// The string table's text when it has one, else the program's own.
std::string DtString(SLong id, const char* builtIn) {
  std::string out;
  if (string_table::Lookup(id, out)) return out;
  return builtIn;
}

}  // namespace

std::string DiaryOutcomeCodeText(SLong outcome) {
  if (outcome < 1 || outcome > 9) return {};
  const DtText& t = kDtOutcomes[static_cast<std::size_t>(outcome - 1)];
  return DtString(t.id, t.text);
}

std::string DiaryResultText(SLong result) {
  if (result < 0 || result >= static_cast<SLong>(kDtResults.size())) return {};
  return DtString(kDtResultBase + result, kDtResults[static_cast<std::size_t>(result)]);
}

std::string DiaryOutcomeText(const DiaryText& text) {
  // Finds the largest byte above 50; on a tie the earlier part stays. Bytes 60, 210, 210 pick
  // index 1, which is heavy and gives string 3231. A byte of exactly 50 is ignored.
  int worst = -1;
  for (int k = 0; k < 6; ++k) {
    const UByte b = text.damage[static_cast<std::size_t>(k)];
    if (b > 50 && (worst < 0 || b > text.damage[static_cast<std::size_t>(worst)])) worst = k;
  }
  // From outcome 7 on, the crash and bale-out texts are shown whatever the damage.
  if (worst >= 0 && text.outcome < 7) {
    const auto k = static_cast<std::size_t>(worst);
    if (text.damage[k] >= 200) return DtString(kDtHeavyBase + worst, kDtHeavyDamage[k]);
    return DtString(kDtLightBase + worst, kDtLightDamage[k]);
  }
  return DiaryOutcomeCodeText(text.outcome);
}

std::string DiarySquadText(SLong ref, int raidGroup) {
  const DiaryText* text = SquadDiary::FindTextOfSquadAndGroup(ref, raidGroup);
  if (text == nullptr) return {};
  if (SquadDiary::battleOnly != 0) return DiaryOutcomeCodeText(text->outcome);
  const RaidGroup* g = SquadDiary::data.raidGroups.At(raidGroup);
  return g == nullptr ? std::string{} : DiaryResultText(g->result);
}

std::string ItemNameText(item* it) {
  std::string out;
  PhraseList list;
  phrases::ItemPhrases(list, it, 0);
  phrases::PhrasesToText(list, out);
  return out;
}

namespace {
// Byte offsets into the settings record, filled with four-byte values. Nine from 36 end at 71,
// twelve from 72 end at 119, and speed takes three floats at 120 and six integers from 132, so a
// longer list would overwrite the next block.
constexpr int kDtDistance = 36;
constexpr int kDtAltitude = 72;
constexpr int kDtSpeed = 120;
constexpr int kDtWeight = 181;
constexpr int kDtMetricBit = 16;

void DtPutInts(GameSettings& s, int offset, std::initializer_list<SLong> values) {
  for (SLong v : values) {
    s.SetInt32(offset, v);
    offset += 4;
  }
}

void DtPutFloats(GameSettings& s, int offset, std::initializer_list<float> values) {
  for (float v : values) {
    // Copies the float's bit pattern, since the record is held as plain bytes.
    std::memcpy(&s.bytes[static_cast<std::size_t>(offset)], &v, 4);
    offset += 4;
  }
}
}  // namespace

// Both branches write the same slots, so switching units leaves no value of the other system
// behind. Returns true for metric.
bool GameSettings::SetDisplayUnits() {
  const bool metric = OptionBit(kDtMetricBit);
  if (metric) {
    DtPutInts(*this, kDtDistance, {10000, 1000, 100000, 505, 506, 507, 508, 509, 510});
    DtPutInts(*this, kDtAltitude, {10000, 1000, 100000, 505, 506, 507, 508, 509, 510, 500, 2, 16});
    DtPutInts(*this, kDtWeight, {1000, 668, 668});
    DtPutFloats(*this, kDtSpeed, {0.1f, 6.0f, 0.36f});
    DtPutInts(*this, kDtSpeed + 12, {531, 533, 535, 532, 534, 536});
  } else {
    DtPutInts(*this, kDtDistance, {25440, 305, 185300, 511, 512, 513, 514, 515, 516});
    DtPutInts(*this, kDtAltitude, {25440, 305, 30480, 511, 512, 523, 514, 515, 524, 1000, 2, 25});
    DtPutInts(*this, kDtWeight, {454, 669, 669});
    DtPutFloats(*this, kDtSpeed, {0.2544f, 0.5088f, 0.19426f});
    DtPutInts(*this, kDtSpeed + 12, {537, 539, 541, 538, 540, 542});
  }
  return metric;
}
