#include "sample_directives.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "campaign/campaign.h"
#include "campaign/directive_packages.h"
#include "campaign/directives.h"
#include "campaign/raf_response.h"

namespace mkdata {
namespace {
namespace lw = lw_directive;

// Rows 1 to 7 (airfields, industry, detection sites, convoys, London, factories, sector
// airfields): how much of the bombers each phase sends at each; the rest is kept back.
struct PhaseRows {
  std::array<float, 8> bombers;  // rows 0..7; row 0 takes none
  std::array<float, 8> fighters;
  SLong intensity;
  SLong raidSize;
};
// Channel battles (0..3), the airfields and radar (4..7), the sector stations (8..11), London
// (12..15).
constexpr std::array<PhaseRows, 4> kPhases = {{
    {{0, 0.10f, 0.05f, 0.05f, 0.50f, 0, 0, 0.10f}, {0, 0.10f, 0, 0.10f, 0.40f, 0, 0, 0.30f}, 2, 30},
    {{0, 0.45f, 0.05f, 0.25f, 0.05f, 0, 0.05f, 0.10f},
     {0, 0.35f, 0, 0.15f, 0.05f, 0, 0, 0.35f},
     8,
     30},
    {{0, 0.20f, 0.10f, 0.05f, 0, 0.05f, 0.10f, 0.45f},
     {0, 0.20f, 0.05f, 0.05f, 0, 0.05f, 0.05f, 0.50f},
     8,
     60},
    {{0, 0.05f, 0.25f, 0, 0, 0.45f, 0.20f, 0.05f},
     {0, 0.05f, 0.20f, 0, 0, 0.50f, 0.15f, 0.10f},
     15,
     60},
}};

void WriteTemplate(std::vector<UByte>& tpl, int at, UByte duty, SLong altitude) {
  LwRaidRecord r;
  r.duty = duty;
  r.rule = 0xE810;  // bombers and Bf 109s until a run sets the classes
  r.attack = -3;
  r.altitude = altitude;
  r.ToBytes(&tpl[static_cast<std::size_t>(at)]);
}

}  // namespace

void FillSampleLWDirectives(std::vector<UByte>& tpl) {
  if (tpl.size() != CAMPAIGN_TEMPLATE_FULL_SIZE) return;
  // Sweeps of the sector airfields, reconnaissance, bombing.
  WriteTemplate(tpl, lw::TEMPLATE_ROW7, 8, 500000);
  WriteTemplate(tpl, lw::TEMPLATE_ROW0, 10, 300000);
  WriteTemplate(tpl, lw::TEMPLATE_ROWS, 12, 400000);
  for (int state = 0; state < lw::PRESET_COUNT; ++state) {
    LWDirectiveView d(&tpl[static_cast<std::size_t>(lw::PRESETS + state * lw::BYTES)]);
    for (int i = 0; i < lw::BYTES; ++i) d.SetB(i, 0);
    const PhaseRows& p = kPhases[static_cast<std::size_t>(state / 4)];
    for (int row = 0; row < 8; ++row) {
      const int base = row * lw::ROW_BYTES;
      d.SetF(base + lw::ROW_SHARE0, 0.3f);
      d.SetF(base + lw::ROW_SHARE1, 0.3f);
      d.SetB(base + lw::ROW_FLAGS, row == 1 || row == 5 ? 1 : 0);
      d.SetB(base + lw::ROW_EXTRA_TARGETS, row == 1 || row == 2 ? 1 : 0);
      d.SetRaidSize(row, static_cast<SWord>(p.raidSize));
      for (int c = 0; c < lw::CLASSES; ++c) {
        const bool fighter = c < 2;
        d.SetWeight(row, c, (fighter ? p.fighters : p.bombers)[static_cast<std::size_t>(row)]);
      }
    }
    // Row 8: what each class keeps back.
    for (int c = 0; c < lw::CLASSES; ++c) {
      float used = 0.0f;
      for (int row = 1; row < 8; ++row) used += d.Weight(row, c);
      d.SetWeight(8, c, used < 1.0f ? 1.0f - used : 0.0f);
    }
    d.SetI(lw::RESERVE_TYPE, 6);
    d.SetF(lw::MORNING_SHARE, 0.4f);
    d.SetF(lw::AFTERNOON_SHARE, 0.4f);
    d.SetI(lw::INTENSITY, p.intensity);
    // The dive bombers fly whole in the morning (period factor 3 + mode 1).
    d.SetI(lw::PERIOD_MODE, 1);
  }
}

void FillSampleRAFDirectives(std::vector<UByte>& tpl) {
  if (tpl.size() != CAMPAIGN_TEMPLATE_FULL_SIZE) return;
  const auto put32 = [&](int at, ULong v) {
    for (int i = 0; i < 4; ++i)
      tpl[static_cast<std::size_t>(at + i)] = static_cast<UByte>(v >> (8 * i));
  };
  // Each raid class (1 to 5): an intercept of one squadron (twelve aircraft), no options.
  for (int k = 1; k <= 5; ++k) {
    const auto at = static_cast<std::size_t>(RAF_RESPONSE_TABLE + 15 * k);
    std::fill_n(tpl.begin() + static_cast<std::ptrdiff_t>(at), 15, UByte{0});
    tpl[at + 2] = 1;
    tpl[at + 7] = 12;
  }
  // Fighter sweeps, reconnaissance, bombers unescorted, escorted and heavily escorted.
  tpl[RAF_SCRAMBLE_RULES] = 0x3E;
  tpl[RAF_SCRAMBLE_RULES + 1] = 0;
  // Squadrons below readiness level 2 with six pilots and aircraft are brought to readiness.
  put32(campaign_field::RAF_READY_LEVEL, 2);
  put32(campaign_field::RAF_READY_MIN, 6);
  // Half the convoys seen are covered.
  const float chance = 0.5f;
  ULong bits = 0;
  std::memcpy(&bits, &chance, sizeof bits);
  put32(RAF_CONVOY_CHANCE, bits);
  // Answered on first detection (flag 0), not on the way to the initial point.
  tpl[RAF_RESPONSE_POINT] = 1;
}

}  // namespace mkdata
