#pragma once
// The battle heard: the sound engine on a loopback output, a view linked into the instance so
// that the move cycle runs the sound queue and the radio's tick, and after each move cycle 40 ms
// of the mix appended to a WAVE file (44100 Hz, 16-bit stereo).

#include <cstdio>
#include <string>
#include <vector>

#include "core/types.h"

class Inst3d;
class View3d;
class ViewPoint;

namespace simtool {

class AudioCapture {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kFramesPerTick = 1764;

  // Before the 3D master is made: the sound engine's output becomes the loopback device.
  static void UseLoopback();

  // Opens the file and the 3D output as a view does; false with the reason.
  bool Open(const std::string& path, Inst3d* instance, ViewPoint* viewPoint, std::string& error);
  // Before a move cycle: the view's frame counts as drawn.
  void BeforeTick();
  // After it: the tick's sound into the file, and with events the utterance the radio started.
  bool AfterTick(long tick, FILE* events);
  // Ends the file (its sizes written) and unlinks the view; false when the file failed.
  bool Close(std::string& error);

 private:
  FILE* file_ = nullptr;
  View3d* view_ = nullptr;
  std::vector<int16_t> buffer_;
  std::vector<uint8_t> bytes_;
  uint64_t frames_ = 0;
  UWord contexts_ = 0;
  bool failed_ = false;
};

}  // namespace simtool
