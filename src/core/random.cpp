// The shared random-number generator of Math_Lib: a lagged additive generator over 55 16-bit
// entries, x(k) = x(k - 55) + x(k - 31), whose draw counter lets only the first 63 draws of a
// period advance the table, so that machines drawing different amounts stay in step.

#include <thread>

#include "core/math_lib.h"

namespace {

constexpr UWord LAST_INDEX = MathLib::RND_TABLE_SIZE - 1;
// Draws 1..63 of a period advance the table; SyncRandomDraws tops a period up to this many.
constexpr UWord DRAWS_PER_PERIOD = 64;

// A draw is a few 16-bit operations, so a spin lock costs less than parking a thread; contention
// is rare (the draw thread and the UI thread draw far less often than the timer thread).
class SpinGuard {
 public:
  explicit SpinGuard(std::atomic_flag& flag) : flag_(flag) {
    while (flag_.test_and_set(std::memory_order_acquire)) {
      while (flag_.test(std::memory_order_relaxed)) std::this_thread::yield();
    }
  }
  ~SpinGuard() { flag_.clear(std::memory_order_release); }
  SpinGuard(const SpinGuard&) = delete;
  SpinGuard& operator=(const SpinGuard&) = delete;

 private:
  std::atomic_flag& flag_;
};

}  // namespace

constinit MathLib Math_Lib;

void MathLib::ResetForTests() {
  SpinGuard guard(rndLock);
  drawCount = 0;
  readIndex = INITIAL_READ_INDEX;
  writeIndex = INITIAL_WRITE_INDEX;
  for (int i = 0; i < RND_TABLE_SIZE; ++i) rndTable[i] = INITIAL_RND_TABLE[i];
  rndTable[RND_TABLE_SIZE] = 0;
}

UWord MathLib::Rnd() {
  SpinGuard guard(rndLock);
  return RndLocked();
}

UWord MathLib::RndLocked() {
  // The indices are public and written by the state exchange from received packets: keep them
  // inside the table whatever was stored.
  if (readIndex > LAST_INDEX) readIndex = 0;
  if (writeIndex > LAST_INDEX) writeIndex = 0;

  drawCount = static_cast<UWord>(drawCount + 1);
  if (drawCount < DRAWS_PER_PERIOD) {
    const UWord c = rndTable[readIndex];
    if (++readIndex > LAST_INDEX) readIndex = 0;
    const UWord result = static_cast<UWord>(rndTable[writeIndex] + c);
    rndTable[writeIndex] = result;
    if (++writeIndex > LAST_INDEX) writeIndex = 0;
    return result;
  }

  // Past the advancing draws: pick two entries by the counter without writing anything.
  // The pick stays within 0..55; entry 55 reads 0.
  auto pick = [this](int j, int k) -> UWord {
    if (j <= 20) return rndTable[j + k];
    if (j <= 40) return rndTable[j + k - 16];
    return rndTable[j - k];
  };
  const int k1 = drawCount & 31;
  const int k2 = (drawCount >> 5) & 31;
  return static_cast<UWord>(pick(readIndex, k1) + pick(writeIndex, k2));
}

void MathLib::SyncRandomDraws() {
  SpinGuard guard(rndLock);
  if (drawCount <= DRAWS_PER_PERIOD) {
    for (int n = DRAWS_PER_PERIOD - drawCount; n > 0; --n) RndLocked();
  }
  drawCount = 0;
}

UWord MathLib::GetRndStateEntry(int i) const {
  if (i < 0 || i >= RND_TABLE_SIZE) return 0;
  SpinGuard guard(rndLock);
  return rndTable[i];
}

void MathLib::SetRndState(int i, UWord v) {
  if (i < 0 || i >= RND_TABLE_SIZE) return;
  SpinGuard guard(rndLock);
  rndTable[i] = v;
}

void MathLib::StoreRndState(UByte (&out)[RND_STATE_BYTES]) const {
  SpinGuard guard(rndLock);
  auto put = [&out](int slot, UWord v) {
    out[2 * slot] = static_cast<UByte>(v & 0xFF);
    out[2 * slot + 1] = static_cast<UByte>(v >> 8);
  };
  for (int i = 0; i < RND_TABLE_SIZE; ++i) put(i, rndTable[i]);
  put(RND_TABLE_SIZE, readIndex);
  put(RND_TABLE_SIZE + 1, writeIndex);
}

bool MathLib::LoadRndState(const UByte (&in)[RND_STATE_BYTES]) {
  auto get = [&in](int slot) -> UWord {
    return static_cast<UWord>(in[2 * slot] | (in[2 * slot + 1] << 8));
  };
  const UWord read = get(RND_TABLE_SIZE);
  const UWord write = get(RND_TABLE_SIZE + 1);
  if (read > LAST_INDEX || write > LAST_INDEX) return false;
  SpinGuard guard(rndLock);
  for (int i = 0; i < RND_TABLE_SIZE; ++i) rndTable[i] = get(i);
  readIndex = read;
  writeIndex = write;
  return true;
}
