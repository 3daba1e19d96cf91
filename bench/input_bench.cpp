// The input object's frame: Poll reads ten controllers, each with a full buffer of 250 events,
// and maps the axes; and the axis mapping alone. A frame's input must stay well under 0.2 ms.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "input/analogue.h"
#include "input/axis_mapping.h"
#include "input/key_state.h"
#include "platform/input/virtual_devices.h"

namespace {

namespace pin = platform::input;

void BM_PollTenControllersFullBuffers(benchmark::State& state) {
  std::vector<std::unique_ptr<pin::VirtualController>> sticks;
  for (int i = 0; i < 10; ++i) {
    sticks.push_back(std::make_unique<pin::VirtualController>(pin::VirtualController::Shape{}));
    if (!sticks.back()->Attached()) {
      state.SkipWithError("no virtual controller");
      return;
    }
  }
  Analogue input(nullptr);
  // The ten controllers come after two other devices, hence 12 here and the device number 2 + use
  // % 10 below.
  if (!input.Initialise() || input.DeviceCount() != 12) {
    state.SkipWithError("controllers not enumerated");
    return;
  }
  // Every in-game axis on a controller axis, some smoothed.
  for (int use = 0; use < axis_mapping::kMappedUses; ++use) {
    AxisMapping& m = input.Mappings()[static_cast<size_t>(use)];
    // The assignment overwrites the whole mapping, so the smoothing has to be set after it. Use
    // 13, for example, takes axis 5 of device 5.
    m = input.AxisSlot(input.FindAxisSlot(2 + use % 10, use % 8));
    m.smoothing = use < 3 ? 4 : 0;
  }
  // The flag is global, so it is cleared again after the loop, once Exit3d has been called.
  Set3dInputFlag(true);
  input.Enter3d(true);
  int16_t value = 0;
  for (auto _ : state) {
    // Queuing the events is the bench's own work, so the clock stops while the buffers are filled
    // again for the next Poll.
    state.PauseTiming();
    // A new value each time makes the axis move between polls.
    value = static_cast<int16_t>(value + 97);
    for (auto& stick : sticks) {
      stick->SetAxis(0, value);
      stick->PushButtonEvents(1, Analogue::EVENTS_PER_DEVICE);
    }
    state.ResumeTiming();
    input.Poll();
    benchmark::DoNotOptimize(input.ReadPosition(AU_ROLL));
  }
  input.Exit3d();
  Set3dInputFlag(false);
}
BENCHMARK(BM_PollTenControllersFullBuffers)->Unit(benchmark::kMicrosecond);

void BM_MapAxes(benchmark::State& state) {
  std::array<AxisMapping, axis_mapping::kAxisUses> mappings{};
  for (int use = 0; use < axis_mapping::kMappedUses; ++use) {
    AxisMapping& m = mappings[static_cast<size_t>(use)];
    // The first four uses share device 1 and the rest are spread over ten devices from 2 on: use 4
    // goes to device 6.
    m.device = use < 4 ? 1 : 2 + use % 10;
    m.axis = use % 8;
    m.inverted = use % 3 == 0 ? 1 : 0;
    m.smoothing = use % 2 == 0 ? 4 : 0;
  }
  axis_mapping::Bindings bindings{};
  axis_mapping::Positions positions{};
  // The bindings are worked out once, before timing, so the loop measures MapAxes and the filling
  // of its raw values.
  axis_mapping::BuildBindings(mappings, bindings, positions);
  axis_mapping::RawValues raw{};
  SLong n = 0;
  for (auto _ : state) {
    // Steps through scattered values about zero; the first is 7919 - 32767 = -24848.
    for (SLong& r : raw) r = (n += 7919) % 65535 - 32767;
    axis_mapping::MapAxes(bindings, raw, positions, (n & 1) != 0);
    benchmark::DoNotOptimize(positions);
  }
}
BENCHMARK(BM_MapAxes);

}  // namespace
