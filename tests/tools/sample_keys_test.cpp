// The sample tree's key maps: "default.txt" reads and writes back byte for byte, and
// "keyb3d.bin" is the binding engine's binary map of those bindings, which a flight loads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "input/command_mapping.h"
#include "input/key_map_records.h"
#include "input/key_state.h"
#include "platform/os/paths.h"
#include "sample_keys.h"
#include "sample_tree.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// ZV_SAMPLE_DATA wins when it is set and not empty. Otherwise the tree goes into a static
// temporary folder that lasts as long as the process, and the check for the binary map lets the
// second caller reuse what the first one wrote.
fs::path KeysTree() {
  if (const char* given = std::getenv("ZV_SAMPLE_DATA"); given != nullptr && *given != 0) {
    return given;
  }
  static const testsupport::TempFolder folder("zv_sample_keys");
  const fs::path own = fs::path(folder.path()) / "data";
  if (!fs::exists(own / mkdata::kKeyb3dFile)) mkdata::WriteSampleTree(own.string());
  return own;
}

TEST(SampleKeysTest, DefaultTextReadsAndWritesBackTheSame) {
  const fs::path root = KeysTree();
  const std::string text = testsupport::ReadFile(root / mkdata::kDefaultKeysFile);
  ASSERT_FALSE(text.empty());
  Command_Mapping map;
  ASSERT_TRUE(map.LoadKeyFile((root / mkdata::kDefaultKeysFile).string()));
  EXPECT_EQ(map.BindingText("SHOOT"), "Space");
  EXPECT_EQ(map.KeyFileText(), text);
  // The binary map is built from the same object that just read the text, so this ties the two
  // sample files to one set of bindings.
  EXPECT_EQ(map.Keyb3dBytes(key_map_records::FixedModifierRecords(),
                            key_map_records::FixedSuffixRecords()),
            testsupport::ReadFile(root / mkdata::kKeyb3dFile));
}

TEST(SampleKeysTest, AFlightLoadsTheBinaryMap) {
  // LoadKeyb3d gets no path, so the data root has to point at the tree first.
  platform::os::SetDataRoot(KeysTree().string());
  key_state::ResetForTests();
  LoadKeyb3d(0x7501);
  // With no modifier held, key 57 carries the bit of SHOOT, the command the text map puts on
  // Space.
  EXPECT_EQ(Key_Tests.TableEntry(57, MODSTATE_NONE), KeyBit(SHOOT));
  EXPECT_EQ(Key_Tests.TableEntry(29, MODSTATE_NONE), 2 * MODSTATE_CTRL);
  Set3dInputFlag(true);
  Key_Tests.KeyDown(57);
  EXPECT_TRUE(Key_Tests.KeyPressed(KeyBit(SHOOT)));
  Key_Tests.KeyUp(57);
  // Key state and data root are shared by the whole process, so both are put back for later tests.
  key_state::ResetForTests();
  platform::os::SetDataRoot("");
}

}  // namespace
