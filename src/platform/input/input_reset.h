#pragma once
// The input device layer as at start-up, for the tests of whatever links it.

namespace platform::input {

// The mouse wheel present and no input waiting in the queue (tests).
void ResetForTests();

}  // namespace platform::input
