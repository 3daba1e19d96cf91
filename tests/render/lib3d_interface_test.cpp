// The 3D library's interface without a device: queries and the library-wide reference count, a
// new object's state, the list records' size words, the frame limiter on a hand-moved clock,
// the grab's tile counter and pixel conversion, gamma presets, and the null library.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "core/tlx_values.h"
#include "render/lib3d.h"
#include "render/lib3d_object.h"
#include "render/null_lib3d.h"
#include "render/renderer.h"
#include "support/fake_clock.h"

namespace {

// The deleter hands back one reference with Release instead of deleting, because the object
// destroys itself when its count reaches zero. A test that takes more references on the same
// object must release those itself.
struct Releaser {
  void operator()(CLib3D* lib) const { lib->Release(); }
};
using LibPtr = std::unique_ptr<CLib3D, Releaser>;

// The object comes with one reference that belongs to the caller. The cast reaches members that
// tests need beyond the CLib3D interface, such as TextureQuality and MantissaTable.
Lib3D* NewLib() {
  return static_cast<Lib3D*>(CreateLib3D(IID_ILib3D));
}

// --- interface and lifecycle ---

TEST(Lib3DInterfaceTest, TheLibraryIdGivesTheSameObjectAndCountsOneMore) {
  Lib3D* lib = NewLib();
  ASSERT_NE(lib, nullptr);
  EXPECT_EQ(lib3d::g_refCount, 1u);
  for (const Lib3DInterfaceId* id : {&IID_ILib3D, &IID_IUnknown}) {
    void* out = nullptr;
    // Read afresh for each id: the count goes from 1 to 2 and then to 3, which is why three
    // releases follow and return 2, 1 and 0.
    const ULong before = lib3d::g_refCount;
    EXPECT_EQ(lib->QueryInterface(id, &out), CLib3D::kOk);
    EXPECT_EQ(out, static_cast<CLib3D*>(lib));
    EXPECT_EQ(lib3d::g_refCount, before + 1);
  }
  EXPECT_EQ(lib->Release(), 2u);
  EXPECT_EQ(lib->Release(), 1u);
  EXPECT_EQ(lib->Release(), 0u);
}

TEST(Lib3DInterfaceTest, AnotherIdIsRefusedWithANullOutPointer) {
  LibPtr lib(NewLib());
  const Lib3DInterfaceId none{};
  // Starts non-null, so the null found afterwards can only have been written by the refused query.
  void* out = lib.get();
  EXPECT_EQ(lib->QueryInterface(&none, &out), CLib3D::kNoInterface);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(lib->GetLastError(), CLib3D::kNoInterface);
  EXPECT_EQ(lib->GetLastErrorCode(7, 8), CLib3D::kNoInterface);
  // A refused query takes no reference, so the single Release in LibPtr still destroys the object.
  EXPECT_EQ(lib3d::g_refCount, 1u);
}

TEST(Lib3DInterfaceTest, ReleaseKeepsTheObjectUntilTheLastReference) {
  Lib3D* lib = NewLib();
  lib->AddRef();
  lib->AddRef();
  ASSERT_EQ(lib3d::g_refCount, 3u);
  EXPECT_EQ(lib->Release(), 2u);
  // Still alive: a slot on it works.
  EXPECT_EQ(lib->GetLastError(), CLib3D::kOk);
  EXPECT_EQ(lib->Release(), 1u);
  EXPECT_EQ(lib->Release(), 0u);  // destroyed: the sanitizer reports a leak otherwise
  EXPECT_EQ(lib3d::g_refCount, 0u);
}

TEST(Lib3DInterfaceTest, ANewObjectHasFullTextureQualityMipmapsAndNoError) {
  LibPtr lib(NewLib());
  const Lib3D& l = *static_cast<Lib3D*>(lib.get());
  EXPECT_EQ(l.TextureQuality(), 3);
  EXPECT_EQ(l.MipMode(), 0);
  EXPECT_EQ(lib->GetLastError(), CLib3D::kOk);
  EXPECT_FALSE(l.SceneOpen());
  EXPECT_EQ(l.CurrentMaterial().colourWord, 0xFFFF);
  EXPECT_EQ(l.CurrentMaterial().maps[0], nullptr);
  SLong mode = 0;
  EXPECT_EQ(lib->GetRenderMode(&mode), CLib3D::kOk);
  EXPECT_EQ(mode, 1);
  const void* formats = &mode;
  lib->GetTextureFormats(&formats);
  EXPECT_EQ(formats, nullptr);
}

TEST(Lib3DInterfaceTest, ReservedSlotsDoNothingAndNeverFail) {
  LibPtr lib(NewLib());
  EXPECT_EQ(lib->Reserved1(), 0);
  EXPECT_EQ(lib->Reserved2(1, 2), 0);
  EXPECT_EQ(lib->Reserved3(), 0);
  EXPECT_EQ(lib->Reserved4(1), 0);
  EXPECT_EQ(lib->Reserved5(1, 2), 0);
  EXPECT_EQ(lib->Reserved6(1), 0);
  SLong out = 99;
  EXPECT_EQ(lib->Reserved7(&out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(lib->Reserved8(1, 2, 3, 4, 5), 0);
}

TEST(Lib3DInterfaceTest, WithoutARendererInitialiseFailsAndKeepsTheTable) {
  LibPtr lib(NewLib());
  const ULong table[4] = {1, 2, 3, 4};
  EXPECT_EQ(lib->Initialise(nullptr, table), CLib3D::kNotDone);
  // Compares addresses, not contents: the library keeps the caller's pointer, and does so even
  // though the call returns kNotDone for want of a renderer.
  EXPECT_EQ(static_cast<Lib3D*>(lib.get())->MantissaTable(), table);
}

TEST(Lib3DInterfaceTest, TheDefaultModeIsStillToBeChosen) {
  LibPtr lib(NewLib());
  SLong driver = 5;
  SLong mode = 5;
  EXPECT_EQ(lib->GetDefaultDriverAndMode(&driver, &mode), CLib3D::kOk);
  EXPECT_EQ(driver, 0);
  EXPECT_EQ(mode, 0xFFFF);
}

TEST(Lib3DInterfaceTest, ListsWithAWrongSizeWordAreRefusedAndLeftAlone) {
  LibPtr lib(NewLib());
  DriverList drivers;
  drivers.size = 1095;
  // A marker: the size word has to be checked before anything in the record is filled in, so count
  // still holds 77 after the refusal.
  drivers.count = 77;
  EXPECT_EQ(lib->GetDriverList(&drivers), CLib3D::kInvalidArg);
  EXPECT_EQ(drivers.count, 77);
  EXPECT_EQ(lib->GetLastError(), CLib3D::kInvalidArg);

  auto modes = std::make_unique<ModeList>();
  modes->size = 10247;
  modes->count = 55;
  const SLong driver = 0;
  EXPECT_EQ(lib->GetModeList(&driver, modes.get()), CLib3D::kInvalidArg);
  EXPECT_EQ(modes->count, 55);
}

// --- the frame limiter ---

class Lib3DLimiterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lib3d::SetClock(&clock_);
    lib_.reset(NewLib());
  }
  void TearDown() override {
    // The library goes first, while the clock is still in place. Then the global pointer is
    // cleared, because clock_ dies with the fixture and must not be reached by a later test.
    lib_.reset();
    lib3d::SetClock(nullptr);
  }
  // A swap after a frame of the given length.
  std::vector<uint32_t> FrameOf(int64_t ms) {
    // Drops the sleeps of earlier frames, so the returned list holds just what this one swap asked
    // for; an empty list means no sleep.
    clock_.ClearSleeps();
    clock_.AdvanceMs(ms);
    lib_->ScreenSwap();
    return clock_.Sleeps();
  }

  testsupport::FakeClock clock_;
  LibPtr lib_;
};

TEST_F(Lib3DLimiterTest, ALimitedTwelveMillisecondFrameSleepsEighteen) {
  TLX_Values.SMOOTHEN_FRAMERATE_MODE = 1;
  TLX_Values.PERFORMANCE_TEST_MODE = 0;
  EXPECT_TRUE(FrameOf(0).empty()) << "the first swap";
  // The limiter fills a frame up to 30 ms: 12 + 18 here, 25 + 5 next, and nothing to add at 30 or
  // 45.
  EXPECT_EQ(FrameOf(12), std::vector<uint32_t>{18});
  // The frame end moved by the whole frame: the next short frame sleeps again.
  EXPECT_EQ(FrameOf(25), std::vector<uint32_t>{5});
  EXPECT_TRUE(FrameOf(30).empty());
  EXPECT_TRUE(FrameOf(45).empty());
  // The frame end is stored after long frames too, so a slow frame gives no credit or debt to the
  // next.
  EXPECT_EQ(lib3d::g_lastFrameEnd, clock_.NowMs());
}

TEST_F(Lib3DLimiterTest, OtherModesAndPerformanceTestingNeverSleep) {
  struct Case {
    SLong smoothing;
    SLong performanceTest;
  };
  for (const Case c : {Case{0, 0}, Case{2, 0}, Case{3, 0}, Case{1, 1}, Case{1, 2}}) {
    TLX_Values.SMOOTHEN_FRAMERATE_MODE = c.smoothing;
    TLX_Values.PERFORMANCE_TEST_MODE = c.performanceTest;
    // This swap only gives the next two a frame end to measure from. With the limiter at work they
    // would sleep 25 and 29 ms, so empty lists mean it is off.
    FrameOf(0);
    EXPECT_TRUE(FrameOf(5).empty()) << c.smoothing << " " << c.performanceTest;
    EXPECT_TRUE(FrameOf(1).empty()) << c.smoothing << " " << c.performanceTest;
  }
}

TEST_F(Lib3DLimiterTest, TheFirstSwapNeverSleepsWhateverTheClockSays) {
  TLX_Values.SMOOTHEN_FRAMERATE_MODE = 1;
  // The clock close to the start of the limiter's time: still no frame to measure.
  lib3d::SetClock(nullptr);
  testsupport::FakeClock early;
  // A new fake clock stands at 1000 ms, hence 5. Were a frame end of zero taken for a real frame,
  // this would look like a 5 ms frame and sleep 25.
  early.AdvanceMs(-995);  // 5 ms
  lib3d::SetClock(&early);
  lib_->ScreenSwap();
  EXPECT_TRUE(early.Sleeps().empty());
  // Puts the fixture's clock back before early leaves scope, or the library would hold a pointer
  // to a dead object.
  lib3d::SetClock(&clock_);
}

// --- grabs ---

TEST(Lib3DGrabTest, TwoCallsPerPictureTakeTheTileCounterDownByOne) {
  LibPtr lib(NewLib());
  // Library-wide state, so the test sets its own start: 8, then 7 and 6 after each pair of calls.
  // One call without a pixel buffer and one with it make a pair.
  lib3d::g_tileCounter = 8;
  GrabBitmapInfo info;
  std::vector<uint8_t> pixels(16);
  lib->GrabScreen(&info, nullptr);
  lib->GrabScreen(&info, pixels.data());
  EXPECT_EQ(lib3d::g_tileCounter, 7);
  EXPECT_TRUE(lib3d::g_grabStarted);
  EXPECT_TRUE(lib3d::g_grabPhase);
  lib->GrabScreen(&info, nullptr);
  lib->GrabScreen(&info, pixels.data());
  EXPECT_EQ(lib3d::g_tileCounter, 6);
  // Not counting: -1 stays.
  lib3d::g_tileCounter = -1;
  lib->GrabScreen(&info, nullptr);
  lib->GrabScreen(&info, pixels.data());
  EXPECT_EQ(lib3d::g_tileCounter, -1);
}

// One row or two of source pixels (little-endian bytes), converted, against the expected bytes.
struct ConvertCase {
  const char* name;
  int sourceBits;
  std::vector<uint8_t> source;
  int sourcePitch;
  int destinationBits;
  int destinationPitch;
  int width;
  int height;
  // Its length also sets the size of the output buffer, so it must cover destinationPitch times
  // the number of rows.
  std::vector<uint8_t> expected;
};

constexpr ULong kMasks565[3] = {0xF800, 0x07E0, 0x001F};
constexpr ULong kMasks888[3] = {0xFF0000, 0xFF00, 0xFF};

// Channels are shifted without filling the low bits: five set bits become 31 * 8 = 248 and six
// become 63 * 4 = 252, so white does not reach 255.
TEST(Lib3DConvertPixelsTest, MovesEachChannelToItsPlace) {
  const ConvertCase cases[] = {
      // 0xFFFF: 248, 252, 248 in blue, green, red byte order.
      {"R5G6B5 white to 24", 16, {0xFF, 0xFF}, 2, 24, 4, 1, 1, {0xF8, 0xFC, 0xF8, 0}},
      // Green alone must not put its top bits into red.
      {"R5G6B5 green to 24", 16, {0xE0, 0x07}, 2, 24, 4, 1, 1, {0x00, 0xFC, 0x00, 0}},
      {"R5G6B5 red to 24", 16, {0x00, 0xF8}, 2, 24, 4, 1, 1, {0x00, 0x00, 0xF8, 0}},
      {"R5G6B5 blue to 32", 16, {0x1F, 0x00}, 2, 32, 4, 1, 1, {0xF8, 0x00, 0x00, 0}},
      // The unused top byte of a 32-bit pixel is dropped.
      {"X8R8G8B8 to 24", 32, {0x11, 0x22, 0x33, 0xEE}, 4, 24, 4, 1, 1, {0x11, 0x22, 0x33, 0}},
      {"24 to 32", 24, {0x11, 0x22, 0x33}, 3, 32, 4, 1, 1, {0x11, 0x22, 0x33, 0}},
      // Negative height: the last source row comes first; each destination row is padded.
      {"rows bottom-up, padded",
       32,
       {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0},
       8,
       24,
       8,
       2,
       -2,
       {7, 8, 9, 10, 11, 12, 0xAA, 0xAA, 1, 2, 3, 4, 5, 6, 0xAA, 0xAA}},
      {"R5G6B5 to R5G6B5", 16, {0x34, 0x12}, 2, 16, 2, 1, 1, {0x34, 0x12}},
  };
  for (const ConvertCase& c : cases) {
    std::vector<uint8_t> out(c.expected.size(), 0xAA);
    // Unwritten bytes of the padded case stay as they were; the others are fully written.
    if (c.height > 0) std::fill(out.begin(), out.end(), 0);
    // 24-bit and 32-bit pixels share one set of masks, which leave the top byte of a 32-bit pixel
    // uncovered.
    const ULong* sourceMasks = c.sourceBits == 16 ? kMasks565 : kMasks888;
    const ULong* destinationMasks = c.destinationBits == 16 ? kMasks565 : kMasks888;
    Lib3D::ConvertPixels(c.source.data(), c.sourcePitch, c.sourceBits, sourceMasks, out.data(),
                         c.destinationPitch, c.destinationBits, destinationMasks, c.width,
                         c.height);
    EXPECT_EQ(out, c.expected) << c.name;
  }
}

// --- gamma ---

TEST(Lib3DGammaTest, PresetsBeyondFourAreRefused) {
  LibPtr lib(NewLib());
  // 5 is the first value past the end; -1 shows that the signed argument is checked from below
  // too.
  for (SLong preset : {5, -1, 100}) {
    EXPECT_EQ(lib->SetGammaPreset(preset), CLib3D::kInvalidArg) << preset;
  }
  for (SLong preset = 0; preset <= 4; ++preset) {
    EXPECT_EQ(lib->SetGammaPreset(preset), CLib3D::kOk) << preset;
  }
}

// --- the null library ---

TEST(NullLib3DTest, ListsOneDriverAndOneMode) {
  LibPtr lib(new NullLib3D);
  // Succeeds without a renderer or a table, where Lib3D returns kNotDone for a null renderer.
  EXPECT_EQ(lib->Initialise(nullptr, nullptr), CLib3D::kOk);

  DriverList drivers;
  ASSERT_EQ(lib->GetDriverList(&drivers), CLib3D::kOk);
  EXPECT_EQ(drivers.count, 1);
  EXPECT_STREQ(drivers.entries[0].name, "Null device");

  auto modes = std::make_unique<ModeList>();
  const SLong driver = 0;
  ASSERT_EQ(lib->GetModeList(&driver, modes.get()), CLib3D::kOk);
  ASSERT_EQ(modes->count, 1);
  EXPECT_EQ(modes->entries[0].width, NullLib3D::kModeWidth);
  EXPECT_EQ(modes->entries[0].height, NullLib3D::kModeHeight);

  void* window = nullptr;
  SLong mode = 0;
  EXPECT_EQ(lib->SetDriverAndMode(&driver, &mode, &window, 1), CLib3D::kOk);
  // The list has one mode, index 0, so 5 names no mode and must be refused.
  mode = 5;
  EXPECT_EQ(lib->SetDriverAndMode(&driver, &mode, &window, 1), CLib3D::kFail);

  ScreenSize size;
  EXPECT_EQ(lib->GetScreenSize(&size), CLib3D::kOk);
  EXPECT_EQ(size.width, NullLib3D::kModeWidth);
  EXPECT_EQ(size.height, NullLib3D::kModeHeight);
  SLong out = 99;
  EXPECT_EQ(lib->Reserved7(&out), 0);
  EXPECT_EQ(out, 0);
}

TEST(NullLib3DTest, RecordsWithAWrongSizeWordAreRefused) {
  LibPtr lib(new NullLib3D);
  DriverList drivers;
  drivers.size = 0x400;
  EXPECT_EQ(lib->GetDriverList(&drivers), CLib3D::kInvalidArg);
  EXPECT_EQ(drivers.count, 0);
  auto modes = std::make_unique<ModeList>();
  modes->size = 0;
  const SLong driver = 0;
  EXPECT_EQ(lib->GetModeList(&driver, modes.get()), CLib3D::kInvalidArg);
  // A null record is refused like a wrong size word, so the pointer has to be tested before its
  // size is read.
  EXPECT_EQ(lib->GetModeList(&driver, nullptr), CLib3D::kInvalidArg);
}

TEST(NullLib3DTest, CountsPresentsAndReferences) {
  NullLib3D* lib = new NullLib3D;
  lib->ScreenSwap();
  lib->ScreenSwap();
  EXPECT_EQ(lib->Presents(), 2u);
  void* same = nullptr;
  EXPECT_EQ(lib->QueryInterface(&IID_ILib3D, &same), CLib3D::kOk);
  EXPECT_EQ(same, lib);
  const Lib3DInterfaceId none{};
  EXPECT_EQ(lib->QueryInterface(&none, &same), CLib3D::kNoInterface);
  EXPECT_EQ(same, nullptr);
  // The successful query made the count 2 and the refused one left it there, hence 1 and then 0.
  EXPECT_EQ(lib->Release(), 1u);
  EXPECT_EQ(lib->Release(), 0u);
}

}  // namespace
