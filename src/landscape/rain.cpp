/*
 * Turns a rain strength and the followed aircraft's motion into line streaks around the eye and
 * draws them. Frame is the entry point: on a tick it shapes the streaks from the airflow, scatters
 * a new set into streaks_ and draws it, and between ticks it draws the stored set again. The same
 * call keeps soundFlag_, which decides whether the rain sample is stopped.
 */
#include "landscape/rain.h"

#include <algorithm>
#include <cmath>

#include "landscape/cloud_noise.h"
#include "render/render_geometry.h"
#include "render/renderer.h"
#include "world/sound_hooks.h"

namespace weather {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kMaxMph = 55.0f;
constexpr float kMetresPerSecondPerMph = 0.44704f;

}  // namespace

int RainStreakCount(float rainStrength) {
  // The negated test sends NaN to zero along with negative strengths.
  if (!(rainStrength > 0.0f)) return 0;
  // Strength is capped at 64, so there are at most 64 * 512 = 32768 streaks.
  const float limit = std::min(rainStrength, 64.0f) * kRainStreaksPerStrength;
  return static_cast<int>(std::ceil(limit));
}

RainShape RainStreakShape(const RainFollow& follow) {
  RainShape s;
  if (follow.aircraft) {
    s.heading = static_cast<float>(follow.heading) * 2.0f * kPi / 65536.0f;
    s.mph = std::clamp(follow.speed / kMetresPerSecondPerMph, 0.0f, kMaxMph);
    // The signed cast makes 65000 a small negative angle (-536 units) instead of nearly a full
    // turn, which the blend below would scale wrongly.
    const float pitch =
        static_cast<float>(static_cast<SWord>(follow.pitch)) * 2.0f * kPi / 65536.0f;
    // Blends from vertical at rest to the aircraft's own pitch at 55 mph: level flight at 27.5 mph
    // gives pi/4.
    s.pitch = pitch * s.mph / kMaxMph + (kMaxMph - s.mph) / kMaxMph * kPi / 2.0f;
  } else {
    s.heading = 0.0f;
    s.mph = 0.0f;
    s.pitch = kPi / 2.0f;
  }
  // Speed lengthens streaks only above 20 mph, up to 550 at the cap.
  s.length = std::max(200.0f, 10.0f * s.mph);
  return s;
}

bool RainExcluded(float x, float y, float z) {
  return x > -600.0f && x < 600.0f && y > -400.0f && y < 400.0f && z > -600.0f && z < 600.0f;
}

void RainLayer::Scatter(float rainStrength, float boxHalfSize, const RainShape& shape) {
  streaks_.clear();
  const int n = RainStreakCount(rainStrength);
  for (int i = 0; i < n; ++i) {
    const float x = WeatherRandom() * boxHalfSize;
    const float y = WeatherRandom() * boxHalfSize;
    const float z = WeatherRandom() * boxHalfSize;
    // A rejected position is not drawn again, so fewer than n streaks may result.
    if (RainExcluded(x, y, z)) continue;
    gfx::D3DVECTOR end{0.0f, 0.0f, shape.length};
    RotateVector(&end, 0.0f, -shape.pitch, shape.heading);
    RainStreak s;
    s.sx = x;
    s.sy = y;
    s.sz = z;
    s.ex = x + end.x;
    s.ey = y + end.y;
    s.ez = z + end.z;
    s.width = WeatherRandom() * 100.0f + 100.0f;
    streaks_.push_back(s);
  }
}

void RainLayer::Draw(Renderer* r) {
  // Counted before the null check, so the count holds without a renderer.
  drawn_ = static_cast<int>(streaks_.size());
  if (r == nullptr) return;
  r->SetVertexFlags(0x940);
  r->SetStageTexture(texture_, 0);
  for (const RainStreak& s : streaks_) {
    RenderVertex a;
    a.Clear();
    a.x = s.sx;
    a.y = s.sy;
    a.z = s.sz;
    a.r = a.g = a.b = a.a = 1.0f;
    RenderVertex b = a;
    b.x = s.ex;
    b.y = s.ey;
    b.z = s.ez;
    r->DrawTrailStrip(a, b, s.width, 0.0f, 1.0f / 1024.0f, 1023.0f / 1024.0f, 1.0f / 1024.0f,
                      1023.0f / 1024.0f);
  }
}

bool RainLayer::Frame(const RainFrameInputs& in, const RainFollow& follow, Renderer* r) {
  drawn_ = 0;
  const bool raining = !in.mapShown && in.belowFactor != 0.0f && in.rainStrength > 0.0f;
  if (!in.tickThisFrame) {
    soundFlag_ = 0;
    // Between ticks the last streaks are drawn again.
    if (raining && in.rainSwitch) Draw(r);
    return false;
  }
  if (in.mapShown) return false;
  const SoundHooks& sound = GetSoundHooks();
  if (raining) {
    if (in.rainSwitch) {
      Scatter(in.rainStrength, in.rainBoxHalfSize, RainStreakShape(follow));
      Draw(r);
    } else {
      // Emptied so that switching rain back on between ticks cannot show old streaks.
      streaks_.clear();
    }
    if (soundFlag_ == 0 && !sound.samplePlaying(kRainSample)) soundFlag_ = 1;
  }
  if (in.belowFactor == 0.0f && in.aboveFactor != 0.0f && soundFlag_ != 0) {
    if (sound.samplePlaying(kRainSample)) {
      sound.stopSampleEverywhere(kRainSample);
      soundFlag_ = 0;
    }
  }
  return true;
}

// The texture handle is kept.
void RainLayer::Release() {
  streaks_.clear();
  soundFlag_ = 0;
  drawn_ = 0;
}

}  // namespace weather
