#include "net/battle_start.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>

#include "campaign/campaign.h"
#include "campaign/game_settings.h"
#include "core/debug_trace.h"
#include "engine3d/animation_data.h"
#include "net/ac_packet.h"
#include "net/aggregator.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/frame_exchange.h"
#include "net/packet_link.h"
#include "net/packet_rings.h"
#include "net/players.h"
#include "net/session_handler.h"
#include "net/session_messages.h"
#include "net/state_transfer_resync.h"
#include "world/global_vars.h"
#include "world/item_air_struc.h"
#include "world/persons2.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"

BattleStartState Battle_Start;

namespace {
SLong (*g_getBattleClock)() = [] { return SLong{0}; };
void (*g_setBattleClock)(SLong) = [](SLong) {};
}  // namespace

void InstallBattleClock(SLong (*get)(), void (*set)(SLong)) {
  if (get != nullptr) g_getBattleClock = get;
  if (set != nullptr) g_setBattleClock = set;
}

SLong GetBattleClock() {
  return g_getBattleClock();
}

void SetBattleClock(SLong clock) {
  g_setBattleClock(clock);
}

namespace {

using StartClock = std::chrono::steady_clock;

constexpr size_t kStartBlockHeader = 14;
constexpr int kGlobalGroups = (GLOBAL_VAR_COUNT + 7) / 8;
constexpr SLong kSteerEvery = 6;
constexpr SLong kSnapDistance = 11;
constexpr UByte kReadyCode = 0xC3;
constexpr UByte kAlignCode = 0xC4;
// The longest round trip, in aggregated packets, that lining up takes as one.
constexpr SLong kMostRoundTrip = 48;
// Packets in a row without the own ready packet in line, before a confirming player lines up
// afresh (the distance it took from the first exchange was not the one its packets travel).
constexpr SLong kConfirmPatience = 48;
constexpr UByte kAnimGoneBit = 0x40;
constexpr UByte kAnimDownBits = 0x30;

uint32_t StartTimeout() {
  return _DPlay.timeout > 0 ? static_cast<uint32_t>(_DPlay.timeout) : 1u;
}

bool StartFail(const char* text) {
  Battle_Start.failure = text;
  debug_trace::Append("netstart.txt", "%s\n", text);
  return false;
}

bool ValidStartSlot(SLong s) {
  return s >= 0 && s < H2H_SLOTS;
}

SLong ActiveCount() {
  SLong n = 0;
  for (const H2HPlayerRecord& r : H2H_Player) {
    if (r.status != H2H_FREE) ++n;
  }
  return n;
}

bool SendToGroup(const std::vector<UByte>& bytes) {
  return _DPlay.SendSystemMessage(bytes.data(), static_cast<ULong>(bytes.size()));
}

void SendStandardToGroup(SLong type) {
  SendToGroup(msg::Write(msg::Standard{type, static_cast<SLong>(_DPlay.ownPlayer), _DPlay.mySlot}));
}

uint32_t MsLeft(StartClock::time_point deadline) {
  const auto now = StartClock::now();
  if (now >= deadline) return 0;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
  return static_cast<uint32_t>(std::max<long long>(1, ms));
}

// Ready-room statuses a start may meet: anything else ends the wait.
bool StatusesAllowStart() {
  for (const H2HPlayerRecord& r : H2H_Player) {
    if (_DPlay.GameType < 2) {
      if (r.status != H2H_FREE && r.status != H2H_IN_LOBBY) return false;
    } else if (r.status != H2H_FREE && r.status != H2H_IN_CAMPAIGN_LOBBY) {
      return false;
    }
  }
  return true;
}

AirStruc* AircraftOfId(SLong uid) {
  const UWord u = static_cast<UWord>(uid & 0x3fff);
  if (u == 0) return nullptr;
  item* it = ItemFromUID(static_cast<UniqueID>(u));
  if (it == nullptr || it->Status.size != AIRSTRUCSIZE) return nullptr;
  return static_cast<AirStruc*>(it);
}

void CurrentGlobals(std::array<SLong, 207>& out) {
  for (int i = 0; i < GLOBAL_VAR_COUNT; ++i) out[static_cast<size_t>(i)] = GlobalVarValue(i);
}

void PutGlobals(const std::array<SLong, 207>& in) {
  for (int i = 0; i < GLOBAL_VAR_COUNT; ++i) SetGlobalVar(i, in[static_cast<size_t>(i)]);
}

const BattlefieldBlock* FindBlock(SWord sequence) {
  for (const BattlefieldBlock& b : Battle_Start.blocks) {
    if (b.sequence == static_cast<UWord>(sequence)) return &b;
  }
  return nullptr;
}

void StoreBlock(const BattlefieldBlock& block) {
  if (FindBlock(static_cast<SWord>(block.sequence)) != nullptr) return;
  Battle_Start.blocks.push_back(block);
}

ACPACKET StartPacket(UByte code, UByte count) {
  ACPACKET p;
  p.IDCode = code;
  for (UByte& b : p.Event) b = code;
  p.Count = count;
  return p;
}

void SendFramePacket(UByte code) {
  SendACPacket(StartPacket(code, Battle_State.FrameCount));
}

// The distance between the count of the own packet that came in line and the aggregated packet
// it answered: the newest answer with that count that lies a plausible round trip back (the
// steering may have used a count twice). -1 when none does.
SLong LinedOffset(UByte lined) {
  const SLong size = static_cast<SLong>(Battle_Start.answerCount.size());
  const SLong n = std::min(Battle_Start.answers, size);
  for (SLong k = 1; k <= n; ++k) {
    const size_t at = static_cast<size_t>((Battle_Start.answers - k) % size);
    if (Battle_Start.answerCount[at] != lined) continue;
    const UByte offset = static_cast<UByte>(lined - Battle_Start.answerOf[at]);
    if (offset >= 1 && offset <= kMostRoundTrip) return offset;
  }
  return -1;
}

SLong KeptWindow() {
  return std::max<SLong>(1, Client_Rings.BufferSize / 2);
}

// Once everybody showed ready in the packet of count `ready`: the own ready packets numbered after
// it are this player's packets of the first frames. They are kept as the frames' own packets are,
// so that a lost one goes again, and a count that no packet took yet (its aggregated packet never
// came here) gets one now. Returns the count of the first own frame packet.
UByte KeepFirstFramePackets(UByte ready) {
  const UByte first = static_cast<UByte>(ready + 1);
  // The own count that answers the ready packet, or past every ready packet already sent.
  const SLong offset = Battle_Start.countOffset < 128 ? Battle_Start.countOffset : 0;
  SLong span = std::max<SLong>(0, offset - 1);
  for (SLong d = span; d < KeptWindow(); ++d) {
    if (Battle_Start.readySent[static_cast<UByte>(first + d)]) span = d + 1;
  }
  span = std::min(span, KeptWindow());
  auto& ring = Client_Rings.SendPackBuffer;
  while (ring.NumEntries() > 0) {
    ring.GetCurr()->Done = 0;
    ring.GetCurr()->resends = 0;
    ring.AdvanceCurr();
  }
  for (SLong d = 0; d < span; ++d) {
    const UByte count = static_cast<UByte>(first + d);
    const ACPACKET p = StartPacket(kReadyCode, count);
    if (!Battle_Start.readySent[count]) SendACPacket(p);
    SendPackEntry& e = *ring.GetNext();
    e.packet = p;
    e.Done = 0;
    e.resends = 0;
    ring.IncEntries();
    ring.AdvanceNext();
  }
  return static_cast<UByte>(first + span);
}

}  // namespace

namespace battle_start {

std::array<SLong, H2H_SLOTS> SlotPositions(const std::array<H2HPlayerRecord, H2H_SLOTS>& table) {
  std::array<SLong, H2H_SLOTS> out{};
  for (size_t s = 0; s < H2H_SLOTS; ++s) {
    SLong n = 0;
    for (size_t e = 0; e < s; ++e) {
      if (table[e].status != H2H_FREE && table[e].aircraft == table[s].aircraft) ++n;
    }
    out[s] = n;
  }
  return out;
}

std::vector<UByte> WriteBlock(const BattlefieldBlock& block) {
  std::vector<UByte> out(kStartBlockHeader);
  msg::PutLong(out.data(), msg::BATTLEFIELD_BLOCK);
  msg::PutWord(out.data() + 4, block.sequence);
  msg::PutLong(out.data() + 6, block.band);
  msg::PutLong(out.data() + 10, block.id);
  for (int g = 0; g < kGlobalGroups; ++g) {
    UByte mask = 0;
    for (int i = 0; i < 8 && 8 * g + i < GLOBAL_VAR_COUNT; ++i) {
      if (block.globals[static_cast<size_t>(8 * g + i)] != 0)
        mask = static_cast<UByte>(mask | 1u << i);
    }
    out.push_back(mask);
    for (int i = 0; i < 8; ++i) {
      if ((mask & (1u << i)) == 0) continue;
      UByte v[4];
      msg::PutLong(v, block.globals[static_cast<size_t>(8 * g + i)]);
      out.insert(out.end(), v, v + 4);
    }
  }
  return out;
}

bool ReadBlock(const UByte* data, size_t size, BattlefieldBlock& out) {
  if (data == nullptr || size < kStartBlockHeader || msg::GetLong(data) != msg::BATTLEFIELD_BLOCK)
    return false;
  BattlefieldBlock b;
  b.sequence = msg::GetWord(data + 4);
  b.band = msg::GetLong(data + 6);
  b.id = msg::GetLong(data + 10);
  size_t at = kStartBlockHeader;
  for (int g = 0; at < size; ++g) {
    const UByte mask = data[at++];
    for (int i = 0; i < 8; ++i) {
      if ((mask & (1u << i)) == 0) continue;
      // Only the table's variables, and only bytes the message holds.
      if (8 * g + i >= GLOBAL_VAR_COUNT || at + 4 > size) return false;
      b.globals[static_cast<size_t>(8 * g + i)] = msg::GetLong(data + at);
      at += 4;
    }
  }
  if (b.id < 0 || b.id > 0x3fff) return false;
  out = b;
  return true;
}

std::vector<UByte> WriteWeather() {
  std::vector<UByte> out(WEATHER_MESSAGE_SIZE, 0);
  msg::PutLong(out.data(), msg::WEATHER);
  msg::PutLong(out.data() + 4, static_cast<SLong>(_DPlay.ownPlayer));
  msg::PutLong(out.data() + 8, _DPlay.mySlot);
  std::memcpy(out.data() + 12, Campaign::Record.data() + campaign_field::MAP_WEATHER,
              MAP_WEATHER_BYTES);
  return out;
}

bool ApplyWeather(const UByte* data, size_t size) {
  if (data == nullptr || size != WEATHER_MESSAGE_SIZE || msg::GetLong(data) != msg::WEATHER)
    return false;
  std::memcpy(Campaign::Record.data() + campaign_field::MAP_WEATHER, data + 12, MAP_WEATHER_BYTES);
  return true;
}

std::vector<UByte> WriteRandomState() {
  std::vector<UByte> m(4 + MathLib::RND_STATE_BYTES);
  msg::PutLong(m.data(), msg::RANDOM_STATE);
  std::memcpy(m.data() + 4, Battle_Start.randomSnapshot, MathLib::RND_STATE_BYTES);
  return m;
}

bool ApplyRandomState(const UByte* data, size_t size) {
  if (data == nullptr || size != 4 + MathLib::RND_STATE_BYTES ||
      msg::GetLong(data) != msg::RANDOM_STATE)
    return false;
  UByte state[MathLib::RND_STATE_BYTES];
  std::memcpy(state, data + 4, sizeof state);
  return Math_Lib.LoadRndState(state);
}

std::vector<UByte> WritePrefs() {
  // The host's own settings first: the three session bits set, bit 2 cleared.
  for (int bit : {kPrefsBitA, kPrefsBitB, kPrefsBitC}) Game_Settings.SetOptionBit(bit, true);
  Game_Settings.SetOptionBit(kPrefsClearedBit, false);
  std::vector<UByte> out(PREFS_MESSAGE_SIZE, 0);
  msg::PutLong(out.data(), msg::GAME_PREFS);
  msg::PutLong(out.data() + 4, static_cast<SLong>(_DPlay.ownPlayer));
  // A least form: bytes 12..25 (five settings values) and 29..30 (two bits of the settings'
  // further option words) are written 0 and not applied, as this program's settings record does
  // not hold them yet. Bytes 26..28 are the three session bits.
  out[26] = Game_Settings.OptionBit(kPrefsBitA) ? 1 : 0;
  out[27] = Game_Settings.OptionBit(kPrefsBitB) ? 1 : 0;
  out[28] = Game_Settings.OptionBit(kPrefsBitC) ? 1 : 0;
  return out;
}

bool ApplyPrefs(const UByte* data, size_t size) {
  if (data == nullptr || size != PREFS_MESSAGE_SIZE || msg::GetLong(data) != msg::GAME_PREFS)
    return false;
  Game_Settings.SetOptionBit(kPrefsBitA, data[26] != 0);
  Game_Settings.SetOptionBit(kPrefsBitB, data[27] != 0);
  Game_Settings.SetOptionBit(kPrefsBitC, data[28] != 0);
  return true;
}

bool OwnPlaceLost() {
  const AirStruc* seen = Persons2::PlayerSeenAC;
  if (seen == nullptr) return false;
  const SLong flight = seen->formation & 0x0f;
  const SLong place = seen->formation >> 4;
  return IsLostAC(seen->ai.squadronbyte, static_cast<UByte>(flight * 4 + place + 1));
}

UByte SteerFrameCount(UByte c, UByte d, SLong count) {
  const int diff = static_cast<signed char>(static_cast<UByte>(c - d));
  const bool due = count > 0 && count % kSteerEvery == 0;
  if (diff < 0) {
    if (count == 1)
      c = static_cast<UByte>(d + 1);
    else if (due)
      c = d;
  } else if (diff >= kSnapDistance) {
    c = d;
  } else if (due) {
    c = static_cast<UByte>(c + 1);
  }
  return static_cast<UByte>(c + 1);
}

std::vector<UByte> WritePlayerState(AirStruc& ac, bool alive, bool repaired, bool reposition,
                                    SLong clock) {
  std::vector<UByte> changes;
  const SLong n = animation_data::EncodeAnimChanges(&ac, changes);
  std::vector<UByte> out(PLAYER_STATE_HEADER, 0);
  UByte* p = out.data();
  msg::PutLong(p, msg::PLAYER_STATE);
  msg::PutLong(p + 4, ac.World.X);
  msg::PutLong(p + 8, ac.World.Y);
  msg::PutLong(p + 12, ac.World.Z);
  msg::PutWord(p + 16, static_cast<UWord>(ac.pitch));
  msg::PutWord(p + 18, static_cast<UWord>(ac.hdg));
  msg::PutWord(p + 20, static_cast<UWord>(ac.roll));
  msg::PutLong(p + 22, ac.vel_);
  const H2HPlayerRecord& own = H2H_Player[static_cast<size_t>(_DPlay.mySlot & 7)];
  p[26] = static_cast<UByte>(own.score[0]);
  p[27] = static_cast<UByte>(own.score[2]);
  p[28] = static_cast<UByte>(own.score[1]);
  msg::PutLong(p + 29, alive ? 1 : 0);
  p[33] = repaired ? 1 : 0;
  p[34] = reposition ? 1 : 0;
  msg::PutLong(p + 35, clock);
  msg::PutWord(p + 39, static_cast<UWord>(ac.shape));
  const SLong count = std::max<SLong>(0, n);
  msg::PutLong(p + 41, count);
  out.insert(out.end(), changes.begin(),
             changes.begin() + static_cast<std::ptrdiff_t>(
                                   std::min(changes.size(), static_cast<size_t>(count) * 3)));
  return out;
}

bool AlignmentPacket(const ExpandedAggPacket& agg) {
  const ULong active = static_cast<ULong>(Player_Tables.ActivePlayers) & 0xff;
  const SLong own = _DPlay.mySlot & 7;
  // A player whose entry shows a ready packet has seen everybody lined up (in a packet that may
  // never have come here) and sends no more alignment packets: lined up with this count too.
  bool all = active != 0 && agg.player[own].IDCode == kAlignCode;
  for (SLong s = 0; s < H2H_SLOTS; ++s) {
    const UByte code = agg.player[s].IDCode;
    if ((active & (1u << s)) != 0 && code != kAlignCode && code != kReadyCode) all = false;
  }
  // The own entry's packet answered an earlier aggregated packet and came in line: answering each
  // packet with the same distance keeps coming in line, whatever the steering did since.
  const SLong offset = LinedOffset(agg.player[own].Count);
  if (offset < 0) all = false;
  const SLong slot = Battle_Start.answers++ % static_cast<SLong>(Battle_Start.answerCount.size());
  Battle_Start.answerCount[static_cast<size_t>(slot)] = Battle_State.FrameCount;
  Battle_Start.answerOf[static_cast<size_t>(slot)] = agg.Count;
  SendFramePacket(kAlignCode);
  if (all) {
    Battle_Start.countOffset = static_cast<UByte>(offset);
    Battle_Start.linedBefore = true;
    Battle_Start.confirmMisses = 0;
    Battle_Start.readySent.fill(false);
    Battle_State.FrameCount = static_cast<UByte>(agg.Count + Battle_Start.countOffset + 1);
    Battle_Start.firstPacketSeen = 1;
    return true;
  }
  UByte c = Battle_State.FrameCount;
  if (agg.player[own].IDCode != kAlignCode) {
    ++Battle_Start.steerCount;
    c = SteerFrameCount(c, agg.Count, Battle_Start.steerCount);
  } else {
    c = static_cast<UByte>(c + 1);
  }
  Battle_State.FrameCount = c;
  return false;
}

bool EverybodyReady(const ExpandedAggPacket& agg) {
  const ULong active = static_cast<ULong>(Player_Tables.ActivePlayers) & 0xff;
  for (SLong s = 0; s < H2H_SLOTS; ++s) {
    if ((active & (1u << s)) != 0 && agg.player[s].IDCode != kReadyCode) return false;
  }
  return active != 0;
}

bool ConfirmationPacket(const ExpandedAggPacket& agg) {
  const ULong active = static_cast<ULong>(Player_Tables.ActivePlayers) & 0xff;
  SLong ready = 0;
  SLong wanted = 0;
  for (SLong s = 0; s < H2H_SLOTS; ++s) {
    if ((active & (1u << s)) == 0) continue;
    ++wanted;
    if (agg.player[s].IDCode == kReadyCode) {
      ++ready;
      debug_trace::Trace(45, "netstart.txt", "Player %d ok\n", static_cast<int>(s));
    }
  }
  if (wanted > 0 && ready == wanted) {
    // No ready answer here: the first frame's own packet takes this count, and a ready packet of
    // the same count would take its place on the host and leave it unconfirmed for good.
    StartFrameExchange(agg.Count);
    Battle_State.FrameCount = KeepFirstFramePackets(agg.Count);
    _DPlay.frameExchange = true;
    return true;
  }
  // No ready packet of this player comes in line: it lines up afresh while nobody flies frames (a
  // frame packet of another player means the aggregator has started them, and it will send the
  // packet that showed everybody ready again).
  const SLong own = _DPlay.mySlot & 7;
  bool frames = false;
  for (SLong s = 0; s < H2H_SLOTS; ++s) {
    const UByte code = agg.player[s].IDCode;
    if ((active & (1u << s)) != 0 && code != kReadyCode && code != kAlignCode &&
        code != ID_EMPTY_PACKET)
      frames = true;
  }
  if (agg.player[own].IDCode == kReadyCode || frames)
    Battle_Start.confirmMisses = 0;
  else if (++Battle_Start.confirmMisses >= kConfirmPatience) {
    Battle_Start.firstPacketSeen = 0;
    Battle_Start.steerCount = 0;
    Battle_Start.answers = 0;
    return false;
  }
  // The answer's count follows the aggregated packet's, so a lost or late packet does not put
  // this player out of line.
  const UByte count = static_cast<UByte>(agg.Count + Battle_Start.countOffset);
  SendACPacket(StartPacket(kReadyCode, count));
  Battle_Start.readySent[count] = true;
  // Half the numbers back is long past: that count may come again.
  Battle_Start.readySent[static_cast<UByte>(count + 128)] = false;
  Battle_State.FrameCount = static_cast<UByte>(count + 1);
  return false;
}

std::vector<UByte> OwnPlayerState() {
  AirStruc* seen = Persons2::PlayerSeenAC;
  if (seen == nullptr) return {};
  if (AirStruc* ghost = Persons2::PlayerGhostAC) {
    ghost->World = seen->World;
    ghost->hdg = seen->hdg;
    ghost->pitch = seen->pitch;
    ghost->roll = seen->roll;
    ghost->vel_ = seen->vel_;
  }
  // A repair since the last state is told once; the repaired aircraft is alive.
  const bool repaired = Battle_State.ownRepaired;
  Battle_State.ownRepaired = false;
  if (repaired) seen->Status.deaded = 0;
  const bool reposition = _DPlay.sessionState[SESSION_START_PENDING] != 0;
  if (reposition) Battle_Start.repositionSlot = static_cast<UByte>(_DPlay.mySlot & 7);
  return WritePlayerState(*seen, seen->Status.deaded == 0, repaired, reposition, GetBattleClock());
}

void KeepConfirmingPacket(const std::vector<UByte>& data) {
  auto& kept = Battle_Start.keptPackets;
  if (kept.size() >= static_cast<size_t>(KeptWindow())) kept.erase(kept.begin());
  kept.push_back(data);
}

void StoreKeptPackets(UByte ready) {
  std::vector<std::vector<UByte>> kept;
  kept.swap(Battle_Start.keptPackets);
  for (const std::vector<UByte>& bytes : kept) {
    if (bytes.size() < AGG_HEADER_SIZE) continue;
    // The aggregator numbers its packets on from the ready one.
    if (static_cast<UByte>(bytes[4] - ready - 1) < KeptWindow())
      StorePacket(bytes.data(), bytes.size());
  }
}

void ResetForTests() {
  Battle_Start = BattleStartState();
  g_getBattleClock = [] { return SLong{0}; };
  g_setBattleClock = [](SLong) {};
}

}  // namespace battle_start

const std::string& StartFailure() {
  return Battle_Start.failure;
}

void StartBattleState() {
  _DPlay.gameRunning = 1;
  _Aggregator.active = 1;
  Battle_Start.firstFrame = 1;
  Battle_Start.framesPending = 1;
  Battle_Start.firstPacketSeen = 0;
  _DPlay.frameExchange = false;
  _DPlay.resyncRequested = false;
  _DPlay.resyncRunning = false;
  _DPlay.sessionState[SESSION_GAME_OVER] = 0;
  Battle_State.FrameCount = 0;
  Battle_Start.leaveAllowed = 1;
  Battle_Start.leaveTime = 0;
  Battle_Start.repositionSlot = 255;
  Battle_Start.stateMask = 0;
  Battle_Start.nextBlock = 0;
  Battle_Start.blocks.clear();
  Battle_Start.steerCount = 0;
  Battle_Start.exchangeDrained = false;
  // The host's blocks are there for a late entrant's request from now on; the ones its load
  // makes later go to the group as they are made.
  Battle_Start.blocksEnabled = _DPlay.isHost != 0;
  Battle_Start.blocksRequested = false;
}

bool SetUpGameStart() {
  Battle_Start.failure.clear();
  const SLong active = ActiveCount();
  if (_DPlay.isHost != 0) {
    if (_DPlay.GameType < 2 && !StatusesAllowStart()) return false;
    if (_DPlay.GameType == 2) {
      for (const H2HPlayerRecord& r : H2H_Player) {
        if (r.status != H2H_FREE && (r.aircraft == -1 || r.position == -1))
          return StartFail(TEXT_NO_SLOT_CHOSEN);
      }
    }
  }
  if (_DPlay.playersCreated == 0 || !_DPlay.play) return false;
  Battle_Start.joinedInProgress = 0;
  _DPlay.sessionState[SESSION_START_PENDING] = 0;
  _DPlay.sessionState[SESSION_GAME_OVER] = 0;
  Player_Tables.activeCount = 0;
  Player_Tables.aircraftUID.fill(0);
  Player_Tables.ActivePlayers = 0;

  ReceivedMessage m;
  const auto deadline = StartClock::now() + std::chrono::milliseconds(StartTimeout());
  if (_DPlay.isHost == 0) {
    SendStandardToGroup(msg::CLIENT_READY);
    for (;;) {
      const uint32_t left = MsLeft(deadline);
      if (left == 0 || !StatusesAllowStart()) return StartFail(TEXT_TIMED_OUT_UMC);
      if (Session_Handler.WaitForMessage(msg::HOST_GO, m, std::min<uint32_t>(left, 100))) break;
    }
  } else {
    SendStandardToGroup(msg::GAME_STARTING);
    ULong readyMask = 0;
    SLong readyCount = 0;
    while (readyCount < active - 1) {
      const uint32_t left = MsLeft(deadline);
      if (left == 0 || !StatusesAllowStart()) return StartFail(TEXT_TIMED_OUT_UMC);
      if (!Session_Handler.WaitForMessage(msg::CLIENT_READY, m, std::min<uint32_t>(left, 100)))
        continue;
      const SLong s = SlotOfDPID(static_cast<SLong>(m.from));
      if (!ValidStartSlot(s) || (readyMask & (1u << s)) != 0) continue;
      readyMask |= 1u << s;
      ++readyCount;
    }
    SendStandardToGroup(msg::HOST_GO);
  }

  for (H2HPlayerRecord& r : H2H_Player) {
    if (r.status == H2H_FREE) continue;
    r.status = H2H_IN_BATTLE;
    for (SWord& score : r.score) score = 0;
  }
  for (int f = 0; f < 4; ++f) _DPlay.sessionState[f] = 0;
  _DPlay.frameExchange = false;
  Session_Handler.SendPlayerTexts();

  if (_DPlay.GameType < 2) {
    if (_DPlay.isHost != 0) {
      SendToGroup(battle_start::WriteWeather());
    } else {
      if (!Session_Handler.WaitForMessage(msg::WEATHER, m, StartTimeout()))
        return StartFail(TEXT_TIMED_OUT_UMC);
      battle_start::ApplyWeather(m.data.data(), m.data.size());
    }
    const auto positions = battle_start::SlotPositions(H2H_Player);
    for (size_t s = 0; s < H2H_SLOTS; ++s) {
      if (H2H_Player[s].status != H2H_FREE) H2H_Player[s].position = positions[s];
    }
  }
  // The campaign record's transfer of a game of type 2 comes with the state transfer.
  const H2HPlayerRecord& own = H2H_Player[static_cast<size_t>(_DPlay.mySlot & 7)];
  Battle_Start.ownSquadron = own.aircraft;
  Battle_Start.ownPosition = own.position;
  StartBattleState();
  return true;
}

bool WaitForGameStart() {
  Battle_Start.failure.clear();
  if (_DPlay.playersCreated == 0) return false;
  const size_t own = static_cast<size_t>(_DPlay.mySlot & 7);
  H2HPlayerRecord& me = H2H_Player[own];
  ULong others = 0;
  for (size_t s = 0; s < H2H_SLOTS; ++s) {
    if (s != own && H2H_Player[s].status == H2H_IN_BATTLE) others |= 1u << s;
  }
  Player_Tables.activeCount = std::popcount(others) + 1;
  Player_Tables.aircraftUID.fill(0);
  Player_Tables.ActivePlayers = 0;
  if (_DPlay.GameType == 2 && (me.aircraft == -1 || me.position == -1))
    return StartFail(TEXT_NO_SLOT_CHOSEN);
  _DPlay.sessionState[SESSION_GAME_OVER] = 0;
  SendStandardToGroup(msg::QUICK_REQUEST);
  Session_Handler.SendPlayerTexts();
  SendStandardToGroup(msg::PREFS_REQUEST);

  ReceivedMessage m;
  if (!Session_Handler.WaitForMessage(msg::GAME_PREFS, m, StartTimeout()))
    return StartFail(TEXT_TIMED_OUT_UMC);
  battle_start::ApplyPrefs(m.data.data(), m.data.size());
  // Every later wait counts from the preferences' arrival.
  const auto deadline = StartClock::now() + std::chrono::milliseconds(StartTimeout());

  SendStandardToGroup(msg::INFO_REQUEST);
  ULong answered = 0;
  while ((answered & others) != others) {
    const uint32_t left = MsLeft(deadline);
    if (left == 0) return StartFail(TEXT_TIMED_OUT_UMC);
    if (!Session_Handler.WaitForMessage(msg::PLAYER_INFO, m, std::min<uint32_t>(left, 50)))
      continue;
    Session_Handler.HandleGameMessage(m.data.data(), m.data.size(), m.from);
    const SLong s = SlotOfDPID(static_cast<SLong>(m.from));
    if (ValidStartSlot(s)) answered |= 1u << s;
  }

  SendStandardToGroup(msg::WEATHER_REQUEST);
  for (;;) {
    const uint32_t left = MsLeft(deadline);
    if (left == 0) return StartFail(TEXT_TIMED_OUT_UMC);
    if (Session_Handler.WaitForMessage(msg::WEATHER, m, std::min<uint32_t>(left, 50)) &&
        battle_start::ApplyWeather(m.data.data(), m.data.size()))
      break;
  }

  if (_DPlay.GameType < 2) {
    const auto positions = battle_start::SlotPositions(H2H_Player);
    for (size_t s = 0; s < H2H_SLOTS; ++s) {
      if (H2H_Player[s].status != H2H_FREE) H2H_Player[s].position = positions[s];
    }
  }
  Session_Handler.SendPlayerInfo();
  Battle_Start.ownSquadron = me.aircraft;
  Battle_Start.ownPosition = me.position;
  me.status = H2H_IN_BATTLE;
  for (SWord& score : me.score) score = 0;
  StartBattleState();
  Battle_Start.joinedInProgress = 1;
  return true;
}

bool SyncRandomState() {
  VelocityShift = 6;
  bool ok = true;
  if (_DPlay.playersCreated != 0 && Battle_Start.joinedInProgress != 0) {
    // The host's snapshot of the battle's start, so that this load draws what the host's drew.
    SendStandardToGroup(msg::RANDOM_REQUEST);
    ReceivedMessage m;
    if (Session_Handler.WaitForMessage(msg::RANDOM_STATE, m, StartTimeout()))
      ok = battle_start::ApplyRandomState(m.data.data(), m.data.size()) ||
           StartFail(TEXT_TIMED_OUT_SIP);
    else
      ok = StartFail(TEXT_TIMED_OUT_SIP);
  } else if (_DPlay.playersCreated != 0 && _DPlay.isHost != 0) {
    UByte state[MathLib::RND_STATE_BYTES];
    Math_Lib.StoreRndState(state);
    _DPlay.SendSystemMessage(state, sizeof state);
    std::memcpy(Battle_Start.randomSnapshot, state, sizeof state);
    Battle_Start.randomReady = true;
    if (Battle_Start.randomRequested) {
      Battle_Start.randomRequested = false;
      SendToGroup(battle_start::WriteRandomState());
    }
  } else if (_DPlay.playersCreated != 0) {
    // Only the bare state counts: a message 48 is the late joiner's answer.
    ReceivedMessage m;
    if (Session_Handler.WaitForMessage(msg::BARE_RANDOM, m, StartTimeout()) &&
        m.data.size() == MathLib::RND_STATE_BYTES) {
      UByte state[MathLib::RND_STATE_BYTES];
      std::memcpy(state, m.data.data(), sizeof state);
      if (!Math_Lib.LoadRndState(state)) ok = StartFail(TEXT_TIMED_OUT_SIP);
    } else {
      ok = StartFail(TEXT_TIMED_OUT_SIP);
    }
  } else {
    Math_Lib.StoreRndState(Battle_Start.randomSnapshot);
  }
  Math_Lib.drawCount = 0;
  return ok;
}

UniqueID NextBattlefieldUID(SLong& band) {
  return NextBattlefieldUID(band, nullptr, nullptr);
}

UniqueID NextBattlefieldUID(SLong& band, UniqueID (*ordinary)(void* context), void* context) {
  const bool client = _DPlay.playersCreated != 0 && _DPlay.isHost == 0 && _DPlay.gameRunning != 0;
  if (client) {
    if (Battle_Start.joinedInProgress != 0 && !Battle_Start.blocksRequested) {
      Battle_Start.blocksRequested = true;
      SendToGroup(msg::Write(msg::Standard{msg::BATTLEFIELD_REQUEST,
                                           static_cast<SLong>(_DPlay.ownPlayer), _DPlay.mySlot}));
    }
    const auto deadline = StartClock::now() + std::chrono::milliseconds(6 * StartTimeout());
    const BattlefieldBlock* block = FindBlock(Battle_Start.nextBlock);
    ReceivedMessage m;
    while (block == nullptr) {
      const uint32_t left = MsLeft(deadline);
      if (left == 0) {
        StartFail(TEXT_TIMED_OUT_FCNB);
        return 0;
      }
      if (!Session_Handler.WaitForMessage(msg::BATTLEFIELD_BLOCK, m, std::min<uint32_t>(left, 100)))
        continue;
      BattlefieldBlock b;
      if (battle_start::ReadBlock(m.data.data(), m.data.size(), b)) StoreBlock(b);
      block = FindBlock(Battle_Start.nextBlock);
    }
    const BattlefieldBlock taken = *block;
    band = taken.band;
    PutGlobals(taken.globals);
    ++Battle_Start.nextBlock;
    Math_Lib.SyncRandomDraws();
    return static_cast<UniqueID>(taken.id);
  }
  BattlefieldBlock b;
  b.sequence = static_cast<UWord>(Battle_Start.blocks.size());
  b.band = band;
  b.id = 0;
  // The no-item band makes no item; without the loader's choice, neither does the squadron
  // diary's.
  if (band == BAND_NO_ITEM)
    b.id = 0;
  else if (ordinary != nullptr)
    b.id = ordinary(context);
  else if (band != BAND_SQUADRON_DIARY && band >= 0 && band < 0x3fff)
    b.id = NewUID(static_cast<UniqueID>(band));
  CurrentGlobals(b.globals);
  Battle_Start.blocks.push_back(b);
  if (_DPlay.playersCreated != 0 && _DPlay.isHost != 0 && _DPlay.gameRunning != 0)
    SendToGroup(battle_start::WriteBlock(b));
  Math_Lib.SyncRandomDraws();
  return static_cast<UniqueID>(b.id);
}

void SendToEntrant(const std::vector<UByte>& bytes, DPID to) {
  CurrentPacketLink().SendGuaranteed(_DPlay.ownPlayer, to, bytes.data(), bytes.size());
}

void SendBattlefieldBlocks(DPID to) {
  if (!Battle_Start.blocksEnabled) return;
  for (const BattlefieldBlock& b : Battle_Start.blocks)
    SendToEntrant(battle_start::WriteBlock(b), to);
}

bool WaitForPlayerUIDs() {
  const auto deadline = StartClock::now() + std::chrono::milliseconds(6 * StartTimeout());
  const size_t own = static_cast<size_t>(_DPlay.mySlot & 7);
  if (const AirStruc* seen = Persons2::PlayerSeenAC; seen != nullptr) {
    Player_Tables.aircraftUID[own] = seen->uniqueID.count;
    Session_Handler.SendMyAircraftUID(seen->uniqueID.count);
  }
  // A late entrant missed the others' announcements: they answer a UID request.
  if (Battle_Start.joinedInProgress != 0) Session_Handler.SendHello();
  auto missing = [] {
    for (size_t s = 0; s < H2H_SLOTS; ++s) {
      if (H2H_Player[s].status == H2H_IN_BATTLE && Player_Tables.aircraftUID[s] == 0) return true;
    }
    return false;
  };
  ReceivedMessage m;
  while (missing()) {
    const uint32_t left = MsLeft(deadline);
    if (left == 0) return StartFail(TEXT_TIMED_OUT_UIDS);
    // Message 50 is taken by the handlers; message 8 names the aircraft of a late joiner.
    if (Session_Handler.WaitForMessage(msg::IN_BATTLE, m, std::min<uint32_t>(left, 50))) {
      const SLong s = SlotOfDPID(static_cast<SLong>(m.from));
      if (ValidStartSlot(s))
        RegisterPlayerAircraft(s, static_cast<UWord>(msg::GetLong(m.data.data() + 8)));
    }
  }
  Player_Tables.activeCount = 0;
  for (size_t s = 0; s < H2H_SLOTS; ++s) {
    if (H2H_Player[s].status != H2H_IN_BATTLE) continue;
    ++Player_Tables.activeCount;
    if (s == own) continue;
    if (AirStruc* ac = AircraftOfId(Player_Tables.aircraftUID[s])) ac->uniqueID.commsplayer = 1;
  }
  return true;
}

bool ExchangePlayerStates() {
  const auto deadline = StartClock::now() + std::chrono::milliseconds(6 * StartTimeout());
  const size_t own = static_cast<size_t>(_DPlay.mySlot & 7);
  Battle_Start.stateMask = 0;
  SendPlayerState();
  ULong wanted = 0;
  for (size_t s = 0; s < H2H_SLOTS; ++s) {
    if (s != own && H2H_Player[s].status == H2H_IN_BATTLE) wanted |= 1u << s;
  }
  ReceivedMessage m;
  while ((Battle_Start.stateMask & wanted) != wanted) {
    const uint32_t left = MsLeft(deadline);
    if (left == 0) return StartFail(TEXT_TIMED_OUT_UIDS);
    if (!Session_Handler.WaitForMessage(msg::PLAYER_STATE, m, std::min<uint32_t>(left, 50)))
      continue;
    const SLong s = SlotOfDPID(static_cast<SLong>(m.from));
    if (ValidStartSlot(s) && static_cast<size_t>(s) != own)
      ApplyPlayerState(m.data.data(), m.data.size(), s);
  }
  return true;
}

void RegisterPlayerAircraft(SLong slot, UWord uid) {
  if (!ValidStartSlot(slot)) return;
  const UWord u = static_cast<UWord>(uid & 0x3fff);
  // Message 8's ID must name an aircraft.
  AirStruc* ac = AircraftOfId(u);
  if (ac == nullptr) return;
  const size_t s = static_cast<size_t>(slot);
  // Counted once: a late entrant's own announcement (50) may have stored its ID already.
  if ((Player_Tables.ActivePlayers & (SLong{1} << slot)) == 0) ++Player_Tables.activeCount;
  Player_Tables.aircraftUID[s] = u;
  if (_DPlay.GameType > 1) {
    // The next transfer covers the player aircraft too: the entrant has none of their states.
    _DPlay.resync.joinedInProgress = true;
    BindPlayerAircraft(ac, slot);
  } else {
    if (UByte* first = ac->Anim.Data(); first != nullptr && ac->Anim.Size() > 0)
      *first = static_cast<UByte>(*first & ~kAnimGoneBit);
    ac->SetDeadTime(0);
  }
  Player_Tables.ActivePlayers |= SLong{1} << slot;
}

namespace {
// After a resynchronisation the frames start again as at the battle's start: histories from the
// players' states, the aggregator lined up afresh.
void RestartFramesAfterResync() {
  Battle_Start.framesPending = 1;
  // The position wait has just exchanged the players' states and no frame has flown since: a
  // second exchange would only race the first (a state of one could be taken by the other).
  Battle_Start.statesExchanged = true;
  Battle_Start.firstPacketSeen = 0;
  Battle_Start.exchangeDrained = false;
  Battle_Start.steerCount = 0;
  if (_DPlay.isHost != 0) _Aggregator.active = 1;
}
}  // namespace

bool MultiplayerFrameStart() {
  if (_DPlay.playersCreated == 0 || _DPlay.gameRunning == 0) return false;
  if (Battle_Start.firstFrame != 0) {
    Battle_Start.firstFrame = 0;
    Player_Tables.ActivePlayers = 0;
    for (size_t s = 0; s < H2H_SLOTS; ++s) {
      if (H2H_Player[s].status == H2H_IN_BATTLE) Player_Tables.ActivePlayers |= SLong{1} << s;
    }
    if (Battle_Start.joinedInProgress != 0) {
      // A late entrant: its aircraft announced, then brought in step by a resynchronisation.
      const size_t own = static_cast<size_t>(_DPlay.mySlot & 7);
      SendToGroup(msg::Write(msg::Standard{msg::IN_BATTLE, H2H_Player[own].aircraft,
                                           static_cast<SLong>(Player_Tables.aircraftUID[own])}));
      Battle_Start.joinedInProgress = 0;
      _DPlay.resync.joinedInProgress = true;
      if (_DPlay.GameType == 2 && battle_start::OwnPlaceLost()) {
        _DPlay.sessionState[SESSION_GAME_OVER] = 1;
        return false;
      }
      // The others are flying: message 11 stops them for the resynchronisation.
      Frame_Exchange.resyncByHost = true;
      RequestResync();
      _DPlay.sessionState[SESSION_START_PENDING] = 1;
      return false;
    }
    if (_DPlay.isHost != 0) _Aggregator.active = 1;
  }
  if (Frame_Exchange.resyncStarted) {
    // A resynchronisation was asked for since the last frame: its waits start afresh.
    Frame_Exchange.resyncStarted = false;
    ResetResyncFields();
  }
  if (_DPlay.resyncRequested) {
    if (!ResyncPositions()) return false;
    _DPlay.resyncRequested = false;
    // Game type 2 copies the host's whole state; the others go on from the positions.
    _DPlay.resyncRunning = _DPlay.GameType == 2;
    if (!_DPlay.resyncRunning) RestartFramesAfterResync();
    return false;
  }
  if (_DPlay.resyncRunning) {
    if (!ResyncTransfer()) return false;
    _DPlay.resyncRunning = false;
    RestartFramesAfterResync();
    return false;
  }
  if (Battle_Start.framesPending != 0) {
    Battle_Start.framesPending = 0;
    ResetFrameState();
    // The histories start from the players' states as their own machines have them now.
    const bool exchanged = Battle_Start.statesExchanged;
    Battle_Start.statesExchanged = false;
    if (!exchanged && !ExchangePlayerStates()) {
      EndMultiplayerGame();
      return false;
    }
    ResetPacketBuffers();
    if (_DPlay.isHost != 0) _Aggregator.resetRequest = 1;
  }
  if (_DPlay.frameExchange) return true;

  PacketLink& link = CurrentPacketLink();
  DPID from = 0;
  std::vector<UByte> data;
  if (Battle_Start.firstPacketSeen == 0 && !Battle_Start.exchangeDrained) {
    // What the aggregator sent before this step is stale.
    for (int n = 0; n < 4096 && link.Receive(_DPlay.ownPlayer, from, data); ++n) {
      if (from != _DPlay.hostAggregator && from != 0)
        Session_Handler.HandleGameMessage(data.data(), data.size(), from);
    }
    Battle_Start.exchangeDrained = true;
    Battle_Start.steerCount = 0;
    Battle_Start.keptPackets.clear();
    Battle_Start.answers = 0;
    Battle_Start.linedBefore = false;
    Battle_Start.framesDeadline =
        StartClock::now() + std::chrono::milliseconds(12 * StartTimeout());
    return false;
  }
  if (StartClock::now() >= Battle_Start.framesDeadline) {
    // Nothing brought the start on: back to the lobby rather than wait for good.
    StartFail(TEXT_TIMED_OUT_FRAMES);
    EndMultiplayerGame();
    return false;
  }
  for (int n = 0; n < 4096 && link.Receive(_DPlay.ownPlayer, from, data); ++n) {
    if (from == 0) {
      Session_Handler.HandleSystemMessage(data.data(), data.size());
      continue;
    }
    if (from != _DPlay.hostAggregator) {
      if (!Session_Handler.HandleGameMessage(data.data(), data.size(), from)) return false;
      continue;
    }
    ExpandedAggPacket agg;
    if (!ExpandAggPacket(data.data(), data.size(), agg)) continue;
    // A player that lined up before and lines up afresh still takes the packet that shows
    // everybody ready (sent again for it): its ready packets are in that packet.
    if (Battle_Start.firstPacketSeen == 0 && Battle_Start.linedBefore &&
        battle_start::EverybodyReady(agg))
      Battle_Start.firstPacketSeen = 1;
    if (Battle_Start.firstPacketSeen == 0) {
      // Lined up: the confirmation starts with the next frame's packets.
      if (battle_start::AlignmentPacket(agg)) return false;
      continue;
    }
    if (battle_start::ConfirmationPacket(agg)) {
      battle_start::StoreKeptPackets(agg.Count);
      return true;
    }
    battle_start::KeepConfirmingPacket(data);
  }
  return false;
}

void EndMultiplayerGame() {
  if (_DPlay.gameRunning != 0) {
    H2HPlayerRecord& own = H2H_Player[static_cast<size_t>(_DPlay.mySlot & 7)];
    own.status = H2H_LEFT_BATTLE;
    _Aggregator.active = 0;
    SendStandardToGroup(_DPlay.isHost != 0 ? msg::GAME_OVER : msg::LEFT_BATTLE);
    if (_DPlay.GameType > 1) {
      for (H2HPlayerRecord& r : H2H_Player) {
        r.aircraft = -1;
        r.position = -1;
      }
    }
    _DPlay.uiRefresh = 0;
    _DPlay.announcePending = 2;
    Battle_Start.blocks.clear();
    Battle_Start.randomReady = false;
    Battle_Start.randomRequested = false;
    Battle_Start.blocksEnabled = false;
    if (_DPlay.isHost != 0) FreeLostList();
  }
  _DPlay.gameRunning = 0;
  _DPlay.frameExchange = false;
}

void LeaveByKey() {
  AirStruc* seen = Persons2::PlayerSeenAC;
  if (_DPlay.gameRunning == 0 || seen == nullptr || seen->Status.deaded == 0) return;
  if (Battle_Start.leaveAllowed == 0) return;
  Battle_Start.leaveAllowed = 0;
  Battle_Start.leaveTime = 0;
  AccumulateACState(seen, 0, 0);
  ReleaseOwnAircraft(seen, true);
  AccumulateACState(seen, 1, 0);
}

void SendPlayerState() {
  const std::vector<UByte> state = battle_start::OwnPlayerState();
  if (state.empty()) return;
  // Every player waits for each other's state (the frame start, the resynchronisation's position
  // wait) and nobody sends it twice: it goes guaranteed even while a resynchronisation runs.
  CurrentPacketLink().SendGuaranteed(_DPlay.ownPlayer, _DPlay.gameGroup, state.data(),
                                     state.size());
}

bool ApplyPlayerState(const UByte* data, size_t size, SLong slot) {
  if (data == nullptr || size < PLAYER_STATE_HEADER || !ValidStartSlot(slot)) return false;
  if (msg::GetLong(data) != msg::PLAYER_STATE) return false;
  const SLong n = msg::GetLong(data + 41);
  if (n < 0 || static_cast<size_t>(n) != (size - PLAYER_STATE_HEADER) / 3 ||
      (size - PLAYER_STATE_HEADER) % 3 != 0)
    return false;
  AirStruc* ac = AircraftOfId(Player_Tables.aircraftUID[static_cast<size_t>(slot)]);
  if (ac == nullptr) return false;
  Battle_Start.stateMask |= 1u << slot;
  const bool alive = msg::GetLong(data + 29) != 0;
  // The host keeps its own view of every player while a late entrant is brought in: the transfer
  // sends it.
  if (!(_DPlay.isHost != 0 && _DPlay.resync.joinedInProgress)) {
    const UWord sectorBefore = SectorOfItem(ac);
    ac->World.X = msg::GetLong(data + 4);
    ac->World.Y = msg::GetLong(data + 8);
    ac->World.Z = msg::GetLong(data + 12);
    const bool inSector = ac->sectorlink != item::NeverInSector() && CurrentWorld() != nullptr;
    if (inSector && SectorOfItem(ac) != sectorBefore) {
      RemoveFromSector(ac, sectorBefore);
      AddToSector(ac);
    }
    ac->pitch = static_cast<Angles>(msg::GetWord(data + 16));
    ac->hdg = static_cast<Angles>(msg::GetWord(data + 18));
    ac->roll = static_cast<Angles>(msg::GetWord(data + 20));
    ac->vel_ = msg::GetLong(data + 22);
    if (alive) {
      ac->SetDeadTime(0);
      ac->Status.deaded = 0;
    } else {
      Battle_Start.deadMask |= 1u << slot;
      ac->Status.deaded = 1;
      ac->SetDeadTime(1);
    }
    if (data[33] != 0) {
      RepairAircraft(ac);
      ac->Status.deaded = 0;
    }
    if (data[34] != 0) Battle_Start.repositionSlot = static_cast<UByte>(slot);
    if (slot == 0) SetBattleClock(msg::GetLong(data + 35));
    // The sender's shape first, then its changes on that shape's fresh block, up to the first
    // offset past this aircraft's block (the sender's block may be larger: its own aircraft
    // carries more parts).
    animation_data::ApplyAnimChangesFresh(ac, static_cast<ShapeNum>(msg::GetWord(data + 39)),
                                          data + PLAYER_STATE_HEADER, size - PLAYER_STATE_HEADER,
                                          n);
    if (UByte* first = ac->Anim.Data(); first != nullptr && ac->Anim.Size() > 0) {
      UByte clear = kAnimGoneBit;
      if (alive) clear = static_cast<UByte>(clear | kAnimDownBits);
      *first = static_cast<UByte>(*first & ~clear);
    }
  }
  H2HPlayerRecord& r = H2H_Player[static_cast<size_t>(slot)];
  r.score[0] = data[26];
  r.score[2] = data[27];
  r.score[1] = data[28];
  return true;
}
