// "SubViews.txt" as found in the data folder, read by the start-up reader: at most 19 records,
// every one a scene or a model sub-view with a mask of the eight show bits; the same bytes read
// from memory give the same table.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "frame/sub_views.h"
#include "fuzz_support.h"

namespace {

bool SameTables(const sub_views::SubViewTable& a, const sub_views::SubViewTable& b) {
  if (a.count != b.count) return false;
  for (int i = 0; i < a.count; ++i) {
    const sub_views::SubViewRecord& x = a.records[i];
    const sub_views::SubViewRecord& y = b.records[i];
    // Byte-wise: a NaN read from the file equals itself here.
    if (x.scene != y.scene || x.viewKind != y.viewKind || x.axis != y.axis ||
        x.showMask != y.showMask) {
      return false;
    }
    const float xs[5] = {x.x, x.y, x.w, x.h, x.angle};
    const float ys[5] = {y.x, y.y, y.w, y.h, y.angle};
    if (std::memcmp(xs, ys, sizeof xs) != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::WriteTemp("SubViews.txt", data, size);
  platform::os::SetDataRoot(fuzz::TempDir());
  LoadSubViews();
  const sub_views::SubViewTable& table = sub_views::SubViews();
  if (table.count < 0 || table.count > sub_views::kMaxSubViews) __builtin_trap();
  for (int i = 0; i < table.count; ++i) {
    const sub_views::SubViewRecord& r = table.records[i];
    if (r.scene > 1 || (r.showMask & ~0xFF) != 0) __builtin_trap();
    if (r.scene == 1 && (r.viewKind < 0 || r.viewKind > 1)) __builtin_trap();
  }

  sub_views::SubViewTable fromMemory;
  if (size > 0) {
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
    if (file == nullptr) return 0;
    sub_views::ReadSubViews(file, fromMemory);
    std::fclose(file);
  }
  if (!SameTables(table, fromMemory)) __builtin_trap();
  return 0;
}
