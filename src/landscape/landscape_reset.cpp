#include "landscape/landscape_reset.h"

#include "landscape/image_map_table.h"

namespace landscape {

void ResetForTests() {
  ImageMapTable::ResetForTests();
}

}  // namespace landscape
