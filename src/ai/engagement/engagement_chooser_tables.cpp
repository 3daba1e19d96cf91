// The engagement chooser's tables.

#include "ai/engagement/engagement_chooser.h"

#include "world/manoeuvre.h"

namespace ai::chooser {

namespace {

constexpr Outcome F(UByte m) {
  return {Pick::Fixed, m, m, m};
}
// high ? a : (fast ? b : c)
constexpr Outcome H(UByte a, UByte b, UByte c) {
  return {Pick::HighFirst, a, b, c};
}
// fast ? a : (high ? b : c)
constexpr Outcome S(UByte a, UByte b, UByte c) {
  return {Pick::FastFirst, a, b, c};
}

// Membership counts, not order: an aircraft already flying 50 gets 50 back, whereas 27 is absent
// and is drawn anew.
constexpr UByte kKept[] = {3,  10, 17, 18, 20, 21, 23, 28, 29, 30, 31, 34, 35, 41, 42, 44,
                           45, 46, 47, 48, 49, 50, 51, 52, 53, 58, 63, 64, 66, 68, 76, 79};

// Order matters because the last matching row wins: skill 100 first gets 1311, then the third row
// raises it to 3276, while skill 60 stays at 1311.
constexpr SpinThresholdRow kSpin[] = {
    {45, 255, 1311},
    {0, 44, 4915},
    {91, 164, 3276},
    {181, 255, 1311},
};

constexpr OutcomeRow kNoviceAgainstFighter{5, {F(50), F(45), F(53), F(47), F(27)}};

// Four draws reach indices 0 to 3; draw 1 gives 58 when fast, otherwise 48 when high and 50 when
// low.
constexpr OutcomeRow kAgainstBomber{4, {F(50), S(58, 48, 50), S(49, 42, 50), F(47), F(50)}};

constexpr ChooserTable kLowSkill{
    true,
    {5, {F(18), F(51), F(52), F(44), F(68)}},
    {4, {F(18), F(52), F(46), F(45), F(50)}},
    {5, {F(44), F(46), F(51), F(52), F(58)}},
};

// Height beats speed in the H outcomes: good draw 0 gives 20 when high even if fast, 49 when low
// and fast, 50 when low and slow.
constexpr ChooserTable kTurning{
    true,
    {5, {H(20, 49, 50), F(47), F(44), H(34, 58, 45), F(50)}},
    {4, {S(17, 34, 44), H(42, 58, 45), F(44), F(45), F(50)}},
    {5, {H(48, 49, 44), S(49, 34, 50), F(50), F(52), S(58, 48, 45)}},
};

constexpr ChooserTable kDiveClimb{
    true,
    {4, {F(45), S(58, 64, 45), F(47), H(34, 49, 44), F(50)}},
    {5, {S(17, 48, 50), H(42, 58, 44), F(44), F(45), H(48, 49, 50)}},
    {5, {H(48, 49, 50), S(49, 48, 45), F(50), F(52), H(64, 58, 44)}},
};

// With false here the chooser skips the spin test, and each row picks from its first three
// outcomes.
constexpr ChooserTable kOther{
    false,
    {3, {F(45), H(64, 58, 44), H(34, 49, 50), F(50), F(50)}},
    {3, {H(48, 58, 50), H(34, 49, 44), F(47), F(50), F(50)}},
    {3, {F(52), F(50), H(42, 58, 50), F(50), F(50)}},
};

}  // namespace

std::span<const UByte> KeptManoeuvres() {
  return kKept;
}
std::span<const SpinThresholdRow> SpinThresholds() {
  return kSpin;
}
const OutcomeRow& NoviceAgainstFighter() {
  return kNoviceAgainstFighter;
}
const OutcomeRow& AgainstBomber() {
  return kAgainstBomber;
}
const ChooserTable& LowSkill() {
  return kLowSkill;
}
const ChooserTable& Turning() {
  return kTurning;
}
const ChooserTable& DiveClimb() {
  return kDiveClimb;
}
const ChooserTable& Other() {
  return kOther;
}

}  // namespace ai::chooser
