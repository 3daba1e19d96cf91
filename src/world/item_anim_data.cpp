#include "world/item_anim_data.h"

#include <cstdint>
#include <cstring>
#include <functional>

#include "world/deferred_frees.h"

namespace {

UByte pool[AnimPool::kSize];
// The free bytes as a stack of indices: entries below freeTop are free, handed out from the top.
// Bytes never handed out yet lie at and above `fresh`, so a new pool costs no set-up.
uint32_t freeStack[AnimPool::kSize];
size_t freeTop = 0;
size_t fresh = 0;
// One bit per byte: handed out and not given back. Guards the free list against a byte given
// back twice.
uint64_t live[(AnimPool::kSize + 63) / 64];

bool IsLive(size_t i) {
  return (live[i >> 6] >> (i & 63)) & 1u;
}
void SetLive(size_t i, bool on) {
  const uint64_t bit = uint64_t{1} << (i & 63);
  live[i >> 6] = on ? (live[i >> 6] | bit) : (live[i >> 6] & ~bit);
}

}  // namespace

UByte* AnimPool::TakeByte() {
  size_t i = 0;
  if (freeTop > 0) {
    i = freeStack[--freeTop];
  } else if (fresh < kSize) {
    i = fresh++;
  } else {
    return nullptr;
  }
  SetLive(i, true);
  pool[i] = 0;
  return &pool[i];
}

void AnimPool::GiveByte(UByte* p) {
  if (!Contains(p) || p == pool + kSize) return;
  const size_t i = static_cast<size_t>(p - pool);
  if (!IsLive(i)) return;
  SetLive(i, false);
  freeStack[freeTop++] = static_cast<uint32_t>(i);
}

bool AnimPool::Contains(const void* p) {
  // std::less gives a total order even for pointers into different objects.
  std::less<const void*> before;
  const void* start = pool;
  const void* end = pool + kSize;
  return !before(p, start) && !before(end, p);
}

size_t AnimPool::LiveCount() {
  return fresh - freeTop;
}

void AnimPool::ResetForTests() {
  std::memset(pool, 0, sizeof pool);
  std::memset(live, 0, sizeof live);
  freeTop = 0;
  fresh = 0;
}

AnimDataPtr AnimDataPtr::Allocate(size_t size) {
  if (size == 0) return AnimDataPtr();
  if (size == 1) {
    if (UByte* p = AnimPool::TakeByte()) return AnimDataPtr(p, 1);
  }
  return AnimDataPtr(new UByte[size](), size);
}

void AnimDataPtr::Release() {
  if (data_ != nullptr) {
    // A frame drawing meanwhile may still read the block: it goes back after the frame.
    if (AnimPool::Contains(data_)) {
      deferred_frees::Free([](void* p) { AnimPool::GiveByte(static_cast<UByte*>(p)); }, data_);
    } else {
      deferred_frees::Free([](void* p) { delete[] static_cast<UByte*>(p); }, data_);
    }
  }
  data_ = nullptr;
  size_ = 0;
}
