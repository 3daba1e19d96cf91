// zarvenhold-mkdata <folder>: writes the sample data tree into folder.

#include <cstdio>
#include <cstring>

#include "sample_tree.h"

int main(int argc, char** argv) {
  // The argument count is tested first, so argv[1] is read only when it exists.
  if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "Usage: %s <folder>\n"
                 "  Writes the sample data tree into <folder> (created when missing).\n",
                 argv[0]);
    // Exit status 0 means help was requested, 2 a wrong command line; a failed write returns 1
    // below, so scripts can tell them apart.
    return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
  }
  const mkdata::TreeResult result = mkdata::WriteSampleTree(argv[1]);
  if (!result.ok) {
    std::fprintf(stderr, "zarvenhold-mkdata: %s\n", result.error.c_str());
    return 1;
  }
  std::printf("zarvenhold-mkdata: wrote %zu files into %s\n", result.written.size(), argv[1]);
  return 0;
}
