#pragma once
// A data tree holding the builtin shapes' files, as the program reads them: the shape
// directories 0xAA-0xAD in ROOTS.DIR, their lists, and each builtin shape written by
// builtin_shape_files. UseBuiltinShapeTree sets the file manager up on it, so that the shape
// headers the 3D engine answers come from the files.

#include <cstdio>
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
  std::string roots;
  for (int dir = 0xAA; dir <= 0xAD; ++dir) {
    char line[32];
    std::snprintf(line, sizeof line, "%d 0 shape%02x\n", dir, dir);
    roots += line;
    std::string list = "DIR.DIR";
    for (int i = 1; i < 256; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, " S%03d.SHP", i);
      list += name;
    }
    char listName[32];
    std::snprintf(listName, sizeof listName, "shape%02x/DIR.DIR", dir);
    folder.Write(listName, list + "\n");
  }
  folder.Write("ROOTS.DIR", roots);
  folder.Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
  for (ShapeNum shape : builtin_shape_files::Numbers()) {
    const FileNum file = ShapeTable::ShapeFile(shape);
    const std::vector<UByte> bytes = builtin_shape_files::ShapeFile(shape);
    char rel[32];
    std::snprintf(rel, sizeof rel, "shape%02x/S%03d.SHP", file >> 8, file & 0xFF);
    folder.Write(rel, std::string(bytes.begin(), bytes.end()));
  }
}

// The process's tree of builtin shapes (written once), made the data tree and the file
// manager set up on it. For a folder's reset, after the libraries are back at start-up.
inline void UseBuiltinShapeTree() {
  static const std::unique_ptr<TempFolder> folder = [] {
    auto f = std::make_unique<TempFolder>("zv_shapes");
    WriteBuiltinShapes(*f);
    return f;
  }();
  const std::string root = folder->path() + "/";
  platform::os::SetDataRoot(root);
  platform::os::SetInstallRoot(root);
  SetSettingsFolder(root);
  TLX_Values.AutomaticPreload = false;
  platform::ui::Headless().SetEcho(false);
  File_Man.SetMemoryQuery(PlentyOfMemory);
  File_Man.setup();
}

}  // namespace testsupport
