#pragma once
// The crash layer as at start-up, for the tests of whatever links it: no handler installed.

namespace platform::crash {

// No handler installed, as at start-up (tests). The symbol engine and the module list, read
// once per run when first needed, stay.
void ResetForTests();

}  // namespace platform::crash
