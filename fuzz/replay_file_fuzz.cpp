// Replay files: the session header, the blocks and their frames read from memory, then the same
// bytes as a playback file played through with the controls. Every bound holds, nothing reads past
// the end, and a file that does not read shows 901 and leaves playback.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "net/replay.h"
#include "net/replay_file.h"

namespace {

class FuzzWorld : public ReplayWorld {
 public:
  SLong shown = 0;
  void ShowText(SLong text) override { shown = text; }
};

std::string TempFolder() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  replay::ByteIn in(data, size);
  replay::SessionHeader header;
  if (replay::ReadSessionHeader(in, header)) {
    replay::NoItemSections items;
    replay::BlockData block;
    while (replay::ReadBlock(in, block, items, 0, false)) {
      const size_t frames = static_cast<size_t>(block.counts.count) * replay::FRAME_BYTES;
      if (!in.Skip(frames < in.Left() ? frames : in.Left())) break;
    }
  }

  // The same bytes as the file a playback maps.
  const std::string folder = TempFolder();
  const std::string path = folder + "/replay_fuzz_" + std::to_string(::getpid()) + ".dat";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  FuzzWorld world;
  Replay replay;
  replay.SetWorld(&world);
  replay.SetFolders(folder, folder);
  replay.SetPlaybackName(path);
  replay.playback = true;
  if (replay.OpenPlaybackFile() && replay.OpenPlaybackLog()) {
    for (int i = 0; i < 2000 && replay.ReplayFrame(); ++i) replay.AfterFrame();
    replay.SetMark2();
    replay.ReplayButton(0);
    replay.ReplayButton(2);
    replay.ReplayMoveCycle();
    replay.EndMoveCycle();
    replay.GoToEnd();
    replay.SkipBack(7);
    replay.CalcProgress();
  } else if (world.shown != TEXT_COULD_NOT_LOAD || replay.playback) {
    __builtin_trap();  // a bad file must tell the player and leave playback
  }
  replay.ClosePlayback();
  std::remove(path.c_str());
  return 0;
}
