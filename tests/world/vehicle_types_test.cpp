/*
 * Exercises vehicle types made by CreateVehicleType or built directly: their defaults, accessors
 * and text files. The file tests put text in a temporary folder, then pass it through
 * ReadVehicleTypeFile and check the returned object or the messages gathered in _Error. Round
 * trips fill a type, write it, read it back and write the copy again, so that the two texts can be
 * compared. The later tests work through the speed tables by hand and hold the built-in records to
 * plausible ranges. _Error is shared by the whole program, so tests that search its text reset it
 * before each read.
 */
#include "world/vehicle_types.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "core/error_reporter.h"
#include "support/temp_folder.h"
#include "world/builtin_types.h"

namespace {

// Every field of an aircraft that later code divides by, so that a partial file reads without
// a warning.
constexpr const char* kRequiredPlaneLines =
    "BestClimbPitch 1600\n"
    "Cruisevel 940000\n"
    "MaxVelsl {1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21}\n"
    "AbsCeiling 1036000\n"
    "MaxPitchRate 7282\n"
    "FuelTankCap { 158 120 0 0 }\n";

class VehicleTypesTest : public ::testing::Test {
 protected:
  // The stream is a temporary, destroyed at the end of its statement, so the text is flushed and
  // the file closed before the path is returned. Writing the same name again replaces the earlier
  // content, which the loops below rely on.
  std::string WriteFile(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  // A file that cannot be opened comes back as an empty string, so a failed read shows up as a
  // mismatch in the caller's comparison.
  static std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testsupport::TempFolder folder_{"zv_types"};
  // Has to stay declared after folder_: members are initialised in order of declaration, and this
  // one is taken from the folder.
  const std::string dir_ = folder_.path();
};

TEST_F(VehicleTypesTest, KindWordPicksTheClass) {
  struct Case {
    const char* kind;
    bool made;
    bool complex;
  };
  // The kind word is matched without regard to case. An unknown word, an empty one and a null
  // pointer each have to give a null result rather than some default class.
  const Case cases[] = {{"plane", true, true}, {"PLANE", true, true},  {"tank", true, false},
                        {"Tank", true, false}, {"ship", true, false},  {"boat", false, false},
                        {"", false, false},    {nullptr, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind == nullptr ? "(null)" : c.kind);
    auto type = CreateVehicleType(c.kind, 3);
    // Ends the test on a mismatch, so past the next line the pointer is known to be good.
    ASSERT_EQ(type != nullptr, c.made);
    if (!type) continue;
    EXPECT_EQ(type->IsComplexPlane(), c.complex);
    EXPECT_EQ(type->IsAircraft(), c.complex);
    EXPECT_TRUE(type->IsVehicle());
    EXPECT_EQ(type->TypeIndex(), 3);
  }
}

TEST_F(VehicleTypesTest, DefaultsFollowTheKeywordTablesAndFlagsKeepTheTypeIndex) {
  ComplexPlaneInit plane(7);
  plane.SetDefaults();
  EXPECT_EQ(plane.NumEngines(), 1);
  EXPECT_EQ(plane.NumPilots(), 1);
  EXPECT_TRUE(plane.RetractableGear());
  EXPECT_TRUE(plane.IsPlayableFlag());
  EXPECT_EQ(plane.NationalityOf(), 3);
  EXPECT_EQ(plane.MaxViewHeading(), 16384);
  // This value lies above 32767, so it has to come back unsigned: read as a signed 16-bit number
  // it would be 50972 - 65536 = -14564.
  EXPECT_EQ(plane.MaxViewPitchDown(), 50972);
  EXPECT_FLOAT_EQ(plane.PanCutOffFactor(), 0.25f);
  EXPECT_FLOAT_EQ(plane.NearClipCockpit(), 8.0f);
  EXPECT_FLOAT_EQ(plane.GunSightSize(), 1.0f);
  EXPECT_FLOAT_EQ(plane.MaxHeadBackward(), 25.0f);
  EXPECT_EQ(plane.AcmName(), "dummy");
  EXPECT_EQ(plane.Version(), 0u);
  // An untouched flag holds the index of the type itself, here the 7 passed to the constructor,
  // and not 0 or 1.
  for (int flag = 0; flag < QAVET_COUNT; ++flag) EXPECT_EQ(plane.QavetFlagValue(flag), 7);

  // A ground type starts at version 1, which no keyword of its tables changes.
  WheeledVehicleInit tank(14);
  tank.SetDefaults();
  EXPECT_EQ(tank.Version(), 1u);
  EXPECT_EQ(tank.qavet_HasCANNON, 14);
  EXPECT_EQ(tank.NationalityOf(), 255);
}

// Code holding a base pointer may ask a ground type for aircraft values. The answers are neutral
// ones, -1 for the phrase name and 0 for the others asked here.
TEST_F(VehicleTypesTest, BaseAccessorsAnswerForTypesWithoutTheField) {
  WheeledVehicleInit tank(13);
  tank.WFields().Visible = 42;
  EXPECT_EQ(tank.Visible(), 42);
  EXPECT_EQ(tank.PhraseName(), -1);
  EXPECT_EQ(tank.MaxRPM(), 0);
  EXPECT_EQ(tank.AbsCeiling(), 0);
  EXPECT_EQ(tank.MaxVelAt(100000), 0.0);
  EXPECT_EQ(tank.GunIdx(0), 0);
  EXPECT_FALSE(tank.IsPlane());
  // Starts away from zero, so that the check proves DeckAngle writes to its argument instead of
  // leaving it as it was.
  Angles deck = ANGLES(5);
  tank.DeckAngle(deck);
  EXPECT_EQ(deck, ANGLES_0Deg);
}

// Sets every field of a plane to a value other than its default, negative where signed.
void FillPlane(ComplexPlaneInit& p) {
  // Binding a reference to the base part reaches the fields by plain name. Through the plane
  // itself a name such as MaxIntFuel finds the accessor function that hides the field.
  VehicleInitFields& v = p;
  v.WeightEmpty = 2180;
  v.MaxIntFuel = 278;
  // Each element gets a value of its own, so that two tanks swapped or written twice would change
  // the text.
  for (int i = 0; i < 4; ++i) {
    v.FuelTankCap[i] = 100 + i;
    v.FuelTankXPos[i] = -150 + i;
    v.FuelTankType[i] = i;
  }
  v.FuelConsumption = 0.65;
  v.Statbin = 4;
  // The remainder keeps each flag inside the range of reference types, which have names to write,
  // while neighbouring flags get different values.
  for (int i = 0; i < QAVET_COUNT; ++i) p.SetQavetFlag(i, i % PT_REFERENCE_COUNT);
  WheeledVehicleFields& w = p;
  w.ShadowShpNo = 11;
  w.Visible = 12;
  w.SAGsubshape = 13;
  w.CommsVisible = 14;
  w.FuelAboff = 15;
  w.MaxAccel = 3600;
  w.BestClimbPitch = -1631;
  w.TurnPercs = -300;
  w.RadiusTurn = 22000;
  w.Maxvel = 1586111;
  w.Minvel = 350000;
  w.Cruisevel = 938889;
  w.BestClimbVel = 827778;
  w.MaxDiveVel = 2011111;
  SimplePlaneFields& s = p;
  s.Cockpit1 = 21;
  s.GunnerPit1 = {-5, -6, 7};
  s.GunnerPit2 = {1, 2, 3};
  s.GunnerPit3 = {4, 5, 6};
  // Chosen for the widths: 70000 does not fit in 16 bits, and the other two are the lowest and
  // highest signed 16-bit values.
  s.GunnerPit4 = {70000, -32768, 32767};
  s.CockpitScale = 1.5;
  s.HdgArc = -8192;
  s.PitchMax = 4000;
  s.PitchMin = -2000;
  s.FinPitch = -12;
  // Above 32767, so a signed 16-bit step on the way to the file or back would turn it into -536.
  s.FinlhdgMin = 65000;
  s.FinlhdgMax = 2;
  s.FinrhdgMin = 3;
  s.FinrhdgMax = 4;
  // Too large for a signed 32-bit number. The accessor returns it as SLong, which is why the round
  // trip test casts its expected value.
  s.PhraseName = 4000000000u;
  s.AerobaticFactor = 2;
  s.DeckAngle = 2185;
  s.DeckShunt = 50000;
  s.MaxRollRate = 16384;
  s.MaxPitchRate = 7282;
  s.LandingSpeed = 375000;
  s.MaxDiveRPM = 3450;
  s.FreeRPM = 1200;
  s.MaxRPM = 3000;
  s.MinRPM = 600;
  s.MovableFirezoneType = 5;
  s.Damage = 100;
  s.FightCeiling = 972000;
  s.AbsCeiling = 1036000;
  s.MaxTurnRateAoaSL = 0.33;
  s.MuzzleVelocity = 7440000;
  for (int i = 0; i < 5; ++i) s.GunSnd[i] = -i;
  s.EngineSnd = 31;
  s.EngineSubSnd = 32;
  s.EngineStartSnd = 33;
  s.NoGuns = 8;
  s.GunIdx1 = 200;
  s.GunIdx2 = 3;
  s.GunDelay = -4;
  s.GunFrequency = 1150;
  s.NumEngines = 2;
  s.NumACinFlight = 3;
  s.MaxFlights = 4;
  s.NumPilots = 2;
  s.RoleType = 1;
  s.IsLarge = 1;
  s.EngineCutout = 1;
  s.RetractableGear = 0;
  s.Playable = 2;
  s.Nationality = 2;
  s.Cockpit = 3;
  s.AIType = 6;
  s.MaxHeadLeftRightOpen = 32000;
  s.MaxHeadLeftRightClosed = 13500;
  s.MaxHeadUp = 3600;
  s.MaxHeadDown = -10000;
  s.MaxHeadForward = 20000;
  s.MaxHeadBackward = -25000;
  s.MaxViewHeading = 0x6000;
  s.MaxViewPitchUp = 0x3000;
  s.MaxViewPitchDown = 50000;
  s.PanCutOffFactor = 0.5f;
  s.EyePosXOffset = -7;
  s.EyePosYOffset = 65;
  s.EyePosZOffset = -150;
  s.NearClipCockpit = 4.5f;
  s.GunSightXPos = -0.25f;
  s.GunSightYPos = 0.125f;
  s.GunSightSize = 2;
  ComplexPlaneFields& c = p;
  c.InstType = 1;
  c.ACFlags = -2;
  // The entries differ from step to step, so that a shifted or shortened table is noticed. The
  // last angle, for k = 20, is 1600 - 20 = 1580.
  for (int k = 0; k < kHeightSteps; ++k) {
    c.BestClimbAng[k] = 1600 - k;
    c.BestClimbSpeed[k] = 800000 + k;
    c.MaxVelsl[k] = 1300000 + 1000 * k;
  }
  c.MaxvelDive_0km = 2000000;
  c.MaxvelDive_11km = 2300000;
  c.MaxvelDive_20km = 2100000;
  c.AcmName = "Spitfire1A";
  p.SetName("TestPlane");
}

TEST_F(VehicleTypesTest, PlaneWritesAndReadsBackFieldForField) {
  ComplexPlaneInit original(4);
  original.SetDefaults();
  FillPlane(original);
  const std::string path = dir_ + "/TestPlane.acd";
  ASSERT_TRUE(WriteVehicleTypeFile(path, original));
  const std::string written = ReadText(path);
  // With a start position of 0, rfind can match at the very beginning and nowhere else, which
  // makes this a test of the prefix: the header comment, then the kind word, then the first field.
  EXPECT_EQ(written.rfind("# model file for TestPlane\nplane\nWeightEmpty 2180\n", 0), 0u);
  EXPECT_NE(written.find("qavet_HasCANNON \"Tank\"\n"), std::string::npos);
  EXPECT_NE(written.find("GunnerPit1 {-5 -6 7 }\n"), std::string::npos);
  EXPECT_NE(written.find("GunIdx1 200\n"), std::string::npos);
  EXPECT_NE(written.find("FuelTankCap { 100 101 102 103 }\n"), std::string::npos);
  // FillPlane leaves the version alone and a plane's default is 0, yet the file says 1: writing a
  // plane stamps the version, and the copy read below carries it.
  EXPECT_NE(written.find("Version 1\nAcmName \"Spitfire1A\"\n"), std::string::npos);

  auto read = ReadVehicleTypeFile(path, 4);
  ASSERT_NE(read, nullptr) << _Error.CollectedText();
  auto* plane = dynamic_cast<ComplexPlaneInit*>(read.get());
  ASSERT_NE(plane, nullptr);
  EXPECT_EQ(plane->Version(), 1u);
  // The expected value follows the rule of the loop in FillPlane, where flag i holds i %
  // PT_REFERENCE_COUNT.
  EXPECT_EQ(plane->qavet_HasCANNON, int{QAVET_HasCANNON} % int{PT_REFERENCE_COUNT});
  EXPECT_EQ(plane->qavet_FlyableAirCraft, int{QAVET_FlyableAirCraft} % int{PT_REFERENCE_COUNT});
  GunnerPitTriple pit;
  plane->GunnerPit(3, pit);
  EXPECT_EQ(pit.a, 70000);
  EXPECT_EQ(pit.b, -32768);
  EXPECT_EQ(pit.c, 32767);
  Angles arc;
  plane->HdgArc(arc);
  EXPECT_EQ(AngleSigned(arc), -8192);
  EXPECT_EQ(plane->WFields().BestClimbPitch, -1631);
  EXPECT_EQ(plane->GunDelay(), -4);
  EXPECT_EQ(plane->PhraseName(), static_cast<SLong>(4000000000u));
  EXPECT_EQ(plane->FinlhdgMin(), 65000);
  EXPECT_EQ(plane->GunIdx(0), 200);
  EXPECT_FLOAT_EQ(plane->GunSightXPos(), -0.25f);
  EXPECT_DOUBLE_EQ(plane->FuelConsumption(), 0.65);
  EXPECT_EQ(plane->BestClimbAng(20), 1580);
  EXPECT_EQ(plane->AcmName(), "Spitfire1A");

  // Whatever field a check above misses still shows in the text written from the copy.
  plane->SetName("TestPlane");
  const std::string again = dir_ + "/again.acd";
  ASSERT_TRUE(WriteVehicleTypeFile(again, *plane));
  // The first line of the file holds the type's name, so both objects need the same name before
  // the whole texts can be equal.
  EXPECT_EQ(ReadText(again), written);
}

TEST_F(VehicleTypesTest, EachPlaneTypeFlagIsWrittenUnderItsOwnKeyword) {
  // Flag i set apart from the rest shows up on the line named for flag i, and reads back into
  // flag i only.
  for (int flag = 0; flag < QAVET_COUNT; ++flag) {
    SCOPED_TRACE(QavetFlagName(flag));
    // The type's own index is the default of each flag, so the one set to PT_Train below stands
    // out from the rest.
    WheeledVehicleInit tank(PT_Spitfire1A);
    tank.SetDefaults();
    tank.SetName("Flags");
    tank.SetQavetFlag(flag, PT_Train);
    const std::string path = dir_ + "/flags.acd";
    ASSERT_TRUE(WriteVehicleTypeFile(path, tank));
    const std::string written = ReadText(path);
    EXPECT_NE(written.find(std::string(QavetFlagName(flag)) + " \"Train\"\n"), std::string::npos);
    // Read with the index the tank was made with, so that the comparison below expects the same
    // value in the other flags whether it came from the file or from the defaults.
    auto read = ReadVehicleTypeFile(path, PT_Spitfire1A);
    ASSERT_NE(read, nullptr) << _Error.CollectedText();
    for (int other = 0; other < QAVET_COUNT; ++other) {
      EXPECT_EQ(read->QavetFlagValue(other), other == flag ? PT_Train : PT_Spitfire1A) << other;
    }
  }
}

TEST_F(VehicleTypesTest, GroundTypeWritesAndReadsBack) {
  WheeledVehicleInit tank(14);
  tank.SetDefaults();
  tank.SetName("Tank");
  // The class name is spelled out because WeightEmpty alone would find the accessor function of
  // that name and not the field.
  tank.VehicleInitFields::WeightEmpty = 26900;
  tank.VehicleInitFields::Statbin = 1;
  tank.WFields().Cruisevel = 41667;
  tank.WFields().BestClimbPitch = 4551;
  tank.WFields().TurnPercs = -2730;
  tank.qavet_RearGunner = PT_Truck;
  const std::string path = dir_ + "/Tank.acd";
  ASSERT_TRUE(WriteVehicleTypeFile(path, tank));
  const std::string written = ReadText(path);
  EXPECT_EQ(written.rfind("# model file for Tank\ntank\n", 0), 0u);
  EXPECT_EQ(written.find("Cockpit1"), std::string::npos) << "no aircraft keywords";

  auto read = ReadVehicleTypeFile(path, 14);
  ASSERT_NE(read, nullptr) << _Error.CollectedText();
  EXPECT_FALSE(read->IsPlane());
  EXPECT_EQ(read->qavet_RearGunner, PT_Truck);
  SWord turn = 0;
  read->TurnPercs(turn);
  EXPECT_EQ(turn, -2730);
  // A ground type's number is its Statbin plus 13, here 1 + 13 = 14. That it equals the type index
  // is a coincidence of this case.
  EXPECT_EQ(read->SideStatbin(), 14);
  read->SetName("Tank");
  const std::string again = dir_ + "/again.acd";
  ASSERT_TRUE(WriteVehicleTypeFile(again, *read));
  EXPECT_EQ(ReadText(again), written);
}

TEST_F(VehicleTypesTest, PartialFileKeepsDefaultsAndFlagsNameTheTypeItself) {
  // Packs the reader's liberties into one text: comment and blank lines before the kind word, a
  // kind in capitals, a keyword in small letters, a comment after a value, and a type name without
  // quotes or its usual capitals.
  const std::string path = WriteFile(
      "p.acd", std::string("# comment line\n\nPLANE\nweightempty 2010 # trailing comment\n"
                           "qavet_AutoDiveBomb ju87b2\n") +
                   kRequiredPlaneLines);
  auto type = ReadVehicleTypeFile(path, 9);
  ASSERT_NE(type, nullptr) << _Error.CollectedText();
  EXPECT_EQ(type->WeightEmpty(), 2010);
  EXPECT_EQ(type->qavet_AutoDiveBomb, PT_Ju87B2);
  // Flags the file does not mention hold the index given to the reader, 9, just as SetDefaults
  // leaves them.
  EXPECT_EQ(type->qavet_HeavyBombers, 9);
  EXPECT_EQ(type->qavet_UnfriendlyBuddy, 9);
  EXPECT_EQ(type->NationalityOf(), 3);
  // A plane's file without a Version line stays at the default 0, unlike one made by
  // WriteVehicleTypeFile.
  EXPECT_EQ(type->Version(), 0u);
  EXPECT_EQ(type->MaxPitchRate(), 7282);
  EXPECT_EQ(type->FuelTankCap(1), 120);
  EXPECT_FALSE(_Error.WarningFlag());
}

TEST_F(VehicleTypesTest, BadFilesAreRefusedWithAWarning) {
  struct Case {
    const char* name;
    std::string text;
    const char* message;
  };
  // Holds the divisor fields, so that in the aircraft cases the one bad line is what gets the file
  // refused.
  const std::string ok = kRequiredPlaneLines;
  // The reader takes a number as far as it goes: in 3000rpm the value is 3000 and the rest is met
  // as the next keyword, hence the message about "rpm". A keyword at the end of the file with
  // nothing after it counts as a bad value. Each case must produce its own message as well as a
  // null result.
  const Case cases[] = {
      {"unknown keyword", "plane\n" + ok + "WingSpan 11\n", "unknown keyword \"WingSpan\""},
      {"bad number", "plane\n" + ok + "MaxRPM abc\n", "bad value for MaxRPM"},
      {"number with junk", "plane\n" + ok + "MaxRPM 3000rpm\n", "unknown keyword \"rpm\""},
      {"unknown type name", "plane\n" + ok + "qavet_Spins Gladiator\n",
       "bad value for qavet_Spins"},
      {"list without brace", "plane\n" + ok + "GunSnd 1 2 3 4 5\n", "bad value for GunSnd"},
      {"short list", "plane\n" + ok + "GunSnd {1 2 3}\n", "bad value for GunSnd"},
      {"missing value", "plane\n" + ok + "MaxRPM\n", "bad value for MaxRPM"},
      {"no kind", "boat\n" + ok, "\"boat\" is no kind of type"},
      {"empty", "# only a comment\n", "is empty"},
      {"aircraft keyword in tank", "tank\nMaxRPM 100\n", "unknown keyword \"MaxRPM\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The collected text grows from read to read. Without the reset, a message left by an earlier
    // case could satisfy the search, as both GunSnd cases expect the same words.
    _Error.ResetForTests();
    const std::string path = WriteFile("bad.acd", c.text);
    EXPECT_EQ(ReadVehicleTypeFile(path, 0), nullptr);
    EXPECT_NE(_Error.CollectedText().find(c.message), std::string::npos) << _Error.CollectedText();
  }
  _Error.ResetForTests();
  EXPECT_EQ(ReadVehicleTypeFile(dir_ + "/missing.acd", 0), nullptr);
  EXPECT_NE(_Error.CollectedText().find("cannot be opened"), std::string::npos);
}

TEST_F(VehicleTypesTest, DamagedFilesNeverGiveAHalfCheckedType) {
  ComplexPlaneInit original(2);
  original.SetDefaults();
  original.InitFromBuiltIn(*BuiltInTypeRecords(PT_Hurricane1A), dir_);
  original.SetName("Hurricane1A");
  const std::string path = dir_ + "/h.acd";
  ASSERT_TRUE(WriteVehicleTypeFile(path, original));
  const std::string text = ReadText(path);

  // Deterministic damage: bytes overwritten, dropped or cut off at pseudo-random places.
  ULong seed = 12345;
  // A linear congruential generator with a fixed start, so each run damages the text in the same
  // way and a failure can be repeated. The unsigned product may wrap. The low 8 bits are shifted
  // out because in such a generator they repeat after short periods.
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  // Characters that mean something to the reader, such as braces, quotes, the comment sign and
  // line ends, mixed with pieces of numbers.
  const char junk[] = "{}\"#\n 0-9x.";
  for (int round = 0; round < 300; ++round) {
    std::string damaged = text;
    for (int k = 0; k < 4; ++k) {
      const size_t at = next() % damaged.size();
      switch (next() % 3) {
        case 0:
          // The size of the array counts its closing null character, so one is subtracted to keep
          // that character from being picked.
          damaged[at] = junk[next() % (sizeof(junk) - 1)];
          break;
        case 1:
          // Removes 1 to 40 bytes. Since at lies inside the text, erase may be asked for more than
          // is left and simply stops at the end.
          damaged.erase(at, 1 + next() % 40);
          break;
        default:
          damaged.resize(at);
          break;
      }
      // Cutting at position 0 leaves nothing, and the next step would then take a remainder by a
      // size of zero.
      if (damaged.empty()) damaged = "plane";
    }
    _Error.ResetForTests();
    auto type = ReadVehicleTypeFile(WriteFile("damaged.acd", damaged), 2);
    // Refusing a damaged file is a proper outcome. The rule below concerns the files that still
    // read.
    if (!type) continue;
    // A type that reads with a field left 0 that later code divides by has said so.
    const std::string warnings = _Error.CollectedText();
    for (const char* field : type->ZeroDivisorFields()) {
      EXPECT_NE(warnings.find(field), std::string::npos) << damaged;
    }
  }
}

TEST_F(VehicleTypesTest, AGroundTypeOfAFewLinesKeepsTheDefaultsForTheRest) {
  for (const char* kind : {"tank", "ship"}) {
    SCOPED_TRACE(kind);
    _Error.ResetForTests();
    const std::string path =
        WriteFile("Lorry.acd", std::string(kind) + "\nMaxvel 100\nStatbin 2\n");
    auto type = ReadVehicleTypeFile(path, 13);
    ASSERT_NE(type, nullptr) << _Error.CollectedText();
    EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
    EXPECT_EQ(type->Maxvel(), 100);
    EXPECT_EQ(type->Statbin(), 2);
    EXPECT_EQ(type->Cruisevel(), 0);
    // A starting value other than zero shows that the accessor really stored the default.
    Angles climb = ANGLES(9);
    type->BestClimbPitch(climb);
    EXPECT_EQ(climb, ANGLES_0Deg);
    EXPECT_EQ(type->Version(), 1u);
    EXPECT_TRUE(type->ZeroDivisorFields().empty()) << "only aircraft are checked";
  }
}

TEST_F(VehicleTypesTest, AnAircraftLeavingADivisorAtZeroReadsWithOneWarningNamingIt) {
  struct Case {
    const char* drop;  // the line removed from a complete file
    const char* field;
  };
  const Case cases[] = {
      {"BestClimbPitch", "BestClimbPitch"},
      {"Cruisevel", "Cruisevel"},
      {"MaxVelsl", "MaxVelsl"},
      {"AbsCeiling", "AbsCeiling"},
      {"MaxPitchRate", "MaxPitchRate"},
      {"FuelTankCap", "FuelTankCap"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop);
    std::string text = "plane\n";
    std::istringstream lines(kRequiredPlaneLines);
    for (std::string line; std::getline(lines, line);) {
      // Drops the line that begins with the field's name and keeps the others, which leaves
      // exactly one divisor at its default of 0.
      if (line.rfind(c.drop, 0) != 0) text += line + "\n";
    }
    _Error.ResetForTests();
    auto type = ReadVehicleTypeFile(WriteFile("Gladiator.acd", text), 0);
    ASSERT_NE(type, nullptr) << _Error.CollectedText();
    const std::string warnings = _Error.CollectedText();
    EXPECT_TRUE(_Error.WarningFlag());
    // Each warning ends its line, so counting line ends counts warnings.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    // The text itself gives no name, so the one in the warning comes from the file name without
    // its extension.
    EXPECT_NE(warnings.find("Type Gladiator "), std::string::npos) << warnings;
    EXPECT_NE(warnings.find(std::string(c.field) + " left at 0"), std::string::npos) << warnings;
    ASSERT_EQ(type->ZeroDivisorFields().size(), 1u);
    EXPECT_STREQ(type->ZeroDivisorFields()[0], c.field);
  }

  // One zero entry in the speed table is enough; several fields still make one warning.
  _Error.ResetForTests();
  const std::string text =
      "plane\nMaxVelsl {1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 0}\n";
  auto type = ReadVehicleTypeFile(WriteFile("Sparse.acd", text), 0);
  ASSERT_NE(type, nullptr);
  const std::string warnings = _Error.CollectedText();
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
  // The fields are listed in a fixed order and the path stands in brackets. MaxVelsl is named
  // although 20 of its 21 entries are filled.
  EXPECT_NE(warnings.find("Type Sparse (" + dir_ +
                          "/Sparse.acd): BestClimbPitch, Cruisevel, "
                          "MaxVelsl, AbsCeiling, MaxPitchRate, FuelTankCap left at 0"),
            std::string::npos)
      << warnings;
}

TEST_F(VehicleTypesTest, SpeedLimitsAtHeight) {
  ComplexPlaneInit plane(0);
  // One entry per 100000 units of height, rising by 20000, so entry 1 is 1020000 and entry 19 is
  // 1380000. The last is then set lower to give a falling final stretch.
  for (int k = 0; k < kHeightSteps; ++k) plane.CFields().MaxVelsl[k] = 1000000 + 20000 * k;
  plane.CFields().MaxVelsl[20] = 900000;
  plane.CFields().MaxvelDive_0km = 2000000;
  plane.CFields().MaxvelDive_11km = 2200000;
  plane.CFields().MaxvelDive_20km = 1300000;

  struct DiveCase {
    SLong height;
    SLong limit;
  };
  // The dive limit runs in straight lines between heights 0, 1100000 and 2000000. Height 1550000
  // is halfway along the second stretch, giving (2200000 + 1300000) / 2 = 1750000. Heights outside
  // the range take the nearer end value.
  const DiveCase dive[] = {{0, 2000000},       {550000, 2100000},  {1100000, 2200000},
                           {1550000, 1750000}, {2000000, 1300000}, {-5000, 2000000},
                           {3000000, 1300000}};
  for (const DiveCase& c : dive) EXPECT_EQ(plane.MaxDiveVelAt(c.height), c.limit) << c.height;

  struct LevelCase {
    SLong height;
    double speed;
  };
  // Level speed is interpolated between neighbouring entries. Height 1950000 lies midway between
  // entries 19 and 20, giving 1380000 - 240000 = 1140000.
  const LevelCase level[] = {
      {0, 1000000},
      {150000, (1020000 + 1040000) / 2.0},  // the mean of the 1 and 2 km entries
      {1950000, 1380000 + (900000 - 1380000) * 0.5},
      {2000000, 900000},  // the last entry, without reading past the table
      {2500000, 900000},
      {-100, 1000000},
  };
  for (const LevelCase& c : level) EXPECT_DOUBLE_EQ(plane.MaxVelAt(c.height), c.speed) << c.height;

  // Steps outside the table are expected to answer with the nearest entry, the first for -1 and
  // the last for 99.
  EXPECT_EQ(plane.BestClimbSpeed(-1), plane.CFields().BestClimbSpeed[0]);
  EXPECT_EQ(plane.BestClimbAng(99), plane.CFields().BestClimbAng[20]);
}

TEST_F(VehicleTypesTest, SideStatbinNumbersBothSidesAndGroundTypes) {
  ComplexPlaneInit german(6);
  // With nationality 2 the number is moved up by 6, from 10 to 16, while nationality 1 leaves it
  // at 10. This keeps the two sides' statistics apart.
  german.Nationality = 2;
  german.VehicleInitFields::Statbin = 10;
  EXPECT_EQ(german.SideStatbin(), 16);
  german.Nationality = 1;
  EXPECT_EQ(german.SideStatbin(), 10);
  WheeledVehicleInit truck(13);
  truck.VehicleInitFields::Statbin = 2;
  EXPECT_EQ(truck.SideStatbin(), 15);
  // A type file's largest Statbin wraps around rather than overflowing.
  truck.VehicleInitFields::Statbin = std::numeric_limits<SLong>::max();
  // Adding 13 to the largest value: the first step wraps to the smallest, and 12 remain.
  EXPECT_EQ(truck.SideStatbin(), std::numeric_limits<SLong>::min() + 12);
  german.Nationality = 2;
  german.VehicleInitFields::Statbin = std::numeric_limits<SLong>::max();
  // The same wrap with the 6 added for nationality 2, which leaves 5 after the first step.
  EXPECT_EQ(german.SideStatbin(), std::numeric_limits<SLong>::min() + 5);
}

TEST_F(VehicleTypesTest, SmallAccessorRules) {
  ComplexPlaneInit plane(PT_Bf109E4);
  plane.VehicleInitFields::MaxIntFuel = 400;
  EXPECT_EQ(plane.MaxIntFuel(), 400);
  // Set on the class and not on one object, so it also holds for the spitfire made below, whose
  // 400 nevertheless stays unchanged.
  VehicleInit::SetLongRangeOption(true);
  EXPECT_EQ(plane.MaxIntFuel(), 700);
  ComplexPlaneInit spitfire(PT_Spitfire1A);
  spitfire.VehicleInitFields::MaxIntFuel = 400;
  EXPECT_EQ(spitfire.MaxIntFuel(), 400);

  EXPECT_EQ(plane.FuelTankCap(4), 0);
  EXPECT_EQ(plane.FuelTankCap(-1), 0);
  // Filled beforehand to show that a position past the last, 3, clears the triple instead of
  // leaving old numbers in it.
  GunnerPitTriple pit{1, 2, 3};
  plane.GunnerPit(4, pit);
  EXPECT_EQ(pit.a, 0);

  // The value 2 is a middle state: playable when asked with false, not when asked with true, and
  // not counted by the plain flag.
  plane.Playable = 2;
  EXPECT_TRUE(plane.IsPlayable(false));
  EXPECT_FALSE(plane.IsPlayable(true));
  EXPECT_FALSE(plane.IsPlayableFlag());
  plane.PFields().RoleType = 1;
  EXPECT_TRUE(plane.IsRoleType1());
}

TEST_F(VehicleTypesTest, EveryBuiltInTypeIsCompleteAndPlausible) {
  for (int i = 0; i < PT_REFERENCE_COUNT; ++i) {
    const BuiltInTypeRecord* record = BuiltInTypeRecords(i);
    ASSERT_NE(record, nullptr);
    SCOPED_TRACE(record->name);
    const bool aircraft = i < PT_FIRST_GROUND;
    auto type = CreateVehicleType(aircraft ? "plane" : "tank", i);
    // Defaults go in first so that the record's values are the ones that remain.
    type->SetDefaults();
    type->InitFromBuiltIn(*record, dir_);
    EXPECT_TRUE(type->ZeroDivisorFields().empty());
    // The constant-speed variants (version 2) burn less.
    const bool variant2 = i == PT_Spitfire1B || i == PT_Hurricane1B;
    EXPECT_EQ(record->version, variant2 ? 2u : 1u);
    EXPECT_DOUBLE_EQ(type->FuelConsumption(), variant2 ? 0.65 : 1.0);
    EXPECT_GT(type->WeightEmpty(), 0);
    EXPECT_GT(type->Maxvel(), type->Cruisevel());
    EXPECT_GT(type->Cruisevel(), type->Minvel());
    EXPECT_GE(type->MaxDiveVel(), type->Maxvel());
    EXPECT_GT(type->MaxAccel(), 0);
    if (!aircraft) {
      // Ground types count their Statbin from 0 in index order, the first having 0.
      EXPECT_EQ(type->Statbin(), i - PT_FIRST_GROUND);
      continue;
    }
    // Casting to a reference throws if the type is of another class, so no null check is needed.
    auto& plane = dynamic_cast<ComplexPlaneInit&>(*type);
    EXPECT_EQ(plane.AcmName(), record->name);
    EXPECT_GT(plane.MaxIntFuel(), 0);
    EXPECT_GT(plane.AbsCeiling(), plane.FightCeiling());
    EXPECT_GT(plane.MaxRollRate(), 0);
    EXPECT_GT(plane.MaxPitchRate(), 0);
    EXPECT_GT(plane.MaxRPM(), plane.MinRPM());
    EXPECT_GT(plane.BestClimbAng(0), 0);
    EXPECT_EQ(plane.BestClimbAng(20), 0) << "no climb above the ceiling";
    // The table's peak is the type's maximum speed.
    SLong peak = 0;
    for (SLong v : plane.CFields().MaxVelsl) peak = std::max(peak, v);
    // Allows 2 percent either way, since the table has one entry per step of height and its
    // highest need not hit the maximum exactly. For a Maxvel of 1586111 the margin is 31722.
    EXPECT_NEAR(peak, plane.Maxvel(), plane.Maxvel() / 50);
    EXPECT_EQ(plane.SideStatbin(), i) << "one statistics slot per reference aircraft";
    EXPECT_EQ(plane.MaxViewHeading(), 0x6000);
    EXPECT_FLOAT_EQ(plane.NearClipCockpit(), 8.0f);
  }
  // 1940 ordering that any player would notice if it were wrong.
  auto max = [](int i) { return BuiltInTypeRecords(i)->wheeled.Maxvel; };
  EXPECT_GT(max(PT_Spitfire1A), max(PT_Hurricane1A));
  EXPECT_GT(max(PT_Bf109E4), max(PT_Ju87B2));
  EXPECT_GT(max(PT_Ju88), max(PT_He111));
  // Entry 5 against entry 0: the type has to be faster at 5 km than at sea level.
  EXPECT_GT(BuiltInTypeRecords(PT_Spitfire1A)->complex.MaxVelsl[5],
            BuiltInTypeRecords(PT_Spitfire1A)->complex.MaxVelsl[0]);
}

// The flight model adds a type's weights into its mass as they stand, in units of 10 g: every
// built-in aircraft of 1940 weighs between 1 and 20 tonnes empty, and its tanks hold less than
// half that again.
TEST_F(VehicleTypesTest, BuiltInAircraftWeighInUnitsOf10g) {
  // One kilogram is 100 units of 10 g, so a tonne is 1000 * 100 = 100000 units.
  constexpr SLong TONNE = 1000 * 100;
  for (int i = 0; i < PT_FIRST_GROUND; ++i) {
    const VehicleInitFields& v = BuiltInTypeRecords(i)->vehicle;
    SCOPED_TRACE(BuiltInTypeRecords(i)->name);
    EXPECT_GE(v.WeightEmpty, 1 * TONNE);
    EXPECT_LE(v.WeightEmpty, 20 * TONNE);
    EXPECT_GT(v.MaxIntFuel, 0);
    EXPECT_LT(2 * v.MaxIntFuel, v.WeightEmpty);
  }
}

TEST_F(VehicleTypesTest, BuiltInBf109TakesItsOwnCockpitLimits) {
  ComplexPlaneInit plane(PT_Bf109E4);
  plane.SetDefaults();
  plane.InitFromBuiltIn(*BuiltInTypeRecords(PT_Bf109E4), dir_);
  EXPECT_FLOAT_EQ(plane.MaxHeadLeftRightOpen(), 32000);
  EXPECT_FLOAT_EQ(plane.MaxHeadLeftRightClosed(), 13500);
  EXPECT_FLOAT_EQ(plane.MaxHeadUp(), 3600);
  EXPECT_FLOAT_EQ(plane.MaxHeadDown(), -10000);
  EXPECT_FLOAT_EQ(plane.MaxHeadForward(), 20000);
  EXPECT_FLOAT_EQ(plane.MaxHeadBackward(), -25000);
  EXPECT_EQ(plane.MaxFlights(), 3);
  EXPECT_EQ(plane.NumACinFlight(), 4);
  EXPECT_EQ(plane.NationalityOf(), 2);

  ComplexPlaneInit spitfire(PT_Spitfire1A);
  spitfire.SetDefaults();
  spitfire.InitFromBuiltIn(*BuiltInTypeRecords(PT_Spitfire1A), dir_);
  EXPECT_FLOAT_EQ(spitfire.MaxHeadLeftRightOpen(), 25600);
  // Negative, although SetDefaults alone gives 25, so this shows the built-in values replacing the
  // default together with its sign.
  EXPECT_FLOAT_EQ(spitfire.MaxHeadBackward(), -37620);
  EXPECT_EQ(spitfire.MaxFlights(), 4);
  EXPECT_EQ(spitfire.NationalityOf(), 1);
}

}  // namespace
