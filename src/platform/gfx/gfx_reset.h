#pragma once
// The graphics layer as at start-up, for the tests of whatever links it.

namespace platform::gfx {

// Clears the test switches (a failure armed for a device's next present).
void ResetForTests();

}  // namespace platform::gfx
