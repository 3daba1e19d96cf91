#pragma once
// The radio tests' world: the player's ghost and seen aircraft (side 1) leading his flight with a
// wingman and a second flight behind its own leader, another squadron's leader and wingman, an
// enemy (side 2) and a ground item; the radio's
// hooks installed as start-up installs them and the queue reset as a new 3D instance resets
// it.

#include <gtest/gtest.h>

#include <vector>

#include "core/math_lib.h"
#include "sound/radio_chatter.h"
#include "sound/radio_hooks.h"
#include "sound/sound_hooks_install.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/sound_hooks.h"

namespace radiotest {

// The next n draws of the shared generator, which is left as it was.
inline std::vector<UWord> NextDraws(int n) {
  UByte saved[MathLib::RND_STATE_BYTES];
  Math_Lib.StoreRndState(saved);
  const UWord count = Math_Lib.drawCount;
  std::vector<UWord> out;
  for (int i = 0; i < n; ++i) out.push_back(Rnd());
  Math_Lib.LoadRndState(saved);
  Math_Lib.drawCount = count;
  return out;
}

// A random number below n from a draw.
inline SLong Below(UWord draw, SLong n) {
  return (SLong{draw} * n) >> 16;
}

inline std::vector<RadioMessage>& Offers() {
  static std::vector<RadioMessage> offers;
  return offers;
}

class RadioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Offers().clear();
    _Radio.Construct();
    _Radio.queue.Construct();
    SoundHooks sound;
    sound_hooks::Install(sound);
    SetSoundHooks(sound);
    RadioHooks radio;
    radio.offerDecision = [](const RadioMessage& m) { Offers().push_back(m); };
    SetRadioHooks(radio);

    int uid = 0x1300;
    for (AirStruc* a : All()) {
      a->uniqueID.count = static_cast<UWord>(uid++);
      a->SetNationality(1);
    }
    enemy_.SetNationality(2);
    // The player leads his flight; the other squadron has its own leader.
    wing_.formation = 0x10;
    wing_.leader = &seen_;
    seen_.follower = &wing_;
    lead2_.formation = 1;
    lead2_.fly.leadflight = &seen_;
    seen_.fly.nextflight = &lead2_;
    otherWing_.formation = 0x10;
    otherWing_.leader = &other_;
    other_.follower = &otherWing_;
    other_.World = {1000000, 0, 0};
    ground_.uniqueID.count = 0x2000;
    Persons2::PlayerGhostAC = &ghost_;
    Persons2::PlayerSeenAC = &seen_;
    GetSoundHooks().radioQueueInit(&ghost_, &seen_);
  }
  void TearDown() override {
    for (AirStruc* a : All()) {
      a->ReleaseAnim();
    }
  }

  std::vector<AirStruc*> All() {
    return {&ghost_, &seen_, &wing_, &lead2_, &other_, &otherWing_, &enemy_};
  }
  RadioMessageQueue& Queue() { return _Radio.queue; }

  // A message of a kind word from the wingman to the player (it always passes the filter).
  RadioMessage ToPlayer(ULong kind, item* target = nullptr, ULong script = 0x100) {
    return RadioMessage(script, kind, &wing_, target, &seen_);
  }

  // The kind numbers (low bytes) of the pending ring from head to tail.
  std::vector<ULong> PendingKinds() const {
    std::vector<ULong> out;
    const RadioMessageQueue& q = _Radio.queue;
    SLong i = q.PendingHead();
    for (SLong k = 0; k < RadioMessageQueue::kPendingSize; ++k) {
      const RadioMessage m = q.PendingSlot(i);
      if (!m.Free()) out.push_back(m.kind & 0xff);
      i = (i + 1) % RadioMessageQueue::kPendingSize;
    }
    return out;
  }

  AirStruc ghost_, seen_, wing_, lead2_, other_, otherWing_, enemy_;
  item ground_;
};

}  // namespace radiotest
