#pragma once
// The rendering library as at start-up, for the tests of whatever links it.

namespace render {

// No Renderer, the default hooks and adapter-object factory, the device-state cache and the
// renderer's companion globals cleared (tests).
void ResetForTests();

}  // namespace render
