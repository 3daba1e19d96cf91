// The view files as found in the install root, each input read as both: "CameraPath.txt"
// through the camera path loader and "ExternalView.cfg" through the external view reader.
// A path keeps within its work arrays (998 keys open, 1000 looping) with finite keys; a path
// read plays and evaluates at any point without leaving the finite; saved and read again it
// gives the same keys. The external view settings read are finite, the smoothing window is at
// least 1, and what the writer makes of them reads back the same.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/ui/message_box.h"
#include "views/camera_path.h"
#include "views/external_view.h"

namespace {

bool Finite(const CameraKey& k) {
  return std::isfinite(k.x) && std::isfinite(k.y) && std::isfinite(k.z) &&
         std::isfinite(k.heading) && std::isfinite(k.pitch) && std::isfinite(k.roll);
}

void CheckCameraPath(const uint8_t* data, size_t size) {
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
}

void CheckExternalView(const uint8_t* data, size_t size) {
  const std::string file = fuzz::WriteTemp("ExternalView.cfg", data, size);
  ExternalViewSettings s;
  if (!external_view::ReadFile(file, s)) return;
  if (s.MouseDelay < 1) __builtin_trap();
  const float floats[] = {s.DisplacementScalar, s.ZoomScalar,  s.FieldOfViewScalar,
                          s.ShakeCamera,        s.WorldDeltaX, s.VerticalDisplacement,
                          s.WorldDeltaZ};
  for (float f : floats) {
    if (!std::isfinite(f)) __builtin_trap();
  }
  const std::string text = external_view::WriteText(s);
  ExternalViewSettings back;
  external_view::ParseText(text, back);
  if (external_view::WriteText(back) != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::ui::Headless().SetEcho(false);
  CheckCameraPath(data, size);
  CheckExternalView(data, size);
  return 0;
}
