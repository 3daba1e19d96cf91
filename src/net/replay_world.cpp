#include "net/replay_world.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string>
#include <utility>

#include "ai/decisions/art_int.h"
#include "ai/engagement/known_aircraft.h"
#include "campaign/campaign.h"
#include "campaign/campaign_save.h"
#include "campaign/game_settings.h"
#include "core/math_lib.h"
#include "engine3d/animation_data.h"
#include "engine3d/smoke_trails.h"
#include "flight/model_state.h"
#include "landscape/weather_model.h"
#include "net/ac_packet.h"
#include "net/dplay.h"
#include "net/event_packets.h"
#include "net/packet_rings.h"
#include "net/snapshot_records.h"
#include "sim/host/host_state.h"
#include "sim/host/instance_3d.h"
#include "sim/player/manual_pilot.h"
#include "sim/transients/trail_state.h"
#include "sim/weapons/weapon_movers.h"
#include "world/aircraft_anim.h"
#include "world/aircraft_helpers.h"
#include "world/engine3d_hooks.h"
#include "world/frontend_hooks.h"
#include "world/global_vars.h"
#include "world/item_air_struc.h"
#include "world/landscape_hooks.h"
#include "world/player_aircraft.h"
#include "world/shape_header.h"
#include "world/sound_hooks.h"
#include "world/surface_kind.h"
#include "world/unique_id.h"
#include "world/world_sectors.h"
#include "world/vehicle_types.h"

ProgramReplayWorld Program_Replay_World;

namespace {

// The player's aircraft beside its ghost, when the two are apart.
AirStruc* PlayerApartFromGhost() {
  AirStruc* seen = Persons2::PlayerSeenAC;
  const AirStruc* ghost = Persons2::PlayerGhostAC;
  return seen != nullptr && ghost != nullptr && seen != ghost ? seen : nullptr;
}

}  // namespace

namespace {

// The AI global's sweep and collision state (144 bytes): int32 ACArrayInd, MemberListInd,
// CollisionCountdown, TestGunsDelay, QuitPromptDelay, QuitPromptTime; uint16 MemberList x4 (UIDs);
// f32 MemberDist x4; uint16 NearPlayerList x32, CollisionCheckList x16 (UIDs, 0 none).
constexpr size_t kAiSectionBytes = 144;

void WriteAiSection(replay::ByteOut& out) {
  const ai::ArtInt& a = ai::Art_Int;
  for (SLong v : {a.ACArrayInd, a.MemberListInd, a.CollisionCountdown, a.TestGunsDelay,
                  a.QuitPromptDelay, a.QuitPromptTime}) {
    out.S32(v);
  }
  auto uid = [](const AirStruc* m) { return m != nullptr ? m->UID() : UWord{0}; };
  for (const AirStruc* m : a.MemberList) out.U16(uid(m));
  for (float d : a.MemberDist) out.U32(std::bit_cast<ULong>(d));
  for (const AirStruc* m : a.NearPlayerList) out.U16(uid(m));
  for (const AirStruc* m : a.CollisionCheckList) out.U16(uid(m));
}

bool ReadAiSection(replay::ByteIn& in, bool scanning) {
  if (in.Left() < kAiSectionBytes) return false;
  model_state::ByteReader r(in.Data() + in.Position(), kAiSectionBytes);
  if (!in.Skip(kAiSectionBytes) || scanning) return true;
  ai::ArtInt& a = ai::Art_Int;
  for (SLong* v : {&a.ACArrayInd, &a.MemberListInd, &a.CollisionCountdown, &a.TestGunsDelay,
                   &a.QuitPromptDelay, &a.QuitPromptTime}) {
    *v = r.S32();
  }
  auto aircraft = [](UWord uid) -> AirStruc* {
    uid &= 0x3fff;
    item* it = uid == 0 ? nullptr : ItemFromUID(uid);
    return it != nullptr && it->Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(it) : nullptr;
  };
  for (AirStruc*& m : a.MemberList) m = aircraft(static_cast<UWord>(r.U16()));
  for (float& d : a.MemberDist) d = r.F32();
  for (AirStruc*& m : a.NearPlayerList) m = aircraft(static_cast<UWord>(r.U16()));
  for (AirStruc*& m : a.CollisionCheckList) m = aircraft(static_cast<UWord>(r.U16()));
  // The sweep's indices index fixed tables.
  a.ACArrayInd = std::clamp<SLong>(a.ACArrayInd, 0, known_aircraft::kEntries - 1);
  a.MemberListInd = std::clamp<SLong>(a.MemberListInd, -1, ai::ArtInt::kMembers);
  a.CollisionCountdown = std::clamp<SLong>(a.CollisionCountdown, 0, ai::ArtInt::kCollisionChecks);
  return true;
}

// The heights of the items that do not move (below the mobile level): one standing at height 0
// is put on the ground the first time a route, a hit or the anti-aircraft code looks at it. Size
// 2 + 6n: uint16 n, then n x {uint16 UID, int32 World.Y} in UID order.
void WriteStaticHeights(replay::ByteOut& out) {
  std::vector<std::pair<UWord, SLong>> heights;
  for (int uid = 1; uid < UID_TABLE_SIZE; ++uid) {
    const item* it = ItemFromUID(static_cast<UniqueID>(uid));
    if (it != nullptr && it->Status.size < MOBILESIZE) {
      heights.emplace_back(static_cast<UWord>(uid), it->World.Y);
    }
  }
  out.U16(static_cast<UWord>(heights.size()));
  for (const auto& [uid, y] : heights) {
    out.U16(uid);
    out.S32(y);
  }
}

// Every listed UID must name an item below the mobile level of this world, once, ascending: a
// file of another battlefield does not read.
bool ReadStaticHeights(replay::ByteIn& in, bool scanning) {
  UWord n = 0;
  if (!in.U16(n) || n >= UID_TABLE_SIZE || static_cast<size_t>(n) * 6 > in.Left()) return false;
  std::vector<std::pair<item*, SLong>> heights;
  heights.reserve(n);
  UWord last = 0;
  for (UWord i = 0; i < n; ++i) {
    UWord uid = 0;
    SLong y = 0;
    if (!in.U16(uid) || !in.S32(y)) return false;
    if (uid <= last || uid >= UID_TABLE_SIZE) return false;
    last = uid;
    item* it = ItemFromUID(static_cast<UniqueID>(uid));
    if (it == nullptr || it->Status.size >= MOBILESIZE) return false;
    heights.emplace_back(it, y);
  }
  if (!scanning) {
    for (auto& [it, y] : heights) it->World.Y = y;
  }
  return true;
}

// The order of the sector lists that hold aircraft or mobiles: the searches walk a list in order
// and take the first item they find, and a list's order is the history of moves into it. Size
// 2 + per sector 4 + 2n: uint16 sector count, then {uint16 sector, uint16 n, n x uint16 UID}
// of the list's items with a UID, first first.
bool HoldsMobile(World& world, int sector) {
  for (item* it = world.SectorHead(sector); it != nullptr; it = it->sectorlink) {
    if (it->Status.size >= MOBILESIZE && it->Status.size != TRANSIENTSIZE) return true;
  }
  return false;
}

void WriteSectorOrder(replay::ByteOut& out) {
  World* world = CurrentWorld();
  std::vector<int> sectors;
  if (world != nullptr) {
    for (int s = 0; s < SECTOR_COUNT; ++s) {
      if (HoldsMobile(*world, s)) sectors.push_back(s);
    }
  }
  out.U16(static_cast<UWord>(sectors.size()));
  std::vector<UWord> uids;
  for (int s : sectors) {
    uids.clear();
    for (item* it = world->SectorHead(s); it != nullptr; it = it->sectorlink) {
      if (it->UID() != 0) uids.push_back(it->UID());
    }
    out.U16(static_cast<UWord>(s));
    out.U16(static_cast<UWord>(uids.size()));
    for (UWord uid : uids) out.U16(uid);
  }
}

// Puts one sector's list in the recorded order; items it does not name (no UID) follow in their
// own order. A named item missing from the list leaves the list as it was.
void ReorderSector(World& world, int sector, const std::vector<UWord>& uids) {
  std::vector<item*> now;
  for (item* it = world.SectorHead(sector); it != nullptr; it = it->sectorlink) now.push_back(it);
  std::vector<item*> order;
  order.reserve(now.size());
  for (UWord uid : uids) {
    auto at = std::find_if(now.begin(), now.end(),
                           [&](item* it) { return it != nullptr && it->UID() == uid; });
    if (at == now.end()) return;
    order.push_back(*at);
    *at = nullptr;
  }
  for (item* it : now) {
    if (it != nullptr) order.push_back(it);
  }
  world.DetachSector(sector);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    (*it)->sectorlink = nullptr;
    world.AddToSector(*it);
  }
}

bool ReadSectorOrder(replay::ByteIn& in, bool scanning) {
  UWord count = 0;
  if (!in.U16(count) || count > SECTOR_COUNT) return false;
  std::vector<UWord> uids;
  World* world = CurrentWorld();
  for (UWord i = 0; i < count; ++i) {
    UWord sector = 0;
    UWord n = 0;
    if (!in.U16(sector) || !in.U16(n) || sector >= SECTOR_COUNT) return false;
    if (n >= UID_TABLE_SIZE || static_cast<size_t>(n) * 2 > in.Left()) return false;
    uids.resize(n);
    for (UWord& uid : uids) {
      if (!in.U16(uid)) return false;
      uid &= 0x3fff;
    }
    if (!scanning && world != nullptr) ReorderSector(*world, sector, uids);
  }
  return true;
}

}  // namespace

namespace {

// The player's aircraft's own flight: byte 1 and its record, or byte 0 without one; then byte 1
// and its flight model (the model, its timer and value), which the aircraft's state leaves out
// for the player (the program flies the player's aircraft on it in combat), or byte 0.
void WritePlayerFlight(replay::ByteOut& out) {
  const AirStruc* seen = PlayerApartFromGhost();
  out.U8(seen != nullptr ? 1 : 0);
  if (seen == nullptr) return;
  UByte record[snapshot::kPlayerFlightBytes];
  snapshot::FillPlayerFlightRecord(*seen, record);
  out.Bytes(record, sizeof record);
  const Model* model = seen->fly.pModel;
  out.U8(model != nullptr ? 1 : 0);
  if (model == nullptr) return;
  model_state::ByteWriter w(out.bytes);
  model_state::WriteFullModel(*model, w);
  w.U16(static_cast<UWord>(model_state::ModelTimer(*model)));
  w.U32(static_cast<ULong>(model_state::ModelValue(*model)));
}

bool ReadPlayerFlight(replay::ByteIn& in, bool scanning) {
  UByte present = 0;
  if (!in.U8(present) || present > 1) return false;
  if (present == 0) return true;
  UByte record[snapshot::kPlayerFlightBytes];
  if (!in.Read(record, sizeof record)) return false;
  AirStruc* seen = PlayerApartFromGhost();
  // The records before put the player's aircraft where its ghost is; this puts it back where it
  // flew.
  if (seen != nullptr && !scanning) snapshot::ApplyPlayerFlightRecord(*seen, record);
  UByte hasModel = 0;
  if (!in.U8(hasModel) || hasModel > 1) return false;
  if (hasModel == 0) return true;
  // The model's lists are sized by this world's model: a file of another world does not read.
  Model* model = seen != nullptr ? seen->fly.pModel : nullptr;
  if (model == nullptr) return false;
  model_state::ByteReader modelIn(in.Data() + in.Position(), in.Left());
  if (!model_state::ReadFullModel(*model, modelIn, scanning)) return false;
  const SWord timer = modelIn.S16();
  const SLong value = modelIn.S32();
  if (modelIn.Failed()) return false;
  if (!scanning) {
    model_state::ApplyModelTimer(*model, timer);
    model_state::ApplyModelValue(*model, value);
  }
  return in.Skip(modelIn.Pos());
}

}  // namespace

// The world state (every aircraft, mobile and grouped item), the AI global's section, the
// heights of the items that do not move, the player's own flight, then the sector lists' order,
// which the moves before it have settled.
void WorldItemSections::Write(replay::ByteOut& out) {
  // A pure read of the world: recording must not change the run it records.
  snapshot::WriteWorldState(out.bytes, false);
  WriteAiSection(out);
  WriteStaticHeights(out);
  WritePlayerFlight(out);
  WriteSectorOrder(out);
}

bool WorldItemSections::Read(replay::ByteIn& in, bool scanning) {
  model_state::ByteReader reader(in.Data() + in.Position(), in.Left());
  if (!snapshot::ReadWorldState(reader, scanning, false) || reader.Failed()) return false;
  if (!in.Skip(reader.Pos())) return false;
  return ReadAiSection(in, scanning) && ReadStaticHeights(in, scanning) &&
         ReadPlayerFlight(in, scanning) && ReadSectorOrder(in, scanning);
}

bool ProgramReplayWorld::RecordingAllowed() {
  const AirStruc* seen = Persons2::PlayerSeenAC;
  return seen != nullptr && seen->classtype != nullptr && seen->classtype->AerobaticClass() != 0;
}

bool ProgramReplayWorld::Multiplayer() {
  return _DPlay.playersCreated != 0;
}

SLong ProgramReplayWorld::GameMode() {
  return GetFrontendHooks().gameMode();
}

void ProgramReplayWorld::CaptureHeader(replay::SessionHeader& header) {
  // Campaign modes carry the save the flight panel wrote ("dreplay.dat", read by the replay);
  // the others the campaign record.
  if (!IsCampaignMode(header.gameMode)) {
    header.campaignState.assign(Campaign::Record.begin(), Campaign::Record.end());
  }
  UByte random[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(random);
  std::copy(std::begin(random), std::end(random), header.random.begin());
  header.globals.resize(static_cast<size_t>(replay::VARIABLE_SLOTS));
  for (SLong i = 0; i < replay::VARIABLE_SLOTS; ++i) {
    header.globals[static_cast<size_t>(i)] = GlobalVarValue(static_cast<ULong>(i));
  }
}

bool ProgramReplayWorld::ApplyHeader(const replay::SessionHeader& header) {
  if (IsCampaignMode(header.gameMode)) {
    // Checked whole before any of it is taken: a damaged save leaves the campaign as it was.
    CheckedCampaign checked;
    std::string why;
    if (campaign_save::CheckCampaignBytes(header.campaignState, checked, why) != SaveVerdict::OK)
      return false;
    campaign_save::ApplyCampaign(std::move(checked));
  } else if (header.campaignState.size() == Campaign::Record.size()) {
    std::copy(header.campaignState.begin(), header.campaignState.end(), Campaign::Record.begin());
  } else {
    return false;
  }
  UByte random[MathLib::RND_STATE_BYTES];
  std::copy(header.random.begin(), header.random.end(), std::begin(random));
  if (!Math_Lib.LoadRndState(random)) return false;
  Math_Lib.drawCount = 0;
  for (SLong i = 0; i < replay::VARIABLE_SLOTS; ++i) {
    SetGlobalVar(static_cast<ULong>(i), header.globals[static_cast<size_t>(i)]);
  }
  return true;
}

namespace {

// Every frame starts by topping the generator's period up (SyncRandomDraws), which depends on the
// draws the frame before made. A block is written between frames, so it stores the table as the
// next frame's top-up leaves it; applying it sets the counter so that the top-up adds nothing.
constexpr UWord kReplayRandomPeriod = 63;

void StoreSyncedRandom(std::array<UByte, replay::RANDOM_BYTES>& out) {
  UByte random[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(random);
  MathLib next;
  next.LoadRndState(random);
  next.drawCount = Math_Lib.drawCount;
  next.SyncRandomDraws();
  next.StoreRndState(random);
  std::copy(std::begin(random), std::end(random), out.begin());
}

}  // namespace

namespace {

// The AI's known-aircraft table: its non-empty entries.
void CaptureKnownAircraft(std::vector<replay::KnownAircraft>& out) {
  out.clear();
  for (SLong i = 0; i < known_aircraft::kEntries; ++i) {
    const AirStruc* a = known_aircraft::At(i);
    if (a != nullptr) out.push_back(replay::KnownAircraft{i, a->UID()});
  }
}

void ApplyKnownAircraft(const std::vector<replay::KnownAircraft>& entries) {
  known_aircraft::Clear();
  for (const replay::KnownAircraft& k : entries) {
    const UWord uid = k.uid & 0x3fff;
    item* it = uid == 0 ? nullptr : ItemFromUID(uid);
    if (it == nullptr || it->Status.size != AIRSTRUCSIZE) continue;
    known_aircraft::Set(k.index, static_cast<AirStruc*>(it));
  }
}

// The three animation lists: the aircraft, the ground mobiles and the grouped-aircraft items.
template <typename Fn>
void ForEachAnimItem(int list, Fn fn) {
  if (list == 0 || list == 1) {
    MobileItem* head = list == 0 ? MobileItem::ACList : MobileItem::MobileList;
    for (MobileItem* m = head; m != nullptr; m = m->nextmobile) fn(*m);
    return;
  }
  for (UWord uid = snapshot::kFirstGroupUID; uid <= snapshot::kLastGroupUID; ++uid) {
    item* it = ItemFromUID(uid);
    if (it != nullptr && it->Status.size == AIRSTRUCSIZE) fn(*it);
  }
}

void CaptureAnimation(std::array<std::vector<replay::AnimEntry>, 3>& lists) {
  std::vector<UByte> deltas;
  for (int list = 0; list < 3; ++list) {
    auto& out = lists[static_cast<size_t>(list)];
    out.clear();
    ForEachAnimItem(list, [&](item& it) {
      const SLong n = animation_data::EncodeAnimChanges(&it, deltas);
      if (n <= 0) return;
      replay::AnimEntry e;
      e.uid = it.UID();
      e.changes.resize(static_cast<size_t>(n));
      for (size_t i = 0; i < e.changes.size(); ++i) {
        const UByte* d = deltas.data() + i * animation_data::DELTA_BYTES;
        e.changes[i] = replay::AnimChange{static_cast<UWord>(d[0] | d[1] << 8), d[2]};
      }
      out.push_back(std::move(e));
    });
  }
}

// Every item of the lists gets its shape's fresh block, then the recorded changes.
void ApplyAnimation(const std::array<std::vector<replay::AnimEntry>, 3>& lists) {
  std::vector<UByte> fresh;
  std::vector<UByte> deltas;
  for (int list = 0; list < 3; ++list) {
    ForEachAnimItem(list, [&](item& it) {
      animation_data::FreshAnimBlock(&it, fresh);
      if (!fresh.empty()) std::copy(fresh.begin(), fresh.end(), it.Anim.Data());
    });
    for (const replay::AnimEntry& e : lists[static_cast<size_t>(list)]) {
      const UWord uid = e.uid & 0x3fff;
      item* it = uid == 0 ? nullptr : ItemFromUID(uid);
      if (it == nullptr || it->Anim.IsNull()) continue;
      deltas.clear();
      for (const replay::AnimChange& c : e.changes) {
        deltas.push_back(static_cast<UByte>(c.offsetStep));
        deltas.push_back(static_cast<UByte>(c.offsetStep >> 8));
        deltas.push_back(c.value);
      }
      animation_data::ApplyAnimChanges(it, deltas.data(), deltas.size(),
                                       static_cast<SLong>(e.changes.size()));
    }
  }
}

}  // namespace

void ProgramReplayWorld::CaptureBlock(replay::BlockData& block) {
  if (instance_ != nullptr) block.clock = instance_->clock.load();
  StoreSyncedRandom(block.random);
  CaptureKnownAircraft(block.knownAircraft);
  CaptureAnimation(block.animation);
  const AirStruc* seen = Persons2::PlayerSeenAC;
  block.playerClass = seen != nullptr ? replay::PlayerClassOf(seen->MoveCode()) : 0;
  smoke_trails::SaveTrails(block.section3d);
  GetLandscapeHooks().writeReplaySection(block.sectionLand);
  block.hasWeather = true;
  block.weather = WeatherClass::CurrentLevel;
  block.prefs = CurrentPrefs();
}

void ProgramReplayWorld::ApplyBlock(const replay::BlockData& block, bool scanning) {
  if (scanning) return;
  if (instance_ != nullptr) {
    const SLong before = instance_->clock.load();
    instance_->clock.store(block.clock);
    // A jump in time needs the landscape drawn again.
    if (block.clock - before > 100 || before - block.clock > 100) {
      GetLandscapeHooks().refreshLandscape();
    }
  }
  // The recording's weather level, when the block has one. A block that holds the level already
  // shown leaves the weather alone: the zones of a campaign day go on choosing it.
  if (block.hasWeather && block.weather != WeatherClass::CurrentLevel) {
    WeatherClass::BlendWeatherLevel(static_cast<float>(block.weather));
  }
  // The recording's preferences; the player's own come back when the playback ends.
  SetPrefs(block.prefs);
  ApplyKnownAircraft(block.knownAircraft);
  ApplyAnimation(block.animation);
  UByte random[MathLib::RND_STATE_BYTES];
  std::copy(block.random.begin(), block.random.end(), std::begin(random));
  if (Math_Lib.LoadRndState(random)) Math_Lib.drawCount = kReplayRandomPeriod;
}

void ProgramReplayWorld::ApplySections(const std::vector<UByte>& section3d,
                                       const std::vector<UByte>& sectionLand) {
  smoke_trails::ClearAllTrails();
  MemoryByteSource source(section3d.data(), section3d.size());
  ReadTrailState(source, false);
  GetLandscapeHooks().readReplaySection(sectionLand.data(), sectionLand.size());
}

void ProgramReplayWorld::EncodeFrame(UByte (&frame)[replay::FRAME_BYTES], bool write) {
  // The ghost moves by what the frame carries, exactly as another machine would move it.
  ACPACKET packet;
  MakeDeltaPacket(packet);
  RemoveSentDeltas(packet);
  UpdatePredictedAC(packet);
  if (write) MakeExtraPacket2(packet, true);
  UByte bytes[ACPACKET_SIZE];
  WritePacket(packet, bytes);
  std::copy(bytes, bytes + replay::FRAME_BYTES, frame);
  if (Manual_Pilot.controlmode != CONTROL_BY_HAND) frame[0] |= replay::FRAME_FLOWN_BY_PROGRAM;
}

void ProgramReplayWorld::DecodeFrame(const UByte (&frame)[replay::FRAME_BYTES]) {
  UByte bytes[ACPACKET_SIZE] = {};
  std::copy(std::begin(frame), std::end(frame), bytes);
  flownByProgram_ = (bytes[0] & replay::FRAME_FLOWN_BY_PROGRAM) != 0;
  bytes[0] &= static_cast<UByte>(~replay::FRAME_FLOWN_BY_PROGRAM);
  ACPACKET packet;
  if (!ReadPacket(bytes, ACPACKET_SIZE, packet)) return;
  UpdatePredictedAC(packet);
  ProcessExtraPacket(packet, Persons2::PlayerSeenAC, _DPlay.mySlot);
}

namespace {

bool EventsPending() {
  std::lock_guard<std::mutex> guard(Event_Queue_Lock);
  const ClientRings& r = Client_Rings;
  return r.hits.NumEntries() > 0 || r.SpecBuffer.NumEntries() > 0 || r.specials.NumEntries() > 0 ||
         r.decisions.NumEntries() > 0;
}

}  // namespace

void ProgramReplayWorld::FlushEvents() {
  // Every event still queued goes into packets of its own, carried out at once as a recorded
  // frame's are: a stopped recording must not lose what the flight did (a bail-out, a hit). Each
  // packet takes at least one entry; the four rings bound the count.
  constexpr SLong kMostPackets = 4 * BUFFER_SIZE_MAX + 1;
  for (SLong i = 0; i < kMostPackets && EventsPending(); ++i) {
    ACPACKET packet{};
    MakeExtraPacket2(packet, true);
  }
}

namespace {

using aircraft_anim::Byte;
using aircraft_anim::LEFTWINGIN;
using aircraft_anim::LEFTWINGOUT;
using aircraft_anim::RIGHTWINGIN;
using aircraft_anim::RIGHTWINGOUT;
using aircraft_anim::SetByte;

// The animation bytes of the player-class steps: 142 bit 6 marks a sliding wreck; 144 to 147 the
// wing damage bytes.
constexpr int kReplaySlideFlags = 142;
constexpr UByte kReplaySliding = 0x40;
// A wreck on water sinks to 16 x its shape's size below the surface.
constexpr SLong kReplaySinkDepth = 16;
// Least form of the engine's sinking: the crash skid's own rate, a step a frame.
constexpr SLong kReplaySinkStep = 10;

// Once the wreck lies still: its engines fall silent and it no longer slides.
void ReplayWreckStopped(AirStruc& aircraft) {
  GetSoundHooks().stopEngineSounds(&aircraft);
  SetByte(aircraft, kReplaySlideFlags,
          static_cast<UByte>(Byte(aircraft, kReplaySlideFlags) & ~kReplaySliding));
}

SLong ReplayShapeSize(const AirStruc& aircraft) {
  const ShapeHeader* header = GetEngine3dHooks().getShapeData(aircraft.shape);
  return header != nullptr ? SLong{header->size} : 0;
}

// Class 1: crashed on water or skidding. False when the class ends.
bool ReplaySinkStep(AirStruc& a, SLong timer) {
  SLong surface = 0;
  const SLong ground = GroundBelowWithSurface(a, surface);
  const bool water = surface_kind::IsWater(surface);
  if (a.vel_ != 0) {
    if (water) {
      const UByte level = replay::SinkDamageStep(timer);
      // Each level falls on one wing or the other; the choice must not draw on the shared
      // generator, whose draws the playback repeats as recorded.
      const int part = ((timer / 85 + a.UID()) & 1) != 0 ? LEFTWINGIN : RIGHTWINGIN;
      if (Byte(a, part) < level) SetByte(a, part, level);
    }
    return true;
  }
  ReplayWreckStopped(a);
  if (!water) return false;
  const SLong depth = kReplaySinkDepth * ReplayShapeSize(a);
  const SLong height = a.World.Y - ground;
  if (height <= -depth) return false;
  // Least form of the engine's lowering: down to the depth at the skid's rate.
  a.World.Y -= std::min(kReplaySinkStep, height + depth);
  return true;
}

// Class 2: the crash roll. False when the class ends.
bool ReplayRollStep(AirStruc& a) {
  const auto roll = static_cast<SWord>(a.roll);
  if (a.vel_ != 0) {
    UByte left = Byte(a, LEFTWINGOUT);
    UByte right = Byte(a, RIGHTWINGOUT);
    replay::RollBreakWings(roll, Byte(a, LEFTWINGIN), Byte(a, RIGHTWINGIN), left, right);
    SetByte(a, LEFTWINGOUT, left);
    SetByte(a, RIGHTWINGOUT, right);
    return true;
  }
  ReplayWreckStopped(a);
  if (!replay::RollSettled(static_cast<SWord>(a.pitch), roll, Byte(a, LEFTWINGIN),
                           Byte(a, RIGHTWINGIN)))
    return true;
  // Least form of the engine's settling: it lies still where it came to rest.
  a.vel_x = a.vel_y = a.vel_z = 0;
  return false;
}

}  // namespace

UByte ProgramReplayWorld::PlayerClassStep(UByte cls) {
  AirStruc* seen = Persons2::PlayerSeenAC;
  if (cls != timedClass_) {
    timedClass_ = cls;
    classTimer_ = 0;
  }
  // Where the program flew the aircraft when it was recorded, its crash movecode runs again in the
  // playback and does all this itself.
  if (seen == nullptr || flownByProgram_ || (cls != 1 && cls != 2)) return cls;
  const bool goesOn = cls == 1 ? ReplaySinkStep(*seen, classTimer_) : ReplayRollStep(*seen);
  classTimer_ += FrameTime();
  return goesOn ? cls : UByte{0};
}

replay::TrailPoint ProgramReplayWorld::GhostPosition() {
  const AirStruc* ghost = Persons2::PlayerGhostAC;
  if (ghost == nullptr) return {};
  return {ghost->World.X, ghost->World.Y, ghost->World.Z};
}

replay::TrailPoint ProgramReplayWorld::GhostPositionBack(SLong k) {
  const AirStruc* ghost = Persons2::PlayerGhostAC;
  if (ghost == nullptr) return {};
  Angles windHeading = ANGLES_0Deg;
  SLong windSpeed = 0;
  GetWindHdgSpeed(ghost->World.Y, windHeading, windSpeed);
  double sh = 0.0, ch = 0.0;
  Math_Lib.SinCos(windHeading, sh, ch);
  const auto back = [k](SLong at, double motion) {
    return static_cast<SLong>(at - static_cast<double>(k) * motion / 5000.0);
  };
  return {back(ghost->World.X, ghost->vel_x + windSpeed * sh), back(ghost->World.Y, ghost->vel_y),
          back(ghost->World.Z, ghost->vel_z + windSpeed * ch)};
}

// The five values the session's preferences message carries, in the block's order.
replay::GamePrefs ProgramReplayWorld::CurrentPrefs() {
  const GameSettings& g = Game_Settings;
  return {static_cast<UWord>(g.Int16(12)), static_cast<ULong>(g.Int32(14)),
          static_cast<UWord>(g.Int16(22)), static_cast<UWord>(g.Int16(24)),
          static_cast<ULong>(g.Int32(18))};
}

void ProgramReplayWorld::SetPrefs(const replay::GamePrefs& prefs) {
  GameSettings& g = Game_Settings;
  g.SetInt16(12, static_cast<SWord>(prefs.a));
  g.SetInt32(14, static_cast<SLong>(prefs.b));
  g.SetInt16(22, static_cast<SWord>(prefs.c));
  g.SetInt16(24, static_cast<SWord>(prefs.d));
  g.SetInt32(18, static_cast<SLong>(prefs.e));
}

void ProgramReplayWorld::SnapshotPrefs() {
  savedPrefs_ = CurrentPrefs();
}

void ProgramReplayWorld::RestorePrefs() {
  SetPrefs(savedPrefs_);
}

void ProgramReplayWorld::SetPaused(bool on) {
  if (instance_ != nullptr) instance_->SetPaused(on);
}

void ProgramReplayWorld::RefreshView() {
  // Least form of the view's refresh after a jump: the landscape is drawn again where the world
  // now is; the cameras follow their items on the next frame.
  GetLandscapeHooks().refreshLandscape();
}

void ProgramReplayWorld::LeaveView() {
  RequestExit3d();
}

bool ProgramReplayWorld::ViewTicked() {
  return !GetEngine3dHooks().noTickThisFrame();
}

void ProgramReplayWorld::ShowText(SLong text) {
  GetFrontendHooks().showMessageText(text);
}

void ProgramReplayWorld::SetGameMode(SLong mode) {
  GetCampaignSaveHooks().setGameMode(static_cast<UByte>(mode));
}

bool ProgramReplayWorld::SaveGame(const std::string& path) {
  bool whole = true;
  const std::vector<UByte> bytes = campaign_save::WriteCampaignBytes(&whole);
  return whole && replay::WriteFileReplacing(path, bytes.data(), bytes.size());
}

bool ProgramReplayWorld::LoadSavedGame(const std::string& path) {
  std::vector<UByte> bytes;
  return replay::ReadWholeFile(path, bytes, campaign_save::FILE_MAX) &&
         campaign_save::ReadCampaignBytes(bytes);
}
