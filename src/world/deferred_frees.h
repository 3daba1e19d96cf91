#pragma once
// Frees that must wait for the frame. The draw thread draws its list without the instance lock,
// from copies that still point into item animation blocks; a move tick that runs meanwhile must
// not hand such a block back. While a frame draws (from the start of the frame to the draw
// loop's post-frame update, which holds the lock) the blocks released by a tick are queued and
// freed by that update.
//
//   draw thread: SetFrameDrawing(true); draw ... present; lock; RunPending(); unlock
//   move tick:   block.Release()  ->  queued while a frame draws, else freed at once

#include <cstddef>

namespace deferred_frees {

using FreeFunction = void (*)(void* block);

// Set by the draw loop before it draws a frame; RunPending clears it.
void SetFrameDrawing(bool on);
bool FrameDrawing();
// Frees the block now, or queues it while a frame draws.
void Free(FreeFunction free, void* block);
// The post-frame update: the flag cleared, every queued free run (in the order asked).
void RunPending();
// Queued frees (tests).
size_t PendingCount();
// Flag off and the queue run (tests and the session end).
void ResetForTests();

}  // namespace deferred_frees
