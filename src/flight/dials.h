#pragma once
// Dials and lags: the cockpit's needles. A dial maps one value of a source (an object the
// instrument record lists, or the aircraft record the dials are updated for) into one byte or
// 16-bit field of an animation block; a lag then lets the field follow at a limited speed.
// Registration bounds every field: a dial or lag whose destination would not lie wholly inside
// the animation block, whose value would not lie wholly inside its source, or whose range is
// not above 0 is refused with a warning in the error log.

#include <cstddef>

#include "core/types.h"
#include "world/flight_model_record.h"

class AirStruc;

namespace dials {

// Width codes of the dial flags: a byte, a 16-bit and a 32-bit field.
constexpr int WIDTH_8 = 8;
constexpr int WIDTH_16 = 15;
constexpr int WIDTH_32 = 31;

// The warning of a refused dial or lag.
inline constexpr const char* OFFSET_WRONG = ".\\MODINT:Dial Offset Wrong!";

}  // namespace dials

// An animation block: its bytes and their count.
struct DialBlock {
  UByte* data = nullptr;
  size_t size = 0;
};

// A source of dial values: an object and its size. A source that is the aircraft given at
// registration is read from the aircraft the dials are updated for.
struct DialSourceRef {
  const void* object = nullptr;
  size_t size = 0;
};

// Adds an integer dial; the value (source width 8 unsigned, 15 or 31 signed) above minimum is
// shifted into the destination's width (8 or 15) over the range maximum - minimum and divided
// by the divisor (the range when 0). False when refused: 48 dials exist (silently), or an
// offset, width, range or divisor is wrong (a warning).
bool AddDial(ModelInstruments& inst, DialBlock anim, const void* dest, DialSourceRef source,
             const void* field, SLong minimum, SLong maximum, SLong divisor, int sourceWidth,
             int destWidth, const AirStruc* aircraft = nullptr);
// A 16-bit source into a byte.
bool AddDialWordToByte(ModelInstruments& inst, DialBlock anim, UByte* dest, DialSourceRef source,
                       const SWord* field, SLong minimum, SLong maximum, SLong divisor = 0,
                       const AirStruc* aircraft = nullptr);

// Adds a float dial over minimum..maximum: turns gives the turns of the needle over the range
// (0: the field's full scale once). False when refused, as AddDial.
bool AddDialFloat(ModelInstruments& inst, DialBlock anim, const void* dest, DialSourceRef source,
                  const float* field, float minimum, float maximum, float turns, int destWidth,
                  const AirStruc* aircraft = nullptr);
bool AddDialFloatByte(ModelInstruments& inst, DialBlock anim, UByte* dest, DialSourceRef source,
                      const float* field, float minimum, float maximum, float turns,
                      const AirStruc* aircraft = nullptr);
bool AddDialFloatWord(ModelInstruments& inst, DialBlock anim, UByte* dest, DialSourceRef source,
                      const float* field, float minimum, float maximum, float turns,
                      const AirStruc* aircraft = nullptr);

// Adds a lag on the field at destOffset of an animation block of animSize bytes: width 8, 16
// or 32 bits, signed or not; rate lag full scales per rise (rising) or fall (falling) updates.
// False when 48 lags exist (silently) or the field or width is wrong (a warning).
bool AddLag(ModelInstruments& inst, size_t animSize, SLong destOffset, float rise, float fall,
            float lag, bool isSigned, int width);
// A signed 16-bit field, rise 100, fall 200.
bool AddLagWord(ModelInstruments& inst, DialBlock anim, const UByte* dest, float lag);

// Every dial writes its field, then every lag moves its field; aircraft is what dials of the
// aircraft record read (skipped without one). Fields outside the block are not written.
void UpdateDials(ModelInstruments& inst, DialBlock anim, const AirStruc* aircraft);
// Adds delta to every lag's value.
void ShiftLags(ModelInstruments& inst, float delta);
