#pragma once
// Multiplayer as at start-up, for the tests of whatever links it.

namespace net {

// Every unit of the library back to its start-up state (tests).
void ResetForTests();

}  // namespace net
