#pragma once
// What the 3D session host's files (master, instance, its lock and the view) share: the source
// name their log lines and errors carry, and the teardown phrases of the debug output.

#include "core/debug_phrases.h"
#include "core/types.h"

namespace stub3d {

inline constexpr char kSource[] = "STUB3D";

// KAV_SCREENSHOT_MODE 3 takes hi-res screenshots in tiles.
inline constexpr SLong kTiledScreenshotMode = 3;

// Names a step of the master's or the instance's destruction (DEBUG_STUTTER's teardown bit).
inline void TeardownPhrase(const char* text) {
  if (DebugBitSet(DebugBit::kTeardown)) DebugOutputPhrase(DebugPhrase::kFreeText, text);
}

}  // namespace stub3d
