#pragma once
// A bench's device over the sample tree: the environment of a headless software device (two
// raster threads), the sample tree written into the folder, the 640 x 480 device opened and its
// library taken (the caller releases it), and the tree made the data and install root.

#include <cstdlib>
#include <string>

#include "core/file_man.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "sample_tree.h"
#include "render/image_map_table.h"
#include "screenshot.h"
#include "support/plenty_of_memory.h"

class CLib3D;

namespace benchsupport {

// writeTree false: the folder already holds the tree (written by an earlier session).
inline CLib3D* OpenSampleDevice(const std::string& folder, simtool::ScreenshotDevice& device,
                                std::string& error, bool writeTree = true) {
  setenv("LP_NUM_THREADS", "2", 0);
  setenv("EGL_PLATFORM", "surfaceless", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (writeTree) {
    const mkdata::TreeResult tree = mkdata::WriteSampleTree(folder);
    if (!tree.ok) {
      error = "the sample tree could not be written: " + tree.error;
      return nullptr;
    }
  }
  if (!device.Open(error)) return nullptr;
  platform::os::SetDataRoot(folder + "/");
  platform::os::SetInstallRoot(folder + "/");
  return device.TakeLib();
}

// The same, with the file manager set up on the tree and the image directories loaded (the
// caller unloads the image maps).
inline CLib3D* OpenSampleDeviceWithImages(const std::string& folder,
                                          simtool::ScreenshotDevice& device, std::string& error) {
  CLib3D* lib = OpenSampleDevice(folder, device, error);
  if (lib == nullptr) return nullptr;
  File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
  File_Man.setup();
  Image_Map_Table.LoadDirectories();
  return lib;
}

}  // namespace benchsupport
