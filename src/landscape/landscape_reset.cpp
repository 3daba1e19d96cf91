#include "landscape/landscape_reset.h"

#include "landscape/ground_query.h"
#include "landscape/land_texture_grid.h"
#include "landscape/land_texture_table.h"
#include "landscape/landscape.h"
#include "landscape/tile_objects.h"
#include "landscape/weather_model.h"

namespace landscape {

// The image maps live in the render library, which resets them.
void ResetForTests() {
  ground_query::ResetForTests();
  Land_Scape.ResetForTests();
  LandTextureTable::Instance().ResetForTests();
  land_textures::ResetForTests();
  tile_objects::ResetForTests();
  WeatherClass::ResetForTests();
}

}  // namespace landscape
