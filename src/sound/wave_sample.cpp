/*
 * Turns sample files held in memory into playable ranges and builds such files again. Reading
 * copies no sample data: the result points into the caller's bytes, which must outlive it, and
 * SkipStart then narrows that range for a sound joined part way through. Volume tables are reduced
 * on reading to one clamped scale per pair. Words are little-endian in both directions.
 */
#include "sound/wave_sample.h"

#include <algorithm>
#include <cstring>

namespace wave_sample {

namespace {

// Assembles the word from single bytes, so the offset need not be aligned and the host's byte
// order does not matter. The caller must have checked that four bytes are there.
ULong Read32(const UByte* p) {
  return ULong(p[0]) | ULong(p[1]) << 8 | ULong(p[2]) << 16 | ULong(p[3]) << 24;
}
UWord Read16(const UByte* p) {
  return static_cast<UWord>(p[0] | p[1] << 8);
}
void Put32(std::vector<UByte>& out, ULong v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<UByte>(v >> (8 * i)));
}
void Put16(std::vector<UByte>& out, UWord v) {
  out.push_back(static_cast<UByte>(v));
  out.push_back(static_cast<UByte>(v >> 8));
}

}  // namespace

WaveInfo ReadWave(const UByte* bytes, size_t size, ULong baseRate) {
  WaveInfo info;
  if (bytes == nullptr || size < 12 ||
      (std::memcmp(bytes, "RIFF", 4) != 0 && std::memcmp(bytes, "Crea", 4) != 0)) {
    info.rate = 44100;
    return info;
  }
  info.header = true;
  info.rate = baseRate;
  bool fmtGood = false;
  size_t offset = 12;
  // The condition guarantees a whole tag and size word, and with them that `left` below cannot
  // wrap.
  for (int chunk = 0; offset + 8 <= size; ++chunk) {
    const UByte* tag = bytes + offset;
    const ULong chunkSize = Read32(bytes + offset + 4);
    const size_t body = offset + 8;
    const size_t left = size - body;
    if (std::memcmp(tag, "data", 4) == 0 && info.data == nullptr) {
      // A data chunk cut short by the file's end plays what is there. The walk goes on, since
      // the "fmt " chunk may follow it.
      info.data = bytes + body;
      info.length = static_cast<ULong>(std::min<size_t>(chunkSize, left));
    }
    // This test stands before the "fmt " reads, so the 16 bytes they need are known to lie inside
    // the file.
    if (chunkSize > left) break;
    if (std::memcmp(tag, "fmt ", 4) == 0 && !info.fmtSeen) {
      info.fmtSeen = true;
      if (chunkSize >= 16) {
        const UByte* f = bytes + body;
        info.formatTag = Read16(f);
        info.channels = Read16(f + 2);
        info.bits = Read16(f + 14);
        fmtGood = info.formatTag == 1 && (info.bits == 8 || info.bits == 16) &&
                  (info.channels == 1 || info.channels == 2);
        // Only the low half of the rate field counts, and only early in the file.
        const ULong rate = Read16(f + 4);
        if (chunk < 4 && rate != 0) info.rate = rate;
      }
    }
    // Odd chunks carry a pad byte: a body at 20 with size 5 puts the next chunk at 26.
    offset = body + chunkSize + (chunkSize & 1);
  }
  // A trailing partial frame is dropped once both chunks are known: with 4-byte frames, 1003 bytes
  // become 1000.
  const ULong frame = static_cast<ULong>(info.channels) * (info.bits / 8u);
  if (fmtGood && frame != 0) info.length -= info.length % frame;
  info.playable = fmtGood && info.data != nullptr && info.length != 0;
  return info;
}

// With length 1000, fraction 0.25 and 4-byte frames, 750 bytes remain, rounded down to 748, and
// the returned offset is 252. A fraction that is zero, negative or not a number leaves the length
// alone.
ULong SkipStart(double fraction, ULong& length, ULong frame) {
  if (!(fraction > 0)) return 0;
  fraction = std::min(fraction, 1.0);
  // Whole frames (and an even length), so that a stereo or 16-bit sample starts on a frame.
  const ULong step = frame > 2 ? frame : 2;
  ULong played = static_cast<ULong>((1.0 - fraction) * static_cast<double>(length));
  played -= played % step;
  const ULong skip = length - played;
  length = played;
  return skip;
}

bool ReadVolumeTable(const UByte* bytes, size_t size, std::vector<SLong>& scales) {
  scales.clear();
  if (bytes == nullptr || size < 4) return false;
  // The count word is capped by the pairs really present: a 20-byte file claiming 5 yields 2.
  const size_t count = std::min<size_t>({Read32(bytes), 256, (size - 4) / 8});
  for (size_t i = 0; i < count; ++i) {
    // The product is taken in 64 bits because two large 32-bit factors would overflow before the
    // division.
    const auto a = static_cast<int64_t>(static_cast<SLong>(Read32(bytes + 4 + 8 * i)));
    const auto b = static_cast<int64_t>(static_cast<SLong>(Read32(bytes + 8 + 8 * i)));
    scales.push_back(static_cast<SLong>(std::clamp<int64_t>(a * b / 100, 0, 32767)));
  }
  return true;
}

void WriteVolumeTable(const std::vector<std::pair<SLong, SLong>>& pairs, std::vector<UByte>& out) {
  out.clear();
  Put32(out, static_cast<ULong>(pairs.size()));
  for (const auto& [a, b] : pairs) {
    Put32(out, static_cast<ULong>(a));
    Put32(out, static_cast<ULong>(b));
  }
}

void WriteWave(UWord channels, UWord bits, ULong rate, const std::vector<UByte>& data,
               std::vector<UByte>& out) {
  out.clear();
  const ULong padded = static_cast<ULong>(data.size() + (data.size() & 1));
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The size covers everything after this word, pad byte included: 7 data bytes give 36 + 8 = 44,
  // while the data chunk itself records 7.
  Put32(out, 4 + 8 + 16 + 8 + padded);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(out, 16);
  const UWord block = static_cast<UWord>(channels * bits / 8);
  Put16(out, 1);
  Put16(out, channels);
  Put32(out, rate);
  Put32(out, rate * block);
  Put16(out, block);
  Put16(out, bits);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  Put32(out, static_cast<ULong>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
}

}  // namespace wave_sample
