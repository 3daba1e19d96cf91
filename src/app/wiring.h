#pragma once
// The program's hooks in one place: every call a lower folder makes into a higher one is
// installed here, once, at start-up, before any service that may call one runs.

namespace app {

// Installs every hook of the program, connecting each lower folder to the owners above it.
void InstallHooks();

}  // namespace app
