#include "sample_object_adds.h"

#include <cstdio>
#include <cstdlib>

#include "engine3d/object_adds.h"
#include "sample_character.h"
#include "sample_missions.h"

namespace mkdata {

std::string SampleObjectAddsText() {
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* f = open_memstream(&buffer, &size);
  if (f == nullptr) return std::string();
  std::fputs("# Northfold: the huts beside the runway\n", f);
  for (int i = 0; i < kSampleHutCount; ++i) {
    // 100 m apart along the runway, turned to face it; not placed in the grid, only written.
    const ObjectAdd hut(static_cast<ULong>(kRafAirfieldX + kSampleHutsEast),
                        static_cast<ULong>(kRafAirfieldZ - 20000 + i * 10000), 270.0f,
                        kSampleHutShape, i == 0 ? " nearest the runway start" : nullptr,
                        object_adds::ORIGIN_NEW, false);
    hut.Write(f);
  }
  // The sample character stands in front of the first hut.
  const CharAnimObjectAdd character(static_cast<ULong>(kRafAirfieldX + kSampleCharacterEast),
                                    static_cast<ULong>(kRafAirfieldZ - 20000), 0, 270.0f,
                                    kSampleCharacterName, " the sample character",
                                    object_adds::ORIGIN_NEW, false);
  character.Write(f);
  std::fclose(f);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

}  // namespace mkdata
