#include "sample_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/dir_table.h"
#include "sound/wave_sample.h"

namespace mkdata {

namespace {

constexpr int kFirst = 0x01;
constexpr int kLast = 0xF6;  // ids from 0x73F7 on are not samples
constexpr int kTableIndex = 0xF8;
constexpr int kLoopFirst = 0x83;  // the looping samples
constexpr int kLoopLast = 0x94;

std::string SampleName(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "FX%02X.WAV", index);
  return name;
}

// A repeatable noise source, the same on every machine.
struct Noise {
  uint32_t state;
  int Next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<int>((state >> 16) & 0xFFFF) - 32768;
  }
};

void Put16(std::vector<UByte>& out, int v) {
  const auto s = static_cast<SWord>(std::clamp(v, -32768, 32767));
  out.push_back(static_cast<UByte>(s & 0xFF));
  out.push_back(static_cast<UByte>((s >> 8) & 0xFF));
}

// 16-bit mono PCM of sample `index` at `rate`.
std::vector<UByte> SampleData(int index, int rate) {
  std::vector<UByte> pcm;
  if (index >= kLoopFirst && index <= kLoopLast) {
    // An engine note: a fundamental and two harmonics, a whole number of periods long.
    const int period = rate / (40 + 5 * (index - kLoopFirst));
    const int frames = period * std::max(1, (rate / 4) / period);
    for (int i = 0; i < frames; ++i) {
      const double t = 2.0 * 3.14159265358979323846 * (i % period) / period;
      Put16(pcm,
            static_cast<int>(9000 * std::sin(t) + 4000 * std::sin(2 * t) + 2000 * std::sin(3 * t)));
    }
    return pcm;
  }
  Noise noise{static_cast<uint32_t>(index * 7919)};
  if (index % 3 == 0) {
    // A blast: loud noise dying away over half a second.
    const int frames = rate / 2;
    for (int i = 0; i < frames; ++i) {
      const double level = std::exp(-6.0 * i / frames);
      Put16(pcm, static_cast<int>(noise.Next() * 0.8 * level));
    }
    return pcm;
  }
  // A gun shot or an impact: a short burst with a quick fade.
  const int frames = rate / 10;
  for (int i = 0; i < frames; ++i) {
    const double level = 1.0 - static_cast<double>(i) / frames;
    Put16(pcm, static_cast<int>(noise.Next() * 0.6 * level * level));
  }
  return pcm;
}

}  // namespace

std::vector<SampleSoundFile> SampleSoundFiles() {
  std::vector<SampleSoundFile> files;
  for (const UByte dir : {kSoundDir, kSoundHighDir}) {
    const std::string folder = dir == kSoundDir ? kSoundFolder : kSoundHighFolder;
    std::vector<std::string> names{"DIR.DIR"};
    const int lastIndex = dir == kSoundDir ? kTableIndex : kLast;
    for (int index = 1; index <= lastIndex; ++index) {
      // Numbers that are neither samples nor the table stay empty.
      names.push_back(index == kTableIndex ? "VOLUMES.TAB"
                      : index <= kLast     ? SampleName(index)
                                           : "");
    }
    files.push_back({filenum::Make(dir, 0), folder + "/DIR.DIR", MakeBinaryDirList(names)});
    const int rate = dir == kSoundDir ? 11025 : 22050;
    for (int index = kFirst; index <= kLast; ++index) {
      SampleSoundFile f{
          filenum::Make(dir, static_cast<UByte>(index)), folder + "/" + SampleName(index), {}};
      wave_sample::WriteWave(1, 16, static_cast<ULong>(rate), SampleData(index, rate), f.bytes);
      files.push_back(std::move(f));
    }
  }
  // Every slot at three quarters of full scale: a * b / 100.
  std::vector<std::pair<SLong, SLong>> pairs(kLast, {100, 24000});
  SampleSoundFile table{
      filenum::Make(kSoundDir, kTableIndex), std::string(kSoundFolder) + "/VOLUMES.TAB", {}};
  wave_sample::WriteVolumeTable(pairs, table.bytes);
  files.push_back(std::move(table));
  return files;
}

}  // namespace mkdata
