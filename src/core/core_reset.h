#pragma once
// The core services as at start-up, for the tests of whatever links them.

namespace core {

// Every unit of the library back to its start-up state (tests).
void ResetForTests();

}  // namespace core
