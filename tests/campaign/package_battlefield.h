#pragma once
// A package's battlefield for the campaign tests: air groups led by the given UIDs, the first
// flying the route, written by the battlefield writer and read by the campaign loader as package
// n's, as the campaign reads its package files.

#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "campaign/persons4.h"
#include "campaign/package_file.h"
#include "core/error_reporter.h"
#include "world/bf_cursor.h"
#include "world/bf_level_writer.h"
#include "world/bf_stream.h"
#include "world/expr_test_support.h"
#include "world/info_records.h"

namespace campaigntest {

inline void LoadPackageBattlefield(int n, const std::vector<UWord>& leaders,
                                   const std::vector<InfoWaypoint>& route) {
  using namespace exprs;
  BfList top;
  for (std::size_t i = 0; i < leaders.size(); ++i) {
    InfoAirGrp g(0);
    g.uid = Val(leaders[i]);
    g.position = Pos(None(), Xyz(Val(5000), Val(1000), Val(6000)), 1, None());
    bfwriter::AirGroup(
        top, g, i == 0 ? std::span<const InfoWaypoint>(route) : std::span<const InfoWaypoint>());
  }
  BOStream out;
  EXPECT_TRUE(bfwriter::Battlefield(out, "p", top));
  const std::vector<UByte> bytes = out.Bytes();
  BfCursor c(std::span<const UByte>(bytes).subspan(2));
  Persons4 loader;
  loader.LoadBattlefieldFromMemory(nullptr, c, PACKAGE_BATTLEFIELD_BASE + n, 0);
  EXPECT_FALSE(_Error.FatalFlag()) << _Error.CollectedText();
}

}  // namespace campaigntest
