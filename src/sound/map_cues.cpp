// The campaign map's sound cues: intelligence messages and random background events queue cue
// codes; the map's one-second timer plays them over a looping background.

#include <algorithm>
#include <array>

#include "core/math_lib.h"
#include "sound/music.h"
#include "sound/sound_engine.h"

namespace sound {

namespace {

struct CueList {
  std::array<SLong, MAP_CUE_MAX> codes{};
  int count = 0;
};

CueList& Cues() {
  static CueList cues;
  return cues;
}

SLong CueSample(SLong code) {
  switch (code) {
    case 1:
      return 0x73E2;
    case 2:
      return 0x73E5;
    case 3:
      return 0x73E6;
    case 4:
    case 5:
      return 0x73E3;
    case 6:
      return RandomCueSample(Rnd());
    default:
      return 0;
  }
}

}  // namespace

SLong RandomCueSample(SLong r) {
  if (r < 11001) return 0x73E2;
  if (r > 64000) return 0x73EC + (r - 64000) * 2 / 1536;
  if (r > 60000) return 0x73E8 + (r - 60000) * 4 / 5536;
  return 0;
}

void AddToPlayList(SLong cue) {
  SoundGuard guard(SoundLock());
  CueList& list = Cues();
  if (_Sound.MapCueVolume() == 0 || cue == 0) return;
  if (list.count >= MAP_CUE_MAX || list.count >= _Sound.ChannelCount()) return;
  list.codes[static_cast<size_t>(list.count++)] = cue;
}

int MapCueCount() {
  SoundGuard guard(SoundLock());
  return Cues().count;
}

void PlayMapCues() {
  SoundGuard guard(SoundLock());
  const SLong cueVolume = _Sound.MapCueVolume();
  if (cueVolume == 0) return;
  CueList& list = Cues();
  // The map's timer stands for the tick here: the sounds of one second share its budget.
  _Sound.SetBudget(_Sound.ChannelCount() / 3);
  for (int i = 0; i < list.count; ++i) {
    const SLong code = list.codes[static_cast<size_t>(i)];
    const SLong sample = CueSample(code);
    if (sample == 0) continue;
    const SLong v = code == 6 ? 32 : 128;
    _Sound.PlayOnce3(sample, nullptr, cueVolume * v / 128, 0, 0, 0.0);
  }
  list.count = 0;
  // The background goes on under the cues.
  _Sound.SetBudget(std::max(_Sound.Budget(), 1));
  _Sound.PlayLooped(SAMPLE_MAP_BACKGROUND, nullptr, cueVolume, 2, true);
}

void ResetCuesForTests() {
  Cues() = CueList{};
}

}  // namespace sound
