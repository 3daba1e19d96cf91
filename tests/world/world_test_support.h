#pragma once
// Shared by the world record tests: a temporary folder that receives the error files and the
// world's dump file.

#include <gtest/gtest.h>

#include <string>

#include "platform/os/install_root.h"
#include "support/temp_folder.h"
#include "world/world_sectors.h"

class WorldTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::os::SetInstallRoot(dir_);
    SetWorldBugFolder(dir_);
  }

  std::string Path(const std::string& name) const { return folder_.File(name); }
  std::string ReadText(const std::string& name) const { return folder_.Read(name); }

  testsupport::TempFolder folder_{"zv_world_test"};
  const std::string dir_ = folder_.path();
};
