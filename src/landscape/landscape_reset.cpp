#include "landscape/landscape_reset.h"

namespace landscape {

// The landscape keeps no state of its own yet (the image maps live in the render library, which
// resets them): the tiles and the weather add theirs here.
void ResetForTests() {}

}  // namespace landscape
