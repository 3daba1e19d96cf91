// Object-add files ("ObjectAdds\*.txt") as found: read into the grid, once as they stand and
// once as a group anchored near the grid's far corner; every object written back, and the text
// written must read back to the same text. Nothing may lie outside the grid.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine3d/object_adds.h"
#include "fuzz_support.h"

namespace {

// Every object's line in grid order.
std::string WrittenText() {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&buffer, &size);
  if (f == nullptr) std::abort();
  ObjectAdd* before = nullptr;
  ObjectAdd* first = nullptr;
  ObjectAddNeighbours(nullptr, before, first);
  int count = 0;
  for (ObjectAdd* o = first; o != nullptr;) {
    if (o->x >= (64u << 20) || o->z >= (64u << 20) || ObjectAddsAt(o->x, o->z) == nullptr) {
      __builtin_trap();
    }
    o->Write(f);
    ++count;
    ObjectAdd* prev = nullptr;
    ObjectAdd* next = nullptr;
    ObjectAddNeighbours(o, prev, next);
    if (next == first) break;
    o = next;
  }
  std::fclose(f);
  std::string text(buffer, size);
  std::free(buffer);
  if (count != object_adds::CountObjectAdds()) __builtin_trap();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  object_adds::ResetForTests();
  const std::string path = fuzz::WriteTemp("ObjectAdds/input.txt", data, size);
  ReadObjectAddFile(path, 0, false, nullptr);
  const std::string first = WrittenText();

  object_adds::ResetForTests();
  const std::string again = fuzz::WriteTemp("ObjectAdds/written.txt", first.data(), first.size());
  ReadObjectAddFile(again, 0, false, nullptr);
  // Lines are read up to kLineLength characters: a longer written line (a long comment behind
  // a heading that prints wider than it was written) comes back cut.
  bool fits = true;
  for (size_t start = 0; start < first.size();) {
    const size_t end = first.find('\n', start);
    if (end - start > static_cast<size_t>(object_adds::kLineLength)) fits = false;
    start = end + 1;
  }
  if (fits && WrittenText() != first) __builtin_trap();

  // A group placed near the far corner: the offsets may carry objects off the grid.
  object_adds::ResetForTests();
  const ULong anchor[2] = {(64u << 20) - 1000, 5};
  ReadObjectAddFile(path, object_adds::ORIGIN_NEW, true, anchor);
  WrittenText();
  object_adds::ResetForTests();
  fuzz::ReportIfVerbose();
  return 0;
}
