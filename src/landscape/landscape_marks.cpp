// The landscape's ground marks: the 48 slots of the world's mark table (Ground_Marks, which the
// transient walk ages), filled by the movement code, written to and read from a replay's mark
// record, and drawn as scorch shapes while the marks detail is on.

#include <algorithm>
#include <array>

#include "engine3d/draw3d.h"
#include "landscape/landscape.h"
#include "world/aircraft_helpers.h"
#include "world/ground_marks.h"

namespace landscape_marks {
namespace {

// A saved record carries no intensity, so LoadMarks gives each restored mark this one.
constexpr SLong kRecordIntensity = 0x4000;
// Five 4-byte values: slot, age, X, Y and Z. SaveMarks and LoadMarks both rely on this layout.
constexpr size_t kRecordBytes = 20;

// The draw records of the marks: kept, so that their blocks outlive the frame that drew them.
std::array<MovingItem, LandScape::kMarkSlots> markItems;

// Writes the low byte first whatever the host's byte order, so 0x01020304 is stored as 04 03 02
// 01. The unsigned copy keeps the bit pattern of negative coordinates.
void PutLong(UByte* p, SLong v) {
  const auto u = static_cast<ULong>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<UByte>(u >> (8 * i));
}

// Inverse of PutLong: it starts at the last byte, so each shift moves the higher bytes up.
SLong GetLong(const UByte* p) {
  ULong u = 0;
  for (int i = 3; i >= 0; --i) u = (u << 8) | p[i];
  return static_cast<SLong>(u);
}

struct MarkRecord {
  SLong slot = 0;
  SLong age = 0;
  Coords3D point;
};

}  // namespace
}  // namespace landscape_marks

// The intensity goes in and out: the caller's value is replaced by what the mark table returns.
void LandScape::AddMarkPoint(const Coords3D& point, SLong& intensity) {
  intensity = Ground_Marks.AddMarkPoint(point, intensity, FrameTime());
}

// Counting and writing use the same test, so the count in the head always matches the records that
// follow. Each record names its slot, because skipped slots leave gaps; with nothing to save the
// output is four zero bytes.
bool LandScape::SaveMarks(MarkStream& file) {
  SLong count = 0;
  for (int i = 0; i < kMarkSlots; ++i) {
    const GroundMark& m = Ground_Marks.At(i);
    if (m.intensity >= 0 && m.kept != 0) ++count;
  }
  UByte head[4];
  landscape_marks::PutLong(head, count);
  if (!file.Write(head, sizeof head)) return false;
  for (int i = 0; i < kMarkSlots; ++i) {
    const GroundMark& m = Ground_Marks.At(i);
    if (m.intensity < 0 || m.kept == 0) continue;
    UByte record[landscape_marks::kRecordBytes];
    landscape_marks::PutLong(record, i);
    landscape_marks::PutLong(record + 4, m.age);
    landscape_marks::PutLong(record + 8, m.point.X);
    landscape_marks::PutLong(record + 12, m.point.Y);
    landscape_marks::PutLong(record + 16, m.point.Z);
    if (!file.Write(record, sizeof record)) return false;
  }
  return true;
}

// All records are read and checked before the first one is restored, so a short or damaged record
// returns false with the mark table unchanged.
bool LandScape::LoadMarks(MarkStream& file, bool skip) {
  UByte head[4];
  if (!file.Read(head, sizeof head)) return false;
  const SLong count = landscape_marks::GetLong(head);
  // The file names slots of a 48-entry table: anything else is a damaged record.
  if (count < 0 || count > kMarkSlots) return false;
  std::array<landscape_marks::MarkRecord, kMarkSlots> records{};
  for (SLong i = 0; i < count; ++i) {
    UByte raw[landscape_marks::kRecordBytes];
    if (!file.Read(raw, sizeof raw)) return false;
    landscape_marks::MarkRecord& r = records[static_cast<size_t>(i)];
    r.slot = landscape_marks::GetLong(raw);
    if (r.slot < 0 || r.slot >= kMarkSlots) return false;
    r.age = landscape_marks::GetLong(raw + 4);
    r.point = Coords3D{landscape_marks::GetLong(raw + 8), landscape_marks::GetLong(raw + 12),
                       landscape_marks::GetLong(raw + 16)};
  }
  // Skipping still consumes the whole mark record, which leaves the stream at whatever follows it.
  if (skip) return true;
  for (SLong i = 0; i < count; ++i) {
    const landscape_marks::MarkRecord& r = records[static_cast<size_t>(i)];
    Ground_Marks.Restore(static_cast<int>(r.slot), r.point, r.age,
                         landscape_marks::kRecordIntensity);
  }
  return true;
}

void LandScape::ClearMarks() {
  Ground_Marks.Clear();
}

void LandScape::DrawMarks() {
  if ((Land_Scape.detailFlags_ & kMarksDetailBit) == 0) return;
  for (int i = 0; i < kMarkSlots; ++i) {
    const GroundMark& m = Ground_Marks.At(i);
    // A negative intensity means an empty slot.
    if (m.intensity < 0) continue;
    MovingItem& record = landscape_marks::markItems[static_cast<size_t>(i)];
    record.shape = kMarkShape;
    record.World = m.point;
    record.hdg = ANGLES_0Deg;
    record.pitch = ANGLES_0Deg;
    Draw_3d.AttachItemDrawData(&record, ThreeDObject::KIND_ROTATED, nullptr);
  }
}

// Runs from ResetFrameSteps, and releases what the records kept from earlier drawing.
void LandScape::ResetMarkRecords() {
  for (MovingItem& record : landscape_marks::markItems) {
    record.ReleaseAnim();
    record.World = Coords3D{};
  }
}

bool LandScape::MarkBuffer::Write(const void* data, size_t size) {
  const auto* p = static_cast<const UByte*>(data);
  bytes.insert(bytes.end(), p, p + size);
  return true;
}

bool LandScape::MarkBuffer::Read(void* data, size_t size) {
  // The size is compared first so that the unsigned subtraction cannot wrap. With 24 bytes and the
  // cursor at 4, a read of 20 just fits; a refused read leaves the cursor where it was.
  if (size > bytes.size() || cursor > bytes.size() - size) return false;
  std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(cursor),
            bytes.begin() + static_cast<std::ptrdiff_t>(cursor + size), static_cast<UByte*>(data));
  cursor += size;
  return true;
}
