// The sample tree's speech banks: the conversion of spoken sound to 8-bit 11025 Hz, and banks that
// the radio's reader takes for every voice, holding every phrase the sample scripts can say.

#include "sample_speech.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/file_num.h"
#include "sound/phrases.h"
#include "sound/speech_bank.h"

namespace sample_speech_test {
namespace {

TEST(SampleSpeech, ConversionAveragesAndKeepsTheTopByteWithoutDither) {
  // 22050 Hz: each output sample is the mean of two, then its top byte.
  const std::vector<SWord> pairs = {256, 768, -256, -256, 32767, 32767, -32768, -32768,
                                    0,   255, 100,  -100, 1000,  1000,  -1000,  -1000};
  EXPECT_EQ(mkdata::To8Bit11025(pairs, 22050),
            (std::vector<UByte>{130, 127, 255, 0, 128, 128, 131, 124}));
  // 11025 Hz: sample by sample; whole 4-byte words only.
  const std::vector<SWord> plain = {0, 512, -512, 32767, -32768, 7};
  EXPECT_EQ(mkdata::To8Bit11025(plain, 11025), (std::vector<UByte>{128, 130, 126, 255}));
  EXPECT_TRUE(mkdata::To8Bit11025({}, 22050).empty());
  EXPECT_TRUE(mkdata::To8Bit11025(plain, 0).empty());
}

TEST(SampleSpeech, EveryVoiceHasABankOfEveryGroupWithEveryPhrase) {
  const std::vector<mkdata::SampleSpeechFile> files = mkdata::SampleSpeechFiles(false);
  const auto groups = mkdata::SpeechBankGroups();
  int banks = 0;
  for (const mkdata::SampleSpeechFile& f : files) {
    if (filenum::IndexOf(f.file) == 0) continue;
    ++banks;
    const int voice = filenum::DirOf(f.file) - mkdata::kSpeechFirstDir;
    ASSERT_GE(voice, 0);
    ASSERT_LT(voice, mkdata::kSpeechVoiceIndices);
    speech::BankView view;
    ASSERT_EQ(speech::ParseBank(f.bytes.data(), f.bytes.size(), view), speech::BankStatus::kOk)
        << f.path;
    bool known = false;
    for (const auto& [group, phrases] : groups) {
      if ((phrases::PhraseGroup(group).speechFile & 0xFF) != filenum::IndexOf(f.file)) continue;
      known = true;
      ASSERT_EQ(view.count, static_cast<ULong>(phrases)) << f.path;
      // Within the group's size, so that every phrase can be asked for.
      EXPECT_LT(phrases, phrases::GroupSize(group)) << group;
    }
    ASSERT_TRUE(known) << f.path;
    for (ULong p = 1; p <= view.count; ++p) {
      const UByte* data = nullptr;
      ULong length = 0;
      ASSERT_TRUE(speech::BankPiece(view, p, data, length)) << f.path << " " << p;
      EXPECT_GT(length, 0u);
      EXPECT_EQ(length % 4, 0u);
    }
  }
  EXPECT_EQ(banks, mkdata::kSpeechVoiceIndices * static_cast<int>(groups.size()));
  // Voice 0's group 0: the file whose presence turns speech on.
  bool first = false;
  for (const mkdata::SampleSpeechFile& f : files) first = first || f.file == speech::kFirstBank;
  EXPECT_TRUE(first);
}

TEST(SampleSpeech, PausesAreSilenceAndWordsAreSound) {
  const auto pauses = mkdata::SpeechGroupPieces(0, 6, false);
  ASSERT_EQ(pauses.size(), 6u);
  EXPECT_EQ(pauses[5].size(), 6u * 552);
  for (const UByte b : pauses[5]) ASSERT_EQ(b, 128);
  const auto tones = mkdata::SpeechGroupPieces(0x30, 2, false);
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_EQ(tones[0], mkdata::TonePiece(0x3001));
  int loud = 0;
  for (const UByte b : tones[0]) loud += (b > 160 || b < 96) ? 1 : 0;
  EXPECT_GT(loud, 100);
  EXPECT_NE(tones[0], tones[1]);
}

TEST(SampleSpeech, SpokenPhrasesComeFromTheSynthesiserWhenItIsThere) {
  if (std::system("command -v espeak-ng > /dev/null 2>&1") != 0) {
    GTEST_SKIP() << "espeak-ng is not installed: the banks hold tones";
  }
  const auto spoken = mkdata::SpeechGroupPieces(0x30, 2, true);
  ASSERT_EQ(spoken.size(), 2u);
  // Speech, not the tone, and a sentence lasts longer than the tone's 0.3 s.
  EXPECT_NE(spoken[0], mkdata::TonePiece(0x3001));
  EXPECT_GT(spoken[0].size(), 11025u / 2);
  // The same text gives the same bytes every time: the sample tree is repeatable.
  EXPECT_EQ(mkdata::SpeechGroupPieces(0x30, 2, true), spoken);
}

}  // namespace
}  // namespace sample_speech_test
