/*
 * Pairs a fixed table of effect parameters with the game's list of effect file names and writes
 * each as text. The pairing is by index alone, so the table's rows must stay in the order of
 * kEffectFiles.
 */
#include "sample_feedback.h"

#include "input/force_feedback_file.h"
#include "platform/input/haptic.h"

namespace mkdata {
namespace {

using platform::input::EffectParams;
using platform::input::EffectType;

EffectParams FeedbackEffect(EffectType type, int32_t magnitude, int32_t period, int32_t duration,
                            int32_t fade, int32_t coefficient) {
  EffectParams p;
  p.type = type;
  p.magnitude = magnitude;
  p.period = period;
  p.duration = duration;
  p.fade = fade;
  p.coefficient = coefficient;
  return p;
}

}  // namespace

// Only the two kConstant rows have a positive duration and a fade; the spring and damper have no
// magnitude and are given a coefficient instead.
std::vector<SampleFeedbackFile> SampleFeedbackFiles() {
  // Guns rattle while they fire, a released store and a jolt kick briefly, the flight model
  // holds the spring and damper and shakes the sine.
  const EffectParams effects[force_feedback::kEffectFileCount] = {
      FeedbackEffect(EffectType::kSquare, 4000, 60, -1, 0, 0),
      FeedbackEffect(EffectType::kSquare, 7000, 120, -1, 0, 0),
      FeedbackEffect(EffectType::kConstant, 8000, 100, 150, 100, 0),
      FeedbackEffect(EffectType::kSpring, 0, 100, -1, 0, 6000),
      FeedbackEffect(EffectType::kDamper, 0, 100, -1, 0, 4000),
      FeedbackEffect(EffectType::kConstant, 6000, 100, 300, 200, 0),
      FeedbackEffect(EffectType::kSine, 5000, 50, -1, 0, 0),
  };
  std::vector<SampleFeedbackFile> files;
  for (int i = 0; i < force_feedback::kEffectFileCount; ++i) {
    std::string path = force_feedback::kEffectFiles[static_cast<size_t>(i)];
    for (char& c : path) {
      // The game's names may hold backslashes, while the tree's paths use '/'.
      if (c == '\\') c = '/';
    }
    files.push_back({path, force_feedback::WriteEffectFile(effects[i])});
  }
  return files;
}

}  // namespace mkdata
