#include "render/lib3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "render/null_lib3d.h"

namespace {

struct Releaser {
  void operator()(CLib3D* lib) const { lib->Release(); }
};
using LibPtr = std::unique_ptr<CLib3D, Releaser>;

TEST(Lib3DTest, FactoryKnowsOnlyItsInterface) {
  LibPtr lib(CreateLib3D(IID_ILib3D));
  ASSERT_NE(lib, nullptr);
  Lib3DInterfaceId other = IID_ILib3D;
  other.data4[7] ^= 1;
  EXPECT_EQ(CreateLib3D(other), nullptr);
}

TEST(Lib3DTest, NullLibraryListsOneDriverAndOneMode) {
  LibPtr lib(CreateLib3D(IID_ILib3D));
  EXPECT_EQ(lib->Initialise(nullptr, nullptr), CLib3D::kOk);

  DriverList drivers;
  ASSERT_EQ(lib->GetDriverList(&drivers), CLib3D::kOk);
  EXPECT_EQ(drivers.count, 1u);
  EXPECT_STREQ(drivers.names[0], "Null device");

  auto modes = std::make_unique<ModeList>();
  ASSERT_EQ(lib->GetModeList(modes.get()), CLib3D::kOk);
  ASSERT_EQ(modes->count, 1u);
  EXPECT_EQ(modes->modes[0].width, NullLib3D::kModeWidth);
  EXPECT_EQ(modes->modes[0].height, NullLib3D::kModeHeight);

  EXPECT_EQ(lib->SetDriverAndMode(0, 0, nullptr, true), CLib3D::kOk);
  EXPECT_EQ(lib->SetDriverAndMode(0, 5, nullptr, true), CLib3D::kFailed);
  EXPECT_EQ(lib->Reserved(), 0);
}

TEST(Lib3DTest, RecordsWithAWrongSizeWordAreRefused) {
  LibPtr lib(CreateLib3D(IID_ILib3D));
  DriverList drivers;
  drivers.size = 0x400;
  EXPECT_EQ(lib->GetDriverList(&drivers), CLib3D::kFailed);
  EXPECT_EQ(drivers.count, 0u);
  auto modes = std::make_unique<ModeList>();
  modes->size = 0;
  EXPECT_EQ(lib->GetModeList(modes.get()), CLib3D::kFailed);
  EXPECT_EQ(lib->GetModeList(nullptr), CLib3D::kFailed);
}

TEST(Lib3DTest, NullLibraryCountsPresents) {
  NullLib3D* lib = new NullLib3D;
  lib->ScreenSwap();
  lib->ScreenSwap();
  EXPECT_EQ(lib->Presents(), 2u);
  lib->Release();
}

}  // namespace
