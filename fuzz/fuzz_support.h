#pragma once
// Shared by the fuzz targets: one temporary folder per process, which receives every file a
// target writes (the input under test, error logs, settings output), and the reset of the
// globals the readers touch, so that no input depends on the ones before it.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/debug_phrases.h"
#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "core/tlx_var.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "support/plenty_of_memory.h"

namespace fuzz {

// The process's temporary folder, ending in '/'; made on first use in $TMPDIR (else /tmp),
// removed at exit. Point TMPDIR at memory (/dev/shm) for fast runs: every input writes files.
// (The corpus driver runs each target with TMPDIR at a folder of its own, which it removes
// even when an input crashes.)
inline const std::string& TempDir() {
  // Never destroyed, so that the removal at exit can still read it.
  static const std::string* const dir = [] {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    if (base.back() != '/') base += '/';
    std::string pattern = base + "zv_fuzz_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror(pattern.c_str());
      std::abort();
    }
    auto* d = new std::string(pattern + "/");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(TempDir(), ec);
    });
    return d;
  }();
  return *dir;
}

// The full path of a file under the temporary folder that is about to be written, with any
// old file of that name removed: writing a new file is cheap everywhere, while cutting an old
// one short waits for the disk where freed blocks are discarded at once.
inline std::string FreshTemp(const std::string& rel) {
  const std::string path = TempDir() + rel;
  std::remove(path.c_str());
  return path;
}

// Writes bytes to a new file under the temporary folder (a relative Linux path, folders made);
// returns the full path.
inline std::string WriteTemp(const std::string& rel, const void* data, size_t size) {
  const std::filesystem::path p = FreshTemp(rel);
  std::FILE* f = std::fopen(p.c_str(), "wb");
  if (f == nullptr) {
    // Its folder is made only when missing: most files go where files went before.
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    f = std::fopen(p.c_str(), "wb");
  }
  if (f == nullptr) {
    std::perror(p.c_str());
    std::abort();
  }
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return p.string();
}

// Empties the temporary folder, keeping the folder itself.
inline void ClearTemp() {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(TempDir(), ec)) {
    std::filesystem::remove_all(e.path(), ec);
  }
}

// Whether the listings of folders that the path layer keeps are dropped. A target that writes
// its tree once and then writes only files of names already there keeps them (the names in
// each folder stay the same); one whose inputs make files of other names must drop them, as a
// folder changed twice within the file system's clock tick looks unchanged.
enum class FolderListings { kForget, kKeep };

// Whether the table of registered settings objects is rebuilt. Every value goes back to its
// start either way; the table itself (some 300 objects, each a key and a default) never changes
// once registered, and a target that reads settings for every input keeps it rather than
// register it all again.
enum class SettingsTable { kRebuild, kKeep };

// The settings back to the start of the program: nothing read, every value at its start.
inline void ResetSettings(SettingsTable table) {
  settings_file::ResetForTests();
  if (table == SettingsTable::kRebuild) {
    tlx_values::ResetForTests();
  } else {
    // What tlx_values::ResetForTests does besides dropping the table: a main file read next
    // sets every registered value to its default before it reads a line.
    TLX_Values = TLXValues{};
    NearClipNonCockpit = 200.0f;
    SetTLXFileVersion(3);
  }
}

// The error reporter, message boxes, debug phrases and every root folder back to their start
// state, all roots pointing at the temporary folder.
inline void ResetCommonState(FolderListings listings = FolderListings::kForget,
                             SettingsTable table = SettingsTable::kRebuild) {
  platform::os::SetInstallRoot(TempDir());
  platform::os::SetDataRoot(TempDir());
  if (listings == FolderListings::kForget) platform::os::ForgetFolderCache();
  ResetSettings(table);
  SetSettingsFolder(TempDir());
  debug_phrases::ResetForTests();
  _Error.ResetForTests();
  platform::ui::message_box::ResetForTests();
  platform::ui::Headless().SetEcho(false);
  platform::ui::Headless().SetAnswer(platform::ui::MessageResult::kCancel);
}

// Once per run: the common state reset, a data tree written by `write` into the temporary folder,
// and the file manager set up on it (no automatic preload, memory never short).
inline void ReadyFileTree(void (*write)()) {
  static const bool ready = [write] {
    ResetCommonState();
    write();
    TLX_Values.AutomaticPreload = false;
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
    File_Man.setup();
    return true;
  }();
  (void)ready;
}

// With ZV_FUZZ_VERBOSE set, prints what the reader reported for the input (replaying one input
// by hand to see why it was refused).
inline void ReportIfVerbose() {
  static const bool verbose = std::getenv("ZV_FUZZ_VERBOSE") != nullptr;
  if (verbose) std::fprintf(stderr, "%s\n", _Error.CollectedText().c_str());
}

}  // namespace fuzz
