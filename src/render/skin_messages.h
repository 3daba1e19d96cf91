#pragma once
// The formula skins' complaints. Skins are evaluated on the draw thread every frame, so each
// distinct complaint (text and caption) is logged and shown once; repeats are dropped.

#include <string>

namespace skin_messages {

void Show(const std::string& text, const std::string& caption);
// Complaints shown so far (tests).
int ShownCount();
// Forgets what was shown (tests).
void ResetForTests();

}  // namespace skin_messages
