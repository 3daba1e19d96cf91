/*
 * Runs a multiplayer session on ENet, as host or client, with one network thread per open session.
 * Callers such as Send and CreatePlayer put encoded frames into outgoing_ under lock_; Run passes
 * those that are due to ENet, then turns what arrives into roster changes and queued messages for
 * Receive. The host's roster decides: a client's request is checked there and comes back as a
 * broadcast frame that every client applies to its own copy. Host or Join starts the thread, Stop
 * ends it, and the session can then be opened again. The functions ending in Locked expect lock_
 * to be held already.
 */
#include "platform/net/session.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <cstring>

namespace platform::net {
namespace {

// Steady time, so a change of the system clock moves no deadline. The value has meaning only
// within this computer and is never put in a frame.
uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Peer slots of a host: the players and some spare, as a slot stays taken while it disconnects.
constexpr size_t kHostPeers = 32;
constexpr size_t kChannels = 2;  // 0 guaranteed (reliable, ordered), 1 not guaranteed
constexpr enet_uint32 kRefusedCode = 1;
// How long a closing session waits for its peers to acknowledge the disconnect.
constexpr uint64_t kCloseWaitMs = 2000;
// Both special values are negative, so they can't be mistaken for an ENet peer index, and
// DeliverLocked sends nothing to a negative peer other than the local one.
constexpr int kRemotePeer = -2;  // a client's record of a player on another computer
// Must stay equal to the default of Player::peer: players and groups that the host creates itself
// never set the field.
constexpr int kLocalPeer = -1;
// A client's roster: the host's word is taken, but never beyond this many players and groups.
constexpr size_t kMaxRoster = 256;

// The session whose network thread is servicing ENet, for the intercept callback.
thread_local Session* tl_servicing = nullptr;

// ENet calls this for each datagram before it reads it; 1 means the datagram is used up and goes
// no further. The callback gets no user pointer, hence the thread-local session.
int ENET_CALLBACK InterceptReceived(ENetHost*, ENetEvent*) {
  return tl_servicing != nullptr && tl_servicing->DropReceived() ? 1 : 0;
}

// Tries the text as a numeric address first and looks it up as a name only when that fails,
// because a lookup can block.
bool SetAddress(ENetAddress& address, const std::string& host, uint16_t port) {
  address.port = port;
  if (enet_address_set_host_ip(&address, host.c_str()) == 0) return true;
  return enet_address_set_host(&address, host.c_str()) == 0;
}

bool IsLoopback(const std::string& host) {
  return host.rfind("127.", 0) == 0 || host == "localhost";
}

// Each field becomes four bytes, lowest first, whatever the machine's own byte order: 258 gives 02
// 01 00 00. A removal notice with three fields is 12 bytes long.
std::vector<uint8_t> SystemBytes(std::initializer_list<int32_t> fields) {
  std::vector<uint8_t> bytes;
  for (int32_t f : fields) {
    const uint32_t v = static_cast<uint32_t>(f);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  return bytes;
}

// The impairment comes from settings: a share outside 0..1 (or not a number) and delays
// outside 0..a minute are brought within them.
constexpr int kMaxImpairmentDelayMs = 60000;
Impairment BoundedImpairment(Impairment in) {
  // Written as a negated comparison because every comparison with a NaN is false: a NaN lands here
  // and becomes 0, while a plain "<= 0.0" would let it through.
  if (!(in.dropShare > 0.0)) in.dropShare = 0.0;
  if (in.dropShare > 1.0) in.dropShare = 1.0;
  in.delayMs = std::clamp(in.delayMs, 0, kMaxImpairmentDelayMs);
  in.jitterMs = std::clamp(in.jitterMs, 0, kMaxImpairmentDelayMs);
  return in;
}

// Cuts by bytes, first to kMaxName and then at the first NUL, so a name with a NUL inside keeps
// only the part before it.
std::string CutName(const std::string& name) {
  std::string cut = name.substr(0, std::min(name.size(), kMaxName));
  const size_t nul = cut.find('\0');
  if (nul != std::string::npos) cut.resize(nul);
  return cut;
}

}  // namespace

// What only the network side needs. Host and Join fill it before the thread starts, and Stop
// destroys the ENet objects only after the thread has ended.
struct Session::NetState {
  ENetHost* host = nullptr;
  // Set for a host only; on a client it stays null, and Run then skips ServeEnumeration.
  ENetSocket enumSocket = ENET_SOCKET_NULL;
  // Written by Stop together with stopping_ under the lock, and read by Run once it has seen
  // stopping_.
  bool graceful = false;
  std::map<int, uint32_t> peers;  // host: connected peer index -> connect id
};

// The first call does the work and later ones return its remembered result, so a failed start is
// not tried again. The matching shutdown is registered only when the start succeeded.
bool InitNetwork() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = enet_initialize() == 0;
    if (ok) std::atexit(enet_deinitialize);
  });
  return ok;
}

const std::vector<ProviderInfo>& Providers() {
  static const std::vector<ProviderInfo> providers = {{"UDP/IP", ProviderKind::kTcpIp}};
  return providers;
}

bool EnumSessions(const std::string& address, uint16_t port, uint32_t waitMs,
                  std::vector<SessionDesc>& out) {
  // Enumeration uses port + 1, which does not exist for 0xFFFF: the sum would wrap to 0.
  if (!InitNetwork() || port == 0xFFFF) return false;
  ENetAddress target{};
  if (!SetAddress(target, address, static_cast<uint16_t>(port + 1))) return false;
  ENetSocket sock = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  if (sock == ENET_SOCKET_NULL) return false;
  ENetAddress local{};
  local.host = ENET_HOST_ANY;
  local.port = 0;
  if (IsLoopback(address)) enet_address_set_host_ip(&local, "127.0.0.1");
  bool found = false;
  if (enet_socket_bind(sock, &local) == 0) {
    std::vector<uint8_t> query = EncodeQuery();
    ENetBuffer buffer{query.data(), query.size()};
    if (enet_socket_send(sock, &target, &buffer, 1) > 0) {
      const uint64_t deadline = NowMs() + waitMs;
      uint8_t data[512];
      // Each pass takes the time anew and waits only for what is left, so stray datagrams can't
      // stretch the wait: with waitMs 500 and a stray one after 200, the next wait is at most 300.
      for (uint64_t now = NowMs(); !found && now < deadline; now = NowMs()) {
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        if (enet_socket_wait(sock, &condition, static_cast<enet_uint32>(deadline - now)) != 0)
          break;
        if (!(condition & ENET_SOCKET_WAIT_RECEIVE)) continue;
        ENetAddress from{};
        ENetBuffer in{data, sizeof data};
        const int got = enet_socket_receive(sock, &from, &in, 1);
        if (got < 0) break;
        SessionAnswer answer;
        // Only an answer from the very address and port that were asked counts. ServeEnumeration
        // replies from the same socket that got the query, so a real answer matches.
        if (got > 0 && from.host == target.host && from.port == target.port &&
            DecodeAnswer(data, static_cast<size_t>(got), answer)) {
          // Keeps the address as the caller wrote it and takes the port from the answer, which
          // gives the pair that Join needs. Entries already in out are left in place.
          out.push_back(
              {answer.name, address, answer.port, answer.maxPlayers, answer.currentPlayers});
          found = true;
        }
      }
    }
  }
  enet_socket_destroy(sock);
  return found;
}

// A time-out under 100 ms is raised to 100, here and in SetTimeout, so 0 never reaches the peer
// time-out or the wait in Join.
Session::Session(uint32_t timeoutMs, Impairment impairment)
    : timeoutMs_(std::max<uint32_t>(timeoutMs, 100)), impairment_(BoundedImpairment(impairment)) {
  // xorshift32 never leaves a state of 0, and NewIdLocked would then loop forever looking for an
  // id other than 0; a seed of 0 therefore becomes 1.
  random_ = impairment.seed != 0 ? impairment.seed : 1;
}

Session::~Session() {
  Close();
}

void Session::SetTimeout(uint32_t timeoutMs) {
  // Ignored while the network thread exists, since that thread reads timeoutMs_ without the lock.
  if (!thread_.joinable()) timeoutMs_ = std::max<uint32_t>(timeoutMs, 100);
}

bool Session::IsOpen() const {
  std::lock_guard<std::mutex> guard(lock_);
  return open_;
}

std::string Session::SessionName() const {
  std::lock_guard<std::mutex> guard(lock_);
  return sessionName_;
}

// Opens the game socket and the enumeration socket as a pair, then starts the thread. With a fixed
// port there is a single attempt; with port 0 a pair whose second port is taken is given up and a
// new one tried, up to 32 times.
bool Session::Host(const std::string& address, uint16_t port, const std::string& name,
                   uint32_t maxPlayers) {
  if (thread_.joinable() || !InitNetwork()) return false;
  auto net = std::make_unique<NetState>();
  // With port 0 the system picks one; port + 1 must be free as well for enumeration.
  for (int attempt = 0; attempt < 32 && net->host == nullptr; ++attempt) {
    ENetAddress at{};
    if (!SetAddress(at, address, port)) return false;
    ENetHost* host = enet_host_create(&at, kHostPeers, kChannels, 0, 0);
    if (host == nullptr) {
      if (port != 0) return false;
      continue;
    }
    // With port 0 the real number is known only after the bind, so it is read back from the
    // socket. The enumeration socket takes the same local address, one port higher.
    ENetAddress bound{};
    enet_socket_get_address(host->socket, &bound);
    ENetSocket sock = ENET_SOCKET_NULL;
    if (bound.port != 0xFFFF) sock = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ENetAddress enumAt = bound;
    enumAt.port = static_cast<uint16_t>(bound.port + 1);
    if (sock != ENET_SOCKET_NULL && enet_socket_bind(sock, &enumAt) == 0) {
      // ServeEnumeration reads until nothing is left; on a blocking socket that last read would
      // stall the whole network thread.
      enet_socket_set_option(sock, ENET_SOCKOPT_NONBLOCK, 1);
      net->host = host;
      net->enumSocket = sock;
      port_ = bound.port;
      break;
    }
    if (sock != ENET_SOCKET_NULL) enet_socket_destroy(sock);
    enet_host_destroy(host);
    if (port != 0) return false;
  }
  if (net->host == nullptr) return false;
  // Leaves 64 bytes beyond the largest message for the rest of the frame around it.
  net->host->maximumPacketSize = kMaxMessage + 64;
  net->host->intercept = InterceptReceived;
  {
    // All state is set before the thread starts, as Run uses net_ at once. Clearing the flags here
    // is what lets a stopped session be opened again.
    std::lock_guard<std::mutex> guard(lock_);
    isHost_ = true;
    open_ = true;
    stopping_ = lost_ = refused_ = false;
    welcomed_ = true;
    sessionName_ = CutName(name);
    maxPlayers_ = maxPlayers;
    net_ = std::move(net);
  }
  thread_ = std::thread([this] { Run(); });
  return true;
}

// Blocks until the host's welcome, a refusal, a loss or the time-out. The port is 0 for our own
// end, so the system picks one, and the ENet host has a single peer slot: the server is always
// peer 0.
bool Session::Join(const std::string& address, uint16_t port) {
  if (thread_.joinable() || !InitNetwork()) return false;
  ENetAddress server{};
  if (!SetAddress(server, address, port)) return false;
  ENetAddress local{};
  local.host = ENET_HOST_ANY;
  local.port = 0;
  if (IsLoopback(address)) enet_address_set_host_ip(&local, "127.0.0.1");
  auto net = std::make_unique<NetState>();
  net->host = enet_host_create(&local, 1, kChannels, 0, 0);
  if (net->host == nullptr) return false;
  net->host->maximumPacketSize = kMaxMessage + 64;
  net->host->intercept = InterceptReceived;
  // The connect data travels with the connection request; the host compares it with its own
  // ConnectData and turns the peer away when they differ.
  if (enet_host_connect(net->host, &server, kChannels, ConnectData()) == nullptr) {
    enet_host_destroy(net->host);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    isHost_ = false;
    open_ = true;
    stopping_ = lost_ = refused_ = welcomed_ = false;
    port_ = port;
    net_ = std::move(net);
  }
  thread_ = std::thread([this] { Run(); });
  bool welcomed = false;
  {
    std::unique_lock<std::mutex> guard(lock_);
    // The wait also ends on a refusal or a loss, so the result needs the extra test of welcomed_.
    // The lock is still held while it is read.
    welcomed = wake_.wait_for(guard, std::chrono::milliseconds(timeoutMs_), [this] {
      return welcomed_ || refused_ || lost_;
    }) && welcomed_;
  }
  // Runs after the lock is released: Vanish joins the network thread, which needs that lock to
  // finish.
  if (!welcomed) Vanish();
  return welcomed;
}

// Body of the network thread. It calls ENet without holding lock_, because the intercept callback
// ends in DropReceived, which locks it, and the mutex is not recursive.
void Session::Run() {
  tl_servicing = this;
  ENetHost* host = net_->host;
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      if (stopping_) break;
    }
    FlushSends(NowMs());
    ENetEvent event;
    // Waits at most 1 ms for traffic, which also bounds how long a newly queued frame or a stop
    // request goes unnoticed on an idle connection. This call also puts the packets from
    // FlushSends on the wire.
    int got = enet_host_service(host, &event, 1);
    while (got > 0) {
      HandleEvent(&event);
      got = enet_host_check_events(host, &event);
    }
    if (net_->enumSocket != ENET_SOCKET_NULL) ServeEnumeration();
  }
  if (net_->graceful) {
    // The largest possible time makes every frame due, so delayed and held ones go out too, among
    // them the player removals that Close has just queued.
    FlushSends(UINT64_MAX);
    for (size_t i = 0; i < host->peerCount; ++i) {
      // The "later" form lets ENet deliver the packets already queued for the peer before it
      // disconnects.
      if (host->peers[i].state == ENET_PEER_STATE_CONNECTED)
        enet_peer_disconnect_later(&host->peers[i], 0);
    }
    // The shorter of the two limits counts: with a time-out of 500 ms the wait is 500, with 20000
    // it is 2000.
    const uint64_t deadline = NowMs() + std::min<uint64_t>(kCloseWaitMs, timeoutMs_);
    for (;;) {
      bool anyone = false;
      for (size_t i = 0; i < host->peerCount; ++i) {
        const ENetPeerState s = host->peers[i].state;
        if (s != ENET_PEER_STATE_DISCONNECTED && s != ENET_PEER_STATE_ZOMBIE) anyone = true;
      }
      if (!anyone || NowMs() >= deadline) break;
      ENetEvent event;
      // Events must still be served for the disconnects to complete. Packets that arrive now are
      // no longer handled but belong to us, so they are destroyed.
      if (enet_host_service(host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_RECEIVE)
        enet_packet_destroy(event.packet);
    }
  }
  tl_servicing = nullptr;
}

// Moves the due frames out under the lock and hands them to ENet after releasing it, so callers
// never wait on ENet. Frames keep their queue order, and a due time of 0 means at once.
void Session::FlushSends(uint64_t now) {
  std::vector<Outgoing> due;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (auto it = outgoing_.begin(); it != outgoing_.end();) {
      if (it->due <= now) {
        due.push_back(std::move(*it));
        it = outgoing_.erase(it);
      } else {
        ++it;
      }
    }
  }
  ENetHost* host = net_->host;
  for (Outgoing& out : due) {
    if (out.peer < 0 || static_cast<size_t>(out.peer) >= host->peerCount) continue;
    ENetPeer* peer = &host->peers[out.peer];
    if (peer->state != ENET_PEER_STATE_CONNECTED) continue;
    // A slot may have been taken over by a new connection since the frame was queued; the connect
    // id tells the two apart. A client queues with id 0 and has one peer, so it is not checked
    // there.
    if (isHost_ && peer->connectID != out.connectId) continue;
    ENetPacket* packet = enet_packet_create(out.bytes.data(), out.bytes.size(),
                                            out.reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    // ENet owns the packet only when the send succeeds; after a failure it is still ours to
    // destroy. Channel 0 carries the guaranteed frames, channel 1 the others.
    if (packet != nullptr && enet_peer_send(peer, out.reliable ? 0 : 1, packet) != 0)
      enet_packet_destroy(packet);
  }
}

void Session::HandleEvent(void* raw) {
  ENetEvent& event = *static_cast<ENetEvent*>(raw);
  ENetHost* host = net_->host;
  // The peer's position in ENet's array is the index used throughout for frames, players and
  // net_->peers.
  const int index = static_cast<int>(event.peer - host->peers);
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT: {
      // A silent peer is dropped within T.
      enet_peer_timeout(event.peer, 0, timeoutMs_ / 2, timeoutMs_);
      if (!isHost_) break;
      if (event.data != ConnectData()) {
        enet_peer_disconnect_now(event.peer, kRefusedCode);
        break;
      }
      // Held to the end of the case, so no roster change can be queued between the snapshot sent
      // here and the entry in net_->peers that brings later broadcasts to this client.
      std::lock_guard<std::mutex> guard(lock_);
      const uint32_t connectId = event.peer->connectID;
      net_->peers[index] = connectId;
      // The roster first and the welcome last: a joiner that has been welcomed knows every
      // player and the group.
      for (const auto& [id, p] : players_) {
        Frame added;
        added.kind = FrameKind::kPlayerAdded;
        added.a = id;
        added.flags =
            static_cast<uint8_t>((p.group ? kFlagGroup : 0) | (p.hostOwned ? kFlagHostOwned : 0));
        added.name = p.name;
        QueueFrameLocked(index, connectId, added, true);
      }
      // A second pass, because a client's AddToGroupLocked ignores a pair unless it knows both the
      // group and the player, and the map's order by id could put a group before its members.
      for (const auto& [id, p] : players_) {
        for (PlayerId member : p.members) {
          Frame add;
          add.kind = FrameKind::kGroupAdd;
          add.a = id;
          add.b = member;
          QueueFrameLocked(index, connectId, add, true);
        }
      }
      Frame welcome;
      welcome.kind = FrameKind::kWelcome;
      welcome.name = sessionName_;
      QueueFrameLocked(index, connectId, welcome, true);
      break;
    }
    case ENET_EVENT_TYPE_RECEIVE: {
      Frame frame;
      if (Decode(event.packet->data, event.packet->dataLength, frame)) {
        if (isHost_)
          HandleHostFrame(index, event.peer->connectID, frame);
        else
          HandleClientFrame(frame);
      }
      enet_packet_destroy(event.packet);
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT: {
      std::lock_guard<std::mutex> guard(lock_);
      if (isHost_) {
        // Only peers that passed the connect data test have an entry; without one there are no
        // players to remove.
        auto known = net_->peers.find(index);
        if (known == net_->peers.end()) break;
        const uint32_t connectId = known->second;
        // Erased before the players go, so the removal broadcasts are not queued for the peer that
        // has just left.
        net_->peers.erase(known);
        // The ids are gathered first because RemovePlayerLocked erases from the map being walked.
        std::vector<PlayerId> gone;
        for (const auto& [id, p] : players_) {
          if (p.peer == index && p.connectId == connectId) gone.push_back(id);
        }
        for (PlayerId id : gone) RemovePlayerLocked(id);
      } else {
        // A connection that ends before the welcome counts as refused, whatever the cause, and
        // lets Join return early.
        if (!welcomed_) refused_ = true;
        // The host went: its players first, then the session.
        std::vector<PlayerId> gone;
        for (const auto& [id, p] : players_) {
          if (p.hostOwned && !p.group) gone.push_back(id);
        }
        for (PlayerId id : gone) RemovePlayerLocked(id);
        if (welcomed_) QueueSystemLocked(SystemBytes({kSysSessionLost}), 0);
        lost_ = true;
        // Only the session closes here. Queues of local players stay until Stop, so Receive can
        // still fetch the removals and the session-lost message.
        open_ = false;
        wake_.notify_all();
      }
      break;
    }
    case ENET_EVENT_TYPE_NONE:
      break;
  }
}

// Handles a client's frame on the host. The peer index and connect id come from ENet, not from the
// frame, and owned() requires both to match, so an id held by someone else, or by an earlier
// connection in the same slot, is rejected.
void Session::HandleHostFrame(int peer, uint32_t connectId, const Frame& frame) {
  std::lock_guard<std::mutex> guard(lock_);
  auto owned = [&](PlayerId id) {
    auto it = players_.find(id);
    return it != players_.end() && !it->second.group && it->second.peer == peer &&
           it->second.connectId == connectId;
  };
  switch (frame.kind) {
    case FrameKind::kCreateRequest: {
      size_t people = 0;
      for (const auto& entry : players_) people += entry.second.group ? 0 : 1;
      // Token 0 is the mark for "not your request" in the answers below, so a request can't use
      // it.
      if (frame.b == 0) break;
      // Groups are not counted. With maxPlayers_ 4 and four players present, the fifth request is
      // refused. The host's own CreatePlayer does not check this limit.
      if (people >= maxPlayers_) {
        Frame refused;
        refused.kind = FrameKind::kCreateRefused;
        refused.b = frame.b;
        QueueFrameLocked(peer, connectId, refused, true);
        break;
      }
      const PlayerId id = NewIdLocked();
      Player& p = players_[id];
      p.id = id;
      p.name = frame.name;
      p.peer = peer;
      p.connectId = connectId;
      // Only the requester learns its token: tokens are each client's own counter.
      Frame added;
      added.kind = FrameKind::kPlayerAdded;
      added.a = id;
      added.name = p.name;
      for (const auto& [index, connect] : net_->peers) {
        added.b = index == peer ? frame.b : 0;
        QueueFrameLocked(index, connect, added, true);
      }
      break;
    }
    case FrameKind::kDestroyRequest:
      if (owned(frame.a)) RemovePlayerLocked(frame.a);
      break;
    case FrameKind::kGroupAddRequest:
      // Only the player must belong to the sender; that frame.a really is a group is checked in
      // AddToGroupLocked.
      if (owned(frame.b)) AddToGroupLocked(frame.a, frame.b);
      break;
    case FrameKind::kGroupRemoveRequest:
      if (owned(frame.b)) RemoveFromGroupLocked(frame.a, frame.b);
      break;
    case FrameKind::kData:
      // A client speaks only for its own players, to players or groups we know.
      if (!owned(frame.a)) break;
      if (frame.b != 0 && players_.find(frame.b) == players_.end()) break;
      DeliverLocked(frame.a, frame.b, frame.payload, (frame.flags & kFlagGuaranteed) != 0);
      break;
    default:
      break;  // host frames from a client are dropped
  }
}

void Session::HandleClientFrame(const Frame& frame) {
  std::lock_guard<std::mutex> guard(lock_);
  switch (frame.kind) {
    case FrameKind::kWelcome:
      sessionName_ = frame.name;
      welcomed_ = true;
      wake_.notify_all();
      break;
    case FrameKind::kPlayerAdded: {
      // Only new ids count against the limit; a notice about a player already known still updates
      // it.
      if (players_.count(frame.a) == 0 && players_.size() >= kMaxRoster) break;
      Player& p = players_[frame.a];
      p.id = frame.a;
      p.name = frame.name;
      p.group = (frame.flags & kFlagGroup) != 0;
      p.hostOwned = (frame.flags & kFlagHostOwned) != 0;
      p.peer = kRemotePeer;
      auto request = created_.find(frame.b);
      // Matches the notice to a CreatePlayer call that is still waiting. A token already answered
      // is no longer 0 and can't be bound to a second id.
      if (frame.b != 0 && request != created_.end() && request->second == 0) {
        request->second = frame.a;
        p.peer = kLocalPeer;
        // Creates the empty queue. Having a queue is what marks a player as local in Send,
        // AddPlayerToGroup and DeletePlayerFromGroup.
        queues_[frame.a];
      }
      wake_.notify_all();
      break;
    }
    case FrameKind::kPlayerRemoved:
      if (players_.count(frame.a) != 0) RemovePlayerLocked(frame.a);
      break;
    case FrameKind::kCreateRefused:
      // Only tokens still awaited are stored, so a late refusal leaves nothing behind in the set.
      if (created_.count(frame.b) != 0) {
        refusedTokens_.insert(frame.b);
        wake_.notify_all();
      }
      break;
    case FrameKind::kGroupAdd:
      AddToGroupLocked(frame.a, frame.b);
      break;
    case FrameKind::kGroupRemove:
      RemoveFromGroupLocked(frame.a, frame.b);
      break;
    case FrameKind::kData: {
      // The host has already resolved groups and "everyone" in DeliverLocked, so frame.b is a
      // single player here and needs a queue of its own.
      auto queue = queues_.find(frame.b);
      if (queue == queues_.end() || players_.find(frame.a) == players_.end()) break;
      PushLocked(queue->second, frame.a, frame.b, frame.payload);
      wake_.notify_all();
      break;
    }
    default:
      break;
  }
}

void Session::ServeEnumeration() {
  uint8_t data[64];
  // At most 16 datagrams per pass, other than queries included, so a burst can't keep the thread
  // from servicing the game connection.
  for (int i = 0; i < 16; ++i) {
    ENetAddress from{};
    ENetBuffer in{data, sizeof data};
    const int got = enet_socket_receive(net_->enumSocket, &from, &in, 1);
    if (got <= 0) return;
    if (!IsQuery(data, static_cast<size_t>(got))) continue;
    SessionAnswer answer;
    {
      std::lock_guard<std::mutex> guard(lock_);
      answer.name = sessionName_;
      answer.maxPlayers = maxPlayers_;
      for (const auto& entry : players_) answer.currentPlayers += entry.second.group ? 0 : 1;
      answer.port = port_;
    }
    std::vector<uint8_t> bytes = EncodeAnswer(answer);
    ENetBuffer out{bytes.data(), bytes.size()};
    enet_socket_send(net_->enumSocket, &from, &out, 1);
  }
}

// Encodes at once, so the caller may reuse the frame, as the loop for kPlayerAdded does with a
// different token for each peer.
void Session::QueueFrameLocked(int peer, uint32_t connectId, const Frame& frame, bool reliable) {
  uint64_t due = DueLocked(reliable);
  if (cutUntil_ != 0 && NowMs() < cutUntil_) {
    if (!reliable) return;
    // Held until the cut ends, behind every guaranteed send before it.
    due = std::max({due, cutUntil_, lastReliableDue_});
    lastReliableDue_ = due;
  }
  outgoing_.push_back({peer, connectId, Encode(frame), reliable, due});
}

void Session::CutSends(uint32_t ms) {
  std::lock_guard<std::mutex> guard(lock_);
  // At most a minute. A new call replaces the earlier end, and frames already in outgoing_ keep
  // their due times.
  cutUntil_ = NowMs() + std::min<uint32_t>(ms, kMaxImpairmentDelayMs);
}

void Session::BroadcastLocked(const Frame& frame) {
  if (!net_) return;
  for (const auto& [index, connect] : net_->peers) QueueFrameLocked(index, connect, frame, true);
}

// System messages never cross the network: host and clients each make them from their own roster
// changes. As ids are never 0, a skip of 0 leaves nobody out.
void Session::QueueSystemLocked(const std::vector<uint8_t>& data, PlayerId skip) {
  for (auto& [id, queue] : queues_) {
    if (id != skip) PushLocked(queue, 0, id, data);
  }
  wake_.notify_all();
}

void Session::PushLocked(std::deque<Message>& queue, PlayerId from, PlayerId to,
                         const std::vector<uint8_t>& data) {
  // One counter serves all queues, which lets Receive compare messages across them.
  queue.push_back({from, to, data, nextOrder_++});
}

// Serves players and groups alike. The id is also taken out of every member list, so DeliverLocked
// finds each member in the roster. The player's unread messages go with its queue.
void Session::RemovePlayerLocked(PlayerId id) {
  auto it = players_.find(id);
  if (it == players_.end()) return;
  // Read before the erase below, since the system message still needs the kind.
  const bool group = it->second.group;
  for (auto& entry : players_) {
    auto& m = entry.second.members;
    m.erase(std::remove(m.begin(), m.end(), id), m.end());
  }
  players_.erase(it);
  queues_.erase(id);
  if (isHost_) {
    Frame removed;
    removed.kind = FrameKind::kPlayerRemoved;
    removed.a = id;
    BroadcastLocked(removed);
  }
  QueueSystemLocked(SystemBytes({kSysDestroyPlayerOrGroup, group ? kSysKindGroup : kSysKindPlayer,
                                 static_cast<int32_t>(id)}),
                    id);
}

// The host's routing step, for its own sends and for relayed ones. The sender is left out of
// groups and of "everyone", but a message addressed directly to itself is delivered. In a group of
// 7, 9 and 12, a message from 9 goes to 7 and 12.
void Session::DeliverLocked(PlayerId from, PlayerId to, const std::vector<uint8_t>& data,
                            bool guaranteed) {
  std::vector<PlayerId> addressees;
  if (to == 0) {
    for (const auto& [id, p] : players_) {
      if (!p.group && id != from) addressees.push_back(id);
    }
  } else {
    auto it = players_.find(to);
    if (it == players_.end()) return;
    if (it->second.group) {
      for (PlayerId member : it->second.members) {
        if (member != from) addressees.push_back(member);
      }
    } else {
      addressees.push_back(to);
    }
  }
  for (PlayerId a : addressees) {
    const Player& p = players_[a];
    if (p.peer == kLocalPeer) {
      PushLocked(queues_[a], from, a, data);
      wake_.notify_all();
      continue;
    }
    if (p.peer < 0) continue;
    Frame frame;
    frame.kind = FrameKind::kData;
    frame.a = from;
    // Names the single addressee instead of the group or 0, so the client can pick the queue
    // without resolving anything.
    frame.b = a;
    frame.flags = guaranteed ? kFlagGuaranteed : 0;
    frame.payload = data;
    QueueFrameLocked(p.peer, p.connectId, frame, guaranteed);
  }
}

// Adding a member twice succeeds without a second broadcast or system message. A group can't be a
// member. On a client this runs only for the host's kGroupAdd.
bool Session::AddToGroupLocked(PlayerId group, PlayerId player) {
  auto g = players_.find(group);
  auto p = players_.find(player);
  if (g == players_.end() || !g->second.group || p == players_.end() || p->second.group)
    return false;
  auto& m = g->second.members;
  if (std::find(m.begin(), m.end(), player) != m.end()) return true;
  m.push_back(player);
  if (isHost_) {
    Frame add;
    add.kind = FrameKind::kGroupAdd;
    add.a = group;
    add.b = player;
    BroadcastLocked(add);
  }
  QueueSystemLocked(SystemBytes({kSysAddPlayerToGroup, static_cast<int32_t>(group),
                                 static_cast<int32_t>(player)}),
                    0);
  return true;
}

bool Session::RemoveFromGroupLocked(PlayerId group, PlayerId player) {
  auto g = players_.find(group);
  if (g == players_.end() || !g->second.group) return false;
  auto& m = g->second.members;
  auto it = std::find(m.begin(), m.end(), player);
  if (it == m.end()) return false;
  m.erase(it);
  if (isHost_) {
    Frame remove;
    remove.kind = FrameKind::kGroupRemove;
    remove.a = group;
    remove.b = player;
    BroadcastLocked(remove);
  }
  QueueSystemLocked(SystemBytes({kSysDeletePlayerFromGroup, static_cast<int32_t>(group),
                                 static_cast<int32_t>(player)}),
                    0);
  return true;
}

PlayerId Session::NewIdLocked() {
  // Unpredictable, never 0, never one in use.
  for (;;) {
    const PlayerId id = NextRandomLocked();
    if (id != 0 && players_.count(id) == 0) return id;
  }
}

// One state feeds player ids, jitter and dropped datagrams, so switching an impairment on also
// changes the ids that follow.
uint32_t Session::NextRandomLocked() {
  // xorshift32: the session's own generator, apart from the game's.
  uint32_t x = random_;
  // From state 1: the first step gives 8193, the second leaves it, and the third gives 8193 ^
  // 262176 = 270369.
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  random_ = x;
  return x;
}

// Gives the time a frame may go. Without delay or jitter this is 0, which FlushSends always treats
// as due.
uint64_t Session::DueLocked(bool reliable) {
  if (impairment_.delayMs <= 0 && impairment_.jitterMs <= 0) return 0;
  int64_t delay = impairment_.delayMs;
  if (impairment_.jitterMs > 0) {
    // For a delay of 100 and a jitter of 20 the span is 41: the remainder 0 to 40 less 20 gives
    // -20 to 20, so a frame waits 80 to 120 ms.
    const uint32_t span = static_cast<uint32_t>(2 * impairment_.jitterMs + 1);
    delay += static_cast<int64_t>(NextRandomLocked() % span) - impairment_.jitterMs;
  }
  // Jitter larger than the delay can make the sum negative; such a frame goes at once.
  uint64_t due = NowMs() + static_cast<uint64_t>(std::max<int64_t>(delay, 0));
  // Guaranteed messages keep their order whatever the jitter.
  if (reliable) {
    // If the previous guaranteed frame is due at 1110 and this one drew 1090, it waits until 1110.
    // Unguaranteed frames skip this and may overtake.
    due = std::max(due, lastReliableDue_);
    lastReliableDue_ = due;
  }
  return due;
}

bool Session::DropReceived() {
  if (impairment_.dropShare <= 0.0) return false;
  std::lock_guard<std::mutex> guard(lock_);
  // The share is scaled to the generator's 32-bit range: 0.25 gives a threshold of 1073741823, so
  // about a quarter of the draws fall below it.
  return NextRandomLocked() < static_cast<uint32_t>(impairment_.dropShare * 4294967295.0);
}

// Immediate on the host. A client sends a request and blocks until the answer, a refusal, a loss
// or the time-out; the wait releases the lock so the network thread can record the result.
PlayerId Session::CreatePlayer(const std::string& name) {
  std::unique_lock<std::mutex> guard(lock_);
  if (!open_) return 0;
  if (isHost_) {
    const PlayerId id = NewIdLocked();
    Player& p = players_[id];
    p.id = id;
    p.name = CutName(name);
    p.hostOwned = true;
    queues_[id];
    Frame added;
    added.kind = FrameKind::kPlayerAdded;
    added.a = id;
    added.flags = kFlagHostOwned;
    added.name = p.name;
    BroadcastLocked(added);
    return id;
  }
  uint32_t token = nextToken_++;
  // Skips 0 when the counter wraps, as that value means no token.
  if (token == 0) token = nextToken_++;
  created_[token] = 0;
  Frame request;
  request.kind = FrameKind::kCreateRequest;
  request.b = token;
  request.name = CutName(name);
  // On a client, peer 0 is the host, and the connect id is not looked at.
  QueueFrameLocked(0, 0, request, true);
  wake_.wait_for(guard, std::chrono::milliseconds(timeoutMs_),
                 [&] { return created_[token] != 0 || refusedTokens_.count(token) != 0 || lost_; });
  // Still 0 after a refusal, a loss or a time-out, which is the failure result.
  const PlayerId id = created_[token];
  created_.erase(token);
  refusedTokens_.erase(token);
  return id;
}

// A group gets no queue, so it can be addressed but can't itself send or receive.
PlayerId Session::CreateGroup() {
  std::lock_guard<std::mutex> guard(lock_);
  if (!open_ || !isHost_) return 0;
  const PlayerId id = NewIdLocked();
  Player& p = players_[id];
  p.id = id;
  p.group = true;
  p.hostOwned = true;
  Frame added;
  added.kind = FrameKind::kPlayerAdded;
  added.a = id;
  added.flags = kFlagGroup | kFlagHostOwned;
  BroadcastLocked(added);
  return id;
}

bool Session::DestroyPlayer(PlayerId id) {
  std::lock_guard<std::mutex> guard(lock_);
  auto it = players_.find(id);
  // On the host this lets groups through as well, since their peer field keeps the local default;
  // on a client a group is recorded as remote and gives false.
  if (!open_ || it == players_.end() || it->second.peer != kLocalPeer) return false;
  if (isHost_) {
    RemovePlayerLocked(id);
    return true;
  }
  Frame request;
  request.kind = FrameKind::kDestroyRequest;
  request.a = id;
  QueueFrameLocked(0, 0, request, true);
  // Gone here at once; the host's notice of it finds nothing more to do.
  queues_.erase(id);
  players_.erase(it);
  return true;
}

// On a client true means only that the request is queued. The local roster changes when the host's
// broadcast arrives. The host may add any player, a client only its own.
bool Session::AddPlayerToGroup(PlayerId group, PlayerId player) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!open_) return false;
  if (isHost_) return AddToGroupLocked(group, player);
  auto g = players_.find(group);
  if (g == players_.end() || !g->second.group || queues_.count(player) == 0) return false;
  Frame request;
  request.kind = FrameKind::kGroupAddRequest;
  request.a = group;
  request.b = player;
  QueueFrameLocked(0, 0, request, true);
  return true;
}

bool Session::DeletePlayerFromGroup(PlayerId group, PlayerId player) {
  std::lock_guard<std::mutex> guard(lock_);
  if (!open_) return false;
  if (isHost_) return RemoveFromGroupLocked(group, player);
  if (queues_.count(player) == 0) return false;
  Frame request;
  request.kind = FrameKind::kGroupRemoveRequest;
  request.a = group;
  request.b = player;
  QueueFrameLocked(0, 0, request, true);
  return true;
}

std::vector<PlayerInfo> Session::Players() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::vector<PlayerInfo> out;
  // The group test is needed because the host's groups carry the local peer value too.
  for (const auto& [id, p] : players_)
    out.push_back({id, p.name, p.group, p.hostOwned, !p.group && p.peer == kLocalPeer});
  return out;
}

// True means accepted for delivery, not delivered. Null data is allowed with size 0 and makes an
// empty message.
bool Session::Send(PlayerId from, PlayerId to, const void* data, size_t size, bool guaranteed) {
  if (size > kMaxMessage || (data == nullptr && size != 0)) return false;
  std::lock_guard<std::mutex> guard(lock_);
  if (!open_ || queues_.count(from) == 0) return false;
  if (to != 0 && players_.count(to) == 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> payload(bytes, bytes + size);
  // The host routes directly; a client hands everything to the host, even a message between two of
  // its own players.
  if (isHost_) {
    DeliverLocked(from, to, payload, guaranteed);
    return true;
  }
  Frame frame;
  frame.kind = FrameKind::kData;
  frame.a = from;
  frame.b = to;
  frame.flags = guaranteed ? kFlagGuaranteed : 0;
  frame.payload = std::move(payload);
  QueueFrameLocked(0, 0, frame, guaranteed);
  return true;
}

bool Session::Receive(PlayerId to, PlayerId from, Message& out) {
  std::lock_guard<std::mutex> guard(lock_);
  // Several local players' queues are read as one: the oldest matching message of them all.
  std::deque<Message>* best = nullptr;
  std::deque<Message>::iterator bestAt{};
  for (auto& [id, queue] : queues_) {
    if (to != 0 && id != to) continue;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      if (from != 0 && it->from != from) continue;
      if (best == nullptr || it->order < bestAt->order) {
        best = &queue;
        bestAt = it;
      }
      // Each queue is in arrival order, so its first match is its oldest and the rest need no
      // look. If one queue's match has order 12 and another's 9, the 9 is taken.
      break;
    }
  }
  if (best == nullptr) return false;
  out = std::move(*bestAt);
  best->erase(bestAt);
  return true;
}

// Looks at the addressee only, so a Receive that also asks for a certain sender may still find
// nothing afterwards.
bool Session::WaitForMessage(PlayerId to, uint32_t waitMs) {
  std::unique_lock<std::mutex> guard(lock_);
  return wake_.wait_for(guard, std::chrono::milliseconds(waitMs), [&] {
    for (const auto& [id, queue] : queues_) {
      if ((to == 0 || id == to) && !queue.empty()) return true;
    }
    return false;
  });
}

void Session::CancelSends() {
  std::lock_guard<std::mutex> guard(lock_);
  // Clears every kind of frame, requests and roster notices included. What FlushSends has already
  // given to ENet is not affected.
  outgoing_.clear();
}

// Must not be called from the network thread, which it joins, nor with lock_ held, which Run needs
// to see stopping_. Without a thread it only clears the state, so repeated calls do no harm.
void Session::Stop(bool graceful) {
  if (thread_.joinable()) {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stopping_ = true;
      open_ = false;
      net_->graceful = graceful;
    }
    thread_.join();
  }
  // Taken out under the lock: another thread's send may be looking at the peers.
  std::unique_ptr<NetState> net;
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Callers that lock afterwards find net_ null and open_ false, and the ENet objects can be
    // destroyed without holding the lock.
    net = std::move(net_);
    open_ = false;
    players_.clear();
    queues_.clear();
    created_.clear();
    refusedTokens_.clear();
    outgoing_.clear();
    wake_.notify_all();
  }
  if (net) {
    if (net->enumSocket != ENET_SOCKET_NULL) enet_socket_destroy(net->enumSocket);
    if (net->host != nullptr) enet_host_destroy(net->host);
  }
}

// Queues the removal of the host's own players first; the graceful part of Run then sends those
// frames ahead of the disconnects. Groups are left to end with the session.
void Session::Close() {
  if (!thread_.joinable()) {
    Stop(false);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (isHost_) {
      // The clients see our players go before they lose the session.
      std::vector<PlayerId> ours;
      for (const auto& [id, p] : players_) {
        if (p.peer == kLocalPeer && !p.group) ours.push_back(id);
      }
      for (PlayerId id : ours) RemovePlayerLocked(id);
    }
  }
  Stop(true);
}

void Session::Vanish() {
  // Peers get no disconnect message and notice the loss only through their own time-out.
  Stop(false);
}

}  // namespace platform::net
