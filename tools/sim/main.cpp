// zarvenhold-sim: the headless battle runner.

#include <cstdio>
#include <string>

#include "net_session.h"
#include "platform/audio/audio_device.h"
#include "sound/sound_engine.h"
#include "sim_options.h"
#include "sim_runner.h"

int main(int argc, char** argv) {
  simtool::SimOptions options;
  std::string error;
  if (!simtool::ParseSimOptions(argc - 1, argv + 1, options, error)) {
    std::fprintf(stderr, "zarvenhold-sim: %s\n%s", error.c_str(),
                 simtool::SimUsage("zarvenhold-sim").c_str());
    return simtool::kUsageExit;
  }
  if (options.help) {
    std::printf("%s", simtool::SimUsage("zarvenhold-sim").c_str());
    return 0;
  }
  // No sound card here: the sound engine mixes into a loopback device nobody listens to.
  _Sound.SetDeviceFactory([]() { return platform::audio::MakeOpenAlDevice(true); });
  if (options.hostPort >= 0 || !options.joinAddress.empty())
    return simtool::RunNetSession(options, stdout, stderr);
  return simtool::RunSim(options, stdout, stderr);
}
