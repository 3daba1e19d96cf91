#pragma once
// What the frame drawer asks of the landscape (LandScape, landscape.h) and the weather
// (WeatherClass, weather_model.h) each frame and at session start and end.

#include "core/types.h"
#include "landscape/landscape.h"
#include "landscape/weather_model.h"

class CLib3D;
class ViewPoint;
class World;
