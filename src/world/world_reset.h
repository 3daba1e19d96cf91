#pragma once
// The world model as at start-up, for the tests of whatever links it.

namespace world {

// Every unit of the library back to its start-up state (tests).
void ResetForTests();

}  // namespace world
