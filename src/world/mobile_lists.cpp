#include "world/mobile_lists.h"

#include "world/item.h"

MobileItem* MobileItem::ACList = nullptr;
MobileItem* MobileItem::SAGList = nullptr;
MobileItem* MobileItem::MobileList = nullptr;

void MobileItem::PushOnList() {
  nextmobile = MobileList;
  MobileList = this;
}

namespace mobile_lists {
void ResetForTests() {
  MobileItem::ACList = nullptr;
  MobileItem::SAGList = nullptr;
  MobileItem::MobileList = nullptr;
}
}  // namespace mobile_lists
