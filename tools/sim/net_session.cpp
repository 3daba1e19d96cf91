#include "net_session.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/math_lib.h"
#include "net/battle_start.h"
#include "net/client_receive.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/h2h_player.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "net/session_messages.h"
#include "platform/net/session.h"
#include "sim/host/instance_3d.h"
#include "sim/host/master_3d.h"
#include "sim/movement/movecode.h"
#include "sim/host/world_digest.h"
#include "sim_runner.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/unique_id.h"

namespace simtool {
namespace {

constexpr auto kMoveCycle = std::chrono::milliseconds(40);
constexpr long kGuestTicks = 25;
// A guest that has not yet seen the host's record and a chat line waits on, up to this.
constexpr long kGuestMostTicks = 250;

FILE* g_netOut = nullptr;
FILE* g_netErr = nullptr;
long g_netChatLines = 0;

// The least slot table: the front end's table is 1134 bytes of which this runner keeps only the
// squadron and position of each slot (two int16 per slot, -1 when none), the rest 0. A
// game-type-2 battle gives a slot without a choice squadron 0 at the slot's own position.
constexpr size_t kSlotTableBytes = 1134;
std::vector<UByte> g_slotTable;

void PutShort(UByte* at, SLong v) {
  const auto u = static_cast<uint16_t>(static_cast<int16_t>(v));
  at[0] = static_cast<UByte>(u & 0xff);
  at[1] = static_cast<UByte>(u >> 8);
}

SLong GetShort(const UByte* at) {
  return static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
}

bool CopyLeastSlotTable(UByte* out, size_t size) {
  if (size != kSlotTableBytes) return false;
  std::memset(out, 0, size);
  for (size_t s = 0; s < H2H_SLOTS; ++s) {
    PutShort(out + 4 * s, H2H_Player[s].aircraft);
    PutShort(out + 4 * s + 2, H2H_Player[s].position);
  }
  return true;
}

bool StoreLeastSlotTable(const UByte* data, size_t size) {
  if (data == nullptr || size != kSlotTableBytes) return false;
  g_slotTable.assign(data, data + size);
  return true;
}

// Before a game-type-2 battle: every player's squadron and position, from the host's table
// where it named them, else the least choice.
void ChooseSlots() {
  for (size_t s = 0; s < H2H_SLOTS; ++s) {
    H2HPlayerRecord& r = H2H_Player[s];
    if (r.status == H2H_FREE) continue;
    SLong squadron = -1;
    SLong position = -1;
    if (g_slotTable.size() == kSlotTableBytes) {
      squadron = GetShort(g_slotTable.data() + 4 * s);
      position = GetShort(g_slotTable.data() + 4 * s + 2);
    }
    if (r.aircraft == -1) r.aircraft = squadron >= 0 ? squadron : 0;
    if (r.position == -1) r.position = position >= 0 ? position : static_cast<SLong>(s);
  }
}

// The front end's lines: the chat list and the texts of a failed join.
void InstallFrontEnd(FILE* out, FILE* err) {
  g_netOut = out;
  g_netErr = err;
  FrontendHooks hooks = GetFrontendHooks();
  hooks.chatLine = [](const char* name, const char* text) {
    std::fprintf(g_netOut, "chat: %s: %s\n", name, text);
    std::fflush(g_netOut);
    ++g_netChatLines;
  };
  hooks.showMessageText = [](SLong text) {
    const char* shown = text == TEXT_WRONG_PASSWORD ? "Incorrect password"
                        : text == TEXT_NO_HOST      ? "Could not contact host"
                                                    : "the session failed";
    std::fprintf(g_netErr, "zarvenhold-sim: %s\n", shown);
    std::fflush(g_netErr);
  };
  hooks.copySlotTable = CopyLeastSlotTable;
  hooks.storeSlotTable = StoreLeastSlotTable;
  SetFrontendHooks(hooks);
}

// The player table as this computer sees it, a line when it changes.
void PrintTable(const char* who, std::string& last, FILE* out) {
  std::string line;
  for (int s = 0; s < H2H_SLOTS; ++s) {
    const H2HPlayerRecord& r = H2H_Player[static_cast<size_t>(s)];
    if (r.status == H2H_FREE) continue;
    char entry[96];
    std::snprintf(entry, sizeof entry, " %d:%s(%d)", s, r.name, r.status);
    line.append(entry);
  }
  _DPlay.uiRefresh = 0;
  if (line == last) return;
  last = line;
  std::fprintf(out, "%s table:%s\n", who, line.c_str());
  std::fflush(out);
}

std::string Hex(DPID id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", id);
  return text;
}

// The roster as this computer sees it, a line when it changes.
void PrintPlayers(const char* who, std::string& last, FILE* out) {
  std::string line;
  int people = 0;
  for (const auto& p : _DPlay.play->Players()) {
    if (p.group) continue;
    ++people;
    line.push_back(' ');
    line.append(Hex(p.id));
    if (p.id == _DPlay.hostAggregator) line.append("(aggregator)");
    if (p.id == _DPlay.ownPlayer) line.append("(own)");
  }
  if (line == last) return;
  last = line;
  std::fprintf(out, "%s sees %d players:%s\n", who, people, line.c_str());
  std::fflush(out);
}

// System messages: destroyed players and a lost session. True when the session was lost.
bool HandleMessages(const char* who, std::set<DPID>& gone, FILE* out) {
  const UByte* data = nullptr;
  ULong size = 0;
  DPID from = 0;
  bool lost = false;
  while (_DPlay.ReceiveMessage(data, size, from, RECEIVE_TO_PLAYER)) {
    if (from == _DPlay.hostAggregator) continue;
    if (from != 0) {
      Session_Handler.HandleGameMessage(data, size, from);
      continue;
    }
    Session_Handler.HandleSystemMessage(data, size);
    if (size < 4) continue;
    int32_t fields[3] = {};
    std::memcpy(fields, data, std::min<size_t>(size, sizeof fields));
    if (fields[0] == platform::net::kSysDestroyPlayerOrGroup && size >= 12 &&
        fields[1] == platform::net::kSysKindPlayer) {
      gone.insert(static_cast<DPID>(fields[2]));
      std::fprintf(out, "%s: player destroyed %s\n", who,
                   Hex(static_cast<DPID>(fields[2])).c_str());
    } else if (fields[0] == platform::net::kSysSessionLost) {
      std::fprintf(out, "%s: session lost\n", who);
      lost = true;
    }
  }
  if (_DPlay.announcePending != 0) {
    Session_Handler.AnnouncePlayer();
    _DPlay.announcePending = 0;
  }
  std::fflush(out);
  return lost;
}

void TakePassword() {
  // Never from the command line, never printed. Once taken it is wiped from the environment in
  // place: the strings sit at the top of the main stack, where a crash dump of the stack or
  // /proc/PID/environ would show them, and children would inherit them.
  char* password = std::getenv("ZV_SESSION_PASSWORD");
  std::memset(_DPlay.sessionPassword, 0, sizeof _DPlay.sessionPassword);
  if (password == nullptr) return;
  std::memcpy(_DPlay.sessionPassword, password,
              strnlen(password, sizeof _DPlay.sessionPassword - 1));
  std::memset(password, 0, std::strlen(password));
  unsetenv("ZV_SESSION_PASSWORD");
}

// The battle of several processes. Each prints one "net" line per frame of the exchange once
// every player's packet of the frame is in and this machine has flown the frame's tick: the frame,
// the tick (frames since the exchange began), a hash of the frame's packets, each slot's shown
// state and scores, the killed bits, and the random state and clock after that tick. Every
// machine flies its ticks from the same state, so the lines are the same on every machine.
struct TickRecord {
  uint64_t random = 0;
  SLong clock = 0;
};
struct PendingLine {
  size_t tick = 0;
  std::string text;
};
std::vector<TickRecord> g_ticks;
std::deque<PendingLine> g_pending;
size_t g_framesCompleted = 0;
FILE* g_battleOut = nullptr;
long g_framesWanted = 0;
long g_framesPrinted = 0;
long g_ticksAfter = 0;
long g_tickMs = 40;
std::chrono::steady_clock::time_point g_nextTick;
// The resynchronisations this machine has been through, and the frame at which its sends are cut
// (0: never) for how long.
long g_resyncs = 0;
bool g_inResync = false;
size_t g_lineBase = 0;
long g_cutFrame = 0;
long g_cutSeconds = 0;
// A host waits this many move cycles past its last line for the others to leave.
constexpr long kHostLingerTicks = 1500;

uint64_t Fnv(uint64_t h, const void* data, size_t size) {
  const auto* p = static_cast<const UByte*>(data);
  for (size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

void FlushLines() {
  while (!g_pending.empty() && g_pending.front().tick < g_ticks.size() &&
         g_framesPrinted < g_framesWanted) {
    const PendingLine& p = g_pending.front();
    const TickRecord& t = g_ticks[p.tick];
    std::fprintf(g_battleOut, "%s random %016llx clock %ld\n", p.text.c_str(),
                 static_cast<unsigned long long>(t.random), static_cast<long>(t.clock));
    ++g_framesPrinted;
    g_pending.pop_front();
  }
}

// The events each slot's packets carried in the printed frames: weapon records (its aircraft's
// shots) and hit records (the damage of its own aircraft). Every machine carries out the same
// packets, so every machine counts the same.
struct SlotEvents {
  long weapons = 0;
  long hits = 0;
};
SlotEvents g_slotEvents[H2H_SLOTS];
// The slots that played in the printed frames.
ULong g_battleSlots = 0;

void CountEventRecord(SLong slot, UByte, const UByte* record, SLong length) {
  if (slot < 0 || slot >= H2H_SLOTS || record == nullptr || length <= 0) return;
  if (static_cast<long>(g_framesCompleted) >= g_framesWanted) return;
  SlotEvents& e = g_slotEvents[slot];
  if (record[0] < 0x40)
    ++e.weapons;
  else if (record[0] >= 0x80 && record[0] < 0xC0)
    ++e.hits;
}

void PrintSlotEvents(FILE* out) {
  for (int s = 0; s < H2H_SLOTS; ++s) {
    if ((g_battleSlots & (1u << s)) == 0) continue;
    std::fprintf(out, "events: slot %d weapons %ld hits %ld\n", s, g_slotEvents[s].weapons,
                 g_slotEvents[s].hits);
  }
}

void NoteFrame(UByte frame, const PacketSlot& packets, ULong active) {
  if (g_battleOut == nullptr) return;
  uint64_t h = 0xcbf29ce484222325ull;
  for (int s = 0; s < H2H_SLOTS; ++s) {
    if ((active & (1u << s)) == 0) continue;
    UByte wire[ACPACKET_SIZE];
    WritePacket(packets.PlayerData[s], wire);
    h = Fnv(h, wire, sizeof wire);
  }
  char text[160];
  // Ticks count from the last resynchronisation, after which every machine starts afresh.
  std::snprintf(text, sizeof text, "net %u tick %zu packets %016llx", static_cast<unsigned>(frame),
                g_framesCompleted - g_lineBase, static_cast<unsigned long long>(h));
  std::string line = text;
  for (int s = 0; s < H2H_SLOTS; ++s) {
    if ((active & (1u << s)) == 0) continue;
    const Coords3D* c = ShownSlotPosition(s);
    const H2HPlayerRecord& r = H2H_Player[static_cast<size_t>(s)];
    std::snprintf(text, sizeof text, " %d:%ld,%ld,%ld/%d,%d,%d", s,
                  static_cast<long>(c != nullptr ? c->X : 0),
                  static_cast<long>(c != nullptr ? c->Y : 0),
                  static_cast<long>(c != nullptr ? c->Z : 0), r.score[0], r.score[1], r.score[2]);
    line += text;
  }
  std::snprintf(text, sizeof text, " killed %02x", static_cast<unsigned>(Battle_State.killedSlots));
  line += text;
  if (static_cast<long>(g_framesCompleted) < g_framesWanted) g_battleSlots |= active;
  g_pending.push_back({g_framesCompleted, line});
  ++g_framesCompleted;
  FlushLines();
}

// Nobody is at this machine's controls: a player whose flight starts on the ground is given route
// following by the loader, to take off by hand, and would stand on the field (or follow the route
// home) while his flight takes off and fights. Least form of the hand at the controls: his
// aircraft takes off with the others, then flies by its movecodes as they do.
bool g_tookOff = false;
void TakeOffByItself() {
  if (g_tookOff) return;
  AirStruc* own = Persons2::PlayerSeenAC;
  if (own == nullptr) return;
  g_tookOff = true;
  if (own->MoveCode() == AUTO_FOLLOWWP && own->vel_ == 0) own->SetMoveCode(AUTO_TAKEOFF);
}

// The mobile lists' UIDs and movecodes and the aircraft's manoeuvres, as the world digest takes
// them, less the players' aircraft: each machine flies its own player by itself, so these are
// alike nowhere.
uint64_t MovecodesLessPlayers() {
  world_digest::Hasher h;
  for (const MobileItem* head : {MobileItem::ACList, MobileItem::SAGList, MobileItem::MobileList}) {
    int guard = 0;
    for (const MobileItem* m = head; m != nullptr && guard < UID_TABLE_SIZE;
         m = m->nextmobile, ++guard) {
      if (m->uniqueID.commsplayer != 0 || m == Persons2::PlayerSeenAC) continue;
      h.U16(m->UID());
      h.Byte(m->movecodebyte);
      if (head == MobileItem::ACList && m->Status.size == AIRSTRUCSIZE)
        h.Byte(static_cast<const AirStruc*>(m)->ai.manoeuvre);
    }
    h.U32(0xFFFFFFFFu);
  }
  return h.Value();
}

// The world's parts that a resynchronisation makes alike, as one line.
void PrintResyncDigest(const Inst3d& instance, const char* when) {
  const world_digest::Subject subject{instance.world, &instance};
  std::string line = "resync digest ";
  line += when;
  char text[64];
  for (const world_digest::PartDigest& p : world_digest::DigestParts(subject)) {
    uint64_t hash = p.hash;
    if (p.name == "movecodes")
      hash = MovecodesLessPlayers();
    else if (p.name != "items" && p.name != "damage" && p.name != "random")
      continue;
    std::snprintf(text, sizeof text, " %s %016llx", p.name.c_str(),
                  static_cast<unsigned long long>(hash));
    line += text;
  }
  std::fprintf(g_battleOut, "%s\n", line.c_str());
  std::fflush(g_battleOut);
}

// A resynchronisation's start and end, each a line; the frames noted but not flown before it
// are dropped, as the exchange drops them.
void WatchResync(const Inst3d& instance) {
  const bool now = _DPlay.resyncRequested || _DPlay.resyncRunning || !_DPlay.frameExchange;
  if (!g_inResync && (_DPlay.resyncRequested || _DPlay.resyncRunning)) {
    g_inResync = true;
    ++g_resyncs;
    g_pending.clear();
    g_framesCompleted = g_ticks.size();
    std::fprintf(g_battleOut, "resync %ld: requested after %ld lines\n", g_resyncs,
                 g_framesPrinted);
    std::fflush(g_battleOut);
  } else if (g_inResync && !now) {
    g_inResync = false;
    g_lineBase = g_framesCompleted;
    std::fprintf(g_battleOut, "resync %ld: done\n", g_resyncs);
    PrintResyncDigest(instance, "after");
  }
}

bool BattleTick(Inst3d& instance) {
  TakeOffByItself();
  // Paced: the other machines run on their own clocks.
  g_nextTick += std::chrono::milliseconds(g_tickMs);
  std::this_thread::sleep_until(g_nextTick);
  if (g_cutSeconds > 0 && static_cast<long>(g_framesCompleted) >= g_cutFrame && _DPlay.play) {
    _DPlay.play->CutSends(static_cast<uint32_t>(g_cutSeconds * 1000));
    std::fprintf(g_battleOut, "cut: sends cut for %ld s after %zu frames\n", g_cutSeconds,
                 g_framesCompleted);
    std::fflush(g_battleOut);
    g_cutSeconds = 0;
  }
  const UByte before = Battle_State.FrameCount;
  Master_3d.TimerCallback();
  // A resynchronisation may begin in the frame's reception and end within this same tick.
  WatchResync(instance);
  if (_DPlay.frameExchange && Battle_State.FrameCount != before) {
    // This tick flew the world and made its packet. Its random state is the one the next frame
    // starts from (the frame's draws topped up to the period), taken without touching the game's.
    UByte state[MathLib::RND_STATE_BYTES];
    UByte topped[MathLib::RND_STATE_BYTES];
    Math_Lib.StoreRndState(state);
    const UWord draws = Math_Lib.drawCount;
    Math_Lib.SyncRandomDraws();
    Math_Lib.StoreRndState(topped);
    Math_Lib.LoadRndState(state);
    Math_Lib.drawCount = draws;
    g_ticks.push_back({Fnv(0xcbf29ce484222325ull, topped, sizeof topped), instance.clock.load()});
    FlushLines();
  }
  if (_DPlay.gameRunning != 0 && !_DPlay.frameExchange) {
    if (MultiplayerFrameStart()) instance.SetPaused(false);
  }
  WatchResync(instance);
  if (_DPlay.gameRunning == 0) return false;
  if (g_framesPrinted < g_framesWanted) return true;
  // Done: a client leaves; the host flies on until the others have left, or a bound.
  const SLong own = SLong{1} << (_DPlay.mySlot & 7);
  if (_DPlay.isHost == 0 || (Player_Tables.ActivePlayers & ~own) == 0 ||
      ++g_ticksAfter > kHostLingerTicks) {
    EndMultiplayerGame();
    return false;
  }
  return true;
}

// After the ready room: the battle flown by the runner with this machine's place; 3 when the
// start failed (back in the lobby), else the runner's status.
int FlyBattle(const SimOptions& options, FILE* out, FILE* err, bool late) {
  if (_DPlay.GameType == 2) ChooseSlots();
  // A player coming to a battle in progress enters it by itself.
  if (late ? !WaitForGameStart() : !SetUpGameStart()) {
    std::fprintf(err, "zarvenhold-sim: %s\n", StartFailure().c_str());
    return kStartFailedExit;
  }
  std::fprintf(out, "battle: slot %ld of %ld players, game type %ld%s\n",
               static_cast<long>(_DPlay.mySlot), static_cast<long>(Player_Tables.activeCount),
               static_cast<long>(_DPlay.GameType), late ? ", joined in progress" : "");
  std::fflush(out);
  SimOptions battle = options;
  battle.playerPlace = static_cast<int>(std::min<SLong>(_DPlay.mySlot, 2));
  battle.reportEvery = 0;
  // The start-up's frames come before the battle's.
  battle.ticks = options.ticks * 4 + 5000;
  battle.tickStep = BattleTick;
  g_battleOut = out;
  g_framesWanted = options.ticks;
  g_framesPrinted = 0;
  g_framesCompleted = 0;
  g_ticks.clear();
  g_pending.clear();
  g_ticksAfter = 0;
  g_tookOff = false;
  g_tickMs = options.tickMs;
  g_resyncs = 0;
  g_inResync = false;
  g_lineBase = 0;
  g_cutFrame = options.netCutFrame;
  g_cutSeconds = options.netCutSeconds;
  g_nextTick = std::chrono::steady_clock::now();
  for (SlotEvents& e : g_slotEvents) e = SlotEvents();
  g_battleSlots = 0;
  SetCompletedFrameObserver(NoteFrame);
  SetEventRecordObserver(CountEventRecord);
  const int result = RunSim(battle, out, err);
  SetEventRecordObserver(nullptr);
  SetCompletedFrameObserver(nullptr);
  if (!StartFailure().empty()) {
    std::fprintf(err, "zarvenhold-sim: %s\n", StartFailure().c_str());
    return kStartFailedExit;
  }
  PrintSlotEvents(out);
  std::fprintf(out, "battle: %ld frames\n", g_framesPrinted);
  std::fflush(out);
  if (g_framesPrinted < g_framesWanted) return 1;
  return result;
}

void ImpairFromOptions(const SimOptions& options) {
  _DPlay.impairment.dropShare = options.netLoss;
  _DPlay.impairment.delayMs = static_cast<int>(options.netDelay);
  _DPlay.impairment.jitterMs = static_cast<int>(options.netJitter);
}

// The host's ready room: the battle starts when the players are in.
int HostBattle(const SimOptions& options, FILE* out, FILE* err) {
  std::set<DPID> gone;
  std::string lastTable;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    HandleMessages("host", gone, out);
    PrintTable("host", lastTable, out);
    // A game of type 2 starts from the campaign lobby (status 9), which each player enters once
    // it is in the group.
    const SWord lobby = _DPlay.GameType == 2 ? H2H_IN_CAMPAIGN_LOBBY : H2H_IN_LOBBY;
    if (_DPlay.GameType == 2 && H2H_Player[0].status == H2H_IN_LOBBY)
      Session_Handler.SendStatus(H2H_IN_CAMPAIGN_LOBBY);
    long present = 0;
    for (const H2HPlayerRecord& r : H2H_Player) {
      if (r.status == lobby && r.name[0] != '\0') ++present;
    }
    // Each joiner reports on the group's chat once it is in the group: the start goes there.
    if (present >= options.players && g_netChatLines >= options.players - 1) break;
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(err, "zarvenhold-sim: %ld players did not join\n", options.players);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return FlyBattle(options, out, err, false);
}

// Every other player of the session has his record in the table: an entrant counts the players in
// the battle from it, and the records come one by one after the host's.
bool KnowsEveryPlayer() {
  if (!_DPlay.play) return false;
  for (const auto& p : _DPlay.play->Players()) {
    if (p.group || p.local || p.id == _DPlay.hostAggregator) continue;
    if (SlotOfDPID(static_cast<SLong>(p.id)) < 0) return false;
  }
  return true;
}

// A joiner's ready room: the battle starts with the host's "game starting".
int JoinBattle(const SimOptions& options, FILE* out, FILE* err) {
  std::set<DPID> gone;
  std::string lastTable;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  ReceivedMessage m;
  bool reported = false;
  for (;;) {
    if (HandleMessages("guest", gone, out)) return 1;
    PrintTable("guest", lastTable, out);
    if (!reported && H2H_Player[0].name[0] != '\0') {
      if (_DPlay.GameType == 2) Session_Handler.SendStatus(H2H_IN_CAMPAIGN_LOBBY);
      Session_Handler.SendChat("Guest reporting");
      reported = true;
    }
    if (Session_Handler.WaitForMessage(msg::GAME_STARTING, m, 20)) break;
    // The host is flying already: this player enters the battle in progress.
    if (reported && H2H_Player[0].status == H2H_IN_BATTLE && KnowsEveryPlayer()) {
      std::fprintf(out, "guest: the battle is in progress\n");
      std::fflush(out);
      return FlyBattle(options, out, err, true);
    }
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(err, "zarvenhold-sim: the host did not start\n");
      return 1;
    }
  }
  return FlyBattle(options, out, err, false);
}

int Host(const SimOptions& options, FILE* out, FILE* err) {
  _DPlay.sessionPort = static_cast<uint16_t>(options.hostPort);
  if (!_DPlay.OpenDirectPlay() || !_DPlay.SelectServiceProvider("UDP/IP")) {
    std::fprintf(err, "zarvenhold-sim: no network\n");
    return 1;
  }
  if (options.netTimeout > 0) _DPlay.timeout = options.netTimeout;
  ImpairFromOptions(options);
  _DPlay.commsMode = 1;
  // Joiners take it from the session's settings.
  _DPlay.GameType = options.players > 0 ? options.gameType : 0;
  if (!_DPlay.OpenSession("Host", "Zarvenhold") || !_DPlay.CreateLocalPlayer("Host")) {
    std::fprintf(err, "zarvenhold-sim: could not host a session on port %ld\n", options.hostPort);
    return 1;
  }
  std::fprintf(out, "hosting \"Zarvenhold\" on 127.0.0.1 port %u\n", _DPlay.play->Port());
  std::fflush(out);
  if (options.players > 0) {
    const int result = HostBattle(options, out, err);
    _DPlay.CloseSession();
    return result;
  }
  std::string last;
  std::string lastTable;
  std::set<DPID> gone;
  bool sawGuest = false;
  bool welcomed = false;
  for (long tick = 0; tick < options.ticks; ++tick) {
    PrintPlayers("host", last, out);
    HandleMessages("host", gone, out);
    PrintTable("host", lastTable, out);
    // The guest speaks first, once it is in the group; the host answers.
    if (!welcomed && g_netChatLines > 0) {
      Session_Handler.SendChat("Welcome to the squadron");
      welcomed = true;
    }
    _DPlay.DrainHostMessages();
    size_t guests = 0;
    for (const auto& p : _DPlay.play->Players()) {
      if (!p.group && !p.local) ++guests;
    }
    sawGuest = sawGuest || guests > 0;
    // Done once every guest has gone.
    if (sawGuest && guests == 0) break;
    std::this_thread::sleep_for(kMoveCycle);
  }
  _DPlay.CloseSession();
  std::fprintf(out, "host: closed\n");
  return sawGuest ? 0 : 1;
}

int Join(const SimOptions& options, FILE* out, FILE* err) {
  _DPlay.sessionAddress = options.joinAddress;
  _DPlay.sessionPort = static_cast<uint16_t>(options.joinPort);
  if (!_DPlay.OpenDirectPlay() || !_DPlay.SelectServiceProvider("UDP/IP")) {
    std::fprintf(err, "zarvenhold-sim: no network\n");
    return 1;
  }
  if (options.netTimeout > 0) _DPlay.timeout = options.netTimeout;
  ImpairFromOptions(options);
  if (!JoinFirstSession(nullptr)) {
    std::fprintf(err, "zarvenhold-sim: could not join %s:%ld\n", options.joinAddress.c_str(),
                 options.joinPort);
    _DPlay.CloseSession();
    return 1;
  }
  // The host answers with a slot only for the session's password (shown on failure).
  if (!Session_Handler.JoinWithPassword("Guest")) {
    _DPlay.LeaveSession();
    _DPlay.CloseSession();
    return 1;
  }
  std::fprintf(out, "joined \"%s\" as %s\n", _DPlay.sessionName, Hex(_DPlay.ownPlayer).c_str());
  if (!options.dataDir.empty()) {
    const int result = JoinBattle(options, out, err);
    _DPlay.LeaveSession();
    _DPlay.CloseSession();
    return result;
  }
  std::string last;
  std::string lastTable;
  std::set<DPID> gone;
  const long ticks = options.vanishAfter >= 0 ? options.vanishAfter : kGuestTicks;
  bool chatted = false;
  for (long tick = 0; tick < kGuestMostTicks; ++tick) {
    PrintPlayers("guest", last, out);
    if (HandleMessages("guest", gone, out)) break;
    PrintTable("guest", lastTable, out);
    if (!chatted && H2H_Player[0].name[0] != '\0') {
      Session_Handler.SendChat("Guest reporting");
      chatted = true;
    }
    // A vanishing guest goes at its tick; one that leaves has first met the host and heard him.
    if (tick + 1 >= ticks && (options.vanishAfter >= 0 || (chatted && g_netChatLines > 0))) break;
    std::this_thread::sleep_for(kMoveCycle);
  }
  PrintPlayers("guest", last, out);
  if (options.vanishAfter >= 0) {
    // Gone without a word: the host finds out by its time-out.
    std::fprintf(out, "guest: vanishing\n");
    std::fflush(out);
    std::_Exit(0);
  }
  _DPlay.LeaveSession();
  _DPlay.CloseSession();
  std::fprintf(out, "guest: left\n");
  return 0;
}

}  // namespace

int RunNetSession(const SimOptions& options, FILE* out, FILE* err) {
  StartNet();
  TakePassword();
  InstallFrontEnd(out, err);
  const int result = options.hostPort >= 0 ? Host(options, out, err) : Join(options, out, err);
  StopNet();
  return result;
}

}  // namespace simtool
