#pragma once
// The sample tree's music: our own standard MIDI files for every sequence id (0x7601 to 0x7623)
// in directory 0x76 ("music/"): short tunes of a few bars, each on its own instrument.

#include <string>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"

namespace mkdata {

struct SampleMusicFile {
  FileNum file = 0;
  std::string path;  // relative to the tree
  std::vector<UByte> bytes;
};

constexpr UByte kMusicDir = 0x76;
constexpr const char* kMusicFolder = "music";

// The directory list (DIR.DIR) first, then every sequence.
std::vector<SampleMusicFile> SampleMusicFiles();

}  // namespace mkdata
