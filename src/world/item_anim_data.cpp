#include "world/item_anim_data.h"

#include <cstring>
#include <functional>

UByte AnimPool::pool_[AnimPool::kSize];
size_t AnimPool::next_ = 0;

UByte* AnimPool::TakeByte() {
  if (next_ >= kSize) next_ = 0;
  UByte* p = &pool_[next_++];
  *p = 0;
  return p;
}

bool AnimPool::Contains(const void* p) {
  // std::less gives a total order even for pointers into different objects.
  std::less<const void*> before;
  const void* start = pool_;
  const void* end = pool_ + kSize;
  return !before(p, start) && !before(end, p);
}

void AnimPool::ResetForTests() {
  std::memset(pool_, 0, sizeof pool_);
  next_ = 0;
}

AnimDataPtr AnimDataPtr::Allocate(size_t size) {
  if (size == 0) return AnimDataPtr();
  if (size == 1) return AnimDataPtr(AnimPool::TakeByte(), 1);
  return AnimDataPtr(new UByte[size](), size);
}

void AnimDataPtr::Release() {
  if (data_ != nullptr && !AnimPool::Contains(data_)) delete[] data_;
  data_ = nullptr;
  size_ = 0;
}
