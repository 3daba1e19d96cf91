#pragma once
// The session's message handling on one computer: the reception loops, the DirectPlay system
// messages, the dispatcher of game messages, the waits, joining with the session password, slot
// requests, chat, quick messages and the visitor book. One handler works on one session object
// and one player table; the program's own (Session_Handler) on _DPlay and H2H_Player, tests make
// a second one for a second computer.
//
// Every received message is checked before it is read: its size against its type, its slot
// against 0..7, and the host's types against the host's players. What fails is dropped.

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "core/types.h"
#include "net/dplay.h"
#include "net/h2h_player.h"
#include "net/players.h"

// Texts of the join.
constexpr SLong TEXT_NO_HOST = 908;         // "Could not contact host"
constexpr SLong TEXT_WRONG_PASSWORD = 909;  // "Incorrect password"
// Statuses set by the front end and the battle's start and end.
constexpr SWord H2H_FRONT_END = 6;
constexpr SWord H2H_IN_CAMPAIGN_LOBBY = 9;
constexpr SWord H2H_LEFT_BATTLE = 13;

// The session-state flags of DPlay.
constexpr int SESSION_START_PENDING = 0;
constexpr int SESSION_LOST_A = 1;
constexpr int SESSION_LOST_B = 2;
constexpr int SESSION_GAME_OVER = 3;

enum class JoinAnswer { kAccepted, kRefused, kNoAnswer };

struct ReceivedMessage {
  DPID from = 0;
  std::vector<UByte> data;
};

class SessionHandler {
 public:
  SessionHandler(DPlay& dp, std::array<H2HPlayerRecord, H2H_SLOTS>& table, PlayerTables& tables)
      : dp_(dp), table_(table), t_(tables) {}

  // The front end's tick.
  void PollMessages();
  // The host's timer thread in a battle.
  void ProcessAllMessages();
  bool HandleSystemMessage(const UByte* data, size_t size);
  // False tells the calling loop to stop reading.
  bool HandleGameMessage(const UByte* data, size_t size, DPID from);

  // Waits up to waitMs (0: 2T) for a checked message of the type (msg::BARE_RANDOM for the bare
  // random state), handing every other message to the handlers.
  bool WaitForMessage(SLong type, ReceivedMessage& out, uint32_t waitMs = 0);
  // WaitForMessage; when that fails, a 12-byte request of the request type to `to`, and once more.
  bool RequestMessage(SLong type, SLong requestType, ReceivedMessage& out, DPID to);

  // The client's join request with the session password; T for the answer.
  JoinAnswer RequestJoin();
  // The joining panel's road: RequestJoin, then the local player. Text 909 on a refusal, 908
  // when the host did not answer or the player could not be made.
  bool JoinWithPassword(const char* playerName);

  void AnnouncePlayer();
  void SendPlayerInfo();
  void SendStatus(SWord status);
  void SendChat(const char* text);
  void SendPlayerTexts();
  bool RequestSlot(UByte squadron, UByte position);
  void SendHello();
  void SendMyAircraftUID(SLong uid);
  void SignVisitorBook(const char* name, SLong value);
  void RemovePlayer(DPID dpid, bool inBattle);
  // The DPID of the n-th listed player (own excluded), 0 when there is none.
  SLong ChatTargetFromIndex(SLong n) const;

  // The host's players as this computer knows them: the own ones on the host, the ones the session
  // reports as the host's on a client.
  bool IsFromHost(DPID from) const;

  // Messages of the start-up, the state transfer and the frame protocol, checked and kept for
  // their waits (the oldest go first when too many wait).
  std::deque<ReceivedMessage>& Handed() { return handed_; }
  // For a computer without a network (tests, the fuzz target): the host's player.
  void SetHostPlayerForTests(DPID host) { hostForTests_ = host; }

  SLong OwnSlot() const;
  SWord OwnStatus() const;

 private:
  bool Send(const std::vector<UByte>& bytes, DPID to);
  uint32_t Timeout() const;
  void Hand(const UByte* data, size_t size, DPID from);
  void SetSessionLost(bool gameOver);
  void AnswerJoin(const UByte* data, DPID from);
  void AnswerSlot(const UByte* data, DPID from);

  DPlay& dp_;
  std::array<H2HPlayerRecord, H2H_SLOTS>& table_;
  PlayerTables& t_;
  std::deque<ReceivedMessage> handed_;
  DPID hostForTests_ = 0;
};

extern SessionHandler Session_Handler;

namespace session_handler {
void ResetForTests();
}
