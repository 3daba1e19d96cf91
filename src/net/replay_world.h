#pragma once
// The program's world as the replay records and restores it: the player's ghost and its frame
// packets, the instance's clock and pause, the random generator, the global variables, the
// campaign state (the campaign record, or in campaign modes the campaign save), the trail
// table and the landscape section.
//
// The item sections are the world's snapshot records (every aircraft, mobile and grouped item,
// with every flight model), then the AI global's sweep, the heights of the standing items, the
// player's own flight and the order of the sector lists that hold moving items. The block's
// known-aircraft table and animation lists are the AI's table and the items' animation changes.
// Not yet carried: the type counters, the live list, the transients and the world damage; a
// jump into a recording whose world has them (anti-aircraft guns, rounds in flight, damaged
// targets) may part from it until they are.

#include "net/replay.h"

class Inst3d;

// The aircraft states, mobile positions and group items of the world, as the snapshot records
// write and read them.
class WorldItemSections : public replay::ItemSections {
 public:
  void Write(replay::ByteOut& out) override;
  bool Read(replay::ByteIn& in, bool scanning) override;
};

class ProgramReplayWorld : public ReplayWorld {
 public:
  void SetInstance(Inst3d* instance) { instance_ = instance; }
  Inst3d* Instance() const { return instance_; }
  // Whether the frame read last was recorded while the program flew the player's aircraft.
  bool FlownByProgram() const { return flownByProgram_; }

  bool RecordingAllowed() override;
  bool Multiplayer() override;
  void CaptureHeader(replay::SessionHeader& header) override;
  bool ApplyHeader(const replay::SessionHeader& header) override;
  void CaptureBlock(replay::BlockData& block) override;
  void ApplyBlock(const replay::BlockData& block, bool scanning) override;
  void ApplySections(const std::vector<UByte>& section3d,
                     const std::vector<UByte>& sectionLand) override;
  void EncodeFrame(UByte (&frame)[replay::FRAME_BYTES], bool write) override;
  void DecodeFrame(const UByte (&frame)[replay::FRAME_BYTES]) override;
  void FlushEvents() override;
  UByte PlayerClassStep(UByte cls) override;
  replay::ItemSections& Items() override { return items_; }
  replay::TrailPoint GhostPosition() override;
  replay::TrailPoint GhostPositionBack(SLong k) override;
  void SnapshotPrefs() override;
  void RestorePrefs() override;
  void SetPaused(bool on) override;
  void RefreshView() override;
  void LeaveView() override;
  bool ViewTicked() override;
  void ShowText(SLong text) override;
  SLong GameMode() override;
  void SetGameMode(SLong mode) override;
  bool SaveGame(const std::string& path) override;
  bool LoadSavedGame(const std::string& path) override;

  // The game preferences a block carries, from the game settings.
  static replay::GamePrefs CurrentPrefs();
  static void SetPrefs(const replay::GamePrefs& prefs);

 private:
  Inst3d* instance_ = nullptr;
  bool flownByProgram_ = false;
  WorldItemSections items_;
  // The player-class step's timer (centiseconds since the class began) and its class.
  SLong classTimer_ = 0;
  UByte timedClass_ = 0;
  replay::GamePrefs savedPrefs_;
};

extern ProgramReplayWorld Program_Replay_World;
