#include "engine3d/engine3d_reset.h"

#include "engine3d/shape_table.h"

namespace engine3d {

void ResetForTests() {
  ShapeTable::ResetForTests();
}

}  // namespace engine3d
