// Speech banks: the input is read as a bank; every phrase it names is looked up and, with an
// overlap pattern taken from the input, assembled into one utterance. Every piece handed out lies
// inside the input and the assembly stays inside its buffer.

#include <cstddef>
#include <cstdint>

#include "sound/speech_assembly.h"
#include "sound/speech_bank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  speech::BankView bank;
  if (speech::ParseBank(data, size, bank) != speech::BankStatus::kOk) return 0;
  if (bank.samples < data || bank.sampleBytes > size ||
      bank.samples + bank.sampleBytes > data + size) {
    __builtin_trap();
  }
  SpeechContext context;
  context.speak = 1;
  ULong sum = 0;
  for (ULong p = 0; p <= bank.count + 1 && p < 1000; ++p) {
    const UByte* piece = nullptr;
    ULong length = 0;
    if (!speech::BankPiece(bank, p, piece, length)) {
      if (piece != nullptr || length != 0) __builtin_trap();
      continue;
    }
    if (piece < bank.samples || piece + length > bank.samples + bank.sampleBytes) __builtin_trap();
    const bool noOverlap = ((p * 2654435761u) >> 7) & 1u;
    if (context.pieceCount < SpeechContext::kMaxPieces && length != 0) sum += length;
    speech::AddSpeechPiece(context, piece, length, noOverlap);
  }
  if (context.pieceCount > SpeechContext::kMaxPieces || context.total != sum) __builtin_trap();
  const bool spoken = speech::AssembleSpeech(context);
  if (spoken != (context.total != 0)) __builtin_trap();
  if (spoken && context.buffer.size() < size_t{context.total} + 16) __builtin_trap();
  if (!spoken && (context.speak != 0 || context.displayTime != speech::kSilentDisplayTime)) {
    __builtin_trap();
  }
  return 0;
}
