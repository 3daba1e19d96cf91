// The pilot aids: the padlock lead point, the target diamond, the padlock-centre box and the
// reticle of view mode 9.

#include "views/overlay_aids.h"

#include <algorithm>
#include <cmath>

#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "render/lib3d.h"
#include "render/lib3d_records.h"
#include "views/overlay.h"
#include "views/overlay_state.h"
#include "world/aircraft_anim.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/vehicle_types.h"

namespace overlay_aids {
namespace {

// Both colours are palette indices for DrawPaletteLine, not ARGB values.
constexpr UByte kAidColour = 120;
constexpr UByte kBoxColour = 127;
// A bit number: TargetingStep tests 1 << 10 in the detail settings.
constexpr int kDetailLeadPoint = 10;
constexpr SLong kReticleViewMode = 9;
// The predictor leads only targets nearer than this.
constexpr double kLeadRange = 100000.0;

// A fraction of a half-screen in whole pixels; the nudge keeps 0.85 x 320 at 272.
SLong AidTrunc(double v) {
  return static_cast<SLong>(v + 1e-9);
}

}  // namespace

// The minimum keeps distant targets visible: a size of 0.002 gives 6 and is raised to 10, while
// 0.03125 gives 93.75, cut to 93.
SLong DiamondRadius(float size) {
  return std::max<SLong>(10, static_cast<SLong>(size * 3000.0f));
}

std::array<Segment, 4> Diamond(SLong x, SLong y, float size) {
  const SLong r = DiamondRadius(size);
  return {Segment{x - r, y, x, y - r}, Segment{x - r, y, x, y + r}, Segment{x + r, y, x, y - r},
          Segment{x + r, y, x, y + r}};
}

// Turns angles into pixels by their share of the view angle. With 640 x 480, a view angle of
// 16384, pcHdg 2048 and pcPitch 1536, the vertical angle is 12288, the box is 160 x 120 and its
// corners are 240,180 and 400,300. Zero or negative sizes and a zero angle give an empty box at
// the origin.
Rect PadlockBox(SLong width, SLong height, UWord viewAngle, UWord pcHdg, UWord pcPitch) {
  if (viewAngle == 0 || width <= 0 || height <= 0) return Rect{0, 0, 0, 0};
  const auto av = static_cast<UWord>(static_cast<long long>(viewAngle) * height / width);
  long long w = static_cast<long long>(width) * 2 * pcHdg / viewAngle;
  // A tiny view angle can round the vertical one down to 0 (1 * 480 / 640); the full height then
  // replaces the division.
  long long h = av != 0 ? static_cast<long long>(height) * 2 * pcPitch / av : height;
  w = std::min<long long>(w, width);
  h = std::min<long long>(h, height);
  return Rect{static_cast<SLong>(width / 2 - w / 2), static_cast<SLong>(height / 2 - h / 2),
              static_cast<SLong>(width / 2 + w / 2), static_cast<SLong>(height / 2 + h / 2)};
}

// All parts are fractions of the half-screen, so the figure stretches with the screen. At 640 x
// 480 the left tick runs from x 272 to 304 and the right one from 368 to 336, leaving a gap around
// the centre.
std::vector<Segment> Reticle(SLong width, SLong height) {
  const SLong w = width / 2;
  const SLong h = height / 2;
  const double fw = static_cast<double>(w);
  const double fh = static_cast<double>(h);
  std::vector<Segment> out;
  out.push_back({AidTrunc(0.85 * fw), h, AidTrunc(0.95 * fw), h});
  out.push_back({AidTrunc(1.15 * fw), h, AidTrunc(1.05 * fw), h});
  out.push_back({w, AidTrunc(0.8 * fh), w, AidTrunc(0.93 * fh)});
  out.push_back({w, AidTrunc(1.2 * fh), w, AidTrunc(1.07 * fh)});
  // The quarter from the bottom to the right, then its mirrors about the vertical line, the
  // horizontal line and both.
  for (const int sx : {1, -1}) {
    for (const int sy : {1, -1}) {
      SLong px = w;
      SLong py = AidTrunc(fh * (1.0 + sy * 0.13));
      // Eight chords of a sixteenth of pi make a quarter of the ellipse. Each starts at the
      // rounded end of the last, so no gaps appear; the lower right quarter runs from 320,271 to
      // 352,240 at 640 x 480.
      for (int k = 1; k <= 8; ++k) {
        const double a = k * 3.14159 / 16.0;
        const SLong x = AidTrunc(fw * (1.0 + sx * 0.1 * std::sin(a)));
        const SLong y = AidTrunc(fh * (1.0 + sy * 0.13 * std::cos(a)));
        out.push_back({px, py, x, y});
        px = x;
        py = y;
      }
    }
  }
  out.push_back({w - 1, h, w + 2, h});
  out.push_back({w, h - 1, w, h + 2});
  return out;
}

}  // namespace overlay_aids

void OverLay::DrawPaletteLine(SLong x0, SLong y0, SLong x1, SLong y1, UByte index) {
  CLib3D* lib = overlay_state::S().lib;
  if (lib == nullptr) return;
  Material m;
  m.SetColour(index);
  ShapeVertex a{};
  ShapeVertex b{};
  // The library takes a 2D line's ends in screen pixels.
  a.x = static_cast<float>(x0);
  a.y = static_cast<float>(y0);
  b.x = static_cast<float>(x1);
  b.y = static_cast<float>(y1);
  a.z = b.z = 0.5f;
  a.w = b.w = 1.0f;
  // The index goes into the vertices as well as the material.
  a.diffuse = b.diffuse = index;
  lib->DrawLine2D(&m, &a, &b);
}

// Projects the target and, for aircraft, the lead point into the shared overlay state that
// DrawTargetAids reads, so it has to run before it in a frame.
void OverLay::TargetingStep() {
  auto& s = overlay_state::S();
  // Both points are cleared before the first early return, so an aid that no longer applies cannot
  // leave last frame's point behind.
  s.target.valid = false;
  s.lead.valid = false;
  if (s.lib == nullptr || s.view == nullptr) return;
  if ((GetCampaignHooks().gameSettings().detail & (1 << overlay_aids::kDetailLeadPoint)) == 0) {
    return;
  }
  const SLong mode = s.view->state.mode;
  const item* target = s.view->target;
  if (target == nullptr || (mode != 0 && mode != 2 && mode != 9)) return;
  const Coords3D& eye = s.view->viewer.World;
  // Subtracting before the conversion to float keeps the digits that large world coordinates would
  // lose.
  const float point[3] = {static_cast<float>(target->World.X - eye.X),
                          static_cast<float>(target->World.Y - eye.Y),
                          static_cast<float>(target->World.Z - eye.Z)};
  float x = 0.0f, y = 0.0f, z = 0.0f, size = 0.0f;
  s.lib->ProjectPoint(point, &x, &y, &z, &size);
  // Marked valid whatever the projection gave; DrawTargetAids does the check on x and depth.
  s.target = overlay_state::TargetPoint{true, x, y, z, size};
  // The size test is also what permits the cast to AirStruc further down.
  if (!TLX_Values.Novice_Gunnery_Predictor || target->Status.size != AIRSTRUCSIZE) return;
  const double distance = std::sqrt(static_cast<double>(point[0]) * point[0] +
                                    static_cast<double>(point[1]) * point[1] +
                                    static_cast<double>(point[2]) * point[2]);
  // The limit itself is excluded: offsets of 60000, 80000 and 0 make exactly 100000 and get no
  // lead point.
  if (distance >= overlay_aids::kLeadRange) return;
  const AirStruc* shooter = Persons2::PlayerSeenAC;
  const SLong muzzle = shooter != nullptr && shooter->classtype != nullptr
                           ? shooter->classtype->MuzzleVelocity()
                           : 0;
  const auto* aircraft = static_cast<const AirStruc*>(target);
  const SLong velocity[3] = {aircraft->vel_x, aircraft->vel_y, aircraft->vel_z};
  float lead[3] = {};
  overlay_aids::LeadPoint(point, velocity, distance, muzzle, lead);
  float lx = 0.0f, ly = 0.0f, lz = 0.0f, lsize = 0.0f;
  // The lead point is relative to the eye, like the target's, so the same projection serves both.
  s.lib->ProjectPoint(lead, &lx, &ly, &lz, &lsize);
  s.lead = overlay_state::TargetPoint{true, lx, ly, lz, lsize};
}

// The diamond, the reticle and the padlock box are decided separately, so the last two can show
// without a target. A dead player gets none of them.
void OverLay::DrawTargetAids() {
  auto& s = overlay_state::S();
  const AirStruc* player = Persons2::PlayerSeenAC;
  if (player != nullptr && player->Status.deaded) return;
  const auto& t = s.target;
  if (t.valid && t.x > -0.5f && t.depth > 1.0f) {
    const auto tx = static_cast<SLong>(t.x);
    const auto ty = static_cast<SLong>(t.y);
    for (const auto& seg : overlay_aids::Diamond(tx, ty, t.size)) {
      DrawPaletteLine(seg.x0, seg.y0, seg.x1, seg.y1, overlay_aids::kAidColour);
    }
    if (TLX_Values.Novice_Gunnery_Predictor) {
      const auto& l = s.lead;
      if (l.valid) {
        // The cross is sized from the target, not the lead point, so it keeps its proportion to
        // the diamond: a radius of 93 gives 93 / 4 = 23.
        const SLong r = overlay_aids::DiamondRadius(t.size);
        const auto lx = static_cast<SLong>(l.x);
        const auto ly = static_cast<SLong>(l.y);
        DrawPaletteLine(tx, ty, lx, ly, overlay_aids::kAidColour);
        for (const auto& seg : overlay_aids::Cross(lx, ly, r / 4, r / 4)) {
          DrawPaletteLine(seg.x0, seg.y0, seg.x1, seg.y1, overlay_aids::kAidColour);
        }
      }
      // The target is read afresh from the view and may be null by now, although the projected
      // point is still valid.
      const item* target = s.view != nullptr ? s.view->target : nullptr;
      if (target != nullptr && target->Status.size == AIRSTRUCSIZE && !target->Status.deaded &&
          ((aircraft_anim::Byte(*target, aircraft_anim::ANIM_HEAD) >> 4) & 3) != 3) {
        overlay_aids::DrawDamageDiagram(*static_cast<const AirStruc*>(target));
        overlay_aids::DrawFormationDiagram(target);
      }
    }
  }
  if (s.view != nullptr && s.view->state.mode == overlay_aids::kReticleViewMode) {
    for (const auto& seg : overlay_aids::Reticle(s.width, s.height)) {
      DrawPaletteLine(seg.x0, seg.y0, seg.x1, seg.y1, overlay_aids::kBoxColour);
    }
  }
  if (TLX_Values.DRAW_PADLOCK_CENTER_BOX && s.padlockCentreKey) {
    // The box is worked out on each draw, so changes to the view angle or screen size take effect
    // at once.
    const overlay_aids::Rect r = overlay_aids::PadlockBox(
        s.width, s.height, GetCampaignHooks().gameSettings().jibAngle,
        static_cast<UWord>(TLX_Values.PC_HDG), static_cast<UWord>(TLX_Values.PC_PITCH));
    DrawPaletteLine(r.left, r.top, r.right, r.top, overlay_aids::kBoxColour);
    DrawPaletteLine(r.right, r.top, r.right, r.bottom, overlay_aids::kBoxColour);
    DrawPaletteLine(r.right, r.bottom, r.left, r.bottom, overlay_aids::kBoxColour);
    DrawPaletteLine(r.left, r.bottom, r.left, r.top, overlay_aids::kBoxColour);
  }
}

void OverLay::SetPadlockCentreKey(bool held) {
  // Only stores the state; the box stays until a call with false.
  overlay_state::S().padlockCentreKey = held;
}
