// The session layer's frames and enumeration answers from other machines: a frame taken keeps
// its bounds (names of 31 characters at most without a NUL, messages of 64 KiB at most) and
// writes bytes that read back to the same frame.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/net/wire.h"

namespace {

bool SameFrame(const platform::net::Frame& a, const platform::net::Frame& b) {
  return a.kind == b.kind && a.a == b.a && a.b == b.b && a.flags == b.flags && a.name == b.name &&
         a.payload == b.payload;
}

bool NameBounded(const std::string& name) {
  return name.size() <= platform::net::kMaxName && name.find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace platform::net;
  Frame frame;
  if (Decode(data, size, frame)) {
    if (!NameBounded(frame.name) || frame.payload.size() > kMaxMessage) __builtin_trap();
    const std::vector<uint8_t> bytes = Encode(frame);
    Frame again;
    if (bytes.empty() || !Decode(bytes.data(), bytes.size(), again) || !SameFrame(frame, again))
      __builtin_trap();
  }
  SessionAnswer answer;
  if (DecodeAnswer(data, size, answer)) {
    if (!NameBounded(answer.name)) __builtin_trap();
    const std::vector<uint8_t> bytes = EncodeAnswer(answer);
    SessionAnswer again;
    if (!DecodeAnswer(bytes.data(), bytes.size(), again) || again.name != answer.name ||
        again.port != answer.port || again.maxPlayers != answer.maxPlayers)
      __builtin_trap();
  }
  IsQuery(data, size);
  return 0;
}
