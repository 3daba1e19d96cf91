// The pilot aids that read the world: the gunnery lead point's geometry, the target's damage
// diagram, the formation diagram of the player's group and the enemy position indicator.

#include <algorithm>
#include <cmath>

#include "ai/engagement/engagement.h"
#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "render/lib3d_records.h"
#include "sim/movement/movecode.h"
#include "sim/routes/routes.h"
#include "views/overlay.h"
#include "views/overlay_aids.h"
#include "views/overlay_state.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/launcher_types.h"
#include "world/persons2.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"

namespace overlay_aids {
namespace {

constexpr UByte kDiagramDamaged = 120;
constexpr UByte kDiagramSound = 192;
constexpr UByte kHomeColour = 120;
constexpr UByte kStayColour = 0;
constexpr UByte kDiagramColour = 120;
// The UByte colours above go to DrawPaletteLine, while these two are ULong values for DrawLine.
constexpr ULong kEpiEnemy = 0xFF0000;
constexpr ULong kEpiFriend = 0x0000FF;
constexpr UWord kEpiImage = 0x820D;
constexpr float kEpiPhaseStep = 0.08f;
constexpr int kEpiHudFlag = 20;
// Bounds both list walks of DrawGroupRows, so a chain that links back to itself still ends.
constexpr int kWalkGuard = 256;  // flights of a group and aircraft of a flight, at most

// A fraction of the screen in whole pixels.
SLong DiagramPx(double fraction, SLong size) {
  // The 1e-9 keeps a product that should be whole from losing a pixel: 0.29 x 100 is
  // 28.999999999999996 in doubles and would truncate to 28 instead of 29.
  return static_cast<SLong>(fraction * static_cast<double>(size) + 1e-9);
}

bool SingleEngineType(int t) {
  return t == 17 || t == 23 || t == 25 || t == 32 || t == 44;
}
bool TwinEngineType(int t) {
  return t == 19 || t == 20 || t == 22 || t == 24 || t == 45;
}

}  // namespace

std::array<Segment, 2> Cross(SLong x, SLong y, SLong hx, SLong hy) {
  return {Segment{x - hx, y - hy, x + hx, y + hy}, Segment{x - hx, y + hy, x + hx, y - hy}};
}

void LeadPoint(const float position[3], const SLong velocity[3], double distance, SLong muzzle,
               float out[3]) {
  // The flight time in whole milliseconds, as the predictor has always counted it.
  const double time = muzzle > 0 ? std::floor(distance * 100000.0 / muzzle) : 0.0;
  // 100000 joins two scales: 100 for cm to 0.1 mm and 1000 for seconds to milliseconds. At 50000
  // cm and a muzzle speed of 8000000 the time is 625 ms; a velocity of 1000000 then adds 6250 cm.
  // Each component is read before it is written, so out may be the position array itself.
  for (int i = 0; i < 3; ++i) {
    out[i] = static_cast<float>(position[i] + velocity[i] * time / 100000.0);
  }
}

std::vector<PaletteSegment> DamageDiagram(SLong width, SLong height, int damageType,
                                          const UByte damage[kDamageBytes], SLong roundsLeft) {
  const SLong W = width;
  const SLong H = height;
  const auto colour = [damage](int byte) {
    // The byte's number picks the threshold and the comparison is strict: a value of 100 is
    // damaged in byte 149 but sound in byte 150, and 63 in byte 149 already counts as damaged.
    const int threshold = byte <= 149 ? 63 : 127;
    return damage[byte - kFirstDamageByte] < threshold ? kDiagramSound : kDiagramDamaged;
  };
  std::vector<PaletteSegment> out;
  // A part across: two rows; a part down: two columns.
  const auto across = [&](double x0, double x1, double y, int byte) {
    const SLong py = DiagramPx(y, H);
    const SLong a = DiagramPx(x0, W);
    const SLong b = DiagramPx(x1, W);
    out.push_back({Segment{a, py, b, py}, colour(byte)});
    // The second row is added after scaling, so a part stays two pixels thick at any screen size.
    out.push_back({Segment{a, py + 1, b, py + 1}, colour(byte)});
  };
  const auto down = [&](double x, double y0, double y1, int byte) {
    const SLong px = DiagramPx(x, W);
    const SLong a = DiagramPx(y0, H);
    const SLong b = DiagramPx(y1, H);
    out.push_back({Segment{px, a, px, b}, colour(byte)});
    out.push_back({Segment{px + 1, a, px + 1, b}, colour(byte)});
  };
  using namespace aircraft_anim;
  // The four wing parts lie end to end: on a screen 1000 wide they meet at x 775, 800 and 825.
  across(0.75, 0.775, 0.05, LEFTWINGOUT);
  across(0.775, 0.8, 0.05, LEFTWINGIN);
  across(0.8, 0.825, 0.05, RIGHTWINGIN);
  across(0.825, 0.85, 0.05, RIGHTWINGOUT);
  across(0.785, 0.815, 0.11, TAIL);
  // A type in neither list, such as the -1 DrawDamageDiagram passes for a target without a class,
  // gets just the wings, the tailplane and the bar.
  if (SingleEngineType(damageType)) {
    down(0.8, 0.02, 0.04, ENGINELEFT);
    down(0.8, 0.04, 0.06, CANOPY);
    down(0.8, 0.06, 0.1, Other);
    down(0.8, 0.1, 0.12, FINLEFT);
  } else if (TwinEngineType(damageType)) {
    down(0.775, 0.035, 0.055, ENGINELEFT);
    down(0.825, 0.035, 0.055, ENGINERIGHT);
    down(0.8, 0.02, 0.035, CANOPY);
    down(0.8, 0.035, 0.11, Other);
    down(0.785, 0.105, 0.12, FINLEFT);
    down(0.815, 0.105, 0.12, FINRIGHT);
  }
  const SLong barX = DiagramPx(0.86, W);
  // The bar grows upwards from 0.12 H. On a screen 1000 high, 1000 rounds give a top of (0.12 -
  // 0.036) x 1000 = 84 and a foot at 120; no rounds leave a bar of no length.
  const double top = (0.12 - 0.000036 * static_cast<double>(std::max<SLong>(0, roundsLeft))) * H;
  out.push_back(
      {Segment{barX, static_cast<SLong>(std::floor(top + 1e-9)), barX, DiagramPx(0.12, H)},
       kDiagramColour});
  return out;
}

// Shared by the mark and the cross on the current target, so the two stay on one centre. Row 1,
// place 2 on a 1000 x 1000 screen is (690, 40).
void FormationPoint(SLong width, SLong height, int row, int place, SLong& x, SLong& y) {
  x = DiagramPx(0.65 + 0.02 * place, width);
  y = DiagramPx(0.02 + 0.02 * row, height);
}

std::array<Segment, 3> FormationMark(SLong width, SLong height, int row, int place) {
  SLong x = 0, y = 0;
  FormationPoint(width, height, row, place, x, y);
  // The sizes are scaled apart from the position, so rounding cannot make marks differ from row to
  // row. At 1000 x 1000 they are 6, 3, 4 and 8 pixels.
  const SLong stroke = DiagramPx(0.006, width);
  const SLong foot = DiagramPx(0.003, width);
  const SLong up = DiagramPx(0.004, height);
  const SLong low = DiagramPx(0.008, height);
  return {Segment{x - stroke, y, x + stroke, y}, Segment{x, y - up, x, y + low},
          Segment{x - foot, y + low, x + foot, y + low}};
}

EpiFrame EpiLayout(SLong width, SLong height, float xRadius, float yRadius, float phase) {
  EpiFrame f;
  // One setting at 0 or below discards both. The breathing radii are plain pixels, not scaled to
  // the screen, and move in opposition: rx runs from 8 to 44 while ry runs from 9.2 down to 2.
  if (xRadius <= 0.0f || yRadius <= 0.0f) {
    const float s = std::sin(phase);
    f.rx = 18.0f * s + 26.0f;
    f.ry = (28.0f - 18.0f * s) / 5.0f;
  } else {
    f.rx = xRadius * static_cast<float>(width) / 640.0f;
    f.ry = yRadius * static_cast<float>(height) / 640.0f;
  }
  // Multiplied before the integer division, since 10 / 640 alone would be 0; a width of 1366 gives
  // 21.
  f.left = 10 * width / 640;
  f.top = 10 * height / 640;
  f.side = static_cast<SLong>(2.0f * f.rx);
  f.cx = static_cast<float>(f.left) + f.rx;
  // The image is a square of side 2 rx, so its centre lies rx below the top, not ry.
  f.cy = static_cast<float>(f.top) + f.rx;
  return f;
}

std::array<Segment, 3> EpiPlot(const EpiFrame& f, SLong dx, SLong dy, SLong dz) {
  const float range = static_cast<float>(kEpiRange);
  // dx and dy are scaled by rx and dz by the flatter ry, which gives the tilted view. With rx 100,
  // ry 30 and centre (120, 115), an offset of (400000, 200000, 400000) plots at (170, 100) with
  // its stalk's end at y 75. A negative dy turns the stalk downwards.
  const auto px = static_cast<SLong>(f.cx + f.rx * static_cast<float>(dx) / range);
  const auto py = static_cast<SLong>(f.cy - f.ry * static_cast<float>(dz) / range);
  const auto top =
      static_cast<SLong>(static_cast<float>(py) - f.rx * static_cast<float>(dy) / range);
  return {Segment{px, py, px, top}, Segment{px - 1, top, px + 2, top},
          Segment{px, py, static_cast<SLong>(f.cx), static_cast<SLong>(f.cy)}};
}

namespace {

// The rounds left over the target's launcher records.
SLong RoundsLeft(const AirStruc& target) {
  SLong rounds = 0;
  const int count = launcher_record::Count(target);
  for (int n = 0; n < count; ++n) {
    const UByte* record = launcher_record::Record(target, n);
    // A missing record ends the count; records after it are not added.
    if (record == nullptr) break;
    // A negative count is taken as 0, so it cannot eat into the rounds of the other launchers.
    rounds += std::max<SLong>(0, launcher_record::Rounds(record));
  }
  return rounds;
}

void DrawSegments(const std::vector<PaletteSegment>& segs) {
  for (const PaletteSegment& p : segs) {
    OverLay::DrawPaletteLine(p.seg.x0, p.seg.y0, p.seg.x1, p.seg.y1, p.colour);
  }
}

// The player's ghost aircraft's record stands for the seen one in the diagram.
const AirStruc* Shown(const AirStruc* member) {
  if (member == Persons2::PlayerGhostAC && Persons2::PlayerSeenAC != nullptr) {
    return Persons2::PlayerSeenAC;
  }
  return member;
}

// Rows of one group from row `row` on, one a flight; returns the row after the last one and the
// first member found in air combat (its opponent), when any.
int DrawGroupRows(AirStruc& anyMember, int row, const item* current, AirStruc** opponent) {
  auto& s = overlay_state::S();
  AirStruc* first = FindFormpos0(anyMember);
  // The links are followed from the ghost's record when the walk would start at the player's seen
  // aircraft; Shown turns it back into the seen one for the colour and the combat test.
  if (first == Persons2::PlayerSeenAC && Persons2::PlayerGhostAC != nullptr) {
    first = Persons2::PlayerGhostAC;
  }
  int flights = 0;
  for (AirStruc* flight = first; flight != nullptr && flights < kWalkGuard;
       flight = flight->fly.nextflight, ++flights, ++row) {
    int place = 0;
    int walked = 0;
    for (FormationItem* m = flight; m != nullptr && walked < kWalkGuard;
         m = m->follower, ++walked) {
      // Checked before the cast to AirStruc. A skipped member still counts towards the guard but
      // takes no place, so the row has no gap.
      if (m->Status.size != AIRSTRUCSIZE) continue;
      const AirStruc* a = Shown(static_cast<AirStruc*>(m));
      const UByte colour =
          ai::ShouldGoHome(const_cast<AirStruc*>(a)) == 1 ? kHomeColour : kStayColour;
      for (const Segment& seg : FormationMark(s.width, s.height, row, place)) {
        OverLay::DrawPaletteLine(seg.x0, seg.y0, seg.x1, seg.y1, colour);
      }
      // Both pointers are compared because they differ for the player's ghost, and the current
      // target may be either record.
      if (current != nullptr && (a == current || m == current)) {
        SLong x = 0, y = 0;
        FormationPoint(s.width, s.height, row, place, x, y);
        for (const Segment& seg :
             Cross(x, y, DiagramPx(0.01, s.width), DiagramPx(0.01, s.height))) {
          OverLay::DrawPaletteLine(seg.x0, seg.y0, seg.x1, seg.y1, colour);
        }
      }
      // The first match in walk order is kept. The second call passes null here, so the opponents'
      // own opponents are not followed.
      if (opponent != nullptr && *opponent == nullptr && a->MoveCode() == AUTO_COMBAT &&
          a->ai.unfriendly != nullptr && a->ai.unfriendly->Status.size == AIRSTRUCSIZE) {
        *opponent = static_cast<AirStruc*>(a->ai.unfriendly);
      }
      ++place;
    }
  }
  return row;
}

}  // namespace

void DrawDamageDiagram(const AirStruc& target) {
  const auto& s = overlay_state::S();
  UByte damage[kDamageBytes] = {};
  for (int i = 0; i < kDamageBytes; ++i) {
    damage[i] = aircraft_anim::Byte(target, kFirstDamageByte + i);
  }
  const int type = target.classtype != nullptr
                       ? QavetType(static_cast<int>(target.classtype->qavet_SkinDamagePlaneType),
                                   "classtype->qavet_SkinDamagePlaneType")
                       : -1;
  DrawSegments(DamageDiagram(s.width, s.height, type, damage, RoundsLeft(target)));
}

void DrawFormationDiagram(const item* current) {
  AirStruc* player = Persons2::PlayerSeenAC;
  if (player == nullptr) return;
  AirStruc* opponent = nullptr;
  // With two flights in rows 0 and 1, next is 2 and the opponents start at row 3.
  const int next = DrawGroupRows(*player, 0, current, &opponent);
  // The opponents after a blank row.
  if (opponent != nullptr) DrawGroupRows(*opponent, next + 1, current, nullptr);
}

void DrawEnemyPositionIndicator() {
  auto& s = overlay_state::S();
  if (!TLX_Values.ENEMY_POSITION_INDICATOR || !GetCampaignHooks().optionBit(kEpiHudFlag)) return;
  if (s.view == nullptr) return;
  const EpiFrame f =
      EpiLayout(s.width, s.height, TLX_Values.EPI_RADIUS, TLX_Values.EPI_Y_RADIUS, s.epiPhase);
  // Stepped after the layout and only when the indicator is drawn, so the breathing halts while it
  // is hidden.
  s.epiPhase += kEpiPhaseStep;
  const ImageMap* image = overlay_text::OverlayImage(kEpiImage);
  const SLong iw = image != nullptr ? image->width : 0;
  const SLong ih = image != nullptr ? image->height : 0;
  OverLay::DrawImage(kEpiImage, f.left, f.top, f.side, f.side, 0, 0, iw, ih);
  SLong positions[3 * kEpiMostAircraft] = {};
  UByte enemy[kEpiMostAircraft] = {};
  const SLong last = s.view->ListNearbyAircraft(kEpiMostAircraft, positions, enemy, kEpiRange);
  // The call returns the last index, not a count: -1 means no aircraft. The cap keeps the loop
  // inside both arrays.
  const SLong count = std::min<SLong>(last + 1, kEpiMostAircraft);
  for (SLong i = 0; i < count; ++i) {
    const ULong colour = enemy[i] != 0 ? kEpiEnemy : kEpiFriend;
    for (const Segment& seg :
         EpiPlot(f, positions[3 * i], positions[3 * i + 1], positions[3 * i + 2])) {
      OverLay::DrawLine(seg.x0, seg.y0, seg.x1, seg.y1, colour);
    }
  }
}

}  // namespace overlay_aids
