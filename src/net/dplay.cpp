/*
 * Runs a network session from choosing a connection to closing it, on top of the platform's
 * network layer. DPlay keeps the session state, while HostSession, JoinFirstSession and
 * OpenSessionTemp chain its methods and show a message on most failures. The order counts: play
 * must exist before sessions can be searched, the session must be open before CreatePlayers, and
 * messages pass only once playersCreated is set. LeaveSession says goodbye and restores options
 * while the session is still up; CloseSession then tears it down.
 */
#include "net/dplay.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>

#include "campaign/game_settings.h"
#include "core/error_reporter.h"
#include "net/h2h_player.h"
#include "net/state_transfer.h"
#include "world/frontend_hooks.h"
#include "world/shell_hooks.h"
#include "world/vehicle_manager.h"

DPlay _DPlay;

namespace {

using platform::net::ProviderKind;
using platform::net::Session;

// The session's own name and its players' are cut to these.
constexpr size_t kHostedNameMax = 20;
constexpr uint32_t kMaxSessionPlayers = 9;  // eight people and the host's aggregator player
// One enumeration's wait for an answer; FindFirstSession asks again until T has passed.
constexpr uint32_t kEnumWaitMs = 250;
constexpr int kRetryPauseMs = 10;
constexpr int kSavedOptionBits[] = {2, 5, 6, 7};
// Bit 2 is not in this list, so a host leaves with that option as it stands at the time.
constexpr int kHostRestoredBits[] = {5, 6, 7};
constexpr int kSessionClearedBit = 2;

// Message types of the session this object sends itself.
constexpr SLong kMsgPlayerJoined = 1;
constexpr SLong kMsgPlayerLeaving = 2;
// Three 4-byte numbers (message type, player id, slot) followed by the player's record. The
// leaving message consists of the 12 bytes alone.
constexpr size_t kPlayerMessageSize = 12 + H2H_RECORD_SIZE;

// Uses the steady clock, so a change of the system time cannot stretch or cut a deadline.
uint64_t MsNow() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Writes the low byte first whatever the machine's byte order: 0x01020304 goes out as 04 03 02 01.
void PutMessageLong(UByte* out, SLong v) {
  const ULong u = static_cast<ULong>(v);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<UByte>(u >> (8 * i));
}

// Clears the whole field first, so the name is always terminated and nothing of an older, longer
// one stays behind it. For the same reason text must not point into field itself. Null gives an
// empty name.
template <size_t N>
void CopyName(char (&field)[N], const char* text, size_t most = N - 1) {
  std::memset(field, 0, N);
  if (text == nullptr) return;
  std::memcpy(field, text, strnlen(text, std::min(most, N - 1)));
}

// Each receiving thread's own buffer: the data handed out stay valid until its next receive.
thread_local std::vector<UByte> tl_receiveBuffer;

}  // namespace

// The columns are the rate divider, the time-out in milliseconds and whether it is a serial link.
// An unlisted kind gets the same row as IPX.
ProviderRow ProviderRowFor(ProviderKind kind) {
  switch (kind) {
    case ProviderKind::kIpx:
      return {3, 20000, false};
    case ProviderKind::kTcpIp:
      return {1, 20000, false};
    case ProviderKind::kSerial:
      return {1, 5000, true};
    case ProviderKind::kModem:
      return {2, 50000, false};
    case ProviderKind::kOther:
      break;
  }
  return {3, 20000, false};
}

ProviderRow LobbyProviderRow() {
  return {3, 30000, false};
}

// Compares in upper case, so any spelling of the two names hides the connection. The cast to
// unsigned char is required, as toupper is undefined for negative values.
bool IsUsableConnection(const char* name) {
  if (name == nullptr) return false;
  std::string upper(name);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("MPLAYER") == std::string::npos && upper.find("WIREPLAY") == std::string::npos;
}

// Closing comes first, so that pending sends are cancelled before the assignment puts every member
// back to its default.
void DPlay::Reset() {
  CloseSession();
  *this = DPlay();
}

bool DPlay::OpenDirectPlay() {
  lobbied = 0;
  if (!platform::net::InitNetwork()) return false;
  // Made with the current time-out; SelectServiceProvider replaces this object once the provider's
  // own value is known.
  play = std::make_unique<Session>(static_cast<uint32_t>(timeout), impairment);
  return EnumConnections();
}

bool DPlay::EnumConnections() {
  connections.clear();
  if (!play) return false;
  for (const platform::net::ProviderInfo& provider : platform::net::Providers()) {
    if (IsUsableConnection(provider.name.c_str()))
      connections.push_back({provider.name, provider.kind});
  }
  return true;
}

// The name must match a listed connection exactly. The old Session object is replaced, so a
// session already open would go with it: select the provider before hosting or joining.
bool DPlay::SelectServiceProvider(const char* name) {
  if (name == nullptr || !play) return false;
  auto node = std::find_if(connections.begin(), connections.end(),
                           [&](const ConnectionNode& c) { return c.name == name; });
  if (node == connections.end()) return false;
  const ProviderRow row = ProviderRowFor(node->kind);
  RateDivider = row.rateDivider;
  timeout = row.timeout;
  serialLink = row.serialLink ? 1 : 0;
  providerKind = node->kind;
  CopyName(providerName, name);
  // The connection is made ready with the provider's time-out.
  play = std::make_unique<Session>(static_cast<uint32_t>(timeout), impairment);
  return true;
}

// foundSessions keeps every answer, while sessions holds just the names with room, so the same
// index may mean different sessions in the two lists. Finding nothing still returns true.
bool DPlay::EnumSessions() {
  sessions.clear();
  foundSessions.clear();
  if (!play) return false;
  platform::net::EnumSessions(sessionAddress, sessionPort, kEnumWaitMs, foundSessions);
  // Only sessions with room for another player are offered.
  for (const auto& found : foundSessions) {
    if (found.currentPlayers < found.maxPlayers) sessions.push_back(found.name);
  }
  return true;
}

// The deadline is tested after a search, so there is at least one attempt even with a time-out of
// 0. If each search uses its full 250 ms, a round lasts about 300 ms with the pause, which makes
// some 66 rounds in 20000 ms.
bool DPlay::FindFirstSession() {
  const uint64_t deadline = MsNow() + static_cast<uint64_t>(timeout);
  for (;;) {
    if (!EnumSessions()) return false;
    if (!sessions.empty()) {
      CopyName(sessionName, sessions.front().c_str());
      return true;
    }
    if (MsNow() >= deadline) return false;
    // Each enumeration waits for its answer; pause a little more before asking again.
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs * 5));
  }
}

// The bits are read before bit 2 is cleared, so the saved copy holds the player's own setting for
// LeaveSession.
void DPlay::SaveOptions() {
  for (int bit : kSavedOptionBits) optionBefore_[bit] = Game_Settings.OptionBit(bit);
  optionsSaved_ = true;
  Game_Settings.SetOptionBit(kSessionClearedBit, false);
}

bool DPlay::OpenSession(const char* player, const char* session) {
  // The player's name is required but not passed on: CreatePlayers makes nameless players, and
  // CreateLocalPlayer writes the name into the record.
  if (!play || player == nullptr || player[0] == '\0') return false;
  play->SetTimeout(static_cast<uint32_t>(timeout));
  // Mode 1 hosts and mode 2 joins; any other mode fails. Options are saved only after the host or
  // join call has succeeded, so a failed try leaves them untouched.
  if (commsMode == 1) {
    char hosted[kHostedNameMax + 1] = {};
    CopyName(hosted, session != nullptr ? session : "");
    if (!play->Host(sessionAddress, sessionPort, hosted, kMaxSessionPlayers)) return false;
    isHost = 1;
    SaveOptions();
    return CreatePlayers();
  }
  if (commsMode != 2 || session == nullptr || session[0] == '\0') return false;
  std::vector<platform::net::SessionDesc> found;
  // Searches again, once, to get a current address and port for the name. The name must match
  // exactly, and nobody answering within the wait means failure.
  platform::net::EnumSessions(sessionAddress, sessionPort, kEnumWaitMs, found);
  auto wanted = std::find_if(found.begin(), found.end(), [&](const platform::net::SessionDesc& s) {
    return s.name == session;
  });
  if (wanted == found.end()) return false;
  if (!play->Join(wanted->address, wanted->port)) return false;
  isHost = 0;
  SaveOptions();
  return CreatePlayers();
}

bool DPlay::CreatePlayers() {
  if (!play || !play->IsOpen()) return false;
  if (isHost != 0) {
    // The aggregator player first: its queue wakes the main loop when packets arrive.
    hostAggregator = play->CreatePlayer("");
    if (hostAggregator == 0) return false;
    gameGroup = play->CreateGroup();
    if (gameGroup == 0) return false;
  } else {
    // Until the join reply names it, the group is the session's one group.
    for (const auto& p : play->Players()) {
      if (p.group) gameGroup = p.id;
    }
  }
  ownPlayer = play->CreatePlayer("");
  if (ownPlayer == 0) return false;
  // Set last, because SendMessage and ReceiveMessage refuse to work until it is, and they need
  // ownPlayer.
  playersCreated = 1;
  return true;
}

bool DPlay::CreateLocalPlayer(const char* name, std::array<H2HPlayerRecord, H2H_SLOTS>& table) {
  if (!play || !play->IsOpen()) return false;
  // The host always sits in slot 0. A joining player must have been given mySlot before this call,
  // or the range check fails.
  if (isHost != 0) mySlot = 0;
  if (mySlot < 0 || mySlot >= H2H_SLOTS) return false;
  if (!play->AddPlayerToGroup(gameGroup, ownPlayer)) return false;
  // The whole table is cleared, not just the own slot, so records of an earlier session disappear.
  for (H2HPlayerRecord& record : table) h2h::ClearSlot(record);
  H2HPlayerRecord& own = table[static_cast<size_t>(mySlot)];
  own.dpid = static_cast<SLong>(ownPlayer);
  CopyName(own.name, name != nullptr && name[0] != '\0' ? name : "Unnamed Player");
  own.status = H2H_IN_LOBBY;
  own.chat[0] = '\0';
  // Game type 0 has no sides; otherwise 1 is the RAF and 2 the other side.
  own.side = GameType == 0 ? 0 : (sideRAF != 0 ? 1 : 2);
  if (GameType == 0) {
    own.aircraft = 0;
  } else if (GameType == 1) {
    // A type list without the Bf 109 E-4 leaves the first type.
    own.aircraft =
        sideRAF != 0 ? 0 : std::max<SLong>(Vehicle_Manager.FindVehicleType("Bf109E4"), 0);
  }
  uiRefresh = 0;
  chatTarget = 0;
  // A joining player sends its complete record to the group, so the others can enter it in their
  // tables. The host sends no such message.
  if (isHost == 0) {
    UByte message[kPlayerMessageSize] = {};
    PutMessageLong(message, kMsgPlayerJoined);
    PutMessageLong(message + 4, static_cast<SLong>(ownPlayer));
    PutMessageLong(message + 8, mySlot);
    h2h::WriteRecord(own, message + 12);
    SendMessage(message, sizeof message, gameGroup);
  }
  announcePending = 1;
  return true;
}

bool DPlay::JoinHandshake() {
  // The handshake runs on the program's session and its handler.
  if (this != &_DPlay) return false;
  return state_transfer::RunJoinHandshake();
}

bool DPlay::LobbyConnect() {
  const ProviderRow row = LobbyProviderRow();
  timeout = row.timeout;
  RateDivider = row.rateDivider;
  // The lobby's time-out and divider are set before this test, so they stay in place even when it
  // fails. The session below is then made with that time-out.
  if (!lobby.present || !platform::net::InitNetwork()) {
    CloseSession();
    return false;
  }
  play = std::make_unique<Session>(static_cast<uint32_t>(timeout), impairment);
  lobbyReady = 1;
  SaveOptions();
  return true;
}

bool DPlay::LobbyJoin() {
  if (!play) return false;
  // A session this computer creates needs nothing connecting.
  if (lobby.create) return true;
  play->SetTimeout(static_cast<uint32_t>(timeout));
  if (!play->Join(lobby.address, lobby.port)) {
    // Dropping the session makes a later StartLobbiedGame fail at its first check.
    play.reset();
    return false;
  }
  return CreatePlayers();
}

// Finishes what LobbyConnect and LobbyJoin began. The steps they may already have done are tested
// first, so the session is not hosted twice and players are not created twice. Any failure closes
// the session.
bool DPlay::StartLobbiedGame() {
  if (!play || lobbyReady == 0) return false;
  commsMode = lobby.create ? 1 : 2;
  isHost = lobby.create ? 1 : 0;
  CopyName(playerName, lobby.playerName.empty() ? "Unnamed Player" : lobby.playerName.c_str(), 20);
  CopyName(sessionName, lobby.sessionName.empty() ? "Lobbied Game" : lobby.sessionName.c_str(), 31);
  bool ok = true;
  if (isHost != 0) {
    char hosted[kHostedNameMax + 1] = {};
    CopyName(hosted, sessionName);
    ok = play->IsOpen() || play->Host(lobby.address, lobby.port, hosted, kMaxSessionPlayers);
    if (ok && playersCreated == 0) ok = CreatePlayers();
  } else {
    if (playersCreated == 0) ok = CreatePlayers();
    if (ok && !JoinHandshake()) {
      GetFrontendHooks().showMessageText(TEXT_HOST_BUSY);
      ok = false;
    }
  }
  if (!ok) {
    CloseSession();
    return false;
  }
  lobbied = 1;
  return true;
}

bool DPlay::SendMessage(const void* data, ULong size, DPID to) {
  if (playersCreated == 0 || !play) return false;
  // While frames are exchanged or a resync runs, a message gets one try and the result is ignored,
  // because waiting here would hold up the frames. True then means handed over, not delivered.
  if (frameExchange || resyncRequested || resyncRunning) {
    play->Send(ownPlayer, to, data, size, false);
    return true;
  }
  if (size > platform::net::kMaxMessage) return false;
  // Retried until T has passed, pausing between tries.
  const uint64_t deadline = MsNow() + static_cast<uint64_t>(timeout);
  for (;;) {
    if (play->Send(ownPlayer, to, data, size, true)) return true;
    // Tested after a try, so even a time-out of 0 sends once. A session that has closed ends the
    // loop at once.
    if (!play->IsOpen() || MsNow() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs));
  }
}

// from works both ways: with RECEIVE_FROM_PLAYER it names the only sender wanted, and on success
// it returns the actual one. An id of 0 does not filter. On failure data, size and from stay as
// they were.
bool DPlay::ReceiveMessage(const UByte*& data, ULong& size, DPID& from, SLong flags) {
  if (playersCreated == 0 || !play) return false;
  platform::net::Message message;
  const DPID to = (flags & RECEIVE_TO_PLAYER) != 0 ? ownPlayer : 0;
  const DPID sender = (flags & RECEIVE_FROM_PLAYER) != 0 ? from : 0;
  if (!play->Receive(to, sender, message)) return false;
  try {
    tl_receiveBuffer.assign(message.data.begin(), message.data.end());
  } catch (const std::bad_alloc&) {
    _Error.SetErrorLocation("COMMS\\Comms", __LINE__).FatalError("Out of memory");
    return false;
  }
  data = tl_receiveBuffer.data();
  size = static_cast<ULong>(tl_receiveBuffer.size());
  from = message.from;
  return true;
}

// Throws away what the host's own aggregator has queued for the host's player; messages from other
// senders stay in the queue.
void DPlay::DrainHostMessages() {
  if (isHost == 0 || playersCreated == 0 || !play) return;
  platform::net::Message message;
  while (play->Receive(ownPlayer, hostAggregator, message)) {
  }
}

// Has to run before CloseSession, which clears the players and the session this message needs. The
// message gets a single try, so the others may not receive it.
void DPlay::LeaveSession() {
  if (playersCreated != 0 && play) {
    UByte message[12] = {};
    PutMessageLong(message, kMsgPlayerLeaving);
    PutMessageLong(message + 4, static_cast<SLong>(ownPlayer));
    PutMessageLong(message + 8, mySlot);
    play->Send(ownPlayer, gameGroup, message, sizeof message, false);
  }
  std::fill(std::begin(flags), std::end(flags), 0);
  // Makes a second call harmless: options are restored once per SaveOptions.
  if (!optionsSaved_) return;
  if (isHost != 0) {
    for (int bit : kHostRestoredBits) {
      // For the host, only bits that were off before are switched off again; one that was on and
      // has since been cleared stays cleared. A joining player gets all four bits back exactly.
      if (!optionBefore_[bit]) Game_Settings.SetOptionBit(bit, false);
    }
  } else {
    for (int bit : kSavedOptionBits) Game_Settings.SetOptionBit(bit, optionBefore_[bit]);
  }
  optionsSaved_ = false;
}

// Can be called in any state and more than once. Names, time-out and provider survive, but the
// connection list does not, so OpenDirectPlay is needed before a provider can be chosen again.
void DPlay::CloseSession() {
  playersCreated = 0;
  gameRunning = 0;
  serialLink = 0;
  isHost = 0;
  frameExchange = false;
  if (play) {
    // Pending sends are cancelled before the session is closed and released.
    play->CancelSends();
    play->Close();
    play.reset();
  }
  ownPlayer = hostAggregator = gameGroup = 0;
  // Swapping with an empty vector gives the memory back, which clear() would not. The buffer is
  // per thread, so this frees the calling thread's only.
  std::vector<UByte>().swap(tl_receiveBuffer);
  sessions.clear();
  foundSessions.clear();
  connections.clear();
  lobbyReady = 0;
}

bool OpenSessionTemp() {
  DPlay& dp = _DPlay;
  dp.commsMode = 2;
  // A placeholder, since OpenSession refuses an empty name. It is wiped again on success and on
  // failure, so it never shows up as the player's name.
  CopyName(dp.playerName, "temp name");
  bool ok = dp.OpenSession(dp.playerName, dp.sessionName);
  if (ok) {
    dp.playerName[0] = '\0';
    if (!dp.JoinHandshake()) {
      GetFrontendHooks().showMessageText(TEXT_HOST_BUSY);
      ok = false;
    }
  }
  if (!ok) {
    dp.playerName[0] = '\0';
    // The session is closed but the play object stays, unlike in CloseSession, so the selected
    // provider is kept for another attempt.
    if (dp.play) {
      if (dp.ownPlayer != 0) dp.play->DestroyPlayer(dp.ownPlayer);
      dp.play->Close();
    }
    dp.playersCreated = 0;
    dp.ownPlayer = 0;
  }
  return ok;
}

bool JoinFirstSession(const char* provider) {
  DPlay& dp = _DPlay;
  if (!dp.play && !dp.OpenDirectPlay()) return false;
  // Null keeps the provider the panel selected.
  if (provider != nullptr && !dp.SelectServiceProvider(provider)) return false;
  // On failure the connection is torn down and set up afresh, which also fills the provider list
  // again.
  if (!dp.EnumSessions()) {
    dp.CloseSession();
    dp.OpenDirectPlay();
    return false;
  }
  // The order is needed: FindFirstSession writes the name into sessionName, and OpenSessionTemp
  // joins by that name.
  if (!dp.FindFirstSession() || !OpenSessionTemp()) {
    GetFrontendHooks().showMessageText(TEXT_COULD_NOT_CONNECT);
    return false;
  }
  return true;
}

bool HostSession(const char* provider, const char* player, const char* session) {
  DPlay& dp = _DPlay;
  if (!dp.play && !dp.OpenDirectPlay()) return false;
  // Unlike in JoinFirstSession, a null provider fails here.
  if (!dp.SelectServiceProvider(provider)) return false;
  dp.commsMode = 1;
  CopyName(dp.playerName, player, 20);
  CopyName(dp.sessionName, session);
  if (!dp.OpenSession(dp.playerName, dp.sessionName)) {
    GetFrontendHooks().showMessageText(TEXT_SESSION_FAILED);
    return false;
  }
  // Comes after OpenSession, which creates the own player and the group that this call joins
  // together.
  if (!dp.CreateLocalPlayer(dp.playerName)) {
    GetFrontendHooks().showMessageText(TEXT_PLAYER_FAILED);
    return false;
  }
  return true;
}

void OpenWebPage() {
  if (_DPlay.webPageAddress.empty()) return;
  GetShellHooks().openWebPage(_DPlay.webPageAddress.c_str(), "open");
}

void StartNet() {
  // The result is not checked here; OpenDirectPlay and LobbyConnect call it again and fail if
  // there is no network.
  platform::net::InitNetwork();
  _DPlay.Reset();
  h2h::ClearAll();
}

void StopNet() {
  _DPlay.CloseSession();
}
