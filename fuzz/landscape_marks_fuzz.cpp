// A replay's ground-mark record (LandScape::LoadMarks): a record that is taken names at most 48
// marks in slots 0-47 and leaves exactly those marks, each kept at full intensity; written again
// and read back it gives the same marks. A refused record changes nothing, and a skipped read
// never touches the table.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "landscape/landscape.h"
#include "world/ground_marks.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Snapshot {
  std::vector<SLong> words;
};

Snapshot Take() {
  Snapshot s;
  for (int i = 0; i < GroundMarkTable::SLOTS; ++i) {
    const GroundMark& m = Ground_Marks.At(i);
    for (SLong w : {m.intensity, m.age, SLong{m.kept}, m.point.X, m.point.Y, m.point.Z})
      s.words.push_back(w);
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Ground_Marks.Clear();
  // A mark already there that the record may or may not replace.
  Ground_Marks.Restore(5, Coords3D{100, 200, 300}, 7, 0x4000);
  const Snapshot before = Take();

  LandScape::MarkBuffer skipped;
  skipped.bytes.assign(data, data + size);
  const bool readable = LandScape::LoadMarks(skipped, true);
  Check(Take().words == before.words);
  Check(skipped.cursor <= size);

  LandScape::MarkBuffer file;
  file.bytes.assign(data, data + size);
  const bool taken = LandScape::LoadMarks(file, false);
  Check(taken == readable);
  if (!taken) {
    Check(Take().words == before.words);
    return 0;
  }
  Check(file.cursor == skipped.cursor);
  const SLong count = static_cast<SLong>(data[0] | data[1] << 8 | data[2] << 16 |
                                         static_cast<ULong>(data[3]) << 24);
  Check(count >= 0 && count <= GroundMarkTable::SLOTS);
  Check(file.cursor == 4 + 20 * static_cast<size_t>(count));
  int kept = 0;
  for (int i = 0; i < GroundMarkTable::SLOTS; ++i) {
    const GroundMark& m = Ground_Marks.At(i);
    if (m.intensity < 0) continue;
    Check(m.intensity == 0x4000 && m.kept == 1);
    ++kept;
  }
  Check(kept >= 1 && kept <= GroundMarkTable::SLOTS);

  // Written and read back: the same table.
  const Snapshot loaded = Take();
  LandScape::MarkBuffer again;
  Check(LandScape::SaveMarks(again));
  Check(again.bytes.size() == 4 + 20 * static_cast<size_t>(kept));
  Ground_Marks.Clear();
  Check(LandScape::LoadMarks(again, false));
  Check(Take().words == loaded.words);
  return 0;
}
