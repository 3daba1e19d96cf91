// Shape files: the input is the file of shape 999 (shape folder 0xAD, in a tree that holds every
// builtin shape besides, so that part and member shapes are found). The load walk runs on the
// bytes; a file it accepts has its world header parsed and every stream that the head byte can
// choose interpreted to its end, with an animation block of each head-byte state. The shape table
// then loads the same file through the file manager and draws it: it holds the walk's bytes when
// it accepts the file, and it accepts none that the walk or the header parse refused.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/tlx_values.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/shape_headers.h"
#include "engine3d/shape_interp.h"
#include "engine3d/shape_table.h"
#include "fuzz_support.h"
#include "render/null_lib3d.h"
#include "support/plenty_of_memory.h"
#include "world/shape_header.h"

namespace {

constexpr ShapeNum kShape = 999;  // no builtin shape has this number
constexpr SLong kAnimBytes = 160;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

// ROOTS.DIR, the directory lists and the builtin shapes, once per process.
void WriteTree() {
  for (const builtin_shape_files::TreeFile& f : builtin_shape_files::BuiltinShapeTree()) {
    fuzz::WriteTemp(f.path, f.bytes.data(), f.bytes.size());
  }
}

// The streams a head byte can choose, interpreted on the walk's bytes with a null library.
void InterpretStreams(const ShapeData& data, std::vector<UByte>& anim) {
  static std::vector<ShapeVertex> vertices(ShapeRegisters::kVertices);
  using namespace shape_header;
  for (int at : {kDrawStream, kAbsentStream, kDamagedStream, kDestroyedStream, kWreckStream,
                 kPartDrawStream, kDamageStream, kHotSpotStream}) {
    const UWord offset = ShapeWord(data.header, at);
    if (offset == 0) continue;
    NullLib3D lib;
    ShapeRegisters r;
    Common3d::InitRegisters(r, vertices.data(), ShapeRegisters::kVertices);
    r.lib = &lib;
    ThreeDObject drawable;
    drawable.shape = kShape;
    drawable.animData = anim.data();
    drawable.animSize = kAnimBytes;
    r.drawable = &drawable;
    r.shape = data;
    r.header = data.header;
    r.animData = anim.data();
    r.animSize = kAnimBytes;
    Common3d::InterpretShapeCode(r, data.header + offset);
    Check(r.depth == 0);
  }
}

// The table's drawing of the shape with each head byte (and kind 5, which always takes the
// drawing stream), at a near and a far distance.
void DrawThroughTable(std::vector<UByte>& anim) {
  static std::vector<ShapeVertex> vertices(ShapeRegisters::kVertices);
  for (UByte head : {0x00, 0x80, 0x10, 0x90, 0x20, 0xA0, 0x30, 0xB0}) {
    for (SLong kind : {SLong{1}, SLong{5}}) {
      if (kind == 5 && head != 0) continue;
      anim[0] = head;
      NullLib3D lib;
      ShapeRegisters r;
      Common3d::InitRegisters(r, vertices.data(), ShapeRegisters::kVertices);
      r.lib = &lib;
      ThreeDObject drawable;
      drawable.shape = kShape;
      drawable.kind = kind;
      drawable.distance = head & 0x80 ? 100000.0f : 0.0f;
      drawable.animData = anim.data();
      drawable.animSize = kAnimBytes;
      r.animData = anim.data();
      r.animSize = kAnimBytes;
      Common3d::DrawShape(r, drawable);
      Check(r.depth == 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ReadyFileTree(WriteTree);
  fuzz::ResetCommonState(fuzz::FolderListings::kKeep);
  TLX_Values.AutomaticPreload = false;
  Shape_Table.ResetForTests();
  File_Man.flushcachedfiles();

  // The animation block: the input's last bytes (the head byte is set per state).
  std::vector<UByte> anim(kAnimBytes, 0);
  for (size_t i = 0; i < anim.size() && i < size; ++i) anim[i] = data[size - 1 - i];

  // The load walk on the bytes.
  std::vector<UByte> walked(data, data + size);
  const bool accepted = shape_table::FixUpShape(walked, kShape);
  bool parsed = false;
  if (accepted) {
    Check(walked.size() == size && size >= 2);
    const size_t length = static_cast<size_t>(walked[0] | (walked[1] << 8));
    Check(length >= 2 + shape_header::kFixedSize && length <= size);
    ShapeData shape;
    shape.file = walked.data();
    shape.fileSize = walked.size();
    shape.header = walked.data() + 2;
    shape.codeSize = length - 2;
    ShapeHeader header;
    std::string why;
    parsed = shape_headers::Parse(shape, kShape, header, why);
    if (parsed) {
      for (UByte head : {0x00, 0x10, 0x20, 0x30}) {
        anim[0] = head;
        InterpretStreams(shape, anim);
      }
    }
  }

  // The same file through the shape table.
  fuzz::WriteTemp(builtin_shape_files::ShapePath(kShape), data, size);
  const ShapeData loaded = Shape_Table.Get(kShape);
  if (loaded.Valid()) {
    Check(accepted && parsed);
    Check(loaded.fileSize == walked.size() &&
          std::memcmp(loaded.file, walked.data(), walked.size()) == 0);
  }
  Check(shape_headers::GetShapeData(kShape) != nullptr);
  DrawThroughTable(anim);
  fuzz::ReportIfVerbose();
  return 0;
}
