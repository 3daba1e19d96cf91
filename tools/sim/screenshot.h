#pragma once
// The runner's picture: a real 3D library on a headless 640 x 480 OpenGL window (Mesa's software
// renderer through EGL), handed to the 3D master in place of the null library; after the chosen
// move cycle the frame drawer draws one frame of the player's view into it, and the back buffer
// is written as a PNG.
//
//   ScreenshotDevice device;
//   if (!device.Open(error)) ...;
//   Master_3d.Create(Mast3dParts{&timer, device.TakeLib(), nullptr});
//   ...
//   TakeScreenshot(device, viewPoint, world, "shot.png", error);   // after the move cycle
//   Master_3d.Destroy();                                           // releases the library
//   device.Close();

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/image/png_file.h"

class CLib3D;
class ViewPoint;
class World;
namespace gfx {
class Window;
}

namespace simtool {

class ScreenshotDevice {
 public:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;

  ScreenshotDevice();
  ~ScreenshotDevice();
  ScreenshotDevice(const ScreenshotDevice&) = delete;
  ScreenshotDevice& operator=(const ScreenshotDevice&) = delete;

  // The window (640 x 480 unless another size is given), the renderer and the library set to
  // the window's 32-bit mode with its render texture; false with the reason when any step fails
  // (nothing is left open then).
  bool Open(std::string& error, int width = kWidth, int height = kHeight);
  // The library, for the 3D master, which releases it when destroyed; null before Open.
  CLib3D* TakeLib();
  CLib3D* Lib() const { return lib_; }
  // The back buffer as RGB; false when it cannot be read.
  bool ReadBackBuffer(platform::image::RgbImage& out) const;
  // The renderer and the window go (after the master released the library).
  void Close();

 private:
  std::unique_ptr<gfx::Window> window_;
  CLib3D* lib_ = nullptr;
  bool libTaken_ = false;
  bool open_ = false;
  int width_ = kWidth;
  int height_ = kHeight;
};

// Loads what the world's items draw with (their shapes and the image maps those name), starts
// the frame drawer's session on the view, draws one frame and writes the back buffer to file.
// False with the reason when the file cannot be written or the buffer read.
// After TakeScreenshot: the same frame drawn `count` times more, each drawn and read back (so
// that the renderer's work is done), its seconds appended to `seconds`.
void TimeFrames(ScreenshotDevice& device, ViewPoint* view, World* world, int count,
                std::vector<double>& seconds);

// What the picture was drawn with: the colour the frame cleared with (the weather's sky) and the
// info line's colour, as 0xRRGGBB.
struct PictureFacts {
  uint32_t clearColour = 0;
  uint32_t infoLineColour = 0;
};

// The info line shows its first mode (altitude, heading, speed, thrust, ammunition). With
// hidePlayer the player's aircraft is left out of the picture (the frame is otherwise the same).
bool TakeScreenshot(ScreenshotDevice& device, ViewPoint* view, World* world,
                    const std::string& file, std::string& error, bool hidePlayer = false,
                    PictureFacts* facts = nullptr);

}  // namespace simtool
