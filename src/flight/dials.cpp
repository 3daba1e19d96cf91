// Dial and lag registration and update.

#include "flight/dials.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/error_reporter.h"
#include "world/item_air_struc.h"

namespace {

// Turns values of game objects into needle positions in an animation block. Registration checks
// each field and stores it as an offset, so an update can be given another block or aircraft;
// other sources are kept as object pointers and must outlive their dials. UpdateDials first lets
// the dials write raw positions, then the lags read those same bytes as targets and overwrite them
// with slower ones. The dials, sources and lags sit in fixed tables of the ModelInstruments
// record, and updates check bounds again before touching memory.
int WidthBytes(int code) {
  switch (code) {
    case dials::WIDTH_8:
      return 1;
    case dials::WIDTH_16:
      return 2;
    case dials::WIDTH_32:
      return 4;
    default:
      return 0;
  }
}

// Byte distance from base to p, whatever the two are (never a pointer outside its object).
SQuad Distance(const void* base, const void* p) {
  // Subtracting integers is defined even when the two pointers belong to different objects. A
  // field in front of its base gives a negative distance, which Inside rejects.
  return static_cast<SQuad>(reinterpret_cast<std::uintptr_t>(p)) -
         static_cast<SQuad>(reinterpret_cast<std::uintptr_t>(base));
}

// A field of bytes at offset lies wholly inside a block of size.
bool Inside(SQuad offset, int bytes, SQuad size) {
  // The test for bytes above 0 also rejects the 0 that WidthBytes returns for an unknown width
  // code.
  return bytes > 0 && offset >= 0 && offset + bytes <= size;
}

// Always returns false, so that a caller can log and fail in one statement. Full dial and lag
// tables do not come through here and stay silent, while a full source table does.
bool Refuse() {
  _Error.AppendErrorText("%s\n", dials::OFFSET_WRONG);
  return false;
}

// The destination and source of a new dial (sets destOffset, sourceOffset, sourceKind and
// sourceIndex); false, with a warning, when either field is not wholly inside, or when a
// new source finds the table full.
bool PlaceDial(ModelInstruments& inst, InstrumentDial& d, DialBlock anim, const void* dest,
               int destBytes, DialSourceRef source, const void* field, int fieldBytes,
               const AirStruc* aircraft) {
  if (anim.data == nullptr || source.object == nullptr) return Refuse();
  const SQuad destOffset = Distance(anim.data, dest);
  const SQuad sourceOffset = Distance(source.object, field);
  SQuad sourceSize = static_cast<SQuad>(source.size);
  // The aircraft counts with its whole record, whatever size the caller passed, because SourceOf
  // uses the same size when reading.
  if (aircraft != nullptr && source.object == aircraft) sourceSize = sizeof(AirStruc);
  if (!Inside(destOffset, destBytes, static_cast<SQuad>(anim.size)) ||
      !Inside(sourceOffset, fieldBytes, sourceSize)) {
    return Refuse();
  }
  // Nothing in the instrument record has changed up to here, so a dial refused by the bounds check
  // leaves no unused source behind.
  d.destOffset = static_cast<SLong>(destOffset);
  d.sourceOffset = static_cast<SLong>(sourceOffset);
  if (aircraft != nullptr && source.object == aircraft) {
    d.sourceKind = InstrumentDial::SOURCE_AIRCRAFT;
    return true;
  }
  d.sourceKind = InstrumentDial::SOURCE_OBJECT;
  for (SLong i = 0; i < inst.DialSourceCount; ++i) {
    InstrumentSource& s = inst.DialSources[static_cast<size_t>(i)];
    if (s.object == source.object) {
      // Dials on one object share a source entry. The larger size wins, so that a later
      // registration with a smaller one cannot cut off fields already accepted.
      s.size = std::max(s.size, static_cast<SLong>(sourceSize));
      d.sourceIndex = i;
      return true;
    }
  }
  if (inst.DialSourceCount >= ModelInstruments::MAX_SOURCES) return Refuse();
  const SLong i = inst.DialSourceCount++;
  inst.DialSources[static_cast<size_t>(i)] = {source.object, static_cast<SLong>(sourceSize)};
  d.sourceIndex = i;
  return true;
}

// The dial's source bytes, or null when the source is missing or too small for them.
const UByte* SourceOf(const ModelInstruments& inst, const InstrumentDial& d, int bytes,
                      const AirStruc* aircraft) {
  const UByte* base = nullptr;
  SQuad size = 0;
  // The aircraft comes from the update call, not from registration. Without one, base stays null
  // and the dial is skipped, leaving its field as it was.
  if (d.sourceKind == InstrumentDial::SOURCE_AIRCRAFT) {
    base = reinterpret_cast<const UByte*>(aircraft);
    size = sizeof(AirStruc);
  } else if (d.sourceIndex >= 0 && d.sourceIndex < inst.DialSourceCount) {
    const InstrumentSource& s = inst.DialSources[static_cast<size_t>(d.sourceIndex)];
    base = static_cast<const UByte*>(s.object);
    size = s.size;
  }
  if (base == nullptr || !Inside(d.sourceOffset, bytes, size)) return nullptr;
  return base + d.sourceOffset;
}

// Checks the bounds again because the block given at update time need not be the one used at
// registration. Only the low bytes of v are kept, which is what makes a needle wrap after a full
// turn: 382 in a byte field becomes 126.
void Store(DialBlock anim, SLong offset, int bytes, SQuad v) {
  if (!Inside(offset, bytes, static_cast<SQuad>(anim.size))) return;
  UByte* p = anim.data + offset;
  for (int i = 0; i < bytes; ++i)
    p[i] = static_cast<UByte>((static_cast<UQuad>(v) >> (8 * i)) & 0xff);
}

SQuad Load(const UByte* p, int bytes, bool isSigned) {
  UQuad u = 0;
  for (int i = 0; i < bytes; ++i) u |= static_cast<UQuad>(p[i]) << (8 * i);
  // Copies the sign bit into the upper bytes, so a 16-bit 0xFFFE loads as -2. The test for fewer
  // than 8 bytes avoids a shift by 64, which is undefined.
  if (isSigned && bytes < 8 && (u >> (8 * bytes - 1)) & 1u) u |= ~UQuad{0} << (8 * bytes);
  return static_cast<SQuad>(u);
}

void UpdateDial(const ModelInstruments& inst, const InstrumentDial& d, DialBlock anim,
                const AirStruc* aircraft) {
  const int destBytes = d.DestWidth() == dials::WIDTH_8 ? 1 : 2;
  SQuad v = 0;
  if (d.IntegerSource()) {
    const int bytes = WidthBytes(d.SourceWidth());
    const UByte* src = SourceOf(inst, d, bytes, aircraft);
    if (src == nullptr || d.divisor <= 0) return;
    // A byte reads as unsigned, wider fields as signed.
    const SQuad value = Load(src, bytes, bytes > 1);
    // Values under the minimum count as the minimum, so v starts at 0 and cannot be negative.
    v = std::max<SQuad>(value, d.intMinimum) - d.intMinimum;
    const int shift = d.DestWidth() == dials::WIDTH_8 ? 8 : 15;
    // With minimum 0, range and divisor 1000 and a byte field, 500 gives 128000 / 1000 = 128.
    // Values of 1000 and more are held one below the full shift, 255999 / 1000 = 255, as 256 would
    // wrap to 0. The 64-bit type keeps the shift from overflowing.
    v = v < d.intRange ? v << shift : (SQuad{d.intRange} << shift) - 1;
    v /= d.divisor;
  } else {
    const UByte* src = SourceOf(inst, d, sizeof(float), aircraft);
    if (src == nullptr) return;
    float value = 0.0f;
    std::memcpy(&value, src, sizeof value);
    if (!std::isfinite(value)) value = d.minimum;
    // For a range of 0 to 300 and one turn in a byte, scale is 0.85, so 150 gives 127.5 and is
    // stored as 127. Negative turns make x negative; its low bytes then run backwards, -127 being
    // stored as 129.
    const float x = std::min(std::max(value, d.minimum) - d.minimum, d.range) * d.scale;
    // Many turns over the range may pass what an integer holds: the needle stays at its end.
    constexpr float LIMIT = 1.0e18f;
    v = std::isfinite(x) ? static_cast<SQuad>(std::clamp(x, -LIMIT, LIMIT)) : 0;
  }
  Store(anim, d.destOffset, destBytes, v);
}

// Moves the stored value towards the field's present content by at most one step and writes it
// back. The progress lives in lag.value as a float, so fractions of a step are not lost when the
// field takes the truncated number.
void UpdateLag(InstrumentLag& lag, DialBlock anim) {
  // Lag widths are true bit counts, 8, 16 or 32, unlike the dial codes 15 and 31, and must not be
  // mixed with them.
  const int bytes = lag.width / 8;
  if (!Inside(lag.destOffset, bytes, static_cast<SQuad>(anim.size))) return;
  const float target =
      static_cast<float>(Load(anim.data + lag.destOffset, bytes, lag.isSigned != 0));
  const float full = lag.width == 8 ? 255.0f : 65535.0f;
  // A stored value that is no number (a shift by one) starts again from the needle.
  if (!std::isfinite(lag.value)) lag.value = target;
  lag.previous = lag.value;
  const bool rising = target > lag.value;
  const float time = rising ? lag.rise : lag.fall;
  // With AddLagWord and a lag of 1, a rising needle moves 65535 / 100 = 655.35 per update and a
  // falling one 65535 / 200, about 327.7.
  const float step = time > 0.0f ? lag.rate * full / time : 0.0f;
  const float gap = std::fabs(target - lag.value);
  // A time of 0 or less means no lag at all. Landing on the target once the gap fits in one step
  // keeps the needle from swinging around it.
  if (time <= 0.0f || gap <= step) {
    lag.value = target;
  } else {
    lag.value += rising ? step : -step;
  }
  Store(anim, lag.destOffset, bytes, static_cast<SQuad>(lag.value));
}

}  // namespace

bool AddDial(ModelInstruments& inst, DialBlock anim, const void* dest, DialSourceRef source,
             const void* field, SLong minimum, SLong maximum, SLong divisor, int sourceWidth,
             int destWidth, const AirStruc* aircraft) {
  if (inst.DialCount >= ModelInstruments::MAX_DIALS) return false;
  // Subtracted in 64 bits because the difference of two 32-bit limits can overflow: -2000000000 to
  // 2000000000 gives 4000000000, which is then refused as too large for intRange.
  const SQuad range = SQuad{maximum} - minimum;
  const int sourceBytes = WidthBytes(sourceWidth);
  if (sourceBytes == 0 || (destWidth != dials::WIDTH_8 && destWidth != dials::WIDTH_16) ||
      range <= 0 || range > 0x7fffffff || divisor < 0) {
    return Refuse();
  }
  // The dial is built in a local and copied into the table last, so a refusal cannot leave a
  // half-filled entry behind.
  InstrumentDial d;
  if (!PlaceDial(inst, d, anim, dest, destWidth == dials::WIDTH_8 ? 1 : 2, source, field,
                 sourceBytes, aircraft)) {
    return false;
  }
  d.intMinimum = minimum;
  d.intRange = static_cast<SLong>(range);
  // A divisor smaller than the range gives several turns: range 1000 with divisor 250 makes four,
  // since a byte field wraps each time the value climbs by 250.
  d.divisor = divisor != 0 ? divisor : d.intRange;
  d.flags = static_cast<UWord>(InstrumentDial::INTEGER_SOURCE | sourceWidth |
                               (destWidth << InstrumentDial::DEST_WIDTH_SHIFT));
  inst.Dials[static_cast<size_t>(inst.DialCount++)] = d;
  return true;
}

bool AddDialWordToByte(ModelInstruments& inst, DialBlock anim, UByte* dest, DialSourceRef source,
                       const SWord* field, SLong minimum, SLong maximum, SLong divisor,
                       const AirStruc* aircraft) {
  return AddDial(inst, anim, dest, source, field, minimum, maximum, divisor, dials::WIDTH_16,
                 dials::WIDTH_8, aircraft);
}

bool AddDialFloat(ModelInstruments& inst, DialBlock anim, const void* dest, DialSourceRef source,
                  const float* field, float minimum, float maximum, float turns, int destWidth,
                  const AirStruc* aircraft) {
  if (inst.DialCount >= ModelInstruments::MAX_DIALS) return false;
  const float range = maximum - minimum;
  // Writing the test as !(range > 0) also refuses a range that is not a number, which a plain
  // range <= 0 would let through.
  if ((destWidth != dials::WIDTH_8 && destWidth != dials::WIDTH_16) || !(range > 0.0f) ||
      !std::isfinite(range) || !std::isfinite(turns)) {
    return Refuse();
  }
  const float full = destWidth == dials::WIDTH_8 ? 255.0f : 65535.0f;
  // Two turns over a range of 300 in a byte give 2 / 300 * 255 = 1.7 per unit; zero turns fall
  // back to one full scale, 0.85.
  const float scale = turns != 0.0f ? turns / range * full : full / range;
  // A scale past the floats (many turns over a tiny range) would give no needle position.
  if (!std::isfinite(scale)) return Refuse();
  InstrumentDial d;
  if (!PlaceDial(inst, d, anim, dest, destWidth == dials::WIDTH_8 ? 1 : 2, source, field,
                 sizeof(float), aircraft)) {
    return false;
  }
  d.scale = scale;
  d.minimum = minimum;
  d.range = range;
  d.flags = static_cast<UWord>(destWidth << InstrumentDial::DEST_WIDTH_SHIFT);
  inst.Dials[static_cast<size_t>(inst.DialCount++)] = d;
  return true;
}

bool AddDialFloatByte(ModelInstruments& inst, DialBlock anim, UByte* dest, DialSourceRef source,
                      const float* field, float minimum, float maximum, float turns,
                      const AirStruc* aircraft) {
  return AddDialFloat(inst, anim, dest, source, field, minimum, maximum, turns, dials::WIDTH_8,
                      aircraft);
}

bool AddDialFloatWord(ModelInstruments& inst, DialBlock anim, UByte* dest, DialSourceRef source,
                      const float* field, float minimum, float maximum, float turns,
                      const AirStruc* aircraft) {
  return AddDialFloat(inst, anim, dest, source, field, minimum, maximum, turns, dials::WIDTH_16,
                      aircraft);
}

// Takes an offset and a size instead of pointers, so it needs no block at hand. A rise or fall of
// 0 or less is accepted and makes UpdateLag jump straight to its target in that direction.
bool AddLag(ModelInstruments& inst, size_t animSize, SLong destOffset, float rise, float fall,
            float lag, bool isSigned, int width) {
  if (inst.LagCount >= ModelInstruments::MAX_LAGS) return false;
  if ((width != 8 && width != 16 && width != 32) ||
      !Inside(destOffset, width / 8, static_cast<SQuad>(animSize)) || !std::isfinite(rise) ||
      !std::isfinite(fall) || !std::isfinite(lag)) {
    return Refuse();
  }
  InstrumentLag& l = inst.Lags[static_cast<size_t>(inst.LagCount++)];
  l = InstrumentLag{};
  l.rate = lag;
  l.destOffset = destOffset;
  l.rise = rise;
  l.fall = fall;
  l.width = static_cast<UByte>(width);
  l.isSigned = isSigned ? 1 : 0;
  return true;
}

bool AddLagWord(ModelInstruments& inst, DialBlock anim, const UByte* dest, float lag) {
  // A missing block becomes offset -1, so it takes the same refusal as a field in front of the
  // block. The upper limit protects the cast to SLong.
  const SQuad offset = anim.data != nullptr ? Distance(anim.data, dest) : -1;
  if (offset < 0 || offset > 0x7fffffff) return Refuse();
  return AddLag(inst, anim.size, static_cast<SLong>(offset), 100.0f, 200.0f, lag, true, 16);
}

void UpdateDials(ModelInstruments& inst, DialBlock anim, const AirStruc* aircraft) {
  if (anim.data == nullptr) return;
  // The counts are clamped to the table sizes, so a wrong count in the record cannot index outside
  // the arrays.
  const SLong dialCount = std::clamp<SLong>(inst.DialCount, 0, ModelInstruments::MAX_DIALS);
  for (SLong i = 0; i < dialCount; ++i) {
    UpdateDial(inst, inst.Dials[static_cast<size_t>(i)], anim, aircraft);
  }
  const SLong lagCount = std::clamp<SLong>(inst.LagCount, 0, ModelInstruments::MAX_LAGS);
  for (SLong i = 0; i < lagCount; ++i) UpdateLag(inst.Lags[static_cast<size_t>(i)], anim);
}

// Changes only the stored values, not the fields; the next UpdateLag moves on from the shifted
// value. A shift that leaves no finite number is caught there too.
void ShiftLags(ModelInstruments& inst, float delta) {
  const SLong lagCount = std::clamp<SLong>(inst.LagCount, 0, ModelInstruments::MAX_LAGS);
  for (SLong i = 0; i < lagCount; ++i) inst.Lags[static_cast<size_t>(i)].value += delta;
}
