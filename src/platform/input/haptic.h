#pragma once
// Force feedback on a game controller over SDL2's haptic API, shaped as the game drives it:
// effects created from parameters, run once or looped, stopped, turned and re-scaled; the
// device's overall gain, its autocentre spring and a stop-all. Every call goes through one
// mutex: the flight model and the sounds play effects from the timer thread while the draw
// thread loads, turns and stops them.
//
//   auto haptic = platform::input::Haptic::Open(*controller);   // null: no force feedback
//   int id = haptic->NewEffect(params);
//   haptic->Run(id, true);
//
// Directions are hundredths of a degree as the game keeps them (any sign, any size); SDL gets
// them brought into 0-35999. Virtual joysticks have no haptic: tests install a factory that
// opens a recording fake (FakeHaptic) for them.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::input {

class Device;

enum class EffectType : uint8_t { kConstant, kSine, kSquare, kSpring, kDamper };

struct EffectParams {
  EffectType type = EffectType::kConstant;
  int32_t magnitude = 0;    // -10000..10000
  int32_t period = 100;     // ms, periodic effects
  int32_t duration = -1;    // ms; -1 runs until stopped
  int32_t attack = 0;       // ms
  int32_t fade = 0;         // ms
  int32_t coefficient = 0;  // -10000..10000, conditions (spring, damper)
  int32_t direction = 0;    // hundredths of a degree
  int32_t gain = 10000;     // 0..10000, scales the magnitude or coefficient
};

// Hundredths of a degree brought into 0..35999.
int32_t SdlDirection(int32_t direction);

// What a haptic device does; the SDL device and the fake implement it. Calls arrive under the
// Haptic's mutex.
class HapticBackend {
 public:
  virtual ~HapticBackend() = default;
  // The new effect's id, or -1.
  virtual int NewEffect(const EffectParams& params) = 0;
  virtual bool UpdateEffect(int id, const EffectParams& params) = 0;
  virtual bool RunEffect(int id, bool looped) = 0;
  virtual bool StopEffect(int id) = 0;
  virtual void DestroyEffect(int id) = 0;
  // 1 playing, 0 not, -1 when the device cannot tell.
  virtual int EffectStatus(int id) = 0;
  virtual bool SetGain(int32_t gain) = 0;
  virtual bool SetAutocentre(bool on) = 0;
  virtual bool StopAll() = 0;
};

class Haptic {
 public:
  // The controller's haptic device: the installed factory's, else SDL's; null when it has none.
  static std::unique_ptr<Haptic> Open(const Device& controller);
  explicit Haptic(std::unique_ptr<HapticBackend> backend);
  ~Haptic();
  Haptic(const Haptic&) = delete;
  Haptic& operator=(const Haptic&) = delete;

  int NewEffect(const EffectParams& params);
  bool Run(int id, bool looped);
  bool Stop(int id);
  // Changes only the direction, or only the gain (clamped to 0..10000), of an effect.
  bool SetDirection(int id, int32_t direction);
  bool SetEffectGain(int id, int32_t gain);
  void Destroy(int id);
  // Whether the effect is playing: the device's word, or, when it cannot tell, whether it was
  // run looped and not stopped since.
  bool Playing(int id);
  bool SetGain(int32_t gain);
  bool SetAutocentre(bool on);
  bool StopAll();

 private:
  struct Effect {
    int id = -1;
    EffectParams params;
    bool looping = false;
  };
  Effect* Find(int id);

  std::mutex mutex_;
  std::unique_ptr<HapticBackend> backend_;
  std::vector<Effect> effects_;
};

// Whether Open would give a device for the controller.
bool HasHaptic(const Device& controller);

// Tests: a factory that opens a backend for any controller (null to remove it).
using HapticFactory = std::unique_ptr<HapticBackend> (*)(const Device& controller);
void SetHapticFactory(HapticFactory factory);

// A recording backend: every call in order, the effects' last parameters, the device's gain
// and autocentre. The record lives outside the backend so that a test reads it after the
// device is closed.
struct HapticRecord {
  struct Call {
    enum Kind : uint8_t { kNew, kUpdate, kRun, kStop, kDestroy, kGain, kAutocentre, kStopAll };
    Kind kind = kNew;
    int id = -1;
    int32_t value = 0;  // run: 1 looped, 0 once; gain; autocentre 1 or 0
  };
  std::vector<Call> calls;
  std::vector<EffectParams> effects;  // by id; the SDL direction is in sdlDirection
  std::vector<int32_t> sdlDirection;
  std::vector<bool> playing;
  std::vector<bool> destroyed;
  int32_t gain = -1;
  int autocentre = -1;  // -1 never set
  // The fake refuses to create effects while this is set.
  bool refuseEffects = false;
  int Count(Call::Kind kind) const;
};

class FakeHaptic : public HapticBackend {
 public:
  explicit FakeHaptic(HapticRecord* record) : record_(record) {}
  int NewEffect(const EffectParams& params) override;
  bool UpdateEffect(int id, const EffectParams& params) override;
  bool RunEffect(int id, bool looped) override;
  bool StopEffect(int id) override;
  void DestroyEffect(int id) override;
  int EffectStatus(int id) override;
  bool SetGain(int32_t gain) override;
  bool SetAutocentre(bool on) override;
  bool StopAll() override;

 private:
  bool Valid(int id) const;
  HapticRecord* record_;
};

namespace haptic {
// No factory (tests).
void ResetForTests();
}  // namespace haptic

}  // namespace platform::input
