#include "engine3d/shape_handlers.h"

namespace shape_interp {

void InstallPolygonHandlers(ShapeHandler*) {}  // not built yet

}  // namespace shape_interp
