/*
 * Reads head poses from UDP datagrams on the loopback address, and provides a scripted client for
 * tests. RegisterWindowHandle opens the socket, StartDataTransmission lets GetData through, and
 * GetData drains waiting datagrams through DecodeDatagram into latest_, which it copies out; it
 * needs both earlier calls, in that order. Between datagrams it repeats the last pose with an
 * unchanged signature, which is how a caller tells a new frame from an old one. FakeClient logs
 * its calls in a FakeState the test owns and answers from the results set there.
 */
#include "platform/headtrack/head_track_client.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace platform::headtrack {
namespace {

// Byte 7 goes in first and ends up as the top eight bits, so the result does not depend on the
// host's byte order; memcpy then reinterprets the bits without an aliasing cast.
double LittleEndianDouble(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace

// UdpClient ------------------------------------------------------------------------------------

std::unique_ptr<UdpClient> UdpClient::Create(uint16_t port) {
  return std::unique_ptr<UdpClient>(new UdpClient(port));
}

UdpClient::~UdpClient() {
  CloseSocket();
}

void UdpClient::CloseSocket() {
  if (socket_ >= 0) ::close(socket_);
  // Resetting to -1 makes a second call harmless: the destructor after UnregisterWindowHandle must
  // not close a descriptor number the system may have handed out again.
  socket_ = -1;
  boundPort_ = 0;
}

bool UdpClient::DecodeDatagram(const uint8_t* data, size_t size, PoseRecord& pose) {
  if (data == nullptr || size != kDatagramBytes) return false;
  double v[6];
  for (int i = 0; i < 6; ++i) {
    v[i] = LittleEndianDouble(data + 8 * i);
    // Beyond a float's range a value is as unusable as a NaN.
    if (!std::isfinite(v[i]) || std::fabs(v[i]) > 1.0e6) return false;
  }
  // pose is written only once all six values have passed, so a rejected datagram leaves it as it
  // was. 25 cm becomes 8192 units, and so does 90 degrees.
  pose.x = static_cast<float>(v[0]) * kUnitsPerCentimetre;
  pose.y = static_cast<float>(v[1]) * kUnitsPerCentimetre;
  pose.z = static_cast<float>(v[2]) * kUnitsPerCentimetre;
  pose.yaw = static_cast<float>(v[3]) * kUnitsPerDegree;
  pose.pitch = static_cast<float>(v[4]) * kUnitsPerDegree;
  pose.roll = static_cast<float>(v[5]) * kUnitsPerDegree;
  pose.rawX = pose.smoothX = pose.x;
  pose.rawY = pose.smoothY = pose.y;
  pose.rawZ = pose.smoothZ = pose.z;
  return true;
}

int UdpClient::RegisterWindowHandle(void*) {
  if (socket_ >= 0) return kOk;
  const int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (s < 0) return kNoDevice;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port_);
  // Only the tracker program on this machine: never another address.
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof addr;
  if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
    ::close(s);
    return kNoDevice;
  }
  socket_ = s;
  // getsockname has replaced the requested port in addr, so a request for port 0 yields the one
  // the system chose.
  boundPort_ = ntohs(addr.sin_port);
  return kOk;
}

int UdpClient::UnregisterWindowHandle() {
  CloseSocket();
  transmitting_ = false;
  // A later start must not hand out a pose from before; signature_ keeps counting across the gap.
  haveFrame_ = false;
  return kOk;
}

int UdpClient::QueryVersion(uint16_t& version) {
  version = kVersion;
  return kOk;
}

int UdpClient::StartDataTransmission() {
  if (socket_ < 0) return kNoDevice;
  transmitting_ = true;
  return kOk;
}

int UdpClient::StopDataTransmission() {
  transmitting_ = false;
  haveFrame_ = false;
  return kOk;
}

int UdpClient::GetData(PoseRecord& pose) {
  if (socket_ < 0 || !transmitting_) return kNoDevice;
  uint8_t buffer[kDatagramBytes + 1];
  for (int i = 0; i < kReadsPerFrame; ++i) {
    // One byte more than a datagram: a longer one shows its size and is dropped.
    const ssize_t got = ::recv(socket_, buffer, sizeof buffer, MSG_TRUNC);
    // Negative means the queue is empty, as the socket does not block, or that the read failed;
    // either way the last good pose still stands.
    if (got < 0) break;
    PoseRecord next;
    if (!DecodeDatagram(buffer, static_cast<size_t>(got), next)) continue;
    // Wraps from 65535 to 0, so compare signatures for difference, not for order.
    next.frameSignature = ++signature_;
    latest_ = next;
    haveFrame_ = true;
  }
  if (!haveFrame_) return kNoDevice;
  pose = latest_;
  return kOk;
}

// FakeClient -----------------------------------------------------------------------------------

int FakeClient::RegisterWindowHandle(void*) {
  state_->calls.push_back("RegisterWindowHandle");
  return state_->registerResult;
}

int FakeClient::UnregisterWindowHandle() {
  state_->calls.push_back("UnregisterWindowHandle");
  return kOk;
}

int FakeClient::RegisterProgramProfileID(uint16_t profile) {
  state_->calls.push_back("RegisterProgramProfileID " + std::to_string(profile));
  return state_->profileResult;
}

int FakeClient::QueryVersion(uint16_t& version) {
  state_->calls.push_back("QueryVersion");
  // On a scripted failure the caller's version stays untouched.
  if (state_->versionResult == kOk) version = state_->version;
  return state_->versionResult;
}

int FakeClient::RequestData(uint16_t mask) {
  state_->calls.push_back("RequestData " + std::to_string(mask));
  return state_->requestResult;
}

int FakeClient::GetData(PoseRecord& pose) {
  state_->calls.push_back("GetData");
  if (state_->getDataResult == kOk) pose = state_->pose;
  return state_->getDataResult;
}

int FakeClient::StartCursor() {
  state_->calls.push_back("StartCursor");
  return kOk;
}

int FakeClient::StopCursor() {
  state_->calls.push_back("StopCursor");
  return state_->stopCursorResult;
}

int FakeClient::StartDataTransmission() {
  state_->calls.push_back("StartDataTransmission");
  return state_->startResult;
}

int FakeClient::StopDataTransmission() {
  state_->calls.push_back("StopDataTransmission");
  return kOk;
}

}  // namespace platform::headtrack
