#include "engine3d/shape_table.h"

#include <memory>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/tlx_values.h"
#include "engine3d/shape_headers.h"
#include "engine3d/shape_opcodes.h"
#include "render/image_map_table.h"

SLong ThreeDDrawnFlag = 0;
ShapeTable Shape_Table;

struct ShapeTable::Slot {
  fileblock block;
  // The file was missing or refused: the slot answers an empty shape until UnloadShape.
  bool refused = false;
  // The world's header, parsed at load.
  std::unique_ptr<const ShapeHeader> header;
  // Headers of earlier loads: callers may still hold them, so they live as long as the table.
  std::vector<std::unique_ptr<const ShapeHeader>> retired;
  // Every load's published record (readers without the lock may still hold an older one).
  std::vector<std::unique_ptr<const Published>> published;
  bool Filled() const { return refused || block.loaded(); }
};

namespace {

constexpr const char* kShapesSource = "3D\\Shapes";

// The shape whose file this thread is loading: the converter names it in its messages.
thread_local ShapeNum tl_loadingShape = 0;

UWord FileWord(const UByte* p, size_t at) {
  return static_cast<UWord>(p[at] | (p[at + 1] << 8));
}

// One load's fix-up state: the file, its byte-code size, the shape's number and the walk's
// line count and last good opcode for the messages.
class FixUpWalk {
 public:
  FixUpWalk(std::vector<UByte>& file, ShapeNum shape) : file_(file), shape_(shape) {}

  bool Run() {
    if (!CheckHeader()) return false;
    if (!Walk()) return false;
    return CheckHeaderTargets() && Rewrite();
  }

 private:
  const UByte* Header() const { return file_.data() + 2; }

  bool Refuse(int line, const char* what) {
    _Error.SetErrorLocation(kShapesSource, line)
        .FatalError("Bad shape file (%s), shape %d\n", what, static_cast<int>(shape_));
    return false;
  }

  // lengthWord within the file and past the header and its part list.
  bool CheckHeader() {
    const size_t headerEnd = 2 + shape_header::kFixedSize;
    if (file_.size() < headerEnd) return Refuse(__LINE__, "shorter than its header");
    length_ = FileWord(file_.data(), 0);
    if (length_ > file_.size()) return Refuse(__LINE__, "lengthWord beyond the file");
    const size_t parts = ShapeWord(Header(), shape_header::kPartCount);
    headerSize_ = shape_header::kFixedSize + 2 * parts;
    if (2 + headerSize_ > length_) return Refuse(__LINE__, "header beyond lengthWord");
    draw_ = DrawStreamOffset(Header());
    if (draw_ < headerSize_ || 2 + static_cast<size_t>(draw_) >= length_) {
      return Refuse(__LINE__, "drawing stream outside the byte code");
    }
    return true;
  }

  // Steps over every instruction from the drawing stream to lengthWord, noting where each
  // starts.
  bool Walk() {
    starts_.assign(length_, false);
    size_t at = 2 + static_cast<size_t>(draw_);
    int lastGood = 0;
    int line = 0;
    while (at < length_) {
      const int op = file_[at];
      size_t length = 0;
      if (op == 0 || op > shape_code::kMaxOpcode || op == shape_code::dummyentry) {
        _Error.SetErrorLocation(kShapesSource, __LINE__)
            .FatalError("Bad instruction in shape(%d), line: %d, last: %s\n",
                        static_cast<int>(shape_), line, shape_code::OpcodeName(lastGood));
        return false;
      }
      ++line;
      const UByte* operands = file_.data() + at + 1;
      // The flag word is read only when the instruction's first 3 operand bytes are there.
      if (at + 1 + 3 <= length_ && !shape_code::DeltaFlagsValid(op, operands)) {
        _Error.SetErrorLocation(kShapesSource, __LINE__)
            .FatalError("Delta points without all three flag bits in shape(%d), line: %d\n",
                        static_cast<int>(shape_), line);
        return false;
      }
      if (!shape_code::OperandLength(op, operands, length_ - at - 1, length)) {
        _Error.SetErrorLocation(kShapesSource, __LINE__)
            .FatalError("Instruction runs past the end of shape(%d), line: %d, last: %s\n",
                        static_cast<int>(shape_), line, shape_code::OpcodeName(op));
        return false;
      }
      starts_[at] = true;
      lastGood = op;
      at += 1 + length;
    }
    return true;
  }

  bool IsStart(size_t fileOffset) const {
    return fileOffset < starts_.size() && starts_[fileOffset];
  }

  // Every stream and table the header names starts an instruction of the byte code (or is 0).
  bool CheckHeaderTargets() {
    static constexpr int kFields[] = {shape_header::kLauncherList,  shape_header::kDamageStream,
                                      shape_header::kLightTable,    shape_header::kAbsentStream,
                                      shape_header::kDamagedStream, shape_header::kDestroyedStream,
                                      shape_header::kWreckStream,   shape_header::kHotSpotStream};
    for (int field : kFields) {
      const UWord v = ShapeWord(Header(), field);
      if (v != 0 && !IsStart(2 + static_cast<size_t>(v))) {
        return Refuse(__LINE__, "header offset outside the byte code");
      }
    }
    // The light table's rows are lightdatano instructions, read from its first one on.
    const UWord lights = ShapeWord(Header(), shape_header::kLightTable);
    if (lights != 0 && file_[2 + static_cast<size_t>(lights)] != shape_code::lightdatano) {
      return Refuse(__LINE__, "light table is no lightdatano row");
    }
    return true;
  }

  bool BadOffset(long result, int line, int op, int index) {
    _Error.SetErrorLocation(kShapesSource, __LINE__)
        .FatalError("Bollocks offset!! (%ld), shape %d,(%d --> %s)[%d]", result,
                    static_cast<int>(shape_), line, shape_code::OpcodeName(op), index);
    return false;
  }

  // Rewrites every offset operand into its distance from its reference point.
  bool Rewrite() {
    size_t at = 2 + static_cast<size_t>(draw_);
    int line = 0;
    while (at < length_) {
      const int op = file_[at];
      ++line;
      UByte* operands = file_.data() + at + 1;
      size_t length = 0;
      shape_code::OperandLength(op, operands, length_ - at - 1, length);
      const int count = shape_code::OffsetFieldCount(op, operands);
      for (int i = 0; i < count; ++i) {
        const shape_code::OffsetField f = shape_code::OffsetFieldAt(op, operands, i);
        if (!RewriteOne(op, at + 1, f, line)) return false;
      }
      at += 1 + length;
    }
    return true;
  }

  bool RewriteOne(int op, size_t operandsAt, const shape_code::OffsetField& f, int line) {
    UByte* field = file_.data() + operandsAt + f.at;
    const UWord stored = FileWord(field, 0);
    if ((f.flags & (shape_code::kOffsetZeroNone | shape_code::kOffsetPositiveOnly)) &&
        stored == 0) {
      return true;
    }
    // An offset above 32767 of this kind could never be followed: no target in the byte code.
    if ((f.flags & shape_code::kOffsetPositiveOnly) && stored > 32767) {
      return BadOffset(stored, line, op, f.index);
    }
    const bool plus4 = (f.flags & shape_code::kOffsetPlus4) != 0;
    const size_t target = static_cast<size_t>(stored) + (plus4 ? 4 : 0);
    const long result = static_cast<long>(target) - static_cast<long>(operandsAt + f.reference);
    if (f.flags & shape_code::kOffsetList) {
      if (result < 2 || result > 65536) return BadOffset(result, line, op, f.index);
    } else if ((f.flags & shape_code::kOffsetDrawBetween) && result < 0) {
      _Error.SetErrorLocation(kShapesSource, __LINE__)
          .FatalError("Draw-Between offset is negative!!");
      return false;
    } else {
      // Forward offsets are added unsigned: unless checked, any distance 0-65535 is followed.
      const bool forward = (f.flags & shape_code::kOffsetForward) != 0;
      const bool wide = forward && (f.flags & shape_code::kOffsetChecked) == 0;
      if (result < (forward ? 0 : -32768) || result > (wide ? 65535 : 32767)) {
        return BadOffset(result, line, op, f.index);
      }
    }
    // Branches land on an instruction; the base points of delta points lie in the byte code.
    const bool inCode = plus4 ? (target >= 2 && target < length_) : IsStart(target);
    if (!inCode) return BadOffset(result, line, op, f.index);
    field[0] = static_cast<UByte>(result & 0xFF);
    field[1] = static_cast<UByte>((result >> 8) & 0xFF);
    return true;
  }

  std::vector<UByte>& file_;
  ShapeNum shape_;
  size_t length_ = 0;
  size_t headerSize_ = 0;
  UWord draw_ = 0;
  std::vector<bool> starts_;
};

// The file manager's post-load converter of shape files: a refused file is emptied.
void ShapePostLoad(std::vector<UByte>& data) {
  if (!shape_table::FixUpShape(data, tl_loadingShape)) data.clear();
}

bool ImageInRange(UWord image) {
  const int directories = Image_Map_Table.DirectoryCount();
  if (directories == 0) return true;  // no directories read (tests, the headless simulation)
  const int dir = (image >> 8) & 0x7F;
  if (dir >= directories) return false;
  const ImageMapDirectory* d = Image_Map_Table.Directory(dir);
  return d != nullptr && (image & 0xFF) < d->count;
}

}  // namespace

UWord ShapeWord(const UByte* header, int at) {
  return static_cast<UWord>(header[at] | (header[at + 1] << 8));
}
int GetShapeType(const UByte* header) {
  return (header[shape_header::kKind] >> 5) & 3;
}
UWord DrawStreamOffset(const UByte* header) {
  const UWord draw = ShapeWord(header, shape_header::kDrawStream);
  return draw > 1 ? draw : ShapeWord(header, shape_header::kPartDrawStream);
}

ShapeTable::ShapeTable()
    : slots_(new Slot[kSlots]), published_(new std::atomic<const Published*>[kSlots]) {
  for (int n = 0; n < kSlots; ++n) published_[n].store(nullptr, std::memory_order_relaxed);
}
ShapeTable::~ShapeTable() = default;

FileNum ShapeTable::ShapeFile(ShapeNum shape) {
  if (shape == 0) shape = kEmptyShape;
  if (shape >= kSlots) return FIL_NULL;
  return static_cast<FileNum>(shape <= 1023 ? 0xAA00 + shape : 0x0C00 + shape);
}

ShapeData ShapeTable::Get(ShapeNum shape) {
  if (shape == 0) shape = kEmptyShape;
  if (shape >= kSlots) return ShapeData{};
  // A published shape is loaded and so marked already.
  if (const Published* p = Lookup(shape)) return p->data;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Mark(shape);
  LoadShape(shape);
  Slot& slot = slots_[shape];
  if (slot.refused || !slot.block.loaded()) return ShapeData{};
  ShapeData data;
  data.file = static_cast<const UByte*>(slot.block.getdata());
  data.fileSize = slot.block.getsize();
  data.header = data.file + 2;
  data.codeSize = static_cast<size_t>(FileWord(data.file, 0)) - 2;
  return data;
}

bool ShapeTable::Requests(ShapeNum shape) {
  const Slot& slot = slots_[shape];
  const auto* file = static_cast<const UByte*>(slot.block.getdata());
  const size_t length = FileWord(file, 0);
  size_t at = 2 + static_cast<size_t>(DrawStreamOffset(file + 2));
  while (at < length) {
    const int op = file[at];
    const UByte* operands = file + at + 1;
    size_t operandBytes = 0;
    shape_code::OperandLength(op, operands, length - at - 1, operandBytes);
    UWord images[2] = {};
    const int n = shape_code::TextureRequests(op, operands, images);
    for (int i = 0; i < n; ++i) {
      if (!ImageInRange(images[i])) {
        _Error.SetErrorLocation(kShapesSource, __LINE__)
            .FatalError("Image number %x out of range in shape(%d)\n", images[i],
                        static_cast<int>(shape));
        return false;
      }
      Image_Map_Table.MarkUsed(images[i]);
    }
    UWord member = 0;
    if (shape_code::MemberRequest(op, operands, member)) {
      if (member >= kSlots) {
        _Error.SetErrorLocation(kShapesSource, __LINE__)
            .FatalError("Member shape %d out of range in shape(%d)\n", static_cast<int>(member),
                        static_cast<int>(shape));
        return false;
      }
      Mark(member);
    }
    at += 1 + operandBytes;
  }
  return true;
}

// Names the file of a refused shape, so that whoever reads the error knows which file to mend
// (the load walk runs inside the file manager, where it cannot ask for names).
void ShapeTable::ReportRefusedFile(ShapeNum shape) {
  std::string name;
  File_Man.namenumberedfile(ShapeFile(shape), name);
  _Error.SetErrorLocation(kShapesSource, __LINE__)
      .AppendErrorText("Shape %d refused: file %s\n", static_cast<int>(shape), name.c_str());
}

int ShapeTable::LoadShape(ShapeNum shape) {
  if (shape == 0) shape = kEmptyShape;
  if (shape >= kSlots) return 0;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Slot& slot = slots_[shape];
  if (slot.Filled()) return 0;
  const ShapeNum outer = tl_loadingShape;
  tl_loadingShape = shape;
  slot.block = fileblock(ShapeFile(shape), &ShapePostLoad);
  tl_loadingShape = outer;
  // Marked once the block is in its slot: a reclaim from inside the load (this thread, no
  // session) then finds a consistent table.
  BitTestAndSet(loaded_, shape);
  // A refused file was emptied by the converter (a cached one stays empty).
  if (!slot.block.loaded() || slot.block.getsize() < 2 + shape_header::kFixedSize ||
      !Requests(shape)) {
    // A missing file was named by the file manager; a refused one is named here.
    if (slot.block.loaded()) ReportRefusedFile(shape);
    slot.block.release();
    slot.refused = true;
    return 1;
  }
  ShapeHeader parsed;
  std::string why;
  if (!shape_headers::Parse(Get(shape), shape, parsed, why)) {
    _Error.SetErrorLocation(kShapesSource, __LINE__)
        .FatalError("Bad shape file (%s), shape %d\n", why.c_str(), static_cast<int>(shape));
    ReportRefusedFile(shape);
    slot.block.release();
    slot.refused = true;
    return 1;
  }
  if (!slot.retired.empty() && *slot.retired.back() == parsed) {
    slot.header = std::move(slot.retired.back());
    slot.retired.pop_back();
  } else {
    slot.header = std::make_unique<const ShapeHeader>(std::move(parsed));
  }
  if (IsDeferred(shape) && deferredCount_ < kMaxDeferred) {
    bool listed = false;
    for (int i = 0; i < deferredCount_; ++i) listed = listed || deferred_[i] == shape;
    if (!listed) deferred_[deferredCount_++] = shape;
  }
  Publish(shape);
  return 1;
}

// Under the lock, once the slot holds a good load.
void ShapeTable::Publish(ShapeNum shape) {
  Slot& slot = slots_[shape];
  auto record = std::make_unique<Published>();
  record->data.file = static_cast<const UByte*>(slot.block.getdata());
  record->data.fileSize = slot.block.getsize();
  record->data.header = record->data.file + 2;
  record->data.codeSize = static_cast<size_t>(FileWord(record->data.file, 0)) - 2;
  record->header = slot.header.get();
  published_[shape].store(record.get(), std::memory_order_release);
  slot.published.push_back(std::move(record));
}

// Under the lock, before the slot's block is released.
void ShapeTable::Unpublish(ShapeNum shape) {
  published_[shape].store(nullptr, std::memory_order_release);
}

void ShapeTable::UnloadShape(ShapeNum shape) {
  if (shape >= kSlots) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  // Bit 0 stands for 513: both go together.
  const bool zero = shape == 0 && BitTestAndClear(loaded_, 0);
  if (shape == 0) shape = kEmptyShape;
  if (!BitTestAndClear(loaded_, shape) && !zero) return;
  Unpublish(shape);
  Slot& slot = slots_[shape];
  slot.block.release();
  slot.refused = false;
  if (slot.header != nullptr) slot.retired.push_back(std::move(slot.header));
}

const ShapeHeader* ShapeTable::WorldHeader(ShapeNum shape) {
  if (shape == 0) shape = kEmptyShape;
  if (shape >= kSlots) return nullptr;
  if (const Published* p = Lookup(shape)) return p->header;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  Mark(shape);
  LoadShape(shape);
  const Slot& slot = slots_[shape];
  return slot.refused ? nullptr : slot.header.get();
}

void ShapeTable::UnloadAll() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (int n = 0; n < kSlots; ++n) {
    if (BitTest(loaded_, n)) UnloadShape(static_cast<ShapeNum>(n));
  }
  sessionRunning_ = false;
}

void ShapeTable::UnloadAllForMemory() {
  if (sessionRunning_.load()) return;
  // Called by the file manager from inside its own operations, on any thread: a table busy
  // with a load on another thread is left alone rather than waited for.
  std::unique_lock<std::recursive_mutex> guard(lock_, std::try_to_lock);
  if (!guard.owns_lock() || sessionRunning_.load()) return;
  for (int n = 0; n < kSlots; ++n) {
    if (BitTest(loaded_, n)) UnloadShape(static_cast<ShapeNum>(n));
  }
}

void ShapeTable::MarkShapes(const UByte* bits) {
  if (bits == nullptr) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (int n = 0; n < kSlots; ++n) {
    if ((bits[n >> 3] >> (n & 7)) & 1) BitTestAndSet(loaded_, n);
  }
}

void ShapeTable::Mark(ShapeNum shape) {
  if (shape >= kSlots) return;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  BitTestAndSet(loaded_, shape);
}

bool ShapeTable::IsMarked(ShapeNum shape) const {
  if (shape >= kSlots) return false;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return BitTest(loaded_, shape) != 0;
}

void ShapeTable::LoadMarkedShapes() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  sessionRunning_ = true;
  const AddFileList& adds = TLX_Values.ADD_BIN;
  for (int i = 0; i < adds.count && i < kMaxAddFiles; ++i) {
    if (adds.numbers[i] < static_cast<ULong>(kSlots)) BitTestAndSet(loaded_, adds.numbers[i]);
  }
  lastPassCount_ = 0;
  for (;;) {
    // The pass loads what was marked when it began: members a group marks wait for the next.
    ULong marked[BitArrayWords(2048)];
    for (size_t w = 0; w < BitArrayWords(2048); ++w) marked[w] = loaded_[w];
    int loadedNow = 0;
    for (int n = 0; n < kSlots; ++n) {
      if (BitTest(marked, n)) loadedNow += LoadShape(static_cast<ShapeNum>(n));
    }
    ++lastPassCount_;
    if (loadedNow == 0) break;
  }
}

bool ShapeTable::IsLoaded(ShapeNum shape) const {
  if (shape == 0) shape = kEmptyShape;
  if (shape >= kSlots) return false;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return slots_[shape].block.loaded() && !slots_[shape].refused;
}

bool ShapeTable::IsDeferred(ShapeNum shape) const {
  if (shape == 0) shape = kEmptyShape;
  if (shape >= kSlots || shape == kNeverDeferred) return false;
  std::lock_guard<std::recursive_mutex> guard(lock_);
  const Slot& slot = slots_[shape];
  if (slot.refused || !slot.block.loaded()) return false;
  return FileWord(static_cast<const UByte*>(slot.block.getdata()), 0) != slot.block.getsize();
}

UByte ShapeTable::CollisionType(ShapeNum shape) {
  const ShapeData data = Get(shape);
  return data.Valid() ? data.header[shape_header::kCollisionType] : 0;
}

UByte ShapeTable::CollisionSubType(ShapeNum shape) {
  const ShapeData data = Get(shape);
  return data.Valid() ? data.header[shape_header::kCollisionSubType] : 0;
}

int ShapeTable::DeferredCount() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return deferredCount_;
}

ShapeNum ShapeTable::Deferred(int i) const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return i >= 0 && i < deferredCount_ ? deferred_[i] : 0;
}

int ShapeTable::LoadedCount() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  int count = 0;
  for (int n = 0; n < kSlots; ++n) {
    if (slots_[n].block.loaded() && !slots_[n].refused) ++count;
  }
  return count;
}

int ShapeTable::LastPassCount() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return lastPassCount_;
}

void ShapeTable::ResetForTests() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (int n = 0; n < kSlots; ++n) {
    Unpublish(static_cast<ShapeNum>(n));
    slots_[n].block.release();
    slots_[n].refused = false;
    slots_[n].header.reset();
    slots_[n].retired.clear();
    slots_[n].published.clear();
  }
  for (ULong& w : loaded_) w = 0;
  deferredCount_ = 0;
  lastPassCount_ = 0;
  sessionRunning_ = false;
  ThreeDDrawnFlag = 0;
}

namespace shape_table {
bool FixUpShape(std::vector<UByte>& file, ShapeNum shape) {
  return FixUpWalk(file, shape).Run();
}
void UnloadAll() {
  Shape_Table.UnloadAll();
}
void UnloadAllForMemory() {
  Shape_Table.UnloadAllForMemory();
}
void LoadMarkedShapes(const UByte* bits) {
  Shape_Table.MarkShapes(bits);
  Shape_Table.LoadMarkedShapes();
}
void ReloadShape(ULong shape) {
  Shape_Table.UnloadShape(static_cast<ShapeNum>(shape));
}
}  // namespace shape_table
