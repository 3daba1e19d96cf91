#pragma once
// Calls from the simulated world (world, flight) into the simulation host: the 3D session, its
// movecodes and transients. sim/ lies above the world and flight, so it installs these at
// start-up (app/wiring.cpp); until then each call does the safe nothing its default says. Tests
// install fakes and put the defaults back with world_hooks::ResetForTests().

#include "core/types.h"

class AirStruc;

struct SimHooks {
  // True for the player's seen or ghost aircraft; no aircraft is the player's without a session.
  bool (*isPlayerAircraft)(const AirStruc& aircraft) = [](const AirStruc&) { return false; };
  // AirStruc::UseFuel: the fuel burnt by a step taken evenly from the selected tanks that
  // hold fuel; the tanks stay full until the movement code installs it.
  void (*useFuel)(AirStruc& aircraft, double burnt) = [](AirStruc&, double) {};

  // Model services.
  // Manual_Pilot.controlmode becomes the mode (the stand-still rule gives the aircraft up
  // with 2).
  void (*setPilotControlMode)(SLong mode) = [](SLong) {};
  // ---- Instruments ----
  // Manual_Pilot.controlmode: how the player's aircraft is flown (0 by its movecode, 1 by
  // hand, ...); 0, the pilot object's starting value, without a session.
  SLong (*controlMode)() = [] { return SLong{0}; };
  // ---- Ground contact ----
  // AirStruc::SetDeathMovecode: the flight model's ground contact crashed the aircraft (the
  // crash kind is the death movecode); nothing until the movement code installs it.
  void (*crashAircraft)(AirStruc& aircraft, SLong kind) = [](AirStruc&, SLong) {};
};

void SetSimHooks(const SimHooks& hooks);
const SimHooks& GetSimHooks();
