/*
 * Builds the sample radio data in memory: a script table, a matching voice table and a map grid of
 * town UIDs. SampleRadioFiles gathers them behind a directory list. Scripts and voices are
 * parallel arrays of kSampleRadioScripts entries, so both must keep the same length and order.
 */
#include "sample_radio.h"

#include "core/dir_table.h"
#include "sample_tree.h"
#include "sound/radio_scripts.h"
#include "world/map_grid.h"

namespace mkdata {

namespace {

constexpr FileNum kScriptFile = radio_scripts::kScriptFile;
constexpr FileNum kVoiceFile = radio_scripts::kVoiceFile;
constexpr FileNum kPlaceGridFile = 0x8F0A;
constexpr UWord kFirstTown = 12033;
constexpr int kTowns = 63;
// Every voice but the side voices may say a sample script; a voice that may not says it as
// text.
constexpr ULong kAllVoices = 0x07FFFFFFu & ~radio_scripts::kSideVoiceBit;

}  // namespace

std::vector<std::vector<UWord>> SampleRadioScripts() {
  std::vector<std::vector<UWord>> scripts;
  scripts.reserve(kSampleRadioScripts);
  // The sentence code cycles through 0x3001 to 0x301F: script 31 gets 0x301F and script 32 is back
  // at 0x3001. These are the 31 phrases of group 0x30 in the speech banks.
  for (int i = 1; i <= kSampleRadioScripts; ++i) {
    // Who speaks, a comma, one of the controllers' and pilots' sentences, and for every third
    // script the target's place.
    std::vector<UWord> codes = {0x4600, 0x0006, static_cast<UWord>(0x3000 + (i - 1) % 31 + 1)};
    if (i % 3 == 0) codes.push_back(0x5400);
    scripts.push_back(std::move(codes));
  }
  return scripts;
}

std::vector<ULong> SampleRadioVoices() {
  return std::vector<ULong>(kSampleRadioScripts, radio_scripts::VoiceEntry(kAllVoices, 31));
}

std::vector<UByte> SamplePlaceGrid() {
  Grid_Word grid;
  for (int r = 0; r < GRID_CELLS; ++r) {
    for (int c = 0; c < GRID_CELLS; ++c) {
      // Towns come in blocks of 64 by 64 cells: cell (64, 128) gives 1 * 10 + 2 = 12, so UID
      // 12045. The modulo keeps UIDs within 12033 to 12095.
      const int town = ((r / 64) * 10 + c / 64) % kTowns;
      grid.Set(r, c, static_cast<UWord>(kFirstTown + town));
    }
  }
  return grid.CompressedImage();
}

std::vector<SampleRadioFile> SampleRadioFiles() {
  std::vector<std::string> names{"DIR.DIR"};
  // A name's position in the list is its file index, with DIR.DIR at 0, so the indices between the
  // tables need filler names to keep both tables in place.
  for (int i = 1; i <= filenum::IndexOf(kVoiceFile); ++i) {
    names.push_back(i == filenum::IndexOf(kScriptFile)  ? "radscrpt.bin"
                    : i == filenum::IndexOf(kVoiceFile) ? "radvoice.bin"
                                                        : "RADIO" + std::to_string(i) + ".BIN");
  }
  const std::string folder = kRadioFolder;
  std::vector<SampleRadioFile> files;
  files.push_back(
      {filenum::Make(kRadioDir, 0), folder + "/DIR.DIR", MakeBinaryDirList(names), kKindDirList});
  files.push_back({kScriptFile, folder + "/radscrpt.bin",
                   radio_scripts::WriteScriptTable(SampleRadioScripts())});
  files.push_back(
      {kVoiceFile, folder + "/radvoice.bin", radio_scripts::WriteVoiceTable(SampleRadioVoices())});
  files.push_back({kPlaceGridFile, "mapgrids/CHATTER.GRD", SamplePlaceGrid(), kKindGrid});
  return files;
}

}  // namespace mkdata
