#pragma once
// The animation sequences of a man (a shape of animation type 12, such as BLOKE). His block
// holds the current frame (byte 18), the running flag (byte 19) and the sequence word (bytes
// 22-23: bits 0-4 the sequence last started, 5-9 the one requested, 10-15 the one playing). The
// sequence table gives each of its 16 sequences its frames and the frames it may start from.
//
// Until the frame pass plays the frames, the move cycle's questions stand in for it: a question
// first takes the requested sequence as the playing one (running again, from its start frame),
// and each question about a playing sequence that plays once counts one frame; the looped
// sequences (falling, hanging, running, standing guard) never end. A shape of another animation
// type (the parachutes PCHUT1 and CHUTE2) has no sequences: nothing starts and nothing runs.

#include <array>

#include "core/types.h"
#include "world/item.h"

namespace bloke_animation {

// The fields of the man's block.
constexpr size_t FRAME_BYTE = 18;
constexpr size_t RUNNING_BYTE = 19;
constexpr size_t SEQUENCE_WORD = 22;
// Frames of a sequence that plays once.
constexpr UByte ONCE_FRAMES = 25;

// One sequence of the table: bytes 0-127 its frames, 128 onward the frames it may start from,
// byte 192 how many of those there are.
constexpr size_t SEQUENCE_ENTRY_SIZE = 193;
constexpr size_t START_FRAMES = 128;
constexpr size_t START_COUNT = 192;
constexpr size_t MAX_START_FRAMES = START_COUNT - START_FRAMES;
constexpr int SEQUENCES = 16;
using SequenceEntry = std::array<UByte, SEQUENCE_ENTRY_SIZE>;
using SequenceTable = std::array<SequenceEntry, SEQUENCES>;

// The program's table: every sequence starts at frame 0.
const SequenceTable& BlokeSequenceTable();

// SetBlokeAnimation: requests sequence n (0-15) from a start frame of its entry, chosen at
// random; nothing changes when n is already requested and its entry has at most one start
// frame. False for an item that is no man or a sequence outside the table.
bool SetBlokeAnimation(const SequenceTable& table, item* man, SLong sequence);
bool SetBlokeAnimation(item* man, SLong sequence);
// BlokeAnimationRunning: the playing sequence is n and it still runs (counts a frame).
bool BlokeAnimationRunning(item* man, SLong sequence);
// BlokeAnimationDiffers: the playing sequence is not n (true for an item that is no man).
bool BlokeAnimationDiffers(item* man, SLong sequence);
// True for the sequences that loop until another starts.
bool IsLooped(SLong sequence);

}  // namespace bloke_animation
