/*
 * Resets the message boxes, hooks and headless state alike, for tests.
 */
#include "platform/ui/ui_reset.h"

#include "platform/ui/message_box.h"

namespace platform::ui {

void ResetForTests() {
  message_box::ResetForTests();
}

}  // namespace platform::ui
