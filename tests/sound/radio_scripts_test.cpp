// The script and voice tables: the voice correction of a message, the preamble trimming of a
// script's phrase list, damaged tables, and the random voice sets.

#include <gtest/gtest.h>

#include <vector>

#include "core/math_lib.h"
#include "sound/radio_message.h"
#include "sound/radio_scripts.h"
#include "world/item_air_struc.h"

namespace {

using radio_scripts::VoiceEntry;

// Bit n of a mask permits voice n. With 0x33 a message in voice 4 passes and one in voice 6 does
// not. The second argument of VoiceEntry is the voice that replaces a refused one, and 31 there
// means text only.
constexpr ULong kPlayerVoices = 0x33;  // 0, 1, 4, 5
constexpr ULong kGroundOnly = 1u << 8;

// Script i + 1: the voice-table entries below.
const std::vector<ULong> kVoiceTable = {
    VoiceEntry(kPlayerVoices, 31) | radio_scripts::kSideVoiceBit,  // 1: side voices
    VoiceEntry(kGroundOnly, 8),                                    // 2: ground stations only
    VoiceEntry(kGroundOnly, 31),                                   // 3: else text only
    VoiceEntry(kPlayerVoices, 8),                                  // 4: pilots of side 1
};

// Radio_Scripts is a single shared object, so SetUp loads both tables again before each test.
// Tests outside this fixture load tables of their own.
class RadioScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Radio_Scripts.SetTables(radio_scripts::WriteScriptTable(scripts_),
                            radio_scripts::WriteVoiceTable(kVoiceTable));
    // The side of the caller picks the side voice: 13 for side 1 and 14 for side 2 in the cases
    // below.
    friend_.SetNationality(1);
    enemy_.SetNationality(2);
  }

  // Fills a default-constructed message field by field, so the script number reaches the table
  // lookup exactly as given, even 9, which has no entry.
  RadioMessage Message(SLong script, SLong voice, SLong close, item* caller) {
    RadioMessage m;
    m.script = radio_scripts::kScriptWordBase + static_cast<ULong>(script);
    m.voice = voice;
    m.close = close;
    m.caller = caller;
    return m;
  }

  // The place in this vector gives the script number, starting at 1. Script 2 has three possible
  // starts: index 0 leaves 7 codes, index 2 (0x0B05) leaves 5 and index 5 (0x3001) leaves 2.
  std::vector<std::vector<UWord>> scripts_ = {
      {0x4500},                                                  // 1: a single phrase
      {0x0001, 0x4500, 0x0B05, 0x4D00, 0x4302, 0x3001, 0x4500},  // 2: a preamble
      {0x4205, 0x4C00, 0x3002},                                  // 3
  };
  AirStruc friend_;
  AirStruc enemy_;
};

struct VoiceCase {
  const char* name;
  SLong script;
  SLong voice;
  SLong close;
  // A number instead of a pointer, because the cases are built before any fixture and its aircraft
  // exist.
  int caller;  // 0 none, 1 side 1, 2 side 2
  bool in3D;
  SLong wantVoice;
  SLong wantClose;
  // Silencing is seen as a script word of 0. The voice is still replaced, so wantVoice is checked
  // in that case too.
  bool silenced;
};

void PrintTo(const VoiceCase& c, std::ostream* os) {
  *os << c.name;
}

class VoiceTable : public RadioScriptsTest, public ::testing::WithParamInterface<VoiceCase> {};

TEST_P(VoiceTable, CorrectsVoiceAndClose) {
  const VoiceCase& c = GetParam();
  item* caller = c.caller == 1 ? &friend_ : c.caller == 2 ? &enemy_ : nullptr;
  RadioMessage m = Message(c.script, c.voice, c.close, caller);
  // The flag lives in the shared object and keeps its value between cases, so it is set before
  // each call.
  Radio_Scripts.in3D = c.in3D;
  Radio_Scripts.ApplyScriptVoices(m);
  EXPECT_EQ(m.voice, c.wantVoice);
  EXPECT_EQ(m.close, c.wantClose);
  EXPECT_EQ(m.script == 0, c.silenced);
}

// With the side bit, voice 4 from side 1 becomes 13, and a message without a caller counts as side
// 1. Voice 40 is first taken as 31, and text only is kept even though entry 4 would replace a
// refused voice by 8. Ground-only script 2 drops a player voice in 3D but turns it into 8 on the
// map.
INSTANTIATE_TEST_SUITE_P(
    Voices, VoiceTable,
    ::testing::Values(VoiceCase{"side_bit_side1_caller", 1, 4, 1, 1, true, 13, 0, false},
                      VoiceCase{"side_bit_side2_caller", 1, 6, 0, 2, true, 14, 0, false},
                      VoiceCase{"side_bit_no_caller", 1, 0, 1, 0, false, 13, 0, false},
                      VoiceCase{"ground_only_in_3d_silences_player", 2, 0, 0, 1, true, 8, 0, true},
                      VoiceCase{"ground_only_on_map_takes_8", 2, 0, 0, 1, false, 8, 0, false},
                      VoiceCase{"replacement_31_text_only", 3, 4, 0, 1, true, 31, 0, false},
                      VoiceCase{"allowed_voice_unchanged", 4, 4, 1, 1, true, 4, 1, false},
                      VoiceCase{"close_form_not_allowed", 4, 6, 1, 2, false, 8, 0, false},
                      VoiceCase{"voice_past_31_counts_as_31", 4, 40, 0, 1, false, 31, 0, false},
                      VoiceCase{"text_only_stays_text_in_3d", 4, 31, 0, 1, true, 31, 0, false},
                      VoiceCase{"text_only_with_close_stays_text", 2, 31, 1, 0, false, 31, 0,
                                false},
                      VoiceCase{"missing_entry_unchanged", 9, 6, 1, 2, true, 6, 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The lookup without a message: 4 is refused by script 2 and becomes 8, 10 is refused by script 3
// and becomes 31, and 0x10099 lies past the table, so the voice comes back as it went in.
TEST_F(RadioScriptsTest, ScriptVoiceFollowsTheTable) {
  radio_scripts::RadioScripts& r = Radio_Scripts;
  EXPECT_EQ(r.ScriptVoice(0x10002, 4), 8);
  EXPECT_EQ(r.ScriptVoice(0x10004, 4), 4);
  EXPECT_EQ(r.ScriptVoice(0x10003, 10), 31);
  EXPECT_EQ(r.ScriptVoice(0x10002, 31), 31);
  EXPECT_EQ(r.ScriptVoice(0x10099, 10), 10);
}

struct TrimCase {
  const char* name;
  SLong speak;
  bool selfTalk;
  SLong voice;
  UWord first;
  int count;
};

void PrintTo(const TrimCase& c, std::ostream* os) {
  *os << c.name;
}

class Trimming : public RadioScriptsTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(Trimming, SkipsTheAddressingPreamble) {
  const TrimCase& c = GetParam();
  SpeechContext context;
  context.speak = c.speak;
  context.voice = c.voice;
  context.caller = &friend_;
  // Talking to oneself is expressed as caller and callee being the same item.
  context.callee = c.selfTalk ? &friend_ : &enemy_;
  // A start value other than 0 proves that FindScript wrote the 0 expected below.
  UWord phrase = 0xFFFF;
  PhraseList list;
  ASSERT_TRUE(Radio_Scripts.FindScript(2, context, phrase, list));
  EXPECT_EQ(phrase, 0);
  // Must stop the test on a mismatch: a count of 0 would make the last check index before the
  // array.
  ASSERT_EQ(list.count, c.count);
  EXPECT_EQ(list.codes[0], c.first);
  EXPECT_EQ(context.firstCode, c.first);
  // Codes are dropped from the front only, so the closing 0x4500 survives each trim.
  EXPECT_EQ(list.codes[static_cast<std::size_t>(list.count - 1)], 0x4500);
}

INSTANTIATE_TEST_SUITE_P(Rules, Trimming,
                         ::testing::Values(TrimCase{"spoken_to_another", 1, false, 0, 0x0001, 7},
                                           TrimCase{"spoken_ground_voice_to_self", 1, true, 8,
                                                    0x0001, 7},
                                           TrimCase{"text_aircraft_voice", 0, false, 4, 0x0B05, 5},
                                           TrimCase{"spoken_player_to_self", 1, true, 0, 0x3001, 2},
                                           TrimCase{"text_player_voice", 0, false, 0, 0x3001, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// A text in voice 0 loses the most from a list, yet here the only code stays. It comes back
// through phrase, with a false result and an empty list.
TEST_F(RadioScriptsTest, SinglePhraseScriptIsNeverTrimmed) {
  SpeechContext context;
  context.speak = 0;
  context.voice = 0;
  UWord phrase = 0;
  PhraseList list;
  EXPECT_FALSE(Radio_Scripts.FindScript(1, context, phrase, list));
  EXPECT_EQ(phrase, 0x4500);
  EXPECT_EQ(list.count, 0);
}

// A damaged table loses scripts and nothing else.
TEST(RadioTablesBadInput, MissingScriptsSayNothing) {
  // Four entries of 4 bytes fill the first 16 bytes, so the lists start at offset 16.
  std::vector<UByte> file(16, 0);
  auto put = [&file](std::size_t at, ULong v) {
    for (std::size_t i = 0; i < 4; ++i) file[at + i] = static_cast<UByte>(v >> (8 * i));
  };
  put(0, radio_scripts::kListBit | 16);           // 1: a sound list at 16
  put(4, radio_scripts::kListBit | 0x7FFFFFF0u);  // 2: an offset past the file
  put(8, radio_scripts::kListBit | 20);           // 3: no 0 before the end
  put(12, 0x00012345);                            // 4: no 16-bit phrase
  // Little-endian words: 0x3001 and its closing 0 at offset 16, then 0x3002 at offset 20, where
  // the file ends without a 0.
  file.insert(file.end(), {0x01, 0x30, 0x00, 0x00, 0x02, 0x30});
  Radio_Scripts.SetTables(file, {});
  PhraseList list;
  bool single = false;
  EXPECT_TRUE(Radio_Scripts.ScriptCodes(1, list, single));
  EXPECT_EQ(list.count, 1);
  // 0 and -1 lie before the first script, and 7 would start at byte 24 of a 22-byte file.
  for (SLong index : {0, 2, 3, 4, 7, -1}) {
    EXPECT_FALSE(Radio_Scripts.ScriptCodes(index, list, single)) << index;
    // The list is reused and last held one code, so a failed call has to empty it.
    EXPECT_EQ(list.count, 0) << index;
  }
  // Nothing said: the phrase stays 0; with no voice table the voice stays.
  SpeechContext context;
  UWord phrase = 7;
  EXPECT_FALSE(Radio_Scripts.FindScript(2, context, phrase, list));
  EXPECT_EQ(phrase, 0);
  RadioMessage m;
  m.script = 0x10002;
  m.voice = 6;
  Radio_Scripts.ApplyScriptVoices(m);
  EXPECT_EQ(m.voice, 6);
  EXPECT_EQ(m.script, 0x10002u);
}

// A list that is too long is cut, not refused: of 0x3001 to 0x303C the first 48 stay, ending at
// 0x3030.
TEST(RadioTablesBadInput, ListsStopAt48Codes) {
  std::vector<UWord> longList(60);
  for (std::size_t i = 0; i < longList.size(); ++i) longList[i] = static_cast<UWord>(0x3001 + i);
  Radio_Scripts.SetTables(radio_scripts::WriteScriptTable({longList}), {});
  PhraseList list;
  bool single = true;
  ASSERT_TRUE(Radio_Scripts.ScriptCodes(1, list, single));
  EXPECT_FALSE(single);
  ASSERT_EQ(list.count, 48);
  EXPECT_EQ(list.codes[47], 0x3001 + 47);
}

// The empty third script still succeeds with a count of 0, which sets it apart from a missing
// script.
TEST(RadioTablesWriter, RoundTripsSinglesAndLists) {
  const std::vector<std::vector<UWord>> scripts = {{0x2E01}, {0x4D00, 0x3001, 0x0002}, {}};
  Radio_Scripts.SetTables(radio_scripts::WriteScriptTable(scripts), {});
  for (std::size_t i = 0; i < scripts.size(); ++i) {
    PhraseList list;
    bool single = false;
    ASSERT_TRUE(Radio_Scripts.ScriptCodes(static_cast<SLong>(i + 1), list, single));
    EXPECT_EQ(single, scripts[i].size() == 1);
    ASSERT_EQ(list.count, static_cast<int>(scripts[i].size()));
    for (int k = 0; k < list.count; ++k)
      EXPECT_EQ(list.codes[static_cast<std::size_t>(k)], scripts[i][static_cast<std::size_t>(k)]);
  }
}

// Draws the 64 expected offsets first, rewinds the generator and lets the radio draw the same
// ones. A further draw made before the offsets would shift the sequence and fail the test.
// rnd(1000) gives 0 to 999, hence -750 to 249.
TEST(RandomVoices, SmallMemoryKeepsTheFirstSetsAndDrawsPitches) {
  UByte saved[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(saved);
  const UWord count = Math_Lib.drawCount;
  std::vector<SWord> expected;
  for (int i = 0; i < 64; ++i) expected.push_back(static_cast<SWord>(rnd(1000) - 750));
  Math_Lib.LoadRndState(saved);
  // The draw counter is put back separately from the stored state, so both match the moment before
  // the expected draws.
  Math_Lib.drawCount = count;

  Radio_Scripts.SetUpRandomVoices();
  EXPECT_EQ(Radio_Scripts.voiceSets, (std::array<SLong, 3>{0, 1, 0}));
  for (std::size_t i = 0; i < 64; ++i) {
    EXPECT_EQ(Radio_Scripts.pitchOffsets[i], expected[i]);
    EXPECT_GE(Radio_Scripts.pitchOffsets[i], -750);
    EXPECT_LE(Radio_Scripts.pitchOffsets[i], 249);
  }
}

}  // namespace
