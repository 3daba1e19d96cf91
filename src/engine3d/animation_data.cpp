#include "engine3d/animation_data.h"

#include <algorithm>
#include <cstring>

#include "core/math_lib.h"
#include "engine3d/builtin_shapes.h"
#include "world/aircraft_anim.h"

namespace {

// The head byte's count of launcher records (bits 0-2) and invisible bit.
constexpr UByte kRecordCountMask = 0x07;
constexpr UByte kInvisible = 0x40;
// A launcher record: 20 bytes from byte 1; +4 the launcher's index, +5 its type.
constexpr size_t kRecordSize = 20;
constexpr size_t kRecordIndex = 4;
constexpr size_t kRecordType = 5;
// Launcher types from here on are points, not weapons or trails.
constexpr UByte kFirstPointType = 0xd0;
// A man's block: running flag, sequence word, pose selector.
constexpr size_t kManRunning = 19;
constexpr size_t kManSequenceWord = 26;
constexpr UWord kManSequenceStart = 0xfe1f;
constexpr size_t kManPose = 24;
constexpr UWord kManPoseChance = 32700;
// The cockpit block's marker word.
constexpr size_t kCockpitMarker = 252;
constexpr ULong kCockpitMarkerValue = 492;

void PutWord(UByte* p, UWord value) {
  p[0] = static_cast<UByte>(value & 0xff);
  p[1] = static_cast<UByte>(value >> 8);
}

// The launcher records a block of the animation type has room for.
int RecordRoom(SWord animType) {
  switch (animType) {
    case 1:
      return 5;
    case 2:
    case 7:
    case 10:
    case 11:
    case 20:
      return 1;
    case 9:
    case 27:
      return 2;
    default:
      return 0;
  }
}

// One record per weapon or trail launcher of the shape, in the list's order, as far as the
// block has room; the count goes into the head byte.
void WriteLauncherRecords(UByte* block, const ShapeHeader& header) {
  const int room = RecordRoom(header.AnimType);
  int written = 0;
  for (size_t i = 0; i < header.launchers.size() && written < room; ++i) {
    const ShapeLauncher& l = header.launchers[i];
    if (l.LauncherType >= kFirstPointType) continue;
    UByte* record = block + 1 + kRecordSize * static_cast<size_t>(written);
    record[kRecordIndex] = static_cast<UByte>(i & 31);
    record[kRecordType] = l.LauncherType;
    ++written;
  }
  block[0] = static_cast<UByte>((block[0] & ~kRecordCountMask) | written);
}

void InitBlock(item& it, const ShapeHeader& header, UByte* block, SLong size) {
  block[0] = static_cast<UByte>(block[0] & ~kInvisible);
  const SWord type = size == aircraft_anim::AIRCRAFT_ANIM_SIZE ? SWord{1} : header.AnimType;
  switch (type) {
    case 4:
      block[kCockpitMarker] = static_cast<UByte>(kCockpitMarkerValue & 0xff);
      block[kCockpitMarker + 1] = static_cast<UByte>(kCockpitMarkerValue >> 8);
      break;
    case 12: {
      block[kManRunning] = 1;
      PutWord(block + kManSequenceWord, kManSequenceStart);
      UByte pose = 2;
      if (it.Status.size >= MOBILESIZE && Rnd() > kManPoseChance) {
        pose = static_cast<const MobileItem&>(it).Nationality() == 1 ? 0 : 1;
      }
      block[kManPose] = pose;
      break;
    }
    case 22:
      block[1] = 1;
      PutWord(block + 4, header.StoreShape());
      break;
    default:
      break;
  }
  if (RecordRoom(type) > 0) {
    if (type == header.AnimType) {
      WriteLauncherRecords(block, header);
    } else {
      // An aircraft whose shape the table lacks: the aircraft layout's launchers.
      WriteLauncherRecords(block, *builtin_shapes::GetShapeData(builtin_shapes::AIRCRAFT_SHAPE));
    }
  }
}

SLong BlockSizeFor(const item& it) {
  const SLong size = animation_data::ShapeAnimSize(it.shape);
  // Aircraft records are read through the aircraft layout by the movement code.
  if (it.Status.size == AIRSTRUCSIZE) return aircraft_anim::AIRCRAFT_ANIM_SIZE;
  return size;
}

}  // namespace

namespace animation_data {

SLong AnimTypeSize(SWord animType) {
  if (animType < 0) return -static_cast<SLong>(animType);
  switch (animType) {
    case 0:
    case 13:
    case 25:
    case 26:
      return 1;
    case 1:
      return 159;
    case 2:
      return 31;
    case 3:
      return 6;
    case 4:
      return 317;
    case 5:
      return 7;
    case 6:
    case 21:
      return 10;
    case 7:
    case 10:
    case 11:
      return 21;
    case 8:
      return 3;
    case 9:
    case 27:
      return 41;
    case 12:
      return 28;
    case 14:
    case 24:
      return 8;
    case 15:
      return 9;
    case 17:
      return 33;
    case 18:
      return 12;
    case 19:
      return 2;
    case 20:
      return 37;
    case 22:
      return 6;
    default:
      return 3;
  }
}

SLong ShapeAnimSize(ShapeNum shape) {
  return AnimTypeSize(builtin_shapes::GetShapeData(shape)->AnimType);
}

SLong AllocAnimData(item* it) {
  if (it == nullptr) return 0;
  const SLong size = BlockSizeFor(*it);
  it->Anim.Release();
  it->Anim = AnimDataPtr::Allocate(static_cast<size_t>(size));
  InitBlock(*it, *builtin_shapes::GetShapeData(it->shape), it->Anim.Data(), size);
  return size;
}

AnimDataPtr CopyAnimData(const UByte* source, SLong sourceSize, ShapeNum shape) {
  const SLong size = ShapeAnimSize(shape);
  AnimDataPtr block = AnimDataPtr::Allocate(static_cast<size_t>(size));
  if (source != nullptr && sourceSize > 0) {
    std::memcpy(block.Data(), source, static_cast<size_t>(std::min(size, sourceSize)));
  }
  return block;
}

bool ChangeItemShape(item* it, ShapeNum shape) {
  if (it == nullptr) return false;
  if (ShapeAnimSize(it->shape) != ShapeAnimSize(shape)) return false;
  it->shape = shape;
  const SLong size = BlockSizeFor(*it);
  if (it->Anim.IsNull()) {
    it->Anim = AnimDataPtr::Allocate(static_cast<size_t>(size));
  } else {
    std::memset(it->Anim.Data(), 0, static_cast<size_t>(size));
  }
  InitBlock(*it, *builtin_shapes::GetShapeData(shape), it->Anim.Data(), size);
  return true;
}

}  // namespace animation_data
