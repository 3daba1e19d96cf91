// Sample files: the input is read as a WAVE file and, when it has something to play, played from
// a start fraction on the recording fake output. What is handed to the output lies inside the
// input.

#include <cstddef>
#include <cstdint>

#include "platform/audio/fake_device.h"
#include "sound/wave_sample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const wave_sample::WaveInfo info = wave_sample::ReadWave(data, size, 11025);
  if (info.data != nullptr &&
      (info.data < data || info.length > size || info.data + info.length > data + size)) {
    __builtin_trap();
  }
  if (!info.playable) return 0;
  if (info.rate == 0 || (info.bits != 8 && info.bits != 16) ||
      (info.channels != 1 && info.channels != 2)) {
    __builtin_trap();
  }
  platform::audio::FakeDevice device;
  platform::audio::OutputParams params;
  if (!device.Open(params, -1) || device.MakeChannels(1) != 1) __builtin_trap();
  ULong length = info.length;
  const double fraction = size > 0 ? data[size - 1] / 256.0 : 0.0;
  const ULong frame = static_cast<ULong>(info.channels) * (info.bits / 8u);
  const ULong skip = wave_sample::SkipStart(fraction, length, frame);
  if (skip + length > info.length || (length & 1) != 0 || length % frame != 0 ||
      skip % frame != 0) {
    __builtin_trap();
  }
  device.LoadBuffer(0, platform::audio::WaveFormat{info.rate, info.bits, info.channels},
                    info.data + skip, length);
  device.Play(0, false);
  std::vector<SLong> scales;
  wave_sample::ReadVolumeTable(data, size, scales);
  if (scales.size() > 256) __builtin_trap();
  for (SLong s : scales) {
    if (s < 0 || s > 32767) __builtin_trap();
  }
  return 0;
}
