#pragma once
// Screenshots and frame capture: the 3D view saved as Windows bitmaps ("shot_000.bmp" ...).
// KAV_SCREENSHOT_MODE picks how: 0 (and 3, 4) grabs the frame at the SCREENSHOT key; 1 keeps a
// ring of the last 50 frames; 2 builds 50 pictures one pixel column per frame while the
// turntable turns. The ring is written, oldest first, at the key.
//
// Draw thread only: the draw loop calls CaptureFrame after every frame and the save at the key.

#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "render/lib3d.h"

namespace frame_capture {

// Pictures in the ring of modes 1 and 2.
constexpr int kRingSize = 50;
// Numbers a screenshot name can carry (three digits).
constexpr int kNameCount = 1000;
constexpr SLong kPixelsPerMetre = 100000;

struct FrameCapture {
  // One picture per ring position; an empty one was never grabbed.
  std::vector<std::vector<uint8_t>> ring;
  bool ringInUse = false;
  int position = 0;
  int ringSize = 0;
  int minFrameMilliseconds = 0;
  int secondFrameTime = 0;
  int cameraTurnStep = 0;
  // Columns a grab takes (0: the whole frame) and the columns filled in the current picture.
  int stripWidth = 0;
  int filled = 0;
  GrabBitmapInfo header{};
  SLong headerSize = 0;
  bool configured = false;
};

// The capture as KAV_SCREENSHOT_MODE sets it up (values outside 0-4 are taken as 0); the ring
// is dropped.
void Setup(SLong mode);
// Setup once in the program's life (the ring is kept until the program ends).
void SetupOnce(SLong mode);
FrameCapture& Current();

// The template information header: planes 1, 100000 pixels a metre both ways, the rest 0.
GrabBitmapInfo TemplateHeader();
// Bytes of one bitmap row: bit count x width / 8 + 3, rounded down to a multiple of 4.
SLong RowBytes(int bitCount, int width);
// The whole file: the 14-byte file header, `headerSize` bytes of the information header (the
// masks after the 40 bytes when it is longer) and the pixels.
std::vector<uint8_t> BuildBmpFile(const GrabBitmapInfo& info, SLong headerSize,
                                  const uint8_t* pixels, size_t imageSize);

// "shot_" with the number's three digits and ".bmp".
std::string ScreenshotFileName(int number);
// The folder the shots go to: the one set (tests, tools), else the file manager's folder for
// screenshots, else the install root.
void SetScreenshotFolder(const std::string& folder);
std::string ScreenshotFolder();
// The screenshot counter that the game settings keep (16 bits; it grows by 1 a file).
UWord ScreenshotCounter();
void SetScreenshotCounter(UWord counter);
// The path for the next shot, the counter moved past it. Names already taken are skipped (an
// old shot is never overwritten); when all 1000 are taken it is reported and "" returned.
std::string NextScreenshotPath();

// The draw loop's calls.
bool CaptureFrame(CLib3D* lib);
bool SaveScreenShot(CLib3D* lib);
bool SaveCapturedFrames(CLib3D* lib);
// The SCREENSHOT key: the ring when it is in use, else the current frame.
void OnScreenshotKey(CLib3D* lib);

void ResetForTests();

}  // namespace frame_capture
