#pragma once
// The multiplayer session object: providers (connections), hosting, enumerating and joining a
// session, the players and the game group, sending and receiving the game's messages, leaving
// and closing. One global instance, `_DPlay`, made ready at start-up (StartNet).
//
// Threads: the UI thread drives the session; in a battle the draw thread and the timer thread
// receive. The session layer's queues are locked and every receiving thread has its own receive
// buffer, so receivers may overlap.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/types.h"
#include "net/h2h_player.h"
#include "platform/net/session.h"

using DPID = platform::net::PlayerId;

// What a provider sets: frames per packet, the time-out T of every wait, the serial-link flag.
struct ProviderRow {
  SLong rateDivider;
  SLong timeout;
  bool serialLink;
};
ProviderRow ProviderRowFor(platform::net::ProviderKind kind);
// The row of a game started from a lobby.
ProviderRow LobbyProviderRow();

// False for the connections of two online game services (any case).
bool IsUsableConnection(const char* name);

// The lobby road's record, filled from the command line (create or join, the names and the
// host's address) until the shell's switches fill it.
struct LobbyRecord {
  bool present = false;
  bool create = false;
  std::string playerName;
  std::string sessionName;
  std::string address = "127.0.0.1";
  uint16_t port = 0;
};

class DPlay {
 public:
  struct ConnectionNode {
    std::string name;
    platform::net::ProviderKind kind;
  };

  // The connection and session lists.
  std::vector<ConnectionNode> connections;
  std::vector<std::string> sessions;
  std::vector<platform::net::SessionDesc> foundSessions;
  // The play interface: null when closed.
  std::unique_ptr<platform::net::Session> play;
  LobbyRecord lobby;

  SLong playersCreated = 0;
  SLong gameRunning = 0;
  SLong isHost = 0;
  SLong commsMode = 0;  // 1 host, 2 join
  SLong flags[4] = {};
  DPID hostAggregator = 0;
  DPID ownPlayer = 0;
  SLong mySlot = 0;
  DPID gameGroup = 0;
  SLong uiRefresh = 0;
  char sessionName[32] = {};
  char providerName[256] = {};
  char playerName[21] = {};
  // Never logged, traced or put in a crash report.
  char sessionPassword[10] = {};
  SLong RateDivider = 3;
  SLong GameType = 0;
  SLong sideRAF = 0;  // 1 when the local player chose the RAF
  SLong chatTarget = 0;
  SLong lobbied = 0;
  UByte lobbyReady = 0;
  UByte announcePending = 0;
  SLong sessionState[4] = {};
  UByte serialLink = 0;
  SLong timeout = 20000;
  // Frames being exchanged, resynchronisation requested or running: sends go unguaranteed (the
  // transfer's own messages excepted, state_transfer_resync.h).
  bool frameExchange = false;
  bool resyncRequested = false;
  bool resyncRunning = false;
  // A player in the campaign lobby (status 9) got the host's slot table to the group or its
  // state file: the mission has moved on without it, and it enters the battle late.
  UByte lateStart = 0;
  // The resynchronisation's own progress (state_transfer_resync.h).
  struct ResyncFields {
    bool startFlag = false;   // the position wait sends its state at its next call
    uint64_t startMs = 0;     // when the position wait began
    ULong expectedSlots = 0;  // ActivePlayers without the own slot
    bool dataSent = false;    // host: the transfer's messages went
    UByte clientStep = 1;     // client: 1 ready not yet sent, 2..7 taking, 8 done
    bool deadlineSet = false;
    uint64_t deadlineMs = 0;        // the transfer's 20-second bound
    ULong readyMask = 0;            // host: 36 received
    ULong doneMask = 0;             // host: 30 received
    bool abort = false;             // 37 received
    bool joinedInProgress = false;  // this resync brings a late entrant into the battle
  } resync;
  // Where a session is hosted or looked for (enumeration asks port + 1 of this address).
  std::string sessionAddress = "127.0.0.1";
  uint16_t sessionPort = 0;
  platform::net::ProviderKind providerKind = platform::net::ProviderKind::kOther;
  // Test impairment of the session's traffic; off by default.
  platform::net::Impairment impairment;
  // The maker's web page (a setting).
  std::string webPageAddress;

  bool OpenDirectPlay();
  bool EnumConnections();
  bool SelectServiceProvider(const char* name);
  bool EnumSessions();
  bool FindFirstSession();
  bool OpenSession(const char* player, const char* session);
  bool CreatePlayers();
  // Into the given player table (the session's own by default).
  bool CreateLocalPlayer(const char* name,
                         std::array<H2HPlayerRecord, H2H_SLOTS>& table = H2H_Player);
  bool JoinHandshake();
  bool LobbyConnect();
  bool LobbyJoin();
  bool StartLobbiedGame();

  bool SendMessage(const void* data, ULong size, DPID to);
  bool SendSystemMessage(const void* data, ULong size) {
    return SendMessage(data, size, gameGroup);
  }
  bool SendToPlayer(const void* data, ULong size, DPID to) { return SendMessage(data, size, to); }
  bool SendToAll(const void* data, ULong size) { return SendMessage(data, size, 0); }
  // Flags: 2 messages to the own player, 4 from `from`, 0 any. The data stay valid until this
  // thread's next receive.
  bool ReceiveMessage(const UByte*& data, ULong& size, DPID& from, SLong flags);
  void DrainHostMessages();
  void LeaveSession();
  void CloseSession();

  // Start-up and tests: the state of a program that has not opened a session.
  void Reset();

 private:
  // The option bits as they were before the session (restored on leaving).
  bool optionsSaved_ = false;
  bool optionBefore_[8] = {};
  void SaveOptions();
};

extern DPlay _DPlay;

// Joins the first session found under a temporary name, then runs the join handshake.
bool OpenSessionTemp();
// Asks the shell to open the maker's web page.
void OpenWebPage();

// Flags of ReceiveMessage.
constexpr SLong RECEIVE_TO_PLAYER = 2;
constexpr SLong RECEIVE_FROM_PLAYER = 4;

// Texts shown by the front end when the session fails.
constexpr SLong TEXT_HOST_BUSY = 906;
constexpr SLong TEXT_PLAYER_FAILED = 910;
constexpr SLong TEXT_SESSION_FAILED = 911;
constexpr SLong TEXT_COULD_NOT_CONNECT = 915;

// The connection panel's road when the front end joins by itself: the provider, the first
// session found at the address, joined under the temporary name; text 915 when that fails.
// A null provider keeps the one selected.
bool JoinFirstSession(const char* provider);
// The ready-room's road for the host: the session, then the local player; text 911 when the
// session could not be opened, 910 when only the player failed.
bool HostSession(const char* provider, const char* player, const char* session);

// The start-up's line: the network library ready and the session object at its start.
void StartNet();
void StopNet();
