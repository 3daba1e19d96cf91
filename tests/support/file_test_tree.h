#pragma once
// A small data tree in a temporary folder for the file manager's tests: both roots and the
// settings folder point at it, and the file manager reads a host-independent memory figure.
// The folder's environment has put every singleton back to its start-up state.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/error_reporter.h"
#include "core/file_man.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "support/plenty_of_memory.h"
#include "support/reset_environment.h"
#include "support/temp_folder.h"

class FileTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::TempFolder>("zv_files");
    root_ = folder_->path() + "/";
    platform::os::SetDataRoot(root_);
    platform::os::SetInstallRoot(root_);
    SetSettingsFolder(root_);
    TLX_Values.AutomaticPreload = false;
    platform::ui::Headless().SetEcho(false);
    platform::ui::Headless().SetAnswer(platform::ui::MessageResult::kCancel);
    File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
  }

  void TearDown() override { folder_.reset(); }

  // A new tree in a new folder, with every singleton as at start-up: for tables of cases that
  // each need a fresh start.
  void StartAgain() {
    TearDown();
    testsupport::ResetLinkedState();
    SetUp();
  }

  // Writes a file under the tree's root (a relative Linux path), making its folders.
  void Write(const std::string& rel, const std::string& bytes) { folder_->Write(rel, bytes); }

  // A binary DIR.DIR of 16-byte slots.
  static std::string BinaryList(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names) {
      std::string slot = n.substr(0, 16);
      slot.resize(16, '\0');
      out += slot;
    }
    return out;
  }

  // The tree most tests use: base directory 5 "maps" with subdirectory 6 "tiles", base 7 the
  // current directory, 8 the same as 5. Folder and file names on disk differ in case from the
  // names in the lists.
  void WriteStandardTree() {
    Write("ROOTS.DIR", "5 maps\r\n6 5 tiles\n7 7 .\n8 5 .\n");
    Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
    Write("Maps/dir.dir", "DIR.DIR\nM1.TXT\n");
    Write("Maps/m1.txt", "in maps");
    Write("Maps/Tiles/DIR.DIR", "DIR.DIR ROOTS.DIR A.BIN B.BIN\n");
    Write("Maps/Tiles/A.bin", "tile a");
    Write("Maps/Tiles/b.BIN", std::string(10000, 'b'));
  }

  std::string Root() const { return root_; }

  std::string Read(const std::string& rel) const { return folder_->Read(rel); }

  std::unique_ptr<testsupport::TempFolder> folder_;
  std::string root_;  // the folder, ending in '/'
};
