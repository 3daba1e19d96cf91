// The airframe parts' debug channels.

#include "flight/parts_trace.h"

#include "flight/control_laws_trace.h"
#include "flight/model_constants.h"
#include "world/flight_model_record.h"

namespace parts_trace {

namespace {
// Formats debug lines for the slats, wing sections, tail surfaces and spin, and hands each to
// control_trace::Append with its channel and file name. Wanted is the gate, and the writers do not
// repeat that test, so a caller asks it first. Slats and ControlSpin thin their own output with
// counters kept in the model, while WingSection, WingSpin and Surface write on every call and
// leave the cadence to the caller, for which SixthCall serves.
constexpr SWord CALLS_PER_LINE = 6;
constexpr SWord SPIN_CALLS_PER_LINE = 4;
const char* const WING_FILE = "test33.txt";
const char* const SURFACE_FILE = "test7.txt";
const char* const SPIN_FILE = "test40.txt";
}  // namespace

bool Wanted(SLong channel) {
  return control_trace::Wanted(channel);
}

// The caller owns the counter, so each part keeps its own rhythm. From 0, five calls return false
// with the counter at 1 to 5; the sixth returns true and puts it back to 0.
bool SixthCall(SWord& counter) {
  if (++counter < CALLS_PER_LINE) return false;
  counter = 0;
  return true;
}

// PrintCount1 is tested by remainder and not reset here, because its running value is also printed
// as a column: from 0, lines appear at 6, 12, 18.
void Slats(Model& model, const float (&aoa)[4], SWord target) {
  if (++model.PrintCount1 % CALLS_PER_LINE != 0) return;
  if (model.printheader == 0) {
    model.printheader = 1;
    control_trace::Append(WING_CHANNEL, WING_FILE,
                          "AeroDevice::Action , PrintCount1 , GroundSpeed(MPH) , aoa[0][0] , "
                          "aoa[1][0] , aoa[0][1] , aoa[1][1] , NewAOA , SlatPos(0x4000=OUT)\n");
  }
  // The sections go out as 0, 2, 1, 3 to match the header: both inboard sections first, then both
  // outboard, so aoa[1][0] is element 2.
  control_trace::Append(WING_CHANNEL, WING_FILE,
                        "AeroDevice::Action , %u , %.2f , %.4f , %.4f , %.4f , %.4f , %.4f , %d\n",
                        static_cast<unsigned>(model.PrintCount1), model.Speed / MPH, aoa[0], aoa[2],
                        aoa[1], aoa[3], model.NewAOA, static_cast<int>(target));
  control_trace::Append(WING_CHANNEL, WING_FILE, "AeroDevice::Action GroundSpeed(MPH)= %.2f\n",
                        model.Speed / MPH);
  control_trace::Append(WING_CHANNEL, WING_FILE, "AeroDevice::Action BuffetLevel= %.2f\n",
                        model.BuffetLevel);
  control_trace::Append(WING_CHANNEL, WING_FILE, "AeroDevice::Action\n");
}

// From 0, three calls only count; the fourth resets CtrlTraceCount and writes that call's values.
void ControlSpin(Model& model, int input, float deflection, bool mirrored) {
  if (++model.CtrlTraceCount < SPIN_CALLS_PER_LINE) return;
  model.CtrlTraceCount = 0;
  control_trace::Append(SPIN_CHANNEL, SPIN_FILE,
                        "NewCtrl::Process input= %d a= %.0f Spinning= %d\n", input, deflection,
                        static_cast<int>(model.Spinning));
  control_trace::Append(SPIN_CHANNEL, SPIN_FILE, "NewCtrl::Process RotVel.y= %.5f mirrored= %d\n",
                        model.RotVel.y, mirrored ? 1 : 0);
  control_trace::Append(SPIN_CHANNEL, SPIN_FILE, "NewCtrl::Process\n");
}

void WingSection(const SectionValues& v) {
  control_trace::Append(WING_CHANNEL, WING_FILE,
                        "MainPlane::Process section= %d alpha= %.4f dAlpha= %.4f aoa= %.4f\n",
                        v.section, v.alpha, v.dAlpha, v.aoa);
  // The density is printed with an exponent, so a very small value keeps its digits where a fixed
  // format would round it towards zero.
  control_trace::Append(WING_CHANNEL, WING_FILE,
                        "MainPlane::Process drag= %.2f lift= %.2f AmbDensity= %.6e\n", v.drag,
                        v.lift, v.density);
  control_trace::Append(WING_CHANNEL, WING_FILE,
                        "MainPlane::Process Cl= %.4f Cd= %.4f Cm= %.4f damage= %d\n", v.cl, v.cd,
                        v.cm, v.damage);
}

void WingSpin(const Model& model, const float (&aoa)[4], float spinAoa, float spinRate,
              bool playerSide) {
  control_trace::Append(
      SPIN_CHANNEL, SPIN_FILE, "MainPlane::Process Spinning= %d SpinEntry= %d playerSide= %d\n",
      static_cast<int>(model.Spinning), static_cast<int>(model.SpinEntry), playerSide ? 1 : 0);
  // Elements 0 and 2 are the starboard and port inboard sections; the outboard pair is not logged
  // here.
  control_trace::Append(SPIN_CHANNEL, SPIN_FILE,
                        "MainPlane::Process aoa[0]= %.4f aoa[2]= %.4f RotVel.y= %.5f\n", aoa[0],
                        aoa[2], model.RotVel.y);
  control_trace::Append(SPIN_CHANNEL, SPIN_FILE,
                        "MainPlane::Process SpinAOA= %.2f SpinRotVel= %.2f\n", spinAoa, spinRate);
}

void Surface(const SurfaceValues& v) {
  control_trace::Append(SURFACE_CHANNEL, SURFACE_FILE,
                        "Surface::Process description= %d x= %.0f alpha= %.4f dAlpha= %.4f\n",
                        static_cast<int>(v.description), v.x, v.alpha, v.dAlpha);
  control_trace::Append(SURFACE_CHANNEL, SURFACE_FILE,
                        "Surface::Process Cl= %.4f Cd= %.4f lift= %.2f drag= %.2f damage= %d\n",
                        v.cl, v.cd, v.lift, v.drag, v.damage);
}

}  // namespace parts_trace
