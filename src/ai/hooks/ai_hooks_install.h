#pragma once
// The AI's answers to the simulated world's calls (AiHooks), filled into a hook table that the
// program's start-up installs, and its movecode handlers.

struct AiHooks;

namespace ai {
// The AI global starts or ends with an instance, or a battlefield is about to be loaded: the AI
// global reset (ResetAI), the combat step's traces and the once-per-session diagnostics afresh.
void StartSession();
// Sets every call the AI answers today; the others keep what the table held.
void FillAiHooks(AiHooks& hooks);
// Registers the AI's movecode handlers in the simulation's table (air combat, AUTO_COMBAT).
void InstallMoveCodeHandlers();
}  // namespace ai
