#pragma once
// The sample tree's animated character ("Characters/Sample.x"): a body box held by the bone
// "Hips" and an arm box held by the bone "Arm", whose one animation set "Swing" turns the arm
// about z from -60 degrees (tick 0) to +60 degrees (tick 4800, one second), so that the pose
// shows where the rudder puts the track.

#include <string>

#include "platform/gfx/x_file.h"

namespace mkdata {

// The tree writer's kind of the file.
inline constexpr const char* kKindCharacter = "character";
inline constexpr const char* kSampleCharacterPath = "Characters/Sample.x";
inline constexpr const char* kSampleCharacterName = "Sample.x";

gfx::XFileData SampleCharacter();
// Its text, written by the program's own writer.
std::string SampleCharacterText();

}  // namespace mkdata
