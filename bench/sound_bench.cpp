// The sound tick on the loopback output: ProcessSoundQueue with every channel busy, ten sounds
// queued a tick and the engine model of the player's aircraft fed each frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/dir_table.h"
#include "core/file_man.h"
#include "sound/engine_sound.h"
#include "sound/sound_engine.h"
#include "sound/sound_queue.h"
#include "sound/sound_reset.h"
#include "sound/wave_sample.h"
#include "support/temp_folder.h"

#include "loopback_sound.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"

namespace {

// Both ends are inclusive: 0x96 is 150, so 150 tone files are written.
constexpr int kFirstTone = 0x01;
constexpr int kLastTone = 0x96;

// A tree of 16-bit tones for samples 0x7301..0x7396 and the volume table.
void WriteTree(testsupport::TempFolder& folder) {
  // A name's position in this list is its file number, so DIR.DIR itself takes entry 0 and S01.WAV
  // falls on entry 1.
  std::vector<std::string> names{"DIR.DIR"};
  for (int index = 1; index <= 0xF8; ++index) {
    char name[16];
    std::snprintf(name, sizeof name, "S%02X.WAV", index);
    // Numbers without a file get an empty name instead of being skipped, which keeps SF8.WAV at
    // position 0xF8.
    names.push_back(index <= kLastTone || index == 0xF8 ? name : "");
    if (index < kFirstTone || index > kLastTone) continue;
    std::vector<UByte> pcm;
    for (int i = 0; i < 4410; ++i) {
      // The remainder by 7 gives seven pitches: index 1 steps 0.04 radians a sample, about 70 Hz
      // at 11025 samples a second. The 4410 samples last 0.4 s.
      const auto v = static_cast<SWord>(6000 * std::sin(i * 0.02 * (1 + index % 7)));
      // Low byte first, the order of 16-bit PCM in a WAV file.
      pcm.push_back(static_cast<UByte>(v & 0xFF));
      pcm.push_back(static_cast<UByte>((v >> 8) & 0xFF));
    }
    std::vector<UByte> wave;
    wave_sample::WriteWave(1, 16, 11025, pcm, wave);
    folder.Write(std::string("sfx/") + name, std::string(wave.begin(), wave.end()));
  }
  std::vector<UByte> table;
  wave_sample::WriteVolumeTable(std::vector<std::pair<SLong, SLong>>(0xF6, {100, 24000}), table);
  folder.Write("sfx/SF8.WAV", std::string(table.begin(), table.end()));
  const std::vector<UByte> list = MakeBinaryDirList(names);
  folder.Write("sfx/DIR.DIR", std::string(list.begin(), list.end()));
  folder.Write("ROOTS.DIR", MakeRootsLine(0x73, 0, "sfx"));
  folder.Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
}

void BM_SoundTick(benchmark::State& state) {
  testsupport::TempFolder folder("zv_sound_bench");
  WriteTree(folder);
  const std::string root = folder.path() + "/";
  StartLoopbackSound(root);
  _Sound.SetVolumes(true);

  SimplePlaneInit type(0);
  type.SetDefaults();
  type.PFields().MaxRPM = 3000;
  type.PFields().MinRPM = 1000;
  type.PFields().EngineSnd = 0x738F;
  type.PFields().EngineSubSnd = 0x7391;
  AirStruc aircraft;
  aircraft.classtype = &type;
  aircraft.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
  _Sound.SetControlled(&aircraft);

  // Every effects channel busy with a looping sound of an item around the listener.
  std::vector<std::unique_ptr<item>> items;
  for (int i = 0; i < _Sound.ChannelCount(); ++i) {
    // Each item has its own allocation, so the pointer handed to PlayLooped stays good while the
    // vector grows.
    items.push_back(std::make_unique<item>());
    items.back()->World = Coords3D{(i % 6) * 20000, 0, (i / 6) * 20000};
    _Sound.SetBudget(1);
    // Samples 0x7383 to 0x7392, all within the written tones; the seventeenth channel starts again
    // at 0x7383.
    _Sound.PlayLooped(0x7383 + i % 16, items.back().get(), 96, 1, true);
  }
  sound::SoundView view;
  view.frameTime = 4;
  view.cockpit = true;
  EngineSoundParams engine;
  engine.throttle = 200;
  // Two values for each of 1764 frames, which are 40 ms at 44100 Hz.
  std::vector<int16_t> mix(2 * 1764);
  int tick = 0;
  for (auto _ : state) {
    // Climbs from 1500 to 2490 in steps of 10, then drops back, staying between the type's MinRPM
    // and MaxRPM.
    engine.rpm = 1500 + (tick % 100) * 10;
    sound::UpdateEngineSound(&aircraft, engine, engine);
    for (int i = 0; i < 10; ++i) {
      // The window of ten samples slides by one each tick and wraps after 0x7360, below the
      // numbers of the looping sounds.
      sound::QueueSound(0x7301 + (tick + i) % 0x60, Coords3D{i * 1000, 500, tick % 5000},
                        Coords3D{}, 100);
    }
    sound::ProcessSoundQueue(&view);
    ++tick;
    // The output mixes the tick's 40 ms, outside the measured time.
    state.PauseTiming();
    _Sound.Device()->Render(mix.data(), 1764);
    state.ResumeTiming();
  }
  // Counted once, after the last tick and before the items are withdrawn, so the counters show the
  // final state and not an average.
  int playing = 0;
  for (int r = 0; r < _Sound.ChannelCount(); ++r) {
    if (_Sound.Record(r).sample != nullptr && _Sound.Device()->Playing(r)) ++playing;
  }
  state.counters["channels"] = _Sound.ChannelCount();
  state.counters["playing"] = playing;
  state.counters["engine"] = _Sound.Device()->Playing(0) && _Sound.Device()->Playing(1) ? 1 : 0;
  // The sound engine was given raw pointers to these items, so it is told of each before the
  // vector frees them.
  for (auto& it : items) _Sound.ItemGone(it.get());
  aircraft.classtype = nullptr;
  sound::ResetForTests();
  File_Man.ResetForTests();
}
BENCHMARK(BM_SoundTick)->Unit(benchmark::kMicrosecond);

}  // namespace
