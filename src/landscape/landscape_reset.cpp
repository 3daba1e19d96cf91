#include "landscape/landscape_reset.h"

#include "landscape/ground_query.h"
#include "landscape/land_texture_grid.h"
#include "landscape/land_texture_table.h"
#include "landscape/landscape.h"
#include "landscape/tile_objects.h"

namespace landscape {

// The image maps live in the render library, which resets them; the weather adds its state here.
void ResetForTests() {
  ground_query::ResetForTests();
  Land_Scape.ResetForTests();
  LandTextureTable::Instance().ResetForTests();
  land_textures::ResetForTests();
  tile_objects::ResetForTests();
}

}  // namespace landscape
