#pragma once
// The aircraft record (size class 12). The world model, the movement code and the aircraft
// helpers name the members below; the AI and the flight model own the opaque state.

#include <array>

#include "world/item.h"

class Model;
class ModelControlLaws;
class ModelInstruments;
class SquadDiaryEntry;

struct AirStrucAi {
  SquadDiaryEntry* diaryptr = nullptr;
  item* unfriendly = nullptr;  // the item attacked or intercepted
  std::array<UByte, 16> state1{};
  item* homebase = nullptr;
  item* attacker = nullptr;
  UByte combatskill = 0;
  UByte ManStep = 0;  // bits 0-4 the manoeuvre step; simpleacm shares this byte and the next
  UByte state2 = 0;
  UByte manoeuvre = 0;  // bits 0-6 the manoeuvre code
  UByte state3 = 0;
  UByte morale = 0;
  std::array<UByte, 25> state4{};
  UWord crashheading = 0;
  std::array<UByte, 16> state5{};
  SLong crashspeed = 0;
  std::array<UByte, 16> state6{};
  SLong aistate = 1;  // 11 is tested by IsAIState11
  // Damage-behaviour flags, cleared together at construction.
  UByte islimpinghome = 0;
  UByte isindeeptrouble = 0;
  UByte gunnerisdead = 0;
  UByte enginefailing = 0;
  UByte enginefailuredone = 0;
  std::array<UByte, 3> flags1{};
  UByte bombingdone = 0;
  UByte spiralchosen = 0;
  std::array<UByte, 4> flags2{};
};

struct AirStrucStore {
  std::array<UByte, 8> state{};
  SLong weight = 0;
  SLong drag = 0;
};

struct AirStrucStores {
  std::array<UByte, 4> state1{};
  std::array<AirStrucStore, 3> store{};
  std::array<UByte, 2> state2{};
};

struct AirStrucWeap {
  static constexpr UByte kEjectedBit = 0x08;

  bool Ejected() const { return (flags & kEjectedBit) != 0; }
  void SetEjected(bool on) {
    flags = static_cast<UByte>(on ? (flags | kEjectedBit) : (flags & ~kEjectedBit));
  }

  UByte flags = 0;
  UByte state1 = 0;
  UByte attackweapon = 0;  // 0x20 bombs, 0x30 rockets, 0 guns
  UByte state2 = 0;
  SWord scaledrate = 0;
};

class AirStruc;

struct AirStrucFly {
  AirStruc* nextflight = nullptr;
  AirStruc* leadflight = nullptr;
  AirStruc* expandedsag = nullptr;
  SWord numinsag = 0;
  SWord enginespeed = 0;
  SWord thrustpercent = 0;
  UWord propsetting = 0;
  UWord cpitch = 0;  // above 0x8000: not set
  item* route = nullptr;
  std::array<UByte, 14> controlstate1{};
  SWord aileron = 0;
  SWord elevator = 0;
  SWord rudder = 0;
  std::array<UByte, 2> controlstate2{};
  Model* pModel = nullptr;
  ModelControlLaws* pControlLaws = nullptr;
  ModelInstruments* pInst = nullptr;
  std::array<UByte, 8> enginestate{};
  std::array<SLong, 4> fuel_content{};  // thousandths of the class type's weight unit
  std::array<UByte, 4> use_this_tank{};
  std::array<UByte, 6> state1{};
  float lastheight = 0.0f;  // -100000.0 until first set
};

class AirStruc : public AirItemBase {
 public:
  static constexpr float kUnsetHeight = -100000.0f;

  AirStruc();
  ~AirStruc();
  // Shallow, like item: the copy shares the flight model.
  AirStruc(const AirStruc&) = default;
  AirStruc& operator=(const AirStruc&) = default;

  bool IsAIState11() const { return ai.aistate == 11; }

  AirStrucAi ai;
  AirStrucStores stores;
  AirStrucWeap weap;
  AirStrucFly fly;
};
