/*
 * Carries one computer's side of a network session: it reads messages, checks them, updates the
 * player table and sends the answers. Messages with sender ID 0 go to the system handler and the
 * others to the dispatcher, which checks type, size and sender before it acts. What belongs to a
 * later wait is copied into a bounded queue, which WaitForMessage searches before it reads
 * anything new. Session object, player table and score tables are held by reference, so changes
 * here are seen by the rest of the program. A client must be accepted by RequestJoin first,
 * because the reply brings the slot and IDs that later sends use.
 */
#include "net/session_handler.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "net/battle_start.h"
#include "net/event_packets.h"
#include "net/frame_exchange.h"
#include "net/session_messages.h"
#include "net/state_transfer.h"
#include "sim/movement/movecode.h"
#include "sim/player/manual_pilot.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/unique_id.h"

// Cases that touch the program-wide battle objects compare this with &Session_Handler, so a second
// handler in the same process leaves the running battle alone.
SessionHandler Session_Handler(_DPlay, H2H_Player, Player_Tables);

namespace {

using Clock = std::chrono::steady_clock;

// One loop never reads more than this many messages, so that a flood cannot hold a thread.
constexpr int kMaxMessagesPerLoop = 1024;
// Messages kept for the waits of the start-up and the state transfer.
constexpr size_t kMaxHanded = 256;
// A lost join request is sent again this often within T.
constexpr int kJoinTries = 4;
// Height given to the aircraft of a player who left, in game types where no AI takes it over.
constexpr SLong kGoneHeight = 609600;
// Added by OR to the first animation byte, so bits already set there stay set.
constexpr UByte kGoneAnimBits = 0x70;
constexpr UByte kPilotLeftControl = 2;
// Leaves one byte of the chat field for the terminator.
constexpr size_t kChatMax = H2H_CHAT_SIZE - 1;

// Guards the table index, both for slot numbers read from a message and for the result of a lookup
// by DPID that may have found nobody.
bool ValidSlot(SLong slot) {
  return slot >= 0 && slot < H2H_SLOTS;
}

// Clears the whole field first, so no remains of a longer earlier text are sent with it, and a
// null text gives an empty field. At least the last byte stays zero, whatever most says. The text
// must not lie inside the field, since it would be cleared before it is copied.
template <size_t N>
void CopyText(char (&field)[N], const char* text, size_t most = N - 1) {
  std::memset(field, 0, N);
  if (text != nullptr) std::memcpy(field, text, strnlen(text, std::min(most, N - 1)));
}

}  // namespace

// The time T in milliseconds. It is at least 1, because a negative value would turn into a huge
// unsigned one, and a zero would make the waits end before they read anything.
uint32_t SessionHandler::Timeout() const {
  return dp_.timeout > 0 ? static_cast<uint32_t>(dp_.timeout) : 1u;
}

// Falls back to slot 0 while mySlot is out of range, so the result can index the table without a
// further test. Until a slot is assigned, the callers therefore work on slot 0's record.
SLong SessionHandler::OwnSlot() const {
  return ValidSlot(dp_.mySlot) ? dp_.mySlot : 0;
}

SWord SessionHandler::OwnStatus() const {
  return table_[static_cast<size_t>(OwnSlot())].status;
}

bool SessionHandler::Send(const std::vector<UByte>& bytes, DPID to) {
  return dp_.SendMessage(bytes.data(), static_cast<ULong>(bytes.size()), to);
}

// Sender 0 is the system and does not count as the host. On the host its own player and the
// aggregator qualify; on a client the session's player list decides, and a group or an unknown
// sender does not pass.
bool SessionHandler::IsFromHost(DPID from) const {
  if (from == 0) return false;
  if (hostForTests_ != 0) return from == hostForTests_;
  if (dp_.isHost != 0) return from == dp_.ownPlayer || from == dp_.hostAggregator;
  if (!dp_.play) return false;
  for (const auto& p : dp_.play->Players()) {
    if (p.id == from) return p.hostOwned && !p.group;
  }
  return false;
}

// Copies the bytes, so the kept message does not depend on the receive buffer. At 256 kept
// messages the oldest makes room for the new one.
void SessionHandler::Hand(const UByte* data, size_t size, DPID from) {
  if (handed_.size() >= kMaxHanded) handed_.pop_front();
  handed_.push_back({from, std::vector<UByte>(data, data + size)});
}

// Either lost flag is enough to make PollMessages return at once. The game-over flag is set apart
// from them, since one system message ends the session without it.
void SessionHandler::SetSessionLost(bool gameOver) {
  if (gameOver) dp_.sessionState[SESSION_GAME_OVER] = 1;
  dp_.sessionState[SESSION_LOST_A] = 1;
  dp_.sessionState[SESSION_LOST_B] = 1;
}

// Type, kind and player ID are three longs at offsets 0, 4 and 8, so a destroy message needs 12
// bytes before its kind and ID may be read. The result is true on all paths, also for a message
// that is dropped.
bool SessionHandler::HandleSystemMessage(const UByte* data, size_t size) {
  if (data == nullptr || size < 4) return true;
  const SLong type = msg::GetLong(data);
  switch (type) {
    case platform::net::kSysDestroyPlayerOrGroup: {
      if (size < 12 || msg::GetLong(data + 4) != platform::net::kSysKindPlayer) return true;
      const DPID who = static_cast<DPID>(msg::GetLong(data + 8));
      const SLong s = players::SlotOfDPID(table_, static_cast<SLong>(who));
      if (!ValidSlot(s)) return true;
      // Noted before the removal, because RemovePlayer puts the status back to the lobby and the
      // test below could no longer tell.
      const bool wasInBattle =
          table_[static_cast<size_t>(s)].status == H2H_IN_BATTLE && OwnStatus() == H2H_IN_BATTLE;
      // The first call takes the aircraft out of the battle while the record still has its ID and
      // battle status; the second clears the slot. In the other order the battle step would no
      // longer find the player.
      RemovePlayer(who, true);
      RemovePlayer(who, false);
      if (OwnStatus() == H2H_IN_LOBBY) dp_.uiRefresh = 1;
      // Slot 0 is the host's, and without the host the session ends here.
      if (s == 0) {
        SetSessionLost(true);
      } else if (this == &Session_Handler && dp_.isHost != 0 && wasInBattle &&
                 dp_.gameRunning != 0 && (dp_.resyncRequested || dp_.resyncRunning)) {
        // A player gone in the middle of a resynchronisation: the host starts it again, so that
        // every machine counts what the transfer covers without him.
        Frame_Exchange.resyncByHost = true;
        RequestResync();
      }
      return true;
    }
    case platform::net::kSysSessionLost:
      SetSessionLost(true);
      return true;
    // Sets the two lost flags but leaves the game-over flag as it was.
    case 257:
      SetSessionLost(false);
      return true;
    default:
      // Group membership is kept by the session layer itself.
      return true;
  }
}

// Works in two separate steps chosen by inBattle: true takes the player's aircraft out of the
// battle and keeps his slot, false clears the slot and touches no aircraft. Someone who leaves
// altogether during a battle needs both, the battle step first. An ID of 0 is refused, since free
// slots carry it and a lookup could match one.
void SessionHandler::RemovePlayer(DPID dpid, bool inBattle) {
  const SLong s = players::SlotOfDPID(table_, static_cast<SLong>(dpid));
  if (!ValidSlot(s) || dpid == 0) return;
  H2HPlayerRecord& rec = table_[static_cast<size_t>(s)];
  if (!inBattle) {
    h2h::ClearSlot(rec);
    return;
  }
  // Both this machine and the player must be in the battle. As the status goes back to the lobby
  // below, a second call for the same player stops here and activeCount is not lowered twice.
  if (OwnStatus() != H2H_IN_BATTLE || rec.status != H2H_IN_BATTLE) return;
  // For slot 3 the mask is 0x08, so ActivePlayers 0x0b becomes 0x03. The count is kept in step
  // with the bits.
  t_.ActivePlayers &= ~(SLong{1} << s);
  --t_.activeCount;
  rec.status = H2H_IN_LOBBY;
  item* it = ItemFromUID(static_cast<UniqueID>(t_.aircraftUID[static_cast<size_t>(s)] & 0x3fff));
  // The size tells an aircraft from other items, and the cast below relies on it. The player is
  // already off the counts when this returns early.
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return;
  AirStruc& ac = *static_cast<AirStruc*>(it);
  if (dp_.GameType == 2) {
    // The AI flies it on.
    if (ac.uniqueID.commsplayer != 0) {
      // Clearing the player number makes the test above fail next time, so the handover to the AI
      // happens once.
      ac.uniqueID.commsplayer = 0;
      ac.SetMoveCode(AUTO_FOLLOWWP);
      // Its place in the group (formation) stays: the AI flies it from there.
      ac.formationword = static_cast<UWord>(ac.formationword & ~0x00fcu);
      // The mask above clears bits 2 to 7 of formationword and keeps the others: 0x12ff becomes
      // 0x1203.
      ac.formpos = 0;
    }
  } else {
    // The object stays in the world but is moved away and marked dead, so its UID still finds it.
    ac.World.Y = kGoneHeight;
    if (UByte* first = ac.Anim.Data(); first != nullptr && ac.Anim.Size() > 0)
      *first = static_cast<UByte>(*first | kGoneAnimBits);
    ac.Status.deaded = 1;
    ac.SetDeadTime(1);
  }
  // When the removed player is the one at this machine, the manual pilot gives up control as well.
  if (s == OwnSlot()) Manual_Pilot.controlmode = kPilotLeftControl;
}

// Checks come first and in this order: type, size for that type, then the sender for types
// reserved to the host. The readers called below take no size and rely on it. False is returned in
// three cases: the host leaves, a game start is accepted, or a resynchronisation is joined.
// PollMessages heeds it; the other loops read on.
bool SessionHandler::HandleGameMessage(const UByte* data, size_t size, DPID from) {
  SLong type = 0;
  if (!msg::MessageType(data, size, type) || !msg::CheckSize(data, size)) return true;
  if (msg::HostOnly(type) && !IsFromHost(from)) return true;
  // The sender's slot comes from his DPID, not from a slot number in the message, so most cases
  // below can change just the sender's own entry.
  const SLong s = players::SlotOfDPID(table_, static_cast<SLong>(from));
  const bool fromHost = IsFromHost(from);
  const bool host = dp_.isHost != 0;
  switch (type) {
    case msg::PLAYER_INFO:
    case msg::PLAYER_JOINED: {
      msg::PlayerMessage m = msg::ReadPlayerMessage(data);
      // This machine's own record is not overwritten from the network.
      if (!ValidSlot(m.slot) || m.slot == OwnSlot()) return true;
      H2HPlayerRecord& rec = table_[static_cast<size_t>(m.slot)];
      // A player speaks for his own slot, or a newcomer takes a free one; the host's slot is the
      // host's. One who has a slot takes no second one.
      if (!fromHost && (m.slot == 0 || (rec.dpid != 0 && rec.dpid != static_cast<SLong>(from)) ||
                        (ValidSlot(s) && s != m.slot)))
        return true;
      // The host holds the slot of every joiner it let in: nobody else takes one.
      if (host && rec.dpid != static_cast<SLong>(from)) return true;
      // The ID is taken from the real sender. The exception is PLAYER_INFO from the host, whose
      // record may describe another player and keeps the ID it carries.
      if (!fromHost || type == msg::PLAYER_JOINED) m.record.dpid = static_cast<SLong>(from);
      // A newcomer starts in the lobby, whatever status his record brings.
      if (type == msg::PLAYER_JOINED) m.record.status = H2H_IN_LOBBY;
      rec = m.record;
      if (OwnStatus() == H2H_IN_LOBBY) dp_.uiRefresh = 1;
      return true;
    }
    case msg::PLAYER_LEAVING:
      // When the host leaves there is nothing to go on with: the flags are cleared, the session
      // counts as lost and the reading stops.
      if (fromHost || s == 0) {
        std::fill(std::begin(dp_.flags), std::end(dp_.flags), 0);
        SetSessionLost(true);
        return false;
      }
      if (!ValidSlot(s)) return true;
      RemovePlayer(from, false);
      if (OwnStatus() == H2H_IN_LOBBY) dp_.uiRefresh = 1;
      GetFrontendHooks().slotTableChanged();
      return true;
    case msg::CHAT: {
      if (!ValidSlot(s)) return true;
      const msg::PlayerMessage m = msg::ReadPlayerMessage(data);
      const H2HPlayerRecord& own = table_[static_cast<size_t>(OwnSlot())];
      // The target is 0 for everybody, 1 for the sender's side, or the DPID of one player. With
      // target 1 a message from side 0 is shown where the own record also has side 0.
      const bool shown = m.a == 0 || (m.a == 1 && m.record.side == own.side) ||
                         m.a == static_cast<SLong>(dp_.ownPlayer);
      if (!shown) return true;
      // The name comes from the table entry of the sender, not from the record in the message.
      const char* name = table_[static_cast<size_t>(s)].name;
      players::AddChatLine(t_, name, m.record.chat);
      GetFrontendHooks().chatLine(name, m.record.chat);
      return true;
    }
    // A newcomer greets the group, and the record sent back here is how he learns who is there.
    case msg::HELLO:
      SendPlayerInfo();
      return true;
    case msg::STATUS:
      if (!ValidSlot(s)) return true;
      // Offset 4 is where SendStatus puts the status; the slot number at offset 8 is not used.
      table_[static_cast<size_t>(s)].status = static_cast<SWord>(msg::GetLong(data + 4));
      dp_.uiRefresh = 1;
      return true;
    // Accepted just in the lobby that fits the game type: the ordinary one for types 0 and 1, the
    // campaign lobby for type 2. The message is kept for the start-up's wait, and false leaves the
    // messages behind it in the session's queue.
    case msg::GAME_STARTING:
      if ((dp_.GameType < 2 && OwnStatus() == H2H_IN_LOBBY) ||
          (dp_.GameType == 2 && OwnStatus() == H2H_IN_CAMPAIGN_LOBBY)) {
        dp_.uiRefresh = 1;
        Hand(data, size, from);
        return false;
      }
      return true;
    case msg::IN_BATTLE:
      if (!ValidSlot(s)) return true;
      table_[static_cast<size_t>(s)].status = H2H_IN_BATTLE;
      // In a running battle the sender is a late entrant: its aircraft joins the players'.
      if (this == &Session_Handler && dp_.gameRunning != 0 && OwnStatus() == H2H_IN_BATTLE) {
        const SLong bit = SLong{1} << s;
        // Read before the registration, so the test after it can tell a new entry from a repeated
        // message.
        const bool known = (t_.ActivePlayers & bit) != 0;
        const auto uid = static_cast<UWord>(msg::GetLong(data + 8));
        RegisterPlayerAircraft(s, uid);
        // Its entry is announced once, as a score line of its aircraft.
        if (!known && (t_.ActivePlayers & bit) != 0)
          ScoreMessage(ItemFromUID(static_cast<UniqueID>(uid & 0x3fff)), nullptr,
                       kScoreKindEntered);
        return true;
      }
      // Outside a running battle the message is kept for the start-up, which waits for it.
      Hand(data, size, from);
      return true;
    case msg::RESYNC_REQUEST:
      // Another machine stopped its frames: this one stops too, without asking again.
      if (this == &Session_Handler && dp_.gameRunning != 0 && OwnStatus() == H2H_IN_BATTLE &&
          Battle_Start.joinedInProgress == 0 && !dp_.resyncRequested) {
        Frame_Exchange.resyncByHost = false;
        RequestResync();
        return false;
      }
      return true;
    case msg::PREFS_REQUEST:
      if (host) SendToEntrant(battle_start::WritePrefs(), from);
      return true;
    case msg::BATTLEFIELD_REQUEST:
      // Only the entrant that asked takes the blocks: the others have loaded.
      if (host && this == &Session_Handler) SendBattlefieldBlocks(from);
      return true;
    case msg::WEATHER_REQUEST:
      if (host) SendToEntrant(battle_start::WriteWeather(), from);
      return true;
    case msg::RANDOM_REQUEST:
      // The snapshot belongs to the program's own battle. If it is not ready yet, the request is
      // remembered instead of answered.
      if (!host || this != &Session_Handler) return true;
      // The snapshot of the battle's start, to the entrant only: the players in the battle keep
      // their generators.
      if (Battle_Start.randomReady)
        SendToEntrant(battle_start::WriteRandomState(), from);
      else
        Battle_Start.randomRequested = true;
      return true;
    case msg::JOIN_REQUEST:
      if (host) AnswerJoin(data, from);
      return true;
    case msg::VISITOR: {
      // The book is kept by the host, and just for a session that has a password.
      if (!host || dp_.sessionPassword[0] == '\0') return true;
      const msg::VisitorMessage m = msg::ReadVisitor(data);
      if (players::AddVisitor(t_, m.name)) {
        const std::string line = std::string(m.name) + " has added name to visitor book";
        players::AddChatLine(t_, "VISITOR", line.c_str());
        GetFrontendHooks().chatLine("VISITOR", line.c_str());
      }
      return true;
    }
    case msg::SLOT_REQUEST:
      if (host) AnswerSlot(data, from);
      return true;
    case msg::SLOT_ANSWER: {
      const msg::SlotMessage m = msg::ReadSlotMessage(data);
      // The answer names the requester by DPID, so machines that did not ask update the same slot
      // too.
      const SLong rs = players::SlotOfDPID(table_, m.a);
      // A refusal leaves the requester's choice as it was.
      if (!ValidSlot(rs) || m.b == 0) return true;
      table_[static_cast<size_t>(rs)].aircraft = m.squadron;
      table_[static_cast<size_t>(rs)].position = m.position;
      dp_.uiRefresh = 1;
      GetFrontendHooks().slotTableChanged();
      return true;
    }
    case msg::SETTINGS_REQUEST:
      if (host) {
        msg::SessionSettings m{msg::SESSION_SETTINGS,
                               static_cast<SLong>(dp_.ownPlayer),
                               0,
                               static_cast<UByte>(dp_.RateDivider),
                               static_cast<UByte>(dp_.GameType),
                               static_cast<UByte>(dp_.sideRAF)};
        Send(msg::Write(m), from);
      }
      return true;
    case msg::INFO_REQUEST:
      SendPlayerInfo();
      return true;
    case msg::JOIN_REPLY:
      // Read by RequestJoin only.
      return true;
    case msg::GAME_DATA_REQUEST:
      // For game types above 1 the requester gets the list of lost aircraft ahead of the answer to
      // its request.
      if (host && dp_.GameType > 1)
        Send(msg::WriteLostList({t_.lost.begin(), t_.lost.end()}), from);
      if (host) state_transfer::AnswerDataRequest(dp_, from);
      Hand(data, size, from);
      return true;
    case msg::QUICK_MESSAGES: {
      if (!ValidSlot(s)) return true;
      const msg::QuickMessages m = msg::ReadQuickMessages(data);
      // Unqualified, QUICK_MESSAGES is the number of texts; the message type is
      // msg::QUICK_MESSAGES. The reader has terminated the texts, so whole fields can be copied.
      for (int i = 0; i < QUICK_MESSAGES; ++i)
        std::memcpy(t_.quick[s][i], m.texts[i], QUICK_MESSAGE_SIZE);
      return true;
    }
    case msg::QUICK_REQUEST:
      SendPlayerTexts();
      return true;
    case msg::LEFT_BATTLE: {
      // Taken before RemovePlayer, which resets the status this looks at.
      const bool wasInBattle =
          ValidSlot(s) && table_[static_cast<size_t>(s)].status == H2H_IN_BATTLE;
      RemovePlayer(from, true);
      Hand(data, size, from);
      // In game type 2 the AI takes the leaver's aircraft over: the host brings every machine
      // to the same state again.
      if (this == &Session_Handler && host && wasInBattle && dp_.gameRunning != 0 &&
          dp_.GameType > 1 && OwnStatus() == H2H_IN_BATTLE && !dp_.resyncRequested) {
        Frame_Exchange.resyncByHost = true;
        RequestResync();
      }
      return true;
    }
    case msg::GAME_OVER:
      dp_.sessionState[SESSION_GAME_OVER] = 1;
      return true;
    case msg::LOST_AIRCRAFT: {
      if (!ValidSlot(s)) return true;
      const msg::LostAircraft m = msg::ReadLostAircraft(data);
      players::PushLost(t_, m.key, m.position);
      return true;
    }
    case msg::LOST_LIST: {
      const std::vector<LostAC> list = msg::ReadLostList(data, size);
      // Replaces the list instead of adding to it, so a repeated message does not double the
      // entries.
      t_.lost.assign(list.begin(), list.end());
      return true;
    }
    case msg::AIRCRAFT_UID: {
      if (!ValidSlot(s)) return true;
      // Only an aircraft of this world becomes a player's.
      const SLong uid = msg::GetLong(data + 4) & 0x3fff;
      const item* it = ItemFromUID(static_cast<UniqueID>(uid));
      if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return true;
      t_.aircraftUID[static_cast<size_t>(s)] = uid;
      return true;
    }
    case msg::UID_REQUEST:
      // Outside a battle the stored UID belongs to no current aircraft, so no answer is sent.
      if (OwnStatus() == H2H_IN_BATTLE)
        SendMyAircraftUID(t_.aircraftUID[static_cast<size_t>(OwnSlot())]);
      return true;
    default:
      // The start-up's, the state transfer's and the frame protocol's: checked, kept for their
      // waits.
      Hand(data, size, from);
      return true;
  }
}

// Lets a joiner in when the password matches or his name is allowed by the visitor book, and
// reserves a slot for him. The reply is sent in either case; a wrong password and a full table
// look the same to the joiner, who reports both as refused.
void SessionHandler::AnswerJoin(const UByte* data, DPID from) {
  const msg::JoinRequest req = msg::ReadJoinRequest(data);
  // Compared as texts: what follows the terminator in the field is not the password.
  const bool allowed =
      std::strncmp(dp_.sessionPassword, req.password, msg::PASSWORD_SIZE - 1) == 0 ||
      players::VisitorAllowed(t_, req.name);
  // A repeated request keeps the slot given the first time.
  SLong slot = players::SlotOfDPID(table_, static_cast<SLong>(from));
  // If the table is full this still gives no valid slot, which the test below treats as a refusal.
  if (!ValidSlot(slot)) slot = players::FirstFreeSlot(table_);
  msg::JoinReply reply;
  reply.a = static_cast<SLong>(dp_.ownPlayer);
  if (allowed && ValidSlot(slot)) {
    // Held for the joiner until his own announcement arrives, so that two joiners never share it.
    H2HPlayerRecord& rec = table_[static_cast<size_t>(slot)];
    // The client may send its request up to four times. A repeat leaves the record alone, so it
    // cannot wipe what the joiner's own announcement has filled in since.
    if (rec.dpid != static_cast<SLong>(from)) {
      h2h::ClearSlot(rec);
      rec.dpid = static_cast<SLong>(from);
      CopyText(rec.name, req.name);
      rec.status = H2H_IN_LOBBY;
    }
    reply.accepted = 1;
    reply.slot = slot;
    reply.group = static_cast<SLong>(dp_.gameGroup);
    reply.aggregator = static_cast<SLong>(dp_.hostAggregator);
    dp_.uiRefresh = 1;
  }
  Send(msg::Write(reply), from);
}

// The host's decision on a place. It is taken if another occupied slot has the same squadron and
// position: with squadron 1, position 3 held by slot 2, the same wish from slot 4 is refused. The
// requester's own slot is skipped, so asking again for the place he has is granted.
void SessionHandler::AnswerSlot(const UByte* data, DPID from) {
  const msg::SlotMessage req = msg::ReadSlotMessage(data);
  const SLong rs = players::SlotOfDPID(table_, static_cast<SLong>(from));
  if (!ValidSlot(rs)) return;
  bool taken = false;
  for (int i = 0; i < H2H_SLOTS; ++i) {
    const H2HPlayerRecord& rec = table_[static_cast<size_t>(i)];
    if (i != rs && rec.status != H2H_FREE && rec.aircraft == req.squadron &&
        rec.position == req.position)
      taken = true;
  }
  if (!taken) {
    table_[static_cast<size_t>(rs)].aircraft = req.squadron;
    table_[static_cast<size_t>(rs)].position = req.position;
    dp_.uiRefresh = 1;
    GetFrontendHooks().slotTableChanged();
  }
  // Sent on refusal too, with 0 in the third field, so that the requester's wait ends before its
  // time runs out.
  msg::SlotMessage answer{msg::SLOT_ANSWER, static_cast<SLong>(from), taken ? 0 : 1, req.squadron,
                          req.position};
  Send(msg::Write(answer), 0);
}

// Reads nothing once the session is lost or while a refresh of the panels is still due; the
// messages then wait for a later tick. The announcement comes after the reading and sets the
// refresh flag itself.
void SessionHandler::PollMessages() {
  if (dp_.sessionState[SESSION_LOST_A] != 0 || dp_.sessionState[SESSION_LOST_B] != 0) return;
  // The front end's tick means that no battle is running here, so the flag is cleared each time
  // the session is still alive.
  dp_.gameRunning = 0;
  if (dp_.uiRefresh != 0) return;
  const UByte* data = nullptr;
  ULong size = 0;
  DPID from = 0;
  for (int n = 0; n < kMaxMessagesPerLoop; ++n) {
    if (!dp_.ReceiveMessage(data, size, from, RECEIVE_TO_PLAYER)) break;
    if (from == 0) {
      HandleSystemMessage(data, size);
      continue;
    }
    // What the aggregator player sends is not a game message for this dispatcher.
    if (from == dp_.hostAggregator) continue;
    if (!HandleGameMessage(data, size, from)) break;
  }
  if (dp_.isHost != 0) dp_.DrainHostMessages();
  if (dp_.announcePending != 0) {
    // announcePending is cleared afterwards, because AnnouncePlayer still looks at its value.
    AnnouncePlayer();
    dp_.announcePending = 0;
  }
}

// The same reading as PollMessages without the front end's conditions. The dispatcher's result is
// ignored, so a false does not end this loop.
void SessionHandler::ProcessAllMessages() {
  const UByte* data = nullptr;
  ULong size = 0;
  DPID from = 0;
  for (int n = 0; n < kMaxMessagesPerLoop; ++n) {
    if (!dp_.ReceiveMessage(data, size, from, RECEIVE_TO_PLAYER)) break;
    if (from == 0) {
      HandleSystemMessage(data, size);
    } else if (from != dp_.hostAggregator) {
      HandleGameMessage(data, size, from);
    }
  }
}

// A message found here is returned without having been dispatched: a caller that wants its usual
// effect must pass it to HandleGameMessage, as RequestSlot does. False means the time ran out or
// the session closed.
bool SessionHandler::WaitForMessage(SLong type, ReceivedMessage& out, uint32_t waitMs) {
  // Repeats the dispatcher's checks, since a message read straight from the session has not been
  // through them.
  const auto matches = [&](const UByte* data, size_t size, DPID from) {
    SLong t = 0;
    return msg::MessageType(data, size, t) && t == type && msg::CheckSize(data, size) &&
           (!msg::HostOnly(t) || IsFromHost(from));
  };
  // An earlier loop may already have taken the wanted message and kept it. The oldest match wins.
  for (auto it = handed_.begin(); it != handed_.end(); ++it) {
    if (matches(it->data.data(), it->data.size(), it->from)) {
      out = std::move(*it);
      handed_.erase(it);
      return true;
    }
  }
  const uint32_t limit = waitMs != 0 ? waitMs : 2 * Timeout();
  const auto deadline = Clock::now() + std::chrono::milliseconds(limit);
  const UByte* data = nullptr;
  ULong size = 0;
  DPID from = 0;
  while (Clock::now() < deadline) {
    if (!dp_.ReceiveMessage(data, size, from, RECEIVE_TO_PLAYER)) {
      // A closed session ends the wait at once instead of letting it run to the deadline.
      if (!dp_.play || !dp_.play->IsOpen()) return false;
      // Sleeps at most 10 ms at a time, so the deadline and a closed session are noticed soon.
      dp_.play->WaitForMessage(dp_.ownPlayer, 10);
      continue;
    }
    if (from == 0) {
      HandleSystemMessage(data, size);
      continue;
    }
    if (from == dp_.hostAggregator) continue;
    if (matches(data, size, from)) {
      out.from = from;
      out.data.assign(data, data + size);
      return true;
    }
    HandleGameMessage(data, size, from);
  }
  return false;
}

// Each wait lasts 2T, so failure takes about 4T: with a timeout of 1000 ms, some four seconds.
bool SessionHandler::RequestMessage(SLong type, SLong requestType, ReceivedMessage& out, DPID to) {
  if (WaitForMessage(type, out)) return true;
  msg::Standard request{requestType, static_cast<SLong>(dp_.ownPlayer), OwnSlot()};
  Send(msg::Write(request), to);
  return WaitForMessage(type, out);
}

JoinAnswer SessionHandler::RequestJoin() {
  if (!dp_.play || dp_.playersCreated == 0) return JoinAnswer::kNoAnswer;
  msg::JoinRequest req;
  req.dpid = static_cast<SLong>(dp_.ownPlayer);
  CopyText(req.name, dp_.playerName);
  CopyText(req.password, dp_.sessionPassword);
  std::vector<UByte> bytes = msg::Write(req);
  // The packed bytes still hold the password for the repeated sends, so this copy can go now.
  std::memset(req.password, 0, sizeof req.password);
  const auto start = Clock::now();
  const auto limit = std::chrono::milliseconds(Timeout());
  int tries = 0;
  const UByte* data = nullptr;
  ULong size = 0;
  DPID from = 0;
  JoinAnswer answer = JoinAnswer::kNoAnswer;
  while (Clock::now() - start < limit && answer == JoinAnswer::kNoAnswer) {
    // Sent unguaranteed: again at each quarter of T until the host answers.
    if (tries < kJoinTries && Clock::now() - start >= limit * tries / kJoinTries) {
      dp_.play->Send(dp_.ownPlayer, 0, bytes.data(), bytes.size(), false);
      ++tries;
    }
    if (!dp_.ReceiveMessage(data, size, from, 0)) {
      if (!dp_.play->IsOpen()) break;
      dp_.play->WaitForMessage(0, 10);
      continue;
    }
    // The size is tested before the type is read. Unlike in WaitForMessage, other messages read
    // during this loop are dropped.
    if (size != msg::JOIN_REPLY_SIZE || msg::GetLong(data) != msg::JOIN_REPLY || !IsFromHost(from))
      continue;
    const msg::JoinReply reply = msg::ReadJoinReply(data);
    // An accepted reply with a slot out of range counts as a refusal, and nothing of it is stored.
    if (reply.accepted == 0 || !ValidSlot(reply.slot)) {
      answer = JoinAnswer::kRefused;
      break;
    }
    // These three are what OwnSlot, the sends to the group and the skipping of aggregator messages
    // depend on afterwards.
    dp_.mySlot = reply.slot;
    dp_.gameGroup = static_cast<DPID>(reply.group);
    dp_.hostAggregator = static_cast<DPID>(reply.aggregator);
    answer = JoinAnswer::kAccepted;
  }
  // The password stays in this process's memory no longer than it must.
  std::fill(bytes.begin(), bytes.end(), UByte{0});
  return answer;
}

bool SessionHandler::JoinWithPassword(const char* playerName) {
  // At most 20 characters, which with the terminator fill the 21 bytes a name has in the join
  // request.
  CopyText(dp_.playerName, playerName, 20);
  switch (RequestJoin()) {
    case JoinAnswer::kRefused:
      GetFrontendHooks().showMessageText(TEXT_WRONG_PASSWORD);
      return false;
    case JoinAnswer::kNoAnswer:
      GetFrontendHooks().showMessageText(TEXT_NO_HOST);
      return false;
    case JoinAnswer::kAccepted:
      break;
  }
  // Done after the acceptance, when the slot and the group are known.
  if (!dp_.CreateLocalPlayer(playerName, table_)) {
    GetFrontendHooks().showMessageText(TEXT_NO_HOST);
    return false;
  }
  return true;
}

// The value 2 also puts the own record into the lobby and sends it; other values send just the
// greeting, which makes the receivers send their records.
void SessionHandler::AnnouncePlayer() {
  if (dp_.announcePending == 2) {
    table_[static_cast<size_t>(OwnSlot())].status = H2H_IN_LOBBY;
    SendPlayerInfo();
  }
  msg::Standard hello{msg::HELLO, static_cast<SLong>(dp_.ownPlayer), OwnSlot()};
  Send(msg::Write(hello), dp_.gameGroup);
  dp_.uiRefresh = 1;
}

void SessionHandler::SendPlayerInfo() {
  msg::PlayerMessage m{msg::PLAYER_INFO, static_cast<SLong>(dp_.ownPlayer), OwnSlot(),
                       table_[static_cast<size_t>(OwnSlot())]};
  Send(msg::Write(m), dp_.gameGroup);
}

void SessionHandler::SendStatus(SWord status) {
  // Without a local player there is nobody to report, and the own status stays unchanged as well.
  if (status == H2H_FRONT_END && dp_.playersCreated == 0) return;
  table_[static_cast<size_t>(OwnSlot())].status = status;
  msg::Standard m{msg::STATUS, status, OwnSlot()};
  Send(msg::Write(m), dp_.gameGroup);
}

// The text travels inside the own record, so it also stays in the table until the next line
// replaces it.
void SessionHandler::SendChat(const char* text) {
  H2HPlayerRecord& own = table_[static_cast<size_t>(OwnSlot())];
  CopyText(own.chat, text, kChatMax);
  msg::PlayerMessage m{msg::CHAT, dp_.chatTarget, OwnSlot(), own};
  Send(msg::Write(m), dp_.gameGroup);
}

void SessionHandler::SendPlayerTexts() {
  msg::QuickMessages m;
  m.a = static_cast<SLong>(dp_.ownPlayer);
  m.b = OwnSlot();
  for (int i = 0; i < QUICK_MESSAGES; ++i) {
    std::memcpy(m.texts[i], t_.quick[OwnSlot()][i], QUICK_MESSAGE_SIZE);
    m.texts[i][QUICK_MESSAGE_SIZE - 1] = '\0';
  }
  Send(msg::Write(m), dp_.gameGroup);
}

// Without a session the choice is free and true comes back at once. The host decides for itself
// and announces the result; a client asks and waits up to T.
bool SessionHandler::RequestSlot(UByte squadron, UByte position) {
  if (dp_.playersCreated == 0 || !dp_.play) return true;
  const DPID own = dp_.ownPlayer;
  if (dp_.isHost != 0) {
    for (int i = 0; i < H2H_SLOTS; ++i) {
      const H2HPlayerRecord& rec = table_[static_cast<size_t>(i)];
      if (i != OwnSlot() && rec.status != H2H_FREE && rec.aircraft == squadron &&
          rec.position == position)
        return false;
    }
    table_[static_cast<size_t>(OwnSlot())].aircraft = squadron;
    table_[static_cast<size_t>(OwnSlot())].position = position;
    msg::SlotMessage answer{msg::SLOT_ANSWER, static_cast<SLong>(own), 1, squadron, position};
    Send(msg::Write(answer), dp_.gameGroup);
    return true;
  }
  msg::SlotMessage req{msg::SLOT_REQUEST, static_cast<SLong>(own), OwnSlot(), squadron, position};
  Send(msg::Write(req), 0);
  const auto deadline = Clock::now() + std::chrono::milliseconds(Timeout());
  // Answers to other players arrive here too, so the loop goes on until one carries the own DPID.
  while (Clock::now() < deadline) {
    ReceivedMessage answer;
    // At least 1 ms is passed on below, because a wait of 0 would mean 2T and overrun the
    // deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (!WaitForMessage(msg::SLOT_ANSWER, answer,
                        static_cast<uint32_t>(std::max<int64_t>(left.count(), 1))))
      return false;
    // WaitForMessage has taken the answer out of the normal path, so its effect on the table is
    // applied here.
    HandleGameMessage(answer.data.data(), answer.data.size(), answer.from);
    const msg::SlotMessage m = msg::ReadSlotMessage(answer.data.data());
    if (m.a == static_cast<SLong>(own)) return m.b != 0;
  }
  return false;
}

// Sends a UID request, not a HELLO: receivers that are in battle answer with their aircraft's UID.
void SessionHandler::SendHello() {
  msg::Standard m{msg::UID_REQUEST, static_cast<SLong>(dp_.ownPlayer), OwnSlot()};
  Send(msg::Write(m), dp_.gameGroup);
}

// Cut to 14 bits as on the receiving side, so 0x4012 goes out as 0x0012.
void SessionHandler::SendMyAircraftUID(SLong uid) {
  msg::Standard m{msg::AIRCRAFT_UID, uid & 0x3fff, OwnSlot()};
  Send(msg::Write(m), dp_.gameGroup);
}

void SessionHandler::SignVisitorBook(const char* name, SLong value) {
  msg::VisitorMessage m;
  m.a = static_cast<SLong>(dp_.ownPlayer);
  m.b = OwnSlot();
  CopyText(m.name, name);
  m.value = value;
  // The packed temporary lives until the Send call has returned. Without a local player nothing is
  // sent, and the caller is not told.
  if (dp_.play && dp_.playersCreated != 0)
    dp_.play->Send(dp_.ownPlayer, 0, msg::Write(m).data(), msg::VISITOR_SIZE, false);
}

// Counts occupied slots other than the own one. With own slot 0 and players in 2 and 5, index 0
// gives slot 2, index 1 slot 5 and index 2 gives 0, which as a chat target means everybody.
SLong SessionHandler::ChatTargetFromIndex(SLong n) const {
  SLong listed = 0;
  for (int i = 0; i < H2H_SLOTS; ++i) {
    const H2HPlayerRecord& rec = table_[static_cast<size_t>(i)];
    if (rec.status == H2H_FREE || i == OwnSlot()) continue;
    if (listed++ == n) return rec.dpid;
  }
  return 0;
}

namespace session_handler {

// Resets the program's handler alone, and of it just the kept messages and the host override; the
// table and the session object stay as they are.
void ResetForTests() {
  Session_Handler.Handed().clear();
  Session_Handler.SetHostPlayerForTests(0);
}

}  // namespace session_handler
