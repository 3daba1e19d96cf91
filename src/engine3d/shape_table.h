#pragma once
// The shape table: turns a shape number (1-2046; 0 stands for 513) into the shape's data,
// loading the file through the file manager the first time it is asked for. Shape n is file
// 0xAA00 + n for n up to 1023 and 0x0C00 + n above.
//
// Shape file: lengthWord (uint16, the bytes of the byte-code part counted from file offset 0),
// the header (offsets in it count from its first byte), the instruction streams and data blocks
// up to lengthWord, then an optional model part. While a file loads, the fix-up walk checks
// every instruction from the drawing stream to lengthWord, rewrites its offsets into 16-bit
// distances from their reference points, marks the textures it names in the image-map table and
// the member shapes of a group shape in the loaded set. A file that fails (a bad opcode, an
// offset out of range, an operand run past the byte code, a header offset outside it, a texture
// or shape number out of range) is reported and refused: the shape then answers an empty shape.
//
// Threads: shapes load on whichever thread first asks (the UI thread while a battlefield or a
// view is set up, the draw thread and the move tick during a session); one lock keeps loads
// apart and the fix-up state is local to each load. A loaded shape is published through an atomic
// pointer per slot, so that the lookups of the tick's sector scans and of the draw thread read it
// without the lock; only a shape not yet loaded takes it. The file manager's memory reclaim unloads
// nothing while a 3D session runs (from LoadMarkedShapes to UnloadAll at the session's end).

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "core/bit_array.h"
#include "core/file_block.h"
#include "core/file_num.h"
#include "core/types.h"
#include "world/item.h"
#include "world/shape_header.h"

// Set by the frame drawer once a 3D view has drawn its first frames; cleared when the view and
// the instance are destroyed. Files opened while it is set are recorded for preloading.
extern SLong ThreeDDrawnFlag;

// Header field offsets (from the header's first byte, file offset 2).
namespace shape_header {
constexpr int kFirstWord = 0;
constexpr int kKind = 2;
constexpr int kSize = 3;
constexpr int kLauncherList = 5;
constexpr int kDamageStream = 7;
constexpr int kLightTable = 9;
constexpr int kAnimType = 11;
constexpr int kHalfX = 13;
constexpr int kHalfY = 15;
constexpr int kHalfZ = 17;
constexpr int kDrawStream = 19;
constexpr int kAbsentStream = 21;
constexpr int kDamagedStream = 23;
constexpr int kDestroyedStream = 25;
constexpr int kWreckStream = 27;
constexpr int kDeathWord = 29;
constexpr int kDamageBytes = 31;
constexpr int kCollisionSubType = 41;
constexpr int kCollisionType = 42;
constexpr int kHotSpotStream = 43;
constexpr int kPartDrawStream = 45;
constexpr int kPartCount = 47;
constexpr int kParts = 49;
constexpr int kFixedSize = 49;  // the header without its part list
}  // namespace shape_header

// A loaded shape: the fixed-up file bytes and where its parts lie.
struct ShapeData {
  // The header (file offset 2); every offset in it counts from here.
  const UByte* header = nullptr;
  // Bytes from the header to the end of the byte-code part (lengthWord - 2).
  size_t codeSize = 0;
  // The whole file, and its size (the model part follows the byte code).
  const UByte* file = nullptr;
  size_t fileSize = 0;
  bool Valid() const { return header != nullptr; }
};

// Header readers (little-endian, unaligned).
UWord ShapeWord(const UByte* header, int at);
// ShapeType: bits 5-6 of the kind byte (0-2 single shapes, 3 a group).
int GetShapeType(const UByte* header);
// The drawing stream's offset: drawStream when above 1, else partDrawStream.
UWord DrawStreamOffset(const UByte* header);

class ShapeTable {
 public:
  static constexpr int kSlots = 2047;
  static constexpr ShapeNum kEmptyShape = 513;  // what shape 0 stands for
  static constexpr ShapeNum kNeverDeferred = 259;
  static constexpr int kMaxDeferred = 255;

  ShapeTable();
  ~ShapeTable();
  ShapeTable(const ShapeTable&) = delete;
  ShapeTable& operator=(const ShapeTable&) = delete;

  // The file number of a shape (0 counts as 513); FIL_NULL for numbers of 2047 and above.
  static FileNum ShapeFile(ShapeNum shape);

  // The shape's data, loaded (and marked) on demand; an invalid ShapeData for a shape that
  // cannot be loaded (a number of 2047 or more, a missing or refused file).
  ShapeData Get(ShapeNum shape);
  // The world's header of the shape, parsed from its file once per load (shape_headers), loaded
  // on demand; null for a shape that cannot be loaded. The header stays valid after the shape
  // is unloaded (a reload that parses the same header answers the same object).
  const ShapeHeader* WorldHeader(ShapeNum shape);
  // 1 when it loaded the shape (refused files count: the slot then holds the refusal), 0 when
  // it was loaded already or the number is out of range.
  int LoadShape(ShapeNum shape);
  // When the shape's bit is set: releases its file block and clears the bit and the slot.
  void UnloadShape(ShapeNum shape);
  // UnloadShape of every marked number; ends the 3D session.
  void UnloadAll();
  // The file manager's reclaim: UnloadAll unless a 3D session runs.
  void UnloadAllForMemory();
  // ORs bits 0-2046 of a 2048-bit (256-byte) table into the loaded set; loads nothing.
  void MarkShapes(const UByte* bits);
  void Mark(ShapeNum shape);
  bool IsMarked(ShapeNum shape) const;
  // Marks the settings file's ADD_BIN shapes, then loads every marked shape, pass after pass,
  // until a pass loads none (a group's members are marked by its load, loaded by the next
  // pass). Starts the 3D session.
  void LoadMarkedShapes();
  bool IsLoaded(ShapeNum shape) const;
  // True when the loaded shape's lengthWord differs from its file's size; false for 259.
  bool IsDeferred(ShapeNum shape) const;
  // Header bytes 42 and 41 (0 for a shape without data).
  UByte CollisionType(ShapeNum shape);
  UByte CollisionSubType(ShapeNum shape);

  // The shapes whose file has a model part, in load order (at most 255; 259 never).
  int DeferredCount() const;
  ShapeNum Deferred(int i) const;

  bool SessionRunning() const { return sessionRunning_.load(); }
  int LoadedCount() const;
  // The passes the last LoadMarkedShapes made (its last one loaded nothing).
  int LastPassCount() const;
  // Nothing loaded or marked, no session (tests).
  void ResetForTests();

 private:
  struct Slot;
  // What a loaded shape answers without the lock: set once its load is complete, cleared when
  // it is unloaded. Each load's record lives as long as the table (a reader may hold it).
  struct Published {
    ShapeData data;
    const ShapeHeader* header = nullptr;
  };
  const Published* Lookup(ShapeNum shape) const {
    return published_[shape].load(std::memory_order_acquire);
  }
  void Publish(ShapeNum shape);
  void Unpublish(ShapeNum shape);
  void ReportRefusedFile(ShapeNum shape);
  // The loaded shape's texture and member requests; false (reported) when a number is out of
  // range.
  bool Requests(ShapeNum shape);
  mutable std::recursive_mutex lock_;
  std::unique_ptr<Slot[]> slots_;
  std::unique_ptr<std::atomic<const Published*>[]> published_;
  ULong loaded_[BitArrayWords(2048)] = {};
  ShapeNum deferred_[kMaxDeferred] = {};
  int deferredCount_ = 0;
  int lastPassCount_ = 0;
  std::atomic<bool> sessionRunning_{false};
};

// The program's table.
extern ShapeTable Shape_Table;

// The static forms the file manager and the host hooks take.
namespace shape_table {
// The load-time walk on a whole shape file (lengthWord, header, byte code, model part): checks
// the header and every instruction and rewrites the offsets in place. False, reported, when the
// file is refused (its bytes are then partly rewritten). Textures and members are requested by
// the table's load, not here.
bool FixUpShape(std::vector<UByte>& file, ShapeNum shape);
void UnloadAll();           // Shape_Table.UnloadAll
void UnloadAllForMemory();  // Shape_Table.UnloadAllForMemory (the file manager's hook)
void LoadMarkedShapes(const UByte* bits);  // MarkShapes, then LoadMarkedShapes
void ReloadShape(ULong shape);             // UnloadShape (AUTO_SHAPE_CHANGE)
}  // namespace shape_table
