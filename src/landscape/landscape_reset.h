#pragma once
// The landscape as at start-up, for the tests of whatever links it.

namespace landscape {

// Every unit of the library back to its start-up state (tests).
void ResetForTests();

}  // namespace landscape
