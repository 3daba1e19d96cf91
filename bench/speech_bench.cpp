// Speaking: the assembly of one utterance of 48 half-second pieces, and the same utterance looked
// up in its banks, assembled and started on the loopback output's speech channel.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/dir_table.h"
#include "core/file_man.h"
#include "sound/radio_chatter.h"
#include "sound/sound_engine.h"
#include "sound/sound_reset.h"
#include "sound/speech_assembly.h"
#include "sound/speech_bank.h"
#include "support/temp_folder.h"

#include "loopback_sound.h"

namespace {

constexpr int kPieces = 48;
constexpr size_t kHalfSecond = 5512;

std::vector<UByte> HalfSecond(int n) {
  std::vector<UByte> p(kHalfSecond);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<UByte>(96 + (i * (n + 3)) % 64);
  return p;
}

void BM_AssembleSpeech(benchmark::State& state) {
  std::vector<std::vector<UByte>> pieces;
  for (int i = 0; i < kPieces; ++i) pieces.push_back(HalfSecond(i));
  for (auto _ : state) {
    SpeechContext c;
    c.speak = 1;
    // Every fourth a pause: the rest overlap.
    for (int i = 0; i < kPieces; ++i) {
      speech::AddSpeechPiece(c, pieces[size_t(i)].data(), kHalfSecond, i % 4 == 3);
    }
    benchmark::DoNotOptimize(speech::AssembleSpeech(c));
    benchmark::DoNotOptimize(c.buffer.data());
  }
}
BENCHMARK(BM_AssembleSpeech)->Unit(benchmark::kMicrosecond);

// Voice 0's first bank (speech on) and voice 4's sentences, 48 half-second phrases.
void WriteBanks(testsupport::TempFolder& folder) {
  std::vector<std::vector<UByte>> sentences;
  for (int i = 0; i < kPieces; ++i) sentences.push_back(HalfSecond(i));
  const std::vector<UByte> first = speech::WriteBank({HalfSecond(0)});
  const std::vector<UByte> voice4 = speech::WriteBank(sentences);
  folder.Write("v0/G01.BNK", std::string(first.begin(), first.end()));
  folder.Write("v4/G31.BNK", std::string(voice4.begin(), voice4.end()));
  std::vector<std::string> names{"DIR.DIR"};
  for (int f = 1; f <= 0x31; ++f) {
    char name[16];
    std::snprintf(name, sizeof name, "G%02X.BNK", f);
    names.push_back(name);
  }
  const std::vector<UByte> list = MakeBinaryDirList(names);
  folder.Write("v0/DIR.DIR", std::string(list.begin(), list.end()));
  folder.Write("v4/DIR.DIR", std::string(list.begin(), list.end()));
  folder.Write("ROOTS.DIR", MakeRootsLine(0xAE, 0, "v0") + MakeRootsLine(0xB2, 0, "v4"));
  folder.Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
}

void BM_SpeakAndStart(benchmark::State& state) {
  testsupport::TempFolder folder("zv_speech_bench");
  WriteBanks(folder);
  const std::string root = folder.path() + "/";
  StartLoopbackSound(root);
  speech::CheckSpeechFiles();
  PhraseList list;
  for (int i = 1; i <= kPieces; ++i) list.Add(static_cast<UWord>(0x3000 + i));
  ULong length = 0;
  for (auto _ : state) {
    // Looked up (the banks stay cached), assembled and started on the speech channel.
    if (_Radio.SpeakPhraseList(list, 4) == nullptr) {
      state.SkipWithError("the speech did not start");
      break;
    }
    length = _Radio.LastSaid().length;
    state.PauseTiming();
    _Radio.Enter3D(false);
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(length);
  sound::ResetForTests();
  File_Man.ResetForTests();
}
BENCHMARK(BM_SpeakAndStart)->Unit(benchmark::kMicrosecond);

}  // namespace
