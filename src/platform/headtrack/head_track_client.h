#pragma once
// The head tracker's client, shaped as the game calls the tracker vendor's client library: ten
// calls, each returning kOk, kNoDevice or kNoLibrary, and a 68-byte pose record per frame.
// There is no vendor library on Linux; the clients are
//   - NullClient: no tracker software (every call kNoLibrary);
//   - UdpClient: a tracker program sending the opentrack UDP format to 127.0.0.1 on a port of
//     the player's settings;
//   - FakeClient: what a test scripts.
//
//   auto client = platform::headtrack::UdpClient::Create(4242);
//   client->RegisterWindowHandle(window);
//   client->StartDataTransmission();
//   platform::headtrack::PoseRecord pose;
//   if (client->GetData(pose) == platform::headtrack::kOk) { ... pose.yaw ... }

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform::headtrack {

constexpr int kOk = 0;
constexpr int kNoDevice = 1;
constexpr int kNoLibrary = 4;

// The program's profile and the pose values it asks for (roll, pitch, yaw, x, y, z).
constexpr uint16_t kProgramProfileId = 7001;
constexpr uint16_t kDataMask = 119;

// Rotations come in 16384 units per 180 degrees.
constexpr float kUnitsPerDegree = 16384.0f / 180.0f;
// Translations: 16384 units per 50 cm, about the reach of a seated head.
constexpr float kUnitsPerCentimetre = 16384.0f / 50.0f;

// The pose record as the client fills it, little-endian on the wire and in memory.
struct PoseRecord {
  uint16_t status = 0;
  uint16_t frameSignature = 0;
  uint32_t ioData = 0;
  float roll = 0, pitch = 0, yaw = 0;
  float x = 0, y = 0, z = 0;
  float rawX = 0, rawY = 0, rawZ = 0;
  float deltaX = 0, deltaY = 0, deltaZ = 0;
  float smoothX = 0, smoothY = 0, smoothZ = 0;
};
static_assert(sizeof(PoseRecord) == 68, "the pose record is 68 bytes");

class Client {
 public:
  virtual ~Client() = default;
  virtual int RegisterWindowHandle(void* window) = 0;
  virtual int UnregisterWindowHandle() = 0;
  virtual int RegisterProgramProfileID(uint16_t profile) = 0;
  // High byte major, low byte minor.
  virtual int QueryVersion(uint16_t& version) = 0;
  virtual int RequestData(uint16_t mask) = 0;
  virtual int GetData(PoseRecord& pose) = 0;
  virtual int StartCursor() = 0;
  virtual int StopCursor() = 0;
  virtual int StartDataTransmission() = 0;
  virtual int StopDataTransmission() = 0;
};

class NullClient : public Client {
 public:
  int RegisterWindowHandle(void*) override { return kNoLibrary; }
  int UnregisterWindowHandle() override { return kNoLibrary; }
  int RegisterProgramProfileID(uint16_t) override { return kNoLibrary; }
  int QueryVersion(uint16_t&) override { return kNoLibrary; }
  int RequestData(uint16_t) override { return kNoLibrary; }
  int GetData(PoseRecord&) override { return kNoLibrary; }
  int StartCursor() override { return kNoLibrary; }
  int StopCursor() override { return kNoLibrary; }
  int StartDataTransmission() override { return kNoLibrary; }
  int StopDataTransmission() override { return kNoLibrary; }
};

// The opentrack UDP format: 48-byte datagrams of six little-endian doubles, x, y, z in
// centimetres and yaw, pitch, roll in degrees. Registering the window binds 127.0.0.1:port
// (kNoDevice when it cannot); each datagram taken is a new frame with a new signature.
// Datagrams of another size or with a value that is not finite are dropped. GetData gives
// kNoDevice until a first frame arrives or while transmission is stopped.
class UdpClient : public Client {
 public:
  static constexpr size_t kDatagramBytes = 48;
  // The client's own version, 1.0.
  static constexpr uint16_t kVersion = 0x0100;
  // Datagrams read in one GetData at most (the rest wait for the next frame).
  static constexpr int kReadsPerFrame = 64;

  // Port 0 binds a free port (tests), BoundPort tells which.
  static std::unique_ptr<UdpClient> Create(uint16_t port);
  ~UdpClient() override;
  UdpClient(const UdpClient&) = delete;
  UdpClient& operator=(const UdpClient&) = delete;

  uint16_t BoundPort() const { return boundPort_; }
  // A datagram's pose; false when it is not a valid one.
  static bool DecodeDatagram(const uint8_t* data, size_t size, PoseRecord& pose);

  int RegisterWindowHandle(void* window) override;
  int UnregisterWindowHandle() override;
  int RegisterProgramProfileID(uint16_t) override { return kOk; }
  int QueryVersion(uint16_t& version) override;
  int RequestData(uint16_t) override { return kOk; }
  int GetData(PoseRecord& pose) override;
  // No cursor of the tracker's to give or take.
  int StartCursor() override { return kOk; }
  int StopCursor() override { return kOk; }
  int StartDataTransmission() override;
  int StopDataTransmission() override;

 private:
  explicit UdpClient(uint16_t port) : port_(port) {}
  void CloseSocket();

  uint16_t port_;
  uint16_t boundPort_ = 0;
  int socket_ = -1;
  bool transmitting_ = false;
  bool haveFrame_ = false;
  uint16_t signature_ = 0;
  PoseRecord latest_;
};

// What a FakeClient answers and what it was asked, kept outside it so a test reads it after
// the client is gone.
struct FakeState {
  int registerResult = kOk;
  int profileResult = kOk;
  int versionResult = kOk;
  uint16_t version = 0x0205;
  int requestResult = kOk;
  int stopCursorResult = kOk;
  int startResult = kOk;
  int getDataResult = kOk;
  PoseRecord pose;
  std::vector<std::string> calls;
};

class FakeClient : public Client {
 public:
  explicit FakeClient(FakeState* state) : state_(state) {}
  int RegisterWindowHandle(void*) override;
  int UnregisterWindowHandle() override;
  int RegisterProgramProfileID(uint16_t profile) override;
  int QueryVersion(uint16_t& version) override;
  int RequestData(uint16_t mask) override;
  int GetData(PoseRecord& pose) override;
  int StartCursor() override;
  int StopCursor() override;
  int StartDataTransmission() override;
  int StopDataTransmission() override;

 private:
  FakeState* state_;
};

}  // namespace platform::headtrack
