#pragma once
// The sample files: RIFF WAVE (or the same layout under a "Crea" header) read in place, and the
// sample volume table. Both come from the data tree, so every size is bounded by the file.

#include <cstddef>
#include <vector>

#include "core/types.h"

namespace wave_sample {

// What a sample file holds. `data` points into the bytes read; `playable` is false when there
// is nothing to play (no data, or a format the output cannot take).
struct WaveInfo {
  bool header = false;   // "RIFF" or "Crea"
  bool fmtSeen = false;  // a "fmt " chunk somewhere in the file
  UWord formatTag = 0;
  UWord channels = 1;
  UWord bits = 16;
  ULong rate = 0;
  const UByte* data = nullptr;
  ULong length = 0;
  bool playable = false;
};

// Walks the chunks from offset 12: each a tag, a 32-bit size and the data padded to an even
// length. The rate is the "fmt " chunk's when it is among the first four chunks and non-zero,
// else `baseRate`; a file without the header gets 44100 and no data.
WaveInfo ReadWave(const UByte* bytes, size_t size, ULong baseRate);

// The part of the data a start fraction leaves: the last (1 - f) of it, an even length of whole
// frames (`frame` bytes each) ending at the data's end. Returns the byte offset to start at and
// sets length.
ULong SkipStart(double fraction, ULong& length, ULong frame = 2);

// The sample volume table: a 32-bit count, then pairs a, b; slot i's scale is a * b / 100
// (0..32767). Returns false when the file is too short for its count word.
bool ReadVolumeTable(const UByte* bytes, size_t size, std::vector<SLong>& scales);
void WriteVolumeTable(const std::vector<std::pair<SLong, SLong>>& pairs, std::vector<UByte>& out);

// A RIFF WAVE file of PCM data (mkdata's samples, tests).
void WriteWave(UWord channels, UWord bits, ULong rate, const std::vector<UByte>& data,
               std::vector<UByte>& out);

}  // namespace wave_sample
