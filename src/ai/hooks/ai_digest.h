#pragma once
// The AI's own state for the world digest's "ai" part, hashed after each aircraft's combat
// state: the known-aircraft table, the visibility sweep's counters and lists with the timed
// delays of the AI global, and the anti-aircraft rings of the current live list.

namespace world_digest {
class Hasher;
}

namespace ai {

// In this order:
// - the known-aircraft table: entry 0 to 127, each its aircraft's UID or 0;
// - the AI global: ACArrayInd, MemberListInd, CollisionCountdown; MemberList (UIDs) and
//   MemberDist (bit patterns); NearPlayerList and CollisionCheckList (UIDs); TestGunsDelay,
//   QuitPromptDelay, QuitPromptTime;
// - whether a live list is current; then its live ring (block count, slot position, and from
//   slot 0 of the current block every slot: the gun's UID or 0 and, for a gun, its launcher
//   records byte for byte) and its sleep list (block count, slot position, each slot's UID).
void HashAiState(world_digest::Hasher& hash);

}  // namespace ai
