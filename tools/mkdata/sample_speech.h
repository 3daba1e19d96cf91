#pragma once
// The sample tree's speech banks: for every voice index (voices 0 to 12, and 13 for a close
// voice 12) the banks of the groups the sample scripts say: pauses (group 0), the call signs of
// both sides (0x01, 0x09), the pilots' and controllers' sentences (0x30) and the towns (0x16).
// Each phrase's text is spoken by espeak-ng when it is installed, run without a shell, and turned
// into 8-bit 11025 Hz mono here; without it each phrase is a generated tone.

#include <string>
#include <vector>

#include "core/file_num.h"
#include "core/types.h"

namespace mkdata {

constexpr UByte kSpeechFirstDir = 0xAE;
constexpr int kSpeechVoiceIndices = 14;

struct SampleSpeechFile {
  FileNum file = 0;
  std::string path;  // relative to the tree
  std::vector<UByte> bytes;
};

// The text a phrase says (empty: a pause).
std::string SpeechPhraseText(UWord code);
// The groups and their phrase counts written for every voice.
std::vector<std::pair<int, int>> SpeechBankGroups();
// 16-bit mono of any rate to 8-bit 11025 Hz mono: averaged over each output sample's span, the
// top byte kept (no dither).
std::vector<UByte> To8Bit11025(const std::vector<SWord>& samples, unsigned rate);
// A generated piece for a phrase: a short tone whose pitch follows the code.
std::vector<UByte> TonePiece(UWord code);
// The pieces of a group, phrase 1 first: spoken when `speak` and espeak-ng runs, else tones.
std::vector<std::vector<UByte>> SpeechGroupPieces(int group, int phrases, bool speak);
// Every bank file with the voices' directory lists, and the ROOTS.DIR lines of the directories.
std::vector<SampleSpeechFile> SampleSpeechFiles(bool speak = true);
std::string SpeechRootsLines();

}  // namespace mkdata
