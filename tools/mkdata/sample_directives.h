#pragma once
// The full campaign template's Luftwaffe directive blocks: the three package templates and the
// sixteen presets of the strategy phases, written through the campaign's own directive record.

#include <vector>

#include "core/types.h"

namespace mkdata {

// Writes the templates and presets into an 8150-byte template (shorter ones are left alone).
void FillSampleLWDirectives(std::vector<UByte>& tpl);

}  // namespace mkdata
