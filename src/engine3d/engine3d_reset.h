#pragma once
// The 3D engine as at start-up, for the tests of whatever links it.

namespace engine3d {

// Every unit of the library back to its start-up state (tests).
void ResetForTests();

}  // namespace engine3d
