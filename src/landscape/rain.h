#pragma once
// Rain: thin streaks scattered at random in a cube around the eye while the camera is under
// the cumulus layer, leaning with the airflow of the followed aircraft. New positions come on
// frames with a simulation tick; frames between ticks draw the same streaks again, so rain
// does not flicker when the frame rate is above the tick rate.
//
// Draw thread only.

#include <vector>

#include "core/types.h"
#include "render/render_vertex.h"

class Renderer;

namespace weather {

inline constexpr SLong kRainSample = 29583;
inline constexpr float kRainStreaksPerStrength = 512.0f;

// What the frame knows when the rain runs.
struct RainFrameInputs {
  bool tickThisFrame = true;
  bool mapShown = false;  // the in-flight map or the overlay's map zoom
  float rainStrength = 0.0f;
  float rainBoxHalfSize = 2000.0f;
  bool rainSwitch = true;
  float belowFactor = 0.0f;  // the cloud factors at the camera
  float aboveFactor = 1.0f;
};

// The airflow the streaks follow.
struct RainFollow {
  bool aircraft = false;  // a flying aircraft is followed (else rain falls straight)
  UWord heading = 0;      // 65536 a turn
  UWord pitch = 0;
  float speed = 0.0f;  // metres per second
};

struct RainShape {
  float heading = 0.0f;  // radians
  float pitch = 0.0f;
  float mph = 0.0f;
  float length = 200.0f;
};

struct RainStreak {
  float sx = 0, sy = 0, sz = 0;  // start, relative to the eye
  float ex = 0, ey = 0, ez = 0;  // end
  float width = 0;
};

int RainStreakCount(float rainStrength);
RainShape RainStreakShape(const RainFollow& follow);
// True inside the box around the eye that is left clear.
bool RainExcluded(float x, float y, float z);

class RainLayer {
 public:
  // The frame's rain: returns true when the landscape's lighting blend should follow the clock
  // this frame (the map is not shown and the frame had a tick).
  bool Frame(const RainFrameInputs& in, const RainFollow& follow, Renderer* r);
  // New streak positions (WeatherRandom) for a strength and shape.
  void Scatter(float rainStrength, float boxHalfSize, const RainShape& shape);
  const std::vector<RainStreak>& Streaks() const { return streaks_; }
  // The streaks drawn by the last Frame.
  int DrawnLastFrame() const { return drawn_; }
  SLong SoundFlag() const { return soundFlag_; }
  void Release();
  void SetTexture(int handle) { texture_ = handle; }

 private:
  void Draw(Renderer* r);

  std::vector<RainStreak> streaks_;
  SLong soundFlag_ = 0;
  int drawn_ = 0;
  int texture_ = 0;
};

}  // namespace weather
