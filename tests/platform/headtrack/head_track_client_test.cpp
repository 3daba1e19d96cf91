/*
 * Checks how head-tracker clients turn UDP datagrams into pose records, and what they answer when
 * there is no data or no device. Datagram packs six doubles into the 48 bytes of the wire form;
 * the decoding tests hand these straight to DecodeDatagram, while the client tests send them
 * through a real loopback socket with Sender. A client is registered first, which binds its port,
 * then started, then polled with GetData. WaitForFrame does the polling and uses the frame
 * signature to tell a new pose from a repeated one.
 */
#include "platform/headtrack/head_track_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace ht = platform::headtrack;

namespace {

std::vector<uint8_t> Datagram(const double (&v)[6]) {
  std::vector<uint8_t> out;
  for (double d : v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    // Shifting puts the low byte first whatever the byte order of the machine: 1.0, with the bits
    // 0x3FF0000000000000, becomes six zero bytes, then F0 and 3F.
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  }
  return out;
}

// The order is x, y, z, yaw, pitch, roll. Fifty centimetres and 180 degrees both map to 16384, so
// 10 cm gives 10 * 16384 / 50 = 3276.8 and 45 degrees gives 45 * 16384 / 180 = 4096.
TEST(UdpDatagramTest, DegreesAndCentimetresBecomeTrackerUnits) {
  ht::PoseRecord pose;
  const auto d = Datagram({50.0, -25.0, 10.0, 180.0, -90.0, 45.0});
  ASSERT_TRUE(ht::UdpClient::DecodeDatagram(d.data(), d.size(), pose));
  EXPECT_FLOAT_EQ(pose.x, 16384.0f);
  EXPECT_FLOAT_EQ(pose.y, -8192.0f);
  EXPECT_FLOAT_EQ(pose.z, 3276.8f);
  EXPECT_FLOAT_EQ(pose.yaw, 16384.0f);
  EXPECT_FLOAT_EQ(pose.pitch, -8192.0f);
  EXPECT_FLOAT_EQ(pose.roll, 4096.0f);
}

TEST(UdpDatagramTest, WrongSizesAndValuesThatAreNotFiniteAreDropped) {
  ht::PoseRecord pose;
  // The size must be exactly 48: one byte less and one byte more are both refused, and so is a
  // null pointer with the right size.
  auto d = Datagram({1, 2, 3, 4, 5, 6});
  EXPECT_FALSE(ht::UdpClient::DecodeDatagram(d.data(), 47, pose));
  d.push_back(0);
  EXPECT_FALSE(ht::UdpClient::DecodeDatagram(d.data(), d.size(), pose));
  EXPECT_FALSE(ht::UdpClient::DecodeDatagram(nullptr, 48, pose));
  // 1.0e300 is a finite double but too large for the float fields of the pose, so it has to be
  // dropped like the other two. The inner loop puts each bad value in each of the six places, so a
  // check left out for one field shows by its index.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), 1.0e300}) {
    for (int at = 0; at < 6; ++at) {
      double v[6] = {1, 2, 3, 4, 5, 6};
      v[at] = bad;
      const auto b = Datagram(v);
      EXPECT_FALSE(ht::UdpClient::DecodeDatagram(b.data(), b.size(), pose)) << at;
    }
  }
}

TEST(NullClientTest, EveryCallSaysThereIsNoLibrary) {
  ht::NullClient client;
  ht::PoseRecord pose;
  uint16_t version = 0;
  EXPECT_EQ(client.RegisterWindowHandle(nullptr), ht::kNoLibrary);
  EXPECT_EQ(client.QueryVersion(version), ht::kNoLibrary);
  EXPECT_EQ(client.GetData(pose), ht::kNoLibrary);
  EXPECT_EQ(client.StartDataTransmission(), ht::kNoLibrary);
}

// A tracker program on this machine.
class Sender {
 public:
  // The socket is not bound, so the system picks the sending port at the first send. Port and
  // address go in network byte order.
  explicit Sender(uint16_t port) : socket_(::socket(AF_INET, SOCK_DGRAM, 0)) {
    to_.sin_family = AF_INET;
    to_.sin_port = htons(port);
    to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ~Sender() { ::close(socket_); }
  // The size is given apart from the bytes so that a test can send a cut datagram; it must not
  // exceed bytes.size().
  bool Send(const std::vector<uint8_t>& bytes, size_t size) {
    return ::sendto(socket_, bytes.data(), size, 0, reinterpret_cast<const sockaddr*>(&to_),
                    sizeof to_) == static_cast<ssize_t>(size);
  }
  bool Send(const std::vector<uint8_t>& bytes) { return Send(bytes, bytes.size()); }

 private:
  int socket_;
  sockaddr_in to_{};
};

// Polls until the client delivers a frame after `after`; false after five seconds.
bool WaitForFrame(ht::UdpClient& client, uint16_t after, ht::PoseRecord& pose) {
  // The steady clock does not jump when the system time is set, so the limit holds.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    // GetData keeps returning kOk with the last frame when nothing new has come, so success alone
    // is not enough; the signature must have changed as well.
    if (client.GetData(pose) == ht::kOk && pose.frameSignature != after) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Port 0 lets the system choose a free port, so tests running side by side do not collide. The
// number is known once the client is registered, which is why Sender is made after that.
// Signatures start at 1, so 0 can stand for no frame seen yet.
TEST(UdpClientTest, EachDatagramOnLoopbackIsANewFrameAndBadOnesAreIgnored) {
  auto client = ht::UdpClient::Create(0);
  ht::PoseRecord pose;
  EXPECT_EQ(client->GetData(pose), ht::kNoDevice);
  ASSERT_EQ(client->RegisterWindowHandle(nullptr), ht::kOk);
  ASSERT_NE(client->BoundPort(), 0);
  ASSERT_EQ(client->StartDataTransmission(), ht::kOk);
  EXPECT_EQ(client->GetData(pose), ht::kNoDevice);  // nothing yet
  Sender sender(client->BoundPort());

  ASSERT_TRUE(sender.Send(Datagram({0, 0, 0, 90, 0, 0})));
  ASSERT_TRUE(WaitForFrame(*client, 0, pose));
  EXPECT_EQ(pose.frameSignature, 1);
  EXPECT_FLOAT_EQ(pose.yaw, 8192.0f);
  ASSERT_TRUE(sender.Send(Datagram({0, 0, 0, -90, 0, 0})));
  ASSERT_TRUE(WaitForFrame(*client, 1, pose));
  EXPECT_EQ(pose.frameSignature, 2);
  EXPECT_FLOAT_EQ(pose.yaw, -8192.0f);

  // A short datagram and a NaN go unseen; the frame after them is the third.
  const auto good = Datagram({0, 0, 0, 45, 0, 0});
  // 47 of the 48 bytes are sent. If either bad datagram were taken as a frame, the wait below
  // would end with another signature or without the 45 degree yaw.
  ASSERT_TRUE(sender.Send(good, 47));
  ASSERT_TRUE(sender.Send(Datagram({std::numeric_limits<double>::quiet_NaN(), 0, 0, 0, 0, 0})));
  ASSERT_TRUE(sender.Send(good));
  ASSERT_TRUE(WaitForFrame(*client, 2, pose));
  EXPECT_EQ(pose.frameSignature, 3);
  EXPECT_FLOAT_EQ(pose.yaw, 4096.0f);
  // No new datagram: the same frame again.
  EXPECT_EQ(client->GetData(pose), ht::kOk);
  EXPECT_EQ(pose.frameSignature, 3);

  // After the stop the last pose is no longer handed out, and unregistering gives the port up, so
  // BoundPort falls back to 0.
  EXPECT_EQ(client->StopDataTransmission(), ht::kOk);
  EXPECT_EQ(client->GetData(pose), ht::kNoDevice);
  EXPECT_EQ(client->UnregisterWindowHandle(), ht::kOk);
  EXPECT_EQ(client->BoundPort(), 0);
}

// The first client must stay registered while the second tries the same port. A client whose
// registration failed also refuses to start.
TEST(UdpClientTest, APortInUseIsNoDevice) {
  auto first = ht::UdpClient::Create(0);
  ASSERT_EQ(first->RegisterWindowHandle(nullptr), ht::kOk);
  auto second = ht::UdpClient::Create(first->BoundPort());
  EXPECT_EQ(second->RegisterWindowHandle(nullptr), ht::kNoDevice);
  EXPECT_EQ(second->StartDataTransmission(), ht::kNoDevice);
}

}  // namespace
