// The standard MIDI file writer.

#include "platform/audio/music_device_midi.h"

#include <algorithm>

namespace platform::audio {

namespace {

// Writes the lowest `bytes` bytes of the value, most significant first: a tempo of 500000 in three
// bytes becomes 07 A1 20.
void PutBig(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A variable-length quantity: seven bits a byte, high bit set on all but the last.
void PutVarLen(std::vector<uint8_t>& out, uint32_t v) {
  // Five groups of seven bits hold any 32-bit value. They are collected lowest first and written
  // in reverse: 200 splits into 0x48 and 0x01 and goes out as 81 48.
  uint8_t bytes[5];
  int n = 0;
  do {
    bytes[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v != 0 && n < 5);
  while (n > 0) {
    --n;
    out.push_back(static_cast<uint8_t>(bytes[n] | (n > 0 ? 0x80 : 0)));
  }
}

struct MidiEvent {
  uint32_t time;
  int order;  // offs before ons at the same time
  uint8_t bytes[3];
};

}  // namespace

std::vector<uint8_t> WriteMidiFile(const MidiSequence& sequence) {
  std::vector<MidiEvent> events;
  for (const MidiNote& n : sequence.notes) {
    const auto ch = static_cast<uint8_t>(n.channel & 0x0F);
    // The velocity is kept at 1 or more because a note-on with velocity 0 counts as a note-off.
    events.push_back({n.start,
                      1,
                      {static_cast<uint8_t>(0x90 | ch), static_cast<uint8_t>(n.key & 0x7F),
                       static_cast<uint8_t>(std::max<uint8_t>(n.velocity & 0x7F, 1))}});
    events.push_back({n.start + n.length,
                      0,
                      {static_cast<uint8_t>(0x80 | ch), static_cast<uint8_t>(n.key & 0x7F), 0}});
  }
  // When a key ends and is struck again on the same tick, the off must come first, or it would cut
  // the new note. Remaining ties keep the order of the sequence.
  std::stable_sort(events.begin(), events.end(), [](const MidiEvent& a, const MidiEvent& b) {
    return a.time != b.time ? a.time < b.time : a.order < b.order;
  });

  std::vector<uint8_t> track;
  // Tempo, then the instrument.
  track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03});
  PutBig(track, sequence.tempo & 0xFFFFFF, 3);
  track.insert(track.end(), {0x00, 0xC0, static_cast<uint8_t>(sequence.program & 0x7F)});
  uint32_t now = 0;
  for (const MidiEvent& e : events) {
    // Times are stored as the distance from the previous event. The sort keeps this unsigned
    // difference from wrapping.
    PutVarLen(track, e.time - now);
    now = e.time;
    track.insert(track.end(), e.bytes, e.bytes + 3);
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});

  std::vector<uint8_t> out{'M', 'T', 'h', 'd'};
  PutBig(out, 6, 4);
  PutBig(out, 0, 2);  // format 0
  PutBig(out, 1, 2);  // one track
  PutBig(out, sequence.ticksPerBeat, 2);
  out.insert(out.end(), {'M', 'T', 'r', 'k'});
  // The track is built in its own buffer first, since its length stands ahead of its data.
  PutBig(out, static_cast<uint32_t>(track.size()), 4);
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

}  // namespace platform::audio
