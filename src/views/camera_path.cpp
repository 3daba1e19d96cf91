#include "views/camera_path.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/ui/message_box.h"

namespace camera_path {
namespace {

CameraPath g_path;
// The angle error is told once: playback evaluates every frame, and a path of angles too far
// apart to unwrap (a file may give 1e30 degrees) would otherwise put up a box each frame.
bool g_angleErrorTold = false;

// Whole turns an unwrapping step may still take after its first estimate (float rounding).
constexpr int kUnwrapFixSteps = 4;

// One line of at most kLineLimit characters, its line end dropped; the rest of a longer line
// is read and thrown away, so that it never parses as a line of its own. False at the end.
bool ReadLine(std::FILE* f, std::string& line) {
  line.clear();
  int c = 0;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (line.size() < CameraPath::kLineLimit) line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

// The spline index wrapped into [0, n) by whole laps; `laps` tells which way and how often.
int WrapIndex(int index, int n, int& laps) {
  laps = index >= 0 ? index / n : -((n - 1 - index) / n);
  return index - laps * n;
}

// Parameters this far out are no place on any path (and would overflow the index).
constexpr float kFarthestParameter = 1.0e6f;

using Channel = float CameraKey::*;
constexpr Channel kPositions[3] = {&CameraKey::x, &CameraKey::y, &CameraKey::z};
constexpr Channel kAngles[3] = {&CameraKey::heading, &CameraKey::pitch, &CameraKey::roll};

void Evaluate(const CameraPath& path, float u, CameraKey& out, bool open) {
  const int n = path.Count();
  if (n <= 0 || n > CameraPath::kMaxLoopingKeys || (open && n > CameraPath::kMaxOpenKeys)) return;
  float values[CameraPath::kWorkValues];
  const int count = open ? n + 2 : n;
  const float at = open ? u + 1.0f : u;
  const auto fill = [&](Channel channel) {
    if (open) {
      values[0] = (*path.keys.front()).*channel;
      for (int i = 0; i < n; ++i) values[i + 1] = (*path.keys[static_cast<size_t>(i)]).*channel;
      values[n + 1] = (*path.keys.back()).*channel;
    } else {
      for (int i = 0; i < n; ++i) values[i] = (*path.keys[static_cast<size_t>(i)]).*channel;
    }
  };
  for (Channel channel : kPositions) {
    fill(channel);
    out.*channel = SplineValue(values, count, at);
  }
  for (Channel channel : kAngles) {
    fill(channel);
    out.*channel = SplineAngle(values, count, at);
  }
}

}  // namespace

CameraPath& ThePath() {
  return g_path;
}

float CatmullRom(float p0, float p1, float p2, float p3, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  return 0.5f * (2.0f * p1 + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

float SplineValue(const float* values, int n, float u) {
  if (n <= 0 || !(std::fabs(u) < kFarthestParameter)) return 0.0f;
  const float fi = std::floor(u);
  const int i = static_cast<int>(fi);
  const float t = u - fi;
  float p[4];
  for (int k = 0; k < 4; ++k) {
    int laps = 0;
    p[k] = values[WrapIndex(i - 1 + k, n, laps)];
  }
  return CatmullRom(p[0], p[1], p[2], p[3], t);
}

float SplineAngle(float* values, int n, float u) {
  if (n <= 0 || !(std::fabs(u) < kFarthestParameter)) return 0.0f;
  UnwrapAngles(values, n);
  const float turns = std::floor((values[n - 1] - values[0]) / 360.0f + 0.5f);
  const float fi = std::floor(u);
  const int i = static_cast<int>(fi);
  const float t = u - fi;
  float p[4];
  for (int k = 0; k < 4; ++k) {
    int laps = 0;
    const int index = WrapIndex(i - 1 + k, n, laps);
    p[k] = values[index] + static_cast<float>(laps) * turns * 360.0f;
  }
  return CatmullRom(p[0], p[1], p[2], p[3], t);
}

void UnwrapAngles(float* values, int n) {
  bool broken = false;
  for (int i = 1; i < n; ++i) {
    const float step = values[i] - values[i - 1];
    // Whole turns at once (a file may hold any angle), then a few single turns for rounding.
    float shift = 0.0f;
    if (std::isfinite(step) && std::fabs(step) > 180.0f) {
      shift = -360.0f * std::floor((step + 180.0f) / 360.0f);
    }
    for (int k = 0; k < kUnwrapFixSteps; ++k) {
      const float d = step + shift;
      if (d > 180.0f) {
        shift -= 360.0f;
      } else if (d < -180.0f) {
        shift += 360.0f;
      } else {
        break;
      }
    }
    if (shift != 0.0f) {
      for (int j = i; j < n; ++j) values[j] += shift;
    }
    if (!(std::fabs(values[i] - values[i - 1]) <= 180.001f)) broken = true;
  }
  if (broken && !g_angleErrorTold) {
    g_angleErrorTold = true;
    platform::ui::ShowMessageBox("The camera path's angles could not be unwrapped.",
                                 "Error in angle");
  }
}

bool ParseKeyLine(const char* line, CameraKey& key) {
  CameraKey k;
  if (std::sscanf(line, "x=%f, y=%f, z=%f, heading=%f, pitch=%f, roll=%f", &k.x, &k.y, &k.z,
                  &k.heading, &k.pitch, &k.roll) != 6) {
    return false;
  }
  for (float v : {k.x, k.y, k.z, k.heading, k.pitch, k.roll}) {
    if (!std::isfinite(v)) return false;
  }
  key = k;
  return true;
}

PlayStep PlaybackKey(const CameraPath& path, double elapsedMs, CameraKey& out) {
  const int n = path.Count();
  // The path time divides: none (or a negative one) plays nothing.
  if (n < 2 || !(path.time > 0.0f) || !std::isfinite(path.time)) return PlayStep::kIdle;
  // More keys than the work arrays hold as the path loops now (a looping path of 1000 keys
  // whose loops flag was cleared): no spline to fly.
  if (n > path.Capacity()) return PlayStep::kIdle;
  const double p = elapsedMs / (static_cast<double>(path.time) * 1000.0);
  if (!(p <= 3.0)) return PlayStep::kOver;
  if (path.loops) {
    const double lap = p - std::floor(p);
    CameraPath::EvaluateLooping(path, static_cast<float>(lap * n), out);
  } else {
    // Waits at the first key for one path time, flies for one, waits at the last for one.
    const double along = p <= 1.0 ? 0.0 : (p <= 2.0 ? p - 1.0 : 1.0);
    CameraPath::EvaluateOpen(path, static_cast<float>(along * (n - 1)), out);
  }
  return PlayStep::kPlaying;
}

void ResetForTests() {
  g_path = CameraPath{};
  g_angleErrorTold = false;
}

}  // namespace camera_path

std::string CameraPath::Load(const std::string& fileName) {
  std::FILE* f = std::fopen(fileName.c_str(), "rb");
  if (f == nullptr) return {};
  std::string result;
  std::string line;
  if (!camera_path::ReadLine(f, line)) {
    result = kPrematureEnd;
  } else {
    float readTime = 0.0f;
    if (std::sscanf(line.c_str(), "time=%f", &readTime) != 1 || !std::isfinite(readTime)) {
      result = kBrokenTime;
    } else {
      time = readTime;
      char word[32] = {};
      if (!camera_path::ReadLine(f, line)) {
        result = kPrematureEnd;
      } else if (std::sscanf(line.c_str(), "loops=%31s", word) != 1) {
        result = kBrokenLoops;
      } else if (std::strcmp(word, "true") == 0) {
        loops = 1;
      } else if (std::strcmp(word, "false") == 0) {
        loops = 0;
      } else {
        result = kBrokenLoopsValue;
      }
      while (result.empty() && camera_path::ReadLine(f, line)) {
        CameraKey key;
        if (!camera_path::ParseKeyLine(line.c_str(), key)) continue;
        if (!Append(key)) result = kPathFull;
      }
    }
  }
  std::fclose(f);
  return result;
}

bool CameraPath::Save(const std::string& fileName) const {
  if (keys.empty()) return true;
  std::FILE* f = std::fopen(fileName.c_str(), "w");
  if (f == nullptr) {
    platform::ui::ShowMessageBox("could not save above mention cmaera path file!", fileName);
    return false;
  }
  std::fprintf(f, "time=%f\n", static_cast<double>(time));
  std::fprintf(f, "loops=%s\n", loops ? "true" : "false");
  for (const auto& k : keys) {
    std::fprintf(f, "x=%f, y=%f, z=%f, heading=%f, pitch=%f, roll=%f\n", static_cast<double>(k->x),
                 static_cast<double>(k->y), static_cast<double>(k->z),
                 static_cast<double>(k->heading), static_cast<double>(k->pitch),
                 static_cast<double>(k->roll));
  }
  return std::fclose(f) == 0;
}

bool CameraPath::Append(const CameraKey& key) {
  if (Count() >= Capacity()) {
    if (!fullTold) {
      fullTold = true;
      platform::ui::ShowMessageBox(kPathFull, "Camera path");
    }
    return false;
  }
  keys.push_back(std::make_unique<CameraKey>(key));
  return true;
}

void CameraPath::EvaluateOpen(const CameraPath& path, float u, CameraKey& out) {
  camera_path::Evaluate(path, u, out, true);
}

void CameraPath::EvaluateLooping(const CameraPath& path, float u, CameraKey& out) {
  camera_path::Evaluate(path, u, out, false);
}
