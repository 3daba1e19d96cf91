// Aircraft states as replay blocks and resynchronisation messages hand them in. The first byte
// chooses the reading (bit 0 scanning, bit 1 with the model timer); the rest is the state. A
// read never passes the end; a scanning walk takes exactly the bytes a full read takes; the size
// the records announce is the size read; and a state read whole writes back, reads and writes again
// to the same bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "aircraft_state_world.h"
#include "core/error_reporter.h"
#include "core/math_lib.h"
#include "flight/model_state.h"
#include "world/world_hooks.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  _Error.ResetForTests();
  world_hooks::ResetForTests();
  Math_Lib.ResetForTests();
  unique_id::ResetForTests();
  const bool scanning = (data[0] & 1) != 0;
  const bool withTimer = (data[0] & 2) != 0;
  const UByte* state = data + 1;
  const size_t length = size - 1;

  asfuzz::World world;
  AirStruc& ac = world.aircraft;
  const size_t announced = snapshot::AircraftStateBytes(ac, state, length, withTimer);
  // A scanning walk first: it takes exactly the bytes the read below takes.
  model_state::ByteReader scan(state, length);
  const bool scanned = snapshot::ReadAircraftState(ac, scan, true, withTimer);
  model_state::ByteReader in(state, length);
  const bool read = snapshot::ReadAircraftState(ac, in, scanning, withTimer);
  Check(in.Pos() <= length);
  Check(scanned == read);
  if (!read) return 0;
  Check(scan.Pos() == in.Pos());
  Check(announced == in.Pos());

  // Written, read back and written again: the same bytes. The first write settles what the
  // writer re-derives after the records (a scanned read left the model as it was).
  std::vector<UByte> first = world.State(withTimer);
  model_state::ByteReader settle(first.data(), first.size());
  Check(snapshot::ReadAircraftState(ac, settle, false, withTimer));
  first = world.State(withTimer);
  model_state::ByteReader again(first.data(), first.size());
  Check(snapshot::ReadAircraftState(ac, again, false, withTimer));
  Check(again.Left() == 0);
  Check(world.State(withTimer) == first);
  return 0;
}
