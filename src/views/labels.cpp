/*
 * Builds the text label shown for an aircraft in the 3D view and queues it for drawing.
 * OverLay::AircraftLabel drives the work: it gets text and colour from LabelFor, projects the
 * aircraft's position to the screen, drops labels that fall outside it, and works out the fade.
 * LabelFor chooses one text style from the flags in TLX_Values and colours it by comparing sides
 * with Persons2::PlayerSeenAC. Nothing is cached here, so changed settings apply on the next call.
 */
#include "views/labels.h"

#include <algorithm>
#include <cmath>

#include "core/string_table.h"
#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "render/lib3d.h"
#include "sim/movement/movecode.h"
#include "sim/movement/movecode_table.h"
#include "views/hud.h"
#include "views/overlay.h"
#include "views/overlay_format.h"
#include "views/overlay_state.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/manoeuvre.h"
#include "world/persons2.h"
#include "world/vehicle_types.h"

namespace labels {
namespace {

constexpr SLong kShortNames = 2834;
constexpr SLong kShortNameCount = 11;
constexpr SLong kMaxDistanceMetres = 99999;
constexpr UByte kInvisibleBit = 0x40;  // of the animation head

// An aircraft without a classtype counts as code 0 and so takes the first short name.
SLong TypeCode(const AirStruc& a) {
  return a.classtype != nullptr ? static_cast<SLong>(a.classtype->qavet_PrintPlaneType) : 0;
}

// Distance is measured from the player's ghost aircraft and stays 0 when there is none.
std::string MoveCodeLabel(const AirStruc& a) {
  const AirStruc* ghost = Persons2::PlayerGhostAC;
  SLong metres = 0;
  if (ghost != nullptr) {
    const double dx = static_cast<double>(a.World.X) - ghost->World.X;
    const double dy = static_cast<double>(a.World.Y) - ghost->World.Y;
    const double dz = static_cast<double>(a.World.Z) - ghost->World.Z;
    // World units are centimetres, so 250000 becomes 2500 m. The cap is applied before the cast,
    // which keeps the value in integer range.
    metres = static_cast<SLong>(
        std::min<double>(std::sqrt(dx * dx + dy * dy + dz * dz) / 100.0, kMaxDistanceMetres));
  }
  // 30.48 cm to the foot: a Y of 304800 shows as 10000.
  const auto feet = static_cast<SLong>(a.World.Y / 30.48);
  // Forward speed (0.1 mm/s) in mph, shown in air combat only.
  const SLong mph =
      a.MoveCode() == AUTO_COMBAT ? static_cast<SLong>(a.vel_ / 10000.0 / 0.44704) : 0;
  return overlay_format::Format(
      "%s %s %d %d %d %s", {MoveCodeName(a.MoveCode()), ManoeuvreName(a.ai.manoeuvre), metres, feet,
                            mph, hud::SkillName(a.ai.combatskill)});
}

}  // namespace

const char* ShortTypeName(SLong typeCode, SLong side) {
  SLong index = typeCode;
  // Side 1 folds its first four codes into two names: 0 and 1 give index 0, 2 and 3 give 1, then 4
  // gives 2 and 12 gives 10. Other sides use the code as the index.
  if (side == 1) index = typeCode <= 1 ? 0 : typeCode <= 3 ? 1 : typeCode - 2;
  if (index < 0 || index >= kShortNameCount) return "";
  return string_table::TextOrEmpty(kShortNames + index);
}

// On false, out is left untouched. With no PlayerSeenAC, every aircraft is coloured as an enemy.
bool LabelFor(const AirStruc& a, Label& out) {
  if (a.Status.deaded) return false;
  // Made invisible by its animation data: nothing to label.
  if ((aircraft_anim::Byte(a, aircraft_anim::ANIM_HEAD) & kInvisibleBit) != 0) return false;
  const TLXValues& tlx = TLX_Values;
  const AirStruc* seen = Persons2::PlayerSeenAC;
  const SLong side = a.Nationality();
  const bool friendly = seen != nullptr && seen->Nationality() == side;
  // The order of these tests is the precedence: shortened labels win over move codes, and those
  // over single characters.
  if (tlx.SHORTENED_LABELS) {
    out.text = ShortTypeName(TypeCode(a), side);
  } else if (tlx.Show_MoveCodes) {
    out.text = MoveCodeLabel(a);
  } else if (tlx.Single_Chararacter_Labels) {
    const std::string& own =
        friendly ? tlx.Single_Character_Label_Friendly : tlx.Single_Character_Label_Enemy;
    out.text = own.empty() ? (friendly ? "w" : "e") : own;
  } else {
    // The type's name for both sides until the radio's call signs give friends theirs.
    out.text = ShortTypeName(TypeCode(a), side);
  }
  out.colour = friendly ? tlx.LABELCOLOUR_FRIENDLY : tlx.LABELCOLOUR_ENEMY;
  return true;
}

}  // namespace labels

void OverLay::AircraftLabel(AirStruc* aircraft, const float* centre) {
  auto& s = overlay_state::S();
  if (aircraft == nullptr || s.lib == nullptr || (centre == nullptr && s.view == nullptr)) return;
  labels::Label label;
  if (!labels::LabelFor(*aircraft, label)) return;
  float point[3] = {0.0f, 0.0f, 0.0f};
  if (centre != nullptr) {
    point[0] = centre[0];
    point[1] = centre[1];
    point[2] = centre[2];
  } else {
    // Subtracting before narrowing to float keeps precision far from the world origin. The fade
    // uses this vector's length, so a supplied centre must be relative to the eye too.
    const Coords3D& eye = s.view->viewer.World;
    point[0] = static_cast<float>(aircraft->World.X - eye.X);
    point[1] = static_cast<float>(aircraft->World.Y - eye.Y);
    point[2] = static_cast<float>(aircraft->World.Z - eye.Z);
  }
  float x = 0.0f, y = 0.0f, z = 0.0f, scale = 0.0f;
  s.lib->ProjectPoint(point, &x, &y, &z, &scale);
  // Written as a negated conjunction so that a NaN coordinate is rejected as well.
  if (!(x > 0.0f && x < static_cast<float>(s.width) && y > 0.0f &&
        y < static_cast<float>(s.height) && z > 1.0f)) {
    return;
  }
  SLong alpha = 255;
  if (TLX_Values.FADING_LABELS) {
    const double d = std::sqrt(static_cast<double>(point[0]) * point[0] +
                               static_cast<double>(point[1]) * point[1] +
                               static_cast<double>(point[2]) * point[2]);
    alpha = hud::LabelAlpha(static_cast<SLong>(d), TLX_Values.LABEL_FULL_ALPHA,
                            TLX_Values.LABEL_HALF_ALPHA, TLX_Values.LABEL_ZERO_ALPHA);
  }
  QueueText(static_cast<SLong>(x), static_cast<SLong>(y), label.text.c_str(), label.colour, alpha);
}
