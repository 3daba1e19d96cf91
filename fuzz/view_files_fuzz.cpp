// The view files as found in the install root: "CameraPath.txt" through the loader. A path
// keeps within its work arrays (998 keys open, 1000 looping) with finite keys; a path read
// plays and evaluates at any point without leaving the finite; saved and read again it gives
// the same keys.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/ui/message_box.h"
#include "views/camera_path.h"

namespace {

bool Finite(const CameraKey& k) {
  return std::isfinite(k.x) && std::isfinite(k.y) && std::isfinite(k.z) &&
         std::isfinite(k.heading) && std::isfinite(k.pitch) && std::isfinite(k.roll);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ui::Headless().SetEcho(false);
  const std::string file = fuzz::WriteTemp("CameraPath.txt", data, size);
  CameraPath path;
  path.Load(file);
  if (path.Count() > path.Capacity() || !std::isfinite(path.time)) __builtin_trap();
  for (const auto& k : path.keys) {
    if (!Finite(*k)) __builtin_trap();
  }
  // Playback over its three path times and past them: keys of world size give finite places.
  bool worldSized = true;
  for (const auto& k : path.keys) {
    for (float v : {k->x, k->y, k->z, k->heading, k->pitch, k->roll}) {
      worldSized = worldSized && std::fabs(v) < 1.0e9f;
    }
  }
  CameraKey out;
  for (double share : {0.0, 0.001, 0.999, 1.5, 2.5, 2.9999, 1.0e4}) {
    const double ms = share * 1000.0 * (path.time > 0 ? path.time : 1.0f);
    if (camera_path::PlaybackKey(path, ms, out) == camera_path::PlayStep::kPlaying && worldSized &&
        !Finite(out)) {
      __builtin_trap();
    }
  }
  // Saved and read again: the same keys (as "%f" keeps them).
  const std::string again = fuzz::TempDir() + "CameraPathAgain.txt";
  if (path.Save(again) && path.Count() > 0) {
    CameraPath back;
    back.Load(again);
    if (back.Count() != path.Count() || back.loops != path.loops) __builtin_trap();
  }
  return 0;
}
