#pragma once
// The player-pilot object: which aircraft the player controls and how (controlmode 0 by its
// movecode, 1 by hand, 2 dying, 3 a reassignment request, 4 to 8 accelerated flight), and the
// per-tick step that moves that aircraft. Flying by hand reads the key commands and the
// control axes into the aircraft's control words and the flight model's deflections
// (player_controls.cpp) and steps the flight model.
//
// Everything here runs on the move-cycle thread inside the world tick; the key state and the
// axes it reads are written by the input polling on the draw thread (both atomic).

#include <array>

#include "core/types.h"

class AirStruc;
class World;

// The control modes.
enum ControlMode : UByte {
  CONTROL_BY_MOVECODE = 0,
  CONTROL_BY_HAND = 1,
  CONTROL_DYING = 2,
  CONTROL_REASSIGN = 3,
  CONTROL_ACCELERATED = 4,  // 4 to 8
  CONTROL_ACCELERATED_LAST = 8,
};

class ManualPilot {
 public:
  // The surfaces, in the order of the per-surface state below.
  enum Surface { AILERON, ELEVATOR, RUDDER, SURFACES };

  // Starts with no aircraft, mode 0 and the controls' state clear.
  ManualPilot() = default;

  // The move cycle's and the overlay's mode request: mode 2 sticks (every later request is
  // ignored); otherwise the slow-down and reached bits of the controlled aircraft's formation
  // word clear, and mode 3 toggles between the movecode and hand flying (Assign) while any
  // other mode goes to SetControlMode.
  void SetMode(SLong mode);
  // When the mode changes: the model's Controlled flag, the mode, the aircraft's controls and
  // forces zeroed, its manoeuvre, countdown and reached bits cleared.
  void SetControlMode(AirStruc* aircraft, SLong mode);
  // Gives the player the aircraft, flown by hand for a non-zero flag, else by its movecode;
  // nothing when he has it already in that mode.
  void Assign(AirStruc* aircraft, SLong flag);
  // The aircraft's model started again, its manoeuvre and countdown cleared.
  void Rebind(AirStruc* aircraft);
  // The manoeuvre state and the pilot's engine state cleared; the model started again (as the
  // player's own when the aircraft is ControlledAC2).
  void InitAircraftModel(AirStruc* aircraft);
  // The control words, the model's force sums and engines zeroed, the model reloaded from
  // the item.
  void ZeroControls(AirStruc& aircraft);
  // One flight-model step of the aircraft on the ground under it, with its engine speeds.
  void StepModel(AirStruc& aircraft);
  // The world tick's step of the controlled aircraft (nothing without one).
  void MovePlayer();

  // Keys and axes into the control words, throttle and propeller (player_controls.cpp).
  void ReadControls(AirStruc& aircraft);
  // The engine, fuel, magneto, primer and starter keys (manual engine management).
  void EngineControls(AirStruc& aircraft);
  // Brakes, emergency gear, trims and the engine and fuel-gauge selectors.
  void TrimControls(AirStruc& aircraft);

  void SetWorld(World* w) { world = w; }

  AirStruc* ControlledAC2 = nullptr;
  UByte controlmode = CONTROL_BY_MOVECODE;
  World* world = nullptr;
  // The ground under the lowest contact point of the aircraft last stepped, plus 2.
  SLong contactGroundLevel = 0;
  // Per engine: its starter key was held last frame (a new hold begins the engine start);
  // the model's restart clears them.
  std::array<SLong, 2> starterHeld{};
  // 0 while an axis drove a surface this frame, else 1.
  UWord analogueActive = 1;
  // Per surface: 1 unless an axis drove it this frame.
  std::array<UWord, SURFACES> noAnalogue{1, 1, 1};
  // Per surface and direction (decreasing, increasing): a key has been moving the surface,
  // which recentres when the key is let go.
  std::array<std::array<UWord, 2>, SURFACES> keyRamp{};
  // The last value an axis wrote to each surface.
  std::array<float, SURFACES> lastAxis{};
};

extern ManualPilot Manual_Pilot;

// The landing state of the player's aircraft; 6 once it has hit the ground.
extern SLong PlayerLandingState;

// The per-frame control step of the player's aircraft: ReadControls, the deflections through
// the dead-zone curve, the per-type trims and boosts, the loss of deflection at speed, the
// trims, the damage overrides and the engine levers.
void GetKeyCommon(AirStruc& aircraft);
// The throttle keys: steps of 10 and 1, and (unless a menu is open or the modeller mode is
// on) the presets 0 to 100 %, 100 % with emergency power.
void ThrottleFromKeys(AirStruc& aircraft);
// The pilot's contact ground level for the aircraft at its attitude (+2), then one step of
// the aircraft's flight model.
void ResetModelToGround(ManualPilot& pilot, AirStruc& aircraft);
// The aircraft's engine-speed words from the model's two engines (rounded); stepped by the
// throttle instead while the view runs accelerated or without a model.
void CopyEngineSpeeds(AirStruc& aircraft);
// The engine sound of the player's aircraft while its movecode flies it.
void AiFlownEngineSound(AirStruc& aircraft);

namespace manual_pilot {
void ResetForTests();
}  // namespace manual_pilot
