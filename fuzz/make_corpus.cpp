// Writes the corpus files that come from the program's own writers into the corpus folder
// given (fuzz/corpus): binary formats and the long generated texts. The small hand-written
// texts and edge cases live in the corpus beside them.

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/dir_table.h"
#include "core/error_reporter.h"
#include "core/scrambled_text.h"
#include "core/settings_file.h"
#include "platform/crash/crash_dump.h"
#include "platform/os/install_root.h"
#include "world/map_grid.h"
#include "world/plane_type_flags.h"
#include "world/vehicle_manager.h"

namespace {

std::string g_out;

void Save(const std::string& rel, const std::vector<UByte>& bytes) {
  const std::filesystem::path p = g_out + "/" + rel;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

void SaveText(const std::string& rel, const std::string& text) {
  Save(rel, std::vector<UByte>(text.begin(), text.end()));
}

std::vector<UByte> Head(const std::vector<UByte>& bytes, size_t n) {
  return std::vector<UByte>(bytes.begin(), bytes.begin() + std::min(n, bytes.size()));
}

void Grids() {
  Grid_Bit bits;
  for (int i = 0; i < GRID_CELLS; i += 5) bits.Set(i, (i * 3) % GRID_CELLS, true);
  Save("map_grid/bit_compressed.grd", bits.CompressedImage());
  Save("map_grid/bit_image.grd", bits.Image());
  Grid_Byte bytes;
  for (int i = 0; i < 64; ++i) bytes.Set(i, i + 100, static_cast<UByte>(i + 1));
  Save("map_grid/byte_compressed.grd", bytes.CompressedImage());
  Grid_Word words;
  words.Set(10, 10, 0x1234);
  words.Set(639, 639, 0xFFFF);
  Save("map_grid/word_compressed.grd", words.CompressedImage());
  Grid_Long longs;
  longs.Set(320, 320, 0x89ABCDEF);
  longs.SetByteFine(3, 5, 7);
  const std::vector<UByte> image = longs.CompressedImage();
  Save("map_grid/long_compressed.grd", image);
  Save("map_grid/truncated_table.grd", Head(image, 40));
  Save("map_grid/kind_only.grd", Head(image, 4));
  Save("map_grid/empty.grd", {});
  Save("map_grid/unknown_kind.grd", {9, 0, 0, 0, 0, 0, 0, 0});
}

void CrashDumps() {
  platform::crash::FaultInfo fault;
  fault.signal = 11;
  fault.signalCode = 1;
  fault.address = 0x10;
  fault.pc = 0x401000;
  fault.sp = 0;  // no stack words: the file stays small
  fault.threadId = 1234;
  fault.registerCount = 2;
  fault.registers[0] = {"rax", 1};
  fault.registers[1] = {"rip", 0x401000};
  const std::string path = g_out + "/crash_dump/dumplog.dmp";
  std::filesystem::create_directories(g_out + "/crash_dump");
  if (platform::crash::WriteMiniDump(1, path.c_str(), 1234, &fault) != 0) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<UByte> dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The module list names this machine's libraries; two modules are enough for the corpus.
  platform::crash::CrashDump parsed;
  if (platform::crash::ReadCrashDump(dump, parsed)) {
    std::printf("dump: %zu registers, %zu modules, %zu bytes\n", parsed.registers.size(),
                parsed.modules.size(), dump.size());
  }
  Save("crash_dump/truncated_header.dmp", Head(dump, 20));
  Save("crash_dump/empty.dmp", {});
}

void DirTables() {
  Save("dir_list/binary.dir",
       MakeBinaryDirList({"DIR.DIR", "ROOTS.DIR", "A.BIN", "LONGNAMEXX.TXT"}));
  std::vector<std::string> many;
  for (int i = 0; i < 40; ++i) many.push_back("F" + std::to_string(i) + ".DAT");
  Save("dir_list/binary_many.dir", MakeBinaryDirList(many));
  SaveText("roots_dir/written.dir",
           MakeRootsLine(5, -1, "maps") + MakeRootsLine(6, 5, "tiles") + MakeRootsLine(7, 7, ".") +
               MakeRootsLine(9, -1, "Data Files") + MakeRootsLine(10, 9, "."));
}

void Scrambled(const std::string& tmp) {
  const std::string plain = tmp + "/particlesystem.ini";
  std::ofstream(plain) << "[smoke]\nemitter[0] = 1.5, 2, smoke, ca\r\nlife = 30\n"
                          "colour = 0.2 0.2 0.2\tflags = abc\n";
  if (ScrambleTextFile(plain.c_str(), (g_out + "/scrambled_text/OMQTRQ.bin").c_str()) != 1) {
    std::fprintf(stderr, "cannot scramble\n");
  }
}

void Settings(const std::string& tmp) {
  SetSettingsFolder(tmp);
  ResetSettingsFileState();
  SetSettingsFolder(tmp);
  WriteTLXValues((g_out + "/settings_file/defaults_tlx.txt").c_str());
}

void TypeFiles(const std::string& tmp) {
  Vehicle_Manager.Clear();
  Vehicle_Manager.BuildDefaultVehicleTypes(tmp);
  for (SLong i : {SLong(0), SLong(PT_FIRST_GROUND), SLong(PT_REFERENCE_COUNT - 1)}) {
    VehicleInit* type = Vehicle_Manager.GetType(i);
    if (type == nullptr) continue;
    WriteVehicleTypeFile(g_out + "/vehicle_type/" + type->Name() + ".acd", *type);
  }
  Vehicle_Manager.Clear();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  g_out = argv[1];
  char pattern[] = "/tmp/zv_corpus_XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string tmp = pattern;
  platform::os::SetInstallRoot(tmp + "/");
  Grids();
  CrashDumps();
  DirTables();
  Scrambled(tmp);
  Settings(tmp);
  TypeFiles(tmp);
  std::filesystem::remove_all(tmp);
  if (_Error.WarningFlag() || _Error.FatalFlag()) {
    std::fprintf(stderr, "%s\n", _Error.CollectedText().c_str());
    return 1;
  }
  return 0;
}
