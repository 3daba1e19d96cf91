/*
 * Runs the vehicle type loader against a temporary data folder: a test writes an index and type
 * files, loads them, then checks the type list, the warnings and what the files hold afterwards.
 * LoadVehicleTypes goes through models/model.idx in order and reads the type file named on each
 * line; built-in types stand in when the index is missing, of another version or cut, or when a
 * built-in type's own file is missing or unreadable. Vehicle_Manager, _Error and the type record
 * hooks are shared state, so tests that load repeatedly reset the error text between loads, and
 * changed hooks are put back.
 */
#include "world/vehicle_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "platform/os/paths.h"
#include "support/temp_folder.h"
#include "world/builtin_types.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_types.h"

namespace {

class VehicleManagerTest : public ::testing::Test {
 protected:
  // An output stream does not create folders, so Write needs this one to exist.
  void SetUp() override { std::filesystem::create_directories(models_); }

  void Write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next load.
    std::ofstream(models_ + "/" + name) << text;
  }
  // Gives an empty string for a file that is not there, so comparing with nonempty text also shows
  // that the file exists.
  std::string Read(const std::string& name) const {
    std::ifstream in(models_ + "/" + name);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Line feeds are dropped and a last line without one still counts; a carriage return would stay
  // in the line.
  std::vector<std::string> Lines(const std::string& name) const {
    std::ifstream in(models_ + "/" + name);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  static std::string TankFile(const std::string& extra = "") {
    return "tank\nCruisevel 41667\nBestClimbPitch 4551\nStatbin 1\n" + extra;
  }
  // An aircraft type file with every field later code divides by.
  static std::string PlaneFile(const std::string& extra = "") {
    // There is no Version line here; tests that want one pass it in extra.
    return "plane\nBestClimbPitch 1600\nCruisevel 940000\nAbsCeiling 1036000\n"
           "MaxPitchRate 7282\nFuelTankCap { 158 120 0 0 }\nNationality 1\n"
           "MaxVelsl {1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21}\n" +
           extra;
  }

  // Members are initialised in the order declared: the folder must exist before data_ takes its
  // path, and models_ is built from data_.
  testsupport::TempFolder folder_{"zv_vmgr"};
  const std::string data_ = folder_.path();
  const std::string models_ = data_ + "/models";
};

TEST_F(VehicleManagerTest, MissingIndexBuildsAndWritesTheBuiltInTypes) {
  Vehicle_Manager.LoadVehicleTypes(data_);
  ASSERT_EQ(Vehicle_Manager.Count(), PT_REFERENCE_COUNT);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();

  const std::vector<std::string> index = Lines("model.idx");
  // The version line, one line for each type and the closing comment, so type i stands at index[1
  // + i].
  ASSERT_EQ(index.size(), 2u + PT_REFERENCE_COUNT);
  EXPECT_EQ(index.front(), "4");
  EXPECT_EQ(index[1], "Spitfire1A.acd");
  EXPECT_EQ(index[1 + PT_TransportShip], "TransportShip.acd");
  EXPECT_EQ(index.back(), "#Do not change anything before this line");

  for (int i = 0; i < PT_REFERENCE_COUNT; ++i) {
    const std::string name = ReferenceTypeName(i);
    const std::vector<std::string> lines = Lines(name + ".acd");
    ASSERT_GE(lines.size(), 2u) << name;
    EXPECT_EQ(lines[0], "# model file for " + name);
    // Reference types are ordered with the aircraft first; PT_FIRST_GROUND is where the ground
    // types begin.
    EXPECT_EQ(lines[1], i < PT_FIRST_GROUND ? "plane" : "tank");
    const VehicleInit* type = Vehicle_Manager.GetType(i);
    EXPECT_EQ(type->Name(), name);
    EXPECT_EQ(type->TypeIndex(), i);
    // A type reference that the record leaves unset points at the type itself, so it equals the
    // type's own number.
    EXPECT_EQ(type->qavet_GermanPrimeEscort, i);
    // Written types carry version 1, but for the constant-speed variants' 2.
    const bool variant2 = i == PT_Spitfire1B || i == PT_Hurricane1B;
    EXPECT_EQ(type->Version(), variant2 ? 2u : 1u) << name;
  }
  // Ground types count their stat bins from the first ground type, not from the start of the list.
  EXPECT_EQ(Vehicle_Manager.GetStatbin(PT_Train), PT_Train - PT_FIRST_GROUND);
  EXPECT_EQ(Lines("qavet_doc.txt").size(), 2u + QAVET_COUNT);
}

// What the type-record hooks saw: the plane numbers asked for a writer, the versions written
// and the rebuilds.
std::vector<SLong> asked;
std::vector<std::string> generated;

// Writes the version it was given, so the file's text shows which version reached the writer.
// Returning true reports a complete file.
bool FakeWriter(std::FILE* file, ULong version) {
  std::fprintf(file, "model version %u\n", version);
  return true;
}
void FakeGenerator(AirStruc&, ULong version) {
  generated.push_back("version " + std::to_string(version));
}

// The class types take their model files' writer and the model generator from the flight model
// through the hooks: a type made from its built-in record writes "<AcmName>.acm" with its
// version; a type read from its file gets both and writes nothing.
TEST_F(VehicleManagerTest, BuiltInTypesWriteTheirModelFilesThroughTheHooks) {
  asked.clear();
  // The hooks apply to the whole process, so the old ones are kept and put back at the end.
  const TypeRecordHooks saved = GetTypeRecordHooks();
  TypeRecordHooks hooks;
  hooks.acmWriter = [](SLong plane) -> AcmFileWriter {
    asked.push_back(plane);
    // A null writer for ground types means that no model file is made, which the check on
    // Truck.acm relies on.
    return plane < PT_FIRST_GROUND ? &FakeWriter : nullptr;
  };
  hooks.modelGenerator = &FakeGenerator;
  SetTypeRecordHooks(hooks);

  Vehicle_Manager.LoadVehicleTypes(data_);
  ASSERT_EQ(Vehicle_Manager.Count(), PT_REFERENCE_COUNT);
  EXPECT_EQ(Read("Spitfire1A.acm"), "model version 1\n");
  EXPECT_EQ(Read("Spitfire1B.acm"), "model version 2\n");
  EXPECT_EQ(Read("He59.acm"), "model version 1\n");
  EXPECT_FALSE(std::filesystem::exists(models_ + "/Truck.acm"));
  for (SLong i = 0; i < PT_FIRST_GROUND; ++i) {
    // The cast holds only for numbers below PT_FIRST_GROUND, which are aircraft.
    const auto* plane = static_cast<const ComplexPlaneInit*>(Vehicle_Manager.GetType(i));
    EXPECT_EQ(plane->AcmWriter(), &FakeWriter) << i;
    EXPECT_EQ(plane->ModelGenerator(), &FakeGenerator) << i;
  }

  // Read back from the files: the generator and writer again, the model files untouched.
  Write("Spitfire1B.acm", "edited\n");
  // Emptied so that what it holds later can only come from the second load, the one that reads the
  // type files.
  asked.clear();
  Vehicle_Manager.Clear();
  Vehicle_Manager.LoadVehicleTypes(data_);
  ASSERT_EQ(Vehicle_Manager.Count(), PT_REFERENCE_COUNT);
  EXPECT_EQ(Read("Spitfire1B.acm"), "edited\n");
  const auto* spitfire = static_cast<const ComplexPlaneInit*>(Vehicle_Manager.GetType(1));
  EXPECT_EQ(spitfire->AcmWriter(), &FakeWriter);
  EXPECT_EQ(spitfire->ModelGenerator(), &FakeGenerator);
  EXPECT_EQ(spitfire->Version(), 2u) << "the variant survives its type file";
  EXPECT_NE(std::find(asked.begin(), asked.end(), SLong{1}), asked.end());
  SetTypeRecordHooks(saved);
}

// A model file whose writing fails half way is not left cut short (the model generator would
// take what is there as a whole model): the file that was there stays, and no part of the new one.
bool FailingWriter(std::FILE* file, ULong) {
  // Leaves an unclosed brace behind, so a partly written file could not be mistaken for the old
  // one.
  std::fprintf(file, "MainPlane { 1 1 1\n");
  return false;
}

TEST_F(VehicleManagerTest, AFailedModelFileWriteLeavesTheFileThatWasThere) {
  const TypeRecordHooks saved = GetTypeRecordHooks();
  TypeRecordHooks hooks;
  hooks.acmWriter = [](SLong) -> AcmFileWriter { return &FailingWriter; };
  SetTypeRecordHooks(hooks);
  Write("Spitfire1A.acm", "edited\n");
  // Builds the one type directly, without the manager, so that a single model file write is tried.
  // The writer comes from the hooks, so they have to be set before this.
  ComplexPlaneInit plane(PT_Spitfire1A);
  plane.SetDefaults();
  plane.InitFromBuiltIn(*BuiltInTypeRecords(PT_Spitfire1A), models_);
  SetTypeRecordHooks(saved);
  EXPECT_EQ(Read("Spitfire1A.acm"), "edited\n");
  // One entry in the folder means that no half-written file stays beside the old one under another
  // name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(models_),
                          std::filesystem::directory_iterator()),
            1);
  // The failure is not silent: the report names the model file.
  EXPECT_NE(_Error.CollectedText().find("Spitfire1A.acm"), std::string::npos);
}

TEST_F(VehicleManagerTest, WrittenBuiltInsReadBackUnchanged) {
  Vehicle_Manager.LoadVehicleTypes(data_);
  const std::string spitfire = Read("Spitfire1A.acd");
  const std::string train = Read("Train.acd");

  // A second manager reads the files just written while the first keeps the types made from the
  // built-in records, so the two lists can be compared type by type.
  VehicleManager again;
  again.LoadVehicleTypes(data_);
  ASSERT_EQ(again.Count(), PT_REFERENCE_COUNT);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
  for (int i = 0; i < PT_REFERENCE_COUNT; ++i) {
    const VehicleInit* a = Vehicle_Manager.GetType(i);
    const VehicleInit* b = again.GetType(i);
    SCOPED_TRACE(a->Name());
    EXPECT_EQ(b->Name(), a->Name());
    EXPECT_EQ(b->IsComplexPlane(), a->IsComplexPlane());
    EXPECT_EQ(b->Cruisevel(), a->Cruisevel());
    // Reads a value through the speed lookup, so the speed figures must have survived the trip
    // through the file as well.
    EXPECT_EQ(b->MaxVelAt(450000), a->MaxVelAt(450000));
    EXPECT_EQ(b->SideStatbin(), a->SideStatbin());
    EXPECT_EQ(b->qavet_HeavyBombers, a->qavet_HeavyBombers);
  }
  // Nothing was rewritten: no type had version 0.
  EXPECT_EQ(Read("Spitfire1A.acd"), spitfire);
  EXPECT_EQ(Read("Train.acd"), train);
}

// Only an index whose first line is 4 is taken. With a 3 the lines below it are ignored, so
// MyPlane is not found although its file is sound, and the built-in type files are written beside
// the index.
TEST_F(VehicleManagerTest, OldIndexVersionGivesTheBuiltInsAndIsLeftAsItIs) {
  Write("model.idx", "3\nMyPlane.acd\n");
  Write("MyPlane.acd", PlaneFile("Version 1\n"));
  Vehicle_Manager.LoadVehicleTypes(data_);
  EXPECT_EQ(Vehicle_Manager.Count(), PT_REFERENCE_COUNT);
  EXPECT_EQ(Vehicle_Manager.FindVehicleType("MyPlane"), -1);
  EXPECT_EQ(Read("model.idx"), "3\nMyPlane.acd\n");
  EXPECT_TRUE(std::filesystem::exists(models_ + "/Spitfire1A.acd"));
}

// An index cut off inside a line names itself, and the types its lost lines named come from
// their files as before: the list is the same as the whole index gives. Nothing is written,
// not even a file by the cut line's name.
TEST_F(VehicleManagerTest, AnIndexCutInsideALineTakesTheBuiltInTypesItLost) {
  Vehicle_Manager.LoadVehicleTypes(data_);
  std::vector<std::string> names;
  for (SLong i = 0; i < Vehicle_Manager.Count(); ++i) {
    names.push_back(Vehicle_Manager.GetType(i)->Name());
  }
  // Keeps the two cuts apart: names[0] and names[size / 2 + 1] are different lines.
  ASSERT_GT(names.size(), 4u);
  const std::string whole = Read("model.idx");
  // Cut inside the first type's line, and inside one past the middle.
  for (const std::string& cut_in : {names[0], names[names.size() / 2 + 1]}) {
    SCOPED_TRACE(cut_in);
    // Keeps the text up to and including the dot after the name, so for Spitfire1A the index ends
    // in "Spitfire1A." and the warning must quote just that.
    const std::string cut = whole.substr(0, whole.find(cut_in + ".acd") + cut_in.size() + 1);
    Write("model.idx", cut);
    const auto files_before = std::distance(std::filesystem::directory_iterator(models_),
                                            std::filesystem::directory_iterator());
    // Each pass looks at its own warnings, so those of the pass before have to go.
    _Error.ResetForTests();
    Vehicle_Manager.LoadVehicleTypes(data_);
    std::vector<std::string> loaded;
    for (SLong i = 0; i < Vehicle_Manager.Count(); ++i) {
      loaded.push_back(Vehicle_Manager.GetType(i)->Name());
    }
    // Compares names and order: a type's number is its place in this list.
    EXPECT_EQ(loaded, names);
    const std::string warnings = _Error.CollectedText();
    EXPECT_NE(warnings.find("model.idx is cut short at line"), std::string::npos) << warnings;
    EXPECT_NE(warnings.find("\"" + cut_in + ".\""), std::string::npos) << warnings;
    EXPECT_EQ(Read("model.idx"), cut);
    // An unchanged number of entries shows that no file was created, under the cut name or
    // another.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(models_),
                            std::filesystem::directory_iterator()),
              files_before);
  }
}

// A last line without its line end that names a type file there is a whole line.
TEST_F(VehicleManagerTest, AnIndexWhoseLastLineHasNoLineEndIsWhole) {
  // The missing line end alone does not make the index cut: the last line is taken as whole
  // because Gladiator.acd exists.
  Write("model.idx", "4\nLorry.acd\nGladiator.acd");
  Write("Lorry.acd", TankFile());
  Write("Gladiator.acd", PlaneFile("Version 1\n"));
  Vehicle_Manager.LoadVehicleTypes(data_);
  ASSERT_EQ(Vehicle_Manager.Count(), 2);
  EXPECT_EQ(Vehicle_Manager.GetType(1)->Name(), "Gladiator");
  EXPECT_EQ(_Error.CollectedText().find("cut short"), std::string::npos) << _Error.CollectedText();
}

// The flags' description is written when it is missing; one that is there, even a damaged one,
// is left as it is.
TEST_F(VehicleManagerTest, TheFlagsDescriptionIsWrittenOnlyWhenMissing) {
  Vehicle_Manager.LoadVehicleTypes(data_);
  EXPECT_EQ(Lines("qavet_doc.txt").size(), 2u + QAVET_COUNT);
  // A text the loader would not write itself, so finding it again shows that the file was left
  // alone.
  Write("qavet_doc.txt", "cut sho");
  Vehicle_Manager.LoadVehicleTypes(data_);
  EXPECT_EQ(Read("qavet_doc.txt"), "cut sho");
}

TEST_F(VehicleManagerTest, IndexIsReadInOrderSkippingCommentsAndBlankLines) {
  // Mixes Windows line ends, comments, blank lines and an upper-case extension; only the two type
  // lines may count.
  Write("model.idx", "4\r\n# my types\r\n\r\nMyPlane.acd\r\nlorry.ACD\r\n#Do not change\r\n");
  Write("MyPlane.acd", PlaneFile("Version 1\n"));
  Write("lorry.ACD", TankFile());
  Vehicle_Manager.LoadVehicleTypes(data_);
  ASSERT_EQ(Vehicle_Manager.Count(), 2);
  EXPECT_EQ(Vehicle_Manager.GetType(0)->Name(), "MyPlane");
  // The extension is taken off whatever its case, and the rest keeps the index's spelling.
  EXPECT_EQ(Vehicle_Manager.GetType(1)->Name(), "lorry");
  EXPECT_EQ(Vehicle_Manager.GetType(1)->TypeIndex(), 1);
  // Flags a file leaves unset name the type's own position in the index.
  EXPECT_EQ(Vehicle_Manager.GetType(1)->qavet_Spins, 1);
  EXPECT_FALSE(_Error.WarningFlag()) << _Error.CollectedText();
}

TEST_F(VehicleManagerTest, TypeFileNamesMatchWithoutRegardToCase) {
  Write("model.idx", "4\nmyplane.acd\n");
  Write("MyPlane.acd", PlaneFile("Version 1\n"));
  Vehicle_Manager.LoadVehicleTypes(data_);
  ASSERT_EQ(Vehicle_Manager.Count(), 1);
  // The type takes its name from the index line, not from the file's spelling on disk.
  EXPECT_EQ(Vehicle_Manager.GetType(0)->Name(), "myplane");
}

TEST_F(VehicleManagerTest, TypeFilesWithoutAVersionAreOfVersion1AndNotRewritten) {
  // A ground type before an aircraft, and more names than the reference list knows about.
  Write("model.idx", "4\nLorry.acd\nGladiator.acd\n");
  Write("Lorry.acd", TankFile());
  Write("Gladiator.acd", PlaneFile("WeightEmpty 1560\n"));  // no Version line
  // Kept to compare after the load, which must leave both files as they were.
  const std::string index_before = Read("model.idx");
  const std::string gladiator_before = Read("Gladiator.acd");
  Vehicle_Manager.LoadVehicleTypes(data_);
  ASSERT_EQ(Vehicle_Manager.Count(), 2);
  EXPECT_EQ(Vehicle_Manager.GetType(1)->Version(), 1u);
  EXPECT_EQ(Vehicle_Manager.GetType(1)->WeightEmpty(), 1560);
  EXPECT_EQ(Read("model.idx"), index_before);
  EXPECT_EQ(Read("Gladiator.acd"), gladiator_before);
  EXPECT_EQ(Read("Lorry.acd"), TankFile());
  // A readable index is the whole list: built-in types it does not name are neither added nor
  // written.
  EXPECT_FALSE(std::filesystem::exists(models_ + "/Spitfire1A.acd"));
}

TEST_F(VehicleManagerTest, PartialTypesLoadAndSoDoTheTypesAfterThem) {
  // A tank of three lines, an aircraft that leaves its divisors at 0, and a type after both.
  Write("model.idx", "4\nLorry.acd\nGladiator.acd\nLater.acd\n");
  Write("Lorry.acd", "tank\nMaxvel 100\nStatbin 2\n");
  // Names only a weight, so the fields that later code divides by stay at 0. That brings a warning
  // naming the type and the field, but the type still counts as loaded.
  Write("Gladiator.acd", "plane\nWeightEmpty 1560\nVersion 1\n");
  Write("Later.acd", PlaneFile("Version 1\n"));
  const std::string index_before = Read("model.idx");
  Vehicle_Manager.LoadVehicleTypes(data_);
  ASSERT_EQ(Vehicle_Manager.Count(), 3);
  EXPECT_EQ(Vehicle_Manager.GetType(0)->Maxvel(), 100);
  EXPECT_EQ(Vehicle_Manager.GetType(1)->WeightEmpty(), 1560);
  EXPECT_EQ(Vehicle_Manager.GetType(2)->Name(), "Later");
  EXPECT_TRUE(Vehicle_Manager.GetType(2)->IsComplexPlane());
  const std::string warnings = _Error.CollectedText();
  EXPECT_NE(warnings.find("Type Gladiator "), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("MaxPitchRate"), std::string::npos) << warnings;
  // The three-line tank leaves fields out too, yet no warning is expected for it.
  EXPECT_EQ(warnings.find("Lorry"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("Later"), std::string::npos) << warnings;
  EXPECT_EQ(warnings.find("cut short"), std::string::npos) << warnings;
  EXPECT_EQ(Read("model.idx"), index_before);
}

TEST_F(VehicleManagerTest, FailingTypeFileCutsTheListShortWithAWarning) {
  // Bad is not the name of a built-in type, so there are no values to fall back on. The load stops
  // there with one type, and Later is not taken though its file is sound; skipping Bad instead
  // would shift the numbers of the types after it.
  Write("model.idx", "4\nGood.acd\nBad.acd\nLater.acd\n");
  Write("Good.acd", TankFile());
  Write("Bad.acd", TankFile("Wings 2\n"));
  Write("Later.acd", TankFile());
  const std::string index_before = Read("model.idx");
  Vehicle_Manager.LoadVehicleTypes(data_);
  EXPECT_EQ(Vehicle_Manager.Count(), 1);
  const std::string warnings = _Error.CollectedText();
  EXPECT_NE(warnings.find("unknown keyword \"Wings\""), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("type list cut short at \"Bad.acd\"; 1 types loaded"), std::string::npos)
      << warnings;
  EXPECT_EQ(Read("model.idx"), index_before) << "nothing is rewritten";
}

TEST_F(VehicleManagerTest, CutShortListIsNotRewrittenEvenWhenATypeAskedForIt) {
  // Old has no Version line, which asks for a rewrite; rewriting after Bad would drop Bad and
  // Later from the index for good.
  Write("model.idx", "4\nOld.acd\nBad.acd\nLater.acd\n");
  Write("Old.acd", PlaneFile());
  Write("Bad.acd", TankFile("Cruisevel oops\n"));
  Write("Later.acd", TankFile());
  const std::string index_before = Read("model.idx");
  const std::string old_before = Read("Old.acd");
  Vehicle_Manager.LoadVehicleTypes(data_);
  EXPECT_EQ(Vehicle_Manager.Count(), 1);
  EXPECT_NE(_Error.CollectedText().find("bad value for Cruisevel"), std::string::npos)
      << _Error.CollectedText();
  EXPECT_EQ(Read("model.idx"), index_before);
  EXPECT_EQ(Read("Old.acd"), old_before);
}

TEST_F(VehicleManagerTest, FailedTypeWriteKeepsTheOldIndex) {
  Write("model.idx", "4\nLorry.acd\nGladiator.acd\n");
  Write("Lorry.acd", TankFile());
  Write("Gladiator.acd", PlaneFile("Version 1\n"));
  Vehicle_Manager.LoadVehicleTypes(data_);
  ASSERT_EQ(Vehicle_Manager.Count(), 2);
  const std::string index_before = Read("model.idx");
  // A folder where the second type file should go makes its write fail.
  std::filesystem::remove(models_ + "/Gladiator.acd");
  // Opening a folder for writing fails on the usual platforms without any change of permissions.
  std::filesystem::create_directory(models_ + "/Gladiator.acd");
  EXPECT_FALSE(Vehicle_Manager.WriteVehicleTypes(data_));
  EXPECT_NE(_Error.CollectedText().find("Cannot write type file"), std::string::npos);
  // The first type may have been written by now, but the index must not change unless the type
  // files succeed.
  EXPECT_EQ(Read("model.idx"), index_before);
  // Nor may a new index be left behind under its temporary name.
  EXPECT_FALSE(std::filesystem::exists(models_ + "/model.idx.new"));
}

TEST_F(VehicleManagerTest, IndexLinesThatLeaveTheModelsFolderAreRefused) {
  // A sound type file one level above the models folder, so the refusal must come from the line
  // itself and not from a file that fails to load.
  std::ofstream(data_ + "/Outside.acd") << TankFile();
  // A step up to the parent, an absolute path and a backslash path; the last is refused on
  // platforms where a backslash is an ordinary character too.
  for (const char* line : {"../Outside.acd", "/etc/hostname", "sub\\Outside.acd"}) {
    SCOPED_TRACE(line);
    _Error.ResetForTests();
    Write("model.idx", std::string("4\n") + line + "\n");
    Vehicle_Manager.LoadVehicleTypes(data_);
    EXPECT_EQ(Vehicle_Manager.Count(), 0);
    EXPECT_NE(_Error.CollectedText().find("is not a type file name"), std::string::npos);
  }
  _Error.ResetForTests();
  // A name of 204 characters with its extension is turned down as well, with a warning and an
  // empty list.
  Write("model.idx", "4\n" + std::string(200, 'a') + ".acd\n");
  Vehicle_Manager.LoadVehicleTypes(data_);
  EXPECT_EQ(Vehicle_Manager.Count(), 0);
  EXPECT_TRUE(_Error.WarningFlag());
}

// ---- Damaged type files -------------------------------------------------------------------

// A sound type set written as start-up writes it, then damaged by each test.
class DamagedTypeSetTest : public VehicleManagerTest {
 protected:
  void SetUp() override {
    VehicleManagerTest::SetUp();
    Vehicle_Manager.LoadVehicleTypes(data_);
    ASSERT_EQ(Vehicle_Manager.Count(), PT_REFERENCE_COUNT);
    for (int i = 0; i < PT_REFERENCE_COUNT; ++i) {
      // Kept as the text the type would write, so later comparisons cover each field that goes
      // into a type file.
      sound_.push_back(TypeText(*Vehicle_Manager.GetType(i)));
    }
    spitfire_ = Read("Spitfire1A.acd");
    index_ = Read("model.idx");
    // Leaves the files on disk as the only trace of the first load, so each test starts with an
    // empty list and no warnings.
    Vehicle_Manager.Clear();
    _Error.ResetForTests();
  }

  // The type file a type would write.
  std::string TypeText(VehicleInit& type) {
    // Written in the data folder rather than in models, so it neither meets the loader nor
    // replaces a type file under test.
    const std::string path = data_ + "/written.acd";
    EXPECT_TRUE(WriteVehicleTypeFile(path, type));
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    std::filesystem::remove(path);
    return s.str();
  }

  // Every type loaded as the sound set has it, in its place.
  void ExpectTheSoundSet() {
    // Stops here if types are missing, as the loop below uses each pointer from GetType without a
    // test.
    ASSERT_EQ(Vehicle_Manager.Count(), PT_REFERENCE_COUNT) << _Error.CollectedText();
    for (int i = 0; i < PT_REFERENCE_COUNT; ++i) {
      VehicleInit& type = *Vehicle_Manager.GetType(i);
      EXPECT_EQ(type.Name(), ReferenceTypeName(i));
      EXPECT_EQ(type.TypeIndex(), i);
      EXPECT_EQ(TypeText(type), sound_[i]) << type.Name();
    }
  }

  // Indexed by type number, like the manager's own list.
  std::vector<std::string> sound_;
  std::string spitfire_;
  std::string index_;
};

TEST_F(DamagedTypeSetTest, AnUnreadableBuiltInTypeTakesItsBuiltInValuesAndTheRestLoad) {
  struct Case {
    const char* what;
    std::string from, to;  // the first `from` in the file becomes `to`
    std::string reason;    // what the warning says of it
  };
  // The line the damage is on (the text damaged starts with its line break).
  const size_t at = spitfire_.find("\nCruisevel ");
  ASSERT_NE(at, std::string::npos);
  const std::string line =
      ", line " + std::to_string(std::count(spitfire_.begin(), spitfire_.begin() + at, '\n') + 2);
  const Case cases[] = {
      {"a keyword's bit flipped", "\nCruisevel ", "\nCrtisevel ",
       line + ": unknown keyword \"Crtisevel\""},
      {"a bad value", "\nCruisevel ", "\nCruisevel x", line + ": bad value for Cruisevel"},
      {"no kind", "\nplane\n", "\nplaXe\n", ", line 2: \"plaXe\" is no kind of type"},
      {"emptied", spitfire_, "", " is empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the sound text, so damage does not add up from one pass to the next.
    std::string damaged = spitfire_;
    // Replaces the first match only. For the emptied case the match is the whole text, which
    // leaves a file of no bytes.
    damaged.replace(damaged.find(c.from), c.from.size(), c.to);
    Write("Spitfire1A.acd", damaged);
    _Error.ResetForTests();
    Vehicle_Manager.LoadVehicleTypes(data_);
    ExpectTheSoundSet();
    const std::string warnings = _Error.CollectedText();
    EXPECT_NE(warnings.find(models_ + "/Spitfire1A.acd" + c.reason), std::string::npos) << warnings;
    // Unlike an unknown type's file, which ends the list, a built-in type's file has a record to
    // fall back on, so the types after it keep their numbers.
    EXPECT_NE(warnings.find("type Spitfire1A cannot be read; its built-in values are used"),
              std::string::npos)
        << warnings;
    EXPECT_EQ(warnings.find("cut short"), std::string::npos) << warnings;
    EXPECT_EQ(Read("Spitfire1A.acd"), damaged) << "the damaged file stays for its owner";
    EXPECT_EQ(Read("model.idx"), index_);
  }
}

TEST_F(DamagedTypeSetTest, AMissingBuiltInTypeFileIsWrittenAnew) {
  // A missing file is the one case here where the loader writes: there is nothing of the owner's
  // to lose. The new text must equal the old one exactly.
  std::filesystem::remove(models_ + "/Spitfire1A.acd");
  Vehicle_Manager.LoadVehicleTypes(data_);
  ExpectTheSoundSet();
  EXPECT_NE(_Error.CollectedText().find("Spitfire1A.acd cannot be opened"), std::string::npos);
  EXPECT_EQ(Read("Spitfire1A.acd"), spitfire_);
  EXPECT_EQ(Read("model.idx"), index_);
}

TEST_F(DamagedTypeSetTest, ACutBuiltInTypeFileTakesTheBuiltInValuesForWhatItOmits) {
  const std::vector<std::string> lines = Lines("Spitfire1A.acd");
  // Cut after the kind line, in the middle and before the last line.
  const size_t cuts[] = {2, lines.size() / 2, lines.size() - 1};
  for (size_t keep : cuts) {
    SCOPED_TRACE("lines kept: " + std::to_string(keep));
    std::string cut;
    // Joins whole lines again, so the file ends between two fields and no line is broken.
    for (size_t i = 0; i < keep; ++i) cut += lines[i] + "\n";
    Write("Spitfire1A.acd", cut);
    _Error.ResetForTests();
    Vehicle_Manager.LoadVehicleTypes(data_);
    ExpectTheSoundSet();
    const std::string warnings = _Error.CollectedText();
    EXPECT_NE(
        warnings.find(models_ + "/Spitfire1A.acd gives " + std::to_string(keep - 2) + " of its "),
        std::string::npos)
        << warnings;
    // One line break in the collected text means one warning for the whole file, not one for each
    // field left out.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
    EXPECT_EQ(Read("Spitfire1A.acd"), cut) << "a file that was read is never written over";
    EXPECT_EQ(Read("model.idx"), index_);
  }
}

TEST_F(DamagedTypeSetTest, AFileThatChangesABuiltInTypeKeepsItsOwnValues) {
  // Only the empty weight given: the rest is the built-in Bf109's, the weight the file's.
  Write("Bf109E4.acd", "plane\nWeightEmpty 1234\n");
  Vehicle_Manager.LoadVehicleTypes(data_);
  ASSERT_EQ(Vehicle_Manager.Count(), PT_REFERENCE_COUNT);
  const VehicleInit& bf109 = *Vehicle_Manager.GetType(PT_Bf109E4);
  EXPECT_EQ(bf109.WeightEmpty(), 1234);
  const BuiltInTypeRecord& record = *BuiltInTypeRecords(PT_Bf109E4);
  // Fields the file does not name come from the built-in record.
  EXPECT_EQ(bf109.Cruisevel(), record.wheeled.Cruisevel);
  EXPECT_EQ(bf109.qavet_GermanPrimeEscort, PT_Bf109E4);
  EXPECT_EQ(static_cast<const ComplexPlaneInit&>(bf109).CFields().AcmName, "Bf109E4");
  // With no Version line, a built-in type takes its record's version.
  EXPECT_EQ(bf109.Version(), record.version);
  EXPECT_EQ(Read("Bf109E4.acd"), "plane\nWeightEmpty 1234\n");
}

TEST_F(DamagedTypeSetTest, AnIndexOfAnotherVersionIsKeptAndOnlyMissingFilesAreWritten) {
  // Changes only the version digit; the type lines below it stay as they were.
  Write("model.idx", "5" + index_.substr(1));
  Write("Spitfire1A.acd", "plane\nWeightEmpty 1234\n");
  std::filesystem::remove(models_ + "/Hurricane1A.acd");
  const std::string hurricane = sound_[PT_Hurricane1A];
  Vehicle_Manager.LoadVehicleTypes(data_);
  // Spitfire1A must show its built-in weight here, not the 1234 in its file: under an index of
  // another version the type files are not read.
  ExpectTheSoundSet();
  EXPECT_NE(_Error.CollectedText().find("model.idx is no type index of version 4"),
            std::string::npos)
      << _Error.CollectedText();
  EXPECT_EQ(Read("model.idx"), "5" + index_.substr(1));
  EXPECT_EQ(Read("Spitfire1A.acd"), "plane\nWeightEmpty 1234\n");
  EXPECT_EQ(Read("Hurricane1A.acd"), hurricane);
}

TEST_F(VehicleManagerTest, NoFolderMeansTheDataRoot) {
  // The root holds for the whole process, so it is set only around the load and changed back
  // before the checks.
  platform::os::SetDataRoot(data_);
  Vehicle_Manager.LoadVehicleTypes("");
  platform::os::SetDataRoot("");
  EXPECT_EQ(Vehicle_Manager.Count(), PT_REFERENCE_COUNT);
  EXPECT_TRUE(std::filesystem::exists(models_ + "/model.idx"));
}

TEST_F(VehicleManagerTest, Lookups) {
  Vehicle_Manager.LoadVehicleTypes(data_);
  // Names match without regard to case; a null, empty or unknown name gives -1, which is no valid
  // type number.
  EXPECT_EQ(Vehicle_Manager.FindVehicleType("spitfire1a"), PT_Spitfire1A);
  EXPECT_EQ(Vehicle_Manager.FindVehicleType("HE111"), PT_He111);
  EXPECT_EQ(Vehicle_Manager.FindVehicleType(""), -1);
  EXPECT_EQ(Vehicle_Manager.FindVehicleType(nullptr), -1);
  EXPECT_EQ(Vehicle_Manager.FindVehicleType("Gladiator"), -1);

  EXPECT_EQ(Vehicle_Manager.GetType(-1), nullptr);
  // The count is one past the last valid number, so both ends of the range give null.
  EXPECT_EQ(Vehicle_Manager.GetType(PT_REFERENCE_COUNT), nullptr);
  EXPECT_EQ(Vehicle_Manager.TypeAt(PT_Do17), Vehicle_Manager.GetType(PT_Do17));
  EXPECT_EQ(Vehicle_Manager.GetStatbin(99), -1);
  EXPECT_EQ(Vehicle_Manager.GetSideStatbin(PT_Ju88), PT_Ju88);

  // 255 counts the whole list, while 1 and 2 each count a part of it.
  EXPECT_EQ(Vehicle_Manager.CountTypes(255), Vehicle_Manager.Count());
  EXPECT_EQ(Vehicle_Manager.CountTypes(1), 6);
  EXPECT_EQ(Vehicle_Manager.CountTypes(2), 7);

  VehicleInit* bf109 = Vehicle_Manager.GetType(PT_Bf109E4);
  EXPECT_EQ(Vehicle_Manager.FindPlaneBySideStatbin(PT_Bf109E4, nullptr), bf109);
  // The second argument is the plane to go on after: null starts the search, and passing the last
  // find asks for the next one. No other plane shares this stat bin, so the search ends with null.
  EXPECT_EQ(Vehicle_Manager.FindPlaneBySideStatbin(PT_Bf109E4, bf109), nullptr);
  EXPECT_EQ(Vehicle_Manager.FindPlaneBySideStatbin(PT_Truck, nullptr), nullptr)
      << "ground types are never found";
}

}  // namespace
