// The built-in aircraft models: the writers' files, the built-in generators' parts, the plane
// table and the control-law gains; and that a writer's file read by the model-file parser
// builds the same model as the built-in generator.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/tlx_values.h"
#include "flight/anim_binding.h"
#include "flight/builtin_curves.h"
#include "flight/builtin_models/builtin_models.h"
#include "flight/builtin_models/part_builders.h"
#include "flight/curve.h"
#include "flight/cylinder.h"
#include "flight/device_aero.h"
#include "flight/engine_part.h"
#include "flight/fm_maths.h"
#include "flight/ground_contact.h"
#include "flight/main_plane.h"
#include "flight/model_generator.h"
#include "flight/model_keywords.h"
#include "flight/surface.h"
#include "flight/thrust_point.h"
#include "model_compare.h"
#include "model_listings.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/item_air_struc.h"
#include "test_shape_launchers.h"

namespace {

using model_listings::kBf109Listing;
using model_listings::kGenericListing;

using namespace builtin_models;

// The shape's launchers as the test hook answers them (item frame, cm): the point that touches
// the ground, then the leg's attachment point; the pilot's head has one point.
using Launcher = TestShapeLauncher;
// Tests pick these rows by index as well as by kind: the Bf109 test takes row 4 for the head and
// rows 0, 1 and 3 for its three contacts. A row inserted or moved here must be followed there. The
// two points of each wheel differ, so a builder that swapped ground point and attachment point
// would be caught.
constexpr Launcher kLaunchers[] = {
    {208, {-150, -200, 60}, {-140, -50, 70}},  // port wheel
    {209, {150, -200, 60}, {140, -50, 70}},    // starboard wheel
    {210, {0, -180, 300}, {0, -40, 300}},      // nose wheel
    {211, {0, -60, -700}, {0, -20, -690}},     // tail wheel
    {217, {0, 80, -100}, {0, 80, -100}},       // pilot's head
};
// Shared by the whole test program, because the hook is a plain function and has no fixture to
// read from. SetUp turns it back on, so a test that clears it does not affect the next one.
bool launchersOn = true;

// SetUp installs this as the modelLauncher hook, and the builders reach the launcher points
// through it. The aircraft is ignored, so all types get the same points. Returning false, either
// by the switch or for a kind that is not in the table, stands for a shape without that launcher.
bool TestLauncher(AirStruc*, SLong kind, Coords3D& first, Coords3D& second) {
  if (!launchersOn) return false;
  return FindTestLauncher(kLaunchers, kind, first, second);
}

// Where the item's origin lies from the model's reference point.
constexpr FVec3 kCGOffset{2.0f, 10.0f, -20.0f};

// Works out the expected value independently of the builder: the launcher point less CGOffset,
// axis by axis. The port wheel's ground point (-150, -200, 60) becomes (-152, -210, 80). The three
// offsets differ from each other, so a mixed-up axis or a wrong sign changes the result.
FVec3 Relative(const Coords3D& c) {
  return {static_cast<float>(c.X) - kCGOffset.x, static_cast<float>(c.Y) - kCGOffset.y,
          static_cast<float>(c.Z) - kCGOffset.z};
}

// Uses EXPECT and not ASSERT, so one wrong component still lets the other two be reported.
// EXPECT_FLOAT_EQ allows only a few units in the last place, which suits values that are whole
// numbers or simple differences.
void ExpectVec(const FVec3& v, float x, float y, float z) {
  EXPECT_FLOAT_EQ(v.x, x);
  EXPECT_FLOAT_EQ(v.y, y);
  EXPECT_FLOAT_EQ(v.z, z);
}

// Follows the list's next pointers, so the vector has the list's order and an index in a test
// means a place in that list. The caller must name the part type that belongs to the list, since
// the cast is not checked. The pointers are borrowed from the model: writing through them changes
// it, and they must not be used after the model is gone. An empty list gives an empty vector.
template <typename P>
std::vector<P*> Parts(const Model& model, Model::PartList list) {
  std::vector<P*> parts;
  for (ModelPart* p = model.parts[list]; p != nullptr; p = p->next) {
    parts.push_back(static_cast<P*>(p));
  }
  return parts;
}

// The curves the built-in models name, so that every look-up finds one: the common ones, the
// type curve sets, and a stand-in for any type curve the sets do not make.
void CreateModelCurves() {
  for (const BuiltInCurve& c : BuiltInCurveTable()) {
    CreateCurve(c.group, c.name, static_cast<ULong>(c.count), c.min, c.max, c.kind, c.points);
  }
  CreateTypeCurves();
  static constexpr CurvePoint kPoints[] = {{0.1745f, 0.5f}, {0.5f, 0.8f}, {6.1087f, -0.5f}};
  for (const char* group : {"SPITFIRE", "HURRICANE", "Bf109", "Bf110", "JU87B"}) {
    for (const char* name : {"Cl", "Cd", "Cm", "MCd0", "MK", "TailCl", "FinCl", "PowerAlt"}) {
      if (FindCurveExact(group, name) == nullptr) {
        CreateCurve(group, name, 3, 0.0f, 6.2832f, Curve::WRAP, kPoints);
      }
    }
  }
}

// Holds the set-up that the tests share: global hooks, curves, a fresh aircraft and the capture of
// a writer's output as text. GoogleTest makes a new fixture object for each test, but the hooks,
// TLX_Values and the curves are global and outlast it, which is why SetUp sets them again each
// time.
class BuiltinModelsTest : public ::testing::Test {
 protected:
  // Runs before the body of each test. The model hooks have to be in place before an AirStruc is
  // made or destroyed, and the launcher hook and the curves before a model is built.
  void SetUp() override {
    FlightHooks flight;
    flight.createModel = CreateModel;
    flight.deleteModel = DeleteModel;
    SetFlightHooks(flight);
    Engine3dHooks engine3d;
    engine3d.modelLauncher = TestLauncher;
    SetEngine3dHooks(engine3d);
    launchersOn = true;
    // The Bf109's Model line prints this setting, so the byte-for-byte comparison with the listing
    // needs a known value. A test that wants another value sets it in its own body, after SetUp.
    TLX_Values.EYE_Z_POS_109 = 0.0f;
    CreateModelCurves();
  }

  // A new aircraft with an empty model, its origin offset from the reference point.
  std::unique_ptr<AirStruc> NewAircraft(bool controlled) {
    // Works whether or not the constructor has already made a model through the createModel hook:
    // CreateModel is called only when pModel is still null, so an existing model is not replaced.
    auto ac = std::make_unique<AirStruc>();
    if (ac->fly.pModel == nullptr) CreateModel(*ac);
    // This has to be set before a Build call, because the head and wheel positions are expected
    // relative to the reference point, which this offset locates. Controlled likewise has to be
    // known by then: it decides whether the take-off attitude is stored.
    ac->fly.pModel->CGOffset = kCGOffset;
    ac->fly.pModel->Controlled = controlled ? 1 : 0;
    return ac;
  }

  // The writers print to a C FILE, so the text is caught in a temporary file and read back.
  // tmpfile opens in binary update mode, which means that no newline is translated and the result
  // can be compared byte for byte. The checks are EXPECTs with a plain return because ASSERT can
  // be used only in a function that returns void.
  static std::string Write(const AcmValues& values, ULong version) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return {};
    EXPECT_TRUE(WriteAcmValues(values, f, version));
    // The stream has to be repositioned between writing and reading. This also flushes what was
    // written, and without it the read would start at the end of the text.
    std::rewind(f);
    std::string text;
    // The character is held in an int so that EOF stays distinct from a byte of value 255; it is
    // narrowed to char only after that comparison.
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
  }
  // The same capture as Write, but it goes through the plane table's writer function, so it also
  // tests that a plane number leads to the right model. A number with no writer records a failure
  // and gives an empty string.
  static std::string WritePlane(SLong planeNumber, ULong version) {
    std::FILE* f = std::tmpfile();
    EXPECT_NE(f, nullptr);
    if (f == nullptr) return {};
    AcmWriterFn writer = AcmWriter(planeNumber);
    EXPECT_NE(writer, nullptr);
    if (writer != nullptr) {
      EXPECT_TRUE(writer(f, version));
    }
    std::rewind(f);
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
  }
};

// ---- The writers ----

TEST_F(BuiltinModelsTest, TheBf109WriterPrintsItsListingByteForByte) {
  // Printed twice on purpose: once straight from the value table and once through plane 6's
  // writer. If only the second fails, the fault lies in the plane table and not in the printing.
  EXPECT_EQ(Write(Bf109(), 1), kBf109Listing);
  EXPECT_EQ(WritePlane(6, 1), kBf109Listing);
  // The version means nothing to a model without variants.
  EXPECT_EQ(Write(Bf109(), 7), kBf109Listing);
}

TEST_F(BuiltinModelsTest, TheModelLinePrintsTheEyeSetting) {
  // Set after SetUp has put in zero. The float has to come out as -6000, with no decimal point,
  // while the other three numbers of the line still come from the model's own table.
  TLX_Values.EYE_Z_POS_109 = -6000.0f;
  const std::string text = Write(Bf109(), 1);
  EXPECT_NE(text.find("Model { 2553 160 -255 -6000 } # pitch alt CoG zPos\n"), std::string::npos);
}

TEST_F(BuiltinModelsTest, TheGenericWriterPrintsOnlyItsFewLines) {
  EXPECT_EQ(Write(Generic(), 1), kGenericListing);
  // These are the plane numbers whose rows share the generic model, so their files must be
  // identical.
  for (SLong plane : {4, 5, 9, 10, 11, 12}) EXPECT_EQ(WritePlane(plane, 1), kGenericListing);
}

TEST_F(BuiltinModelsTest, AWriterGivenNoFilePrintsNothing) {
  EXPECT_FALSE(WriteAcmValues(Bf109(), nullptr, 1));
  // Covers each row of the table, and thereby also shows that each row has a writer to call. The
  // result must be false and not a crash on the null stream.
  for (SLong plane = 0; plane < PLANE_COUNT; ++plane) EXPECT_FALSE(AcmWriter(plane)(nullptr, 1));
}

// A small model with variants, its engine's Propeller line first and no gains, to show the
// forms a model's table can take.
constexpr EngineValues kVariantEngine[] = {{
    .thrustKind = "prop",
    .thrust = {"0", "0", "-40", "0", "0"},
    .horsepower = "990",
    .maxrpm = "2600",
    .minrpm = "450",
    .inertia = "30000000",
    .block = true,
    .curves = {"COMM", "Power0", "COMM", "Power1", "SPITFIRE", "PowerAlt"},
    .propInertia = {"15000000", "15000000", "30000000"},
    .propellerFirst = true,
    .starter = "1",
    .magType = "1",
}};
// The two surfaces show both ways to give a slipstream share. The elevator half takes its share
// from the variant, while the rudder surface has the fixed pair 1 and 100. A version without a
// variant therefore still prints exactly one Slipstream line. The numbers are strings, so their
// written form, such as 1.0 beside 0, is part of the table.
constexpr SurfaceValues kVariantSurfaces[] = {
    {.type = "1",
     .description = "8",
     .area = "15225",
     .span = "145",
     .position = {"59", "30", "-794"},
     .orientation = {"1.0", "0", "0"},
     .curves = {"SPITFIRE", "TailCl", "COMM", "TailCd"},
     .control = {"elevator", "40", "0.27", "0.33"},
     .slipFromVariant = true},
    {.type = "1",
     .description = "9",
     .area = "19406",
     .span = "169",
     .position = {"0", "21", "-808"},
     .orientation = {"0", "0", "-90"},
     .curves = {"SPITFIRE", "FinCl", "COMM", "TailCd"},
     .control = {"rudder", "50", "0.25", "0.25"},
     .slip = {"1", "100"}},
};
// Entry 0 serves version 1 and entry 1 serves version 2. The two differ in propeller type, radius,
// area, both slipstream shares and the rudder value, so taking the wrong entry shows up in each
// line that the test checks. In mainSlip the first two words are thrust numbers and the third is
// the percentage; tailSlip has one thrust number and then the percentage.
constexpr VariantValues kVariants[2] = {
    {.propType = {"2pitch", "40", "60"},
     .propeller = {"140", "9800", "0.477", "1"},
     .mainSlip = {"1", "1", "25"},
     .tailSlip = {"1", "95"},
     .slipstreamRudder = "250"},
    {.propType = {"constspeed", "30", "65"},
     .propeller = {"165", "13613", "0.477", "1"},
     .mainSlip = {"1", "1", "30"},
     .tailSlip = {"1", "100"},
     .slipstreamRudder = "950"},
};
// The variant's value sits between two fixed ones, so the table settles where the line goes and
// the variant only what it says. ControlLossV0 is last so that the test can check how the block
// closes right after it.
constexpr DataValue kVariantData[] = {{.key = "FuelCockType", .value = "1"},
                                      {.key = "SlipstreamRudder", .fromVariant = true},
                                      {.key = "ControlLossV0", .value = "175"}};
// Gives no gains, which makes it the case for a file without an ACM block. It is not in the plane
// table, so tests hand it straight to WriteAcmValues or BuildAcmValues.
constexpr AcmValues kVariantModel{
    .name = "variant",
    .model = {.pitch = "2152", .height = "180", .cog = "-245"},
    .engines = kVariantEngine,
    .mainPlane = {.size = {"67200", "242", "280", "44800", "183", "280"},
                  .full = true,
                  .position = {"128", "-65", "-235", "368", "-43", "-235"},
                  .orientation = {"2.0", "0", "6.0", "2.0", "0", "6.0"},
                  .dragPolar = {"0.021696", "0.061718"},
                  .curves = {"SPITFIRE", "Cl", "Cd", "MCd0", "MK", "Cm"},
                  .buffetAoa0 = "10.0",
                  .buffetAoa1 = "17.5",
                  .buffetM0 = "1",
                  .buffetM1 = "1",
                  .acmMaxAoa = "15.0",
                  .control = {"aileron", "20", "0.33", "0.45"}},
    .surfaces = kVariantSurfaces,
    .inertias = {"14701", "23596", "9943"},
    .data = kVariantData,
    .variants = kVariants,
};

// A plain substring search, so blanks and newlines in the wanted text count. A leading blank or a
// trailing newline in the argument pins down where the words stand in their line.
bool Has(const std::string& text, const char* line) {
  return text.find(line) != std::string::npos;
}

TEST_F(BuiltinModelsTest, VariantLinesArePrintedOnlyForVersionsOneAndTwo) {
  struct Case {
    ULong version;
    const char* propType;
    const char* propeller;
    const char* mainSlip;
    const char* tailSlip;
    const char* rudder;
  };
  // Each expected line is given whole, with its trailing note and newline, so extra words or a
  // changed note would fail as well as a wrong number.
  const Case cases[] = {
      {1, " PropType { 2pitch 40 60 } # minpitch maxpitch\n",
       " Propeller { 140 9800 0.477 1 } # radius area ratio dir\n",
       " Slipstream { 1 1 25 } # Thrust1 Thrust2 Percentage\n",
       " Slipstream { 1 95 } # Thrust Percentage\n", " SlipstreamRudder 250\n"},
      {2, " PropType { constspeed 30 65 } # minpitch maxpitch\n",
       " Propeller { 165 13613 0.477 1 } # radius area ratio dir\n",
       " Slipstream { 1 1 30 } # Thrust1 Thrust2 Percentage\n",
       " Slipstream { 1 100 } # Thrust Percentage\n", " SlipstreamRudder 950\n"},
  };
  for (const Case& c : cases) {
    // Adds the version to any failure message inside the loop, since the same checks run for both
    // cases.
    SCOPED_TRACE(c.version);
    const std::string text = Write(kVariantModel, c.version);
    EXPECT_TRUE(Has(text, c.propType));
    EXPECT_TRUE(Has(text, c.propeller));
    EXPECT_TRUE(Has(text, c.mainSlip));
    EXPECT_TRUE(Has(text, c.tailSlip));
    EXPECT_TRUE(Has(text, c.rudder));
    // The Propeller line comes first in this engine, before PropInertia and PropType.
    EXPECT_LT(text.find(" Propeller {"), text.find(" PropInertia {"));
    // A missing line makes find return npos, the largest possible value. PropType is known to be
    // present from the check above, so this comparison also fails if PropInertia is missing, and
    // no separate check for it is needed.
    EXPECT_LT(text.find(" PropInertia {"), text.find(" PropType {"));
  }
  // Version 3 has no variant entry. The lines that depend on a variant are left out altogether and
  // are not filled from version 1 or 2.
  const std::string other = Write(kVariantModel, 3);
  EXPECT_FALSE(Has(other, "PropType"));
  EXPECT_FALSE(Has(other, "Propeller {"));
  // These words occur only in the note on the main plane's Slipstream line, so they tell that line
  // apart from the fin's, which begins with the same keyword.
  EXPECT_FALSE(Has(other, "Thrust1 Thrust2"));
  EXPECT_FALSE(Has(other, "SlipstreamRudder"));
  // The fin's share is printed for any version, and it is the only Slipstream line.
  EXPECT_TRUE(Has(other, " Slipstream { 1 100 } # Thrust Percentage\n"));
  // The first and the last occurrence being at the same place proves that there is just one, so
  // the elevator half printed no line of its own.
  EXPECT_EQ(other.find(" Slipstream {"), other.rfind(" Slipstream {"));
  // Without gains there is no ACM block; the Data block is followed by the final brace.
  EXPECT_FALSE(Has(other, "ACM {"));
  // The expected text runs to the closing braces: one for the Data block, a blank line, then one
  // for the model.
  EXPECT_TRUE(Has(other, " ControlLossV0 175\n}\n\n}\n"));
}

TEST_F(BuiltinModelsTest, TheSpitfireFilesCarryTheirVariantsLines) {
  // An empty engine list is taken as the sign that the values have not been filled in. GTEST_SKIP
  // leaves the test at once, so nothing below runs on an empty model.
  if (Spitfire().engines.empty()) GTEST_SKIP() << "the Spitfire's values are not in this tree";
  // The version comes from the plane's own row, so the test covers the pairing of plane and
  // variant: plane 0 with version 1 and plane 1 with version 2.
  const std::string a = WritePlane(0, Plane(0)->version);
  EXPECT_TRUE(Has(a, "PropType { 2pitch 40 60 }"));
  EXPECT_TRUE(Has(a, "Propeller { 140 9800 0.477 1 }"));
  EXPECT_TRUE(Has(a, "SlipstreamRudder 250"));
  const std::string b = WritePlane(1, Plane(1)->version);
  EXPECT_TRUE(Has(b, "PropType { constspeed 30 65 }"));
  EXPECT_TRUE(Has(b, "Propeller { 165 13613 0.477 1 }"));
  EXPECT_TRUE(Has(b, "SlipstreamRudder 950"));
}

// A file's lines with the comments cut off and each run of blanks made one blank: the form the
// value tables below are written in.
std::vector<std::string> ValueLines(const std::string& text) {
  // Turns " PropType { 2pitch 40 60 } # minpitch maxpitch" into "PropType { 2pitch 40 60 }". Lines
  // that end up empty are dropped, so an index in the result is not a line number of the file.
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // The last line may lack a newline; taking the end of the text as its end keeps it from being
    // lost.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    // A line that starts with # is kept whole, which lets a table ask for a comment line, as the
    // Ju87's does with its #Gear line. On other lines everything from the first # is cut. With no
    // # in the line, find gives npos and substr keeps it all.
    if (!line.empty() && line[0] != '#') line = line.substr(0, line.find('#'));
    std::string out;
    for (char c : line) {
      // Skips a blank at the start of a line or after another blank, so indentation and column
      // padding do not matter. Only the space character is treated this way; tabs stay as they
      // are.
      if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
      out.push_back(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    if (!out.empty()) lines.push_back(out);
  }
  return lines;
}

// Each model's file holds the values of the Part's tables, in the writer's order. Lines common
// to every full model (buffet values, PropInertia, ModelAnim, ControlForce and the like) are
// checked elsewhere.
struct FileCase {
  // Chooses the writer, while version is handed to that writer separately. A case can therefore
  // ask for a version other than the one in the plane's row.
  SLong plane;
  ULong version;
  std::vector<std::string> lines;  // in file order, not necessarily adjacent
};

// GoogleTest finds this by the argument's type, so it has to stay in FileCase's namespace. It
// names a failing case by plane and version; without it the message would show a dump of the
// structure.
void PrintTo(const FileCase& c, std::ostream* os) {
  *os << "plane " << c.plane << " version " << c.version;
}

// The Spitfire's and Hurricane's lines that do not depend on the version.
const std::vector<std::string> kSpitfireLines = {
    "Model { 2152 180 -245 11 }",
    "Thrustpoint { prop 0 0 -40 0 0 }",
    "ENGINE { piston 990 2600 450 30000000",
    "Curves { COMM Power0 COMM Power1 SPITFIRE PowerAlt }",
    "Starter 1",
    "MagType 1",
    "MainPlane { 67200 242 280 44800 183 280",
    "Position { 128 -65 -235 368 -43 -235 }",
    "Orientation { 2.0 0 6.0 2.0 0 6.0 }",
    "DragPolar { 0.021696 0.061718 }",
    "Curves { SPITFIRE Cl Cd MCd0 MK Cm }",
    "Control { aileron 20 0.33 0.45 }",
    "Surface { 1 8 15225 145",
    "Position { 59 30 -794 }",
    "Orientation { 1.0 0 0 }",
    "Curves { SPITFIRE TailCl COMM TailCd }",
    "Control { elevator 40 0.27 0.33 }",
    "Surface { 1 8 15225 145",
    "Position { -59 30 -794 }",
    "Orientation { 1.0 0 0 }",
    "Curves { SPITFIRE TailCl COMM TailCd }",
    "Control { elevator 40 0.27 0.33 }",
    "Surface { 1 9 19406 169",
    "Position { 0 21 -808 }",
    "Orientation { 0 0 -90 }",
    "Curves { SPITFIRE FinCl COMM TailCd }",
    "Control { rudder 50 0.25 0.25 }",
    "Slipstream { 1 100 }",
    "Cylinder { 265 90 115 0 -15 -183 0 0 0 }",
    "Cylinder { 265 85 140 0 -5 -448 0 0 0 }",
    "Cylinder { 275 55 93 0 1 -718 0 0 0 }",
    "Aerodevice { 2 0 4 0.5 0.20 -0.25 0.1 2 55 306 304 63 flaps 16384 -16384 }",
    "Aerodevice { 1 0 3 0 0.02 -0.01 0.00 2 40 308 308 63 leglowerl 16384 0 }",
    "Aerodevice { 1 0 3 0 0.02 -0.01 0.00 2 80 1022 1022 63 leglowerr 16384 0 }",
    "Aerodevice { 6 0 1 0 0.02 0 0.00 2 120 310 310 999 canopy }",
    "Gear { port 33333 333330 0.05 0.4 2500 updown gear 0 255 }",
    "Gear { stbd 33333 333330 0.05 0.4 2500 nullkey gear 0 255 }",
    "Gear { tail 7000 70000 0.05 0.4 0 nullkey void 0 255 }",
    "Trim { 8100 0 4096 }",
    "MassInertias { 14701 23596 9943 }",
    "FuelCockTanks { 0 false false false false }",
    "FuelCockTanks { 1 true false false false }",
    "FuelCockTanks { 2 false true false false }",
    "FuelCockTanks { 3 true true false false }",
    "FuelCockType 1",
    "pitchmodifier 1e5",
    "turnmodifier 1e5",
    "aoamodifier 1e6",
    "MaxElevatorForTightTurn 20000",
    "rollmodifier 5e4",
    "MaxAileron 32767",
    "yawmodifier 1e9",
    "maxdeltaforclosework 0.1",
};
// Lines are compared as text, so the 6 in this Orientation is not the 6.0 of the Spitfire's. The
// second tailplane half leaves out its Curves line, which is allowed because the search skips
// lines that are not listed. The power-altitude curve is taken from the SPITFIRE group, while the
// wing and tail curves come from the Hurricane's own.
const std::vector<std::string> kHurricaneLines = {
    "Model { 1530 191 -270 12 }",
    "Thrustpoint { prop 0 0 -45 0 0 }",
    "ENGINE { piston 990 2600 450 30000000",
    "Curves { COMM Power0 COMM Power1 SPITFIRE PowerAlt }",
    "Starter 1",
    "MagType 1",
    "MainPlane { 78375 245 330 41738 166 265",
    "Position { 135 -61 -259 431 -46 -266 }",
    "Orientation { 2.5 0 6 2.5 0 6 }",
    "DragPolar { 0.027156 0.061718 }",
    "Curves { HURRICANE Cl Cd MCd0 MK Cm }",
    "Control { aileron 20 0.33 0.45 }",
    "Surface { 1 8 18400 160",
    "Position { 66 20 -823 }",
    "Orientation { 1.25 0 0 }",
    "Curves { HURRICANE TailCl COMM TailCd }",
    "Control { elevator 40 0.27 0.33 }",
    "Surface { 1 8 18400 160",
    "Position { -66 20 -823 }",
    "Orientation { 1.25 0 0 }",
    "Control { elevator 40 0.27 0.33 }",
    "Surface { 1 9 22113 145",
    "Position { 0 33 -812 }",
    "Orientation { 0 0 -90 }",
    "Curves { HURRICANE FinCl COMM TailCd }",
    "Control { rudder 40 0.25 0.25 }",
    "Slipstream { 1 100 }",
    "Cylinder { 280 95 115 0 -8 -195 0 0 0 }",
    "Cylinder { 275 90 150 0 0 -473 0 0 0 }",
    "Cylinder { 270 55 93 0 -11 -745 0 0 0 }",
    "Aerodevice { 2 0 3 0.5 0.30 -0.25 0.10 4 55 306 304 63 flaps 16384 -16384 }",
    "Aerodevice { 1 0 3 0 0.02 -0.01 0.00 2 40 308 308 63 leglowerl 16384 0 }",
    "Aerodevice { 1 0 3 0 0.02 -0.01 0.00 2 80 1022 1022 63 leglowerr 16384 0 }",
    "Aerodevice { 6 0 1 0 0.02 0 0.00 2 120 310 310 999 canopy }",
    "Gear { port 36000 360000 0.05 0.4 3750 updown gear 0 255 }",
    "Gear { stbd 36000 360000 0.05 0.4 3750 nullkey gear 0 255 }",
    "Gear { tail 9000 90000 0.05 0.4 0 nullkey void 0 255 }",
    "Trim { 8100 0 4096 }",
    "MassInertias { 17656 29731 12917 }",
    "FuelCockTanks { 1 true true false false }",
    "FuelCockTanks { 2 false false true false }",
    "FuelCockTanks { 3 false false false false }",
    "FuelCockType 2",
    "pitchmodifier 1e5",
    "turnmodifier 4e5",
    "aoamodifier 1e6",
    "MaxElevatorForTightTurn 21000",
    "rollmodifier 5e4",
    "MaxAileron 32767",
    "yawmodifier 1e10",
    "maxdeltaforclosework 0.1",
};

// The lines of one version: the main plane's, the tailplane halves' Slipstream lines, the
// propeller and SlipstreamRudder.
std::vector<FileCase> VariantCases() {
  struct Variant {
    SLong plane;
    ULong version;
    const char *propType, *propeller, *mainSlip, *tailSlip, *rudder;
  };
  // Each row ties a plane to its version. Planes 0 and 2 share one propeller, and planes 1 and 3
  // the other, so what separates the types is the slipstream shares and the rudder value.
  const Variant variants[] = {
      {0, 1, "PropType { 2pitch 40 60 }", "Propeller { 140 9800 0.477 1 }", "Slipstream { 1 1 25 }",
       "Slipstream { 1 95 }", "SlipstreamRudder 250"},
      {1, 2, "PropType { constspeed 30 65 }", "Propeller { 165 13613 0.477 1 }",
       "Slipstream { 1 1 30 }", "Slipstream { 1 100 }", "SlipstreamRudder 950"},
      {2, 1, "PropType { 2pitch 40 60 }", "Propeller { 140 9800 0.477 1 }", "Slipstream { 1 1 22 }",
       "Slipstream { 1 85 }", "SlipstreamRudder 1750"},
      {3, 2, "PropType { constspeed 30 65 }", "Propeller { 165 13613 0.477 1 }",
       "Slipstream { 1 1 25 }", "Slipstream { 1 100 }", "SlipstreamRudder 750"},
  };
  std::vector<FileCase> cases;
  for (const Variant& v : variants) {
    // Each plane gets two cases: the lines common to its type, and then the lines of its version.
    // Keeping them apart lets both versions share one common list, and each list is matched
    // against the file from the top by itself.
    cases.push_back({v.plane, v.version, v.plane < 2 ? kSpitfireLines : kHurricaneLines});
    const std::string model = v.plane < 2 ? "SPITFIRE" : "HURRICANE";
    // Fixed lines are repeated between the variable ones as anchors. For plane 1 the halves'
    // "Slipstream { 1 100 }" is the same text as the fin's own line. If one half's line were
    // missing, the search would take the fin's, and would then fail to find the FinCl line, which
    // comes before it.
    cases.push_back(
        {v.plane,
         v.version,
         {"Curves { COMM Power0 COMM Power1 SPITFIRE PowerAlt }", v.propType, v.propeller,
          "Starter 1", "Control { aileron 20 0.33 0.45 }", v.mainSlip,
          "Control { elevator 40 0.27 0.33 }", v.tailSlip, "Control { elevator 40 0.27 0.33 }",
          v.tailSlip, "Curves { " + model + " FinCl COMM TailCd }",
          v.plane < 2 ? "FuelCockType 1" : "FuelCockType 2", v.rudder, "ControlForce 100"}});
  }
  return cases;
}

// Thrust points are numbered from 1 in file order, so the 2 in a Slipstream line means the second
// Thrustpoint, the one at x 235. The two engine blocks are listed in full because only their order
// and the sign of x tell them apart. The wing names both points but takes a share of 0.
const std::vector<std::string> kBf110Lines = {
    "Model { 1903 172 -365 14 }",
    "Thrustpoint { prop -235 0 -120 0 0 }",
    "ENGINE { piston 1050 2100 400 30000000",
    "Curves { COMM Power0 COMM Power1 Bf109 PowerAlt }",
    "PropType { variable 35 90 }",
    "Propeller { 155 12013 0.477 1 }",
    "Starter 2",
    "MagType 2",
    "Thrustpoint { prop 235 0 -120 0 0 }",
    "ENGINE { piston 1050 2100 400 30000000",
    "Curves { COMM Power0 COMM Power1 Bf109 PowerAlt }",
    "PropType { variable 35 90 }",
    "Propeller { 155 12013 0.477 1 }",
    "Starter 2",
    "MagType 2",
    "MainPlane { 135375 302 475 56100 182 330",
    "Position { 179 -9 -351 596 30 -368 }",
    "Orientation { 2.0 0 5.0 2.0 0 5.0 }",
    "DragPolar { 0.022 0.061718 }",
    "Curves { Bf110 Cl Cd none none Cm }",
    "Control { aileron 22 0.33 0.45 }",
    "Slipstream { 1 2 0 }",
    "Surface { 1 8 32200 230",
    "Position { 107 70 -1090 }",
    "Orientation { 1.0 0 0 }",
    "Curves { Bf110 TailCl COMM TailCd }",
    "Control { elevator 37 0.27 0.33 }",
    "Slipstream { 1 35 }",
    "Surface { 1 8 32200 230",
    "Position { -107 70 -1090 }",
    "Orientation { 1.0 0 0 }",
    "Curves { Bf110 TailCl COMM TailCd }",
    "Control { elevator 37 0.27 0.33 }",
    "Slipstream { 2 35 }",
    "Surface { 1 9 15525 135",
    "Position { 230 66 -1092 }",
    "Orientation { 0 0 -90 }",
    "Curves { Bf110 FinCl COMM TailCd }",
    "Control { rudder 37 0.25 0.25 }",
    "Slipstream { 1 100 }",
    "Surface { 1 9 15525 135",
    "Position { -230 66 -1092 }",
    "Orientation { 0 0 -90 }",
    "Curves { Bf110 FinCl COMM TailCd }",
    "Control { rudder 37 0.25 0.25 }",
    "Slipstream { 2 100 }",
    "Cylinder { 365 85 120 0 23 -183 0 0 0 }",
    "Cylinder { 360 80 133 0 31 -545 0 0 0 }",
    "Cylinder { 365 50 83 0 29 -908 0 0 0 }",
    "Aerodevice { 2 0 3 0.2265 0.12 0.0 0.05 4 55 306 304 71 flaps 16384 -16384 }",
    "Aerodevice { 1 0 3 0 0.02 -0.01 0.00 2 80 308 308 71 leglowerl 16384 0 }",
    "Aerodevice { 1 0 3 0 0.02 -0.01 0.00 2 40 1022 1022 71 leglowerr 16384 0 }",
    "Aerodevice { 6 0 0 0 0.02 0 0.00 2 4096 310 1022 999 canopy }",
    "Aerodevice { 3 1 0 0.35 0.035 0 0 2 328 1022 1022 2185 slats }",
    "Gear { port 75000 750000 0.05 0.4 10000 updown gear 0 255 }",
    "Gear { stbd 75000 750000 0.05 0.4 10000 nullkey gear 0 255 }",
    "Gear { tail 15000 150000 0.05 0.4 0 nullkey void 0 255 }",
    "ModelAnim { rpm 0 425 }",
    "ModelAnim { rpm1 0 425 }",
    "Trim { 8100 4096 4096 }",
    "MassInertias { 57396 103055 46481 }",
    "FuelCockTanks { 1 true true false false }",
    "FuelCockTanks { 2 false false true true }",
    "FuelCockTanks { 3 true true true true }",
    "FuelCockType 1",
    "SlipstreamRudder 2500",
    "pitchmodifier 1e5",
    "turnmodifier 1e5",
    "aoamodifier 1e6",
    "MaxElevatorForTightTurn 32767",
    "rollmodifier 5e4",
    "MaxAileron 32767",
    "yawmodifier 1e9",
    "maxdeltaforclosework 0.1",
};

// The #Gear line is matched because ValueLines keeps a line that begins with #. In this engine
// Propeller comes before PropInertia and PropType. The closing brace at the end of the list checks
// that at least one follows the last Data value.
const std::vector<std::string> kJu87Lines = {
    "Model { 1944 229 -335 15 }",
    "Thrustpoint { prop 0 0 -45 0 0 }",
    "ENGINE { piston 1140 2100 400 30000000",
    "Curves { COMM Power0 COMM Power1 JU87B PowerAlt }",
    "Propeller { 165 13613 0.477 1 }",
    "PropInertia { 15000000 15000000 30000000 }",
    "PropType { 2pitch 40 50 }",
    "Starter 2",
    "MagType 1",
    "MainPlane { 119000 293 425 40950 182 260",
    "Position { 167 -42 -348 503 -8 -342 }",
    "Orientation { 4.25 0 5.0 4.25 0 10.0 }",
    "DragPolar { 0.040856 0.061718 }",
    "Curves { JU87B Cl Cd none none Cm }",
    "Control { aileron 20 0.33 0.45 }",
    "Slipstream { 1 1 0 }",
    "Surface { 1 8 25725 245",
    "Position { 123 60 -966 }",
    "Orientation { 1.0 0 0 }",
    "Curves { JU87B TailCl COMM TailCd }",
    "Control { elevator 25 0.40 0.50 }",
    "Slipstream { 1 45 }",
    "Surface { 1 8 25725 245",
    "Position { -123 60 -966 }",
    "Orientation { 1.0 0 0 }",
    "Control { elevator 25 0.40 0.50 }",
    "Slipstream { 1 45 }",
    "Surface { 1 9 33300 185",
    "Position { 0 64 -961 }",
    "Orientation { 0 0 -90 }",
    "Curves { JU87B FinCl COMM TailCd }",
    "Control { rudder 40 0.25 0.25 }",
    "Slipstream { 1 95 }",
    "Cylinder { 270 95 118 0 4 -200 0 0 0 }",
    "Cylinder { 240 95 165 0 28 -455 0 0 0 }",
    "Cylinder { 470 55 85 0 0 -810 0 0 0 }",
    "Aerodevice { 2 0 3 0.5 0.25 -0.25 0.1 4 55 306 304 63 flaps 16384 -16384 }",
    "Aerodevice { 6 0 1 0 0.02 0 0.00 2 120 310 310 999 canopy }",
    "Aerodevice { 5 0 3 -0.1 0.015 0.075 0.00 2 164 312 312 250 break }",
    "#Gear {ident stiffness damping rollres friction brakepower key gear/void min max }",
    "Gear { port 45000 450000 0.05 0.4 5000 nullkey void 0 255 }",
    "Gear { stbd 45000 450000 0.05 0.4 5000 nullkey void 0 255 }",
    "Gear { tail 12500 125000 0.05 0.4 0 nullkey void 0 255 }",
    "Trim { 8100 0 0 }",
    "MassInertias { 30953 51023 21874 }",
    "FuelCockTanks { 1 true false false false }",
    "FuelCockTanks { 2 false true false false }",
    "FuelCockTanks { 3 true true false false }",
    "FuelCockType 1",
    "SlipstreamRudder 3400",
    "ContrailDuration 1.0",
    "ControlLossV0 175",
    "ControlLossV1 200",
    "}",
};

// Derives from the ordinary fixture to reuse its set-up and WritePlane, and adds the parameter, so
// each FileCase runs as a test of its own and one model's failure does not hide another's.
class ModelFileTest : public BuiltinModelsTest, public ::testing::WithParamInterface<FileCase> {
 protected:
  // Puts back the global settings, because the test changes five eye values, while SetUp resets
  // only the Bf109's.
  void TearDown() override { TLX_Values = saved_; }
  // Copied while the fixture object is being constructed, before SetUp runs, so it holds the
  // settings as they were before SetUp changed them.
  const TLXValues saved_ = TLX_Values;
};

TEST_P(ModelFileTest, HoldsTheValuesOfThePartsTablesInOrder) {
  // Each model prints its own eye setting.
  TLX_Values.EYE_Z_POS_SPITFIRE = 11.0f;
  // The five settings have five different values, 11 to 15, which return as the last number of
  // each Model line. A model that printed another type's setting would fail on that line.
  TLX_Values.EYE_Z_POS_HURRICANE = 12.0f;
  TLX_Values.EYE_Z_POS_109 = 13.0f;
  TLX_Values.EYE_Z_POS_110 = 14.0f;
  TLX_Values.EYE_Z_POS_87 = 15.0f;
  const FileCase& c = GetParam();
  const std::vector<std::string> lines = ValueLines(WritePlane(c.plane, c.version));
  // The wanted lines must form a subsequence of the file: in the same order, with gaps allowed. at
  // is the index of the first file line that has not yet been passed.
  std::size_t at = 0;
  for (const std::string& want : c.lines) {
    std::size_t found = at;
    while (found < lines.size() && lines[found] != want) ++found;
    // ASSERT ends the test here, since after a miss the position is past the end and each later
    // line would be reported missing too. found equals the size only when the search ran out of
    // lines.
    ASSERT_LT(found, lines.size()) << "\"" << want << "\" missing after line " << at;
    // Moves past the matched line, so a line listed twice, as for the two tailplane halves, needs
    // two separate lines in the file.
    at = found + 1;
  }
}

// Gives ten cases: two for each of the four Spitfire and Hurricane planes, then the Bf110 and the
// Ju87. The position in this vector is the number at the end of the test's name, so adding a case
// in the middle renumbers those after it.
std::vector<FileCase> FileCases() {
  std::vector<FileCase> cases = VariantCases();
  cases.push_back({7, 1, kBf110Lines});
  cases.push_back({8, 1, kJu87Lines});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Models, ModelFileTest, ::testing::ValuesIn(FileCases()));

TEST_F(BuiltinModelsTest, TheBf110sModelLineCommentAndTheJu87sMissingParts) {
  const std::string bf110 = WritePlane(7, 1);
  // The Bf110 has no blank between # and pitch, unlike the other models' Model line. ValueLines
  // cuts such notes off, so the table tests cannot see the difference and it is checked on the raw
  // text here.
  EXPECT_TRUE(Has(bf110, "} #pitch alt CoG zPos\n"));
  EXPECT_FALSE(Has(bf110, "# pitch alt CoG zPos"));
  const std::string ju87 = WritePlane(8, 1);
  // Table tests find only lines that are missing, not lines that should not be there. These checks
  // cover the other direction for the parts which the Ju87 does without.
  EXPECT_FALSE(Has(ju87, "leglower"));
  EXPECT_FALSE(Has(ju87, "slats"));
  EXPECT_FALSE(Has(ju87, "ACM {"));
  EXPECT_FALSE(Has(ju87, "updown"));
  // The blanks on both sides matter: the #Gear comment line contains gear/void, which would match
  // a search for the bare word. What is ruled out is a wheel line that has gear as its word.
  EXPECT_FALSE(Has(ju87, " gear "));
}

// ---- The plane table ----

TEST_F(BuiltinModelsTest, ThePlaneTableNamesThirteenTypes) {
  // A second, separately written copy of the expected table, so that a change to the real one has
  // to be made here too.
  struct Row {
    const char* acmName;
    ULong version;
    const AcmValues* model;
  };
  // The model is compared by address, so two planes of one type have to refer to the same value
  // table and not to equal copies.
  const Row rows[PLANE_COUNT] = {
      {"Spitfire1A", 1, &Spitfire()},   {"Spitfire1B", 2, &Spitfire()},
      {"Hurricane1A", 1, &Hurricane()}, {"Hurricane1B", 2, &Hurricane()},
      {"Defiant", 1, &Generic()},       {"Blenheim", 1, &Generic()},
      {"Bf109E4", 1, &Bf109()},         {"Bf110C4", 1, &Bf110()},
      {"Ju87B2", 1, &Ju87()},           {"Do17", 1, &Generic()},
      {"Ju88", 1, &Generic()},          {"He111", 1, &Generic()},
      {"He59", 1, &Generic()},
  };
  for (SLong n = 0; n < PLANE_COUNT; ++n) {
    SCOPED_TRACE(n);
    const PlaneRow* row = Plane(n);
    // ASSERT because the lines below read through the pointer.
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->acmName, rows[n].acmName);
    EXPECT_EQ(row->version, rows[n].version);
    EXPECT_EQ(row->model, rows[n].model);
    // Each writer prints its own row's model.
    EXPECT_EQ(WritePlane(n, row->version), Write(*row->model, row->version));
  }
  // Tries one below the first number, the first one past the end, and one far outside. Both
  // look-ups answer null for these; falling back to the generic model is left to
  // BuildDefaultModel.
  for (SLong n : {-1, 13, 1000}) {
    EXPECT_EQ(Plane(n), nullptr);
    EXPECT_EQ(AcmWriter(n), nullptr);
  }
}

TEST_F(BuiltinModelsTest, APlaneNumberOutsideTheTableGetsTheGenericModel) {
  // Plane gives null for these numbers, yet BuildDefaultModel still has to produce a model that
  // can be used. 13 is the first number past the table.
  for (SLong n : {13, 40, -1}) {
    SCOPED_TRACE(n);
    auto ac = NewAircraft(true);
    Model& model = *ac->fly.pModel;
    // Three different non-zero values, so the check at the end can tell a head position that was
    // left alone from one that was cleared or replaced.
    const FVec3 head{1.0f, 2.0f, 3.0f};
    model.HeadPos = head;
    BuildDefaultModel(n, *ac, 1);
    const auto engines = Parts<Engine>(model, Model::ENGINES);
    // Stops the test if the count is wrong, because the lines after it index into the vector.
    ASSERT_EQ(engines.size(), 1u);
    EXPECT_EQ(engines[0]->kind, Engine::PISTON);
    EXPECT_FLOAT_EQ(engines[0]->power, 990.0f * Engine::HP_TO_W);
    EXPECT_FLOAT_EQ(engines[0]->maxrpm, 2600.0f);
    EXPECT_FLOAT_EQ(engines[0]->minrpm, 450.0f);
    EXPECT_FLOAT_EQ(engines[0]->inertia, 30000000.0f);
    // No thrust point, so its thrust reaches no part of the model.
    EXPECT_EQ(engines[0]->thrustPoint, nullptr);
    EXPECT_EQ(model.parts[Model::THRUST_POINTS], nullptr);
    const auto wings = Parts<MainPlane>(model, Model::MAIN_PLANES);
    ASSERT_EQ(wings.size(), 1u);
    // Area is read from the first section and span from the second, so both halves of the size
    // table are touched.
    EXPECT_EQ(wings[0]->area[0], 75250);
    EXPECT_EQ(wings[0]->span[1], 215);
    EXPECT_FLOAT_EQ(wings[0]->cd0, 0.02715f);
    EXPECT_FLOAT_EQ(wings[0]->l, 0.061718f);
    // The sections keep the body's own frame.
    for (const FMatrix3& frame : wings[0]->sectionFrame) {
      // Compares with the identity matrix exactly. No rotation is expected, so no rounding error
      // is allowed for.
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_EQ(frame.m[r][c], r == c ? 1.0f : 0.0f);
      }
    }
    EXPECT_EQ(Parts<AnimBinding>(model, Model::ANIMATIONS).size(), 5u);
    ExpectVec(model.BaseInertia, 10000e6f, 10000e6f, 10000e6f);  // kg m^2 x 1,000,000
    // The generic model has none of these parts, so the lists have to be null from the start.
    for (Model::PartList list :
         {Model::GROUND_CONTACTS, Model::SURFACES, Model::DRAG_BODIES, Model::DEVICES}) {
      EXPECT_EQ(model.parts[list], nullptr) << list;
    }
    // Neither the take-off attitude nor the head position.
    EXPECT_EQ(model.RestingPitch, 0);
    EXPECT_EQ(model.RestingHeight, 0);
    ExpectVec(model.HeadPos, head.x, head.y, head.z);
    EXPECT_EQ(model.controlLaws.MaxAileron, 0.0f);
  }
}

// ---- The built-in generator ----

TEST_F(BuiltinModelsTest, TheBf109GeneratorBuildsTheListingsParts) {
  auto ac = NewAircraft(true);
  Model& model = *ac->fly.pModel;
  // Built as a controlled aircraft, which is the condition for the take-off attitude checked next.
  BuildDefaultModel(6, *ac, 1);

  // Take-off attitude and head position.
  EXPECT_EQ(model.RestingPitch, 2553);
  EXPECT_EQ(model.RestingHeight, 160);
  // Row 4 is the pilot's head: (0, 80, -100) less the offset gives (-2, 70, -80).
  const FVec3 head = Relative(kLaunchers[4].first);
  ExpectVec(model.HeadPos, head.x, head.y, head.z);

  // Thrust point and engine, z less the CoG of -255.
  const auto points = Parts<ThrustPoint>(model, Model::THRUST_POINTS);
  const auto engines = Parts<Engine>(model, Model::ENGINES);
  ASSERT_EQ(points.size(), 1u);
  ASSERT_EQ(engines.size(), 1u);
  // Positions along z are stored relative to the centre of gravity: -25 less -255 gives 230. The
  // wing, tail and cylinder positions below are shifted in the same way, while x and y stay as
  // given.
  ExpectVec(points[0]->position, 0, 0, 230);
  ExpectVec(points[0]->direction, 0, 0, 1);
  EXPECT_EQ(points[0]->kind, ThrustPoint::PROPELLER);
  EXPECT_EQ(points[0]->engine, engines[0]);
  const Engine& e = *engines[0];
  // Thrust point and engine have to point at each other, so both directions are checked.
  EXPECT_EQ(e.thrustPoint, points[0]);
  EXPECT_FLOAT_EQ(e.power, 1050.0f * Engine::HP_TO_W);
  EXPECT_FLOAT_EQ(e.maxrpm, 2100.0f);
  EXPECT_FLOAT_EQ(e.minrpm, 400.0f);
  EXPECT_EQ(e.propType, Engine::VARIABLE);
  // The table gives degrees and the part holds radians, so 35 becomes about 0.6109. The comparison
  // has a tolerance because the expected value is worked out in double and the stored one is a
  // float.
  EXPECT_NEAR(e.minpitch, 35.0 * fm_units::PI / 180.0, 1e-6);
  EXPECT_NEAR(e.maxpitch, 90.0 * fm_units::PI / 180.0, 1e-6);
  EXPECT_FLOAT_EQ(e.radius, 155.0f);
  EXPECT_FLOAT_EQ(e.area, 12013.0f);
  EXPECT_FLOAT_EQ(e.ratio, 0.477f);
  EXPECT_FLOAT_EQ(e.dir, 1.0f);
  ExpectVec(e.propInertia, 15000000, 15000000, 30000000);
  EXPECT_EQ(e.Starter, 2);
  EXPECT_EQ(e.MagType, 2);
  EXPECT_EQ(e.Power0Curve, FindCurveExact("COMM", "Power0"));
  EXPECT_EQ(e.Power1Curve, FindCurveExact("COMM", "Power1"));
  EXPECT_EQ(e.PowerAltCurve, FindCurveExact("Bf109", "PowerAlt"));

  // The wing: sections at z 8 and 9, the port ones mirrored.
  const auto wings = Parts<MainPlane>(model, Model::MAIN_PLANES);
  ASSERT_EQ(wings.size(), 1u);
  const MainPlane& w = *wings[0];
  // Sections 0 and 1 are the inner and outer ones on the +x side, and 2 and 3 repeat them with x
  // negated, so an index plus 2 gives the mirrored section.
  ExpectVec(w.sectionPos[0], 120, -34, 8);
  ExpectVec(w.sectionPos[1], 386, -7, 9);
  ExpectVec(w.sectionPos[2], -120, -34, 8);
  ExpectVec(w.sectionPos[3], -386, -7, 9);
  EXPECT_FLOAT_EQ(w.cd0, 0.02933f);
  EXPECT_EQ(w.clCurve, FindCurveExact("Bf109", "Cl"));
  EXPECT_EQ(w.cdCurve, FindCurveExact("Bf109", "Cd"));
  // A wing without these two curves has null pointers here, so code that uses them has to allow
  // for null.
  EXPECT_EQ(w.machCd0Curve, nullptr);
  EXPECT_EQ(w.machLCurve, nullptr);
  EXPECT_EQ(w.cmCurve, FindCurveExact("Bf109", "Cm"));
  EXPECT_NEAR(w.buffetAoa0, 10.0 * fm_units::PI / 180.0, 1e-6);
  EXPECT_NEAR(w.buffetAoa1, 17.5 * fm_units::PI / 180.0, 1e-6);
  EXPECT_NEAR(w.ACMmaxaoa, 15.0 * fm_units::PI / 180.0, 1e-6);
  // There is one engine, so both slipstream slots refer to the same thrust point.
  EXPECT_EQ(w.slipThrust[0], points[0]);
  EXPECT_EQ(w.slipThrust[1], points[0]);
  EXPECT_EQ(w.slipShare, 32);
  ASSERT_NE(w.ownedControls, nullptr);
  // The control pointer has to refer to the wing's own record and not to a copy. The null next
  // pointer further down shows that the wing has this one control and no more.
  EXPECT_EQ(w.control, w.ownedControls);
  EXPECT_EQ(w.ownedControls->input, NewCtrl::AILERON);
  EXPECT_EQ(w.ownedControls->chord, 25);
  EXPECT_FLOAT_EQ(w.ownedControls->scalepos, 0.33f);
  EXPECT_FLOAT_EQ(w.ownedControls->scaleneg, 0.45f);
  EXPECT_FLOAT_EQ(w.ownedControls->lag, 1.0f);
  EXPECT_EQ(w.ownedControls->next, nullptr);

  // Tailplane halves (+x first), then the fin.
  const auto surfaces = Parts<Surface>(model, Model::SURFACES);
  ASSERT_EQ(surfaces.size(), 3u);
  ExpectVec(surfaces[0]->position, 52, 75, -515);
  ExpectVec(surfaces[1]->position, -52, 75, -515);
  ExpectVec(surfaces[2]->position, 0, 66, -497);
  // The expected inputs and shares are in the order of the surface list, and the loop pairs them
  // by index. The two tailplane halves match except for the sign of x.
  const NewCtrl::Input inputs[] = {NewCtrl::ELEVATOR, NewCtrl::ELEVATOR, NewCtrl::RUDDER};
  const SByte shares[] = {95, 95, 100};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(surfaces[i]->description, i < 2 ? Surface::TAILPLANE : Surface::FIN);
    ASSERT_NE(surfaces[i]->ownedControls, nullptr);
    EXPECT_EQ(surfaces[i]->ownedControls->input, inputs[i]);
    EXPECT_EQ(surfaces[i]->ownedControls->surfaceOwner, surfaces[i]);
    EXPECT_EQ(surfaces[i]->slipThrust, points[0]);
    EXPECT_EQ(surfaces[i]->slipShare, shares[i]);
    EXPECT_EQ(surfaces[i]->cdCurve, FindCurveExact("COMM", "TailCd"));
  }
  EXPECT_EQ(surfaces[0]->clCurve, FindCurveExact("Bf109", "TailCl"));
  EXPECT_EQ(surfaces[2]->clCurve, FindCurveExact("Bf109", "FinCl"));
  // The fin stands upright: its lift axis is the body's x axis.
  EXPECT_NEAR(std::fabs(surfaces[2]->frame.m[1][0]), 1.0f, 1e-6f);

  const auto cylinders = Parts<Cylinder>(model, Model::DRAG_BODIES);
  ASSERT_EQ(cylinders.size(), 3u);
  ExpectVec(cylinders[0]->position, 0, 4, 90);
  EXPECT_FLOAT_EQ(cylinders[2]->diax, 40.0f);
  EXPECT_FLOAT_EQ(cylinders[2]->diay, 73.0f);

  // Devices in the listing's order.
  const auto devices = Parts<AeroDevice>(model, Model::DEVICES);
  ASSERT_EQ(devices.size(), 5u);
  const SLong types[] = {AeroDevice::FLAPS, AeroDevice::LEG, AeroDevice::LEG, AeroDevice::CANOPY,
                         AeroDevice::SLATS};
  // The animation bytes do more than identify the devices: 115 and 116 are how the main wheels
  // find their legs, as the contact checks below confirm.
  const SLong bytes[] = {111, 115, 116, 114, 113};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(devices[i]->type, types[i]);
    EXPECT_EQ(devices[i]->animByte, bytes[i]);
  }
  EXPECT_EQ(devices[0]->rangeStart, 16384);
  EXPECT_EQ(devices[0]->rangeEnd, -16384);
  EXPECT_FLOAT_EQ(devices[0]->dCd, 0.12f);
  EXPECT_EQ(devices[3]->rate, 4096);
  EXPECT_EQ(devices[3]->retractKey, device_keys::NONE);
  // The canopy lines listed above end at the device's word with no range after it. For such a
  // device the end of the range is expected to be AeroDevice::OUT.
  EXPECT_EQ(devices[3]->rangeEnd, AeroDevice::OUT);
  EXPECT_EQ(devices[4]->automatic, 1);
  EXPECT_EQ(devices[4]->limitSpeed, 2185);

  // Contacts port, stbd, tail from the launchers, relative to the reference point.
  const auto contacts = Parts<ContactPoint>(model, Model::GROUND_CONTACTS);
  ASSERT_EQ(contacts.size(), 3u);
  const SLong kinds[] = {ContactPoint::LEFT, ContactPoint::RIGHT, ContactPoint::TAIL};
  // Skips row 2, the nose wheel, which this aircraft does not have. The order follows the contact
  // list: port, starboard, tail. For the tail wheel (0, -60, -700) becomes (-2, -70, -680).
  const Launcher* launchers[] = {&kLaunchers[0], &kLaunchers[1], &kLaunchers[3]};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(contacts[i]->kind, kinds[i]);
    const FVec3 ground = Relative(launchers[i]->first);
    const FVec3 attach = Relative(launchers[i]->second);
    ExpectVec(contacts[i]->groundPoint, ground.x, ground.y, ground.z);
    ExpectVec(contacts[i]->attach, attach.x, attach.y, attach.z);
    // Only checked to be positive, since a strut of no length would mean that the ground point and
    // the attachment point had fallen together.
    EXPECT_GT(contacts[i]->strutLength, 0.0f);
    EXPECT_FLOAT_EQ(contacts[i]->rollRes, 0.05f);
    EXPECT_FLOAT_EQ(contacts[i]->friction, 0.4f);
  }
  EXPECT_FLOAT_EQ(contacts[0]->stiffness, 31500.0f);
  EXPECT_FLOAT_EQ(contacts[0]->damping, 315000.0f);
  EXPECT_FLOAT_EQ(contacts[0]->brakeForce, 7500.0f);
  // Being retractable and having a key are separate properties. The port wheel has both, the
  // starboard wheel retracts but has no key of its own, and the tail wheel does not retract.
  EXPECT_TRUE(contacts[0]->retractable);
  EXPECT_EQ(contacts[0]->key, device_keys::GEARUPDOWN);
  EXPECT_TRUE(contacts[1]->retractable);
  EXPECT_EQ(contacts[1]->key, device_keys::NONE);
  EXPECT_FALSE(contacts[2]->retractable);
  // The main wheels go with their legs (the devices of bytes 115 and 116); the tail wheel
  // has no leg.
  EXPECT_EQ(contacts[0]->device, devices[1]);
  EXPECT_EQ(contacts[1]->device, devices[2]);
  EXPECT_EQ(contacts[2]->device, nullptr);
  EXPECT_FLOAT_EQ(contacts[2]->stiffness, 11500.0f);
  EXPECT_FLOAT_EQ(contacts[2]->brakeForce, 0.0f);

  // Bindings: the five devices' own, the five ModelAnim lines, then the contacts' (tail, port,
  // stbd) over 0 to 255.
  const auto anims = Parts<AnimBinding>(model, Model::ANIMATIONS);
  // Five devices, five ModelAnim lines and three contacts make 13. The checks below rely on that
  // order, using index 5 as the first ModelAnim binding.
  ASSERT_EQ(anims.size(), 13u);
  struct Binding {
    SLong byte, kind, minimum, maximum;
  };
  // A minimum above the maximum is intended: it runs the animation the other way. The last three
  // rows are in the order tail, port, starboard, which is not the order of the contact list.
  const Binding lines[] = {{108, 3, -32768, 32767}, {107, 3, 32767, -32768},
                           {109, 3, 32767, -32768}, {110, 3, -32768, 32767},
                           {127, 4, 0, 425},        {122, 2, 0, 255},
                           {119, 2, 0, 255},        {120, 2, 0, 255}};
  for (size_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // Skips the five bindings that belong to the devices.
    const AnimBinding& b = *anims[5 + i];
    EXPECT_EQ(b.nameIndex, lines[i].byte);
    EXPECT_EQ(b.kind, lines[i].kind);
    EXPECT_EQ(b.minimum, lines[i].minimum);
    EXPECT_EQ(b.maximum, lines[i].maximum);
  }
  // The ModelAnim sources are the aircraft's own values, addressed inside its record.
  EXPECT_EQ(anims[5]->sourceOffset, AnimBinding::OffsetInAircraft(*ac, ac->fly.aileron));
  EXPECT_EQ(anims[7]->sourceOffset, AnimBinding::OffsetInAircraft(*ac, ac->fly.elevator));
  EXPECT_EQ(anims[9]->sourceOffset, AnimBinding::OffsetInAircraft(*ac, ac->fly.enginespeed));

  // Model-wide values.
  EXPECT_EQ(model.TrimLimit, (std::array<SLong, 3>{8100, 4096, 0}));
  ExpectVec(model.BaseInertia, 13537e6f, 19675e6f, 7716e6f);  // kg m^2 x 1,000,000
  for (int row = 0; row < 4; ++row) {
    for (int tank = 0; tank < 4; ++tank) {
      // Row 1 with tank 0 is the only entry that is set; walking the whole table catches a stray
      // value in the other fifteen.
      EXPECT_EQ(model.FuelCockTable[row][tank], row == 1 && tank == 0 ? 1 : 0);
    }
  }
  EXPECT_EQ(model.FuelCockMode, 2);
  EXPECT_EQ(model.SlipstreamRudder, 2200);
  EXPECT_EQ(model.ControlForce, 100);
  EXPECT_EQ(model.BuffetForce, 100);
  EXPECT_FLOAT_EQ(model.BoostFactor, 1.5f);
  EXPECT_FLOAT_EQ(model.ContrailDuration, 1.0f);
  EXPECT_FLOAT_EQ(model.CloudBuffetFactor, 1.0f);
  // The generator's own gain.
  EXPECT_FLOAT_EQ(model.controlLaws.MaxElevatorForTightTurn, 20000.0f);
  EXPECT_FLOAT_EQ(model.controlLaws.aoamodifier, 2e6f);
}

TEST_F(BuiltinModelsTest, OnlyThePlayersModelTakesTheTakeOffAttitude) {
  // The same plane as in the full test, but not controlled, so the zeros can come only from that
  // flag.
  auto ac = NewAircraft(false);
  BuildDefaultModel(6, *ac, 1);
  EXPECT_EQ(ac->fly.pModel->RestingPitch, 0);
  EXPECT_EQ(ac->fly.pModel->RestingHeight, 0);
}

TEST_F(BuiltinModelsTest, WithoutLaunchersThereAreNoWheelsAndTheHeadStays) {
  // Has to come after SetUp, which turns the launchers on, and before the build, which asks for
  // them.
  launchersOn = false;
  auto ac = NewAircraft(true);
  Model& model = *ac->fly.pModel;
  model.HeadPos = {5.0f, 6.0f, 7.0f};
  BuildDefaultModel(6, *ac, 1);
  EXPECT_EQ(model.parts[Model::GROUND_CONTACTS], nullptr);
  for (const AnimBinding* b = FirstAnimBinding(model); b != nullptr; b = b->Next()) {
    // The devices and their own bindings are still built here, so this check holds only because
    // bindings of kind DEVICE belong to the wheels. A wheel that could not be placed must not
    // leave its binding behind.
    EXPECT_NE(b->kind, AnimBinding::DEVICE);
  }
  ExpectVec(model.HeadPos, 5, 6, 7);
  // Everything else is built.
  EXPECT_EQ(Parts<AeroDevice>(model, Model::DEVICES).size(), 5u);
}

TEST_F(BuiltinModelsTest, AVariantModelBuildsItsVariantsValues) {
  struct Case {
    ULong version;
    SLong propType;
    float radius;
    SByte mainShare, tailShare;
    SWord rudder;
    bool finSlip;
  };
  // For version 3 the variant values stay at zero. The fin also gets no slipstream, although its
  // share is a fixed value in the table and the writer does print it for that version, so the file
  // and the generator differ there.
  const Case cases[] = {{1, Engine::TWO_PITCH, 140.0f, 25, 95, 250, true},
                        {2, Engine::CONSTSPEED, 165.0f, 30, 100, 950, true},
                        {3, 0, 0.0f, 0, 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    auto ac = NewAircraft(false);
    Model& model = *ac->fly.pModel;
    // Calls the builder directly because this model has no plane number.
    BuildAcmValues(kVariantModel, *ac, c.version);
    const auto engines = Parts<Engine>(model, Model::ENGINES);
    ASSERT_EQ(engines.size(), 1u);
    EXPECT_EQ(engines[0]->propType, c.propType);
    EXPECT_FLOAT_EQ(engines[0]->radius, c.radius);
    const auto wings = Parts<MainPlane>(model, Model::MAIN_PLANES);
    ASSERT_EQ(wings.size(), 1u);
    EXPECT_EQ(wings[0]->slipShare, c.mainShare);
    // The thrust pointer has to be set exactly when there is a share, so a version without a
    // variant leaves both empty.
    EXPECT_EQ(wings[0]->slipThrust[0] != nullptr, c.mainShare != 0);
    const auto surfaces = Parts<Surface>(model, Model::SURFACES);
    ASSERT_EQ(surfaces.size(), 2u);
    EXPECT_EQ(surfaces[0]->slipShare, c.tailShare);
    EXPECT_EQ(surfaces[1]->slipThrust != nullptr, c.finSlip);
    EXPECT_EQ(model.SlipstreamRudder, c.rudder);
    // The ControlLossV0 value ends up in this field. It is the same for all three versions because
    // its row in the table is fixed.
    EXPECT_FLOAT_EQ(model.ControlSpeedLow, 175.0f);
  }
}

TEST_F(BuiltinModelsTest, TheBf110sHalvesTakeTheSlipstreamOfTheirSide) {
  // Leaves the test before any building when the value table has no engines.
  if (Bf110().engines.empty()) GTEST_SKIP() << "the Bf110's values are not in this tree";
  auto ac = NewAircraft(false);
  BuildDefaultModel(7, *ac, 1);
  const Model& model = *ac->fly.pModel;
  const auto points = Parts<ThrustPoint>(model, Model::THRUST_POINTS);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_FLOAT_EQ(points[0]->position.x, -235.0f);
  EXPECT_FLOAT_EQ(points[1]->position.x, 235.0f);
  const auto engines = Parts<Engine>(model, Model::ENGINES);
  ASSERT_EQ(engines.size(), 2u);
  // Each engine has to own the thrust point of the same index; a builder that attached both
  // engines to one point would fail here.
  EXPECT_EQ(engines[0]->thrustPoint, points[0]);
  EXPECT_EQ(engines[1]->thrustPoint, points[1]);
  const auto surfaces = Parts<Surface>(model, Model::SURFACES);
  ASSERT_EQ(surfaces.size(), 4u);
  // Tailplane +x, -x, then fins +x, -x.
  for (size_t i = 0; i < 4; ++i) {
    // The same rule of odd and even index settles both checks: surfaces 0 and 2 have positive x
    // and use points[0], surfaces 1 and 3 have negative x and use points[1].
    SCOPED_TRACE(i);
    EXPECT_EQ(surfaces[i]->position.x > 0.0f, i % 2 == 0);
    EXPECT_EQ(surfaces[i]->slipThrust, points[i % 2]);
  }
  EXPECT_EQ(surfaces[0]->slipShare, 35);
  EXPECT_EQ(surfaces[2]->slipShare, 100);
}

TEST_F(BuiltinModelsTest, TheJu87sWheelsNeverRetract) {
  if (Ju87().engines.empty()) GTEST_SKIP() << "the Ju87's values are not in this tree";
  auto ac = NewAircraft(false);
  BuildDefaultModel(8, *ac, 1);
  const Model& model = *ac->fly.pModel;
  const auto contacts = Parts<ContactPoint>(model, Model::GROUND_CONTACTS);
  ASSERT_EQ(contacts.size(), 3u);
  // The wheels are still built as contacts, as the count above shows; what they lack is the
  // ability to retract, together with the leg devices that would move them.
  for (const ContactPoint* c : contacts) EXPECT_FALSE(c->retractable);
  EXPECT_EQ(FirstDeviceOfType(model, AeroDevice::LEG), nullptr);
  const AeroDevice* brake = FirstDeviceOfType(model, AeroDevice::DIVE_BRAKE);
  // Guards the two reads through the pointer below.
  ASSERT_NE(brake, nullptr);
  EXPECT_EQ(brake->extendKey, device_keys::SPEEDBRAKE);
  EXPECT_EQ(brake->limitSpeed, 250);
  // No gains of its own.
  EXPECT_EQ(model.controlLaws.pitchmodifier, 0.0f);
}

// ---- The gains ----

TEST_F(BuiltinModelsTest, SetDefaultGainsSetsTheGainsAndClearsTheStates) {
  auto ac = NewAircraft(false);
  ACMRecord& laws = ac->fly.pModel->controlLaws;
  // Filled with a non-zero value first, because a new record already holds zeros and the clearing
  // could not be seen otherwise.
  laws.lastdeltapitch = laws.deltapitchsum = laws.deltarollsum = laws.deltayawsum = 3.0f;
  SetDefaultGains(Bf109(), *ac);
  EXPECT_FLOAT_EQ(laws.pitchmodifier, 1e5f);
  EXPECT_FLOAT_EQ(laws.turnmodifier, 4e5f);
  EXPECT_FLOAT_EQ(laws.aoamodifier, 2e6f);
  EXPECT_FLOAT_EQ(laws.MaxElevatorForTightTurn, 20000.0f);
  EXPECT_FLOAT_EQ(laws.rollmodifier, 5e4f);
  EXPECT_FLOAT_EQ(laws.MaxAileron, 32767.0f);
  EXPECT_FLOAT_EQ(laws.yawmodifier, 1e10f);
  EXPECT_FLOAT_EQ(laws.maxdeltaforclosework, 0.1f);
  EXPECT_EQ(laws.lastdeltapitch, 0.0f);
  EXPECT_EQ(laws.deltapitchsum, 0.0f);
  EXPECT_EQ(laws.deltarollsum, 0.0f);
  EXPECT_EQ(laws.deltayawsum, 0.0f);

  // A model without gains leaves the record as it is.
  auto other = NewAircraft(false);
  // The sum has to stay at 3: without gains the call must change nothing, so it must not clear the
  // running states either.
  other->fly.pModel->controlLaws.deltayawsum = 3.0f;
  SetDefaultGains(Generic(), *other);
  EXPECT_EQ(other->fly.pModel->controlLaws.deltayawsum, 3.0f);
  EXPECT_EQ(other->fly.pModel->controlLaws.pitchmodifier, 0.0f);
}

// ---- The file and the generator agree ----

// Whether this tree's model-file parser reads anything yet.
bool ParserBuilt() {
  // A null name in the first entry means that the keyword table is empty, so the parser would
  // recognise nothing and the comparison test would be pointless.
  return model_keywords::kTopLevel[0].name != nullptr;
}

// Makes the comparison independent of the order in which differences are found, and drops any name
// that is repeated.
std::set<std::string> Set(std::vector<std::string> names) {
  return {names.begin(), names.end()};
}

TEST_F(BuiltinModelsTest, EachWritersFileBuildsTheGeneratorsModel) {
  // Only this test needs the parser; the others check the writers and the generator on their own.
  if (!ParserBuilt()) GTEST_SKIP() << "the model-file parser is not in this tree";
  struct Case {
    SLong plane;
    ULong version;
    std::set<std::string> differences;  // the generator keeps its own values
  };
  const std::set<std::string> none;
  // The generic file's Model line sets these three, while the built-in generator leaves them
  // alone, as the test for plane numbers outside the table shows.
  const std::set<std::string> generic = {"RestingPitch", "RestingHeight", "HeadPos"};
  // surfaces[2] is the fin, after the two tailplane halves. These names apply only to versions
  // outside 1 and 2, where the file keeps the fin's share and the generator gives it none.
  const std::set<std::string> finSlip = {"surfaces[2].slipThrust", "surfaces[2].slipShare"};
  const std::set<std::string> gain = {"laws.MaxElevatorForTightTurn"};
  // The Hurricane's flap drag differs between file and generator for each of its versions, so
  // devices[0].dCd is in all three of its rows. Versions 3 and 0 try both sides of the valid
  // range.
  const std::vector<Case> cases = {
      {0, 1, none},
      {1, 2, none},
      {2, 1, {"devices[0].dCd"}},
      {3, 2, {"devices[0].dCd"}},
      {4, 1, generic},
      {5, 1, generic},
      {6, 1, gain},
      {7, 1, gain},
      {8, 1, none},
      {9, 1, generic},
      {10, 1, generic},
      {11, 1, generic},
      {12, 1, generic},
      // A Spitfire or Hurricane of another version: the fin's share is in the file only.
      {0, 3, finSlip},
      {2, 0, {"devices[0].dCd", "surfaces[2].slipThrust", "surfaces[2].slipShare"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Plane(c.plane)->acmName) + " version " + std::to_string(c.version));
    // Both aircraft are controlled and have the same offset, so take-off attitude and positions
    // can be compared and each difference comes from the way the model was built.
    auto built = NewAircraft(true);
    BuildDefaultModel(c.plane, *built, c.version);
    auto parsed = NewAircraft(true);
    const std::string text = WritePlane(c.plane, c.version);
    EXPECT_TRUE(GenerateModelFromText(*parsed, text, "test.acm"));
    // The sets have to be equal, so the test fails both for a new difference and for a listed one
    // that has gone. Whoever brings the two sides into agreement has to shorten the list above.
    EXPECT_EQ(Set(model_compare::Differences(*built->fly.pModel, *parsed->fly.pModel)),
              c.differences);
  }
}

// The comparison itself sees a field that differs, and where.
TEST_F(BuiltinModelsTest, TheModelComparisonNamesTheFieldThatDiffers) {
  auto a = NewAircraft(true);
  auto b = NewAircraft(true);
  BuildDefaultModel(6, *a, 1);
  BuildDefaultModel(6, *b, 1);
  // Two separate builds of one type have to compare as equal, although their parts lie at
  // different addresses. Without this check the differences found below would prove little.
  EXPECT_TRUE(model_compare::Differences(*a->fly.pModel, *b->fly.pModel).empty());
  // Parts returns pointers into the live model, so these assignments change b itself. One field in
  // each of three lists is altered, at different indexes, to show that the report names the list,
  // the index and the field.
  Parts<Surface>(*b->fly.pModel, Model::SURFACES)[1]->slipShare = 3;
  Parts<ContactPoint>(*b->fly.pModel, Model::GROUND_CONTACTS)[2]->key = 308;
  // Index 12 is the last of the 13 bindings, so this also shows that the comparison goes to the
  // end of the list.
  Parts<AnimBinding>(*b->fly.pModel, Model::ANIMATIONS)[12]->maximum = 200;
  const auto changed = model_compare::Differences(*a->fly.pModel, *b->fly.pModel);
  ASSERT_EQ(changed.size(), 3u);
  EXPECT_EQ(changed[0], "surfaces[1].slipShare");
  EXPECT_EQ(changed[1], "contacts[2].key");
  // rfind with start 0 can match only at the beginning, so this is a test for the prefix. The name
  // after it is left open.
  EXPECT_EQ(changed[2].rfind("anims[", 0), 0u);
  auto c = NewAircraft(true);
  // 13 is outside the plane table and gives the generic model, which has no surfaces and an engine
  // of 990 horsepower against the Bf109's 1050. Lists of unequal length have to be reported as a
  // count.
  BuildDefaultModel(13, *c, 1);
  const auto d = Set(model_compare::Differences(*a->fly.pModel, *c->fly.pModel));
  EXPECT_TRUE(d.count("surfaces.count") == 1 && d.count("engines[0].power") == 1);
}

}  // namespace
