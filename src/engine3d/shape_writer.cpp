/*
 * Builds a shape file in one growing byte buffer that starts as a zeroed length word, header and
 * part list, so buffer indexes are file offsets. Calls that place a label record a patch and leave
 * zeros; Bind notes where the label landed, before or after its use. Finish fills the patches in
 * and writes the length into a copy. The first faults are kept in a string instead of being
 * thrown, so chained calls go on.
 */
#include "engine3d/shape_writer.h"

#include "engine3d/shape_table.h"

ShapeWriter::ShapeWriter(int partCount) : partCount_(partCount < 0 ? 0 : partCount) {
  bytes_.assign(2 + shape_header::kFixedSize + 2 * static_cast<size_t>(partCount_), 0);
  HeaderWord(shape_header::kPartCount, static_cast<UWord>(partCount_));
}

void ShapeWriter::PutWord(size_t at, UWord value) {
  bytes_[at] = static_cast<UByte>(value & 0xFF);
  bytes_[at + 1] = static_cast<UByte>(value >> 8);
}

ShapeWriter& ShapeWriter::HeaderByte(int at, UByte value) {
  bytes_[2 + static_cast<size_t>(at)] = value;
  return *this;
}

ShapeWriter& ShapeWriter::HeaderWord(int at, UWord value) {
  PutWord(2 + static_cast<size_t>(at), value);
  return *this;
}

// Bias 2 makes the value relative to the header: a label at file offset 100 is stored as 98.
ShapeWriter& ShapeWriter::HeaderOffset(int at, Label label) {
  patches_.push_back(Patch{2 + static_cast<size_t>(at), label, 2});
  return *this;
}

ShapeWriter& ShapeWriter::Part(int i, UWord shape) {
  if (i >= 0 && i < partCount_) HeaderWord(shape_header::kParts + 2 * i, shape);
  return *this;
}

ShapeWriter::Label ShapeWriter::NewLabel() {
  labels_.push_back(-1);
  return static_cast<Label>(labels_.size() - 1);
}

ShapeWriter& ShapeWriter::Bind(Label label) {
  if (label < 0 || static_cast<size_t>(label) >= labels_.size()) {
    error_ = "unknown label";
  } else if (labels_[static_cast<size_t>(label)] >= 0) {
    // The first position stays; the error makes Finish return nothing.
    error_ = "label bound twice";
  } else {
    labels_[static_cast<size_t>(label)] = static_cast<long>(bytes_.size());
  }
  return *this;
}

ShapeWriter& ShapeWriter::Op(int opcode) {
  return U8(opcode);
}

ShapeWriter& ShapeWriter::U8(int value) {
  bytes_.push_back(static_cast<UByte>(value & 0xFF));
  return *this;
}

// Low byte first: 0x1234 is written as 34 12, and -2 through S16 as FE FF.
ShapeWriter& ShapeWriter::U16(int value) {
  U8(value);
  return U8(value >> 8);
}

ShapeWriter& ShapeWriter::S16(int value) {
  return U16(value);
}

ShapeWriter& ShapeWriter::S32(long value) {
  const auto v = static_cast<unsigned long>(value);
  U8(static_cast<int>(v & 0xFF));
  U8(static_cast<int>((v >> 8) & 0xFF));
  U8(static_cast<int>((v >> 16) & 0xFF));
  return U8(static_cast<int>((v >> 24) & 0xFF));
}

ShapeWriter& ShapeWriter::Bytes(const std::vector<UByte>& data) {
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return *this;
}

ShapeWriter& ShapeWriter::Offset(Label label) {
  patches_.push_back(Patch{bytes_.size(), label, 0});
  return U16(0);
}

ShapeWriter& ShapeWriter::OffsetPlus4(Label label) {
  patches_.push_back(Patch{bytes_.size(), label, 4});
  return U16(0);
}

std::vector<UByte> ShapeWriter::Finish(const std::vector<UByte>& model) {
  if (!error_.empty()) return {};
  // The length word has 16 bits. The model part is not counted in it, so it may pass this limit.
  if (bytes_.size() > 0xFFFF) {
    error_ = "byte code beyond 65535 bytes";
    return {};
  }
  for (const Patch& p : patches_) {
    if (p.label < 0 || static_cast<size_t>(p.label) >= labels_.size() ||
        labels_[static_cast<size_t>(p.label)] < 0) {
      error_ = "unbound label";
      return {};
    }
    PutWord(p.at, static_cast<UWord>(labels_[static_cast<size_t>(p.label)] - p.bias));
  }
  std::vector<UByte> file = bytes_;
  file[0] = static_cast<UByte>(bytes_.size() & 0xFF);
  file[1] = static_cast<UByte>(bytes_.size() >> 8);
  file.insert(file.end(), model.begin(), model.end());
  return file;
}
