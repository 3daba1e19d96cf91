#include "landscape/landscape_reset.h"

namespace landscape {

void ResetForTests() {}

}  // namespace landscape
