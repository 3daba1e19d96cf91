/*
 * Starts and steps a man's animation sequences by editing a few bytes of his animation block. A
 * request writes the sequence number and start frame into the block but leaves the playing number
 * alone. The next question, running or differs, moves the request into the playing bits and sets
 * the running byte. All state lives in the block, so the order of requests and questions decides
 * what plays, and each running question can use up a frame.
 */
#include "engine3d/bloke_animation.h"

#include "core/math_lib.h"
#include "engine3d/animation_data.h"
#include "engine3d/shape_headers.h"

namespace bloke_animation {

namespace {

constexpr SWord kManAnimType = 12;
// Looped: 3 running to a goal, 4 falling from an aircraft, 6 hanging under a chute, 12
// running anywhere.
constexpr SLong kLooped[] = {3, 4, 6, 12};
constexpr UWord kLastStarted = 0x001f;
constexpr UWord kRequested = 0x03e0;
constexpr int kRequestedShift = 5;
constexpr int kPlayingShift = 10;

// The man's block when the item is a man with one; null otherwise.
UByte* ManBlock(item* man) {
  // The length asked for, 24, ends just past the sequence word, the last field used here, so a
  // shorter block is refused before its bytes are read.
  if (man == nullptr || !man->Anim.Holds(0, SEQUENCE_WORD + 2)) return nullptr;
  if (shape_headers::GetShapeData(man->shape)->AnimType != kManAnimType) return nullptr;
  return man->Anim.Data();
}

UWord SequenceWord(const UByte* block) {
  return static_cast<UWord>(block[SEQUENCE_WORD] | (block[SEQUENCE_WORD + 1] << 8));
}
void SetSequenceWord(UByte* block, UWord w) {
  block[SEQUENCE_WORD] = static_cast<UByte>(w & 0xff);
  block[SEQUENCE_WORD + 1] = static_cast<UByte>(w >> 8);
}

// The frame pass's step that the questions stand in for: a requested sequence that is not the
// playing one starts playing, running again.
void Settle(UByte* block) {
  const UWord w = SequenceWord(block);
  const UWord requested = static_cast<UWord>((w & kRequested) >> kRequestedShift);
  if ((w >> kPlayingShift) == requested) return;
  // The low ten bits stay, so the request remains on record. Sequence 3 requested over 0 gives
  // 0x0063, which becomes 0x0C63 here.
  SetSequenceWord(block, static_cast<UWord>((w & 0x03ff) | (requested << kPlayingShift)));
  block[RUNNING_BYTE] = 1;
}

SLong Playing(const UByte* block) {
  return SequenceWord(block) >> kPlayingShift;
}

SequenceTable MakeTable() {
  SequenceTable table{};
  for (SequenceEntry& entry : table) {
    for (size_t f = 0; f < ONCE_FRAMES; ++f) entry[f] = static_cast<UByte>(f);
    entry[START_FRAMES] = 0;
    entry[START_COUNT] = 1;
  }
  return table;
}

}  // namespace

const SequenceTable& BlokeSequenceTable() {
  static const SequenceTable table = MakeTable();
  return table;
}

bool IsLooped(SLong sequence) {
  for (SLong s : kLooped) {
    if (s == sequence) return true;
  }
  return false;
}

bool SetBlokeAnimation(const SequenceTable& table, item* man, SLong sequence) {
  UByte* block = ManBlock(man);
  if (block == nullptr || sequence < 0 || sequence >= SEQUENCES) return false;
  const SequenceEntry& entry = table[static_cast<size_t>(sequence)];
  // A count past the start frames' room is cut to it.
  const UByte starts = static_cast<UByte>(entry[START_COUNT] < MAX_START_FRAMES ? entry[START_COUNT]
                                                                                : MAX_START_FRAMES);
  const UWord w = SequenceWord(block);
  const auto n = static_cast<UWord>(sequence);
  // With several start frames a repeated request goes on and draws a new frame, though the playing
  // number stays the same.
  if (((w & kRequested) >> kRequestedShift) == n && starts <= 1) return true;
  // The playing bits are kept, because their difference from the request is what tells Settle to
  // set the running byte.
  SetSequenceWord(
      block, static_cast<UWord>((w & ~(kRequested | kLastStarted)) | (n << kRequestedShift) | n));
  UByte frame = 0;
  if (starts == 1) {
    frame = entry[START_FRAMES];
  } else if (starts > 1) {
    frame = entry[START_FRAMES + static_cast<size_t>(Math_Lib.rnd(starts))];
  }
  block[FRAME_BYTE] = frame;
  return true;
}

bool SetBlokeAnimation(item* man, SLong sequence) {
  return SetBlokeAnimation(BlokeSequenceTable(), man, sequence);
}

bool BlokeAnimationRunning(item* man, SLong sequence) {
  UByte* block = ManBlock(man);
  if (block == nullptr) return false;
  Settle(block);
  if (Playing(block) != sequence || block[RUNNING_BYTE] == 0) return false;
  if (IsLooped(sequence)) return true;
  // From start frame 0 the first 25 questions answer true and the 26th clears the running byte.
  // The finished sequence stays the playing one and does not run again until another has been
  // taken up in between.
  if (block[FRAME_BYTE] >= ONCE_FRAMES) {
    block[RUNNING_BYTE] = 0;
    return false;
  }
  ++block[FRAME_BYTE];
  return true;
}

bool BlokeAnimationDiffers(item* man, SLong sequence) {
  UByte* block = ManBlock(man);
  if (block == nullptr) return true;
  Settle(block);
  return Playing(block) != sequence;
}

}  // namespace bloke_animation
