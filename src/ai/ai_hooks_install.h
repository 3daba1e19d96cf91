#pragma once
// The AI's answers to the simulated world's calls (AiHooks), filled into a hook table that the
// program's start-up installs.

struct AiHooks;

namespace ai {
// Sets every call the AI answers today; the others keep what the table held.
void FillAiHooks(AiHooks& hooks);
}  // namespace ai
