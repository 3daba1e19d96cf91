// The water's Fresnel picture: the input is the time-of-day file beside a good plain one. The
// choice must take the input only when it reads as a usable picture, and otherwise fall back to
// the plain file with its bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_support.h"
#include "landscape/water.h"
#include "render/image_files.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

const std::vector<uint8_t>& PlainPicture() {
  static const std::vector<uint8_t> bytes = [] {
    render::DecodedImage image = render::MakeImage(gfx::D3DFMT_X8R8G8B8, 8, 2);
    return render::WriteBmp(image);
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  platform::os::SetDataRoot(fuzz::TempDir());
  const std::vector<uint8_t>& plain = PlainPicture();
  fuzz::WriteTemp("Weather/Fresnel.bmp", plain.data(), plain.size());
  fuzz::WriteTemp("Weather/Fresnel_Morning_Fair.bmp", data, size);
  std::vector<uint8_t> bytes;
  const std::string chosen = weather::ChooseFresnelFile(30000, "Fair", &bytes);
  if (chosen == "Weather/Fresnel_Morning_Fair.bmp") {
    Check(bytes.size() == size);
    Check(weather::FresnelPictureUsable(bytes.data(), bytes.size()));
  } else {
    Check(chosen == weather::kFresnelFallback);
    Check(bytes == plain);
    Check(!weather::FresnelPictureUsable(data, size));
  }
  platform::os::SetDataRoot("");
  return 0;
}
