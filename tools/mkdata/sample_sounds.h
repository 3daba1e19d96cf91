#pragma once
// The sample tree's sound effects: our own WAVE samples for every sample id (0x7301 to 0x73F6),
// in directory 0x73 at 11025 Hz ("sounds/") and 0x74 at 22050 Hz ("soundshq/"), and the sample
// volume table (file 0x73F8). The looping samples are engine-like tones of whole periods, so
// that their loops join without a click; the others are noise bursts (guns, impacts) or
// decaying noise (blasts).

#include <string>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"

namespace mkdata {

struct SampleSoundFile {
  FileNum file = 0;
  std::string path;  // relative to the tree
  std::vector<UByte> bytes;
};

constexpr UByte kSoundDir = 0x73;
constexpr UByte kSoundHighDir = 0x74;
constexpr const char* kSoundFolder = "sounds";
constexpr const char* kSoundHighFolder = "soundshq";

// Every sample file and the table, with both directories' lists (their DIR.DIR first).
std::vector<SampleSoundFile> SampleSoundFiles();

}  // namespace mkdata
