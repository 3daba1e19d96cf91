// Messages into a client that waits for the host's blocks or resynchronises: the input is a run of
// messages, each a 2-byte length and its bytes. The first message chooses the receiver (a
// slot-table header, the campaign record's wait, a state-file header, or an aircraft's state that
// starts a resynchronisation's data); the rest arrive in order. A receiver never reads outside a
// message, and the destination changes only when the whole block came: the slot table is stored
// whole, the campaign record keeps its bytes, the state file is written whole or not at all, and
// loaded as a campaign save only then.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "aircraft_state_world.h"
#include "campaign/campaign.h"
#include "net/chunk_transfer.h"
#include "net/dplay.h"
#include "net/h2h_player.h"
#include "net/state_transfer_resync.h"
#include "world/frontend_hooks.h"
#include "world/world_hooks.h"
#include "world/unique_id.h"

namespace {

namespace ct = chunk_transfer;
namespace fs = std::filesystem;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

std::deque<std::vector<UByte>> g_queue;
uint64_t g_now = 0;
size_t g_stored = 0;

SLong TypeOf(const std::vector<UByte>& m) {
  if (m.size() < 4) return -1;
  return static_cast<SLong>(static_cast<uint32_t>(m[0]) | static_cast<uint32_t>(m[1]) << 8 |
                            static_cast<uint32_t>(m[2]) << 16 | static_cast<uint32_t>(m[3]) << 24);
}

std::string Folder() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/zv_state_transfer_fuzz";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  world_hooks::ResetForTests();
  _DPlay.Reset();
  h2h::ClearAll();
  g_queue.clear();
  g_now = 0;
  g_stored = 0;
  for (size_t at = 0; at + 2 <= size;) {
    const size_t length = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
    at += 2;
    const size_t take = std::min(length, size - at);
    g_queue.emplace_back(data + at, data + at + take);
    at += take;
  }
  if (g_queue.empty()) return 0;

  FrontendHooks hooks;
  hooks.storeSlotTable = [](const UByte*, size_t stored) {
    Check(stored == ct::kSlotTableBytes);
    ++g_stored;
    return true;
  };
  SetFrontendHooks(hooks);
  ct::SetSaveFolder(Folder());
  std::error_code ec;
  fs::remove_all(Folder(), ec);

  ct::Road road;
  road.receive = [](DPID& from, std::vector<UByte>& message) {
    if (g_queue.empty()) return false;
    from = 7;
    message = std::move(g_queue.front());
    g_queue.pop_front();
    return true;
  };
  road.now = [] { return ++g_now; };
  road.timeoutMs = 20;

  const std::vector<UByte> first = g_queue.front();
  const SLong type = TypeOf(first);
  if (type == resync::MSG_AIRCRAFT) {
    // A resynchronising client in a small world of two aircraft.
    unique_id::ResetForTests();
    asfuzz::World world;
    MobileItem::ACList = &world.aircraft;
    world.aircraft.nextmobile = &world.other;
    resync::Client client(false, 0);
    // Steps only go forward, and once done the client takes nothing more.
    auto step = client.CurrentStep();
    for (const auto& m : g_queue) {
      const bool wasDone = client.Finished();
      const resync::Client::Offer offer = client.Take(m.data(), m.size());
      Check(!wasDone || offer == resync::Client::Offer::NotMine);
      Check(client.CurrentStep() >= step);
      step = client.CurrentStep();
    }
    MobileItem::ACList = nullptr;
    SetFrontendHooks(FrontendHooks{});
    return 0;
  }
  if (type == ct::MSG_SLOTS_TO_ALL || type == ct::MSG_SLOTS_TO_GROUP) {
    g_queue.pop_front();
    const bool ok = ct::ReceiveBlock(road, first.data(), first.size());
    Check(g_stored == (ok ? 1u : 0u));
  } else if (type == ct::MSG_STATE_HEADER) {
    g_queue.pop_front();
    const bool ok = ct::ReceiveStateFile(road, first.data(), first.size());
    // Written whole or not at all; loaded only when written.
    const bool written = fs::exists(ct::StateFilePath());
    Check(!ok || written);
    if (written) {
      const uint64_t bytes = fs::file_size(ct::StateFilePath(), ec);
      Check(!ec && bytes == static_cast<uint64_t>(TypeOf({first.begin() + 8, first.end()})));
    }
  } else {
    Campaign::Record.fill(0x33);
    const bool ok = ct::ReceiveCampaign(road);
    if (!ok) {
      for (UByte b : Campaign::Record) Check(b == 0x33);
    }
  }
  fs::remove_all(Folder(), ec);
  SetFrontendHooks(FrontendHooks{});
  return 0;
}
