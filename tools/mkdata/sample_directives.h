#pragma once
// The full campaign template's directive blocks: the Luftwaffe's three package templates and the
// sixteen presets of the strategy phases, written through the campaign's own directive record;
// the RAF's scramble rules and responses.

#include <vector>

#include "core/types.h"

namespace mkdata {

// Writes the templates and presets into an 8150-byte template (shorter ones are left alone).
void FillSampleLWDirectives(std::vector<UByte>& tpl);
// The RAF directive's parts that the automatic RAF reads: every kind of raid answered on first
// detection by one squadron, the readiness rule's limits (shorter templates are left alone).
void FillSampleRAFDirectives(std::vector<UByte>& tpl);

}  // namespace mkdata
