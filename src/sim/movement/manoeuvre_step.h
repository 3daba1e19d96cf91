#pragma once
// The step of an aircraft's manoeuvre, which the movecode handlers count through: bits 0-4 of
// ai.ManStep; and the manoeuvre's own bits (bits 0-6 of ai.manoeuvre).

#include "core/types.h"
#include "world/item_air_struc.h"

namespace manoeuvre_step {

inline constexpr UByte kStepBits = 0x1f;
inline constexpr UByte kManoeuvreBits = 0x7f;

inline UByte Step(const AirStruc& aircraft) {
  return aircraft.ai.ManStep & kStepBits;
}
inline void SetStep(AirStruc& aircraft, UByte step) {
  aircraft.ai.ManStep = static_cast<UByte>((aircraft.ai.ManStep & ~kStepBits) | (step & kStepBits));
}

}  // namespace manoeuvre_step
