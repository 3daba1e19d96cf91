/*
 * Keeps a bounded log of trail calls and a running count per kind. The five trail entry points go
 * through Note, which raises the count and then appends to the log, so the counts still cover
 * entries the log has dropped. InitTrailLauncher also writes to the record it is handed, low byte
 * first.
 */
#include "engine3d/trail_calls.h"

#include <array>

namespace {

// The record's fields.
constexpr size_t kType = 5;
constexpr size_t kInitialCount = 8;
constexpr size_t kRemainingCount = 10;

// The record keeps the latest calls only: the post-frame calls come every frame.
constexpr size_t kKept = 1024;
// Must be one more than the last TrailCall::Kind, since the kind indexes counts unchecked.
constexpr size_t kKinds = 5;

std::vector<TrailCall> calls;
std::array<size_t, kKinds> counts{};

void Note(TrailCall::Kind kind, item* owner, SLong a = 0, SLong b = 0, SLong c = 0) {
  ++counts[static_cast<size_t>(kind)];
  // At 1024 entries the oldest 512 go at once, so the shift is paid for once in 512 calls rather
  // than on each one.
  if (calls.size() >= kKept) calls.erase(calls.begin(), calls.begin() + kKept / 2);
  TrailCall call{kind, owner, {a, b, c}};
  calls.push_back(call);
}

void PutTrailCallWord(UByte* p, SLong value) {
  p[0] = static_cast<UByte>(value & 0xff);
  p[1] = static_cast<UByte>((value >> 8) & 0xff);
}

}  // namespace

namespace trail_calls {

SLong StopItemTrails(item* it, SLong fade, bool immediate) {
  Note(TrailCall::kStopItemTrails, it, fade, immediate ? 1 : 0);
  return 0;
}

void ProcessTrailReleases() {
  Note(TrailCall::kProcessTrailReleases, nullptr);
}

void ClearAllTrails() {
  Note(TrailCall::kClearAllTrails, nullptr);
}

void InitTrailLauncher(item* owner, UByte* record, SLong handle, SLong duration, UByte type) {
  Note(TrailCall::kInitTrailLauncher, owner, handle, duration, type);
  // A null record is still logged.
  if (record == nullptr) return;
  PutTrailCallWord(record, 0);
  PutTrailCallWord(record + 2, 0);
  record[kType] = type;
  PutTrailCallWord(record + kInitialCount, duration);
  PutTrailCallWord(record + kRemainingCount, duration);
}

SLong StartTrail(item* owner, UByte*, SLong a, SLong b, SLong c) {
  Note(TrailCall::kStartTrail, owner, a, b, c);
  return 0;
}

const std::vector<TrailCall>& Calls() {
  return calls;
}

size_t CountOf(TrailCall::Kind kind) {
  return counts[static_cast<size_t>(kind)];
}

void ResetForTests() {
  calls.clear();
  calls.shrink_to_fit();
  counts.fill(0);
}

}  // namespace trail_calls
