// The sample tree's force-feedback effects: every file the game loads is there and reads back
// as an effect of the kind its caller expects.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "input/force_feedback_file.h"
#include "platform/os/paths.h"
#include "sample_feedback.h"
#include "sample_tree.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using platform::input::EffectType;

fs::path FeedbackTree() {
  if (const char* given = std::getenv("ZV_SAMPLE_DATA"); given != nullptr && *given != 0) {
    return given;
  }
  static const testsupport::TempFolder folder("zv_sample_feedback");
  const fs::path own = fs::path(folder.path()) / "data";
  if (!fs::exists(own / "feedback")) mkdata::WriteSampleTree(own.string());
  return own;
}

TEST(SampleFeedbackTest, TheGameFindsEverySampleEffectOfItsKind) {
  platform::os::SetDataRoot(FeedbackTree().string());
  constexpr EffectType kExpected[force_feedback::kEffectFileCount] = {
      EffectType::kSquare, EffectType::kSquare,   EffectType::kConstant, EffectType::kSpring,
      EffectType::kDamper, EffectType::kConstant, EffectType::kSine};
  for (int i = 0; i < force_feedback::kEffectFileCount; ++i) {
    const char* name = force_feedback::kEffectFiles[static_cast<size_t>(i)];
    const auto effect = force_feedback::ReadEffectFile(name);
    ASSERT_TRUE(effect.has_value()) << name;
    EXPECT_EQ(effect->type, kExpected[i]) << name;
  }
  // The looped effects run until stopped; the kicks end by themselves.
  EXPECT_EQ(force_feedback::ReadEffectFile(force_feedback::kEffectFiles[0])->duration, -1);
  EXPECT_GT(force_feedback::ReadEffectFile(force_feedback::kEffectFiles[2])->duration, 0);
  platform::os::SetDataRoot("");
}

}  // namespace
