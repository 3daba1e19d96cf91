#pragma once
// A data tree with speech banks (directories 0xAE + voice index, file group + 1) beside the
// sample files, the sound engine on the recording fake, and the radio's hooks installed.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "sound/radio_chatter.h"
#include "sound/speech_bank.h"
#include "sound_fixture.h"

namespace speechtest {

// A piece of n bytes: a slow ramp around silence, so that each byte is known.
inline std::vector<UByte> Piece(size_t n, int base) {
  std::vector<UByte> p(n);
  for (size_t i = 0; i < n; ++i) p[i] = static_cast<UByte>(base + static_cast<int>(i % 17));
  return p;
}

class SpeechTree : public soundtest::SoundTree {
 protected:
  void AddBank(int voiceIndex, int group, const std::vector<std::vector<UByte>>& pieces) {
    banks_[{voiceIndex, group}] = speech::WriteBank(pieces);
  }
  void AddBankBytes(int voiceIndex, int group, const std::vector<UByte>& bytes) {
    banks_[{voiceIndex, group}] = bytes;
  }

  // Writes every bank and the sample directories, then sets the file manager up.
  void WriteSpeechTree() {
    std::map<int, std::map<int, const std::vector<UByte>*>> byVoice;
    for (const auto& [key, bytes] : banks_) byVoice[key.first][key.second + 1] = &bytes;
    for (const auto& [voice, files] : byVoice) {
      char folder[16];
      std::snprintf(folder, sizeof folder, "speech%X", voice);
      extraRoots_ += MakeRootsLine(0xAE + voice, 0, folder);
      std::vector<std::string> names{"DIR.DIR"};
      const int last = files.rbegin()->first;
      for (int f = 1; f <= last; ++f) {
        char name[16];
        std::snprintf(name, sizeof name, "G%02X.BNK", f);
        names.push_back(name);
        const auto it = files.find(f);
        if (it != files.end()) {
          Write(std::string(folder) + "/" + name,
                std::string(it->second->begin(), it->second->end()));
        }
      }
      const std::vector<UByte> list = MakeBinaryDirList(names);
      Write(std::string(folder) + "/DIR.DIR", std::string(list.begin(), list.end()));
    }
    WriteTree();
    speech::CheckSpeechFiles();
  }

  std::map<std::pair<int, int>, std::vector<UByte>> banks_;
};

}  // namespace speechtest
