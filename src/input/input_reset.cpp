/*
 * Returns the input units to their start-up state by calling each one's own test reset in turn,
 * holding no state itself.
 */
#include "input/input_reset.h"

#include "input/analogue.h"
#include "input/control_axes.h"
#include "input/force_feedback.h"
#include "input/head_tracker.h"
#include "input/key_names.h"
#include "input/key_state.h"

namespace input {

void ResetForTests() {
  key_state::ResetForTests();
  analogue::ResetForTests();
  control_axes::ResetForTests();
  force_feedback::ResetForTests();
  head_tracker::ResetForTests();
  key_names::ResetForTests();
}

}  // namespace input
