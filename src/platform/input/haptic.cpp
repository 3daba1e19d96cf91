/*
 * Plays force feedback effects through a backend that is either an SDL haptic device or one a
 * factory supplies, such as the recording fake. Haptic::Open asks the installed factory, or
 * OpenSdl when there is none. Haptic keeps the parameters of its live effects, so that changing a
 * direction or gain can resend the whole set, and holds its mutex around the backend calls. On the
 * SDL side ToSdl turns the parameters into SDL's units. FakeHaptic writes into a HapticRecord
 * owned by the test, where an effect's id is its index in parallel vectors.
 */
#include "platform/input/haptic.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstddef>

#include "platform/input/input_devices.h"

namespace platform::input {
namespace {

HapticFactory g_hapticFactory = nullptr;

constexpr int32_t kFullTurn = 36000;

// Scales -10000..10000 to SDL's -32767..32767 and applies the gain, rounding toward zero: value
// 5000 at gain 5000 gives 8191. The product can reach about 3.3e12, hence 64 bits.
Sint16 SdlLevel(int32_t value, int32_t gain) {
  const int64_t v = static_cast<int64_t>(std::clamp(value, -10000, 10000)) * 32767 *
                    std::clamp(gain, 0, 10000) / (10000LL * 10000LL);
  return static_cast<Sint16>(v);
}

// Clamps before narrowing, as a bare cast would wrap 70000 ms round to 4464.
Uint16 SdlLength(int32_t ms) {
  return static_cast<Uint16>(std::clamp(ms, 0, 65535));
}

SDL_HapticEffect ToSdl(const EffectParams& p) {
  SDL_HapticEffect e;
  // SDL_HapticEffect is a union; zeroing it gives the fields not set below, such as delays and
  // triggers, a defined value.
  SDL_memset(&e, 0, sizeof e);
  SDL_HapticDirection dir;
  SDL_memset(&dir, 0, sizeof dir);
  dir.type = SDL_HAPTIC_POLAR;
  dir.dir[0] = SdlDirection(p.direction);
  const Uint32 length = p.duration < 0 ? SDL_HAPTIC_INFINITY : static_cast<Uint32>(p.duration);
  switch (p.type) {
    case EffectType::kConstant:
      e.type = SDL_HAPTIC_CONSTANT;
      e.constant.direction = dir;
      e.constant.length = length;
      e.constant.level = SdlLevel(p.magnitude, p.gain);
      e.constant.attack_length = SdlLength(p.attack);
      e.constant.fade_length = SdlLength(p.fade);
      break;
    case EffectType::kSine:
    case EffectType::kSquare:
      // SDL has no square wave; the triangle is the nearest it offers.
      e.type = p.type == EffectType::kSine ? SDL_HAPTIC_SINE : SDL_HAPTIC_TRIANGLE;
      e.periodic.direction = dir;
      e.periodic.length = length;
      e.periodic.period = SdlLength(p.period);
      e.periodic.magnitude = SdlLevel(p.magnitude, p.gain);
      e.periodic.attack_length = SdlLength(p.attack);
      e.periodic.fade_length = SdlLength(p.fade);
      break;
    case EffectType::kSpring:
    case EffectType::kDamper: {
      e.type = p.type == EffectType::kSpring ? SDL_HAPTIC_SPRING : SDL_HAPTIC_DAMPER;
      e.condition.direction = dir;
      e.condition.length = length;
      // Conditions take their strength from coefficient, not magnitude. All three axes and both
      // sides of the centre get the same value, with saturation at its maximum so that it does not
      // cap the force.
      const Sint16 c = SdlLevel(p.coefficient, p.gain);
      for (int i = 0; i < 3; ++i) {
        e.condition.right_coeff[i] = c;
        e.condition.left_coeff[i] = c;
        e.condition.right_sat[i] = 0xFFFF;
        e.condition.left_sat[i] = 0xFFFF;
      }
      break;
    }
  }
  return e;
}

// Owns the open device and one reference on SDL's haptic subsystem, which OpenSdl took; the device
// has to be closed before that reference is given back.
class SdlHaptic : public HapticBackend {
 public:
  explicit SdlHaptic(SDL_Haptic* haptic) : haptic_(haptic), features_(SDL_HapticQuery(haptic)) {}
  ~SdlHaptic() override {
    SDL_HapticClose(haptic_);
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  }
  SdlHaptic(const SdlHaptic&) = delete;
  SdlHaptic& operator=(const SdlHaptic&) = delete;

  int NewEffect(const EffectParams& params) override {
    SDL_HapticEffect e = ToSdl(params);
    // SDL's effect types double as capability bits, so the type can be tested against the queried
    // mask directly.
    if ((features_ & e.type) == 0) return -1;
    return SDL_HapticNewEffect(haptic_, &e);
  }
  bool UpdateEffect(int id, const EffectParams& params) override {
    SDL_HapticEffect e = ToSdl(params);
    // SDL cannot change an effect's type in place; Haptic alters only direction and gain, so the
    // type stays that of creation.
    return SDL_HapticUpdateEffect(haptic_, id, &e) == 0;
  }
  bool RunEffect(int id, bool looped) override {
    return SDL_HapticRunEffect(haptic_, id, looped ? SDL_HAPTIC_INFINITY : 1) == 0;
  }
  bool StopEffect(int id) override { return SDL_HapticStopEffect(haptic_, id) == 0; }
  void DestroyEffect(int id) override { SDL_HapticDestroyEffect(haptic_, id); }
  int EffectStatus(int id) override {
    if ((features_ & SDL_HAPTIC_STATUS) == 0) return -1;
    const int status = SDL_HapticGetEffectStatus(haptic_, id);
    return status < 0 ? -1 : status;
  }
  bool SetGain(int32_t gain) override {
    if ((features_ & SDL_HAPTIC_GAIN) == 0) return false;
    // SDL's gain runs from 0 to 100, so steps below a hundred units are lost: 7550 becomes 75.
    return SDL_HapticSetGain(haptic_, std::clamp(gain, 0, 10000) / 100) == 0;
  }
  bool SetAutocentre(bool on) override {
    if ((features_ & SDL_HAPTIC_AUTOCENTER) == 0) return false;
    return SDL_HapticSetAutocenter(haptic_, on ? 100 : 0) == 0;
  }
  bool StopAll() override { return SDL_HapticStopAll(haptic_) == 0; }

 private:
  SDL_Haptic* haptic_;
  unsigned int features_;
};

std::unique_ptr<HapticBackend> OpenSdl(const Device& controller) {
  auto* joystick = static_cast<SDL_Joystick*>(controller.NativeJoystick());
  if (controller.Kind() != DeviceKind::kController || joystick == nullptr) return nullptr;
  // SDL counts subsystem inits, so a successful one needs a matching quit: here when the open
  // fails, otherwise in ~SdlHaptic.
  if (SDL_InitSubSystem(SDL_INIT_HAPTIC) != 0) return nullptr;
  SDL_Haptic* haptic =
      SDL_JoystickIsHaptic(joystick) == 1 ? SDL_HapticOpenFromJoystick(joystick) : nullptr;
  if (haptic == nullptr) {
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    return nullptr;
  }
  return std::make_unique<SdlHaptic>(haptic);
}

}  // namespace

int32_t SdlDirection(int32_t direction) {
  // The remainder keeps the sign of direction, so a turn is added and the remainder taken again:
  // -9000 goes to 27000, 45000 to 9000.
  return ((direction % kFullTurn) + kFullTurn) % kFullTurn;
}

// Haptic ---------------------------------------------------------------------------------------

std::unique_ptr<Haptic> Haptic::Open(const Device& controller) {
  std::unique_ptr<HapticBackend> backend =
      g_hapticFactory != nullptr ? g_hapticFactory(controller) : OpenSdl(controller);
  if (backend == nullptr) return nullptr;
  return std::make_unique<Haptic>(std::move(backend));
}

Haptic::Haptic(std::unique_ptr<HapticBackend> backend) : backend_(std::move(backend)) {}

// The effects go while backend_ is still alive; members are destroyed only after this body.
Haptic::~Haptic() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const Effect& e : effects_) backend_->DestroyEffect(e.id);
  effects_.clear();
}

// The caller must hold mutex_, which Find cannot take itself because it is not recursive. The
// pointer is good only until effects_ next grows or shrinks.
Haptic::Effect* Haptic::Find(int id) {
  for (Effect& e : effects_) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

int Haptic::NewEffect(const EffectParams& params) {
  std::lock_guard<std::mutex> lock(mutex_);
  const int id = backend_->NewEffect(params);
  if (id < 0) return -1;
  effects_.push_back(Effect{id, params, false});
  return id;
}

bool Haptic::Run(int id, bool looped) {
  std::lock_guard<std::mutex> lock(mutex_);
  Effect* e = Find(id);
  // looping changes only when the device accepted the run, and a single run clears the mark of an
  // earlier looped one.
  if (e == nullptr || !backend_->RunEffect(id, looped)) return false;
  e->looping = looped;
  return true;
}

bool Haptic::Stop(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Effect* e = Find(id);
  if (e == nullptr) return false;
  e->looping = false;
  return backend_->StopEffect(id);
}

bool Haptic::SetDirection(int id, int32_t direction) {
  std::lock_guard<std::mutex> lock(mutex_);
  Effect* e = Find(id);
  if (e == nullptr) return false;
  // The raw direction is stored and left to the backend to normalise. It stays stored if the
  // update fails, so the next update carries it too.
  e->params.direction = direction;
  return backend_->UpdateEffect(id, e->params);
}

bool Haptic::SetEffectGain(int id, int32_t gain) {
  std::lock_guard<std::mutex> lock(mutex_);
  Effect* e = Find(id);
  if (e == nullptr) return false;
  e->params.gain = std::clamp(gain, 0, 10000);
  return backend_->UpdateEffect(id, e->params);
}

void Haptic::Destroy(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < effects_.size(); ++i) {
    if (effects_[i].id != id) continue;
    backend_->DestroyEffect(id);
    effects_.erase(effects_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

bool Haptic::Playing(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  Effect* e = Find(id);
  if (e == nullptr) return false;
  const int status = backend_->EffectStatus(id);
  return status < 0 ? e->looping : status == 1;
}

bool Haptic::SetGain(int32_t gain) {
  std::lock_guard<std::mutex> lock(mutex_);
  return backend_->SetGain(std::clamp(gain, 0, 10000));
}

bool Haptic::SetAutocentre(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  return backend_->SetAutocentre(on);
}

bool Haptic::StopAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (Effect& e : effects_) e.looping = false;
  return backend_->StopAll();
}

bool HasHaptic(const Device& controller) {
  if (controller.Kind() != DeviceKind::kController) return false;
  if (g_hapticFactory != nullptr) return true;
  auto* joystick = static_cast<SDL_Joystick*>(controller.NativeJoystick());
  return joystick != nullptr && SDL_JoystickIsHaptic(joystick) == 1;
}

// Affects later Open calls; a Haptic already open keeps its backend.
void SetHapticFactory(HapticFactory factory) {
  g_hapticFactory = factory;
}

// The recording fake --------------------------------------------------------------------------

int HapticRecord::Count(Call::Kind kind) const {
  return static_cast<int>(
      std::count_if(calls.begin(), calls.end(), [kind](const Call& c) { return c.kind == kind; }));
}

// Ids are not reused: this class only appends to the vectors, and a destroyed entry stays behind
// with its mark.
bool FakeHaptic::Valid(int id) const {
  return id >= 0 && static_cast<size_t>(id) < record_->effects.size() &&
         !record_->destroyed[static_cast<size_t>(id)];
}

int FakeHaptic::NewEffect(const EffectParams& params) {
  if (record_->refuseEffects) return -1;
  // The four vectors grow together so that one id indexes them all. A refused creation returns
  // above and leaves no call in the record.
  const int id = static_cast<int>(record_->effects.size());
  record_->effects.push_back(params);
  record_->sdlDirection.push_back(SdlDirection(params.direction));
  record_->playing.push_back(false);
  record_->destroyed.push_back(false);
  record_->calls.push_back({HapticRecord::Call::kNew, id, 0});
  return id;
}

bool FakeHaptic::UpdateEffect(int id, const EffectParams& params) {
  if (!Valid(id)) return false;
  const auto i = static_cast<size_t>(id);
  record_->effects[i] = params;
  record_->sdlDirection[i] = SdlDirection(params.direction);
  record_->calls.push_back({HapticRecord::Call::kUpdate, id, 0});
  return true;
}

bool FakeHaptic::RunEffect(int id, bool looped) {
  if (!Valid(id)) return false;
  // Nothing here counts time, so a single run also stays playing until StopEffect, StopAll or
  // DestroyEffect.
  record_->playing[static_cast<size_t>(id)] = true;
  record_->calls.push_back({HapticRecord::Call::kRun, id, looped ? 1 : 0});
  return true;
}

bool FakeHaptic::StopEffect(int id) {
  if (!Valid(id)) return false;
  record_->playing[static_cast<size_t>(id)] = false;
  record_->calls.push_back({HapticRecord::Call::kStop, id, 0});
  return true;
}

void FakeHaptic::DestroyEffect(int id) {
  if (!Valid(id)) return;
  record_->playing[static_cast<size_t>(id)] = false;
  record_->destroyed[static_cast<size_t>(id)] = true;
  record_->calls.push_back({HapticRecord::Call::kDestroy, id, 0});
}

int FakeHaptic::EffectStatus(int id) {
  return Valid(id) && record_->playing[static_cast<size_t>(id)] ? 1 : 0;
}

bool FakeHaptic::SetGain(int32_t gain) {
  record_->gain = gain;
  // An id of -1 marks a call to the device as a whole.
  record_->calls.push_back({HapticRecord::Call::kGain, -1, gain});
  return true;
}

bool FakeHaptic::SetAutocentre(bool on) {
  record_->autocentre = on ? 1 : 0;
  record_->calls.push_back({HapticRecord::Call::kAutocentre, -1, on ? 1 : 0});
  return true;
}

bool FakeHaptic::StopAll() {
  for (size_t i = 0; i < record_->playing.size(); ++i) record_->playing[i] = false;
  record_->calls.push_back({HapticRecord::Call::kStopAll, -1, 0});
  return true;
}

namespace haptic {
void ResetForTests() {
  g_hapticFactory = nullptr;
}
}  // namespace haptic

}  // namespace platform::input
