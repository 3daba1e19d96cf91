// Writes the corpus files that come from the program's own writers into the corpus folder
// given (fuzz/corpus): binary formats and the long generated texts. The small hand-written
// texts and edge cases live in the corpus beside them.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "campaign/campaign.h"
#include "campaign/block_list.h"
#include "campaign/campaign_save.h"
#include "campaign/damage_repair.h"
#include "campaign/game_settings.h"
#include "campaign/node_data.h"
#include "campaign/package_file.h"
#include "campaign/squad_diary.h"
#include "campaign/packages.h"
#include "core/dir_table.h"
#include "core/error_reporter.h"
#include "core/scrambled_text.h"
#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "engine3d/builtin_group_shapes.h"
#include "engine3d/builtin_shape_files.h"
#include "engine3d/shape_opcodes.h"
#include "engine3d/shape_table.h"
#include "engine3d/shape_writer.h"
#include "engine3d/group_services.h"
#include "flight/builtin_models/builtin_models.h"
#include "landscape/tile_writer.h"
#include "platform/crash/crash_dump.h"
#include "platform/os/install_root.h"
#include "render/geometry_cache.h"
#include "render/image_files.h"
#include "render/model_geometry.h"
#include "sound/radio_scripts.h"
#include "sample_missions.h"
#include "sample_tables.h"
#include "sample_radio.h"
#include "sample_speech.h"
#include "sound/speech_bank.h"
#include "support/tile_cells.h"
#include "world/bf_codes.h"
#include "world/bf_level_writer.h"
#include "world/bf_stream.h"
#include "world/expr_classes.h"
#include "net/session_messages.h"
#include "net/ai_positions.h"
#include "net/battle_start.h"
#include "world/item_air_struc.h"
#include "world/info_records.h"
#include "world/map_grid.h"
#include "world/plane_type_flags.h"
#include "world/quick_missions.h"
#include "world/vehicle_manager.h"
#include "world_damage_world.h"
#include "aircraft_state_world.h"
#include "net/chunk_transfer.h"
#include "net/state_transfer_resync.h"

namespace {

std::string g_out;
bool g_failed = false;

// The folder rel of the corpus, made when missing; the program's writers do not make folders.
std::string Folder(const std::string& rel) {
  const std::string path = g_out + "/" + rel;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return path;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "cannot write %s\n", what.c_str());
  g_failed = true;
}

void Save(const std::string& rel, const std::vector<UByte>& bytes) {
  const std::filesystem::path p = g_out + "/" + rel;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) Fail(p.string());
}

void SaveText(const std::string& rel, const std::string& text) {
  Save(rel, std::vector<UByte>(text.begin(), text.end()));
}

std::vector<UByte> Head(const std::vector<UByte>& bytes, size_t n) {
  return std::vector<UByte>(bytes.begin(), bytes.begin() + std::min(n, bytes.size()));
}

void Grids() {
  Grid_Bit bits;
  for (int i = 0; i < GRID_CELLS; i += 5) bits.Set(i, (i * 3) % GRID_CELLS, true);
  Save("map_grid/bit_compressed.grd", bits.CompressedImage());
  Save("map_grid/bit_image.grd", bits.Image());
  Grid_Byte bytes;
  for (int i = 0; i < 64; ++i) bytes.Set(i, i + 100, static_cast<UByte>(i + 1));
  Save("map_grid/byte_compressed.grd", bytes.CompressedImage());
  Grid_Word words;
  words.Set(10, 10, 0x1234);
  words.Set(639, 639, 0xFFFF);
  Save("map_grid/word_compressed.grd", words.CompressedImage());
  Grid_Long longs;
  longs.Set(320, 320, 0x89ABCDEF);
  longs.SetByteFine(3, 5, 7);
  const std::vector<UByte> image = longs.CompressedImage();
  Save("map_grid/long_compressed.grd", image);
  Save("map_grid/truncated_table.grd", Head(image, 40));
  Save("map_grid/kind_only.grd", Head(image, 4));
  Save("map_grid/empty.grd", {});
  Save("map_grid/unknown_kind.grd", {9, 0, 0, 0, 0, 0, 0, 0});
}

void CrashDumps() {
  platform::crash::FaultInfo fault;
  fault.signal = 11;
  fault.signalCode = 1;
  fault.address = 0x10;
  fault.pc = 0x401000;
  fault.sp = 0;  // no stack words: the file stays small
  fault.threadId = 1234;
  fault.registerCount = 2;
  fault.registers[0] = {"rax", 1};
  fault.registers[1] = {"rip", 0x401000};
  const std::string path = Folder("crash_dump") + "/dumplog.dmp";
  if (platform::crash::WriteMiniDump(1, path.c_str(), 1234, &fault) != 0) {
    Fail(path);
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<UByte> dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The module list names this machine's libraries; two modules are enough for the corpus.
  platform::crash::CrashDump parsed;
  if (platform::crash::ReadCrashDump(dump, parsed)) {
    std::printf("dump: %zu registers, %zu modules, %zu bytes\n", parsed.registers.size(),
                parsed.modules.size(), dump.size());
  }
  Save("crash_dump/truncated_header.dmp", Head(dump, 20));
  Save("crash_dump/empty.dmp", {});
}

void DirTables() {
  Save("dir_list/binary.dir",
       MakeBinaryDirList({"DIR.DIR", "ROOTS.DIR", "A.BIN", "LONGNAMEXX.TXT"}));
  std::vector<std::string> many;
  for (int i = 0; i < 40; ++i) {
    std::string name = "F";
    name += std::to_string(i);
    many.push_back(name + ".DAT");
  }
  Save("dir_list/binary_many.dir", MakeBinaryDirList(many));
  SaveText("roots_dir/written.dir",
           MakeRootsLine(5, -1, "maps") + MakeRootsLine(6, 5, "tiles") + MakeRootsLine(7, 7, ".") +
               MakeRootsLine(9, -1, "Data Files") + MakeRootsLine(10, 9, "."));
}

void Scrambled(const std::string& tmp) {
  const std::string plain = tmp + "/particlesystem.ini";
  std::ofstream(plain) << "[smoke]\nemitter[0] = 1.5, 2, smoke, ca\r\nlife = 30\n"
                          "colour = 0.2 0.2 0.2\tflags = abc\n";
  const std::string scrambled = Folder("scrambled_text") + "/OMQTRQ.bin";
  if (ScrambleTextFile(plain.c_str(), scrambled.c_str()) != 1) Fail(scrambled);
}

void Settings(const std::string& tmp) {
  SetSettingsFolder(tmp);
  settings_file::ResetForTests();
  tlx_values::ResetForTests();
  SetSettingsFolder(tmp);
  const std::string path = Folder("settings_file") + "/defaults_tlx.txt";
  if (!WriteTLXValues(path.c_str())) Fail(path);
}

void TypeFiles(const std::string& tmp) {
  Vehicle_Manager.Clear();
  Vehicle_Manager.BuildDefaultVehicleTypes(tmp);
  const std::string folder = Folder("vehicle_type");
  for (SLong i : {SLong(0), SLong(PT_FIRST_GROUND), SLong(PT_REFERENCE_COUNT - 1)}) {
    VehicleInit* type = Vehicle_Manager.GetType(i);
    if (type == nullptr) continue;
    const std::string path = folder + "/" + type->Name() + ".acd";
    if (!WriteVehicleTypeFile(path, *type)) Fail(path);
  }
  Vehicle_Manager.Clear();
}

// ---- Battlefields ----

ExprHolder Uid(SLong v) {
  return ExprHolder(std::make_unique<UIDExpr>(ExprHolder(v)));
}

ExprHolder Glob(ULong g) {
  return ExprHolder(std::make_unique<GlobRefExpr>(g));
}

// A position on item 0x2A00 at an absolute height, turned along the line to item 0x2A01.
ExprHolder InterceptPosition() {
  auto icpt = std::make_unique<IcptExpr>();
  icpt->from = Uid(0x2A00);
  icpt->to = ExprHolder(std::make_unique<UIDExpr>(Glob(4)));
  auto rot = std::make_unique<RotExpr>();
  rot->use = ExprHolder(std::move(icpt));
  rot->range = ExprHolder(static_cast<SLong>(0x80008000u));
  rot->rangekind = 1;
  rot->bearing = ExprHolder(0x100);
  auto w = std::make_unique<WorldExpr>();
  w->location = Uid(0x2A00);
  w->MakeOffset().Y = ExprHolder(5000);
  w->absolute = 1;
  w->rotation = ExprHolder(std::move(rot));
  return ExprHolder(std::move(w));
}

// A relative offset from a global's item.
ExprHolder OffsetPosition() {
  auto w = std::make_unique<WorldExpr>();
  w->location = ExprHolder(std::make_unique<UIDExpr>(Glob(3)));
  XyzExpr& off = w->MakeOffset();
  off.X = ExprHolder(-250);
  off.Z = ExprHolder(400);
  return ExprHolder(std::move(w));
}

ExprHolder Lists() {
  auto inner = std::make_unique<ListFormExpr>();
  inner->Append(ExprHolder(7));
  inner->Append(Glob(6));
  auto form = std::make_unique<ListFormExpr>();
  form->Append(ExprHolder(1));
  form->Append(ExprHolder(std::move(inner)));
  auto rnd = std::make_unique<RndExpr>();
  rnd->base = ExprHolder(10);
  rnd->stepsize = ExprHolder(5);
  rnd->steps = ExprHolder(std::move(form));
  return ExprHolder(std::move(rnd));
}

ExprHolder Select() {
  auto list = std::make_unique<ListExpr>();
  list->index = Glob(9);
  list->Append(ExprHolder(100));
  list->Append(ExprHolder(200));
  auto sel = std::make_unique<SelExpr>();
  sel->base = ExprHolder(std::move(list));
  sel->stepsize = ExprHolder(3);
  sel->steps = ExprHolder(5);
  sel->divisor = ExprHolder(2);
  return ExprHolder(std::move(sel));
}

void WriteSetVal(BOStream& out, SLong g, const ExprHolder& value) {
  out.WriteByte(BF_SETVAL);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(2);
  out.WriteByte(BF_GLOBREF);
  out.WriteInt(g);
  value.WriteTokens(out);
}

void WriteText(BOStream& out, UByte code, const char* text) {
  out.WriteByte(code);
  out.WriteByte(static_cast<UByte>(std::strlen(text)));
  out.WriteString(text);
}

// Every top-level construct the reader takes, with every expression class.
std::vector<UByte> FullBattlefield() {
  BOStream out;
  out.WriteByte(BFSAVE);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(7);
  WriteSetVal(out, 20, Select());
  WriteSetVal(out, 21, Lists());
  // Events: times, set-values around conditions, a nested body, a text.
  out.WriteByte(BF_EVENTS);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(6);
  out.WriteByte(BF_START_TIME);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(3);
  out.WriteByte(BF_HOURS);
  out.WriteInt(10);
  out.WriteByte(BF_MINS);
  out.WriteInt(30);
  out.WriteByte(BF_SECS);
  out.WriteInt(0);
  WriteSetVal(out, 22, ExprHolder(1));
  WriteText(out, BF_TEXT_B, "odd");
  out.WriteByte(BF_EVENTS);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(1);
  WriteSetVal(out, 23, Glob(22));
  WriteText(out, BF_TEXT_B, "even");
  WriteText(out, BF_TEXT_A, "event text");
  // An air group and an item, passed over whole by the top level.
  out.WriteByte(BF_AIRGRP);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(3);
  out.WriteByte(BF_COUNT);
  out.WriteInt(4);
  InterceptPosition().WriteTokens(out);
  out.WriteByte(BF_AIRDATA);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(1);
  out.WriteByte(BF_ANGLES);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(2);
  out.WriteLong(BF_PITCH_ALT);
  out.WriteInt(0);
  out.WriteLong(BF_BEARING);
  out.WriteInt(0x4000);
  out.WriteByte(BF_ITEM);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(2);
  out.WriteByte(BF_OWNUID);
  out.WriteInt(0x2A10);
  OffsetPosition().WriteTokens(out);
  WriteText(out, BF_TEXT_C, "Battle of the corpus");
  out.WriteByte(BF_EVENTS);
  out.WriteInt(77);
  return out.Bytes();
}

std::vector<UByte> ValueRun() {
  BOStream out;
  Select().WriteTokens(out);
  Lists().WriteTokens(out);
  InterceptPosition().WriteTokens(out);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(3);
  out.WriteByte(BF_BEARING);
  out.WriteInt(0x2000);
  out.WriteByte(BF_PROPORTION);
  out.WriteInt(50);
  out.WriteByte(BF_INTERCEPT);
  out.WriteByte(BF_LIST_PREFIX);
  out.WriteByte(2);
  Uid(0x2A00).WriteTokens(out);
  OffsetPosition().WriteTokens(out);
  return out.Bytes();
}

void Battlefields() {
  const std::vector<UByte> full = FullBattlefield();
  Save("battlefield/full.bf", full);
  Save("battlefield/cut.bf", Head(full, full.size() / 2));
  Save("battlefield/values.bin", ValueRun());
  Save("battlefield/empty.bf", {BFSAVE, BF_LIST_PREFIX, 0});
  Save("battlefield/no_bfsave.bf", {BF_BLOCK, BF_LIST_PREFIX, 1, BF_TEXT_A, 0});
  // Lists nested past the reader's depth.
  Save("battlefield/deep.bin", std::vector<UByte>(100, BF_LIST));
}

// ---- Battlefields for the reader's levels ----

// Writes constructs of the levels.
class LevelWriter {
 public:
  explicit LevelWriter(int topLevel) {
    out_.WriteByte(BFSAVE);
    List(topLevel);
  }
  LevelWriter& Code(UByte c) {
    out_.WriteByte(c);
    return *this;
  }
  LevelWriter& List(int n) {
    out_.WriteByte(BF_LIST_PREFIX);
    out_.WriteByte(static_cast<UByte>(n));
    return *this;
  }
  LevelWriter& Val(UByte c, SLong v) {
    out_.WriteByte(c);
    out_.WriteInt(v);
    return *this;
  }
  LevelWriter& Hold(UByte c, const ExprHolder& h) {
    out_.WriteByte(c);
    h.WriteTokens(out_);
    return *this;
  }
  LevelWriter& Tokens(const ExprHolder& h) {
    h.WriteTokens(out_);
    return *this;
  }
  std::vector<UByte> Bytes() const { return out_.Bytes(); }

 private:
  BOStream out_;
};

// A position at an offset from the item uid, or absolute without one.
ExprHolder PositionOn(SLong uid, SLong x, SLong y, SLong z) {
  auto w = std::make_unique<WorldExpr>();
  if (uid != 0) w->location = Uid(uid);
  XyzExpr& off = w->MakeOffset();
  off.X = ExprHolder(x);
  off.Y = ExprHolder(y);
  off.Z = ExprHolder(z);
  w->absolute = uid == 0 ? 1 : 0;
  return ExprHolder(std::move(w));
}

// Every level: a block with an owner and a limit, items, a ground group with its data and a
// route, an air group with its data, a data group and a route of special waypoints.
std::vector<UByte> LevelsBattlefield() {
  LevelWriter w(4);
  w.Code(BF_BLOCK).List(5).Val(BF_UID, 0x3970).Val(BF_COUNT, 1);
  w.Code(BF_ITEM).List(4).Val(BF_OWNUID, 0x2A05).Tokens(PositionOn(0, 100, -50, 200));
  w.Val(BF_SHAPE, 300).Val(BF_HEADING, 0x4000);
  w.Code(BF_ITEM).List(2).Val(BF_OWNUID, -5).Tokens(PositionOn(0x2A05, 10, 0, 10));
  w.Code(BF_ITEM).Val(BF_SHAPE, 1);
  w.Code(BF_GRNDGRP).List(4).Val(BF_COUNT, 3).Tokens(PositionOn(0x2A05, 500, 0, 0));
  w.Code(BF_ROUTE).List(2);
  w.Code(BF_WAYPOINT).List(2).Val(BF_OWNUID, 0x150).Tokens(PositionOn(0, 1000, 0, 0));
  w.Code(BF_WAYPOINT).List(3).Val(BF_UID, 0x2A05).Val(BF_RANGE, 300).Val(BF_ACTION, 2);
  w.Code(BF_GRNDDATA).List(5).Code(BF_ANGLES).List(1).Val(BF_BEARING, 0x2000);
  w.Val(BF_OWNUID, 0x2990).Hold(BF_NATIONALITY, Lists()).Val(BF_SPEED, 900);
  w.Code(BF_EVENTS).List(2).Code(BF_SETVAL).List(2).Hold(BF_GLOBREF, ExprHolder(40));
  w.Tokens(ExprHolder(7));
  w.Code(BF_TEXT_B).Code(3).Code('y').Code('e').Code('s');
  w.Code(BF_AIRGRP).List(5).Val(BF_COUNT, 2).Val(BF_ELEMENTSIZE, 2).Val(BF_SKILLWORD, 16);
  w.Code(BF_ROUTE).List(3);
  w.Code(BF_WAYPOINT).List(3).Val(BF_OWNUID, -13).Val(BF_ACTION, 1).Val(BF_WPGROUP, 0);
  w.Code(BF_WAYPOINT)
      .List(3)
      .Val(BF_PROPORTION, 50)
      .Val(BF_ROLE, 3)
      .Tokens(PositionOn(0, 90000, 0, 0));
  w.Code(BF_WAYPOINT).List(2).Val(BF_ACTION, 3).Val(BF_UID, 0x3970);
  w.Code(BF_AIRDATA).List(8).Val(BF_ROLE, 3).Val(BF_HOMEBASE, 0x3970).Val(BF_SLOT, 1);
  w.Val(BF_SKILL, 200).Val(BF_UID, 0x2990).Val(BF_WEAPONS, 2);
  w.Code(BF_AIRGRPGROUP).List(2).Val(BF_TYPE, 3).Val(BF_SLOT, 2);
  w.Code(BF_TEXT_B).Code(4).Code('F').Code('0').Code('1').Code('2');
  w.Code(BF_ROUTE).Val(BF_OWNUID, 0x150);
  return w.Bytes();
}

// References that point forward: a chain of items each placed on the next, a waypoint whose
// target comes later, waypoints placed on each other, and a group placed on a global's item.
std::vector<UByte> ForwardBattlefield() {
  LevelWriter w(8);
  for (SLong i = 0; i < 4; ++i) {
    w.Code(BF_ITEM).List(2).Val(BF_OWNUID, 0x2B00 + i);
    w.Tokens(i < 3 ? PositionOn(0x2B01 + i, 1000, 0, 0) : PositionOn(0, 5000, 0, 5000));
  }
  w.Code(BF_ROUTE).List(3);
  w.Code(BF_WAYPOINT).List(2).Val(BF_OWNUID, 0x160).Val(BF_UID, 0x2C00);
  w.Code(BF_WAYPOINT).List(2).Val(BF_OWNUID, 0x161).Tokens(PositionOn(0x162, 1, 0, 0));
  w.Code(BF_WAYPOINT).List(2).Val(BF_OWNUID, 0x162).Tokens(PositionOn(0x161, 2, 0, 0));
  w.Code(BF_GRNDGRP).List(3).Val(BF_COUNT, 2).Code(BF_ROUTE).Val(BF_OWNUID, 0x160);
  auto onGlobal = std::make_unique<WorldExpr>();
  onGlobal->location = ExprHolder(std::make_unique<UIDExpr>(Glob(14)));
  onGlobal->MakeOffset().X = ExprHolder(50);
  w.Tokens(ExprHolder(std::move(onGlobal)));
  w.Code(BF_ROUTE).Code(BF_WAYPOINT).List(1).Val(BF_OWNUID, -14);
  w.Code(BF_ITEM).List(2).Val(BF_OWNUID, 0x2C00).Tokens(PositionOn(0, 7, 0, 7));
  return w.Bytes();
}

// Routes that share, nest and loop.
std::vector<UByte> RoutesBattlefield() {
  LevelWriter w(3);
  w.Code(BF_ROUTE).List(3);
  for (SLong uid : {0x170, 0x171, 0x172}) w.Code(BF_WAYPOINT).List(1).Val(BF_OWNUID, uid);
  w.Code(BF_ROUTE).List(2).Code(BF_ROUTE).List(2);
  w.Code(BF_WAYPOINT).List(1).Val(BF_OWNUID, 0x180).Code(BF_WAYPOINT).List(1).Val(BF_OWNUID, 0x181);
  w.List(1).Val(BF_OWNUID, 0x182);
  w.Code(BF_WAYPOINT).Val(BF_OWNUID, 0x171);
  w.Code(BF_ROUTE).List(2).Code(BF_WAYPOINT).List(1).Val(BF_OWNUID, 0x190);
  w.Code(BF_WAYPOINT).Val(BF_OWNUID, 0x190);
  return w.Bytes();
}

void ReaderBattlefields() {
  Save("battlefield_reader/levels.bf", LevelsBattlefield());
  Save("battlefield_reader/forward.bf", ForwardBattlefield());
  Save("battlefield_reader/routes.bf", RoutesBattlefield());
}

// ---- Battlefields for the 3D loader ----

// The bytes of a battlefield after its title (the loader's input starts at BFSAVE).
std::vector<UByte> Body(const BfList& top) {
  BOStream out;
  if (!bfwriter::Battlefield(out, "t", top)) {
    g_failed = true;
    return {};
  }
  const std::vector<UByte> bytes = out.Bytes();
  return std::vector<UByte>(bytes.begin() + 2, bytes.end());
}

// The airfield 0x2A50 of the target's squadron 70.
void AddAirfield(BfList& top) {
  InfoItem field(0);
  field.uid.SetValue(0x2A50);
  field.shape.SetValue(5);
  field.position = PositionOn(0, 300000, 0, 300000);
  bfwriter::Item(top, field);
}

// Four aircraft of squadron 70 without a route or a heading: the leader faces its home base.
void AddSquadronGroup(BfList& top, SLong movecode) {
  InfoAirGrp g(0);
  g.uid.SetValue(0x1380);
  g.count.SetValue(4);
  g.type.SetValue(70);
  g.movecode.SetValue(movecode);
  g.position = PositionOn(0, 100000, 50000, 100000);
  bfwriter::AirGroup(top, g, {});
}

void LoaderBattlefields() {
  BfList before;
  AddAirfield(before);
  AddSquadronGroup(before, 1);
  Save("battlefield_load/airfield_before_group.bf", Body(before));
  BfList after;
  AddSquadronGroup(after, 1);
  AddAirfield(after);
  Save("battlefield_load/airfield_after_group.bf", Body(after));
  BfList never;
  AddSquadronGroup(never, 1);
  Save("battlefield_load/group_without_airfield.bf", Body(never));
  // A take-off group whose first waypoint has no target.
  BfList takeoff;
  AddSquadronGroup(takeoff, 4);
  Save("battlefield_load/take_off_without_runway.bf", Body(takeoff));
  Save("battlefield_load/levels.bf", LevelsBattlefield());
  Save("battlefield_load/forward.bf", ForwardBattlefield());
}

// The sample tree's battlefields, as its writers write them (the loader's input starts at
// BFSAVE, after the title).
void SampleBattles() {
  std::vector<mkdata::SampleFile> files;
  if (!mkdata::SampleBattlefields(files)) {
    g_failed = true;
    return;
  }
  for (const mkdata::SampleFile& f : files) {
    const auto zero = std::find(f.bytes.begin(), f.bytes.end(), UByte{0});
    if (zero == f.bytes.end()) {
      g_failed = true;
      continue;
    }
    std::string name = f.name;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
    Save("battle_load/" + name, std::vector<UByte>(zero + 1, f.bytes.end()));
  }
}

void QuickMissionFiles() {
  std::vector<QuickMissionRecord> records(QUICK_V0_RECORDS);
  for (size_t i = 0; i < records.size(); ++i) {
    records[i].SetLong(QuickMissionRecord::kName, static_cast<ULong>(i));
    records[i].SetBattlefield(0, static_cast<FileNum>(0x8A10 + i));
    records[i].SetFlight(0, 0, 0, QuickFlightEntry{0, 3, 90, 300000, 0, 0x80});
  }
  std::vector<UByte> bytes;
  if (WriteQuickFile(0, records, {}, bytes)) Save("quick_missions/v0.dat", bytes);
  records.resize(3);
  if (WriteQuickFile(1, records, {}, bytes)) Save("quick_missions/v1.dat", bytes);
  if (WriteQuickFile(2, records, {"Sample", "", "A mission"}, bytes)) {
    Save("quick_missions/v2.dat", bytes);
    Save("quick_missions/v2_cut_text.dat", Head(bytes, bytes.size() - 1));
    Save("quick_missions/v2_cut_record.dat", Head(bytes, 8 + QUICK_RECORD_SIZE * 2 + 100));
    bytes[4] = 3;
    Save("quick_missions/v3.dat", bytes);
  }
}

// ---- The package stream ----

// A package's battlefield: one air group flying a route of two waypoints.
std::vector<UByte> PackageRoute() {
  LevelWriter w(1);
  w.Code(BF_AIRGRP).List(3).Val(BF_COUNT, 4);
  w.Code(BF_ROUTE).List(2);
  w.Code(BF_WAYPOINT).List(1).Tokens(PositionOn(0, 1000, 0, 0));
  w.Code(BF_WAYPOINT).List(2).Val(BF_ACTION, 3).Tokens(PositionOn(0, 2000, 0, 0));
  w.Code(BF_AIRDATA).List(2).Val(BF_OWNUID, 0x1200).Val(BF_ROLE, 1);
  return w.Bytes();
}

// Package p: squads, raids and targets of a few shapes; every fifth one in use.
Package SamplePackage(int p) {
  Package pk;
  pk.duty = p % 16;
  pk.status = p % 24;
  pk.lowWord = static_cast<UWord>(p);
  pk.numWaypoints = p % 5 == 1 ? 2 : 0;
  pk.route = pk.numWaypoints != 0 ? 0x100 : 0;
  pk.takeOff = 0x3970;
  pk.dogleg = 0x101;
  pk.targetTime = 36000 + p;
  pk.timeOffset = -60;
  pk.targets[0].Set(static_cast<UWord>(0x2A80 + p % 8));
  pk.targets[1].group = 0x2A81;
  pk.targets[1].band = 0x1A00;
  pk.targets[1].index = 3;
  for (int s = 0; s < p % 4; ++s) {
    PackageSquad* e = pk.squads.Add(static_cast<UWord>(0x1200 + s));
    e->squadNum = static_cast<UByte>(64 + s);
    e->aircraft = 0x3C;
    e->diaryLink = -1;
    e->range = -5;
  }
  if (pk.squads.Count() == 1) pk.squads.SetStoredMask(0xFFF);
  const int raids = p % 3;
  if (raids > 0) {
    pk.raids.resize(static_cast<size_t>(raids) + 1);
    for (int r = 0; r < raids; ++r) {
      Raid& raid = pk.raids[static_cast<size_t>(r)];
      raid.number = static_cast<UWord>(100 + r);
      raid.firstSquad = static_cast<UByte>(r);
      raid.response[1] = 0x1F;
      raid.samples[0][1] = -1;
    }
    pk.raids.back().firstSquad = RAID_UNUSED;
    pk.raids.back().number = static_cast<UWord>(raids);
  }
  return pk;
}

std::vector<UByte> PackageStream(int packages) {
  BOStream out;
  const UByte state[PACKAGE_STATE_BYTES] = {1, 0, 1};
  out.WriteBytes(state, sizeof state);
  const std::vector<UByte> route = PackageRoute();
  for (int p = 0; p < packages; ++p) {
    const Package pk = SamplePackage(p);
    WritePackageText(pk, out);
    if (pk.numWaypoints != 0) out.WriteBytes(route.data(), route.size());
  }
  return out.Bytes();
}

// The squadron diary as the save stores it: fresh, and with days, raids, intercepts, entries and
// texts; and a copy cut short.
void SquadDiaryFiles() {
  SquadDiary::Reset();
  Save("squad_diary/fresh.dat", SquadDiary::Write());
  SquadDiary::AddEmptyRaid(0);
  const int g = SquadDiary::AddRaidGroup(0);
  int lw = -1;
  SquadDiary::FindOrAddLWSquad(160, g, lw);
  const int i = SquadDiary::AddIntercept(g, 40000);
  const int raf = SquadDiary::AddRAFSquad(i, 64);
  SquadDiary::AddRAFSquad(i, 65);
  const int t = SquadDiary::AddTextEntry(raf, false);
  SquadDiary::SetEntryText(SquadDiary::data.texts.At(t), "Two Dorniers over Dover.");
  SquadDiary::AddTextEntry(raf, false);
  const std::vector<UByte> filled = SquadDiary::Write();
  Save("squad_diary/filled.dat", filled);
  Save("squad_diary/cut.dat", Head(filled, filled.size() - 100));
  SquadDiary::Reset();
}

// Campaign saves: a new campaign, and the same after a day of clock steps with a fight booked in
// the diary and ground damage stored; a copy cut inside its node tables.
void CampaignSaveFiles(const std::string& tmp) {
  namespace cf = campaign_field;
  game_settings::SetSettingsFolder(tmp);
  game_settings::SetBuiltInTables(mkdata::SampleTablesBytes());
  Game_Settings.Defaults();
  Game_Settings.SetPlayerName("Wing Co Harrow");
  if (!Campaign::InitFromTemplate(mkdata::SampleCampaignTemplate(1),
                                  mkdata::SampleCampaignTemplate(0))) {
    Fail("campaign_save: the sample templates");
    return;
  }
  Save("campaign_save/fresh.sav", campaign_save::WriteCampaignBytes());
  for (SLong t = Campaign::Field(cf::TIME_OF_DAY); t < Campaign::Field(cf::SUNSET); t += 20) {
    Campaign::SetField(cf::TIME_OF_DAY, t);
    Campaign::SyncClock();
    Node_Data.TickAllSquadrons(20);
    Node_Data.DeliverAircraft(20);
  }
  SquadDiary::AddEmptyRaid(Campaign::Date);
  const int g = SquadDiary::AddRaidGroup(0);
  int lw = -1;
  SquadDiary::FindOrAddLWSquad(160, g, lw);
  const int i = SquadDiary::AddIntercept(g, 40000);
  const int raf = SquadDiary::AddRAFSquad(i, 64);
  const int t = SquadDiary::AddTextEntry(raf, false);
  SquadDiary::SetEntryText(SquadDiary::data.texts.At(t), "Two Dorniers over Dover.");
  BlockListCursor cursor;
  cursor.Open(World_Damage.list, 0);
  const UByte entry[] = {0x01, 0x30, 0x00, 0x01, 0x20, 0x00, 1, 0x22, 0, 0};
  cursor.Write(entry, sizeof entry);
  cursor.Close();
  World_Damage.repairCount = 1;
  Campaign::NextDay();
  Node_Data.DayStartRepairs();
  Node_Data.GruppenDayStart();
  const std::vector<UByte> day = campaign_save::WriteCampaignBytes();
  Save("campaign_save/day.sav", day);
  Save("campaign_save/cut.sav", Head(day, 11618 + 2000));
  SquadDiary::Reset();
  World_Damage.Clear();
}

void PackageFiles() {
  Save("package_file/full.dat", PackageStream(PACKAGE_COUNT));
  const std::vector<UByte> small = PackageStream(6);
  Save("package_file/small.dat", small);
  // Cut inside the battlefield of package 6 (the second in use).
  std::vector<UByte> cut = PackageStream(7);
  Save("package_file/cut.dat", Head(cut, cut.size() - 10));
  std::vector<UByte> damaged = small;
  damaged[PACKAGE_STATE_BYTES + 5] = '!';
  Save("package_file/damaged.dat", damaged);
}

// The built-in models' files as their writers print them, and damaged copies of the fullest:
// cut short, with its braces doubled, with numbers too large for their fields.
std::string ModelFileText(const builtin_models::AcmValues& values, ULong version) {
  std::FILE* f = std::tmpfile();
  if (f == nullptr) {
    Fail("tmpfile");
    return {};
  }
  builtin_models::WriteAcmValues(values, f, version);
  std::string text;
  std::rewind(f);
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

void ModelFiles() {
  using namespace builtin_models;
  const struct {
    const char* name;
    const AcmValues& values;
    ULong version;
  } models[] = {{"spitfire_v1", Spitfire(), 1},
                {"spitfire_v2", Spitfire(), 2},
                {"spitfire_v3", Spitfire(), 3},
                {"hurricane_v1", Hurricane(), 1},
                {"hurricane_v2", Hurricane(), 2},
                {"bf109", Bf109(), 1},
                {"bf110", Bf110(), 1},
                {"ju87", Ju87(), 1},
                {"generic", Generic(), 1}};
  for (const auto& m : models) {
    SaveText(std::string("model_file/") + m.name + ".acm", ModelFileText(m.values, m.version));
  }
  const std::string full = ModelFileText(Bf110(), 1);
  SaveText("model_file/bf110_cut.acm", full.substr(0, full.size() / 2));
  std::string doubled;
  for (char c : full) {
    doubled += c;
    if (c == '{' || c == '}') doubled += c;
  }
  SaveText("model_file/bf110_doubled_braces.acm", doubled);
  std::string huge;
  for (size_t i = 0; i < full.size(); ++i) {
    huge += full[i];
    // Every number that starts a token gets nine more digits.
    if (full[i] >= '1' && full[i] <= '9' && (i == 0 || full[i - 1] == ' ')) huge += "999999999";
  }
  SaveText("model_file/bf110_huge_numbers.acm", huge);
}

// Decision packets: (value, target UID) pairs, little-endian 32 and 16 bits, in the decision
// packet target's small world (player 0x1300, wingman 0x1301, another player 0x1302, enemies
// 0x1310 and 0x1311, a dead aircraft 0x1312, an item that is no aircraft 0x1320).
void DecisionPackets() {
  struct Packet {
    SLong value;
    UWord uid;
  };
  auto bytes = [](std::initializer_list<Packet> packets) {
    std::vector<UByte> out;
    for (const Packet& p : packets) {
      const ULong v = static_cast<ULong>(p.value);
      for (int k = 0; k < 4; ++k) out.push_back(static_cast<UByte>(v >> (8 * k)));
      out.push_back(static_cast<UByte>(p.uid & 0xFF));
      out.push_back(static_cast<UByte>(p.uid >> 8));
    }
    return out;
  };
  Save("decision_packet/line_abreast.bin", bytes({{8 + 128 * 2, 0x1310}}));
  Save("decision_packet/engage_formation.bin", bytes({{1 + 128, 0x1311}, {1 + 128, 0x1310}}));
  Save("decision_packet/menu_rows.bin", bytes({{4, 0x1310},
                                               {15 + 128 * 2, 0x1311},
                                               {19 + 128 * 4, 0x1310},
                                               {25 + 128 * 5, 0},
                                               {28 + 128 * 5, 0},
                                               {39 + 128 * 3, 0x1310},
                                               {52 + 128 * 6, 0x1311},
                                               {66 + 128 * 6, 0},
                                               {74 + 128 * 2, 0x1310}}));
  Save("decision_packet/refused.bin", bytes({{0, 0},
                                             {81, 0},
                                             {127, 0x1310},
                                             {11, 0x1310},
                                             {8 + 128 * 6, 0},
                                             {79, 0},
                                             {27, 0},
                                             {8, 0x1312},
                                             {8, 0x1320},
                                             {8, 0x1399},
                                             {8, 0x3FFF},
                                             {-1, 0xFFFF},
                                             {0x7FFFFFFF, 0x8000}}));
  Save("decision_packet/short.bin", {8, 1, 0, 0, 0x10});
  Save("decision_packet/empty.bin", {});
}

// Session messages, one of each type from our writers, each after a byte that picks the sender
// (0 the host, 1 a client, 2 a stranger; +4 received on the host).
void SessionMessages() {
  auto save = [](const std::string& name, UByte who, std::vector<UByte> message) {
    message.insert(message.begin(), who);
    Save("session_message/" + name + ".bin", message);
  };
  H2HPlayerRecord record;
  h2h::ClearSlot(record);
  record.dpid = 0x200;
  std::strcpy(record.name, "Wingman");
  record.status = H2H_IN_LOBBY;
  record.side = 1;
  std::strcpy(record.chat, "Tally ho");
  save("player_info", 1, msg::Write(msg::PlayerMessage{msg::PLAYER_INFO, 0x200, 1, record}));
  save("player_info_second_slot", 1,
       msg::Write(msg::PlayerMessage{msg::PLAYER_INFO, 0x200, 4, record}));
  save("player_joined_newcomer", 2,
       msg::Write(msg::PlayerMessage{msg::PLAYER_JOINED, 0x999, 4, record}));
  save("chat_own_side", 1, msg::Write(msg::PlayerMessage{msg::CHAT, 1, 1, record}));
  msg::JoinRequest join;
  join.dpid = 0x999;
  std::strcpy(join.name, "Sailor");
  std::strcpy(join.password, "biggin");
  save("join_request", 6, msg::Write(join));
  msg::VisitorMessage visitor;
  std::strcpy(visitor.name, "Sailor");
  save("visitor", 5, msg::Write(visitor));
  save("slot_request", 5, msg::Write(msg::SlotMessage{msg::SLOT_REQUEST, 0x200, 1, 65, 2}));
  save("slot_answer", 0, msg::Write(msg::SlotMessage{msg::SLOT_ANSWER, 0x300, 1, 65, 2}));
  save("slot_answer_forged", 1, msg::Write(msg::SlotMessage{msg::SLOT_ANSWER, 0x300, 1, 65, 2}));
  save("settings", 0, msg::Write(msg::SessionSettings{msg::SESSION_SETTINGS, 0x100, 0, 3, 2, 1}));
  save("join_reply_forged", 1, msg::Write(msg::JoinReply{0x200, 0, 1, 5, 1, 1}));
  msg::QuickMessages quick;
  for (int i = 0; i < QUICK_MESSAGES; ++i) std::snprintf(quick.texts[i], 64, "Message %d", i);
  save("quick_messages", 1, msg::Write(quick));
  save("lost_aircraft", 1, msg::Write(msg::LostAircraft{12, 3}));
  save("lost_list", 0, msg::WriteLostList({{12, 3}, {14, 1}}));
  const SLong standard[] = {msg::PLAYER_LEAVING,    msg::HELLO,         msg::STATUS,
                            msg::GAME_STARTING,     msg::IN_BATTLE,     msg::INFO_REQUEST,
                            msg::GAME_DATA_REQUEST, msg::QUICK_REQUEST, msg::LEFT_BATTLE,
                            msg::GAME_OVER,         msg::AIRCRAFT_UID,  msg::UID_REQUEST};
  for (SLong type : standard)
    save("standard_" + std::to_string(type), 1, msg::Write(msg::Standard{type, 0x200, 1}));
  save("host_leaving", 0, msg::Write(msg::Standard{msg::PLAYER_LEAVING, 0x100, 0}));
  std::vector<UByte> random(118);
  msg::PutLong(random.data(), msg::RANDOM_STATE);
  save("random_state", 0, random);
  save("bare_random", 1, std::vector<UByte>(msg::BARE_RANDOM_SIZE, 0x5a));
}
}  // namespace

// Anti-aircraft live rings: a claimed count, then the array's values, all little-endian 16 bits,
// in the aa_uid_list target's small world (guns 0x2A01 with one launcher, 0x2A02 with two,
// 0x2A03 far off, the aircraft gunner 0x1320; 0x2A05 a turret type without parameters, 0x2A04
// an item that is no gun; aircraft 0x1310 and 0x1311).
void AaUidLists() {
  auto bytes = [](SLong count, std::vector<UWord> values) {
    std::vector<UByte> out;
    if (count < 0) count = static_cast<SLong>(values.size());
    out.push_back(static_cast<UByte>(count & 0xFF));
    out.push_back(static_cast<UByte>((count >> 8) & 0xFF));
    for (UWord v : values) {
      out.push_back(static_cast<UByte>(v & 0xFF));
      out.push_back(static_cast<UByte>(v >> 8));
    }
    return out;
  };
  std::vector<UWord> ring = {0x2A01, 0x1310, 0, 0x2A02, 0, 0x1311, 0x1320, 0x1311};
  ring.resize(ring.size() + 13, 0);
  Save("aa_uid_list/one_block.bin", bytes(-1, ring));
  std::vector<UWord> two = {0x2A01, 0x1310};
  two.resize(two.size() + 15, 0);
  for (UWord v : {0x2A02, 0x1310, 0x1311, 0x2A03, 0}) two.push_back(v);
  Save("aa_uid_list/two_blocks.bin", bytes(-1, two));
  Save("aa_uid_list/sixteen_zeros.bin", bytes(-1, std::vector<UWord>(16, 0)));
  Save("aa_uid_list/count_past_buffer.bin", bytes(9, {0x2A01, 0}));
  Save("aa_uid_list/gun_twice.bin", bytes(-1, {0x2A01, 0, 0, 0x2A01, 0}));
  Save("aa_uid_list/turret.bin", bytes(-1, {0x2A05, 0}));
  Save("aa_uid_list/not_a_gun.bin", bytes(-1, {0, 0x2A04, 0, 0x1310}));
  Save("aa_uid_list/values_missing.bin", bytes(-1, {0, 0x2A02, 0x1310}));
  Save("aa_uid_list/bad_target.bin", bytes(-1, {0x2A01, 0xFFFF}));
  Save("aa_uid_list/flag_bits.bin", bytes(-1, {0x6A01, 0}));
  Save("aa_uid_list/huge_count.bin", bytes(0xFFFF, {0x2A01, 0x1310}));
  Save("aa_uid_list/empty.bin", {});
}

// Image files our writers make in the shapes ImageMagick's fixtures lack: DDS cube maps, mip
// chains and volumes, an odd-sized PCX, top-down and run-length BMP and TGA forms.
void ImageFiles() {
  auto image = [](gfx::D3DFORMAT format, uint32_t w, uint32_t h, uint32_t d, uint32_t faces,
                  uint32_t mips) {
    render::DecodedImage out;
    out.format = format;
    out.width = w;
    out.height = h;
    out.depth = d;
    out.faces = faces;
    out.mipLevels = mips;
    if (format == gfx::D3DFMT_P8) {
      for (uint32_t i = 0; i < render::kPaletteEntries; ++i)
        out.palette.push_back(0xFF000000u | i * 0x10305u);
    }
    for (uint32_t f = 0; f < faces; ++f) {
      for (uint32_t l = 0; l < mips; ++l) {
        const uint32_t lw = std::max(1u, w >> l), lh = std::max(1u, h >> l),
                       ld = std::max(1u, d >> l);
        out.levels.push_back(render::MakeImageLevel(format, lw, lh, ld));
        std::vector<uint32_t> argb;
        for (uint32_t i = 0; i < lw * lh * ld; ++i)
          argb.push_back(0x40302010u * (i / 3 + f + l + 1));
        render::ArgbToLevel(out, f, l, argb);
      }
    }
    return out;
  };
  auto save = [](const std::string& rel, const std::vector<uint8_t>& bytes) {
    if (bytes.empty()) Fail(rel);
    Save("image_files/" + rel, std::vector<UByte>(bytes.begin(), bytes.end()));
  };
  save("ours_cube_dxt1_mips.dds", render::WriteDds(image(gfx::D3DFMT_DXT1, 8, 8, 1, 6, 2)));
  save("ours_volume_a8.dds", render::WriteDds(image(gfx::D3DFMT_A8, 4, 4, 4, 1, 3)));
  save("ours_mips_r5g6b5.dds", render::WriteDds(image(gfx::D3DFMT_R5G6B5, 8, 4, 1, 1, 4)));
  save("ours_dxt3.dds", render::WriteDds(image(gfx::D3DFMT_DXT3, 8, 8, 1, 1, 1)));
  save("ours_odd.pcx", render::WritePcx(image(gfx::D3DFMT_P8, 7, 3, 1, 1, 1)));
  save("ours_top_down.bmp", render::WriteBmp(image(gfx::D3DFMT_P8, 5, 3, 1, 1, 1), true));
  save("ours_argb.bmp", render::WriteBmp(image(gfx::D3DFMT_A8R8G8B8, 5, 3, 1, 1, 1)));
  save("ours_rle_bottom_up_16.tga",
       render::WriteTga(image(gfx::D3DFMT_A1R5G5B5, 9, 4, 1, 1, 1), true, false));
  save("ours_grey_rle.tga", render::WriteTga(image(gfx::D3DFMT_L8, 9, 4, 1, 1, 1), true, true));

  // The texture folders' own forms: a chunk file with palette and mask, and an SGI image.
  render::ChunkImage chunk;
  chunk.width = 9;
  chunk.height = 3;
  chunk.masking = 1;
  chunk.hasCmap = true;
  chunk.cmap.assign(768, 0x21);
  chunk.hasAlfa = true;
  chunk.hasBody = true;
  for (uint32_t i = 0; i < 27; ++i) {
    chunk.alfa.push_back(static_cast<uint8_t>(i / 4 * 60));
    chunk.body.push_back(static_cast<uint8_t>(i / 3 * 17 + i % 2));
  }
  save("ours_chunk.x8", render::WriteChunkFile(chunk));
  render::SgiImage sgi;
  sgi.width = 5;
  sgi.height = 3;
  for (uint32_t i = 0; i < 15; ++i) sgi.bytes.push_back(static_cast<uint8_t>(i * 13));
  save("ours_grey.sgi", render::WriteSgi(sgi));
}

// Shape files: every builtin shape as the sample tree holds it, and the plain shape.
void ShapeFiles() {
  for (ShapeNum shape : builtin_shape_files::Numbers()) {
    const std::vector<UByte> bytes = builtin_shape_files::ShapeFile(shape);
    if (bytes.empty()) Fail("shape " + std::to_string(shape));
    Save("shape_file/shape" + std::to_string(shape) + ".shp", bytes);
  }
  Save("shape_file/plain.shp", builtin_shape_files::PlainShapeFile());
}

// Shape files whose drawing streams run the vertex, polygon, material and animation-value
// instructions with the data they read: base-point blocks, a model part of motion records, a
// hinge writing a hot-spot position, fans and strips, envelopes and timers. Each is a plain
// header (shape 999 loads them with animation data of its own) and one stream ending in doretno.
struct StreamShape {
  ShapeWriter w;
  ShapeWriter::Label draw;
  StreamShape() : draw(w.NewLabel()) {
    w.HeaderOffset(shape_header::kDrawStream, draw);
    w.Bind(draw);
  }
  // Six points of a hexagon in the plane y = 0 from vertex `first`.
  void Hexagon(int first) {
    w.Op(25).U8(6).U16(first);
    for (int k = 0; k < 6; ++k) w.S16(k * 100 - 250).S16(0).S16((k % 3) * 120 - 120);
  }
  // A record of a moving part: x, y, z and 6 bytes not read.
  void Record(int x, int y, int z) { w.S16(x).S16(y).S16(z).S16(0).S16(0).S16(0); }
};

void InstructionShapes() {
  using namespace shape_code;
  auto save = [](const std::string& name, StreamShape& s, const std::vector<UByte>& model = {}) {
    const std::vector<UByte> bytes = s.w.Finish(model);
    if (bytes.empty()) Fail("shape " + name + ": " + s.w.Error());
    Save("shape_file/" + name + ".shp", bytes);
  };
  {
    // Base points: deltas from the records of a points run (the base block), scaled 1.0 and
    // 0.5; the second block starts at the stream's last points record and runs past the byte
    // code's end.
    StreamShape s;
    const ShapeWriter::Label base = s.w.NewLabel(), tail = s.w.NewLabel();
    s.w.Op(25).U8(4).U16(8).Bind(base);
    for (int k = 0; k < 4; ++k) s.w.S16(k * 50).S16(-k * 20).S16(300 - k * 40);
    s.w.Op(dondeltapointsno).U8(4).U16(0xE000).U16(0x100).OffsetPlus4(base);
    for (int k = 0; k < 4; ++k) s.w.U8(k * 3).U8(0xFE).U8(k);
    s.w.Op(dondeltapointsno).U8(3).U16(0xE004).U16(0x80).OffsetPlus4(tail);
    for (int k = 0; k < 3; ++k) s.w.U8(0x81).U8(k).U8(0x7F);
    s.w.Op(dopolygonno).U8(4).U16(0).U16(1).U16(2).U16(3);
    s.w.Op(25).U8(1).U16(12).Bind(tail).S16(1).S16(2).S16(3).Op(doretno);
    save("base_points", s);
  }
  {
    // Motions: a model part of two motion records (three frames of two bones, looping from frame
    // 1; one frame of one bone), chosen by byte 4, played by the time word at 8, bone slot 1
    // transforming two skinned points.
    StreamShape s;
    s.w.Op(46).U8(4);
    s.w.Op(140).U8(4).U8(0).U8(5).U8(6).U8(7).U8(0).U8(0);
    s.w.Op(141).U8(8).U8(12).U8(16).U8(0).U8(13).U8(14).U8(0).U8(15).U8(0);
    s.w.Op(144).U8(1).U8(0).U8(15).U8(0).U8(39);
    s.w.Op(143).U8(2).U16(0);
    s.w.S16(10).S16(20).S16(30).S16(0).S16(127).S16(0);
    s.w.S16(-10).S16(20).S16(30).S16(0).S16(0).S16(127);
    s.w.Op(144).U8(255).U8(0).U8(15).U8(0).U8(39);
    s.w.Op(dopolygonno).U8(3).U16(0).U16(1).U16(0).Op(doretno);
    std::vector<UByte> model(8, 0);
    auto u16 = [&model](int v) {
      model.push_back(static_cast<UByte>(v & 0xFF));
      model.push_back(static_cast<UByte>((v >> 8) & 0xFF));
    };
    // Motion record: +2 frames, +4 loop start, +6 loop end, +9 k, +10 bone slots, +10 + k the
    // animated bones e, then frames of 2 bytes and e records of 10 bytes.
    auto motion = [&](int at, int frames, int loopStart, int loopEnd, std::vector<UByte> slots) {
      const auto offset = static_cast<uint32_t>(model.size());
      for (int i = 0; i < 4; ++i) {
        model[static_cast<size_t>(at * 4 + i)] = static_cast<UByte>(offset >> (8 * i));
      }
      int bones = 0;
      for (UByte b : slots) bones = std::max(bones, int{b});
      u16(0);
      u16(frames);
      u16(loopStart);
      u16(loopEnd);
      model.push_back(0);
      model.push_back(static_cast<UByte>(slots.size()));
      model.insert(model.end(), slots.begin(), slots.end());
      u16(bones);
      for (int f = 0; f < frames; ++f) {
        u16(f);
        for (int b = 0; b < bones; ++b) {
          u16(f * 4000);
          u16(b * 8000);
          u16(0x4000);
          const uint32_t packed =
              static_cast<uint32_t>(f * 3) | (static_cast<uint32_t>(b) << 11) | (0x3FFu << 22);
          for (int i = 0; i < 4; ++i) model.push_back(static_cast<UByte>(packed >> (8 * i)));
        }
      }
    };
    motion(0, 3, 1, 3, {0, 1, 2});
    motion(1, 1, 0, 0, {0, 1});
    save("bone_motions", s, model);
  }
  {
    // Hinges: a hot-spot list of two, a hinge on byte 4 whose last record is the first hot
    // spot's position, its normals; a hinge naming a hot spot the list lacks; a hinge whose
    // embedded opcode runs at byte 255.
    StreamShape s;
    const ShapeWriter::Label spots = s.w.NewLabel();
    s.w.HeaderOffset(shape_header::kHotSpotStream, spots);
    auto hinge = [&s](int mode, int hotSpot, int n) {
      s.w.Op(147).U8(mode).U16(4).U16(0).S16(0).S16(16384);
      for (int m : {16384, 0, 0, 0, 16384, 0, 0, 0, 16384}) s.w.S16(m);
      s.w.S16(100).S16(-50).S16(20).U8(hotSpot & 0xFF).U8(n).U8(0).U8(39);
      for (int k = 0; k < n; ++k) s.Record(k * 30, -k * 40, 10);
    };
    s.w.Op(46).U8(1);
    hinge(8, 0, 4);
    s.w.Op(155).U8(3).U16(0).U8(0).U8(127).U8(0).U8(90).U8(90).U8(0).U8(0x81).U8(0).U8(0);
    hinge(8, 7, 3);
    hinge(10, -1, 3);
    hinge(16, -1, 2);
    s.w.Op(dopolygonno).U8(3).U16(0).U16(1).U16(2).Op(doretno);
    s.w.Bind(spots);
    for (int k = 0; k < 2; ++k) {
      s.w.Op(149).U8(k);
      for (int i = 0; i < 12; ++i) s.w.U8(0);
      s.w.U16(20 + 6 * k);
    }
    s.w.Op(doretno);
    save("hinge_hot_spots", s);
  }
  {
    // Fans and strips: a fan twice with one image (the second passes the empty material), a
    // plain fan, strips of both windings, the flat forms, textured triangles by an animation
    // byte.
    StreamShape s;
    s.Hexagon(0);
    s.w.Op(113).U8(0).S16(2).U8(6).U8(1).U8(2).U8(3).U8(4).U8(5);
    s.w.Op(113).U8(0).S16(2).U8(4).U8(3).U8(4).U8(5);
    s.w.Op(113).U8(5).S16(0).U8(3).U8(1).U8(2);
    s.w.Op(114).S16(1).U8(10).U8(0).U8(1).U8(2).U8(3).U8(4);
    s.w.Op(114).S16(1).U8(11).U8(5).U8(4).U8(3).U8(2).U8(1);
    s.w.Op(115).U8(1).S16(3).U8(0).U8(0).U8(0).U8(3).U8(2).U8(3);
    s.w.Op(116).S16(0).U8(0).U8(0).U8(0).U8(7).U8(0).U8(1).U8(2);
    s.w.Op(142).U8(0).U8(4).U8(2).S16(1).U16(2);
    for (int t = 0; t < 2; ++t) {
      s.w.U8(t).U8(t + 1).U8(t + 2).U8(0).U8(63).U8(0).U8(0).U8(0).U8(63).U8(0);
    }
    s.w.Op(doretno);
    save("fans_strips", s);
  }
  {
    // Envelopes and timers: a time stamp at 8, an envelope from it into byte 12, a captured
    // random rate, a frame counter of end mode 3, a running timer, a scaled size, the alpha
    // stack; the values drive a morph and an atlas frame.
    StreamShape s;
    s.w.Op(123).U8(8).U16(0x8064);
    s.w.Op(23).U8(8).U16(10).U16(0).U16(50).U16(100).U16(30).U8(0).U8(255).U8(128).U8(0);
    s.w.U8(12).U8(0);
    s.w.Op(54).U8(0).U8(16).U8(18).U16(40).U16(40);
    s.w.Op(105).U8(10).U16(20).U8(21).U8(0).U8(22).U8(0x03).U16(0).U8(0).U8(0).U8(0).U8(0xFF);
    s.w.U16(0).U16(0x3F80);  // float 1.0
    s.w.Op(129).U8(24).U16(500).U8(2).U8(1);
    s.w.Op(18).U8(12).U8(26).U8(0).U8(0);
    s.w.Op(162).U8(12).Op(162).U8(26).Op(163).U8(0).Op(163).U8(0).Op(163).U8(0);
    s.w.Op(122).U8(2).U16(0).U16(0).U16(16);
    for (int k = 0; k < 2; ++k) s.w.S16(k).S16(k).S16(k).S16(100).S16(-100).S16(50);
    s.w.Op(131).U8(2).U16(0).U16(12 | (4 << 9)).U8(0).U8(16).U8(16).U8(0);
    s.w.S16(0).S16(0).S16(16).S16(0);
    s.w.Op(dopolygonno).U8(3).U16(0).U16(1).U16(0).Op(doretno);
    save("envelopes", s);
  }
}

// Replayed member lists for the sample airfield (even first byte) and a building (odd): a whole
// list, a short one, one past the members, a cut one, one with shapes out of range.
void GroupMemberLists() {
  auto record = [](std::vector<UByte>& out, UWord shape, UByte head, SWord y, SLong x, SLong z) {
    std::array<UByte, group_services::MEMBER_RECORD_BYTES> p{};
    p[0] = static_cast<UByte>(shape & 0xff);
    p[1] = static_cast<UByte>(shape >> 8);
    p[2] = head;
    p[3] = static_cast<UByte>(static_cast<UWord>(y) & 0xff);
    p[4] = static_cast<UByte>(static_cast<UWord>(y) >> 8);
    for (int k = 0; k < 4; ++k) {
      p[5 + k] = static_cast<UByte>((static_cast<ULong>(x) >> (8 * k)) & 0xff);
      p[9 + k] = static_cast<UByte>((static_cast<ULong>(z) >> (8 * k)) & 0xff);
    }
    for (UByte b : p) out.push_back(b);
  };
  auto list = [&](UByte pick, UByte count, int records, UWord shape) {
    std::vector<UByte> out;
    out.reserve(2 + group_services::MEMBER_RECORD_BYTES * static_cast<size_t>(records));
    out.push_back(pick);
    out.push_back(count);
    for (int i = 0; i < records; ++i) {
      record(out, shape, static_cast<UByte>(i * 0x11), static_cast<SWord>(i - 3), 2500 * i,
             -4000 * i);
    }
    return out;
  };
  const UWord hut = builtin_group_shapes::HUT_SHAPE;
  Save("group_members/whole.bin", list(0, 7, 7, hut));
  Save("group_members/short.bin", list(0, 3, 3, builtin_group_shapes::HANGAR_SHAPE));
  Save("group_members/out_of_step.bin", list(0, 9, 9, hut));
  Save("group_members/cut.bin", list(0, 7, 4, hut));
  Save("group_members/bad_shapes.bin", list(0, 3, 3, 2047));
  Save("group_members/high_shape.bin", list(0, 2, 2, 700));
  Save("group_members/not_a_group.bin", list(1, 2, 2, hut));
}

// Animation deltas: for each shape the target picks, a few triples (a change at byte 0, steps
// inside and past the block), a count past the buffer, and a shape change for the item's UID.
void AnimDeltas() {
  auto seed = [](int shape, int count, int uid, int newShape, std::vector<UByte> triples) {
    std::vector<UByte> bytes = {
        static_cast<UByte>(shape),        static_cast<UByte>(count & 0xff),
        static_cast<UByte>(count >> 8),   static_cast<UByte>(uid & 0xff),
        static_cast<UByte>(uid >> 8),     static_cast<UByte>(newShape & 0xff),
        static_cast<UByte>(newShape >> 8)};
    bytes.insert(bytes.end(), triples.begin(), triples.end());
    return bytes;
  };
  for (int shape = 0; shape < 6; ++shape) {
    const std::string name = "anim_delta/shape" + std::to_string(shape);
    Save(name + "_first.bin", seed(shape, 1, 0x200, 259, {0, 0, 0x20}));
    Save(name + "_steps.bin", seed(shape, 3, 0x200, 25, {1, 0, 7, 4, 0, 9, 200, 0, 1}));
    Save(name + "_past.bin", seed(shape, 1000, 0x201, 0, {0, 1, 5, 0xff, 0xff, 6}));
  }
}

// Stored landscape cells from the cell writer: flat, each altitude mode over random partitions,
// a field with a sea line and a raised surround, and a cell with an excluded field.
void LandscapeCells() {
  using landtile::AltMode;
  Save("landscape_cell/flat.bin", landtile::WriteFlatCell(3));
  const AltMode modes[] = {AltMode::None, AltMode::Byte, AltMode::Word};
  for (int m = 0; m < 3; ++m) {
    for (int steps : {8, 60, 200}) {
      const auto made = testsupport::WriteRandomPartition(static_cast<uint32_t>(m * 1000 + steps),
                                                          steps, modes[m]);
      if (!made.written.ok) Fail("landscape cell: " + made.written.error);
      Save("landscape_cell/mode" + std::to_string(m) + "_" + std::to_string(steps) + ".bin",
           made.written.bytes);
    }
  }
  landtile::CellDesc field;
  field.mode = AltMode::Word;
  field.points = {{0, 0, 100, 9},   {256, 0, 100, 9},  {256, 256, 100, 9}, {0, 256, 100, 9},
                  {64, 64, 200, 9}, {192, 64, 200, 9}, {192, 192, 200, 9}, {64, 192, 200, 9},
                  {128, 0, 100, 9}, {128, 64, 200, 9}};
  field.polygons = {
      {25, {0, 8, 9, 4, 7, 6, 2, 3}}, {12, {8, 1, 2, 6, 5, 9}}, {20, {4, 9, 5, 6, 7}}};
  field.lines = {{21, {4, 9, 5}}, {150, {7, 6}}};
  const auto lined = landtile::WriteCell(field);
  if (!lined.ok) Fail("landscape cell: " + lined.error);
  Save("landscape_cell/field_lines.bin", lined.bytes);
  field.lines.clear();
  field.polygons[2].surface = 0x80 | 2;
  const auto excluded = landtile::WriteCell(field);
  if (!excluded.ok) Fail("landscape cell: " + excluded.error);
  Save("landscape_cell/field_excluded.bin", excluded.bytes);
}

// Static objects in every section form, the geometry caches (first byte: 0 vertices, 1
// indices) and a chain file.
void StaticGeometry() {
  StaticObjectSource src;
  for (int i = 0; i < 5; ++i) {
    SourceVertex v;
    v.x = float(i);
    v.y = float(i % 2);
    v.ny = 1.0f;
    v.u = 0.5f;
    src.vertices.push_back(v);
  }
  for (int m = 0; m < 3; ++m) {
    StaticBlockSource b;
    b.texture = uint16_t(0x40 + m);
    b.uScale = 2.0f;
    b.goOn = m < 2 ? 1 : 0;
    b.triangles = {{uint16_t(m), uint16_t(m + 1), uint16_t(m + 2)}, {0, 4, uint16_t(m)}};
    src.blocks.push_back(b);
  }
  AnimBlockSource parent;
  parent.mesh = 0;
  parent.animId = 110;
  AnimKeySource k0, k1;
  k1.value = 1.0f;
  k1.rows[9] = 3.0f;
  parent.keys = {k0, k1};
  AnimBlockSource child;
  child.mesh = 1;
  child.animId = 111;
  child.parent = 0;
  child.keys = {k0, k1};
  src.anims = {parent, child};
  const char* forms[] = {"aa", "ab", "ba", "bb"};
  for (int version : {1, 2}) {
    for (int f = 0; f < 4; ++f) {
      const std::vector<uint8_t> bytes =
          WriteStaticObject(src, version, forms[f][0] == 'b', forms[f][1] == 'b');
      Save("static_object/v" + std::to_string(version) + forms[f] + ".bin",
           std::vector<UByte>(bytes.begin(), bytes.end()));
    }
  }
  std::vector<DrawVertex> vertices;
  for (const SourceVertex& v : src.vertices) {
    vertices.push_back({v.x * 100, v.y * 100, v.z, v.nx, v.ny, v.nz, 0xFFFFFFFF, v.u, v.v});
  }
  std::vector<UByte> vb = {0};
  for (uint8_t b : EncodeVBCache(vertices)) vb.push_back(b);
  Save("geometry_cache/vb_only.bvb", vb);
  MeshBlock* list = nullptr;
  for (int m = 0; m < 2; ++m) {
    MeshBlock* b = new MeshBlock;
    b->textureNumber = uint32_t(0x50 + m);
    b->triangleCount = 2;
    b->corner0 = {0, 1};
    b->corner1 = {1, 2};
    b->corner2 = {2, uint16_t(3 + m)};
    b->next = list;
    list = b;
  }
  std::vector<UByte> ib = {1};
  for (uint8_t b : EncodeIBCache(list)) ib.push_back(b);
  FreeMeshBlockList(list);
  Save("geometry_cache/ib_only.bib", ib);
  SaveText("chain_file/chains.txt",
           "Texture 5 LoD 0: 0, 1, 2\r\nTexture 5 LoD 3: 2, 0\r\nTexture 6 LoD 6: 1, 9\r\n");
}

// The radio tables: a 32-bit length, the script table, then the voice table.
std::vector<UByte> RadioInput(const std::vector<UByte>& scripts, const std::vector<UByte>& voices) {
  std::vector<UByte> out;
  const ULong n = static_cast<ULong>(scripts.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<UByte>(n >> (8 * i)));
  out.reserve(4 + scripts.size() + voices.size());
  for (UByte b : scripts) out.push_back(b);
  for (UByte b : voices) out.push_back(b);
  return out;
}

void RadioTables() {
  const std::vector<std::vector<UWord>> sampleScripts = mkdata::SampleRadioScripts();
  const std::vector<ULong> sampleVoices = mkdata::SampleRadioVoices();
  std::vector<std::vector<UWord>> few(sampleScripts.begin(), sampleScripts.begin() + 12);
  few.push_back({0x4500});
  few.push_back({0x0001, 0x4500, 0x0B05, 0x4D00, 0x4302, 0x5800, 0x6A00, 0x7000});
  std::vector<UWord> longList(60, 0x3001);
  few.push_back(longList);
  const std::vector<UByte> scripts = radio_scripts::WriteScriptTable(few);
  std::vector<ULong> voiceEntries(sampleVoices.begin(), sampleVoices.begin() + 12);
  voiceEntries.push_back(radio_scripts::VoiceEntry(1u << 8, 8));
  voiceEntries.push_back(radio_scripts::VoiceEntry(0x33, 31) | radio_scripts::kSideVoiceBit);
  const std::vector<UByte> voices = radio_scripts::WriteVoiceTable(voiceEntries);
  Save("radio_tables/small.bin", RadioInput(scripts, voices));
  Save("radio_tables/no_voices.bin", RadioInput(scripts, {}));
  Save("radio_tables/truncated_list.bin",
       RadioInput(Head(scripts, scripts.size() - 3), Head(voices, 10)));
  Save("radio_tables/sample.bin", RadioInput(radio_scripts::WriteScriptTable(sampleScripts),
                                             radio_scripts::WriteVoiceTable(sampleVoices)));
}

// Speech banks as mkdata writes them (its tones: the corpus does not depend on a speech
// synthesiser), cut ones and ones whose table points outside the samples.
void SpeechBanks() {
  std::vector<std::vector<UByte>> pieces = mkdata::SpeechGroupPieces(0x30, 4, false);
  pieces[1].resize(100);
  pieces[2].resize(300);
  const std::vector<UByte> bank = speech::WriteBank(pieces);
  Save("speech_bank/tones.bnk", bank);
  Save("speech_bank/pauses.bnk", speech::WriteBank(mkdata::SpeechGroupPieces(0, 6, false)));
  Save("speech_bank/cut_table.bnk", Head(bank, 20));
  Save("speech_bank/cut_samples.bnk", Head(bank, bank.size() / 2));
  std::vector<UByte> wild = bank;
  wild[4] = 0xF0;
  wild[7] = 0xFF;
  Save("speech_bank/wild_offset.bnk", wild);
  std::vector<UByte> count = bank;
  count[3] = 0x20;
  Save("speech_bank/huge_count.bnk", count);
}

// World damage stores: the damage of the fuzz target's world as a flight leaves it, the same
// repaired, one node cut short, and the group's key alone.
void WorldDamageStores() {
  unique_id::ResetForTests();
  ActivateUIDTable();
  const Engine3dHooks before = GetEngine3dHooks();
  wdfuzz::InstallShapes();
  {
    wdfuzz::World world;
    world.DamageSome();
    BlockList list;
    StoreWorldDamage(list);
    std::vector<UByte> bytes;
    list.Serialise(bytes);
    Save("world_damage/stored.bin", bytes);
    Save("world_damage/cut.bin", std::vector<UByte>(bytes.begin(), bytes.begin() + 20));
    list.DeleteKey(0);
    std::vector<UByte> group;
    list.Serialise(group);
    Save("world_damage/group_only.bin", group);
    WorldDamageStore store;
    StoreWorldDamage(store.list);
    store.Repair(1, 0);
    std::vector<UByte> repaired;
    store.list.Serialise(repaired);
    Save("world_damage/repaired.bin", repaired);
  }
  SetEngine3dHooks(before);
  unique_id::ResetForTests();
}

// Aircraft states written by the snapshot writer: a flag byte (bit 0 scanning, bit 1 with the
// model timer) before each.
void AircraftStates() {
  unique_id::ResetForTests();
  for (int flags = 0; flags < 4; ++flags) {
    for (bool dead : {false, true}) {
      asfuzz::World world;
      world.Fly(dead);
      std::vector<UByte> bytes = {static_cast<UByte>(flags)};
      const std::vector<UByte> state = world.State((flags & 2) != 0);
      bytes.insert(bytes.end(), state.begin(), state.end());
      Save("aircraft_state/" + std::string(dead ? "dead_" : "full_") + std::to_string(flags) +
               ".bin",
           bytes);
    }
  }
  unique_id::ResetForTests();
}

// Block transfers as the host sends them: each message as a 2-byte length and its bytes.
void StateTransfers() {
  namespace ct = chunk_transfer;
  auto save = [](const std::string& name, ct::BlockKind kind, SLong headerType, size_t size) {
    std::vector<UByte> block(size);
    for (size_t i = 0; i < size; ++i) block[i] = static_cast<UByte>(i * 13 + 5);
    std::vector<std::vector<UByte>> messages;
    messages.push_back(ct::EncodeHeader(headerType, ct::ChunkCount(size), size));
    for (size_t i = 0; i < ct::ChunkCount(size); ++i) {
      messages.push_back(ct::EncodeChunk(kind, i, block.data(), size, 1));
    }
    std::vector<UByte> bytes;
    for (const auto& m : messages) {
      bytes.push_back(static_cast<UByte>(m.size()));
      bytes.push_back(static_cast<UByte>(m.size() >> 8));
      bytes.insert(bytes.end(), m.begin(), m.end());
    }
    Save("state_transfer/" + name, bytes);
  };
  save("slot_table.bin", ct::BlockKind::SlotTable, ct::MSG_SLOTS_TO_ALL, ct::kSlotTableBytes);
  save("slot_table_group.bin", ct::BlockKind::SlotTable, ct::MSG_SLOTS_TO_GROUP,
       ct::kSlotTableBytes);
  save("campaign.bin", ct::BlockKind::Campaign, ct::MSG_CAMPAIGN_HEADER, ct::kCampaignBytes);
  save("state_file.bin", ct::BlockKind::StateFile, ct::MSG_STATE_HEADER, 1000);
  save("state_file_small.bin", ct::BlockKind::StateFile, ct::MSG_STATE_HEADER, 37);

  // A resynchronisation's data from the aircraft-state world (its two aircraft).
  unique_id::ResetForTests();
  {
    asfuzz::World world;
    world.Fly(false);
    MobileItem::ACList = &world.aircraft;
    world.aircraft.nextmobile = &world.other;
    std::vector<UByte> bytes;
    for (const auto& m : resync::HostMessages(false, 0)) {
      bytes.push_back(static_cast<UByte>(m.size()));
      bytes.push_back(static_cast<UByte>(m.size() >> 8));
      bytes.insert(bytes.end(), m.begin(), m.end());
    }
    Save("state_transfer/resync.bin", bytes);
    MobileItem::ACList = nullptr;
  }
  unique_id::ResetForTests();
}

// The start-up's messages and the AI position halves from our writers, each behind the byte that
// picks the reader (0 player state with its slot byte, 1 battlefield block, 2 halves).
void BattleStartMessages() {
  auto save = [](const std::string& name, std::vector<UByte> head, const std::vector<UByte>& m) {
    head.insert(head.end(), m.begin(), m.end());
    Save("battle_start/" + name + ".bin", head);
  };
  AirStruc ac;
  ac.World.X = -120000;
  ac.World.Y = 300000;
  ac.World.Z = 77;
  ac.vel_ = 44704;
  std::vector<UByte> state = battle_start::WritePlayerState(ac, true, false, false, 3600);
  save("player_state_plain", {0, 0}, state);
  // Two animation changes, at offsets 3 and 20.
  std::vector<UByte> changed = state;
  msg::PutLong(changed.data() + 41, 2);
  changed.insert(changed.end(), {3, 0, 0x11, 17, 0, 0x22});
  save("player_state_changes", {0, 1}, changed);
  save("player_state_dead", {0, 2}, battle_start::WritePlayerState(ac, false, true, true, 0));
  BattlefieldBlock block;
  block.sequence = 3;
  block.band = 0x1300;
  block.id = 0x1305;
  block.globals[1] = 5;
  block.globals[13] = -13;
  block.globals[206] = 0x7fffffff;
  save("block", {1}, battle_start::WriteBlock(block));
  save("block_no_item", {1}, battle_start::WriteBlock(BattlefieldBlock{0, 65280, 0, {}}));
  std::vector<UByte> halves = {2};
  AIPositionNode n;
  n.uid = 0x1303;
  n.X = -1;
  n.Y = 123456;
  n.Z = -654321;
  n.heading = 0x4000;
  n.pitch = -200;
  n.roll = 0x1234;
  n.speed = 30000;
  for (int order = 0; order < 2; ++order) {
    ACPACKET first;
    ACPACKET second;
    ai_positions::WriteFirstHalf(n, first);
    ai_positions::WriteSecondHalf(n, second);
    for (const ACPACKET* p : {order == 0 ? &first : &second, order == 0 ? &second : &first}) {
      UByte wire[ACPACKET_SIZE];
      WritePacket(*p, wire);
      halves.push_back(static_cast<UByte>(order + 1));
      halves.insert(halves.end(), wire, wire + ACPACKET_SIZE);
    }
  }
  save("halves", {}, halves);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  g_out = argv[1];
  std::error_code ec;
  std::string pattern = std::filesystem::temp_directory_path(ec).string();
  if (ec || pattern.empty()) pattern = "/tmp";
  pattern += "/zv_corpus_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string tmp = pattern;
  platform::os::SetInstallRoot(tmp + "/");
  Grids();
  CrashDumps();
  DirTables();
  Scrambled(tmp);
  Settings(tmp);
  TypeFiles(tmp);
  Battlefields();
  ReaderBattlefields();
  LoaderBattlefields();
  SampleBattles();
  QuickMissionFiles();
  PackageFiles();
  SquadDiaryFiles();
  CampaignSaveFiles(tmp);
  ModelFiles();
  DecisionPackets();
  AaUidLists();
  SessionMessages();
  BattleStartMessages();
  ImageFiles();
  ShapeFiles();
  WorldDamageStores();
  AircraftStates();
  StateTransfers();
  InstructionShapes();
  GroupMemberLists();
  AnimDeltas();
  LandscapeCells();
  StaticGeometry();
  RadioTables();
  SpeechBanks();
  std::filesystem::remove_all(tmp);
  if (_Error.WarningFlag() || _Error.FatalFlag()) {
    std::fprintf(stderr, "%s\n", _Error.CollectedText().c_str());
    return 1;
  }
  return g_failed ? 1 : 0;
}
