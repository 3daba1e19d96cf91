#pragma once
// The rows of the anti-aircraft parameter table (aa_params_table.cpp).

#include <array>
#include <cstddef>

#include "ai/aa/aa_params.h"

namespace aa_params {
constexpr size_t AAA_ROWS = AAA_LAST_TYPE - AAA_FIRST_TYPE + 1;
extern const std::array<AAAParams, AAA_ROWS> kTable;
}  // namespace aa_params
