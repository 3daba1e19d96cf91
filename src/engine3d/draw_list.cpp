#include "engine3d/draw_list.h"

// not built yet
void DrawList::Push(DrawableObject* node) {
  node->next = head_;
  head_ = node;
  ++count_;
}

void DrawList::Clear() {
  head_ = nullptr;
  count_ = 0;
}

void DrawList::Sort(bool) {}
