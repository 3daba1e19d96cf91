#pragma once
// A data tree holding sample files in directories 0x73 (11025 Hz) and 0x74 (22050 Hz) with the
// sample volume table, and the sound engine on the recording fake device.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/dir_table.h"
#include "platform/audio/fake_device.h"
#include "sound/sound_engine.h"
#include "sound/wave_sample.h"
#include "support/file_test_tree.h"
#include "world/campaign_hooks.h"

namespace soundtest {

struct FakeKnobs {
  int voices = 32;
  bool failOpen = false;
  platform::audio::FakeDevice* device = nullptr;
};

inline FakeKnobs& Knobs() {
  static FakeKnobs knobs;
  return knobs;
}

inline std::unique_ptr<platform::audio::AudioDevice> MakeFake() {
  auto device = std::make_unique<platform::audio::FakeDevice>();
  device->voices = Knobs().voices;
  device->failOpen = Knobs().failOpen;
  Knobs().device = device.get();
  return device;
}

// A mono 16-bit tone of `bytes` bytes.
inline std::vector<UByte> ToneBytes(size_t bytes) {
  std::vector<UByte> data(bytes);
  for (size_t i = 0; i + 1 < bytes; i += 2) {
    const auto v = static_cast<SWord>(8000 * std::sin(double(i) * 0.05));
    data[i] = static_cast<UByte>(v & 0xFF);
    data[i + 1] = static_cast<UByte>((v >> 8) & 0xFF);
  }
  return data;
}

inline std::vector<UByte> WaveFile(ULong rate, const std::vector<UByte>& data) {
  std::vector<UByte> out;
  wave_sample::WriteWave(1, 16, rate, data, out);
  return out;
}

class SoundTree : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    Knobs() = FakeKnobs{};
    settings_.fill(0);
    CampaignHooks hooks = GetCampaignHooks();
    hooks.gameSettingsBytes = []() -> UByte* { return Settings().data(); };
    SetCampaignHooks(hooks);
    SetVolume(SET_EFFECTS, 125);
    SetVolume(SET_ENGINE, 100);
    SetVolume(SET_SPEECH, 90);
    SetVolume(SET_FRONT_END, 125);
    SetVolume(SET_FURTHER, 64);
    _Sound.SetDeviceFactory(&MakeFake);
  }

  static std::array<UByte, 1735>& Settings() { return settings_; }
  static void SetVolume(SoundSetting field, SWord v) {
    settings_[field] = static_cast<UByte>(v & 0xFF);
    settings_[field + 1] = static_cast<UByte>((v >> 8) & 0xFF);
  }
  static SWord Volume(SoundSetting field) {
    return static_cast<SWord>(settings_[field] | settings_[field + 1] << 8);
  }
  static void SetBits(ULong bits) {
    for (int i = 0; i < 4; ++i)
      settings_[SETTINGS_SOUND_BITS + i] = static_cast<UByte>(bits >> (8 * i));
  }

  // Sample files by file number; the volume table gives every slot a * b / 100.
  void AddSample(int fileNum, const std::vector<UByte>& bytes) { files_[fileNum] = bytes; }
  void AddTone(SLong id, size_t bytes = 4000) {
    AddSample(static_cast<int>(id), WaveFile(11025, ToneBytes(bytes)));
    AddSample(static_cast<int>(id) + 256, WaveFile(22050, ToneBytes(2 * bytes)));
  }

  // Writes the tree: directories 115 and 116 with a list long enough for every file.
  void WriteTree(SLong a = 100, SLong b = 32767) {
    std::vector<std::pair<SLong, SLong>> pairs(255, {a, b});
    std::vector<UByte> table;
    wave_sample::WriteVolumeTable(pairs, table);
    if (files_.count(SAMPLE_VOLUME_TABLE) == 0) files_[SAMPLE_VOLUME_TABLE] = table;
    Write("ROOTS.DIR",
          MakeRootsLine(0x73, 0, "sfx") + MakeRootsLine(0x74, 0, "sfxhq") + extraRoots_);
    Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
    for (int dir : {0x73, 0x74}) {
      const std::string folder = dir == 0x73 ? "sfx/" : "sfxhq/";
      std::vector<std::string> names{"DIR.DIR"};
      for (int index = 1; index < 256; ++index) {
        char name[16];
        std::snprintf(name, sizeof name, "S%02X.WAV", index);
        names.push_back(name);
        const auto it = files_.find(dir << 8 | index);
        if (it != files_.end()) {
          Write(folder + name, std::string(it->second.begin(), it->second.end()));
        }
      }
      const std::vector<UByte> list = MakeBinaryDirList(names);
      Write(folder + "DIR.DIR", std::string(list.begin(), list.end()));
    }
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }

  // The engine as start-up leaves it: the table loaded and the front end open.
  void Select() {
    WriteTree();
    _Sound.SelectMidiDevice(nullptr);
  }

  platform::audio::FakeDevice& Fake() { return *Knobs().device; }

  inline static std::array<UByte, 1735> settings_{};
  std::map<int, std::vector<UByte>> files_;
  // Further directories' lines for ROOTS.DIR (their files written by the test).
  std::string extraRoots_;
};

}  // namespace soundtest
