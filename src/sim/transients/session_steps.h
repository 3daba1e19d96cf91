#pragma once
// Steps of a 3D session that belong to the transient items, the collisions and the player's
// flight model. Each does its part of the session's set-up or tear-down; until those parts
// exist there is nothing for them to do.

class AirStruc;
class ViewPoint;
class World;

// Forgets the trail holders of the previous session.
void ClearTrailHolders();
// Frees the transient items killed since the last frame (draw thread, under the lock).
void FlushDeadTransients();
// Clears the transient manager's alert count and the collision code's search-running flag.
void ClearAlertCount();
// Removes every item from the world (the instance's tear-down).
void ClearWorldItems(World& world);
// While paused, the flight model still moves the pilot's eye point.
void PausedEyePointStep(AirStruc& aircraft, ViewPoint* viewPoint);
