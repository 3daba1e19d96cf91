#pragma once
// Writes shape files: the lengthWord, the header, the byte-code part as a sequence of
// instructions with their operands, and an optional model part after it. Offsets are written
// as labels: the writer puts the label's file position where an instruction has an offset
// operand (counted from file offset 0, or from file offset 4 for dondeltapointsno) and the
// label's header-relative position in header offset fields. Tests, the sample data writer and
// the fuzz corpus build their shapes with it.
//
//   ShapeWriter w;
//   ShapeWriter::Label draw = w.NewLabel();
//   w.HeaderOffset(shape_header::kDrawStream, draw);
//   w.Bind(draw);
//   w.Op(shape_code::dopointno).S16(0).S16(0).S16(0).U16(0);
//   w.Op(shape_code::doretno);
//   std::vector<UByte> file = w.Finish();

#include <cstddef>
#include <string>
#include <vector>

#include "core/types.h"

class ShapeWriter {
 public:
  using Label = int;

  // A header with room for `partCount` part numbers (partCount is written to its field); the
  // byte code starts right after the part list.
  explicit ShapeWriter(int partCount = 0);

  // Header fields, at offsets from the header's first byte (file offset 2).
  ShapeWriter& HeaderByte(int at, UByte value);
  ShapeWriter& HeaderWord(int at, UWord value);
  // A header offset field pointing at a label (header-relative, as the table reads it).
  ShapeWriter& HeaderOffset(int at, Label label);
  // Part number i of a multi-part shape.
  ShapeWriter& Part(int i, UWord shape);

  Label NewLabel();
  // The label stands for the current position. A label is bound once.
  ShapeWriter& Bind(Label label);
  // The current file offset.
  size_t Here() const { return bytes_.size(); }

  // An opcode byte, then its operands in order.
  ShapeWriter& Op(int opcode);
  ShapeWriter& U8(int value);
  ShapeWriter& U16(int value);
  ShapeWriter& S16(int value);
  ShapeWriter& S32(long value);
  ShapeWriter& Bytes(const std::vector<UByte>& data);
  // A 16-bit offset operand: the label's file offset.
  ShapeWriter& Offset(Label label);
  // dondeltapointsno's offset operand: the label's position counted from file offset 4.
  ShapeWriter& OffsetPlus4(Label label);

  // The file: labels resolved, lengthWord set to the byte-code size, the model part (when not
  // empty) appended. An unbound label or a byte code beyond 65535 bytes is a fault of the
  // caller: Finish then returns an empty vector and Error() says why.
  std::vector<UByte> Finish(const std::vector<UByte>& model = {});
  const std::string& Error() const { return error_; }

 private:
  struct Patch {
    size_t at;
    Label label;
    long bias;  // subtracted from the label's file offset
  };
  void PutWord(size_t at, UWord value);

  std::vector<UByte> bytes_;
  std::vector<long> labels_;  // file offset of each label, -1 while unbound
  std::vector<Patch> patches_;
  int partCount_ = 0;
  std::string error_;
};
