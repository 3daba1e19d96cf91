#pragma once
// The sample tree's files of the clouds, rain and water:
//
//   Weather/Water.fx                 the sea: technique T0 (base colour) and T1 (normal map,
//                                    Fresnel picture and the sky's reflection)
//   Weather/Fresnel.bmp              reflection strength by view angle (the fallback picture)
//   Weather/Fresnel_Morning_Fair.bmp the same for a fair morning
//   Weather/Cirrus.dds               four cirrus wisps, one per quarter
//   Weather/Nimbus.dds               a soft puff
//   Weather/Rain.dds                 a streak

#include <cstdint>
#include <string>
#include <vector>

#include "sample_weather.h"

namespace mkdata {

bool SampleWeatherLayerFiles(std::vector<SampleWeatherFile>& out, std::string& error);

// The effect's text, for the checks that load it without a tree.
const char* SampleWaterEffectText();

}  // namespace mkdata
