/*
 * Generates the speech banks and their directory lists, with one identical set of recordings for
 * each voice folder. SampleSpeechFiles walks the group table and has SpeechGroupPieces make the
 * phrases of each group, either by running espeak-ng or as tones. Spoken output travels through a
 * pipe, is parsed as a WAVE and is resampled to 8 bits. A phrase that fails anywhere on that path
 * falls back to its tone, so a bank keeps its full phrase count. Each successful StartSpeaking
 * must be followed by one FinishSpeaking, which closes the pipe and reaps the process.
 */
#include "sample_speech.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/dir_table.h"
#include "sound/phrases.h"
#include "sound/speech_bank.h"

extern char** environ;

namespace mkdata {

namespace {

constexpr const char* kCallSigns[] = {"Tiger", "Falcon", "Kestrel", "Gannet",
                                      "Hawk",  "Viper",  "Lion",    "Osprey"};
constexpr const char* kAdler[] = {"Adler", "Kondor", "Sperber", "Bussard",
                                  "Falke", "Geier",  "Milan",   "Habicht"};
constexpr const char* kSentences[] = {"Bandits, two o'clock high",
                                      "Tally ho",
                                      "Break left, break left",
                                      "Watch your tail",
                                      "Going in now",
                                      "Keep your eyes open",
                                      "Form up on me",
                                      "Returning to base",
                                      "Angels fifteen",
                                      "Buster, buster",
                                      "Good shooting",
                                      "I'm hit, I'm hit",
                                      "Bombers below, line astern",
                                      "Pancake, pancake",
                                      "Steady now",
                                      "Close up, close up",
                                      "Bandits heading home",
                                      "Vector two seven zero",
                                      "Many bandits",
                                      "Look out behind",
                                      "Climb to angels twenty",
                                      "Ammunition gone",
                                      "Keep formation",
                                      "Enemy fighters above",
                                      "Orbit base",
                                      "Scramble, scramble",
                                      "He's going down",
                                      "Cover me",
                                      "All clear",
                                      "Turning in",
                                      "Over and out"};
constexpr const char* kTowns[] = {
    "Dover",    "Folkestone", "Hythe",     "Ashford",   "Canterbury", "Deal",      "Margate",
    "Ramsgate", "Whitstable", "Faversham", "Maidstone", "Tonbridge",  "Sevenoaks", "Hastings",
    "Rye",      "Eastbourne", "Lewes",     "Brighton",  "Worthing",   "Chichester"};
constexpr const char* kNumbers[] = {"one", "two",   "three", "four", "five",
                                    "six", "seven", "eight", "nine"};

// Groups written for every voice and their phrase counts (phrase 0 excluded).
constexpr std::pair<int, int> kGroups[] = {
    {0x00, 15}, {0x01, 24}, {0x09, 24}, {0x16, 63}, {0x30, 31}};

// Makes repeated words distinct by adding a number after the first round. With 20 towns, phrase 3
// is "Hythe", while phrase 63 has round 62 / 20 = 3 and becomes "Hythe three". Phrase numbers
// start at 1.
std::string Numbered(const char* word, int n, int per) {
  std::string text = word;
  const int round = (n - 1) / per;
  if (round > 0) text += std::string(" ") + kNumbers[(round - 1) % 9];
  return text;
}

// A RIFF WAVE's 16-bit mono samples; the stream writer's chunk sizes may be placeholders, so the
// data runs to the end of what was read.
bool ReadWave16(const std::vector<UByte>& wav, std::vector<SWord>& out, unsigned& rate) {
  if (wav.size() < 12 || std::memcmp(wav.data(), "RIFF", 4) != 0 ||
      std::memcmp(wav.data() + 8, "WAVE", 4) != 0) {
    return false;
  }
  size_t at = 12;
  unsigned bits = 0;
  unsigned channels = 0;
  // Walks the RIFF chunks after the 12-byte file header; each has a 4-byte tag and a little-endian
  // size before its contents.
  while (at + 8 <= wav.size()) {
    const UByte* h = wav.data() + at;
    const size_t size = size_t{h[4]} | size_t{h[5]} << 8 | size_t{h[6]} << 16 | size_t{h[7]} << 24;
    // Offsets from h include the 8-byte chunk header, so the format fields at 2, 4 and 14 are read
    // at 10, 12 and 22.
    if (std::memcmp(h, "fmt ", 4) == 0 && at + 8 + 16 <= wav.size()) {
      channels = h[10] | h[11] << 8;
      rate = h[12] | h[13] << 8 | h[14] << 16 | unsigned{h[15]} << 24;
      bits = h[22] | h[23] << 8;
    } else if (std::memcmp(h, "data", 4) == 0) {
      // The format chunk has to come first: if data is met before it, bits is still 0 and the read
      // fails.
      if (bits != 16 || channels != 1 || rate == 0) return false;
      const size_t begin = at + 8;
      // Comparing with the bytes left, rather than adding size to begin, clamps a placeholder such
      // as 0xFFFFFFFF to the end of the buffer.
      const size_t end = size > wav.size() - begin ? wav.size() : begin + size;
      // Stops before an odd last byte, which would be half a sample.
      for (size_t i = begin; i + 1 < end; i += 2) {
        out.push_back(static_cast<SWord>(wav[i] | wav[i + 1] << 8));
      }
      return !out.empty();
    }
    if (size > wav.size()) return false;
    // RIFF pads chunks to even length: one of size 5 takes 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  return false;
}

// A synthesiser process and the read end of its pipe. A pid of -1 means nothing was started, and
// then fd is not open either.
struct Spoken {
  pid_t pid = -1;
  int fd = -1;
};

// espeak-ng writing the text's WAVE to a pipe; no shell, so the text is never interpreted.
Spoken StartSpeaking(const std::string& text) {
  Spoken s;
  int pipeFds[2];
  // Close-on-exec: the synthesisers running side by side must not hold each other's pipes
  // (dup2 onto standard output clears the flag there).
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return s;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string program = "espeak-ng";
  std::string voice = "en";
  std::string speed = "170";
  std::string out = "--stdout";
  std::string words = text;
  // The "--" ends the options, so words beginning with a dash would still be taken as text. The
  // words are one argument, spaces included.
  char* argv[] = {program.data(),
                  const_cast<char*>("-v"),
                  voice.data(),
                  const_cast<char*>("-s"),
                  speed.data(),
                  out.data(),
                  const_cast<char*>("--"),
                  words.data(),
                  nullptr};
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "espeak-ng", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to drop its own write end, or the read loop in FinishSpeaking would never see
  // end of file.
  close(pipeFds[1]);
  if (rc != 0) {
    close(pipeFds[0]);
    return s;
  }
  s.pid = pid;
  s.fd = pipeFds[0];
  return s;
}

// Reads the child's whole output, then waits for it and converts the result. False tells the
// caller to use a tone; a Spoken that never started returns at once without touching fd.
bool FinishSpeaking(Spoken& s, std::vector<UByte>& piece) {
  if (s.pid < 0) return false;
  std::vector<UByte> wav;
  std::array<UByte, 65536> chunk;
  for (;;) {
    const ssize_t n = read(s.fd, chunk.data(), chunk.size());
    if (n <= 0) break;
    // A phrase is a few seconds at most: anything longer is not what was asked for.
    if (wav.size() > (8u << 20)) break;
    wav.insert(wav.end(), chunk.begin(), chunk.begin() + n);
  }
  // Closed before the wait: after an early break the child may still be writing, and with the pipe
  // left open and full it would block and waitpid would not return.
  close(s.fd);
  int status = 0;
  waitpid(s.pid, &status, 0);
  // Some systems report a program that could not be executed as a child exiting with 127 rather
  // than as a spawn error, so this test also covers espeak-ng not being installed.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  std::vector<SWord> samples;
  unsigned rate = 0;
  if (!ReadWave16(wav, samples, rate)) return false;
  piece = To8Bit11025(samples, rate);
  return !piece.empty();
}

}  // namespace

// The high byte of the code is the group and the low byte the phrase. An empty text comes back for
// pauses, for phrase 0 and for groups with no words here.
std::string SpeechPhraseText(UWord code) {
  const int group = code >> 8;
  const int n = code & 0xFF;
  // Without this return, (n - 1) % 8 would be -1 and index before the tables.
  if (n == 0) return "";
  switch (group) {
    case 0x01:
      return Numbered(kAdler[(n - 1) % 8], n, 8);
    case 0x09:
      return Numbered(kCallSigns[(n - 1) % 8], n, 8);
    case 0x16:
      return Numbered(kTowns[(n - 1) % 20], n, 20);
    case 0x30:
      return kSentences[(n - 1) % 31];
    default:
      return "";
  }
}

std::vector<std::pair<int, int>> SpeechBankGroups() {
  return {std::begin(kGroups), std::end(kGroups)};
}

std::vector<UByte> To8Bit11025(const std::vector<SWord>& samples, unsigned rate) {
  std::vector<UByte> out;
  if (rate == 0 || samples.empty()) return out;
  // Output length, rounded down. 64-bit arithmetic keeps the product from overflowing for long
  // recordings.
  const uint64_t n = uint64_t{samples.size()} * speech::kSampleRate / rate;
  out.reserve(n);
  for (uint64_t i = 0; i < n; ++i) {
    // Each output sample averages the input it spans: at 22050 Hz, output 1 covers inputs 2 and 3.
    const uint64_t from = i * rate / speech::kSampleRate;
    uint64_t to = (i + 1) * rate / speech::kSampleRate;
    // When the input rate is lower than the output rate a span can be empty: at 8000 Hz, output 0
    // runs from 0 to 0. Taking one sample repeats the input and keeps the division below from
    // being by zero.
    if (to <= from) to = from + 1;
    if (to > samples.size()) to = samples.size();
    int64_t sum = 0;
    for (uint64_t k = from; k < to; ++k) sum += samples[k];
    const int64_t mean = sum / static_cast<int64_t>(to - from);
    // The top byte, as unsigned 8-bit: an arithmetic shift keeps the sign's rounding alike.
    out.push_back(static_cast<UByte>((mean >> 8) + 128));
  }
  // Whole 4-byte words: the assembly copies words.
  out.resize(out.size() & ~size_t{3});
  return out;
}

std::vector<UByte> TonePiece(UWord code) {
  const int group = code >> 8;
  const int n = code & 0xFF;
  // A multiple of four, as To8Bit11025 also guarantees for spoken pieces.
  const size_t length = 3308;  // 0.3 s
  std::vector<UByte> out(length);
  // Code 0x3001 gives (1 * 37 + 48 * 11) % 500 = 65, so 365 Hz. The pitch depends only on the
  // code, and lies between 300 and 799 Hz.
  const double hz = 300.0 + ((n * 37 + group * 11) % 500);
  for (size_t i = 0; i < length; ++i) {
    // Faded in and out over 20 ms so that the pieces join without clicks.
    const double edge = std::min({1.0, double(i) / 220.0, double(length - 1 - i) / 220.0});
    const double v = 60.0 * edge * std::sin(2 * 3.14159265358979 * hz * i / 11025.0);
    out[i] = static_cast<UByte>(128 + static_cast<int>(std::lround(v)));
  }
  return out;
}

std::vector<std::vector<UByte>> SpeechGroupPieces(int group, int phrases, bool speak) {
  std::vector<std::vector<UByte>> pieces(static_cast<size_t>(phrases));
  if (group == 0) {
    // Pauses: phrase n is n twentieths of a second of silence.
    for (int n = 1; n <= phrases; ++n) {
      // A twentieth of a second is 551.25 samples; 552 is the nearest multiple of four. Phrase 15
      // is 8280 bytes, about 0.75 s, and 128 is the silent level.
      pieces[size_t(n - 1)].assign(size_t(n) * 552, 128);
    }
    return pieces;
  }
  constexpr int kAtOnce = 8;
  // Phrases go in batches of at most eight processes. A whole batch is started before the first
  // result is read, so they synthesise side by side. The 63 towns take eight batches, the last
  // being 57 to 63.
  for (int first = 1; first <= phrases; first += kAtOnce) {
    const int last = std::min(phrases, first + kAtOnce - 1);
    std::vector<Spoken> running;
    for (int n = first; n <= last; ++n) {
      const auto code = static_cast<UWord>(group << 8 | n);
      // The default Spoken has pid -1, so with speak off FinishSpeaking fails at once and each
      // phrase becomes a tone.
      running.push_back(speak ? StartSpeaking(SpeechPhraseText(code)) : Spoken{});
    }
    for (int n = first; n <= last; ++n) {
      const auto code = static_cast<UWord>(group << 8 | n);
      std::vector<UByte>& piece = pieces[size_t(n - 1)];
      // Results are collected in phrase order, whichever process ends first; a child whose pipe is
      // full simply waits for its turn.
      if (!FinishSpeaking(running[size_t(n - first)], piece)) piece = TonePiece(code);
    }
  }
  return pieces;
}

// Directories run from 0xAE to 0xBB for speech00 to speech13. The folder names must match those
// SampleSpeechFiles uses in its paths.
std::string SpeechRootsLines() {
  std::string lines;
  for (int v = 0; v < kSpeechVoiceIndices; ++v) {
    char name[32];
    std::snprintf(name, sizeof name, "speech%02d", v);
    lines += MakeRootsLine(kSpeechFirstDir + v, 0, name);
  }
  return lines;
}

std::vector<SampleSpeechFile> SampleSpeechFiles(bool speak) {
  // Every voice says the same recordings: the voices differ by the pitch the radio plays them at.
  std::vector<std::pair<int, std::vector<UByte>>> banks;
  int lastFile = 0;
  for (const auto& [group, phrases] : kGroups) {
    // The low byte of the phrase group's file number is the bank's index within a voice directory,
    // and the same index is reused in all 14 directories.
    const int file = phrases::PhraseGroup(group).speechFile & 0xFF;
    banks.emplace_back(file, speech::WriteBank(SpeechGroupPieces(group, phrases, speak)));
    lastFile = std::max(lastFile, file);
  }
  std::vector<SampleSpeechFile> files;
  for (int v = 0; v < kSpeechVoiceIndices; ++v) {
    char folder[32];
    std::snprintf(folder, sizeof folder, "speech%02d", v);
    std::vector<std::string> names{"DIR.DIR"};
    // Names are listed for every index up to the highest bank, so that names[file] is the bank's
    // own name. Indices without a bank are listed too, but no file is made for them.
    for (int f = 1; f <= lastFile; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "V%02dG%02X.BNK", v, f);
      names.push_back(name);
    }
    const auto dir = static_cast<UByte>(kSpeechFirstDir + v);
    files.push_back(
        {filenum::Make(dir, 0), std::string(folder) + "/DIR.DIR", MakeBinaryDirList(names)});
    for (const auto& [file, bytes] : banks) {
      files.push_back({filenum::Make(dir, static_cast<UByte>(file)),
                       std::string(folder) + "/" + names[size_t(file)], bytes});
    }
  }
  return files;
}

}  // namespace mkdata
