/*
 * Holds the campaign's shared static values with their start-up settings, and a reset that puts
 * them back and zeroes the record.
 */
#include "campaign/campaign.h"

#include "flight/weather.h"

SLong Campaign::Sunrise = 0;
SLong Campaign::Sunset = 0;
ULong Campaign::Date = Campaign::kFirstDay;
// 11:00 in seconds (11 x 3600).
SLong Campaign::CurrentTime = 39600;
UByte Campaign::UsePackageDat = 0;
ULong Campaign::FlightOptions = 0;
SLong Campaign::SkillLevel[2] = {2, 2};
Campaign::PlayerFlightRecord Campaign::NewPlayerFlight;
Campaign::PlayerFlightRecord Campaign::SavedPlayerFlight;
bool Campaign::PlayerFlightJustSet = false;

void Campaign::ResetForTests() {
  // These repeat the initial values above, so a changed default must be changed in both places.
  Sunrise = 0;
  Sunset = 0;
  Date = kFirstDay;
  CurrentTime = 39600;
  UsePackageDat = 0;
  FlightOptions = 0;
  SkillLevel[0] = SkillLevel[1] = 2;
  NewPlayerFlight = PlayerFlightRecord{};
  SavedPlayerFlight = PlayerFlightRecord{};
  PlayerFlightJustSet = false;
  Record.fill(0);
  SetCurrentWeather(nullptr);
}
