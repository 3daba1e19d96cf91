#pragma once
// Shapes for the interpreter's tests: written with the shape writer, put in a data tree as the
// files of shape numbers 1-255 (directory 0xAA), loaded and fixed up by the shape table, then
// run or drawn with a register set of the test's own. A marker instruction records where a
// stream went: while the fixture lives, dopointno's slot holds a handler that records its first
// operand word (the visit's id) with the registers of the moment, and moves the animation-data
// register on by its second word (as sub-shape instructions do), so tests see what each stream
// was drawn with.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/core_reset.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "engine3d/shape_interp.h"
#include "platform/os/os_reset.h"
#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "engine3d/shape_writer.h"
#include "support/file_test_tree.h"
#include "support/recording_lib3d.h"

struct ShapeVisit {
  int id;
  const UByte* animData;
  UWord timeStep;
  UByte lodCounter;
};

class ShapeStreamTest : public FileTreeTest {
 public:
  static constexpr int kAnimSize = 256;

  // A marker: records `id` when run; moves the animation-data register on by `animStep`.
  static void Mark(ShapeWriter& w, int id, int animStep = 0) {
    w.Op(shape_code::dopointno).U16(id).S16(animStep).S16(0).S16(0);
  }

  // A shape whose drawing stream starts right after the header.
  static ShapeWriter::Label StartDrawing(ShapeWriter& w) {
    const ShapeWriter::Label draw = w.NewLabel();
    w.HeaderOffset(shape_header::kDrawStream, draw);
    w.Bind(draw);
    return draw;
  }

 protected:
  void SetUp() override {
    // The folder's reset sets the builtin shape tree up: this test's tree replaces it.
    Shape_Table.ResetForTests();
    core::ResetForTests();
    platform::os::ResetForTests();
    FileTreeTest::SetUp();
    visits_ = &visits;
    previous_ = Common3d::ReplaceHandlerForTests(shape_code::dopointno, RecordVisit);
    Common3d::InitRegisters(r, vertices, ShapeRegisters::kVertices);
    r.lib = &lib;
    anim.assign(kAnimSize, 0);
    r.animData = anim.data();
    r.animSize = kAnimSize;
  }

  void TearDown() override {
    Common3d::ReplaceHandlerForTests(shape_code::dopointno, previous_);
    visits_ = nullptr;
    FileTreeTest::TearDown();
  }

  // Writes the shapes as files of the tree (numbers 1-255) and sets the file manager up.
  void Install(const std::map<ShapeNum, std::vector<UByte>>& shapes) {
    Write("ROOTS.DIR", "5 data\n170 5 shapes\n");
    Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
    std::string list = "DIR.DIR";
    for (int i = 1; i < 256; ++i) {
      list += ' ';
      list += Name(i);
    }
    Write("data/DIR.DIR", "DIR.DIR\n");
    Write("data/shapes/DIR.DIR", list + "\n");
    for (const auto& [number, bytes] : shapes) {
      std::string path = "data/shapes/";
      path += Name(number);
      Write(path, std::string(bytes.begin(), bytes.end()));
    }
    File_Man.setup();
    ASSERT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
  }

  // Installs one shape as number 1 (with the model part given, if any), loads it and runs its
  // drawing stream.
  void RunStream(ShapeWriter& w, const std::vector<UByte>& model = {}) {
    const std::vector<UByte> file = w.Finish(model);
    ASSERT_FALSE(file.empty()) << w.Error();
    Install({{1, file}});
    const ShapeData data = Shape_Table.Get(1);
    ASSERT_TRUE(data.Valid()) << _Error.CollectedText();
    drawable.shape = 1;
    r.drawable = &drawable;
    r.shape = data;
    r.header = data.header;
    Common3d::InterpretShapeCode(r, data.header + DrawStreamOffset(data.header));
  }

  std::vector<int> VisitIds() const {
    std::vector<int> ids;
    for (const ShapeVisit& v : visits) ids.push_back(v.id);
    return ids;
  }

  bool Reported(const std::string& text) const {
    return _Error.FatalFlag() && _Error.CollectedText().find(text) != std::string::npos;
  }

  // The handler dopointno's slot held before the fixture's marker (the real one).
  ShapeHandler RealPointHandler() const { return previous_; }

  static std::string Name(int number) {
    char name[24];
    std::snprintf(name, sizeof name, "S%03d.BIN", number);
    return name;
  }

  ShapeRegisters r;
  ShapeVertex vertices[ShapeRegisters::kVertices];
  RecordingLib3D lib;
  std::vector<UByte> anim;
  ThreeDObject drawable;
  std::vector<ShapeVisit> visits;

 private:
  static void RecordVisit(ShapeRegisters& reg, const UByte*& cursor) {
    const int id = cursor[0] | (cursor[1] << 8);
    const SWord step = static_cast<SWord>(cursor[2] | (cursor[3] << 8));
    if (visits_ != nullptr) {
      visits_->push_back({id, reg.animData, reg.aircraftTimeStep, reg.lodCounter});
    }
    if (step != 0 && reg.animData != nullptr && step < reg.animSize) {
      reg.animData += step;
      reg.animSize -= step;
    }
    cursor += 8;
  }

  static inline std::vector<ShapeVisit>* visits_ = nullptr;
  ShapeHandler previous_ = nullptr;
};
