#pragma once
// The campaign record, as far as the 3D world and the battlefield side of the campaign read it:
// the day's sunrise and sunset, the date and the time of day.

#include "core/types.h"

class Campaign {
 public:
  // Seconds of the day; set by the campaign for the day being flown.
  static SLong Sunrise;
  static SLong Sunset;
  // Seconds since 1 January 1901.
  static ULong Date;
  // The campaign's time of day in seconds.
  static SLong CurrentTime;
  // While set, the package loader reads "Package.dat" even when it is given another name.
  static UByte UsePackageDat;
  // The flight options of the game settings ("Flight Model", "Engine Management" ...), one bit
  // each as the flight model numbers them; all clear (novice, automatic) at start.
  static ULong FlightOptions;
  static bool FlightOption(int bit) { return bit >= 0 && bit < 32 && (FlightOptions >> bit) & 1u; }
  static void SetFlightOption(int bit, bool on) {
    if (bit < 0 || bit >= 32) return;
    FlightOptions = on ? FlightOptions | (1u << bit) : FlightOptions & ~(1u << bit);
  }

  // The skill levels of the RAF's and the Luftwaffe's pilots (0 the weakest); a level of 2
  // keeps the whole skill range of the battlefields.
  static SLong SkillLevel[2];

  // The flight the player flies: his squadron (or aircraft type below 64), his place in it
  // (-1: no place, no aircraft is his) and the package that holds it (-1: none, a quick
  // mission). SetPlayerFlight marks it as just set; a 3D load then keeps it as the saved
  // flight, which later loads (a reload, a replay) read while nothing new is set.
  struct PlayerFlightRecord {
    SLong squad = -1;
    SLong pos = -1;
    SLong package = -1;
  };
  static void SetPlayerFlight(const PlayerFlightRecord& flight) {
    NewPlayerFlight = flight;
    PlayerFlightJustSet = true;
  }
  // The saved flight, taken over from a flight just set.
  static const PlayerFlightRecord& PlayerFlight() {
    if (PlayerFlightJustSet) {
      SavedPlayerFlight = NewPlayerFlight;
      PlayerFlightJustSet = false;
    }
    return SavedPlayerFlight;
  }
  static PlayerFlightRecord NewPlayerFlight;
  static PlayerFlightRecord SavedPlayerFlight;
  static bool PlayerFlightJustSet;

  // The first day of the campaign, 10 July 1940, in seconds since 1 January 1901.
  static constexpr ULong kFirstDay = 1247184000u;
  // Days since 10 July 1940 (the first day is 0).
  static SLong Day() { return static_cast<SLong>((Date - kFirstDay) / 86400u); }

  // Back to the start-up values (tests).
  static void ResetForTests();
};
