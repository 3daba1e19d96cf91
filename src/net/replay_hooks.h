#pragma once
// The replay's part of the world's NetHooks: the recording and playback steps of the frame loop
// and the move cycle, and the replay panel's buttons, on `_Replay` over the program's world.

struct NetHooks;

namespace net {
void FillReplayHooks(NetHooks& hooks);
}  // namespace net
