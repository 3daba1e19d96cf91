/*
 * Plays no sound: requests are written into one record per channel, and opens, closes, loads,
 * plays and stops also go to a text log. Open must succeed before MakeChannels creates the
 * records, and LoadBuffer must fill one before Play starts it. No time passes here, so a started
 * sound keeps playing until Finish, Stop, a new load or the loss of its record ends it.
 */
#include "platform/audio/fake_device.h"

namespace platform::audio {

// Null for an index out of range, which callers turn into no effect or false. The pointer lasts
// only until Open, Close or MakeChannels rebuilds the vector.
FakeChannel* FakeDevice::At(int channel) {
  if (channel < 0 || channel >= static_cast<int>(channels.size())) return nullptr;
  return &channels[static_cast<size_t>(channel)];
}

// Unlike Stop, leaves no log line, so a natural end can be told from a requested one.
void FakeDevice::Finish(int channel) {
  if (FakeChannel* c = At(channel)) c->playing = false;
}

bool FakeDevice::Open(const OutputParams& p, int index) {
  // Logged before the failure check, so refused attempts show too; the default parameters give
  // "open 22050 4 2d".
  log.push_back("open " + std::to_string(p.rate) + " " + std::to_string(p.channelsAsked) +
                (p.threeD ? " 3d" : " 2d"));
  if (failOpen) return false;
  params = p;
  openedIndex = index;
  open_ = true;
  channels.clear();
  return true;
}

void FakeDevice::Close() {
  if (open_) log.push_back("close");
  open_ = false;
  channels.clear();
}

int FakeDevice::MakeChannels(int count) {
  if (!open_ || count < 0) return 0;
  // Replaces the old records, so buffers, volumes and pans start afresh.
  channels.assign(static_cast<size_t>(count), FakeChannel{});
  return count;
}

bool FakeDevice::LoadBuffer(int channel, const WaveFormat& format, const uint8_t* data,
                            size_t length) {
  FakeChannel* c = At(channel);
  if (c == nullptr) return false;
  c->playing = false;
  c->hasBuffer = true;
  c->format = format;
  // Volume and pan survive a load; the frequency does not.
  c->frequency = 0;
  c->data.assign(data, data + length);
  log.push_back("load " + std::to_string(channel) + " " + std::to_string(length));
  return true;
}

void FakeDevice::SetVolume(int channel, int hundredths) {
  if (FakeChannel* c = At(channel)) c->volume = hundredths;
}
void FakeDevice::SetPan(int channel, int hundredths) {
  if (FakeChannel* c = At(channel)) c->pan = hundredths;
}
void FakeDevice::SetFrequency(int channel, int hertz) {
  if (FakeChannel* c = At(channel)) c->frequency = hertz;
}
void FakeDevice::Play(int channel, bool loop) {
  FakeChannel* c = At(channel);
  if (c == nullptr || !c->hasBuffer) return;
  c->playing = true;
  c->loop = loop;
  log.push_back("play " + std::to_string(channel) + (loop ? " loop" : ""));
}
void FakeDevice::Stop(int channel) {
  FakeChannel* c = At(channel);
  if (c == nullptr) return;
  // Only a playing channel logs a stop, so repeated stops add one line.
  if (c->playing) log.push_back("stop " + std::to_string(channel));
  c->playing = false;
}
void FakeDevice::Rewind(int channel) {
  Stop(channel);
}
bool FakeDevice::Playing(int channel) {
  FakeChannel* c = At(channel);
  return c != nullptr && c->playing;
}
void FakeDevice::Set3D(int channel, const Vec3& position, const Vec3& velocity, float minDistance,
                       float maxDistance) {
  FakeChannel* c = At(channel);
  if (c == nullptr) return;
  c->position = position;
  c->velocity = velocity;
  c->minDistance = minDistance;
  c->maxDistance = maxDistance;
}
void FakeDevice::SetListener(const Vec3& position, const Vec3&, const Vec3&, const Vec3&) {
  listenerPosition = position;
}
void FakeDevice::SetPrimaryVolume(int hundredths) {
  primary_ = hundredths;
}

}  // namespace platform::audio
