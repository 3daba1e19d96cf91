#pragma once
// The sound engine as a 3D session starts it, on OpenAL Soft's loopback device (no sound card),
// over a data tree at root: the file manager set up there, preloading and message boxes off.

#include <memory>
#include <string>

#include "core/file_man.h"
#include "core/tlx_values.h"
#include "platform/audio/audio_device.h"
#include "platform/os/install_root.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "sound/sound_engine.h"
#include "support/plenty_of_memory.h"

inline void StartLoopbackSound(const std::string& root) {
  platform::os::SetDataRoot(root);
  platform::os::SetInstallRoot(root);
  TLX_Values.AutomaticPreload = false;
  platform::ui::Headless().SetEcho(false);
  File_Man.SetMemoryQuery(testsupport::PlentyOfMemory);
  File_Man.setup();
  _Sound.SetDeviceFactory([]() -> std::unique_ptr<platform::audio::AudioDevice> {
    return platform::audio::MakeOpenAlDevice(true);
  });
  _Sound.SelectMidiDevice(nullptr);
  SoundEngine::SetSoundBits(SETTINGS_3D_SOUND);
  _Sound.Init3D();
}
