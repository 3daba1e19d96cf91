#pragma once
// The digest of the world: a stable 64-bit hash per part of the state (items and positions,
// movecodes, the shared random generator, the clock, the aircraft's damage bytes, flight models
// and combat state with the AI's own state), so that two
// runs of one mission can be compared tick by tick and a divergence found at the tick and the
// part where it starts. Later subsystems register parts of their own under their own names.
//
// Each part hashes fields one by one in a fixed order (the UID table's order, the mobile lists'
// order), as little-endian integers of explicit width: never pointers, padding or the order of
// an unordered container.

#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

class Inst3d;
class World;

namespace world_digest {

// FNV-1a over 64 bits.
class Hasher {
 public:
  void Byte(UByte b) {
    hash_ ^= b;
    hash_ *= 0x100000001B3ull;
  }
  void U16(uint16_t v) {
    Byte(static_cast<UByte>(v));
    Byte(static_cast<UByte>(v >> 8));
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 0xCBF29CE484222325ull;
};

// What the parts are taken from.
struct Subject {
  const World* world = nullptr;
  const Inst3d* instance = nullptr;
};

using PartFn = void (*)(const Subject& subject, Hasher& hash);

constexpr int kMaxParts = 16;

// Adds a part, or replaces the function of the part of that name; false when the table is
// full. Parts are hashed in the order they were first registered.
bool RegisterPart(const char* name, PartFn fn);

struct PartDigest {
  std::string name;
  uint64_t hash = 0;
};

// Every part's hash, in order.
std::vector<PartDigest> DigestParts(const Subject& subject);
// One hash over every part (its name and hash, in order).
uint64_t Combine(const std::vector<PartDigest>& parts);

// The parts: items, movecodes, random, clock, damage, flight, ai.
void ResetForTests();

}  // namespace world_digest
