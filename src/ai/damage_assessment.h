#pragma once
// The AI's judgement of a fighter's damage: whether it has passed the limits its type can fight
// on (the wings, the engines, the tail, the nose, the canopy and the sum of all damage).

class AirStruc;

namespace ai_damage {

// FighterDamaged: the aircraft layout (animation type 1) is judged on its fifteen damage bytes,
// any other on the seven of the short layout. The player's ghost aircraft is judged on the
// bytes of the seen aircraft. False for null or an aircraft without animation data.
bool FighterDamaged(AirStruc* aircraft);

}  // namespace ai_damage
