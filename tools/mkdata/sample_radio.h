#pragma once
// The sample tree's radio tables: the script table "radscrpt.bin" (file 0x7104) and the voice
// table "radvoice.bin" (0x7108) in directory 0x71 ("radio/"), with a short phrase list for every
// script the campaign and the AI post, and the place grid (file 0x8F0A, "mapgrids/CHATTER.GRD")
// naming the nearest town of every cell. All are written by the program's own writers.

#include <string>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"

namespace mkdata {

constexpr UByte kRadioDir = 0x71;
constexpr const char* kRadioFolder = "radio";
constexpr const char* kKindRadio = "radio";
// Scripts 1 to this many are written (the AI's highest with its variants lies below).
constexpr int kSampleRadioScripts = 1600;

struct SampleRadioFile {
  FileNum file = 0;
  std::string path;  // relative to the tree
  std::vector<UByte> bytes;
  const char* kind = kKindRadio;
};

// Script i + 1: its phrase codes.
std::vector<std::vector<UWord>> SampleRadioScripts();
// Script i + 1: its voice-table entry.
std::vector<ULong> SampleRadioVoices();
// The place grid's image: every cell names a town (UIDs 12033 to 12095).
std::vector<UByte> SamplePlaceGrid();
// The directory list, both tables and the place grid.
std::vector<SampleRadioFile> SampleRadioFiles();

}  // namespace mkdata
