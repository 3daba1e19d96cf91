#pragma once
// A data tree holding the builtin shapes' files, as the program reads them: the shape
// directories 0xAA-0xAD in ROOTS.DIR, their lists, and each builtin shape written by
// builtin_shape_files. UseBuiltinShapeTree sets the file manager up on it, so that the shape
// headers the 3D engine answers come from the files.

#include <memory>
#include <string>
#include <vector>

#include "core/file_man.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/shape_table.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "support/plenty_of_memory.h"
#include "support/temp_folder.h"

namespace testsupport {

// Writes ROOTS.DIR, DIR.DIR and the shape folders with every builtin shape into `folder`.
inline void WriteBuiltinShapes(const TempFolder& folder) {
  for (const builtin_shape_files::TreeFile& f : builtin_shape_files::BuiltinShapeTree()) {
    folder.Write(f.path, std::string(f.bytes.begin(), f.bytes.end()));
  }
}

// Makes `folder` the data, install and settings tree and sets the file manager up on it.
inline void UseShapeTreeIn(const TempFolder& folder) {
  const std::string root = folder.path() + "/";
  platform::os::SetDataRoot(root);
  platform::os::SetInstallRoot(root);
  SetSettingsFolder(root);
  TLX_Values.AutomaticPreload = false;
  platform::ui::Headless().SetEcho(false);
  File_Man.SetMemoryQuery(PlentyOfMemory);
  File_Man.setup();
}

// The process's tree of builtin shapes (written once), made the data tree and the file
// manager set up on it. For a folder's reset, after the libraries are back at start-up.
inline void UseBuiltinShapeTree() {
  static const std::unique_ptr<TempFolder> folder = [] {
    auto f = std::make_unique<TempFolder>("zv_shapes");
    WriteBuiltinShapes(*f);
    return f;
  }();
  UseShapeTreeIn(*folder);
}

}  // namespace testsupport
