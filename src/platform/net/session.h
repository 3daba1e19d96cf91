#pragma once
// A multiplayer session over ENet/UDP, shaped as the game calls it: providers, hosting,
// enumeration, joining, players and one group, guaranteed and unguaranteed messages with the
// session's system messages.
//
// A star: clients connect to the host, which hands out the player ids (32-bit, never 0), relays
// every message and stamps its sender (a client speaks only for its own players). One network
// thread owns the ENet host. Sends, the roster and the per-player receive queues are guarded by
// one lock (`lock_`, the only lock of this class); a condition variable wakes the receivers.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/wire.h"

namespace platform::net {

// The kind of service a provider gives; the game keys its time-outs and frame rates on it.
enum class ProviderKind { kIpx, kTcpIp, kSerial, kModem, kOther };

struct ProviderInfo {
  std::string name;
  ProviderKind kind;
};
// The providers this machine offers: one, "UDP/IP", of the TCP/IP kind.
const std::vector<ProviderInfo>& Providers();

// System messages, queued for every local player with sender 0. Each starts with its int32
// type; 5 adds the kind (1 player, 2 group) and the id, 7 and 33 the group and the player.
constexpr int32_t kSysDestroyPlayerOrGroup = 5;
constexpr int32_t kSysAddPlayerToGroup = 7;
constexpr int32_t kSysDeletePlayerFromGroup = 33;
constexpr int32_t kSysSessionLost = 49;
constexpr int32_t kSysKindPlayer = 1;
constexpr int32_t kSysKindGroup = 2;

// Test impairment, off by default: received datagrams dropped at a share, sends delayed by
// delayMs +- jitterMs. Its own generator, seeded here.
struct Impairment {
  double dropShare = 0.0;
  int delayMs = 0;
  int jitterMs = 0;
  uint32_t seed = 0x9E3779B9u;
};

struct SessionDesc {
  std::string name;
  std::string address;
  uint16_t port = 0;
  uint32_t maxPlayers = 0;
  uint32_t currentPlayers = 0;
};

struct PlayerInfo {
  PlayerId id = 0;
  std::string name;
  bool group = false;
  bool hostOwned = false;
  bool local = false;
};

struct Message {
  PlayerId from = 0;  // 0: a system message
  PlayerId to = 0;
  std::vector<uint8_t> data;
  uint64_t order = 0;  // arrival order among this session's queued messages
};

// Asks the session answering at address:port + 1 (never a broadcast); waits at most waitMs.
// False when nothing answered.
bool EnumSessions(const std::string& address, uint16_t port, uint32_t waitMs,
                  std::vector<SessionDesc>& out);

class Session {
 public:
  // timeoutMs: the provider's time-out T; a silent peer is dropped within it.
  explicit Session(uint32_t timeoutMs = 20000, Impairment impairment = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // The time-out T of the next Host or Join (the provider's, or a test's).
  void SetTimeout(uint32_t timeoutMs);
  // Hosts on address:port (0: a free port, with port + 1 free for enumeration too).
  bool Host(const std::string& address, uint16_t port, const std::string& name,
            uint32_t maxPlayers);
  // Joins the session at address:port; false when refused or nothing answered within T.
  bool Join(const std::string& address, uint16_t port);
  bool IsOpen() const;
  bool IsHost() const { return isHost_; }
  // The host's port (after Host or Join).
  uint16_t Port() const { return port_; }
  std::string SessionName() const;

  // A player of this computer; 0 on failure. Group ids come from the host only.
  PlayerId CreatePlayer(const std::string& name);
  PlayerId CreateGroup();
  bool DestroyPlayer(PlayerId id);
  bool AddPlayerToGroup(PlayerId group, PlayerId player);
  bool DeletePlayerFromGroup(PlayerId group, PlayerId player);
  std::vector<PlayerInfo> Players() const;

  // From a local player to a player, the group or 0 (everyone but the sender). False when the
  // sender is not ours, the addressee unknown or the message too large.
  bool Send(PlayerId from, PlayerId to, const void* data, size_t size, bool guaranteed);
  // The oldest message for `to` (0: any local player) from `from` (0: anyone). False when none.
  bool Receive(PlayerId to, PlayerId from, Message& out);
  // Waits until a message for `to` (0: any local player) is queued or waitMs passed.
  bool WaitForMessage(PlayerId to, uint32_t waitMs);
  // Drops the sends still waiting to go.
  void CancelSends();
  // Test impairment: this computer's sends are cut for ms from now, as by a pulled cable. The
  // unguaranteed ones are lost; the guaranteed ones wait and go, in order, when the cut ends.
  // The connection itself stays up (its keep-alives are the library's own).
  void CutSends(uint32_t ms);
  // Leaves: the host's players are destroyed on every client and the clients lose the session.
  void Close();
  // Stops without telling anyone (a machine that vanished), for tests.
  void Vanish();

  // Called by the network thread's ENet intercept; public for that callback only.
  bool DropReceived();

 private:
  struct Player {
    PlayerId id = 0;
    std::string name;
    bool group = false;
    bool hostOwned = false;
    int peer = -1;  // the owning peer's index on the host; -1 ours
    uint32_t connectId = 0;
    std::vector<PlayerId> members;  // a group's
  };
  struct Outgoing {
    int peer = 0;
    uint32_t connectId = 0;
    std::vector<uint8_t> bytes;
    bool reliable = true;
    uint64_t due = 0;
  };
  struct NetState;

  void Run();
  void Stop(bool graceful);
  void FlushSends(uint64_t now);
  void HandleEvent(void* event);
  void HandleHostFrame(int peer, uint32_t connectId, const Frame& frame);
  void HandleClientFrame(const Frame& frame);
  void ServeEnumeration();
  // Under lock_.
  void QueueFrameLocked(int peer, uint32_t connectId, const Frame& frame, bool reliable);
  void BroadcastLocked(const Frame& frame);
  void QueueSystemLocked(const std::vector<uint8_t>& data, PlayerId skip);
  void PushLocked(std::deque<Message>& queue, PlayerId from, PlayerId to,
                  const std::vector<uint8_t>& data);
  void RemovePlayerLocked(PlayerId id);
  void DeliverLocked(PlayerId from, PlayerId to, const std::vector<uint8_t>& data, bool guaranteed);
  bool AddToGroupLocked(PlayerId group, PlayerId player);
  bool RemoveFromGroupLocked(PlayerId group, PlayerId player);
  PlayerId NewIdLocked();
  uint32_t NextRandomLocked();
  uint64_t DueLocked(bool reliable);

  uint32_t timeoutMs_;
  const Impairment impairment_;
  bool isHost_ = false;
  uint16_t port_ = 0;

  mutable std::mutex lock_;
  std::condition_variable wake_;
  bool open_ = false;
  bool stopping_ = false;
  bool lost_ = false;
  bool refused_ = false;
  bool welcomed_ = false;
  std::string sessionName_;
  uint32_t maxPlayers_ = 0;
  std::map<PlayerId, Player> players_;
  std::map<PlayerId, std::deque<Message>> queues_;  // one per local player
  std::map<uint32_t, PlayerId> created_;            // token -> id of our own requests
  std::set<uint32_t> refusedTokens_;                // requests the full session refused
  std::deque<Outgoing> outgoing_;
  uint32_t nextToken_ = 1;
  uint64_t nextOrder_ = 1;
  uint32_t random_ = 1;
  uint64_t lastReliableDue_ = 0;
  uint64_t cutUntil_ = 0;  // sends cut before this time (CutSends)

  std::unique_ptr<NetState> net_;
  std::thread thread_;
};

// ENet's library start, once per process (start-up and tests).
bool InitNetwork();

}  // namespace platform::net
