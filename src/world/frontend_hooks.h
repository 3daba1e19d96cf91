#pragma once
// Calls from the simulated world (world, flight, sim, ai) into the front-end screens. frontend/
// lies above the world, so it installs these at start-up (app/wiring.cpp); until then each call
// does the safe nothing its default says. Tests install fakes and put the defaults back with
// world_hooks::ResetForTests().

#include <cstddef>

#include "core/types.h"

struct FrontendHooks {
  // GetGameMode: 0 main menu, 1 quick shots, 2 quick mission, 3 multiplayer, 4 campaign as
  // pilot, 5 campaign as commander.
  SLong (*gameMode)() = [] { return SLong{0}; };
  // The record of the quick mission being set up (1134 bytes), null when none.
  const UByte* (*currentQuickMission)() = []() -> const UByte* { return nullptr; };
  // IsRowSelectable of a quick-mission selection entry (its 16 bytes).
  bool (*isRowSelectable)(const UByte* entry) = [](const UByte*) { return false; };
  // FlightSizeOf and SquadronMaxAircraft of a squadron number or aircraft type.
  SLong (*flightSizeOf)(SLong squadOrType) = [](SLong) { return SLong{0}; };
  SLong (*squadronMaxAircraft)(SLong squadOrType) = [](SLong squad) { return squad; };

  // The AI's calls.
  // The single mission chosen in the front end: its number and variant; false when none.
  bool (*singleMission)(SLong& mission, SLong& variant) = [](SLong&, SLong&) { return false; };

  // The session's failures: a text of the string table (906, 910, 911, 915) in the front end's
  // message box. Nothing shown until the front end exists.
  void (*showMessageText)(SLong text) = [](SLong) {};
  // The slot panel's table changed (a slot request answered).
  void (*slotTableChanged)() = [] {};
  // A chat line for the lobby panels' chat list (the sender's name and the text).
  void (*chatLine)(const char* name, const char* text) = [](const char*, const char*) {};
  // The slot table (1134 bytes) that the host's state transfer moves as bytes: copied out, or
  // stored whole. False (and nothing stored) when the front end has none or the size differs.
  bool (*copySlotTable)(UByte* out, size_t size) = [](UByte*, size_t) { return false; };
  bool (*storeSlotTable)(const UByte* data, size_t size) = [](const UByte*, size_t) {
    return false;
  };
};

// Game modes 4 and 5.
inline bool IsCampaignMode(SLong mode) {
  return mode == 4 || mode == 5;
}

// Game mode 4.
inline bool IsPilotCampaign(SLong mode) {
  return mode == 4;
}

void SetFrontendHooks(const FrontendHooks& hooks);
const FrontendHooks& GetFrontendHooks();
