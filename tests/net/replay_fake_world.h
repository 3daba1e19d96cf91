#pragma once
// A small deterministic world for the replay's tests: its whole state is one word that every
// frame mixes its frame record into, so a playback that reads the wrong frame, or a block that
// restores the wrong state, shows at once in the digest of that frame.

#include <vector>

#include "net/replay.h"

class ReplayFakeWorld : public ReplayWorld {
 public:
  ULong state = 0x12345678;
  SLong frames = 0;  // frames encoded so far (the recorded "input")
  std::vector<ULong> digests;
  std::vector<SLong> shown;
  bool paused = false;
  bool left = false;

  static ULong Mix(ULong s, const UByte (&f)[replay::FRAME_BYTES]) {
    for (UByte b : f) s = (s ^ b) * 16777619u;
    return s;
  }
  void EncodeFrame(UByte (&frame)[replay::FRAME_BYTES], bool) override {
    for (size_t i = 0; i < replay::FRAME_BYTES; ++i) {
      frame[i] = static_cast<UByte>((frames * 7 + static_cast<SLong>(i) * 13) & 0xff);
    }
    ++frames;
    state = Mix(state, frame);
    digests.push_back(state);
  }
  void DecodeFrame(const UByte (&frame)[replay::FRAME_BYTES]) override {
    state = Mix(state, frame);
    digests.push_back(state);
  }
  void CaptureBlock(replay::BlockData& block) override {
    block.clock = static_cast<SLong>(state);
    block.weather = 3;
    block.knownAircraft = {{2, 300}, {127, 301}};
    block.liveList = {5, 6, 7};
    block.section3d = {1, 2, 3};
  }
  void ApplyBlock(const replay::BlockData& block, bool scanning) override {
    if (!scanning) state = static_cast<ULong>(block.clock);
  }
  replay::TrailPoint GhostPosition() override { return {frames, 2 * frames, 3 * frames}; }
  void SetPaused(bool on) override { paused = on; }
  void ShowText(SLong text) override { shown.push_back(text); }
  void LeaveView() override { left = true; }
};
