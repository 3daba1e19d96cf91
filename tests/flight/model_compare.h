/*
 * Walks two models' own fields and their part lists side by side and collects the names of values
 * that disagree. Differences is the way in: it makes a short-lived Comparison over the two models
 * and returns what Run gathered. For a part list, both chains are copied into arrays of pointers,
 * the counts are checked, and parts at the same place go through small helpers that append to the
 * shared differences_ list. Links between parts become places in the owning model's list first,
 * since addresses taken from two models cannot match.
 */
#pragma once
// Compares two flight models part by part: every part list walked in step and each field of
// each part compared, pointers between parts by their place in their list. The result names
// each field that differs ("engines[0].maxrpm"), so a test can say exactly which differences
// it expects. The animation bindings are compared as a set (ordered by animation byte and
// kind), since the order in which bindings are made does not change what they show.

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "flight/anim_binding.h"
#include "flight/control_input.h"
#include "flight/cylinder.h"
#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/ground_contact.h"
#include "flight/main_plane.h"
#include "flight/surface.h"
#include "flight/thrust_point.h"
#include "world/flight_model_record.h"

namespace model_compare {

// Holds references to both models, so they must outlive the object and stay unchanged during Run.
// One object is good for one Run: the list of names is appended to and not cleared, so a second
// call would return the first call's names again along with its own.
class Comparison {
 public:
  Comparison(const Model& a, const Model& b) : a_(a), b_(b) {}

  // The order of these calls is the order of the names in the result. The steps do not depend on
  // one another: a list whose length differs ends its own step, and the later lists are still
  // compared.
  std::vector<std::string> Run() {
    Scalars();
    Engines();
    ThrustPoints();
    MainPlanes();
    Surfaces();
    Cylinders();
    Devices();
    Contacts();
    Anims();
    return differences_;
  }

 private:
  // Floats agree to a part in a million (a number printed and parsed again may come back one
  // unit in the last place away).
  static bool Near(double x, double y) {
    // Equal infinities have to be settled here: their difference is NaN, which would fail the test
    // at the end.
    if (x == y) return true;
    // NaN is unequal even to itself, so without this line a field that is NaN in both models would
    // be named as a difference.
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    // The bound grows with the larger value. For 2100 it is about 0.0021, so 2100.002 agrees and
    // 2100.003 does not. Next to zero there is no slack: 0 against 1e-9 counts as a difference.
    return std::fabs(x - y) <= 1e-6 * std::max(std::fabs(x), std::fabs(y));
  }
  void F(const std::string& name, double x, double y) {
    if (!Near(x, y)) differences_.push_back(name);
  }
  // Exact comparison, which needs no more of the type than ==. It serves whole numbers, arrays,
  // tuples and curve pointers. Curves are compared by address, so the two models must have taken
  // theirs from the same loaded curves for one curve to count as equal to itself.
  template <typename T>
  void E(const std::string& name, const T& x, const T& y) {
    if (!(x == y)) differences_.push_back(name);
  }
  // A vector gives its name once, even when two or three of its components differ.
  void V(const std::string& name, const FVec3& x, const FVec3& y) {
    if (!Near(x.x, y.x) || !Near(x.y, y.y) || !Near(x.z, y.z)) differences_.push_back(name);
  }
  // The bound is absolute because a relative one fails near zero: a frame turned by 90 degrees may
  // hold 4e-8 in one model and 0 in the other. The first entry that differs ends the walk, so a
  // matrix adds its name once.
  void M(const std::string& name, const FMatrix3& x, const FMatrix3& y) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) {
        // Matrix entries near zero: absolute.
        if (std::fabs(x.m[r][c] - y.m[r][c]) > 1e-6f) {
          differences_.push_back(name);
          return;
        }
      }
    }
  }

  // P must be the class of the parts held in that list: the static_cast checks nothing, and a
  // wrong pairing is undefined behaviour. The array keeps the order of the chain, so an index into
  // it is the same number that IndexIn gives for the part.
  template <typename P>
  static std::vector<const P*> List(const Model& m, Model::PartList list) {
    std::vector<const P*> parts;
    for (const ModelPart* p = m.parts[list]; p != nullptr; p = p->next) {
      parts.push_back(static_cast<const P*>(p));
    }
    return parts;
  }
  // The place of a part in a list; -1 for null, -2 for a part not in it.
  static int IndexIn(const Model& m, Model::PartList list, const void* part) {
    if (part == nullptr) return -1;
    int i = 0;
    for (const ModelPart* p = m.parts[list]; p != nullptr; p = p->next, ++i) {
      // This compares plain addresses, with p as a ModelPart. The pointer passed in must therefore
      // be the address of the part's ModelPart base; one to another base of the same object could
      // miss.
      if (p == part) return i;
    }
    return -2;
  }
  // Each pointer has to be looked up in the model it came from; the other model's list would not
  // contain it.
  int ThrustIndexA(const void* p) const { return IndexIn(a_, Model::THRUST_POINTS, p); }
  int ThrustIndexB(const void* p) const { return IndexIn(b_, Model::THRUST_POINTS, p); }
  // An engine seen through its ThrustSource side.
  static const void* EngineOf(const ThrustSource* s) { return dynamic_cast<const Engine*>(s); }

  // The fields are listed by hand, so a field added to Model or to its control laws goes
  // uncompared until it gets a line here.
  void Scalars() {
    E("Type", a_.Type, b_.Type);
    V("HeadPos", a_.HeadPos, b_.HeadPos);
    E("RestingPitch", a_.RestingPitch, b_.RestingPitch);
    E("RestingHeight", a_.RestingHeight, b_.RestingHeight);
    V("BaseInertia", a_.BaseInertia, b_.BaseInertia);
    E("TrimLimit", a_.TrimLimit, b_.TrimLimit);
    E("SlipstreamRudder", a_.SlipstreamRudder, b_.SlipstreamRudder);
    E("FuelCockMode", a_.FuelCockMode, b_.FuelCockMode);
    for (int r = 0; r < 4; ++r) {
      for (int t = 0; t < 4; ++t) {
        // The name carries no row or tank, so the result holds it once for each cell that differs:
        // two changed cells give "FuelCockTable" twice.
        E("FuelCockTable", a_.FuelCockTable[r][t], b_.FuelCockTable[r][t]);
      }
    }
    E("ControlForce", a_.ControlForce, b_.ControlForce);
    E("BuffetForce", a_.BuffetForce, b_.BuffetForce);
    F("BoostFactor", a_.BoostFactor, b_.BoostFactor);
    F("ContrailDuration", a_.ContrailDuration, b_.ContrailDuration);
    F("CloudBuffetFactor", a_.CloudBuffetFactor, b_.CloudBuffetFactor);
    F("ControlSpeedLow", a_.ControlSpeedLow, b_.ControlSpeedLow);
    F("ControlSpeedHigh", a_.ControlSpeedHigh, b_.ControlSpeedHigh);
    E("ControlFactor", a_.ControlFactor, b_.ControlFactor);
    E("DeviceCount", a_.DeviceCount, b_.DeviceCount);
    const ACMRecord& x = a_.controlLaws;
    const ACMRecord& y = b_.controlLaws;
    F("laws.pitchmodifier", x.pitchmodifier, y.pitchmodifier);
    F("laws.turnmodifier", x.turnmodifier, y.turnmodifier);
    F("laws.aoamodifier", x.aoamodifier, y.aoamodifier);
    F("laws.MaxElevatorForTightTurn", x.MaxElevatorForTightTurn, y.MaxElevatorForTightTurn);
    F("laws.rollmodifier", x.rollmodifier, y.rollmodifier);
    F("laws.MaxAileron", x.MaxAileron, y.MaxAileron);
    F("laws.yawmodifier", x.yawmodifier, y.yawmodifier);
    F("laws.maxdeltaforclosework", x.maxdeltaforclosework, y.maxdeltaforclosework);
    F("laws.lastdeltapitch", x.lastdeltapitch, y.lastdeltapitch);
    F("laws.deltapitchsum", x.deltapitchsum, y.deltapitchsum);
    F("laws.deltarollsum", x.deltarollsum, y.deltarollsum);
    F("laws.deltayawsum", x.deltayawsum, y.deltayawsum);
  }

  template <typename P>
  bool SameCount(const std::string& name, const std::vector<const P*>& x,
                 const std::vector<const P*>& y) {
    // Callers must leave on false. Their loops run to the size of x and index y with the same i,
    // which would read past the end of a shorter y. The count is then the one difference named for
    // that list.
    if (x.size() == y.size()) return true;
    differences_.push_back(name + ".count");
    return false;
  }

  void Engines() {
    const auto x = List<Engine>(a_, Model::ENGINES);
    const auto y = List<Engine>(b_, Model::ENGINES);
    if (!SameCount("engines", x, y)) return;
    for (size_t i = 0; i < x.size(); ++i) {
      const Engine& p = *x[i];
      const Engine& q = *y[i];
      const std::string n = "engines[" + std::to_string(i) + "].";
      E(n + "kind", p.kind, q.kind);
      F(n + "power", p.power, q.power);
      F(n + "maxrpm", p.maxrpm, q.maxrpm);
      F(n + "minrpm", p.minrpm, q.minrpm);
      F(n + "inertia", p.inertia, q.inertia);
      E(n + "Power0Curve", p.Power0Curve, q.Power0Curve);
      E(n + "Power1Curve", p.Power1Curve, q.Power1Curve);
      E(n + "PowerAltCurve", p.PowerAltCurve, q.PowerAltCurve);
      F(n + "radius", p.radius, q.radius);
      F(n + "area", p.area, q.area);
      F(n + "dir", p.dir, q.dir);
      F(n + "ratio", p.ratio, q.ratio);
      V(n + "propInertia", p.propInertia, q.propInertia);
      E(n + "propType", p.propType, q.propType);
      F(n + "minpitch", p.minpitch, q.minpitch);
      F(n + "maxpitch", p.maxpitch, q.maxpitch);
      E(n + "Starter", p.Starter, q.Starter);
      E(n + "MagType", p.MagType, q.MagType);
      F(n + "bladePitch", p.bladePitch, q.bladePitch);
      // The link between engine and thrust point is checked from both ends: here as the engine's
      // place for its point, and in ThrustPoints as the point's place for its engine.
      E(n + "thrustPoint", ThrustIndexA(p.thrustPoint), ThrustIndexB(q.thrustPoint));
    }
  }

  void ThrustPoints() {
    const auto x = List<ThrustPoint>(a_, Model::THRUST_POINTS);
    const auto y = List<ThrustPoint>(b_, Model::THRUST_POINTS);
    if (!SameCount("thrustPoints", x, y)) return;
    for (size_t i = 0; i < x.size(); ++i) {
      const std::string n = "thrustPoints[" + std::to_string(i) + "].";
      E(n + "kind", x[i]->kind, y[i]->kind);
      V(n + "position", x[i]->position, y[i]->position);
      V(n + "direction", x[i]->direction, y[i]->direction);
      // The link is held as a ThrustSource, whose address inside an Engine need not be the
      // Engine's own. EngineOf casts down first so that IndexIn can find the part; null, or a
      // source that is no Engine, becomes -1.
      E(n + "engine", IndexIn(a_, Model::ENGINES, EngineOf(x[i]->engine)),
        IndexIn(b_, Model::ENGINES, EngineOf(y[i]->engine)));
    }
  }

  void Controls(const std::string& n, const NewCtrl* p, const NewCtrl* q, const LiftControl* pc,
                const LiftControl* qc) {
    E(n + "control", pc == p, qc == q);  // the first owned control is the one used
    // The loop goes on while either chain has an entry. Stepping both pointers is sound because
    // the body returns as soon as one of them is null. Chains of two and three controls match up
    // to index 1, then give "controls[2].count".
    for (int i = 0; p != nullptr || q != nullptr; ++i, p = p->next, q = q->next) {
      const std::string c = n + "controls[" + std::to_string(i) + "].";
      if (p == nullptr || q == nullptr) {
        differences_.push_back(c + "count");
        return;
      }
      E(c + "input", p->input, q->input);
      F(c + "scalepos", p->scalepos, q->scalepos);
      F(c + "scaleneg", p->scaleneg, q->scaleneg);
      F(c + "lag", p->lag, q->lag);
      E(c + "chord", p->chord, q->chord);
    }
  }

  void MainPlanes() {
    const auto x = List<MainPlane>(a_, Model::MAIN_PLANES);
    const auto y = List<MainPlane>(b_, Model::MAIN_PLANES);
    if (!SameCount("mainPlanes", x, y)) return;
    for (size_t i = 0; i < x.size(); ++i) {
      const MainPlane& p = *x[i];
      const MainPlane& q = *y[i];
      const std::string n = "mainPlanes[" + std::to_string(i) + "].";
      // The section number is left out of the name, so a wing that differs in three sections adds
      // "sectionPos" three times. The two-element fields below behave the same way.
      for (int s = 0; s < MainPlane::SECTIONS; ++s) {
        V(n + "sectionPos", p.sectionPos[s], q.sectionPos[s]);
        M(n + "sectionFrame", p.sectionFrame[s], q.sectionFrame[s]);
      }
      for (int s = 0; s < 2; ++s) {
        E(n + "area", p.area[s], q.area[s]);
        E(n + "chord", p.chord[s], q.chord[s]);
        E(n + "span", p.span[s], q.span[s]);
        E(n + "slipThrust", ThrustIndexA(p.slipThrust[s]), ThrustIndexB(q.slipThrust[s]));
        F(n + "liftRange", p.liftRange[s], q.liftRange[s]);
      }
      E(n + "totalArea", p.totalArea, q.totalArea);
      E(n + "meanChord", p.meanChord, q.meanChord);
      E(n + "totalSpan", p.totalSpan, q.totalSpan);
      E(n + "slipShare", p.slipShare, q.slipShare);
      F(n + "cd0", p.cd0, q.cd0);
      F(n + "l", p.l, q.l);
      E(n + "clCurve", p.clCurve, q.clCurve);
      E(n + "cdCurve", p.cdCurve, q.cdCurve);
      E(n + "machCd0Curve", p.machCd0Curve, q.machCd0Curve);
      E(n + "machLCurve", p.machLCurve, q.machLCurve);
      E(n + "cmCurve", p.cmCurve, q.cmCurve);
      F(n + "buffetAoa0", p.buffetAoa0, q.buffetAoa0);
      F(n + "buffetAoa1", p.buffetAoa1, q.buffetAoa1);
      F(n + "buffetM0", p.buffetM0, q.buffetM0);
      F(n + "buffetM1", p.buffetM1, q.buffetM1);
      F(n + "ACMmaxaoa", p.ACMmaxaoa, q.ACMmaxaoa);
      Controls(n, p.ownedControls, q.ownedControls, p.control, q.control);
    }
  }

  void Surfaces() {
    const auto x = List<Surface>(a_, Model::SURFACES);
    const auto y = List<Surface>(b_, Model::SURFACES);
    if (!SameCount("surfaces", x, y)) return;
    for (size_t i = 0; i < x.size(); ++i) {
      const Surface& p = *x[i];
      const Surface& q = *y[i];
      const std::string n = "surfaces[" + std::to_string(i) + "].";
      E(n + "type", p.type, q.type);
      E(n + "description", p.description, q.description);
      F(n + "area", p.area, q.area);
      F(n + "span", p.span, q.span);
      V(n + "position", p.position, q.position);
      M(n + "frame", p.frame, q.frame);
      E(n + "slipThrust", ThrustIndexA(p.slipThrust), ThrustIndexB(q.slipThrust));
      E(n + "slipShare", p.slipShare, q.slipShare);
      E(n + "clCurve", p.clCurve, q.clCurve);
      E(n + "cdCurve", p.cdCurve, q.cdCurve);
      Controls(n, p.ownedControls, q.ownedControls, p.control, q.control);
    }
  }

  void Cylinders() {
    // The list is called DRAG_BODIES in the model, but its differences are reported under
    // "cylinders".
    const auto x = List<Cylinder>(a_, Model::DRAG_BODIES);
    const auto y = List<Cylinder>(b_, Model::DRAG_BODIES);
    if (!SameCount("cylinders", x, y)) return;
    for (size_t i = 0; i < x.size(); ++i) {
      const std::string n = "cylinders[" + std::to_string(i) + "].";
      V(n + "position", x[i]->position, y[i]->position);
      M(n + "frame", x[i]->frame, y[i]->frame);
      F(n + "length", x[i]->length, y[i]->length);
      F(n + "diax", x[i]->diax, y[i]->diax);
      F(n + "diay", x[i]->diay, y[i]->diay);
    }
  }

  void Devices() {
    const auto x = List<AeroDevice>(a_, Model::DEVICES);
    const auto y = List<AeroDevice>(b_, Model::DEVICES);
    if (!SameCount("devices", x, y)) return;
    // Pairing is by place alone. Two devices that swap places are reported field by field, not as
    // a change of order.
    for (size_t i = 0; i < x.size(); ++i) {
      const AeroDevice& p = *x[i];
      const AeroDevice& q = *y[i];
      const std::string n = "devices[" + std::to_string(i) + "].";
      E(n + "type", p.type, q.type);
      E(n + "automatic", p.automatic, q.automatic);
      E(n + "actuator", p.actuator, q.actuator);
      F(n + "dCl", p.dCl, q.dCl);
      F(n + "dCd", p.dCd, q.dCd);
      F(n + "dCm", p.dCm, q.dCm);
      F(n + "dAoa", p.dAoa, q.dAoa);
      E(n + "notches", p.notches, q.notches);
      E(n + "rate", p.rate, q.rate);
      E(n + "extendKey", p.extendKey, q.extendKey);
      E(n + "retractKey", p.retractKey, q.retractKey);
      E(n + "limitSpeed", p.limitSpeed, q.limitSpeed);
      E(n + "animIndex", p.animIndex, q.animIndex);
      E(n + "animByte", p.animByte, q.animByte);
      E(n + "rangeStart", p.rangeStart, q.rangeStart);
      E(n + "rangeEnd", p.rangeEnd, q.rangeEnd);
      E(n + "position", p.position, q.position);
      E(n + "target", p.target, q.target);
    }
  }

  void Contacts() {
    const auto x = List<ContactPoint>(a_, Model::GROUND_CONTACTS);
    const auto y = List<ContactPoint>(b_, Model::GROUND_CONTACTS);
    if (!SameCount("contacts", x, y)) return;
    for (size_t i = 0; i < x.size(); ++i) {
      const ContactPoint& p = *x[i];
      const ContactPoint& q = *y[i];
      const std::string n = "contacts[" + std::to_string(i) + "].";
      E(n + "kind", p.kind, q.kind);
      F(n + "stiffness", p.stiffness, q.stiffness);
      F(n + "damping", p.damping, q.damping);
      F(n + "rollRes", p.rollRes, q.rollRes);
      F(n + "friction", p.friction, q.friction);
      F(n + "brakeForce", p.brakeForce, q.brakeForce);
      V(n + "attach", p.attach, q.attach);
      V(n + "groundPoint", p.groundPoint, q.groundPoint);
      V(n + "strutDir", p.strutDir, q.strutDir);
      F(n + "strutLength", p.strutLength, q.strutLength);
      E(n + "retractable", p.retractable, q.retractable);
      E(n + "key", p.key, q.key);
      // The device is compared by its place in DEVICES, with -1 for a wheel that has none, so a
      // wheel with a device and one without it differ.
      E(n + "device", IndexIn(a_, Model::DEVICES, p.device), IndexIn(b_, Model::DEVICES, q.device));
    }
  }

  // A binding as what it shows: its byte, kind, range and whether it has a source of each
  // kind (addresses differ between two aircraft, offsets inside the record do not).
  using AnimKey = std::tuple<SLong, SLong, SLong, SLong, SLong, bool, bool>;
  static std::vector<AnimKey> Anims(const Model& m) {
    std::vector<AnimKey> keys;
    for (const AnimBinding* b = FirstAnimBinding(m); b != nullptr; b = b->Next()) {
      keys.emplace_back(b->nameIndex, b->kind, b->minimum, b->maximum, b->sourceOffset,
                        b->source != nullptr, b->sourceDevice != nullptr);
    }
    // The whole tuple takes part in the sort, so bindings that share byte and kind still fall into
    // a fixed order by range and source, and those that tie are equal anyway.
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  void Anims() {
    const auto x = Anims(a_);
    const auto y = Anims(b_);
    // One extra binding would shift the sorted ones after it and name them as well, so unequal
    // counts are reported alone.
    if (x.size() != y.size()) {
      differences_.push_back("anims.count");
      return;
    }
    // The number in the name is the place after sorting, not the place in the model's own list of
    // bindings.
    for (size_t i = 0; i < x.size(); ++i) E("anims[" + std::to_string(i) + "]", x[i], y[i]);
  }

  const Model& a_;
  const Model& b_;
  std::vector<std::string> differences_;
};

// The names of the fields in which the two models differ; empty when they are the same.
inline std::vector<std::string> Differences(const Model& a, const Model& b) {
  // The temporary Comparison lives until the end of this statement, and Run hands back a copy of
  // the names, so nothing returned refers to it.
  return Comparison(a, b).Run();
}

}  // namespace model_compare
