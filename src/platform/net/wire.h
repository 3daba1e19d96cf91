#pragma once
// The frames the session layer sends between a host and its clients, and the enumeration
// datagrams. Every frame comes from outside: Decode bounds every length and drops what it does
// not know. Little-endian, field by field.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::net {

using PlayerId = uint32_t;

// Messages larger than this are refused by the sender and dropped by the receiver.
constexpr size_t kMaxMessage = 64 * 1024;
// Player and session names: at most this many characters; a NUL ends a name early.
constexpr size_t kMaxName = 31;

// Our application's identity and protocol version, carried by the connect request and the
// enumeration datagrams; a peer with other values is refused.
constexpr uint32_t kApplicationId = 0x5A56'4832;  // "ZVH2"
constexpr uint8_t kProtocolVersion = 1;
// The 32-bit connect data: the application id's low 24 bits and the version.
constexpr uint32_t ConnectData() {
  return (kApplicationId << 8) | kProtocolVersion;
}

enum class FrameKind : uint8_t {
  kWelcome = 1,         // host -> client: the session's name
  kCreateRequest = 2,   // client -> host: token, name
  kPlayerAdded = 3,     // host -> all: id, token (the requester's), flags, name
  kPlayerRemoved = 4,   // host -> all: id
  kGroupAdd = 5,        // host -> all: group, player
  kGroupRemove = 6,     // host -> all: group, player
  kData = 7,            // either way: from, to, flags, payload
  kDestroyRequest = 8,  // client -> host: id
  kGroupAddRequest = 9,
  kGroupRemoveRequest = 10,
  kCreateRefused = 11,  // host -> client: token (the session is full)
};
constexpr uint8_t kFrameKindLast = 11;

// Player flags of kPlayerAdded.
constexpr uint8_t kFlagGroup = 1;
constexpr uint8_t kFlagHostOwned = 2;
// Data flags.
constexpr uint8_t kFlagGuaranteed = 1;

struct Frame {
  FrameKind kind = FrameKind::kWelcome;
  uint32_t a = 0;  // id, group or sender
  uint32_t b = 0;  // token, player or addressee
  uint8_t flags = 0;
  std::string name;              // at most kMaxName characters
  std::vector<uint8_t> payload;  // at most kMaxMessage bytes
};

// The bytes of a frame; the name is cut to kMaxName characters, and a payload over kMaxMessage
// gives an empty result.
std::vector<uint8_t> Encode(const Frame& frame);
// False on anything short, long, unknown or out of range.
bool Decode(const uint8_t* data, size_t size, Frame& out);

// Enumeration: a query names our application and version; the answer adds the session.
struct SessionAnswer {
  std::string name;
  uint32_t maxPlayers = 0;
  uint32_t currentPlayers = 0;
  uint16_t port = 0;  // the session's own port
};
std::vector<uint8_t> EncodeQuery();
bool IsQuery(const uint8_t* data, size_t size);
std::vector<uint8_t> EncodeAnswer(const SessionAnswer& answer);
bool DecodeAnswer(const uint8_t* data, size_t size, SessionAnswer& out);

}  // namespace platform::net
