/*
 * Drives the null device through the CLib3D calls: listing drivers and modes, choosing a mode,
 * refusing malformed records, and counting presents and references. Each test makes its own
 * device, so no counts carry over.
 */
#include "render/lib3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "render/null_lib3d.h"

namespace {

// Ends a LibPtr's hold through the reference count, where the default deleter would bypass it with
// delete.
struct Releaser {
  void operator()(CLib3D* lib) const { lib->Release(); }
};
using LibPtr = std::unique_ptr<CLib3D, Releaser>;

TEST(NullLib3DTest, ListsOneDriverAndOneMode) {
  LibPtr lib(new NullLib3D);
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
  // Mode 0 has just succeeded with the same driver and window, so only the index, past the
  // one-entry list, causes this failure.
  mode = 5;
  EXPECT_EQ(lib->SetDriverAndMode(&driver, &mode, &window, 1), CLib3D::kFail);
  EXPECT_EQ(lib->Reserved1(), 0);
}

TEST(NullLib3DTest, RecordsWithAWrongSizeWordAreRefused) {
  LibPtr lib(new NullLib3D);
  DriverList drivers;
  drivers.size = 0x400;
  EXPECT_EQ(lib->GetDriverList(&drivers), CLib3D::kInvalidArg);
  // A refused record is left unfilled.
  EXPECT_EQ(drivers.count, 0);
  auto modes = std::make_unique<ModeList>();
  modes->size = 0;
  const SLong driver = 0;
  EXPECT_EQ(lib->GetModeList(&driver, modes.get()), CLib3D::kInvalidArg);
  EXPECT_EQ(lib->GetModeList(&driver, nullptr), CLib3D::kInvalidArg);
}

TEST(NullLib3DTest, CountsPresentsAndReferences) {
  // Held raw because the test spends both references itself; a LibPtr would release a third time.
  NullLib3D* lib = new NullLib3D;
  lib->ScreenSwap();
  lib->ScreenSwap();
  EXPECT_EQ(lib->Presents(), 2u);
  void* same = nullptr;
  EXPECT_EQ(lib->QueryInterface(&IID_ILib3D, &same), CLib3D::kOk);
  EXPECT_EQ(same, lib);
  // Creation gives one reference and QueryInterface adds another, so the releases return 1, then
  // 0.
  EXPECT_EQ(lib->Release(), 1u);
  EXPECT_EQ(lib->Release(), 0u);
}

}  // namespace
