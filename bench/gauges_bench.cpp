// The 2D gauges' frame: every one of a set's 600 records computed and drawn through a null
// library; and the cockpit's hot-spot walk over the sample cockpit shape.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine3d/instrument_instructions.h"
#include "render/null_lib3d.h"
#include "sample_cockpit.h"
#include "views/gauges.h"
#include "views/overlay.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"

namespace {

// 600 gauges of the sample's kinds and types, their textures by number.
std::string SixHundredGauges() {
  // Each block holds only the fields that differ between the kinds. The loop below writes the
  // shared fields before it and the closing brace after it, so a block must end in a newline, and
  // the divisor in i % 6 must equal the number of blocks.
  const char* blocks[] = {
      "Name = rpm0\nGaugeType = 1\nRotationScaler1 = 0.1\nNeedleSizeScaler1_W = 0.2\n"
      "NeedleSizeScaler1_H = 1\nGaugeFaceBitmapNumber = 5\nNeedle1BitmapNumber = 6\n",
      "Name = altitude\nGaugeType = 1\nRotationScaler1 = 0.36\nRotationScaler2 = 0.036\n"
      "GaugeFaceBitmapNumber = 5\nNeedle1BitmapNumber = 6\nNeedle2BitmapNumber = 7\n",
      "Name = fuelContents\nGaugeType = 2\nMaxValue1 = 10\nNeedle1BitmapNumber = 6\n",
      "Name = indicatedAirSpeed\nGaugeType = 3\nGaugeFaceBitmapNumber = 5\n",
      "Name = GearToggle\nGaugeType = 4\nGaugeFaceBitmapNumber = 5\nNeedle1BitmapNumber = 6\n",
      "Name = FlapsDown\nGaugeType = 10\nRotationScaler2 = 1\nNeedleStartAngle1 = 2\n"
      "GaugeFaceBitmapNumber = 5\nNeedle1BitmapNumber = 6\nNeedle2BitmapNumber = 7\n",
  };
  std::string text;
  for (int i = 0; i < gauges::kGaugesPerSet; ++i) {
    // Both coordinates grow with i and wrap separately: gauge 470 stands at X 470, Y 10.
    text += "[Gauge]\n{\nScreenPosition_X = " + std::to_string(i % 600) +
            "\nScreenPosition_Y = " + std::to_string(i % 460) +
            "\nGaugeWidth = 40\nGaugeHeight = 40\nDrawWhen = 1\nLabel = G\n" + blocks[i % 6] +
            "}\n";
  }
  return text;
}

// The set number 1 appears three times, in the read, in the frame and in the item count, and the
// three must agree.
void BM_DrawGauges600(benchmark::State& state) {
  gauges::ResetForTests();
  gauges::ReadGaugeText(SixHundredGauges(), 1);
  NullLib3D lib;
  // The overlay is given the address of a local, so the screen is set back to null before lib goes
  // out of scope.
  OverLay::SetScreen(&lib, nullptr);
  AirStruc aircraft;
  Model* model = new Model;
  aircraft.fly.pModel = model;
  gauges::GaugeFrame frame;
  frame.lib = &lib;
  frame.controlled = &aircraft;
  frame.set = 1;
  for (auto _ : state) {
    // Moving the altimeter before each frame keeps successive frames from being computed from
    // identical instrument values.
    model->Inst.I_Altimeter += 1.0f;
    gauges::DrawGauges(frame);
  }
  state.SetItemsProcessed(state.iterations() * gauges::Set(1).count);
  OverLay::SetScreen(nullptr, nullptr);
  // The aircraft outlives the model by a few lines, so its pointer is cleared before the model is
  // deleted.
  aircraft.fly.pModel = nullptr;
  delete model;
}
BENCHMARK(BM_DrawGauges600);

void BM_HotSpotWalkOfTheSampleCockpit(benchmark::State& state) {
  std::vector<uint8_t> file = mkdata::SampleCockpitShape();
  // The size word and the header pointer below read the first bytes directly, so a file too short
  // to hold them ends the bench here.
  if (file.size() < 4) {
    state.SkipWithError("no cockpit shape");
    return;
  }
  ShapeData shape;
  shape.file = file.data();
  shape.fileSize = file.size();
  shape.header = file.data() + 2;
  // The first two bytes are a little-endian size that counts itself: bytes 0x10 0x02 give 0x210 =
  // 528, which leaves 526 bytes of code from header on.
  shape.codeSize = static_cast<size_t>(file[0] | (file[1] << 8)) - 2;
  std::vector<UByte> anim(256, 0);
  NullLib3D lib;
  // The walk holds plain pointers to lib, file and anim, which must stay alive and unresized until
  // the last iteration.
  instrument_instructions::HotSpotWalk walk;
  walk.lib = &lib;
  walk.shape = shape;
  walk.animData = anim.data();
  walk.animSize = static_cast<SLong>(anim.size());
  walk.interactive = true;
  walk.pilotCheck = true;
  walk.width = 640;
  walk.height = 480;
  walk.mouseX = 300;
  walk.mouseY = 250;
  walk.frameMilliseconds = 20;
  for (auto _ : state) benchmark::DoNotOptimize(instrument_instructions::RunHotSpotWalk(walk));
}
BENCHMARK(BM_HotSpotWalkOfTheSampleCockpit);

}  // namespace
