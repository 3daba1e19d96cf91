// The model file's thrust points and its blocks with sub-keys: engines, the main plane and the
// lifting surfaces, with the keys inside them.

#include <cmath>
#include <cstdint>
#include <string>

#include "flight/builtin_models/part_builders.h"
#include "flight/control_input.h"
#include "flight/engine_part.h"
#include "flight/fm_maths.h"
#include "flight/main_plane.h"
#include "flight/model_generator.h"
#include "flight/model_keywords.h"
#include "flight/surface.h"
#include "flight/thrust_point.h"

namespace model_keywords {

namespace {

// Wing sizes stay small enough that the main plane's sums of them cannot overflow.
constexpr SLong MAX_WING_SIZE = 0x0FFFFFFF;
constexpr SLong MAX_CHORD = 0xFFFF;  // a control's chord is 16-bit

// A (group, name) pair: no curve when either word is empty or "none"; false for a name the
// curve table does not have.
bool CurvePair(const std::string& group, const std::string& name, const Curve*& out) {
  bool missing = false;
  // A null curve alone can't tell the caller what happened, because "none" gives one too. The
  // separate missing flag does: only a name absent from the table sets it and fails the line.
  out = part_builders::LookUpCurve(group.c_str(), name.c_str(), &missing);
  return !missing;
}

// The newest engine and thrust point are paired when their counts meet.
void PairNewest(ModelGenerator& g) {
  // Runs after each new engine or thrust point, so either may come first in the file. Because only
  // the newest of each are linked, and only when the counts are equal, the file has to alternate
  // them: engine, point, engine, point links both pairs, while two points followed by two engines
  // links only the second pair.
  if (g.engineCount == g.thrustPointCount && g.engineCount > 0) {
    LinkEngine(*g.engines[g.engineCount - 1], g.thrustPoints[g.thrustPointCount - 1]);
  }
}

// A thrust point named by its number, 1 to the current count; null outside.
ThrustPoint* ThrustPointNumber(const ModelGenerator& g, SLong n) {
  // Numbers in the file start at 1 and the array at 0. Testing against the current count, not the
  // array size, keeps a number whose thrust point has not been read yet from yielding an empty
  // slot.
  if (n < 1 || n > g.thrustPointCount) return nullptr;
  return g.thrustPoints[n - 1];
}

}  // namespace

namespace handlers {

using namespace part_builders;

// Reads a kind word, a position and two angles. The z value is made relative to g.CoG, which is 0
// until the Model line sets it, so that line has to come earlier in the file. Every check, the
// closing brace included, precedes AddThrustPoint, so a failed line adds nothing and leaves the
// count alone.
Outcome Thrustpoint(ModelGenerator& g, int) {
  std::string kind;
  float v[5];
  if (!g.Open() || !g.Word(kind) || !g.Reals(v, 5) || !g.ShiftZ(v[2])) return Outcome::FAILED;
  if (g.thrustPointCount >= ModelGenerator::MAX_THRUST_POINTS) return Outcome::FAILED;
  // The radians serve only the test that the conversion stays finite; the values as read are what
  // gets passed on.
  const float pitch = Degs2Rads(v[3]), yaw = Degs2Rads(v[4]);
  if (!std::isfinite(pitch) || !std::isfinite(yaw) || !g.Close()) return Outcome::FAILED;
  g.thrustPoints[g.thrustPointCount++] =
      AddThrustPoint(*g.model, ThrustKindOf(kind), FVec3{v[0], v[1], v[2]}, v[3], v[4]);
  PairNewest(g);
  return Outcome::DONE;
}

// Once the brace is open, a failure is FAILED_BLOCK instead of FAILED, since the sub-keys up to
// the closing brace are still unread. The handler's own name hides the part class here, which is
// why the class is written ::Engine.
Outcome Engine(ModelGenerator& g, int) {
  if (!g.Open()) return Outcome::FAILED;
  std::string kind;
  float horsepower = 0, maxrpm = 0, minrpm = 0, inertia = 0;
  if (!g.Word(kind) || !g.Real(horsepower) || !g.Real(maxrpm) || !g.Real(minrpm) ||
      !g.Real(inertia)) {
    return Outcome::FAILED_BLOCK;
  }
  // Written as !(x > 0), these tests turn away 0, negative values and NaN alike. The horsepower is
  // tried in watts because a number that fits a float can still overflow once multiplied.
  if (g.engineCount >= ModelGenerator::MAX_ENGINES || !(maxrpm > 0.0f) || !(inertia > 0.0f) ||
      !std::isfinite(horsepower * ::Engine::HP_TO_W)) {
    return Outcome::FAILED_BLOCK;
  }
  ::Engine* engine = AddEngine(*g.model, EngineKindOf(kind), horsepower, maxrpm, minrpm, inertia);
  // The array slot must be filled before PairNewest, which reads it, and currentEngine before
  // ReadSubKeys, whose handlers apply their values to it.
  g.engines[g.engineCount++] = engine;
  g.currentEngine = engine;
  PairNewest(g);
  ReadSubKeys(g, kEngine, engine);
  return Outcome::DONE;
}

Outcome MainPlane(ModelGenerator& g, int) {
  if (!g.Open()) return Outcome::FAILED;
  SLong v[6];
  for (int i = 0; i < 6; ++i) {
    // Areas may be 0; a chord or span of 0 would leave the wing without a size.
    const bool area = i % 3 == 0;
    // The six values are two groups of three. Indexes 0 and 3 are the areas, since i % 3 is 0
    // there, and accept 0; indexes 1, 2, 4 and 5 start at 1.
    if (!g.Int(v[i], area ? 0 : 1, MAX_WING_SIZE)) return Outcome::FAILED_BLOCK;
  }
  if (!g.HasRoom(::Model::MAIN_PLANES)) return Outcome::FAILED_BLOCK;
  auto* wing = new ::MainPlane(*g.model, v[0], v[1], v[2], v[3], v[4], v[5]);
  // A plain pointer for the sub-key handlers. It stays set after the block ends, until the next
  // main plane replaces it.
  g.currentMainPlane = wing;
  ReadSubKeys(g, kMainPlane, wing);
  return Outcome::DONE;
}

Outcome Surface(ModelGenerator& g, int) {
  if (!g.Open()) return Outcome::FAILED;
  SLong type = 0, description = 0;
  float area = 0, span = 0;
  // Type and description may be any 32-bit whole number. Room in the surface list is tested last,
  // but still before the part is built, as building it is what adds it to the model.
  if (!g.Int(type, INT32_MIN, INT32_MAX) || !g.Int(description, INT32_MIN, INT32_MAX) ||
      !g.Real(area) || !g.Real(span) || !g.HasRoom(::Model::SURFACES)) {
    return Outcome::FAILED_BLOCK;
  }
  auto* surface = new ::Surface(*g.model, type, description, area, span);
  g.currentSurface = surface;
  ReadSubKeys(g, kSurface, surface);
  return Outcome::DONE;
}

// Applies to the engine whose block was read last. Without one the line fails before its brace is
// even consumed.
Outcome PropInertia(ModelGenerator& g, int) {
  float v[3];
  if (g.currentEngine == nullptr || !g.Open() || !g.Reals(v, 3) || !g.Close()) {
    return Outcome::FAILED;
  }
  SetPropInertia(*g.currentEngine, FVec3{v[0], v[1], v[2]});
  return Outcome::DONE;
}

Outcome PropType(ModelGenerator& g, int) {
  std::string kind;
  float minPitch = 0, maxPitch = 0;
  if (g.currentEngine == nullptr || !g.Open() || !g.Word(kind) || !g.Real(minPitch) ||
      !g.Real(maxPitch)) {
    return Outcome::FAILED;
  }
  // PropTypeOf answers 0 for a word it does not know, and that fails the line before the engine is
  // touched.
  const SLong type = PropTypeOf(kind);
  if (type == 0 || !g.Close()) return Outcome::FAILED;
  SetPropType(*g.currentEngine, type, minPitch, maxPitch);
  return Outcome::DONE;
}

Outcome Propeller(ModelGenerator& g, int) {
  float v[4];
  if (g.currentEngine == nullptr || !g.Open() || !g.Reals(v, 4) || !g.Close()) {
    return Outcome::FAILED;
  }
  SetPropeller(*g.currentEngine, v[0], v[1], v[2], v[3]);
  return Outcome::DONE;
}

// One key serves three kinds of block, and the context decides the words expected: three (group,
// name) pairs for an engine, one group with five names for a main plane, two pairs for a surface.
// The curves are gathered in a local array and assigned only after the closing brace, so a line
// that fails halfway leaves the part's earlier curves in place.
Outcome Curves(ModelGenerator& g, int context) {
  if (!g.Open()) return Outcome::FAILED;
  if (context == ENGINE && g.currentEngine != nullptr) {
    std::string w[6];
    const Curve* c[3];
    for (std::string& word : w) {
      if (!g.Word(word)) return Outcome::FAILED;
    }
    for (int i = 0; i < 3; ++i) {
      // Words 2i and 2i + 1 form pair i: for i = 1 the group is w[2] and the name w[3].
      if (!CurvePair(w[2 * i], w[2 * i + 1], c[i])) return Outcome::FAILED;
    }
    if (!g.Close()) return Outcome::FAILED;
    g.currentEngine->Power0Curve = c[0];
    g.currentEngine->Power1Curve = c[1];
    g.currentEngine->PowerAltCurve = c[2];
    return Outcome::DONE;
  }
  if (context == MAIN_PLANE && g.currentMainPlane != nullptr) {
    std::string group, names[5];
    const Curve* c[5];
    if (!g.Word(group)) return Outcome::FAILED;
    for (std::string& word : names) {
      if (!g.Word(word)) return Outcome::FAILED;
    }
    // The lift curve must be there: the wing has no lift without it.
    if (NoCurve(group.c_str()) || NoCurve(names[0].c_str())) return Outcome::FAILED;
    for (int i = 0; i < 5; ++i) {
      // Past the lift curve, a name of "none" is accepted here and gives that slot no curve; an
      // unknown name still fails the whole line.
      if (!CurvePair(group, names[i], c[i])) return Outcome::FAILED;
    }
    if (!g.Close()) return Outcome::FAILED;
    g.currentMainPlane->SetCurves(c[0], c[1], c[2], c[3], c[4]);
    return Outcome::DONE;
  }
  if (context == SURFACE && g.currentSurface != nullptr) {
    std::string w[4];
    const Curve* c[2];
    for (std::string& word : w) {
      if (!g.Word(word)) return Outcome::FAILED;
    }
    for (int i = 0; i < 2; ++i) {
      if (!CurvePair(w[2 * i], w[2 * i + 1], c[i])) return Outcome::FAILED;
    }
    if (!g.Close()) return Outcome::FAILED;
    g.currentSurface->clCurve = c[0];
    g.currentSurface->cdCurve = c[1];
    return Outcome::DONE;
  }
  return Outcome::FAILED;
}

// A main plane takes two points and a surface one. Each point's z (indexes 2 and 5) is shifted by
// the CoG like the thrust points', so all parts share one origin.
Outcome Position(ModelGenerator& g, int context) {
  float v[6];
  if (context == MAIN_PLANE && g.currentMainPlane != nullptr) {
    if (!g.Open() || !g.Reals(v, 6) || !g.ShiftZ(v[2]) || !g.ShiftZ(v[5]) || !g.Close()) {
      return Outcome::FAILED;
    }
    g.currentMainPlane->SetPositions(FVec3{v[0], v[1], v[2]}, FVec3{v[3], v[4], v[5]});
    return Outcome::DONE;
  }
  if (context == SURFACE && g.currentSurface != nullptr) {
    if (!g.Open() || !g.Reals(v, 3) || !g.ShiftZ(v[2]) || !g.Close()) return Outcome::FAILED;
    g.currentSurface->position = FVec3{v[0], v[1], v[2]};
    return Outcome::DONE;
  }
  return Outcome::FAILED;
}

// Has the same shape as Position but without ShiftZ, because an orientation does not depend on
// where the origin lies.
Outcome Orientation(ModelGenerator& g, int context) {
  float v[6];
  if (context == MAIN_PLANE && g.currentMainPlane != nullptr) {
    if (!g.Open() || !g.Reals(v, 6) || !g.Close()) return Outcome::FAILED;
    g.currentMainPlane->SetOrientations(FVec3{v[0], v[1], v[2]}, FVec3{v[3], v[4], v[5]});
    return Outcome::DONE;
  }
  if (context == SURFACE && g.currentSurface != nullptr) {
    if (!g.Open() || !g.Reals(v, 3) || !g.Close()) return Outcome::FAILED;
    g.currentSurface->SetOrientation(FVec3{v[0], v[1], v[2]});
    return Outcome::DONE;
  }
  return Outcome::FAILED;
}

Outcome Slipstream(ModelGenerator& g, int context) {
  SLong t1 = 0, t2 = 0, share = 0;
  if (context == MAIN_PLANE && g.currentMainPlane != nullptr) {
    if (!g.Open() || !g.Int(t1, 1, ModelGenerator::MAX_THRUST_POINTS) ||
        !g.Int(t2, 1, ModelGenerator::MAX_THRUST_POINTS) || !g.Int(share, 0, 100)) {
      return Outcome::FAILED;
    }
    // Int accepted any number up to the array size; this lookup also demands that the point exists
    // already. Thrust points therefore have to stand before the block that names them.
    ThrustPoint* starboard = ThrustPointNumber(g, t1);
    ThrustPoint* port = ThrustPointNumber(g, t2);
    if (starboard == nullptr || port == nullptr || !g.Close()) return Outcome::FAILED;
    SetSlipstream(*g.currentMainPlane, starboard, port, share);
    return Outcome::DONE;
  }
  if (context == SURFACE && g.currentSurface != nullptr) {
    if (!g.Open() || !g.Int(t1, 1, ModelGenerator::MAX_THRUST_POINTS) || !g.Int(share, 0, 100)) {
      return Outcome::FAILED;
    }
    ThrustPoint* point = ThrustPointNumber(g, t1);
    if (point == nullptr || !g.Close()) return Outcome::FAILED;
    SetSlipstream(*g.currentSurface, point, share);
    return Outcome::DONE;
  }
  return Outcome::FAILED;
}

Outcome Control(ModelGenerator& g, int context) {
  ::MainPlane* wing = context == MAIN_PLANE ? g.currentMainPlane : nullptr;
  ::Surface* surface = context == SURFACE ? g.currentSurface : nullptr;
  // The context lets at most one of the two pointers be set, so past this test exactly one is, and
  // the code below can choose by testing wing alone.
  if (wing == nullptr && surface == nullptr) return Outcome::FAILED;
  std::string input;
  if (!g.Open() || !g.Word(input)) return Outcome::FAILED;
  NewCtrl::Input which = NewCtrl::ELEVATOR;
  if (!ControlInputOf(input, which)) {
    // A control of no deflection the model has: the line ends without effect.
    g.reader->SkipPastChar('}');
    return Outcome::DONE;
  }
  SLong chord = 0;
  float scalePos = 0, scaleNeg = 0, lag = 1.0f;
  // The chord's upper bound protects the cast to UWord further down: 65536 would wrap to 0.
  if (!g.Int(chord, 0, MAX_CHORD) || !g.Real(scalePos) || !g.Real(scaleNeg)) {
    return Outcome::FAILED;
  }
  // The lag is optional. A closing brace straight after the two scales keeps the default of 1.0;
  // anything else there must be a valid number.
  if (!g.reader->NextIs('}') && !g.Real(lag)) return Outcome::FAILED;
  // Only a part's first control acts; the rest are bounded like any list of parts.
  int controls = 0;
  for (const NewCtrl* c = wing != nullptr ? wing->ownedControls : surface->ownedControls;
       c != nullptr; c = c->next) {
    ++controls;
  }
  // The count is taken before this line's control is added: with 254 present the new one becomes
  // the 255th and is accepted, with 255 present the line fails.
  if (controls >= ModelGenerator::MAX_PARTS || !g.Close()) return Outcome::FAILED;
  AddControl(*g.model, wing, surface, which, static_cast<UWord>(chord), scalePos, scaleNeg, lag);
  return Outcome::DONE;
}

// Needs a main plane read earlier, and changes it only once both numbers and the closing brace
// have been read.
Outcome DragPolar(ModelGenerator& g, int) {
  float cd0 = 0, l = 0;
  if (g.currentMainPlane == nullptr || !g.Open() || !g.Real(cd0) || !g.Real(l) || !g.Close()) {
    return Outcome::FAILED;
  }
  SetDragPolar(*g.currentMainPlane, cd0, l);
  return Outcome::DONE;
}

}  // namespace handlers
}  // namespace model_keywords
