// The named curve sets of the five full built-in models: the wing's lift, drag and pitching
// moment over angle of attack, the tailplane's and fin's lift, the Mach factors of the Spitfire
// and Hurricane, and the engines' power over altitude. The curves of one kind share their
// abscissae and most of their values; each group gives its own few values (a to d).

#include <array>

#include "flight/builtin_curves.h"
#include "flight/builtin_models/builtin_models.h"
#include "flight/curve.h"

namespace builtin_models {

namespace {

constexpr float WRAP_MIN = 0.0f;
constexpr float WRAP_MAX = 6.2832f;
constexpr float ALT_MIN = 0.0f;
constexpr float ALT_MAX = 20000.0f;

// Wing lift over angle of attack (radians), mirrored about 2 pi to (2 pi - x, -y).
constexpr std::array<CurvePoint, 18> WingCl(float a, float b, float c, float d) {
  return {{{0.1745f, a},
           {0.2182f, b},
           {0.2618f, c},
           {0.3054f, d},
           {0.4363f, 0.7f},
           {0.6109f, 0.7f},
           {0.9599f, 0.6f},
           {1.5708f, 0.0f},
           {2.8798f, a},
           {3.4034f, -a},
           {4.7124f, 0.0f},
           {5.3233f, -0.6f},
           {5.6723f, -0.7f},
           {5.8469f, -0.7f},
           {5.9778f, -d},
           {6.0214f, -c},
           {6.065f, -b},
           {6.1087f, -a}}};
}

// Wing drag over angle of attack, symmetric about pi.
constexpr std::array<CurvePoint, 19> WingCd(float a, float b, float c) {
  return {{{0.1745f, a},
           {0.2182f, b},
           {0.2618f, c},
           {0.3054f, 0.3007f},
           {0.6981f, 0.6428f},
           {1.0472f, 0.866f},
           {1.5708f, 1.0f},
           {2.0944f, 0.866f},
           {2.9671f, 0.1736f},
           {3.1416f, 0.1f},
           {3.3161f, 0.1736f},
           {4.1888f, 0.866f},
           {4.7124f, 1.0f},
           {5.236f, 0.866f},
           {5.5851f, 0.6428f},
           {5.9778f, 0.3007f},
           {6.0214f, c},
           {6.065f, b},
           {6.1087f, a}}};
}

// Wing pitching moment over angle of attack, the same in every group.
constexpr CurvePoint WING_CM[] = {{0.1745f, 0.0f},  {0.2182f, -0.01f}, {0.3054f, -0.09f},
                                  {0.3491f, -0.1f}, {2.7925f, -0.1f},  {2.9671f, 0.0f},
                                  {3.3161f, 0.0f},  {3.4907f, 0.1f},   {5.9341f, 0.1f},
                                  {5.9778f, 0.09f}, {6.065f, 0.01f},   {6.1087f, 0.0f}};

// Tailplane and fin lift over angle, mirrored about 2 pi to (2 pi - x, -y).
constexpr std::array<CurvePoint, 14> TailCl(float a, float b, float c) {
  return {{{0.1745f, a},
           {0.2618f, b},
           {0.3491f, c},
           {0.6109f, 0.7f},
           {0.9599f, 0.6f},
           {1.5708f, 0.0f},
           {2.8798f, a},
           {3.4034f, -a},
           {4.7124f, 0.0f},
           {5.3233f, -0.6f},
           {5.6723f, -0.7f},
           {5.9341f, -c},
           {6.0214f, -b},
           {6.1087f, -a}}};
}

// The Mach factors (x the Mach number) of the zero-lift drag and of the induced-drag factor.
// They are wrap curves over 0 to 2 pi like the angle curves; no aircraft here reaches Mach 2,
// their last point.
constexpr CurvePoint MACH_CD0[] = {{0.0f, 1.0f},   {0.75f, 1.0f}, {0.8f, 1.06f}, {1.0f, 2.0f},
                                   {1.05f, 2.18f}, {1.1f, 2.25f}, {1.4f, 1.68f}, {1.6f, 1.46f},
                                   {1.8f, 1.31f},  {2.0f, 1.25f}};
constexpr CurvePoint MACH_K[] = {{0.0f, 1.0f},   {0.8f, 1.0f},   {0.9f, 1.04f},
                                 {1.0f, 1.12f},  {1.25f, 1.56f}, {1.5f, 1.96f},
                                 {1.65f, 2.13f}, {1.8f, 2.24f},  {2.0f, 2.32f}};

// Engine power factor over altitude in metres.
constexpr CurvePoint SPITFIRE_ALT[] = {{0.0f, 0.9f},      {2000.0f, 0.96f},  {4000.0f, 0.99f},
                                       {5000.0f, 1.0f},   {6000.0f, 0.97f},  {8000.0f, 0.73f},
                                       {10000.0f, 0.41f}, {12000.0f, 0.09f}, {20000.0f, 0.0f}};
constexpr CurvePoint BF109_ALT[] = {{0.0f, 0.93f},   {3500.0f, 1.0f},  {4500.0f, 1.0f},
                                    {7000.0f, 0.7f}, {9500.0f, 0.47f}, {12000.0f, 0.27f},
                                    {20000.0f, 0.0f}};
constexpr CurvePoint JU87_ALT[] = {{0.0f, 0.95f},    {1500.0f, 1.0f},  {2500.0f, 0.88f},
                                   {4000.0f, 0.93f}, {11200.0f, 0.0f}, {20000.0f, 0.0f}};

constexpr auto SPITFIRE_CL = WingCl(0.7165f, 0.8732f, 0.985f, 0.8f);
constexpr auto HURRICANE_CL = WingCl(0.7309f, 0.8811f, 0.966f, 0.8f);
constexpr auto BF109_CL = WingCl(0.7395f, 0.8971f, 1.0f, 0.9f);
constexpr auto BF110_CL = WingCl(0.766f, 0.9203f, 1.0f, 0.8f);
constexpr auto JU87_CL = WingCl(0.7297f, 0.8885f, 1.0f, 0.8f);

constexpr auto SPITFIRE_CD = WingCd(0.0534f, 0.0712f, 0.093f);
constexpr auto HURRICANE_CD = WingCd(0.0601f, 0.0787f, 0.1013f);
constexpr auto BF109_CD = WingCd(0.0679f, 0.0897f, 0.1162f);
constexpr auto BF110_CD = WingCd(0.0582f, 0.0786f, 0.1035f);
constexpr auto JU87_CD = WingCd(0.0582f, 0.0786f, 0.1035f);

// Every group but the Bf110 shares its tailplane and fin lift.
constexpr auto TAIL_CL = TailCl(0.5494f, 0.7494f, 0.8f);
constexpr auto BF110_TAIL_CL = TailCl(0.6039f, 0.8289f, 0.9f);
constexpr auto FIN_CL = TailCl(0.3801f, 0.5551f, 0.7f);
constexpr auto BF110_FIN_CL = TailCl(0.3478f, 0.5228f, 0.7f);

template <typename Points>
constexpr BuiltInCurve Wrap(const char* group, const char* name, const Points& points) {
  return {group,
          name,
          Curve::WRAP,
          WRAP_MIN,
          WRAP_MAX,
          static_cast<int>(std::size(points)),
          std::data(points)};
}
template <typename Points>
constexpr BuiltInCurve Altitude(const char* group, const Points& points) {
  return {group,
          "PowerAlt",
          Curve::LIMIT,
          ALT_MIN,
          ALT_MAX,
          static_cast<int>(std::size(points)),
          std::data(points)};
}
// In creation order.
constexpr BuiltInCurve TABLE[] = {
    Wrap("SPITFIRE", "Cl", SPITFIRE_CL),   Wrap("SPITFIRE", "Cd", SPITFIRE_CD),
    Wrap("SPITFIRE", "Cm", WING_CM),       Wrap("SPITFIRE", "MCd0", MACH_CD0),
    Wrap("SPITFIRE", "MK", MACH_K),        Wrap("SPITFIRE", "TailCl", TAIL_CL),
    Wrap("SPITFIRE", "FinCl", FIN_CL),     Altitude("SPITFIRE", SPITFIRE_ALT),

    Wrap("HURRICANE", "Cl", HURRICANE_CL), Wrap("HURRICANE", "Cd", HURRICANE_CD),
    Wrap("HURRICANE", "Cm", WING_CM),      Wrap("HURRICANE", "MCd0", MACH_CD0),
    Wrap("HURRICANE", "MK", MACH_K),       Wrap("HURRICANE", "TailCl", TAIL_CL),
    Wrap("HURRICANE", "FinCl", FIN_CL),

    Wrap("Bf109", "Cl", BF109_CL),         Wrap("Bf109", "Cd", BF109_CD),
    Wrap("Bf109", "Cm", WING_CM),          Wrap("Bf109", "TailCl", TAIL_CL),
    Wrap("Bf109", "FinCl", FIN_CL),        Altitude("Bf109", BF109_ALT),

    Wrap("Bf110", "Cl", BF110_CL),         Wrap("Bf110", "Cd", BF110_CD),
    Wrap("Bf110", "Cm", WING_CM),          Wrap("Bf110", "TailCl", BF110_TAIL_CL),
    Wrap("Bf110", "FinCl", BF110_FIN_CL),

    Wrap("JU87B", "Cl", JU87_CL),          Wrap("JU87B", "Cd", JU87_CD),
    Wrap("JU87B", "Cm", WING_CM),          Wrap("JU87B", "TailCl", TAIL_CL),
    Wrap("JU87B", "FinCl", FIN_CL),        Altitude("JU87B", JU87_ALT),
};

}  // namespace

std::span<const BuiltInCurve> TypeCurveTable() {
  return TABLE;
}

void CreateTypeCurves() {
  for (const BuiltInCurve& c : TABLE) {
    if (FindCurveExact(c.group, c.name) != nullptr) continue;
    CreateCurve(c.group, c.name, static_cast<ULong>(c.count), c.min, c.max, c.kind, c.points);
  }
}

}  // namespace builtin_models
