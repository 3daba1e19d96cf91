/*
 * Turns phrase codes into phrases and phrases into text. A script or message becomes a
 * SpeechContext holding its items, ExpandScript settles which codes it stands for, and
 * ExpandPhrase replaces each code with low byte 0 by what the items call for, adding the results
 * to the context. With speak set these are counted as spoken codes, otherwise they go to a
 * PhraseList that PhrasesToText turns into strings. Index arithmetic is kept loose because
 * AddIndexed drops whatever falls outside its group. The place grid and the controller call sign
 * are shared by all contexts, and the grid is loaded at the first lookup.
 */
#include "sound/phrases.h"

#include <algorithm>
#include <memory>

#include "ai/groups/group_queries.h"
#include "core/math_lib.h"
#include "sound/radio_chatter.h"
#include "sound/radio_scripts.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/map_grid.h"
#include "world/map_grid_files.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/shell_hooks.h"
#include "world/unique_id.h"
#include "world/vehicle_types.h"

namespace phrases {

namespace {

constexpr UWord kPause = 0x0002;
constexpr UWord kLongPause = 0x000B;
constexpr UWord kOpenBracket = 0x000C;
constexpr UWord kCloseBracket = 0x000D;
// Phrase n + 1 of group 0x11 says the number n: 0x1101 is zero and 0x110A is nine. Digits, short
// heights and long ranges up to 29 all rest on this offset.
constexpr UWord kDigitZero = 0x1101;
constexpr SLong kShortRangeLimit = 200000;
constexpr SLong kShortestMiles = 321860;
constexpr SLong kPlaceGridLimit = 0x47E0000;
constexpr UWord kPackageBandFirst = 4608;
constexpr UWord kPackageBandLast = 4863;
// Indexed by the low byte of the codes 0xFF00 to 0xFF05, so 0xFF03 gives 25027. PhraseTextId
// repeats the bound 0xFF05, and a longer table needs it raised too.
constexpr SLong kMenuTexts[] = {8, 1760, 689, 25027, 1149, 3039};

std::unique_ptr<Grid_Base> g_placeGrid;
// Goes up at the first attempt to load, whether or not a grid came of it, so a null g_placeGrid
// with this set means there is none.
bool g_placeGridLoaded = false;
// The controller call sign of the radio (groups 0x25, 0x26).
SLong g_controller = 1;

// Adds phrase index of the group; an index outside the group says nothing.
void AddIndexed(SpeechContext& c, int group, SLong index) {
  // Index 0 is the code's expansion form, not a phrase, so it is refused along with negatives.
  // Callers lean on this: an item without a squadron or a type gives an index below 1 and is
  // passed over in silence.
  if (index < 1 || index >= GroupSize(group)) return;
  c.Add(static_cast<UWord>(group << 8 | index));
}

// A measured angle index of groups 0x13 to 0x15: summed in 32 bits, one past the group is its
// first phrase again.
SLong AngleIndex(int group, UWord angle) {
  // The rounding in the group's addend can carry an angle just short of a full turn one past the
  // last phrase. That is the first direction again, not a missing phrase.
  SLong i = MeasuredIndex(group, angle);
  if (i >= GroupSize(group)) i = 1;
  return std::max<SLong>(i, 1);
}

// Metric units in radio speech: bit 16 of the settings' option bits.
bool Metric() {
  return GetCampaignHooks().optionBit(16);
}

SLong Side(const item* it) {
  return radio_items::SideOf(it);
}

UWord HeadingOf(const item* it) {
  // The structure size tells how much of the item exists. It must be checked before the downcast,
  // as a smaller item has no heading to read; such an item counts as heading 0.
  if (it == nullptr || it->Status.size < HEADINGSIZE) return 0;
  return static_cast<UWord>(static_cast<const HeadingItem*>(it)->hdg);
}

SLong SquadNumOf(const item* it) {
  return it == nullptr ? 0 : GetCampaignHooks().itemSquadNum(it);
}

SLong SquadronIndex(const item* it) {
  const SLong s = SquadNumOf(it);
  // Three number ranges fold onto phrase indices: 160 gives 1, 64 to 113 give 1 to 50, and 114 to
  // 159 step back by ten, so 114 gives 41. No squadron (0) gives -63, which AddIndexed drops.
  if (s >= 160) return s - 159;
  if (s - 63 > 50) return s - 73;
  return s - 63;
}

const FormationItem* Formation(const item* it) {
  if (it == nullptr || it->Status.size < FORMATIONSIZE) return nullptr;
  return static_cast<const FormationItem*>(it);
}

SLong SectionIndex(const item* it) {
  const FormationItem* f = Formation(it);
  if (f == nullptr) return 0;
  // The low four bits of formation hold the section and the bits above them the position, which
  // PositionIndex reads. Sections 0 to 13 give 1 to 14; the two values left over wrap, 14 giving 2
  // and 15 giving 3.
  const SLong p = f->formation & 15;
  return p <= 13 ? p + 1 : p - 12;
}

SLong PositionIndex(const item* it) {
  const FormationItem* f = Formation(it);
  return f == nullptr ? 0 : (f->formation >> 4) + 1;
}

void SayPosition(SpeechContext& c, const item* it) {
  if (it == nullptr) return;
  const SLong a = SectionIndex(it);
  const SLong b = PositionIndex(it);
  if (a < 1 || b < 1 || b > 5) return;
  // The group is laid out in runs of five positions per section: section 3, position 2 is phrase 5
  // * 2 + 2 = 12. A position above 5 would run into the next section, hence the check before this.
  AddIndexed(c, Side(it) == 1 ? 0x0E : 0x0F, 5 * (a - 1) + b);
}

void SayCallSign(SpeechContext& c, const item* it, int side1Group, int otherGroup) {
  if (it == nullptr) return;
  AddIndexed(c, Side(it) == 1 ? side1Group : otherGroup, SquadronIndex(it));
}

void SaySquadronNumber(SpeechContext& c, const item* it) {
  // A squadron number carried by the message wins over the item's own. Only when both are 0 is
  // nothing said.
  SLong s = radio_extra::Word(c.extra, radio_extra::SQUADRON);
  if (s == 0) s = SquadNumOf(it);
  if (s == 0) return;
  if (s < 160) {
    AddIndexed(c, 0x08, s - 63);
  } else {
    AddIndexed(c, 0x06, s - 159);
  }
}

// The radio name of the target's type less 0x2700; -1 for none.
SLong TypeIndex(const SpeechContext& c) {
  const UWord sign = radio_extra::Word(c.extra, radio_extra::CALL_SIGN);
  // A call sign in the message takes the place of the target's type. Both are codes of group 0x27,
  // so taking off 0x2700 leaves a bare index that callers use in groups 0x28, 0x29 and 0x2A as
  // well.
  if (sign != 0) return static_cast<SLong>(sign) - 0x2700;
  const FormationItem* f = Formation(c.target);
  if (f == nullptr || f->classtype == nullptr) return -1;
  const SLong name = f->classtype->PhraseName();
  return name < 0 ? -1 : name - 0x2700;
}

// Degrees 0..359 of a 16-bit angle, rounded.
SLong Degrees(UWord angle) {
  // The last step matters only just below a full turn: 65535 rounds to 360 and must be said as 0.
  // An angle of 16384 gives 90.
  return ((static_cast<SLong>(angle) * 360 + 32768) >> 16) % 360;
}

// Bearing of a from b.
UWord BearingFrom(const item* from, const item* to) {
  SLong r = 0;
  Angles hdg = ANGLES_0Deg;
  Angles pitch = ANGLES_0Deg;
  // The differences run from the first item to the second, so swapping the arguments turns the
  // result by half a circle. Range and pitch are worked out but not used.
  Math_Lib.RangeHdgPitch(to->World.X - from->World.X, to->World.Y - from->World.Y,
                         to->World.Z - from->World.Z, r, hdg, pitch);
  return static_cast<UWord>(hdg);
}

void SayClock(SpeechContext& c, UWord relative, bool mayBeAhead) {
  const SLong i = AngleIndex(0x14, relative);
  // The random bit is drawn only when the direction is the first phrase and the caller allows the
  // other wording. Moving the draw forward would shift the later random choices of the same
  // message.
  if (mayBeAhead && i == 1 && c.TakeBits(1) != 0) {
    c.Add(0x1501);
    return;
  }
  AddIndexed(c, 0x14, i);
}

void SayLongRange(SpeechContext& c, SLong range, bool metric) {
  const SLong i = MeasuredIndex(metric ? 0x62 : 0x63, range);
  // Up to 29 the number itself is said, as phrase i + 1. Above that group 0x12 counts in steps of
  // 50, rounded down but at least 1: 120 gives phrase 2, and 30 to 99 give phrase 1.
  if (i <= 29) {
    AddIndexed(c, 0x11, i + 1);
  } else {
    AddIndexed(c, 0x12, std::max<SLong>(i / 50, 1));
  }
}

void SayShortRange(SpeechContext& c, SLong range, bool metric) {
  AddIndexed(c, 0x10, std::max<SLong>(MeasuredIndex(metric ? 0x64 : 0x65, range), 1));
}

// A range with its unit word: short for aircraft voices below 2 km, long otherwise.
void SayRangeAndUnit(SpeechContext& c, SLong range) {
  const bool metric = Metric();
  if (range < kShortRangeLimit) {
    // Ranges are in centimetres, so the limit of 200000 is 2 km. Voices from 8 up have no short
    // form here: for them 150000 is raised to 200000, and without metric units raised again to
    // 321860 before the long form is said.
    if (c.voice < 8) {
      SayShortRange(c, range, metric);
      c.Add(metric ? 0x4102 : 0x4101);
      return;
    }
    range = kShortRangeLimit;
  }
  if (!metric && range < kShortestMiles) range = kShortestMiles;
  SayLongRange(c, range, metric);
  c.Add(metric ? 0x4203 : 0x4202);
}

void SayHeight(SpeechContext& c, int group) {
  if (!c.Relation()) return;
  // targetHeight is read only once Relation() has succeeded, as with range and bearing elsewhere
  // in these expansions.
  const SLong i = MeasuredIndex(group, c.targetHeight);
  if (c.numberMode) {
    SayNumber(c, std::max<SLong>(i, 1), 2);
    return;
  }
  if (c.speak != 0) c.Add(kLongPause);
  // Outside number mode the height is one phrase, not digits, held between 1 and 29: index 12
  // gives 0x110D, and anything above 29 is said as 29.
  c.Add(static_cast<UWord>(kDigitZero + std::clamp<SLong>(i, 1, 29)));
}

// The place phrase of an item's own UID.
UWord PlaceOfItem(const item* it) {
  return it == nullptr ? UWord{0} : PlacePhrase(it->UID());
}

// Distance, compass point and place phrase of a position measured from a place.
void SayFromPlace(SpeechContext& c, UWord place, SLong range, UWord direction) {
  SayRangeAndUnit(c, range);
  AddIndexed(c, 0x13, AngleIndex(0x13, direction));
  const UWord phrase = PlacePhrase(place);
  if (phrase != 0) c.Add(phrase);
}

// A point described from the nearest named place.
void DescribeFromNearest(SpeechContext& c, const Coords3D& at) {
  // NearestPlace may give 0 (no grid) or a UID with no item behind it. There is then no position
  // to measure from, so at most the place's name is said, without distance or direction.
  const UWord place = NearestPlace(at.X, at.Z);
  const item* p = place == 0 ? nullptr : ItemFromUID(static_cast<UniqueID>(place));
  if (p == nullptr) {
    const UWord phrase = PlacePhrase(place);
    if (phrase != 0) c.Add(phrase);
    return;
  }
  SLong range = 0;
  Angles hdg = ANGLES_0Deg;
  // Measured from the place to the point, so the direction said is where the point lies as seen
  // from the place.
  Math_Lib.RangeHdg2D(p->World.X, p->World.Z, at.X, at.Z, range, hdg);
  SayFromPlace(c, place, range, static_cast<UWord>(hdg));
}

void SayPlace(SpeechContext& c, const item* it, bool withDistance) {
  if (it == nullptr) return;
  const UWord phrase = PlaceOfItem(it);
  // An item that is itself a named place is said by name alone. The nearest place is looked up
  // only for the others, and only when the code asks for it.
  if (phrase != 0) {
    c.Add(phrase);
    return;
  }
  if (withDistance) DescribeFromNearest(c, it->World);
}

SLong CountOf(const SpeechContext& c) {
  // The number in the message comes first, then the size of the target's formation if the target
  // is an aircraft. The result 0 stands for no known count.
  const SLong n = radio_extra::Long(c.extra, radio_extra::NUMBER);
  if (n != 0) return n;
  if (c.target != nullptr && c.target->Status.size == AIRSTRUCSIZE) {
    return ai_groups::CountFormationSize(c.target);
  }
  return 0;
}

// The multiplayer slot of an aircraft; -1 for none.
SLong SlotOf(const item* it) {
  if (it == nullptr) return -1;
  const NetHooks& net = GetNetHooks();
  for (SLong slot = 0; slot < 8; ++slot) {
    // UID 0 is excluded, or an item without a UID would match a slot that reports 0.
    if (net.playerAircraftUID(slot) == it->UID() && it->UID() != 0) return slot;
  }
  return -1;
}

void SayPlayerName(SpeechContext& c, const item* it) {
  const SLong slot = SlotOf(it);
  if (slot >= 0) AddIndexed(c, 0x2C, slot + 1);
}

void SayRaid(SpeechContext& c, bool hostileForm) {
  const bool hostile = hostileForm && GetCampaignHooks().playerSide() == 1;
  const item* it = c.target;
  // Only a target whose UID lies in 4608 to 4863, both included, is taken as the raid. Otherwise
  // the number comes from the caller, and with no caller just the leading phrase is said.
  if (it == nullptr || it->UID() < kPackageBandFirst || it->UID() > kPackageBandLast) {
    it = c.caller;
  }
  c.Add(hostile ? 0x3303 : 0x3302);
  if (it == nullptr) return;
  SayNumber(c, GetCampaignHooks().raidNumberOf(it->UID()), 3);
}

void SayFlightTime(SpeechContext& c) {
  if (c.caller == nullptr || c.caller->Status.size != AIRSTRUCSIZE) return;
  const auto* a = static_cast<const AirStruc*>(c.caller);
  double fuel = 0;
  for (SLong f : a->fly.fuel_content) fuel += static_cast<double>(f);
  double minutes = 0;
  if (Side(a) == 1) {
    // Side 1 uses one fixed rate for every type, so a fuel sum of 10000000 gives 29.35 and 29 is
    // said. The other side divides by the type's own consumption: 1200000 at a consumption of 10
    // gives 20 minutes.
    minutes = fuel * 2.935e-6;
  } else {
    const double use = a->classtype == nullptr ? 0.0 : a->classtype->FuelConsumption();
    // A type without a consumption has no flight time to say.
    if (use <= 0.0) return;
    minutes = fuel / use / 6000.0;
  }
  if (c.speak != 0) c.Add(kLongPause);
  SayNumber(c, static_cast<SLong>(minutes), 1);
  c.Add(0x3F01);
}

void SayWind(SpeechContext& c, bool upper, bool speed) {
  SLong direction = 0;
  SLong knots = 0;
  SLong gust = 0;
  GetCampaignHooks().mapWind(upper, direction, knots, gust);
  // At least three digits are said for either value, so a direction of 8192 is 45 degrees and
  // comes out as 0, 4, 5.
  SayNumber(c, speed ? knots : Degrees(static_cast<UWord>(direction)), 3);
}

}  // namespace

SLong PhraseTextId(UWord code) {
  if (code >= 0xFF00) return code <= 0xFF05 ? kMenuTexts[code & 0xFF] : 0;
  const int group = code >> 8;
  const int phrase = code & 0xFF;
  const GroupRow& r = PhraseGroup(group);
  if (r.textBase == 0) return 0;
  // A phrase past its group shows the group's placeholder.
  return phrase < GroupSize(group) ? r.textBase + phrase : r.textBase;
}

void PhrasesToText(const PhraseList& list, std::string& out) {
  const NetHooks& net = GetNetHooks();
  for (int i = 0; i < list.count; ++i) {
    const UWord code = list.codes[static_cast<std::size_t>(i)];
    const int group = code >> 8;
    const int phrase = code & 0xFF;
    // Only the eight players' eight quick messages and names; other codes there show nothing.
    if (group == 0x2B) {
      if (phrase < 1 || phrase > 64) continue;
      // Undoes the numbering of expansion 0x2B00, which is 1 + 8 * slot + message: phrase 11 is
      // slot 1, message 2. The two formulas must change together.
      const char* t = net.quickMessageText((phrase - 1) / 8, (phrase - 1) % 8);
      if (t != nullptr) out += t;
    } else if (group == 0x2C) {
      if (phrase < 1 || phrase > 8) continue;
      const char* t = net.playerNameText(phrase - 1);
      if (t != nullptr) out += t;
    } else {
      out += GetShellHooks().stringText(PhraseTextId(code));
    }
  }
}

void SayNumber(SpeechContext& c, SLong n, int minDigits) {
  // A negative number says nothing at all, not even its leading zeros.
  if (n < 0) return;
  char digits[16];
  int count = 0;
  // Digits come off lowest first and are added in reverse below. The loop body runs once before
  // the test, so 0 still yields one digit; 7 with minDigits 3 becomes 0x1101, 0x1101, 0x1108.
  do {
    digits[count++] = static_cast<char>(n % 10);
    n /= 10;
  } while (n > 0 && count < 12);
  while (count < minDigits && count < 12) digits[count++] = 0;
  // Up only while the digits and their pauses are added. An early return put between here and the
  // reset would leave the rest of the message marked as a number.
  c.inNumber = true;
  for (int i = count - 1; i >= 0; --i) {
    c.Add(static_cast<UWord>(kDigitZero + digits[i]));
    // Pauses go between digits, never after the last, and only into speech: text would otherwise
    // be given codes for silence.
    if (i > 0 && c.speak != 0) c.Add(kPause);
  }
  c.inNumber = false;
}

int ExpandPhrase(SpeechContext& c, UWord code) {
  if (code == 0) return 0;
  // The result is the number of phrases added, measured on whichever list this context fills. An
  // expansion whose item is missing gives 0, which is no error.
  const int before = c.speak != 0 ? c.spoken.count : (c.textList ? c.textList->count : 0);
  if ((code & 0xFF) != 0) {
    c.Add(code);
  } else {
    // K is the one speaking, E the one spoken to and T the one spoken about. Any of them may be
    // null, so each case tests what it needs and otherwise says nothing.
    item* const K = c.caller;
    item* const E = c.callee;
    item* const T = c.target;
    switch (code >> 8) {
      case 0x01:
        if (E) AddIndexed(c, 0x01, SquadronIndex(E));
        break;
      case 0x03:
        if (E) AddIndexed(c, 0x03, SquadronIndex(E));
        break;
      case 0x09:
        if (E) AddIndexed(c, 0x09, SquadronIndex(E));
        break;
      case 0x0A:
        if (E) AddIndexed(c, 0x0A, SquadronIndex(E));
        break;
      case 0x0B:
        if (E) AddIndexed(c, 0x0B, SquadronIndex(E));
        break;
      case 0x0C:
        if (E) AddIndexed(c, 0x0C, SectionIndex(E));
        break;
      case 0x0D:
        if (E) AddIndexed(c, 0x0D, SectionIndex(E));
        break;
      case 0x14:
      case 0x67:
        // The cast keeps the difference within one 16-bit turn: a bearing of 0x1000 with a heading
        // of 0xF000 gives 0x2000, 45 degrees to the right of the callee's nose.
        if (c.Relation()) SayClock(c, static_cast<UWord>(c.bearing - HeadingOf(E)), true);
        break;
      case 0x15:
        if (c.Relation()) {
          AddIndexed(c, 0x15, AngleIndex(0x15, static_cast<UWord>(c.bearing - HeadingOf(E))));
        }
        break;
      case 0x19:
      case 0x71:
      case 0x81:
        SayPlace(c, T, true);
        break;
      case 0x54:
        SayPlace(c, T, false);
        break;
      case 0x1A:
      case 0x55:
      case 0x56:
        if (const UWord p = PlaceOfItem(T)) c.Add(p);
        break;
      case 0x61:
        if (const UWord p = PlaceOfItem(K)) c.Add(p);
        break;
      case 0x27:
      case 0x28:
      case 0x2A:
        if (T) AddIndexed(c, code >> 8, TypeIndex(c));
        break;
      case 0x2B: {
        const SLong slot = SlotOf(K);
        const SLong n = radio_extra::Word(c.extra, radio_extra::NAME_INDEX);
        // Only the eight quick messages of a present player.
        if (slot >= 0 && n >= 0 && n <= 7) AddIndexed(c, 0x2B, 1 + 8 * slot + n);
        break;
      }
      case 0x45:
        // From here on the code's group often differs from the group said. 0x4500 to 0x4B00 name
        // the caller with groups that the lower codes use for the callee, such as 0x0B here.
        if (K) AddIndexed(c, 0x0B, SquadronIndex(K));
        break;
      case 0x46:
        SayCallSign(c, K, 0x09, 0x01);
        break;
      case 0x53:
        SayCallSign(c, E, 0x09, 0x01);
        break;
      case 0x47:
        if (K) AddIndexed(c, 0x09, SquadronIndex(K));
        break;
      case 0x48:
        if (K) AddIndexed(c, 0x03, SquadronIndex(K));
        break;
      case 0x49:
        SayPosition(c, K);
        break;
      case 0x4A:
        if (K) AddIndexed(c, 0x0C, SectionIndex(K));
        break;
      case 0x4B:
        if (K) AddIndexed(c, 0x0D, SectionIndex(K));
        break;
      case 0x4C:
        SayPosition(c, E);
        break;
      case 0x4D:
        if (E) {
          SayCallSign(c, E, 0x02, 0x01);
          SayPosition(c, E);
        }
        break;
      case 0x4E:
        if (E) SaySquadronNumber(c, E);
        break;
      case 0x4F:
        if (E) {
          SaySquadronNumber(c, E);
          c.Add(0x2E01);
        }
        break;
      case 0x50:
        // The controller is a setting of the radio, not an item of the message, so this is said
        // even when all three items are missing.
        AddIndexed(c, 0x25, g_controller);
        break;
      case 0x51:
      case 0x52:
        AddIndexed(c, 0x26, g_controller);
        break;
      case 0x57:
        if (c.Relation()) {
          c.Add(0x4204);
          SayNumber(c, Degrees(c.bearing), 3);
        }
        break;
      case 0x58:
        if (c.Relation()) SayNumber(c, Degrees(c.bearing), 3);
        break;
      case 0x59:
      case 0x5A:
        SayHeight(c, code >> 8);
        break;
      case 0x5B:
        if (c.Relation()) {
          const bool metric = Metric();
          SayHeight(c, metric ? 0x5A : 0x59);
          c.Add(metric ? 0x3404 : 0x3403);
        }
        break;
      case 0x5C:
        // Equal heights count as not above and take 0x3E01.
        if (T && E) c.Add(T->World.Y > E->World.Y ? 0x3E02 : 0x3E01);
        break;
      case 0x5D:
        SayFlightTime(c);
        break;
      case 0x5E:
        if (c.Relation()) {
          // A close message leaves out the leading phrase and puts only a pause in its place, and
          // that only when spoken.
          if (c.close != 0) {
            if (c.speak != 0) c.Add(kLongPause);
          } else {
            c.Add(0x4201);
          }
          SayRangeAndUnit(c, c.range);
        }
        break;
      case 0x5F:
        if (c.Relation()) {
          c.Add(0x2E26);
          SayNumber(c, Degrees(static_cast<UWord>(c.bearing - HeadingOf(E))), 3);
        }
        break;
      case 0x60:
        if (c.Relation()) {
          // Number mode is put back afterwards, or later heights in the same message would be said
          // digit by digit too.
          const bool was = c.numberMode;
          c.numberMode = true;
          c.Add(0x4304);
          SayHeight(c, 0x59);
          c.numberMode = was;
        }
        break;
      case 0x62:
      case 0x63:
        // The unit comes from the code itself here, not from the settings as in SayRangeAndUnit,
        // and no unit phrase is added.
        if (c.Relation()) SayLongRange(c, c.range, (code >> 8) == 0x62);
        break;
      case 0x64:
      case 0x65:
        if (c.Relation()) SayShortRange(c, c.range, (code >> 8) == 0x64);
        break;
      case 0x66:
        if (T) AddIndexed(c, 0x13, AngleIndex(0x13, HeadingOf(T)));
        break;
      case 0x68:
        // Bearing of the caller as the callee sees it, less the callee's heading. The other
        // wording is not allowed here, so no random bit is drawn.
        if (K && E) SayClock(c, static_cast<UWord>(BearingFrom(E, K) - HeadingOf(E)), false);
        break;
      case 0x69: {
        const SLong n = CountOf(c);
        // One aircraft or an unknown count says nothing; 2 to 19 take the first phrase and 20 or
        // more the second.
        if (n >= 2) c.Add(n < 20 ? 0x390D : 0x390E);
        break;
      }
      case 0x6A: {
        SLong n = CountOf(c);
        if (n < 0) break;
        // Counts are made coarse before they are said: 7 becomes 5, 45 becomes 10, 75 becomes 60
        // and 85 becomes 80. Below 5 and from 100 up the exact number is kept, and from 5 up a
        // further phrase follows.
        if (n >= 5 && n <= 9) {
          n = 5;
        } else if (n >= 10 && n <= 59) {
          n = 10;
        } else if (n >= 60 && n <= 99) {
          n = n / 20 * 20;
        }
        if (c.speak != 0) c.Add(kLongPause);
        SayNumber(c, n, 1);
        if (n >= 5) c.Add(0x3401);
        break;
      }
      case 0x6B:
        SayRaid(c, false);
        break;
      case 0x6C:
        SayRaid(c, true);
        break;
      case 0x6D:
        SayPlayerName(c, K);
        break;
      case 0x6E:
        SayPosition(c, T);
        break;
      case 0x6F:
        if (T) {
          SaySquadronNumber(c, T);
          c.Add(0x2E01);
        }
        break;
      case 0x70:
        if (T) {
          DescribeFromNearest(c, T->World);
        } else {
          // Without a target the position comes from the message's own words, in whole kilometres,
          // turned here into the centimetres SayFromPlace expects. PackedPositionText relies on
          // this branch.
          const SLong km = radio_extra::Word(c.extra, radio_extra::DISTANCE);
          SayFromPlace(c, radio_extra::Word(c.extra, radio_extra::PLACE), km * 100000,
                       radio_extra::Word(c.extra, radio_extra::DIRECTION));
        }
        break;
      case 0x72:
        SayPlayerName(c, T);
        break;
      case 0x73:
        if (T) {
          static constexpr UWord kWays[4] = {0x2E31, 0x2E30, 0x2E32, 0x4301};
          c.Add(kWays[c.TakeBits(2)]);
          SayPlace(c, T, true);
        }
        break;
      case 0x74:
      case 0x75:
      case 0x76:
        if (T) {
          const SLong n = ai_groups::CountSquadronSize(T);
          // The same type index is used in two groups, one for a single aircraft and one for
          // several, so their phrases must stay in the same order.
          AddIndexed(c, n < 2 ? 0x27 : 0x29, TypeIndex(c));
        }
        break;
      case 0x77: {
        // Three of the calls stand in the table twice, so that three bits always find an entry;
        // evenly spread bits pick those twice as often as the other two.
        static constexpr UWord kCalls[8] = {0x4309, 0x4308, 0x4307, 0x430A,
                                            0x430B, 0x4307, 0x430B, 0x4309};
        c.Add(kCalls[c.TakeBits(3)]);
        break;
      }
      case 0x78: {
        static constexpr UWord kCalls[4] = {0x390B, 0x3908, 0x3909, 0x390A};
        c.Add(kCalls[c.TakeBits(2)]);
        break;
      }
      case 0x79:
        c.Add(0x4204);
        SayWind(c, false, false);
        break;
      case 0x7A:
        c.Add(0x4204);
        // Remembered in the context for 0x7B00 and 0x7C00, which carry no height of their own.
        // This code must therefore come before them in a script; 0x7900 does not take the mark
        // back.
        c.upperWind = true;
        SayWind(c, true, false);
        break;
      case 0x7B:
        SayWind(c, c.upperWind, true);
        break;
      case 0x7C: {
        SLong direction = 0;
        SLong speed = 0;
        SLong gust = 0;
        GetCampaignHooks().mapWind(c.upperWind, direction, speed, gust);
        // Integer steps of a third of the gust, counted from phrase 0x1B: a gust of 10 gives 20 /
        // 6 = 3, phrase 0x1E.
        AddIndexed(c, 0x2D, 0x1B + gust * 2 / 6);
        break;
      }
      case 0x7D: {
        static constexpr UWord kCalls[4] = {0x3E05, 0x3E0D, 0x3E07, 0x3E06};
        c.Add(kCalls[c.TakeBits(2)]);
        break;
      }
      case 0x7E: {
        const SLong s = radio_extra::Word(c.extra, radio_extra::SQUADRON);
        if (s == 0) break;
        AddIndexed(c, 0x04, s - 159);
        AddIndexed(c, 0x06, s - 159);
        c.Add(kOpenBracket);
        // Squadrons from 160 on are grouped in cycles of three: 165 gives 5 % 3 + 1 = 3. The
        // second modulo keeps the result within 1 to 3 for numbers below 160 too, where the first
        // one is negative.
        AddIndexed(c, 0x07, ((s - 160) % 3 + 3) % 3 + 1);
        c.Add(kCloseBracket);
        break;
      }
      case 0x7F:
      case 0x80:
        SayNumber(c, radio_extra::Long(c.extra, radio_extra::NUMBER), 1);
        break;
      default:
        break;
    }
  }
  const int after = c.speak != 0 ? c.spoken.count : (c.textList ? c.textList->count : 0);
  return after - before;
}

UWord PlacePhrase(UWord uid) {
  if (uid == 0) return 0;
  const int group =
      PlaceGroupOfBand(static_cast<UWord>(GetBandFromUID(static_cast<UniqueID>(uid))));
  if (group < 0) return 0;
  // Place phrases follow the UIDs of their band: a UID 5 above the group's addend is phrase 5. A
  // UID past the recorded phrases gives 0, which callers take as no name.
  const SLong phrase = static_cast<SLong>(uid) - PhraseGroup(group).addend;
  if (phrase < 1 || phrase >= GroupSize(group)) return 0;
  return static_cast<UWord>(group << 8 | phrase);
}

void SetPlaceGrid(const std::vector<UByte>& image) {
  // An empty image means no grid at all. The flag goes up either way, so the file is not read over
  // what was handed in.
  g_placeGrid = image.empty() ? nullptr : Grid_Base::FromBytes(image, "place grid");
  g_placeGridLoaded = true;
}

UWord NearestPlace(SLong x, SLong z) {
  if (x < 0 || z < 0 || x > kPlaceGridLimit || z > kPlaceGridLimit) return kFallbackPlace;
  if (!g_placeGridLoaded) {
    // Set before the read, so a missing file is tried once and not again at every lookup. From
    // then on points inside the limits give 0.
    g_placeGridLoaded = true;
    if (std::optional<std::vector<UByte>> bytes = ReadGridFile(kPlaceGridFile)) {
      g_placeGrid = Grid_Base::FromBytes(*bytes, "place grid");
    }
  }
  if (g_placeGrid == nullptr) return 0;
  // Only the low 14 bits of a grid cell are the place's UID.
  return static_cast<UWord>(Grid_Base::GetAtWorld(*g_placeGrid, x, z) & 0x3FFF);
}

namespace {

void ExpandScript(SpeechContext& c, ULong script) {
  if (script == 0) return;
  // Small values are phrase codes themselves, larger ones number a script. FindScript then gives
  // either a list or a single phrase, and a phrase left at 0 expands to nothing.
  if (script < radio_scripts::kScriptWordBase) {
    ExpandPhrase(c, static_cast<UWord>(script));
    return;
  }
  UWord phrase = 0;
  PhraseList list;
  const auto index = static_cast<SLong>(script - radio_scripts::kScriptWordBase);
  if (Radio_Scripts.FindScript(index, c, phrase, list)) {
    for (int i = 0; i < list.count; ++i) ExpandPhrase(c, list.codes[static_cast<std::size_t>(i)]);
  } else {
    ExpandPhrase(c, phrase);
  }
}

}  // namespace

void ScriptPhrases(PhraseList& out, ULong script, item* caller, item* target, item* callee,
                   const RadioExtra& extra, UWord randomWord) {
  out.Clear();
  // The context writes straight into out, which must outlive it and has to be cleared first
  // because expansion only appends.
  SpeechContext c = MakeSpeechContext(caller, target, callee, randomWord, extra, 31, &out, 128, 0);
  ExpandScript(c, script);
}

void MessagePhrases(PhraseList& out, const RadioMessage& message) {
  out.Clear();
  SpeechContext c =
      MakeSpeechContext(message.caller, message.target, message.callee, message.randomWord,
                        message.extra, message.voice, &out, 128, message.close);
  ExpandScript(c, message.script);
}

void ItemPhrases(PhraseList& out, item* it, SLong kind) {
  out.Clear();
  if (it == nullptr) {
    if (kind == 8) out.Add(0x2F01);
    if (kind == 10) out.Add(0x2F02);
    if (kind == 11) out.Add(0x2F03);
    return;
  }
  if (it->Status.size != AIRSTRUCSIZE) return;
  // In multiplayer a player's aircraft goes by the player's name (0x7200, which reads the target),
  // any other by call sign and position (0x4D00, which reads the callee).
  const UWord code =
      GetNetHooks().isMultiplayer() && it->uniqueID.commsplayer != 0 ? 0x7200 : 0x4D00;
  // The item names itself: caller, target and the one addressed.
  SpeechContext c = MakeSpeechContext(it, it, it, 0, RadioExtra{}, 31, &out, 128, 0);
  ExpandPhrase(c, code);
}

void DescribePoint(std::string& out, const Coords3D& point) {
  item place;
  // The context keeps only the address of this temporary item, so the item has to live until the
  // expansion is done.
  place.World = point;
  PhraseList list;
  SpeechContext c = MakeSpeechContext(nullptr, &place, nullptr, 0, RadioExtra{}, 31, &list, 128, 0);
  ExpandPhrase(c, 0x8100);
  PhrasesToText(list, out);
}

void PackedPositionText(std::string& out, ULong packed) {
  RadioExtra extra{};
  radio_extra::SetWord(extra, radio_extra::PLACE, static_cast<UWord>(packed));
  // Sixteen sectors of 4096 make a full turn. With upper bits 0x00C4 the sector is 4, thus 16384
  // or 90 degrees, and the distance is 12 km.
  radio_extra::SetWord(extra, radio_extra::DIRECTION,
                       static_cast<UWord>(((packed >> 16) & 15) * 4096));
  // Twelve bits allow at most 4095 km, 409500000 as centimetres, which still fits in 32 bits when
  // 0x7000 multiplies it.
  radio_extra::SetWord(extra, radio_extra::DISTANCE, static_cast<UWord>(packed >> 20));
  PhraseList list;
  SpeechContext c = MakeSpeechContext(nullptr, nullptr, nullptr, 0, extra, 31, &list, 128, 0);
  ExpandPhrase(c, 0x7000);
  PhrasesToText(list, out);
}

void MessageLogText(std::string& out, const RadioMessage& message, bool speakerOnly) {
  PhraseList list;
  if (!speakerOnly) {
    MessagePhrases(list, message);
    PhrasesToText(list, out);
    return;
  }
  // Someone speaking to himself is given no speaker line; this also covers a message with neither
  // caller nor callee.
  if (message.caller == message.callee) return;
  const item* ghost = Persons2::PlayerGhostAC;
  const item* seen = Persons2::PlayerSeenAC;
  if (message.caller != nullptr && (message.caller == ghost || message.caller == seen)) {
    // When the player speaks, a fixed text comes first and then the one spoken to. Kind 0 names no
    // ground station, so without a callee the fixed text stands alone.
    out += GetShellHooks().stringText(618);
    ItemPhrases(list, message.callee, 0);
  } else {
    // A ground station (no caller) is named by its voice.
    ItemPhrases(list, message.caller, message.voice);
  }
  PhrasesToText(list, out);
}

void LogText(std::string& out, SLong position, bool speakerOnly) {
  RadioMessage message;
  if (_Radio.queue.LogMessage(position, message)) MessageLogText(out, message, speakerOnly);
}

void SetController(SLong index) {
  // Not checked here: an index outside the group makes 0x5000 to 0x5200 say nothing.
  g_controller = index;
}

void ResetForTests() {
  g_placeGrid.reset();
  g_placeGridLoaded = false;
  g_controller = 1;
}

}  // namespace phrases
