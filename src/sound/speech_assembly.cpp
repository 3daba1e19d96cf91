#include "sound/speech_assembly.h"

#include <algorithm>

#include "sound/speech_bank.h"

namespace speech {

namespace {

bool GroupZero(UWord code) {
  return (code >> 8) == 0;
}

int Sample(UByte b) {
  return static_cast<int>(b) - 128;
}

}  // namespace

void AddSpeechPiece(SpeechContext& c, const UByte* data, ULong length, bool noOverlap) {
  if (length == 0 || data == nullptr) return;
  if (c.pieceCount >= SpeechContext::kMaxPieces) return;
  SpeechPiece& piece = c.pieces[static_cast<size_t>(c.pieceCount++)];
  piece.data = data;
  piece.word = (length / 4) | (noOverlap ? SpeechPiece::kNoOverlap : 0);
  c.total += length;
}

void AddSpokenPhrase(SpeechContext& c, UWord code) {
  const UByte* data = nullptr;
  ULong length = 0;
  if (!LoadSpeechSample(static_cast<int>(c.voice + c.close), code, data, length)) return;
  const bool noOverlap = GroupZero(code) || GroupZero(c.lastPhrase) || c.voice == 10;
  AddSpeechPiece(c, data, length, noOverlap);
}

bool AssembleSpeech(SpeechContext& c) {
  c.buffer.clear();
  if (c.total == 0) {
    c.speak = 0;
    c.displayTime = kSilentDisplayTime;
    return false;
  }
  const size_t size = (size_t{c.total} + 16 + 3) / 4 * 4;
  c.buffer.assign(size, 128);
  UByte* const out = c.buffer.data();
  size_t at = 0;
  // The first piece follows nothing.
  bool previousMarked = true;
  size_t previousBytes = 0;
  for (int i = 0; i < c.pieceCount; ++i) {
    const SpeechPiece& piece = c.pieces[static_cast<size_t>(i)];
    const size_t bytes = size_t{piece.Words()} * 4;
    size_t overlap = 0;
    if (!previousMarked) {
      // Never more than either piece holds: a short piece must not reach before the buffer or
      // past the one it blends with.
      overlap = std::min({size_t{kOverlap}, previousBytes, bytes}) & ~size_t{3};
      at -= overlap;
      const int n = static_cast<int>(overlap);
      for (int k = 0; k < n; ++k) {
        const int mixed =
            (Sample(piece.data[k]) * k) / n + (Sample(out[at + size_t(k)]) * (n - k)) / n;
        out[at + size_t(k)] = static_cast<UByte>(std::clamp(mixed, -128, 127) + 128);
      }
    }
    std::copy(piece.data + overlap, piece.data + bytes, out + at + overlap);
    at += bytes;
    previousMarked = piece.NoOverlap();
    previousBytes = bytes;
  }
  // A word of silence after the speech (the buffer holds 16 bytes more than the total).
  std::fill(out + at, out + at + 4, UByte{128});
  return true;
}

}  // namespace speech
