#include "sample_music.h"

#include <cstdio>

#include "core/dir_table.h"
#include "platform/audio/music_device_midi.h"

namespace mkdata {

namespace {

constexpr int kSequences = 0x23;  // 0x7601 .. 0x7623

std::string SequenceName(int index) {
  char name[16];
  std::snprintf(name, sizeof name, "SEQ%02X.MID", index);
  return name;
}

// Sequence `index` (1-based): a rising and falling figure over a held bass, in a key and tempo of
// its own, two bars long.
std::vector<UByte> SequenceBytes(int index) {
  platform::audio::MidiSequence s;
  s.ticksPerBeat = 96;
  s.tempo = static_cast<uint32_t>(400000 + 20000 * (index % 8));
  // The intensity music on strings, the music on brass and organ, the tracks on piano and more.
  static constexpr uint8_t kPrograms[] = {48, 61, 19, 0, 56, 73, 24, 52};
  s.program = kPrograms[index % 8];
  const auto root = static_cast<uint8_t>(48 + (index * 5) % 12);
  static constexpr int kFigure[] = {0, 4, 7, 12, 7, 4, 0, 7};
  for (int i = 0; i < 8; ++i) {
    s.notes.push_back(
        {static_cast<uint32_t>(i * 96), 90, 0, static_cast<uint8_t>(root + 12 + kFigure[i]), 96});
  }
  s.notes.push_back({0, 768, 0, root, 80});
  const std::vector<uint8_t> bytes = platform::audio::WriteMidiFile(s);
  return std::vector<UByte>(bytes.begin(), bytes.end());
}

}  // namespace

std::vector<SampleMusicFile> SampleMusicFiles() {
  std::vector<SampleMusicFile> files;
  std::vector<std::string> names{"DIR.DIR"};
  for (int index = 1; index <= kSequences; ++index) names.push_back(SequenceName(index));
  const std::string folder = kMusicFolder;
  files.push_back({filenum::Make(kMusicDir, 0), folder + "/DIR.DIR", MakeBinaryDirList(names)});
  for (int index = 1; index <= kSequences; ++index) {
    files.push_back({filenum::Make(kMusicDir, static_cast<UByte>(index)),
                     folder + "/" + SequenceName(index), SequenceBytes(index)});
  }
  return files;
}

}  // namespace mkdata
