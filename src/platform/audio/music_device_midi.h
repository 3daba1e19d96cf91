#pragma once
// Standard MIDI files (format 0, one track) as the music device plays them: our writer for the
// sample sequences and the tests.

#include <cstdint>
#include <vector>

namespace platform::audio {

struct MidiNote {
  uint32_t start = 0;   // ticks
  uint32_t length = 0;  // ticks
  uint8_t channel = 0;  // 0..15
  uint8_t key = 60;
  uint8_t velocity = 100;
};

struct MidiSequence {
  uint16_t ticksPerBeat = 96;
  uint32_t tempo = 500000;  // microseconds a beat
  uint8_t program = 0;      // the instrument of channel 0
  std::vector<MidiNote> notes;
};

std::vector<uint8_t> WriteMidiFile(const MidiSequence& sequence);

}  // namespace platform::audio
