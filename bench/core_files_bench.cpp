// The file cache's hot paths: a load served from the cache and the naming of a file in the
// directory whose path the manager already holds.

#include <benchmark/benchmark.h>

#include <string>

#include "core/file_man.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "support/temp_folder.h"

namespace {

class Tree {
 public:
  Tree() : dir_("zv_bench"), root_(dir_.path() + "/") {
    Write("ROOTS.DIR", "5 data\n");
    Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
    Write("data/DIR.DIR", "DIR.DIR A.BIN B.BIN\n");
    Write("data/A.BIN", std::string(65536, 'a'));
    Write("data/B.BIN", std::string(100, 'b'));
    platform::os::SetDataRoot(root_);
    platform::os::SetInstallRoot(root_);
    File_Man.ResetForTests();
    File_Man.setup();
  }
  ~Tree() { File_Man.ResetForTests(); }

 private:
  void Write(const std::string& rel, const std::string& bytes) { dir_.Write(rel, bytes); }
  testsupport::TempFolder dir_;
  std::string root_;
};

void BM_CachedBlockLoad(benchmark::State& state) {
  Tree tree;
  { fileblock warm(0x0501); }
  for (auto _ : state) {
    fileblock b(0x0501);
    benchmark::DoNotOptimize(b.getdata());
  }
}
BENCHMARK(BM_CachedBlockLoad);

void BM_NameFileInSameDirectory(benchmark::State& state) {
  Tree tree;
  File_Man.namenumberedfile(0x0501);
  FileNum n = 0x0501;
  for (auto _ : state) {
    benchmark::DoNotOptimize(File_Man.namenumberedfile(n));
    n = n == 0x0501 ? 0x0502 : 0x0501;
  }
}
BENCHMARK(BM_NameFileInSameDirectory);

}  // namespace
