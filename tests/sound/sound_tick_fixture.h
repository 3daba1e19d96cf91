#pragma once
// A 3D sound session on the recording fake with the player's aircraft of a small class type, as
// the move cycle ticks it.

#include <gtest/gtest.h>

#include "sound/engine_sound.h"
#include "sound/sound_engine.h"
#include "sound/sound_queue.h"
#include "sound_fixture.h"
#include "world/aircraft_anim.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"

namespace soundtest {

class SoundTick : public SoundTree {
 protected:
  void SetUp() override {
    SoundTree::SetUp();
    type_.SetDefaults();
    type_.PFields().MaxRPM = 3000;
    type_.PFields().MinRPM = 1000;
    type_.WFields().Maxvel = 1000000;
    type_.PFields().EngineSnd = 0x7302;
    type_.PFields().EngineSubSnd = 0x7304;
    type_.PFields().EngineStartSnd = 0x7306;
    aircraft_.classtype = &type_;
    aircraft_.Anim = AnimDataPtr::Allocate(aircraft_anim::AIRCRAFT_ANIM_SIZE);
    view_.frameTime = 4;
  }
  void TearDown() override {
    aircraft_.classtype = nullptr;
    SoundTree::TearDown();
  }

  // The tree with tones for the ids, the device selected and a 3D session open.
  void Open(ULong bits, std::initializer_list<SLong> tones = {}) {
    for (SLong id : tones) AddTone(id);
    WriteTree();
    _Sound.SelectMidiDevice(nullptr);
    SetBits(bits);
    _Sound.Init3D();
    _Sound.SetVolumes(true);
    _Sound.SetControlled(&aircraft_);
  }

  void Tick() { sound::ProcessSoundQueue(&view_); }

  // Channels whose buffer holds the bytes of the sample's file and that play.
  int PlayingChannelOf(SLong id) {
    for (int r = 0; r < _Sound.ChannelCount(); ++r) {
      const ChannelRecord& record = _Sound.Record(r);
      if (record.sample != nullptr && record.sample->slot == id - SAMPLE_BASE - 1 &&
          Fake().channels[static_cast<size_t>(record.channel)].playing) {
        return record.channel;
      }
    }
    return -1;
  }

  SimplePlaneInit type_{0};
  AirStruc aircraft_;
  sound::SoundView view_;
};

}  // namespace soundtest
