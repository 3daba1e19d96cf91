#pragma once
// The frame drawer as at start-up, for the tests of whatever links it.

namespace frame {

// Every unit of the library back to its start-up state (tests).
void ResetForTests();

}  // namespace frame
