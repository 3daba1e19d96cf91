#pragma once
// The sample tree's force-feedback effects: the seven effect files under "feedback/", written
// with the game's own effect-file writer.

#include <string>
#include <vector>

namespace mkdata {

constexpr const char* kKindFeedback = "feedback";

struct SampleFeedbackFile {
  std::string path;  // relative to the tree
  std::string text;
};

// In the order the game loads them.
std::vector<SampleFeedbackFile> SampleFeedbackFiles();

}  // namespace mkdata
