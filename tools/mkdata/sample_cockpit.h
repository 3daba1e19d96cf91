#pragma once
// The sample cockpits: the 2D gauge files of the Spitfire and the Bf 109 ("2dGauges/..."), with
// their textures (our own plain drawings), and a cockpit shape written by the shape writer with
// needle dials, a digit counter and hot spots for the throttle (3), the undercarriage (13) and
// the engine starter (24).

#include <cstdint>
#include <string>
#include <vector>

namespace mkdata {

struct SampleCockpitFile {
  std::string path;  // relative to the tree, '/' separators
  std::vector<uint8_t> bytes;
  bool texture = false;
};

// The gauge file of one cockpit: a dial, a two-needle altimeter, a bar, a digital read-out, a
// switch, a lamp, the horizon and the radar.
std::string SampleGaugeText(bool spitfire);
// The two gauge files and the textures they name; false (and the reason) when a writer refused.
bool SampleCockpitFiles(std::vector<SampleCockpitFile>& files, std::string& error);

// The cockpit shape's file. Its hot spots: control 3 at (-60, 40, 100), 13 at (0, -40, 100) and
// 24 at (60, 40, 100), each 12 units about its centre.
std::vector<uint8_t> SampleCockpitShape();
constexpr const char* kSampleCockpitShapePath = "cockpitshape/SPITCOCK.BIN";
// Its kind in the tree's list: a shape file outside the numbered shape directories.
constexpr const char* kKindCockpitShape = "cockpitshape";

}  // namespace mkdata
