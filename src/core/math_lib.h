#pragma once
// The maths singleton: angle tables, trigonometry, arc tangents, distances, the campaign
// calendar, the Q15 rotation matrices and the shared random-number generator.
//
// Angles are passed as 32-bit integers of which only the low 16 bits count. Everything but the
// random generator is free of side effects and may be called from any thread.

#include <atomic>
#include <cstddef>

#include "core/angles.h"
#include "core/fixed_point.h"
#include "core/types.h"

class MathLib {
 public:
  static constexpr int RND_TABLE_SIZE = 55;
  // 55 table entries then the read and the write index, little-endian 16-bit each.
  static constexpr std::size_t RND_STATE_BYTES = 114;

  // Random generator state. The multiplayer and replay state exchange reads and writes these
  // directly; the draw counter is the first field.
  UWord drawCount;   // draws since the last reset; only draws 1..63 of a period advance the table
  UWord readIndex;   // 0..54, the older summand
  UWord writeIndex;  // 0..54, the entry the next advancing draw overwrites

  // The program starts from this table every time; there is no seeding.
  static constexpr UWord INITIAL_RND_TABLE[RND_TABLE_SIZE] = {
      899,   456,   143,   65000, 7543,  19837, 34509, 34,    23056, 4582,  19003,
      37032, 18954, 274,   4873,  59341, 40087, 39024, 2984,  19823, 30182, 39261,
      21998, 453,   58191, 53195, 1984,  24219, 23652, 49735, 27428, 19824, 35674,
      58778, 21127, 45420, 56109, 46663, 9415,  45778, 12944, 24972, 23459, 43876,
      1435,  27684, 17698, 55536, 32475, 9577,  59072, 5701,  11770, 19560, 13950};
  static constexpr UWord INITIAL_READ_INDEX = 23;
  static constexpr UWord INITIAL_WRITE_INDEX = 54;

  // constexpr so that the global is constant-initialised, ready before any static constructor.
  constexpr MathLib()
      : drawCount(0), readIndex(INITIAL_READ_INDEX), writeIndex(INITIAL_WRITE_INDEX), rndTable{} {
    for (int i = 0; i < RND_TABLE_SIZE; ++i) rndTable[i] = INITIAL_RND_TABLE[i];
  }
  MathLib(const MathLib&) = delete;
  MathLib& operator=(const MathLib&) = delete;

  // Back to the state the program starts from (initial table, indices 23 and 54, counter 0).
  void ResetForTests();

  // ---- Shared random-number generator ----
  // One draw, 0..65535. Serialised across threads.
  UWord Rnd();
  // A draw scaled to 0..range-1 (0 for a range of 0).
  SLong rnd(SLong range) { return MulShift(Rnd(), range, 16); }
  // Tops the period up to 64 draws (when at most 64 were made) and starts the next period, so
  // every machine advances the table by exactly 63 steps a frame.
  void SyncRandomDraws();
  // Table entry i (0..54); 0 for an index outside the table.
  UWord GetRndStateEntry(int i) const;
  // Writes table entry i (0..54); an index outside the table is ignored.
  void SetRndState(int i, UWord v);
  // The state record: the table and both indices. The draw counter is left to the caller,
  // which resets it whenever it writes or applies a record.
  void StoreRndState(UByte (&out)[RND_STATE_BYTES]) const;
  // Applies a state record; false (and nothing changed) when an index lies outside 0..54.
  bool LoadRndState(const UByte (&in)[RND_STATE_BYTES]);

  // ---- Trigonometry ----
  // Q15 sine and cosine straight from the table, no interpolation.
  void SinCosLookup(SLong a, SWord& sin, SWord& cos) const;
  // Q15 sine and cosine with first-order interpolation on the low 6 bits.
  void SinCosQ15(SLong a, SWord& sin, SWord& cos) const;
  // The same interpolation in double precision.
  void SinCos(SLong a, double& sin, double& cos) const;
  // Sine, cosine and tangent of a * pi / 32768 (from the functions below).
  void SinCosF(SLong a, double& sin, double& cos) const;
  void TanF(SLong a, double& tan) const;
  // Angle of the vector (x, y) from the x axis toward the y axis, from the arctangent table.
  void ArcTan2(Angles& out, SLong y, SLong x) const;
  Angles ArcTan2(SLong y, SLong x) const {
    Angles a;
    ArcTan2(a, y, x);
    return a;
  }
  // The same through the float-accurate arc tangent below.
  void ArcTan2Float(Angles& out, SLong y, SLong x) const;
  Angles ArcTan2Float(SLong y, SLong x) const {
    Angles a;
    ArcTan2Float(a, y, x);
    return a;
  }
  // ---- Float-accurate functions of radians (math_lib_float.cpp) ----
  // Built from + - * / and sqrt only, so the same arguments give the same bits on every
  // machine and library version; world-step code uses these, never the C library's. Results
  // are within two units of the last place of a double (tangent four) for every finite
  // argument, huge ones included; infinities and NaN give NaN as the library does.
  static double Sine(double x);
  static double Cosine(double x);
  static void SineCosine(double x, double& sin, double& cos);
  static double Tangent(double x);
  // -pi/2..pi/2.
  static double ArcTangent(double x);
  // -pi..pi, with the C library's answers for zeros and infinities (atan2(0, 0) is 0).
  static double ArcTangent2(double y, double x);
  static double Exponential(double x);
  // Natural logarithm; -infinity for 0, NaN below 0.
  static double Logarithm(double x);
  // base to the power; an integral exponent takes a negative base, a fractional one gives NaN.
  // Float-accurate: a few units of a float's last place.
  static double Power(double base, double exponent);
  static float PowF(float base, float exponent);

  // Q15 height of a unit circle at distance i / 256 from its centre (i = 0..256); 0 outside.
  SWord CircleQ15(SLong i) const;

  // ---- Distances and directions ----
  // sqrt(x^2 + y^2 + z^2) rounded to the nearest integer (saturating at 0x7FFFFFFF).
  SLong Distance3D(SLong x, SLong y, SLong z) const;
  // Approximate length of a vector of unsigned 16-bit components, no square root.
  UWord Length2DQ15(UWord a, UWord b) const;
  // Approximate length of a vector of signed 32-bit components, slightly short of the truth
  // (saturating at 0x7FFFFFFF).
  SLong Distance2D(SLong x, SLong z) const;
  // Exact range with the heading (angle of (dx, dz)) and pitch (angle of (dy, horizontal)).
  void RangeHdgPitch(SLong dx, SLong dy, SLong dz, SLong& range, Angles& hdg, Angles& pitch) const;
  // The same by table arithmetic only.
  void RangeHdgPitchFast(SLong dx, SLong dy, SLong dz, SLong& range, Angles& hdg,
                         Angles& pitch) const;
  void RangeHdg2D(SLong x1, SLong z1, SLong x2, SLong z2, SLong& range, Angles& hdg) const;

  // ---- Calendar (campaign time counts seconds from 1 January 1901) ----
  // Day of the month 1..31, month index 0..11, years since 1901.
  void DateFromSeconds(ULong secs, SLong& day, SLong& month, SLong& year) const;
  // n counts days from 1 (1 January 1901). Returns years since 1901; yearStart is the
  // zero-based day number of that year's 1 January.
  SLong YearFromDay(SLong n, SLong& yearStart, bool& leap) const;
  // d is the one-based day of the year. Returns the month index; monthStart is the number of
  // days before that month. Days beyond the year's end stay in December.
  SLong MonthFromDayOfYear(SLong d, SLong& monthStart, bool leap) const;
  void HoursMinutes(ULong secs, SLong& hours, SLong& minutes) const;

  // ---- Q15 rotation matrices (nine values, row-major; vectors are columns) ----
  void RotationMatrixQ15(SLong h, SLong p, SLong r, SWord M[9]) const;
  void ReverseRotationMatrixQ15(SLong h, SLong p, SLong r, SWord M[9]) const;
  void TransposedRotationMatrixQ15(SLong h, SLong p, SLong r, SWord M[9]) const;
  void RotXMatrixQ15(SLong a, SWord M[9]) const;
  void RotYMatrixQ15(SLong a, SWord M[9]) const;
  // In place, rounded products.
  void MulMatrixVectorQ15(const SWord M[9], SLong& x, SLong& y, SLong& z) const;
  // A becomes B x A, truncating.
  void MulMatrixQ15(SWord A[9], const SWord B[9]) const;
  // In place, block floating point: the rotated vector is result * 2^e / 65536, e returned.
  int RotateVectorQ15(const SWord M[9], SLong& x, SLong& y, SLong& z) const;
  // Combines the attitude (h, p, r) with (h2, p2, r2) and writes the result into h, p, r.
  void ComposeHdgPitchRoll(SLong h2, SLong p2, SLong r2, SLong& h, SLong& p, SLong& r) const;

 private:
  UWord RndLocked();

  UWord rndTable[RND_TABLE_SIZE + 1];  // entry 55 is always 0, read only by the non-advancing pick
  mutable std::atomic_flag rndLock;
};

extern MathLib Math_Lib;

namespace math_lib {
// Float to int, truncating toward zero and saturating at the int range; NaN gives 0.
SLong SaturateToLong(double v);
}  // namespace math_lib

// The shared generator, as the game calls it.
inline UWord Rnd() {
  return Math_Lib.Rnd();
}
inline SLong rnd(SLong range) {
  return Math_Lib.rnd(range);
}
