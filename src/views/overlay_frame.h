#pragma once
// What the frame drawer asks of the overlay and the particle system each frame and at session
// start and end.

#include <string>

#include "views/overlay.h"
#include "views/particle_system.h"

namespace overlay_frame {
// The language index (0-6) of the folder above a path's last 18 characters; -1 for none.
SLong LanguageFromPath(const std::string& path);
}  // namespace overlay_frame
