// The built-in curve data.

#include "flight/builtin_curves.h"

#include <iterator>

namespace {

// Lift coefficient over angle of attack (radians), mirrored about 2 pi.
constexpr CurvePoint WING_CL[] = {{0.2618f, 1.1883f},  {0.3491f, 1.4734f},  {0.3752f, 1.3261f},
                                  {0.48f, 1.15f},      {0.6109f, 0.725f},   {0.9599f, 0.625f},
                                  {1.5708f, 0.0f},     {2.618f, 0.5f},      {2.9234f, 0.9665f},
                                  {3.3598f, -0.9665f}, {3.6652f, -0.5f},    {4.7124f, 0.0f},
                                  {5.3233f, -0.625f},  {5.6723f, -0.725f},  {5.8032f, -1.15f},
                                  {5.9079f, -1.3261f}, {5.9341f, -1.4734f}, {6.0214f, -1.1883f}};

// The values fall ever more steeply, from 0 at 0 through -0.2 at 1.0 to -3.4 at 2.0. The first and
// last x are the range given in the Power0 row of TABLE, so moving an end point means changing
// that row too.
constexpr CurvePoint POWER0[] = {{0.0f, 0.0f},     {0.2f, -0.02f},   {0.4f, -0.041f},
                                 {0.6f, -0.0678f}, {0.8f, -0.1128f}, {1.0f, -0.2f},
                                 {1.2f, -0.3688f}, {1.4f, -0.6778f}, {1.6f, -1.2086f},
                                 {1.8f, -2.0696f}, {2.0f, -3.4f}};

// The spacing is uneven: steps of 0.1 from 1.0 to 1.6 follow the peak of 1.0712 at 1.2, while the
// flatter start has no point at 0.2.
constexpr CurvePoint POWER1[] = {{0.0f, 0.0f},    {0.4f, 0.439f},  {0.6f, 0.6522f}, {0.8f, 0.8472f},
                                 {1.0f, 1.0f},    {1.1f, 1.0489f}, {1.2f, 1.0712f}, {1.3f, 1.0587f},
                                 {1.4f, 1.0022f}, {1.5f, 0.8906f}, {1.6f, 0.7114f}, {1.8f, 0.0904f},
                                 {2.0f, -1.0f}};

// Tail drag over angle, symmetric about pi.
constexpr CurvePoint TAIL_CD[] = {
    {0.0f, 0.0f},      {0.0436f, 0.003f}, {0.0873f, 0.012f}, {0.1309f, 0.026f}, {0.1745f, 0.046f},
    {0.2182f, 0.072f}, {0.2618f, 0.104f}, {0.3491f, 0.342f}, {0.6981f, 0.643f}, {1.0472f, 0.866f},
    {1.5708f, 1.0f},   {2.0944f, 0.866f}, {3.1416f, 0.0f},   {4.1888f, 0.866f}, {4.7124f, 1.0f},
    {5.236f, 0.866f},  {5.5851f, 0.643f}, {5.9341f, 0.342f}, {6.0214f, 0.104f}, {6.065f, 0.072f},
    {6.1087f, 0.046f}, {6.1523f, 0.026f}, {6.1959f, 0.012f}, {6.2396f, 0.003f}};

// Taking the array by reference lets N be deduced, so a point added to a curve updates its count;
// a plain pointer would not compile here.
template <std::size_t N>
constexpr int Count(const CurvePoint (&)[N]) {
  return static_cast<int>(N);
}

// Row order is the creation order that the header promises. The angle curves wrap over 0 to
// 6.2832, one full turn, and the power curves are limited to 0 to 2.
constexpr BuiltInCurve TABLE[] = {
    {"COMM", "WingCl", Curve::WRAP, 0.0f, 6.2832f, Count(WING_CL), WING_CL},
    {"COMM", "Power0", Curve::LIMIT, 0.0f, 2.0f, Count(POWER0), POWER0},
    {"COMM", "Power1", Curve::LIMIT, 0.0f, 2.0f, Count(POWER1), POWER1},
    {"COMM", "TailCd", Curve::WRAP, 0.0f, 6.2832f, Count(TAIL_CD), TAIL_CD},
};

}  // namespace

// The span views an array with static storage, so callers may keep it for the life of the program.
std::span<const BuiltInCurve> BuiltInCurveTable() {
  return TABLE;
}
