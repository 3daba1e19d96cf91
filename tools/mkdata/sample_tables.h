#pragma once
// The tree's built-in campaign tables and the five campaign start templates, made with the
// program's own table writer:
//
//   0x3402 Nodes.dat  the node, unit and Geschwader tables (each ended by its zero record)
//   0x3403 Camp0.dat .. 0x3407 Camp4.dat   the start templates (8150 and 141 bytes)

#include <vector>

#include "core/file_num.h"
#include "core/types.h"

class NodeData;

namespace mkdata {

constexpr FileNum FIL_NODE_TABLES = 0x3402;
constexpr FileNum FIL_CAMPAIGN_TEMPLATE0 = 0x3403;

// The tables as NodeData holds them after reading: 55 squadrons, 72 Gruppen in 24 Geschwader,
// the airfields, sites, targets, factories and convoys.
void FillSampleTables(NodeData& nodes);
// Their byte form (NodeData::WriteTables).
std::vector<UByte> SampleTablesBytes();
// Where a node of the tables stands in the common battlefield: its world item, so that the
// campaign can aim at it and route to it (the Luftwaffe's target lists take only nodes the world
// knows).
struct SampleNodePlace {
  UWord uid;
  SLong x, z;
  bool airfield;  // an airfield; else a detection site
};
std::vector<SampleNodePlace> SampleNodePlaces();
// Template n (0 the full campaign, 8150 bytes; 1 to 4 the 141-byte headers).
std::vector<UByte> SampleCampaignTemplate(int n);

}  // namespace mkdata
