// The weather's two text files: the input read as "Weather.cfg" and as "Campaign.ini" through the
// weather's own readers (from a data root). The detail settings always end in 0..2 and, written
// and read again, stay the same; every campaign entry is a level index 0..4 and a file of no more
// than the table changes only the table.

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz_support.h"
#include "landscape/weather_files.h"
#include "landscape/weather_model.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

void WriteInput(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Nothing but the weather is read: the settings are not rebuilt for every input.
  static const std::string root = [] {
    const std::string r = fuzz::TempDir() + "weather_root/";
    std::filesystem::create_directories(r + "Weather");
    platform::os::SetDataRoot(r);
    return r;
  }();
  WeatherClass::ResetForTests();

  WriteInput(root + "Weather/Weather.cfg", data, size);
  Check(WeatherClass::ReadWeatherCfg() == 1);
  for (SLong v :
       {WeatherClass::WaterDetail, WeatherClass::SkyDetail, WeatherClass::HorizonDistance})
    Check(v >= 0 && v <= 2);
  const SLong water = WeatherClass::WaterDetail, sky = WeatherClass::SkyDetail,
              horizon = WeatherClass::HorizonDistance;
  Check(WeatherClass::WriteWeatherCfg() == 1);
  WeatherClass::WaterDetail = WeatherClass::SkyDetail = WeatherClass::HorizonDistance = -1;
  Check(WeatherClass::ReadWeatherCfg() == 1);
  Check(WeatherClass::WaterDetail == water && WeatherClass::SkyDetail == sky &&
        WeatherClass::HorizonDistance == horizon);

  WriteInput(root + "Weather/Campaign.ini", data, size);
  Check(WeatherClass::ReadCampaignIni() == 1);
  for (SLong level : WeatherClass::CampaignTable) Check(level >= 0 && level <= WEATHER_UNKNOWN);
  // Every selection reads inside the table.
  for (int day : {-1, 0, 33, 67, 68})
    for (int period : {0, 2, 3}) {
      WeatherClass::SetCampaignDay(day, period);
      for (int zone = -1; zone <= 5; ++zone) {
        const WeatherLevel& l = WeatherClass::GetZoneLevel(zone);
        Check(&l >= WeatherClass::Levels && &l < WeatherClass::Levels + 4);
      }
    }
  return 0;
}
