// The texture reload: requests from the UI and move threads run once on the draw thread, the
// effect and image entries' checks and messages, the busy word, the texture file name by
// MULTI_SKIN_MODE, and the texture-info table's classes and re-initialisation.

#include "render/texture_reload.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/event.h"
#include "render/image_map_table.h"
#include "render/image_name_tables.h"
#include "render/lib3d_object.h"
#include "render/model_drawing.h"
#include "render/texture_info_table.h"
#include "support/file_test_tree.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> g_boxes;
// The number and path of each call to RecordEffectReload, in call order.
std::vector<std::pair<int, std::string>> g_effectReloads;

// Stands in for the effect reloader and reports success, because the skin.fx written by SetUp
// holds only a placeholder word.
bool RecordEffectReload(int number, const std::string& path) {
  g_effectReloads.emplace_back(number, path);
  return true;
}

// The folder gives one file of each kind the tests need: SKIN (number 1) exists as both .fx and
// .dds, PLAIN (number 2) only as .pcx, and NODOT (number 3) is listed without an extension and has
// no file on disk.
class TextureReloadTest : public FileTreeTest {
 protected:
  void SetUp() override {
    FileTreeTest::SetUp();
    // The name tables, the reload state and g_textureInfo outlive a test, so they are reset both
    // here and in TearDown.
    ResetImageNameTablesForTests();
    ResetTextureReloadForTests();
    g_textureInfo.re_init(true, true);
    g_boxes.clear();
    g_effectReloads.clear();
    platform::ui::MessageBoxHooks hooks = platform::ui::GetMessageBoxHooks();
    hooks.show = [](const std::string& text, const std::string&, platform::ui::MessageButtons) {
      g_boxes.push_back(text);
      return platform::ui::MessageResult::kOk;
    };
    platform::ui::SetMessageBoxHooks(hooks);
    TLX_Values.MULTI_SKIN_MODE = 1;
    Write("ROOTS.DIR", "7 7 .\n151 7 imagemap\n");
    Write("DIR.DIR", "DIR.DIR ROOTS.DIR\n");
    // A file's number is its position after DIR.DIR in this list, so reordering the names changes
    // the numbers used throughout the tests.
    Write("imagemap/DIR.DIR", "DIR.DIR\nSKIN.DDS\nPLAIN.PCX\nNODOT\n");
    Write("imagemap/skin.fx", "effect");
    Write("imagemap/skin.dds", "dds");
    Write("imagemap/plain.pcx", "pcx");
    Touch("imagemap/skin.fx", 0);
    Touch("imagemap/plain.pcx", 0);
    // File_Man is reset and set up only once the tree is complete on disk.
    File_Man.ResetForTests();
    File_Man.setup();
  }
  void TearDown() override {
    platform::ui::message_box::ResetForTests();
    ResetImageNameTablesForTests();
    ResetTextureReloadForTests();
    g_textureInfo.re_init(true, true);
    FileTreeTest::TearDown();
  }
  // Times are absolute offsets from base_, not steps from the last call: to signal a second change
  // after 5, a test has to pass another value, such as 9.
  void Touch(const std::string& rel, int seconds) {
    fs::last_write_time(Root() + rel, base_ + std::chrono::seconds(seconds));
  }
  // The folder's table as the first image-map load makes it.
  ImageNameTable& Table() {
    BuildImageNameTables();
    return *GetImageNameTable(0x97);
  }

  const fs::file_time_type base_ = fs::file_time_type::clock::now() - std::chrono::hours(10);
};

TEST_F(TextureReloadTest, RequestsNeedTheSettingsAndRunOncePerRequest) {
  SetEffectReloader(&RecordEffectReload);
  ASSERT_TRUE(Table().FxPresent(1));
  // The reload accepts a changed .fx file only if its number has an effect entry; without this
  // flag it would show a message instead.
  g_textureInfo.SetFlags(0x0001, TextureInfoFlags::kEffect);
  Touch("imagemap/skin.fx", 5);

  TLX_Values.SKINNERS_MODE = false;
  TLX_Values.AUTO_TEXTURE_CHANGE = false;
  RequestTextureReload();
  // With both settings off the request is dropped, not kept for later. The changed file is still
  // noticed by the next request that is accepted.
  EXPECT_FALSE(TextureReloadPending());
  RunPendingTextureReload();
  EXPECT_TRUE(g_effectReloads.empty());

  TLX_Values.AUTO_TEXTURE_CHANGE = true;
  RequestTextureReload();
  RequestTextureReload();  // two requests before a frame: one reload
  EXPECT_TRUE(TextureReloadPending());
  RunPendingTextureReload();
  EXPECT_FALSE(TextureReloadPending());
  ASSERT_EQ(g_effectReloads.size(), 1u);
  // The reloader gets the number without the directory byte, and a path made of the listed name
  // with its extension swapped: SKIN.DDS becomes SKIN.fx.
  EXPECT_EQ(g_effectReloads[0].first, 0x0001);
  EXPECT_EQ(g_effectReloads[0].second, "imagemap\\SKIN.fx");
  EXPECT_EQ(texture_changes::Count(), 0);
  EXPECT_EQ(TextureBusy.load(), 0);

  Touch("imagemap/skin.fx", 9);
  RunPendingTextureReload();  // no request
  EXPECT_EQ(g_effectReloads.size(), 1u);
  // Either setting alone is enough. This request picks up the change stamped 9, which the call
  // without a request left alone, so the count goes from 1 to 2.
  TLX_Values.AUTO_TEXTURE_CHANGE = false;
  TLX_Values.SKINNERS_MODE = true;
  RequestTextureReload();
  RunPendingTextureReload();
  EXPECT_EQ(g_effectReloads.size(), 2u);
  EXPECT_TRUE(g_boxes.empty());
  // This class's TearDown does not restore the setting, so the tests that turn it on turn it off
  // again themselves.
  TLX_Values.SKINNERS_MODE = false;
}

TEST_F(TextureReloadTest, EffectEntriesAreCheckedBeforeTheirReload) {
  SetEffectReloader(&RecordEffectReload);
  TLX_Values.SKINNERS_MODE = true;
  ASSERT_TRUE(Table().FxPresent(1));

  // No effect entry for the number.
  Touch("imagemap/skin.fx", 5);
  // Called directly, this skips the request flag and does the check and the reload in one step.
  ReloadChangedTextures();
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "strange GetcTexInfo result. AutoTextureChange ignored");

  // The file name no longer ends in ".fx": with DISABLE the DDS file comes first.
  g_textureInfo.SetFlags(0x0001, TextureInfoFlags::kEffect);
  // In mode 0 the number resolves to SKIN.dds although the changed file is skin.fx, so the
  // extension check refuses the reload. The boxes accumulate, which puts this message at index 1.
  TLX_Values.MULTI_SKIN_MODE = 0;
  Touch("imagemap/skin.fx", 9);
  ReloadChangedTextures();
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1],
            "Issue with the name (probably from dir.dir) and a AutoShaderChange. Shader change "
            "ignored.");
  EXPECT_TRUE(g_effectReloads.empty());
  TLX_Values.SKINNERS_MODE = false;
}

TEST_F(TextureReloadTest, AnImageEntryWithoutMapOrTextureIsReported) {
  TLX_Values.SKINNERS_MODE = true;
  ASSERT_TRUE(Table().PcxPresent(2));
  Touch("imagemap/plain.pcx", 5);
  ReloadChangedTextures();
  // Nothing was loaded for the number, and without a renderer no texture can be made.
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[0], "Strange - old imagemaptable entry is NULL");
  // rfind with position 0 can match only at the start, so this is a prefix test; the file number
  // that ends the message is left unchecked.
  EXPECT_EQ(g_boxes[1].rfind("reloading texture failed, texIdx = 0 for Tirel fileno = ", 0), 0u);
  // A failed reload does not create an entry for a number that had none.
  EXPECT_EQ(g_textureInfo.Find(0x0002), nullptr);
  EXPECT_EQ(texture_changes::Count(), 0);
  TLX_Values.SKINNERS_MODE = false;
}

TEST_F(TextureReloadTest, AFailedImageReloadLeavesNoEntryOnTheOldTexture) {
  TLX_Values.SKINNERS_MODE = true;
  ASSERT_TRUE(Table().PcxPresent(2));
  // Only the address of this int is used, as a recognisable non-null texture pointer.
  int oldTexture = 0;
  g_textureInfo.SetTextureAndIndex(0x0002, &oldTexture, 7);
  g_textureInfo.SetFlags(0x0002, TextureInfoFlags::kOpaque);
  Touch("imagemap/plain.pcx", 5);
  ReloadChangedTextures();
  ASSERT_FALSE(g_boxes.empty());
  // Other messages, such as the one about the missing old map, can come first, so the last box is
  // the one checked.
  EXPECT_EQ(g_boxes.back().rfind("reloading texture failed, texIdx = 0 for Tirel fileno = ", 0),
            0u);
  const TextureInfo* entry = g_textureInfo.Find(0x0002);
  ASSERT_NE(entry, nullptr);
  // The entry survives but goes back to its empty values, so nothing can draw with the replaced
  // texture through it.
  EXPECT_EQ(entry->texture, nullptr);
  EXPECT_EQ(entry->index, -1);
  EXPECT_EQ(entry->flags, 0);
  TLX_Values.SKINNERS_MODE = false;
}

TEST_F(TextureReloadTest, NothingChangedNothingReloaded) {
  TLX_Values.SKINNERS_MODE = true;
  Table();
  ReloadChangedTextures();
  EXPECT_TRUE(g_boxes.empty());
  TLX_Values.SKINNERS_MODE = false;
}

TEST_F(TextureReloadTest, FileNamesFollowTheMultiSkinMode) {
  // The high byte of a file number is the directory and the low byte the position in it: 0x9702 is
  // directory 151, name 2. Modes 1 and 2 prefer the .fx file and modes 0 and 3 the .dds. PLAIN has
  // neither, so it ends at .pcx in both orders.
  const struct {
    SLong mode;
    FileNum file;
    const char* name;
  } cases[] = {
      {1, 0x9701, "imagemap\\SKIN.fx"},   {2, 0x9701, "imagemap\\SKIN.fx"},
      {0, 0x9701, "imagemap\\SKIN.dds"},  {3, 0x9701, "imagemap\\SKIN.dds"},
      {1, 0x9702, "imagemap\\PLAIN.pcx"}, {0, 0x9702, "imagemap\\PLAIN.pcx"},
      {1, 0x9703, "imagemap\\NODOT"},  // no extension: unchanged
  };
  for (const auto& c : cases) {
    TLX_Values.MULTI_SKIN_MODE = c.mode;
    EXPECT_EQ(ResolveTextureFileName(c.file), c.name) << c.mode << " " << c.file;
  }
  // With no candidate on disk the last one tried is returned, .pcx in mode 1 and .fx in mode 0. A
  // returned name is therefore no proof that the file exists.
  fs::remove(Root() + "imagemap/plain.pcx");
  TLX_Values.MULTI_SKIN_MODE = 1;
  EXPECT_EQ(ResolveTextureFileName(0x9702), "imagemap\\PLAIN.pcx");  // the last candidate
  TLX_Values.MULTI_SKIN_MODE = 0;
  EXPECT_EQ(ResolveTextureFileName(0x9702), "imagemap\\PLAIN.fx");
}

// A clock whose third sleep frees the busy word, as another thread's texture work would.
class ReleasingClock : public platform::os::Clock {
 public:
  int64_t NowUs() override { return 0; }
  void SleepMs(uint32_t ms) override {
    sleeps.push_back(ms);
    // SleepMs runs on the waiting thread itself, so the wait can end without a second thread,
    // after exactly three sleeps.
    if (sleeps.size() == 3) TextureBusy = 0;
  }
  bool WaitUntilUs(int64_t, platform::os::Event&) override { return true; }
  std::vector<uint32_t> sleeps;
};

TEST(TextureBusyTest, TakingTheWordWaitsInHundredMillisecondSleeps) {
  ResetTextureReloadForTests();
  ReleasingClock clock;
  lib3d::SetClock(&clock);
  AcquireTextureBusy();
  EXPECT_TRUE(clock.sleeps.empty());  // free: taken at once
  EXPECT_EQ(TextureBusy.load(), 1);
  // The word does not count its owner's acquisitions: a second take on the same thread waits like
  // any other, and would never return if the clock did not free the word.
  AcquireTextureBusy();  // held: waits until the clock's third sleep frees it
  EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{100, 100, 100}));
  EXPECT_EQ(TextureBusy.load(), 1);
  ReleaseTextureBusy();
  EXPECT_EQ(TextureBusy.load(), 0);
  // The clock is a local of this test, so the pointer to it has to be withdrawn before it goes out
  // of scope.
  lib3d::SetClock(nullptr);
}

// Formats with one-bit alpha are alpha-tested, those without alpha are opaque and those with
// deeper alpha are translucent. P8 counts as translucent too, and an unknown format has no class.
TEST(TextureInfoTest, FormatClasses) {
  const struct {
    gfx::D3DFORMAT format;
    uint8_t cls;
  } cases[] = {
      {gfx::D3DFMT_UNKNOWN, 0},
      {gfx::D3DFMT_A1R5G5B5, TextureInfoFlags::kAlphaTested},
      {gfx::D3DFMT_DXT1, TextureInfoFlags::kAlphaTested},
      {gfx::D3DFMT_R8G8B8, TextureInfoFlags::kOpaque},
      {gfx::D3DFMT_X8R8G8B8, TextureInfoFlags::kOpaque},
      {gfx::D3DFMT_R5G6B5, TextureInfoFlags::kOpaque},
      {gfx::D3DFMT_L8, TextureInfoFlags::kOpaque},
      {static_cast<gfx::D3DFORMAT>(114), TextureInfoFlags::kOpaque},  // R32F
      {gfx::D3DFMT_A8R8G8B8, TextureInfoFlags::kTranslucent},
      {gfx::D3DFMT_A4R4G4B4, TextureInfoFlags::kTranslucent},
      {gfx::D3DFMT_DXT3, TextureInfoFlags::kTranslucent},
      {gfx::D3DFMT_DXT5, TextureInfoFlags::kTranslucent},
      {gfx::D3DFMT_P8, TextureInfoFlags::kTranslucent},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextureFormatClass(c.format), c.cls) << static_cast<uint32_t>(c.format);
  }
}

int g_skinsForgotten = 0;

// Clearing and freeing both empty the table without calling the sub-skin hook. With neither flag,
// the entry without a skin goes, while the one with a skin is reset in place and its sub-skins are
// forgotten once.
TEST(TextureInfoTest, ReInitClearsFreesOrResetsSkinEntries) {
  MultiSkinHooks hooks;
  hooks.forgetSubSkins = [](OneMultiSkin*) { ++g_skinsForgotten; };
  SetMultiSkinHooks(hooks);
  // A made-up non-null address: the hook ignores its argument and the test only compares the
  // pointer, so it must not be dereferenced.
  OneMultiSkin* skin = reinterpret_cast<OneMultiSkin*>(0x1000);
  int texture = 0;
  const struct {
    bool clearOnly;
    bool freeAll;
    int left;
    int forgotten;
  } cases[] = {{true, false, 0, 0}, {false, true, 0, 0}, {false, false, 1, 1}};
  for (const auto& c : cases) {
    // Labels the case in a failure message: 2 for clearOnly, 1 for freeAll, 0 for neither.
    SCOPED_TRACE(c.clearOnly * 2 + c.freeAll);
    g_skinsForgotten = 0;
    CTextureInfoViaTirelIndex table;
    table.SetTextureAndIndex(0x0105, &texture, 7);
    table.SetFlags(0x0105, TextureInfoFlags::kOpaque);
    table.SetTextureAndIndex(0x0106, &texture, 8);
    table.SetFlags(0x0106, TextureInfoFlags::kTranslucent);
    table.SetMultiSkin(0x0106, skin);
    // Kept to compare addresses after re_init. It is used only in the case that keeps the entry,
    // since it may dangle in the others.
    const TextureInfo* skinEntry = table.Find(0x0106);
    table.re_init(c.clearOnly, c.freeAll);
    EXPECT_EQ(table.Count(), c.left);
    EXPECT_EQ(g_skinsForgotten, c.forgotten);
    EXPECT_EQ(table.Find(0x0105), nullptr);
    if (c.left == 1) {
      // Reset in place, still the table's: not freed, not leaked.
      const TextureInfo* entry = table.Find(0x0106);
      EXPECT_EQ(entry, skinEntry);
      EXPECT_EQ(entry->texture, nullptr);
      EXPECT_EQ(entry->index, -1);
      EXPECT_EQ(entry->flags, 0);
      EXPECT_EQ(table.GetMultiSkin(0x0106), skin);
    }
    // A new entry after any of them starts empty.
    const TextureInfo* fresh = table.Get(0x0105);
    EXPECT_EQ(fresh->index, -1);
    EXPECT_EQ(fresh->texture, nullptr);
  }
  SetMultiSkinHooks(MultiSkinHooks{});
  // kEntries is the first number past the end of the table, and Get answers null for it instead of
  // adding an entry.
  EXPECT_EQ(g_textureInfo.Get(CTextureInfoViaTirelIndex::kEntries), nullptr);
}

}  // namespace

// A model's texture number: the effect file wins over the image of the same name in ENABLE and
// FX_FILES_ONLY, the image otherwise (no device here: the image stays unloaded).
TEST_F(TextureReloadTest, AModelTextureTakesTheEffectFileFirstInTheEffectModes) {
  for (SLong mode : {1, 2, 0, 3}) {
    SCOPED_TRACE(mode);
    // Without this, the entry left by the previous mode would still be there and could satisfy the
    // checks for the next one.
    g_textureInfo.re_init(true, true);
    TLX_Values.MULTI_SKIN_MODE = mode;
    LoadModelTexture(0x9701);
    const TextureInfo* entry = g_textureInfo.Find(0x9701);
    ASSERT_NE(entry, nullptr);
    const bool effect = mode == 1 || mode == 2;
    // An entry exists in all four modes. What differs is that modes 1 and 2 give it the effect
    // flag and a texture, while modes 0 and 3 leave the texture null.
    EXPECT_EQ((entry->flags & TextureInfoFlags::kEffect) != 0, effect);
    EXPECT_EQ(entry->texture != nullptr, effect);
  }
  // The file exists: no box names it (the effect's own compile errors may be told).
  for (const std::string& box : g_boxes) EXPECT_EQ(box.find("SKIN.fx"), std::string::npos) << box;
  // No texture at all for the two "none" numbers.
  LoadModelTexture(0xFFFF);
  EXPECT_EQ(g_textureInfo.Find(0xFFFF), nullptr);
  TLX_Values.MULTI_SKIN_MODE = 1;
}
