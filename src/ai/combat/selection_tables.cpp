/*
 * Turns the situation of an aircraft into one manoeuvre by tables of chances. The choices that
 * take an aspect answer 0 and 1 apart from the rest, for which they roll within lists; the defence
 * choices go down a ladder of speed shares, with skill and height deciding which list is rolled.
 * They return the manoeuvre and leave assigning it to the caller, and MANOEUVRE_SELECT stands for
 * no choice made. The rolls go through Pick, so adding, dropping or moving one shifts the shared
 * random sequence.
 */
#include "ai/combat/selection_tables.h"

#include <initializer_list>
#include <utility>

#include "core/debug_trace.h"
#include "core/tlx_values.h"
#include "world/vehicle_types.h"

namespace ai::selection {

namespace {

using M = MANOEUVRE;

// ZOOM when fast, CLIMBTURN when slow: the way out of a fight too low or from below.
M ClimbAway(const AirStruc& ac) {
  return Fast(ac) ? MANOEUVRE_ZOOM : MANOEUVRE_CLIMBTURN;
}

M InterceptLowOrHigh(const AirStruc& ac, const item& target) {
  return ac.World.Y >= target.World.Y ? MANOEUVRE_INTERCEPTLOW : MANOEUVRE_INTERCEPTHIGH;
}

// fast: f; slow and high (above 5000 ft): h; slow and low: l.
M ByEnergy(const AirStruc& ac, M f, M h, M l) {
  if (Fast(ac)) return f;
  return ac.World.Y > k5000ft ? h : l;
}

bool TooLowOrBelow(const AirStruc& ac, const item& target) {
  // World.Y is used as it is, without regard to the terrain. An aircraft at 1000 ft with its
  // target at 3500 ft counts as below, the gap being 2500 ft.
  return ac.World.Y < k500ft || target.World.Y - ac.World.Y > k2000ft;
}

}  // namespace

M NoviceChoice(AirStruc& ac, const item& target, SLong aspect, float d2) {
  if (aspect == 0 || aspect == 1) {
    if (d2 < k500m) return MANOEUVRE_BARRELROLLATTACK;
    if (d2 >= k2000m) return MANOEUVRE_TURNTOHDGANDPITCH;
    return InterceptLowOrHigh(ac, target);
  }
  // Both picks below index this list, so its length must stay 8 and the 16 must stay twice that.
  static constexpr M kEven[8] = {MANOEUVRE_STRAIGHTANDLEVEL, MANOEUVRE_MOVEAWAY,
                                 MANOEUVRE_LAZYTURN,         MANOEUVRE_HIGBARRELROLL,
                                 MANOEUVRE_CLIMBTURN,        MANOEUVRE_JINK,
                                 MANOEUVRE_DIVEFORHOME,      MANOEUVRE_PANICTURN};
  const SLong k = Pick(16);
  // Even numbers, half of the rolls, ignore speed and height: 6 gives entry 3. Odd ones go on to
  // the tests, and a slow aircraft at or below 5000 ft rolls the same list afresh.
  if (k % 2 == 0) return kEven[k / 2];
  if (Fast(ac)) return Pick(2) == 0 ? MANOEUVRE_ZOOM : MANOEUVRE_MILDSCISSORS;
  if (ac.World.Y <= k5000ft) return kEven[Pick(8)];
  static constexpr M kHigh[3] = {MANOEUVRE_BREAKLOW, MANOEUVRE_DIVEFORHOME, MANOEUVRE_REVERSETURN};
  return kHigh[Pick(3)];
}

M NoviceAiChoice(AirStruc& ac, const item& target, SLong aspect, float d2, Draw draw) {
  // The cap is stored in the aircraft, so a pilot of 80 goes into later selections with 45 as
  // well. draw was made before it and is not redone.
  if (TLX_Values.Novice_AI && ac.ai.combatskill > 45) ac.ai.combatskill = 45;
  if (TooLowOrBelow(ac, target)) return ClimbAway(ac);
  if (aspect == 0 || aspect == 1) {
    return d2 > k1250m ? MANOEUVRE_TURNTOHDGANDPITCH : InterceptLowOrHigh(ac, target);
  }
  // The caller leaves aspect 2 for a class 0 target; MANOEUVRE_SELECT tells it to go on to its
  // later tests.
  if (aspect == 2) {
    debug_trace::ReportOnce("SelectNextEngageManoeuvre: novice AI, class 2",
                            "SelectNextEngageManoeuvre() For debugging the new  Novice AI and "
                            "Poor Skill Level program should not get here (Please pass on to "
                            "Tessak\n");
    return MANOEUVRE_SELECT;
  }
  // Each skill band has its own number of rows (5, 4 and 6), and default takes the last one. Hi
  // with row 2 for a slow aircraft at 3000 ft gives MANOEUVRE_BREAK90.
  switch (draw) {
    case Draw::Hi:
      switch (Pick(5)) {
        case 0:
          return ByEnergy(ac, MANOEUVRE_BREAKHIGH, MANOEUVRE_REVERSETURN, MANOEUVRE_BREAKTURN);
        case 1:
          return MANOEUVRE_TURNANDRUN;
        case 2:
          return ByEnergy(ac, MANOEUVRE_ZOOM, MANOEUVRE_BREAKLOW, MANOEUVRE_BREAK90);
        case 3:
          return MANOEUVRE_PANICTURN;
        default:
          return MANOEUVRE_CLIMBTURN;
      }
    case Draw::Lo:
      switch (Pick(4)) {
        case 0:
          return ByEnergy(ac, MANOEUVRE_MILDSCISSORS, MANOEUVRE_REVERSETURN, MANOEUVRE_JINK);
        case 1:
          return MANOEUVRE_LAZYTURN;
        case 2:
          return MANOEUVRE_BREAKTURN;
        default:
          return MANOEUVRE_MOVEAWAY;
      }
    case Draw::Mid:
      break;
  }
  switch (Pick(6)) {
    case 0:
      return ByEnergy(ac, MANOEUVRE_HIGBARRELROLL, MANOEUVRE_BREAKLOW, MANOEUVRE_BREAK90);
    case 1:
      return MANOEUVRE_MOVEAWAY;
    case 2:
      return ByEnergy(ac, MANOEUVRE_BREAKHIGH, MANOEUVRE_SPLITS, MANOEUVRE_BREAK90);
    case 3:
      return MANOEUVRE_PANICTURN;
    case 4:
      return MANOEUVRE_CLIMBTURN;
    default:
      return ByEnergy(ac, MANOEUVRE_ZOOM, MANOEUVRE_DIVEFORHOME, MANOEUVRE_BREAKTURN);
  }
}

M MediumChoice(AirStruc& ac, const item& target, SLong aspect, Draw draw) {
  if (TooLowOrBelow(ac, target)) return ClimbAway(ac);
  if (aspect == 0 || aspect == 1) {
    switch (draw) {
      case Draw::Hi:
        return InterceptLowOrHigh(ac, target);
      case Draw::Lo:
        return Pick(2) == 0 ? MANOEUVRE_TURNINGFIGHT : MANOEUVRE_MOVEAWAY;
      case Draw::Mid:
        break;
    }
    return Pick(2) == 0 ? MANOEUVRE_DIVEFORHOME : MANOEUVRE_CLIMBFORHOME;
  }
  if (aspect == 2) return MANOEUVRE_BREAKTURN;
  const SLong k = Pick(6);
  // Row 5 is taken out before the bands are told apart, so it costs each band one roll in six and
  // the switches below see only 0 to 4.
  if (k == 5) return MANOEUVRE_PANICTURN;
  switch (draw) {
    case Draw::Hi:
      switch (k) {
        case 0:
          return ByEnergy(ac, MANOEUVRE_SCISSORS, MANOEUVRE_REVERSETURN, MANOEUVRE_BREAK90);
        case 1:
          return ByEnergy(ac, MANOEUVRE_BREAKHIGH, MANOEUVRE_BREAKLOW, MANOEUVRE_JINK);
        case 2:
          return ByEnergy(ac, MANOEUVRE_ZOOM, MANOEUVRE_STEEPDIVE, MANOEUVRE_BREAKTURN);
        case 3:
          return MANOEUVRE_BREAKTURN;
        default:
          return ByEnergy(ac, MANOEUVRE_MILDSCISSORS, MANOEUVRE_REVERSETURN, MANOEUVRE_BREAK180);
      }
    case Draw::Lo:
      switch (k) {
        case 0:
          return ByEnergy(ac, MANOEUVRE_ZOOM, MANOEUVRE_BREAKLOW, MANOEUVRE_BREAK90);
        case 1:
          return ByEnergy(ac, MANOEUVRE_MILDSCISSORS, MANOEUVRE_BREAKLOW, MANOEUVRE_JINK);
        case 2:
          return MANOEUVRE_BREAK90;
        case 3:
          return MANOEUVRE_PANICTURN;
        default:
          return ByEnergy(ac, MANOEUVRE_BREAKHIGH, MANOEUVRE_REVERSETURN, MANOEUVRE_BREAK180);
      }
    case Draw::Mid:
      break;
  }
  switch (k) {
    case 0:
      return ByEnergy(ac, MANOEUVRE_SCISSORS, MANOEUVRE_BREAKLOW, MANOEUVRE_BREAK180);
    case 1:
      return ByEnergy(ac, MANOEUVRE_BREAKHIGH, MANOEUVRE_REVERSETURN, MANOEUVRE_BREAK90);
    case 2:
      return ByEnergy(ac, MANOEUVRE_MILDSCISSORS, MANOEUVRE_STEEPDIVE, MANOEUVRE_BREAKTURN);
    case 3:
      return MANOEUVRE_BREAK90;
    default:
      return ByEnergy(ac, MANOEUVRE_ZOOM, MANOEUVRE_BREAKLOW, MANOEUVRE_JINK);
  }
}

// ---- The defender's tables ----

namespace {

M R8() {
  // MANOEUVRE_TURNANDRUN stands twice and so has 2 chances in 8, the others 1.
  static constexpr M kList[8] = {MANOEUVRE_BREAK90,   MANOEUVRE_QUICKROLL,  MANOEUVRE_PANICTURN,
                                 MANOEUVRE_JINK,      MANOEUVRE_TURNANDRUN, MANOEUVRE_BREAK180,
                                 MANOEUVRE_BREAKTURN, MANOEUVRE_TURNANDRUN};
  return kList[Pick(8)];
}

M R4() {
  static constexpr M kList[4] = {MANOEUVRE_ZOOM, MANOEUVRE_BREAKHIGH, MANOEUVRE_SCISSORS,
                                 MANOEUVRE_MILDSCISSORS};
  return kList[Pick(4)];
}

M StallOrDrop(SLong n) {
  // Needs n of at least 2, as Pick(1) gives only 0. With 4 the stall turn comes up once in four.
  return Pick(n) == 1 ? MANOEUVRE_STALLTURN : MANOEUVRE_ZOOMANDDROP;
}

M R5() {
  switch (Pick(5)) {
    case 0:
      return MANOEUVRE_IMMELMANN;
    case 1:
      return MANOEUVRE_OUTSIDELOOP;
    case 2:
      return MANOEUVRE_IMMELMANNTURN;
    case 3:
      return StallOrDrop(4);
    default:
      return MANOEUVRE_ZOOMANDDROP;
  }
}

M R3() {
  switch (Pick(3)) {
    case 0:
      return MANOEUVRE_IMMELMANNTURN;
    case 1:
      return StallOrDrop(4);
    default:
      return MANOEUVRE_ZOOMANDDROP;
  }
}

M R7() {
  static constexpr M kList[7] = {
      MANOEUVRE_STRAIGHTDIVE,      MANOEUVRE_SPLITS,   MANOEUVRE_STEEPDIVE, MANOEUVRE_REVERSETURN,
      MANOEUVRE_ACCIDENTALSPINOUT, MANOEUVRE_BREAKLOW, MANOEUVRE_DIVINGROLL};
  return kList[Pick(7)];
}

// R7 high up, R8 below 6500 ft.
M DiveOrBreak(const AirStruc& ac) {
  return ac.World.Y > k6500ft ? R7() : R8();
}

double EnergyShare(const AirStruc& ac) {
  // A missing type or a top speed of 0 gives a share of 0, which fails each speed rule and leaves
  // the slow aircraft's list. A share above 1 is possible and is what the inside loop asks for.
  const SLong top = ac.classtype != nullptr ? ac.classtype->Maxvel() : 0;
  return top > 0 ? double(ac.vel_) / double(top) : 0.0;
}

bool Skilled(const AirStruc& ac) {
  return ac.ai.combatskill > 120;
}

// The energy rules, with the table's own rule for a slow aircraft. middle replaces R3 where
// a table has its own list for it.
template <class Low, class Middle>
M Energy(const AirStruc& ac, Low low, Middle middle) {
  // The rules run from the highest share down and the first match wins, so their order matters. At
  // 0.78 a pilot of skill 150 gets middle(), while one of skill 100 falls to R4; at 0.65 both get
  // low(). Only the list reached is rolled.
  const double v = EnergyShare(ac);
  const bool skilled = Skilled(ac);
  if (ac.World.Y > k8000ft && v > 1.1 && skilled) return MANOEUVRE_INSIDELOOP;
  if (v > 0.8 && skilled) return R5();
  if (v > 0.75 && skilled) return middle();
  if (v > 0.7) return R4();
  return low();
}

// pick 12 with the listed rows; any other k gives other().
template <class Other>
M Pick12(std::initializer_list<std::pair<SLong, M>> rows, Other other) {
  // Three rows leave 9 of the 12 numbers to other(). Keys must lie in 0 to 11 to be hit, and for a
  // repeated key the first row counts.
  const SLong k = Pick(12);
  for (const auto& [row, m] : rows) {
    if (row == k) return m;
  }
  return other();
}

// A pick 12 made high up that may choose; MANOEUVRE_SELECT to go on.
M HighPick12(const AirStruc& ac, std::initializer_list<std::pair<SLong, M>> rows) {
  if (ac.World.Y <= k6500ft) return MANOEUVRE_SELECT;
  return Pick12(rows, [] { return MANOEUVRE_SELECT; });
}

}  // namespace

M DiveClimbDefence(const AirStruc& ac, Draw draw) {
  auto dive = [&ac] { return DiveOrBreak(ac); };
  switch (draw) {
    case Draw::Hi:
      return Energy(
          ac,
          [&ac] {
            // Unlisted numbers, 9 in 12, give MANOEUVRE_BREAKLOW above 6500 ft, where the other
            // two bands roll R7.
            return Pick12(
                {{4, MANOEUVRE_TURNANDRUN}, {7, MANOEUVRE_BREAK180}, {10, MANOEUVRE_BREAKTURN}},
                [&ac] { return ac.World.Y <= k6500ft ? R8() : MANOEUVRE_BREAKLOW; });
          },
          R3);
    case Draw::Lo:
      return Energy(
          ac,
          [&] {
            return Pick12({{1, MANOEUVRE_BREAK90},
                           {4, MANOEUVRE_TURNANDRUN},
                           {7, MANOEUVRE_BREAK180},
                           {10, MANOEUVRE_BREAKTURN}},
                          dive);
          },
          R3);
    case Draw::Mid:
      break;
  }
  return Energy(
      ac,
      [&] {
        return Pick12(
            {{4, MANOEUVRE_TURNANDRUN}, {7, MANOEUVRE_BREAK180}, {10, MANOEUVRE_BREAKTURN}}, dive);
      },
      [] {
        // This takes the place of R3: 0 and 3 both give MANOEUVRE_IMMELMANNTURN, half of the
        // rolls, and the stall turn comes to 1/4 x 1/3 = 1/12.
        switch (Pick(4)) {
          case 1:
            return StallOrDrop(3);
          case 2:
            return MANOEUVRE_ZOOMANDDROP;
          default:
            return MANOEUVRE_IMMELMANNTURN;
        }
      });
}

M TurningDefence(const AirStruc& ac, Draw draw) {
  auto dive = [&ac] { return DiveOrBreak(ac); };
  M high = MANOEUVRE_SELECT;
  switch (draw) {
    case Draw::Hi:
      // Above 6500 ft six of the twelve numbers choose at once, before speed is looked at. The
      // rest, and aircraft at or below that height, go through Energy, where a slow one high up
      // gets R7.
      high = HighPick12(ac, {{1, MANOEUVRE_TURNANDRUN},
                             {3, MANOEUVRE_BREAKTURN},
                             {5, MANOEUVRE_PANICTURN},
                             {6, MANOEUVRE_JINK},
                             {8, MANOEUVRE_BREAK180},
                             {10, MANOEUVRE_BREAKTURN}});
      return high != MANOEUVRE_SELECT ? high : Energy(ac, dive, R3);
    case Draw::Lo:
      high = HighPick12(ac, {{4, MANOEUVRE_TURNANDRUN},
                             {5, MANOEUVRE_BREAKTURN},
                             {7, MANOEUVRE_BREAK180},
                             {8, MANOEUVRE_BREAK90}});
      return high != MANOEUVRE_SELECT ? high : Energy(ac, dive, R3);
    case Draw::Mid:
      break;
  }
  high = HighPick12(ac, {{3, MANOEUVRE_PANICTURN},
                         {4, MANOEUVRE_BREAK180},
                         {6, MANOEUVRE_TURNANDRUN},
                         {7, MANOEUVRE_BREAKTURN},
                         {10, MANOEUVRE_JINK}});
  if (high != MANOEUVRE_SELECT) return high;
  const double v = EnergyShare(ac);
  const bool skilled = Skilled(ac);
  // This is the Energy ladder written out, with a coin added for the inside loop. A skilled pilot
  // who loses it still has a share above 0.8 and rolls R5. The coin comes before the skill test,
  // so a pilot without the skill uses up a random number too.
  if (ac.World.Y > k8000ft && v > 1.1 && Pick(2) == 1 && skilled) return MANOEUVRE_INSIDELOOP;
  if (v > 0.8 && skilled) return R5();
  if (v > 0.75 && skilled) return R3();
  if (v > 0.7) return R4();
  return dive();
}

}  // namespace ai::selection
