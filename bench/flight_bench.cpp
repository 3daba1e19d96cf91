// The flight model's per-step costs: curve evaluation, the deterministic sine, arc tangent
// and power against the C library's, the table square root against the exact one, one step
// of a model without parts, the parts step of an airframe and the engine step of a Bf109 engine;
// building a model at a hand-over: reading a built-in model file and the built-in generator;
// the whole step of full models (the AI's and the player's realistic step) in blocks of 64
// steps, one aircraft and fleets of 64 and 512 flown by the AI.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/math_lib.h"
#include "core/math_lib_fast_sqrt.h"
#include "flight/builtin_models/builtin_models.h"
#include "flight/curve.h"
#include "flight/control_laws.h"
#include "flight/curves_file.h"
#include "flight/cylinder.h"
#include "flight/engine_part.h"
#include "flight/device_aero.h"
#include "flight/flight_model.h"
#include "flight/fm_maths.h"
#include "flight/main_plane.h"
#include "flight/model_generator.h"
#include "flight/model_integration.h"
#include "flight/surface.h"
#include "flight/thrust_point.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/builtin_types.h"
#include "world/campaign_hooks.h"
#include "world/item_air_struc.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"

namespace {

void BM_CurveEvaluate(benchmark::State& state) {
  curves::ResetForTests();
  AddBuiltInCurves();
  const Curve* wing = FindCurveExact("COMM", "WingCl");
  float x = -1.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(wing->Evaluate(x));
    x += 0.01f;
    if (x > 8.0f) x = -1.0f;
  }
  curves::ResetForTests();
}
BENCHMARK(BM_CurveEvaluate);

// F over from..to in steps, again and again.
template <typename T, T (*F)(T)>
void Sweep(benchmark::State& state, T from, T to, T step) {
  T x = from;
  for (auto _ : state) {
    benchmark::DoNotOptimize(F(x));
    x += step;
    if (x > to) x = from;
  }
}
template <double (*F)(double)>
void Sweep(benchmark::State& state, double from, double step) {
  Sweep<double, F>(state, from, -from, step);
}

double LibSin(double x) {
  return std::sin(x);
}
double LibAtan(double x) {
  return std::atan(x);
}
// The atmosphere's power: a base in 0..1 to 4.14.
double LibPow(double x) {
  return std::pow(x, 4.14);
}
double OwnPow(double x) {
  return MathLib::Power(x, 4.14);
}
float LibPowF(float x) {
  return std::pow(x, 4.14f);
}
float OwnPowF(float x) {
  return MathLib::PowF(x, 4.14f);
}
double OwnAtan2(double x) {
  return MathLib::ArcTangent2(x, 0.7);
}
double LibAtan2(double x) {
  return std::atan2(x, 0.7);
}

void BM_SineOwn(benchmark::State& s) {
  Sweep<MathLib::Sine>(s, -10.0, 0.0137);
}
void BM_SineLibrary(benchmark::State& s) {
  Sweep<LibSin>(s, -10.0, 0.0137);
}
void BM_ArcTangentOwn(benchmark::State& s) {
  Sweep<MathLib::ArcTangent>(s, -10.0, 0.0137);
}
void BM_ArcTangentLibrary(benchmark::State& s) {
  Sweep<LibAtan>(s, -10.0, 0.0137);
}
void BM_ArcTangent2Own(benchmark::State& s) {
  Sweep<OwnAtan2>(s, -10.0, 0.0137);
}
void BM_ArcTangent2Library(benchmark::State& s) {
  Sweep<LibAtan2>(s, -10.0, 0.0137);
}
// Far beyond any angle of the world: the reduction against 2/pi's long expansion.
void BM_SineOwnHugeArgument(benchmark::State& s) {
  Sweep<double, MathLib::Sine>(s, 1e20, 2e20, 1.37e15);
}
void BM_SineLibraryHugeArgument(benchmark::State& s) {
  Sweep<double, LibSin>(s, 1e20, 2e20, 1.37e15);
}
void BM_PowerOwn(benchmark::State& s) {
  Sweep<double, OwnPow>(s, 0.0001, 1.0, 0.000137);
}
void BM_PowerLibrary(benchmark::State& s) {
  Sweep<double, LibPow>(s, 0.0001, 1.0, 0.000137);
}
void BM_PowerFloatOwn(benchmark::State& s) {
  Sweep<float, OwnPowF>(s, 0.0001f, 1.0f, 0.000137f);
}
void BM_PowerFloatLibrary(benchmark::State& s) {
  Sweep<float, LibPowF>(s, 0.0001f, 1.0f, 0.000137f);
}
BENCHMARK(BM_SineOwn);
BENCHMARK(BM_SineLibrary);
BENCHMARK(BM_ArcTangentOwn);
BENCHMARK(BM_ArcTangentLibrary);
BENCHMARK(BM_ArcTangent2Own);
BENCHMARK(BM_ArcTangent2Library);
BENCHMARK(BM_SineOwnHugeArgument);
BENCHMARK(BM_SineLibraryHugeArgument);
BENCHMARK(BM_PowerOwn);
BENCHMARK(BM_PowerLibrary);
BENCHMARK(BM_PowerFloatOwn);
BENCHMARK(BM_PowerFloatLibrary);

float LibSqrtF(float v) {
  return std::sqrt(v);
}
void BM_FastSqrt(benchmark::State& s) {
  Sweep<float, FastSqrt>(s, 1.0f, 1e6f, 0.37f);
}
void BM_FastInvSqrt(benchmark::State& s) {
  Sweep<float, FastInvSqrt>(s, 1.0f, 1e6f, 0.37f);
}
void BM_SqrtLibrary(benchmark::State& s) {
  Sweep<float, LibSqrtF>(s, 1.0f, 1e6f, 0.37f);
}
BENCHMARK(BM_FastSqrt);
BENCHMARK(BM_FastInvSqrt);
BENCHMARK(BM_SqrtLibrary);

void BM_PartlessModelStep(benchmark::State& state) {
  FlightHooks hooks;
  hooks.createModel = CreateModel;
  hooks.deleteModel = DeleteModel;
  SetFlightHooks(hooks);
  AirStruc ac;
  ac.World = {1000000, 2000000000, 1000000};
  ac.vel_ = 1000000;
  InitModel(*ac.fly.pModel, ac, false);
  for (auto _ : state) {
    ACMBase(*ac.fly.pModel, ac);
    if (ac.World.Y < 100000) {
      ac.World.Y = 2000000000;
      InitModel(*ac.fly.pModel, ac, false);
    }
  }
  SetFlightHooks(FlightHooks{});
}
BENCHMARK(BM_PartlessModelStep);

// The parts step of a Bf109-sized airframe: wing, two tailplane halves, fin and three fuselage
// cylinders (no engine), the air turning a little from step to step.
void BM_ProcessPartsAirframe(benchmark::State& state) {
  curves::ResetForTests();
  AddBuiltInCurves();
  const Curve* lift = FindCurveExact("COMM", "WingCl");
  const Curve* drag = FindCurveExact("COMM", "TailCd");
  AirStruc ac;
  Model model;
  model.AmbDensity = 0.0001225f;
  model.Pos.y = 300000.0;
  MainPlane* wing = new MainPlane(model, 58125, 197, 310, 22663, 127, 185);
  wing->SetPositions({120, -34, 8}, {386, -7, 9});
  wing->SetOrientations({2.5f, 0, 6.0f}, {2.5f, 0, 6.0f});
  wing->SetCurves(lift, drag, nullptr, nullptr, nullptr);
  wing->cd0 = 0.02933f;
  wing->l = 0.070578f;
  for (float x : {52.0f, -52.0f}) {
    Surface* half = new Surface(model, 1, Surface::TAILPLANE, 13050, 145);
    half->position = {x, 75, -515};
    half->SetOrientation({1.25f, 0, 0});
    half->clCurve = lift;
    half->cdCurve = drag;
  }
  Surface* fin = new Surface(model, 1, Surface::FIN, 15000, 120);
  fin->position = {0, 66, -497};
  fin->SetOrientation({0, 0, -90});
  fin->clCurve = lift;
  fin->cdCurve = drag;
  new Cylinder(model, 260, 85, 108, {0, 4, 90}, {0, 0, 0});
  new Cylinder(model, 255, 75, 128, {0, 21, -168}, {0, 0, 0});
  new Cylinder(model, 250, 40, 73, {0, 31, -420}, {0, 0, 0});
  float turn = 0.0f;
  for (auto _ : state) {
    model.AirVel = {turn, 5.0f + turn, -100.0f};
    model.RotVel = {0.001f * turn, 0.0005f, -0.001f * turn};
    model.AirSpeed = Length3(model.AirVel);
    ProcessParts(model, ac);
    benchmark::DoNotOptimize(wing->sectionForce[0]);
    turn += 0.01f;
    if (turn > 3.0f) turn = -3.0f;
  }
  curves::ResetForTests();
}
BENCHMARK(BM_ProcessPartsAirframe);

// The model's engine step (every second step of the model) for one Bf109 engine with its
// variable-pitch propeller at full throttle, 120 m/s at 2000 m.
void BM_Bf109EngineStep(benchmark::State& state) {
  FlightHooks hooks;
  hooks.createModel = CreateModel;
  hooks.deleteModel = DeleteModel;
  SetFlightHooks(hooks);
  curves::ResetForTests();
  AddBuiltInCurves();
  static constexpr CurvePoint ALT[] = {{0, 0.93f},    {3500, 1},      {4500, 1}, {7000, 0.7f},
                                       {9500, 0.47f}, {12000, 0.27f}, {20000, 0}};
  CreateCurve("Bf109", "PowerAlt", 7, 0, 20000, Curve::LIMIT, ALT);
  {
    AirStruc ac;
    Model& m = *ac.fly.pModel;
    m.Pos.y = 200000;
    m.AirVel = {0, 0, -120};
    m.AmbDensity = 0.0001007f;
    m.FuelCockTable[0][0] = 1;
    ac.fly.fuel_content[0] = 400000;
    auto* e = new Engine(m, Engine::PISTON);
    e->SetRating(1050, 2100, 400, 30000000);
    e->Power0Curve = FindCurveExact("COMM", "Power0");
    e->Power1Curve = FindCurveExact("COMM", "Power1");
    e->PowerAltCurve = FindCurveExact("Bf109", "PowerAlt");
    e->propInertia = {15000000, 15000000, 30000000};
    e->SetPropeller(Engine::VARIABLE, 35, 90, 155, 12013, 0.477f, 1);
    LinkEngine(*e, new ThrustPoint(m, ThrustPoint::PROPELLER, {0, 0, 230}, 0.0f, 0.0f));
    e->ThrottleSetting = 100;
    e->omega = 2100 * 0.75f * 0.001047197f;
    for (auto _ : state) {
      EngineStep(m, ac);
      benchmark::DoNotOptimize(e->thrust);
    }
  }
  curves::ResetForTests();
  SetFlightHooks(FlightHooks{});
}
BENCHMARK(BM_Bf109EngineStep);

// One pass of the AI's control laws with the roll, pitch, yaw and lift-limit laws asked for,
// over a model with two legs, flaps, slats and a canopy (the devices act in the pass), then
// the devices' increments of the step.
void BM_ControlLawsAndDevices(benchmark::State& state) {
  FlightHooks hooks;
  hooks.createModel = CreateModel;
  hooks.deleteModel = DeleteModel;
  SetFlightHooks(hooks);
  AirStruc ac;
  Model& model = *ac.fly.pModel;
  for (SLong type : {1, 1, 2, 3, 6}) {
    AeroDeviceParams line;
    line.type = type;
    line.automatic = type == AeroDevice::SLATS ? 1 : 0;
    line.rate = 100;
    line.limitSpeed = 80;
    line.dCl = 0.3f;
    NewAeroDevice(ac, model, line);
  }
  model.ControlFactor = 6554;
  model.AmbDensity = 1.225e-4f;
  model.AirVel.z = model.Speed = 90.0f;
  model.WingAoa = {0.1f, 0.08f, 0.11f, 0.09f};
  model.WingMaxAoa = 0.3f;
  ACMRecord& laws = model.controlLaws;
  laws.rollmodifier = 5.0e4f;
  laws.pitchmodifier = 1.0e5f;
  laws.yawmodifier = 1.0e4f;
  laws.MaxAileron = laws.MaxElevatorForTightTurn = 32767.0f;
  float roll = 0.0f;
  for (auto _ : state) {
    laws.CtrlRoll = roll;
    laws.CtrlPitch = 0.05f;
    for (int flag : {ACMRecord::ROLL, ACMRecord::PITCH, ACMRecord::YAW, ACMRecord::LIFT_LIMIT}) {
      laws.Raise(flag);
    }
    ACMControl(ac);
    AddDeviceIncrements(model, ac);
    roll += 0.01f;
    if (roll > 6.0f) roll = 0.0f;
    benchmark::DoNotOptimize(model.Elevator);
  }
  SetFlightHooks(FlightHooks{});
}
BENCHMARK(BM_ControlLawsAndDevices);

// The model of a plane number as its file's text (the writer at the plane's version).
std::string ModelFileText(SLong planeNumber) {
  const builtin_models::PlaneRow* row = builtin_models::Plane(planeNumber);
  std::string text;
  std::FILE* f = std::tmpfile();
  if (row == nullptr || f == nullptr) return text;
  builtin_models::WriteAcmValues(*row->model, f, row->version);
  std::rewind(f);
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) text.append(block, n);
  std::fclose(f);
  return text;
}

// A shape that answers the wheels (port at -x) and the pilot's head.
void InstallTestLaunchers() {
  Engine3dHooks engine3d;
  engine3d.modelLauncher = [](AirStruc*, SLong kind, Coords3D& first, Coords3D& second) {
    const SLong x = kind == 208 ? -150 : kind == 209 ? 150 : 0;
    const SLong z = kind == 211 ? -600 : kind == 217 ? -50 : 40;
    first = {x, kind == 217 ? 60 : -180, z};
    second = {x, kind == 217 ? 60 : -60, z};
    return true;
  };
  SetEngine3dHooks(engine3d);
}

// Aircraft get their models, their shapes answer the wheels and the pilot's head, and the
// curves of a first start are in the registry.
void InstallModelHooks() {
  curves::ResetForTests();
  AddBuiltInCurves();
  FlightHooks hooks;
  hooks.createModel = CreateModel;
  hooks.deleteModel = DeleteModel;
  SetFlightHooks(hooks);
  InstallTestLaunchers();
}

// An aircraft with a model, as InstallModelHooks leaves the world.
struct HandOverFixture {
  HandOverFixture() {
    InstallModelHooks();
    CreateModel(ac);
  }
  ~HandOverFixture() {
    DeleteModel(ac);
    SetEngine3dHooks(Engine3dHooks{});
    SetFlightHooks(FlightHooks{});
    curves::ResetForTests();
  }
  AirStruc ac;
};

// Sizes: the generic model (plane 11, 7 parts), the Bf109 (plane 6, 25 parts), the Bf110
// (plane 7, two engines, 30 parts).
void BM_ParseBuiltInModelFile(benchmark::State& state) {
  HandOverFixture fx;
  const std::string text = ModelFileText(state.range(0));
  Model& model = *fx.ac.fly.pModel;
  for (auto _ : state) {
    model.DeleteParts();
    model.DeviceCount = 0;
    benchmark::DoNotOptimize(GenerateModelFromText(fx.ac, text, "bench.acm"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseBuiltInModelFile)->Arg(11)->Arg(6)->Arg(7);

void BM_BuildDefaultModel(benchmark::State& state) {
  HandOverFixture fx;
  const builtin_models::PlaneRow* row = builtin_models::Plane(state.range(0));
  const ULong version = row != nullptr ? row->version : 1;
  Model& model = *fx.ac.fly.pModel;
  for (auto _ : state) {
    model.DeleteParts();
    model.DeviceCount = 0;
    builtin_models::BuildDefaultModel(state.range(0), fx.ac, version);
    benchmark::DoNotOptimize(model.parts[0]);
  }
}
BENCHMARK(BM_BuildDefaultModel)->Arg(11)->Arg(6)->Arg(7);

// ---- The whole step -------------------------------------------------------------------

// A type from its built-in record whose models come from the built-in generator (no files).
std::unique_ptr<ComplexPlaneInit> BuiltInType(SLong planeNumber) {
  const BuiltInTypeRecord* record = BuiltInTypeRecords(static_cast<int>(planeNumber));
  auto type = std::make_unique<ComplexPlaneInit>(planeNumber);
  if (record == nullptr) return type;
  TypeRecordHooks hooks;
  hooks.modelGenerator = [](AirStruc& ac, ULong version) {
    const auto* t = static_cast<const ComplexPlaneInit*>(ac.classtype);
    builtin_models::BuildDefaultModel(ReferenceTypeIndex(t->AcmName().c_str()), ac, version);
  };
  SetTypeRecordHooks(hooks);
  type->InitFromBuiltIn(*record, ".");
  return type;
}

// The model file of a plane with one more engine and propeller (a copy of its first pair, 300 cm
// further out): the Bf110's gives three engines, the most a model file's engine lines build.
std::string WithExtraEngine(const std::string& text) {
  const size_t thrust = text.find("Thrustpoint");
  const size_t engine = text.find("ENGINE");
  if (thrust == std::string::npos || engine == std::string::npos) return text;
  const size_t thrustEnd = text.find('\n', thrust);
  size_t engineEnd = engine;
  for (int depth = 0; engineEnd < text.size(); ++engineEnd) {
    if (text[engineEnd] == '{') ++depth;
    if (text[engineEnd] == '}' && --depth == 0) break;
  }
  std::string thrustLine = text.substr(thrust, thrustEnd - thrust + 1);
  const std::string engineBlock = text.substr(engine, engineEnd - engine + 1) + "\n";
  // Thrustpoint { prop x y z pitch yaw }: move x out by 300.
  const size_t x = thrustLine.find("prop ");
  if (x != std::string::npos) {
    const size_t from = x + 5, to = thrustLine.find(' ', from);
    const long value = std::strtol(thrustLine.c_str() + from, nullptr, 10);
    thrustLine.replace(from, to - from, std::to_string(value - 300));
  }
  std::string out = text;
  out.insert(engineEnd + 1, "\n" + thrustLine + engineBlock);
  return out;
}

// n aircraft of a plane number in level flight at 3,000 m and 120 m/s, each with its model
// built and initialised; their states are kept and put back between timed blocks, so every
// block flies the same 64 steps.
class Fleet {
 public:
  Fleet(SLong planeNumber, int n, bool controlled, const std::string* modelText = nullptr)
      : type_(BuiltInType(planeNumber)) {
    InstallModelHooks();
    CampaignHooks campaign;
    campaign.flightOption = [](int bit) { return bit == 1; };  // "Flight Model" realistic
    SetCampaignHooks(campaign);
    for (int i = 0; i < n; ++i) {
      auto ac = std::make_unique<AirStruc>();
      ac->uniqueID.count = static_cast<UWord>(0x1300 + i);
      ac->classtype = type_.get();
      CreateModel(*ac);
      ac->World = {1000000 + 20000 * i, 300000, 1000000};
      ac->vel_ = 1200000;
      for (int t = 0; t < 4; ++t) {
        ac->fly.fuel_content[t] = type_->FuelTankCap(t) * 1000;
        ac->fly.use_this_tank[t] = 1;
      }
      InitModel(*ac->fly.pModel, *ac, controlled);
      if (modelText != nullptr) {
        ac->fly.pModel->DeleteParts();
        ac->fly.pModel->DeviceCount = 0;
        GenerateModelFromText(*ac, *modelText, "bench.acm");
        UpdateMassAndInertia(*ac->fly.pModel, *ac);
      }
      // One step settles the first-step work (trim, engine start) out of the timing.
      Step(*ac, controlled);
      saved_.push_back(Saved{ac->World, ac->hdg, ac->pitch, ac->roll, ac->vel_});
      aircraft_.push_back(std::move(ac));
    }
  }
  ~Fleet() {
    for (auto& ac : aircraft_) DeleteModel(*ac);
    SetCampaignHooks(CampaignHooks{});
    SetFlightHooks(FlightHooks{});
    SetEngine3dHooks(Engine3dHooks{});
    SetTypeRecordHooks(TypeRecordHooks{});
    curves::ResetForTests();
  }
  Fleet(const Fleet&) = delete;
  Fleet& operator=(const Fleet&) = delete;

  void Block(bool controlled) {
    for (int step = 0; step < 64; ++step) {
      for (auto& ac : aircraft_) Step(*ac, controlled);
    }
  }
  void Restore() {
    for (size_t i = 0; i < aircraft_.size(); ++i) {
      AirStruc& ac = *aircraft_[i];
      const Saved& s = saved_[i];
      ac.World = s.world;
      ac.hdg = s.hdg;
      ac.pitch = s.pitch;
      ac.roll = s.roll;
      ac.vel_ = s.vel;
      ResyncFromItem(*ac.fly.pModel, ac);
      ac.fly.pModel->RotVel = FVec3{};
    }
  }
  size_t size() const { return aircraft_.size(); }
  int Engines() const {
    int n = 0;
    for (ModelPart* p = aircraft_.front()->fly.pModel->parts[Model::ENGINES]; p != nullptr;
         p = p->next) {
      ++n;
    }
    return n;
  }

 private:
  struct Saved {
    Coords3D world;
    Angles hdg, pitch, roll;
    SLong vel;
  };
  static void Step(AirStruc& ac, bool controlled) {
    if (controlled) {
      RealBase(*ac.fly.pModel, ac);
    } else {
      ACMBase(*ac.fly.pModel, ac);
    }
  }
  std::unique_ptr<ComplexPlaneInit> type_;
  std::vector<std::unique_ptr<AirStruc>> aircraft_;
  std::vector<Saved> saved_;
};

// Arguments: plane number, 1 for the player's realistic step (0 the AI's), aircraft.
void FleetBlocks(benchmark::State& state, Fleet& fleet, bool controlled) {
  for (auto _ : state) {
    fleet.Block(controlled);
    state.PauseTiming();
    fleet.Restore();
    state.ResumeTiming();
  }
  // Seconds per aircraft step.
  state.counters["per_step"] = benchmark::Counter(
      static_cast<double>(64 * fleet.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FullStep(benchmark::State& state) {
  const bool controlled = state.range(1) != 0;
  Fleet fleet(state.range(0), static_cast<int>(state.range(2)), controlled);
  FleetBlocks(state, fleet, controlled);
}
// The Bf109 E-4 (6) by the AI and by the player, the Bf110 (7) by the AI; the AI's Bf109 in
// fleets of 1, 64 and 512.
BENCHMARK(BM_FullStep)
    ->Args({6, 0, 1})
    ->Args({6, 1, 1})
    ->Args({7, 0, 1})
    ->Args({7, 1, 1})
    ->Args({6, 0, 64})
    ->Args({6, 0, 512})
    ->Unit(benchmark::kMicrosecond);

void BM_FullStepThreeEngines(benchmark::State& state) {
  const std::string text = WithExtraEngine(ModelFileText(7));
  const bool controlled = state.range(0) != 0;
  Fleet fleet(7, 1, controlled, &text);
  if (fleet.Engines() != 3) state.SkipWithError("the model file did not give three engines");
  FleetBlocks(state, fleet, controlled);
}
BENCHMARK(BM_FullStepThreeEngines)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
