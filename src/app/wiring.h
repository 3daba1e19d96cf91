#pragma once
// The one place where the program installs the hooks through which lower folders call the
// folders above them.

namespace app {
// Installs every hook of the program; start-up runs it before any service that may call one.
void InstallHooks();
}  // namespace app
