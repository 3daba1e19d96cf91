#pragma once
// Transients for the tests: built as a launcher builds them, with their launch time, code and
// launcher, and pushed on the manager's list.

#include "sim/transients/transient_item.h"
#include "sim/transients/transient_manager.h"

namespace transient_test {

inline TransientItem* Launch(SLong launchtime, UByte code = MOBILE_STATIONARY,
                             item* launcher = nullptr) {
  auto* t = new TransientItem;
  t->launcher = launcher;
  t->SetMoveCode(code);
  t->launchtime = launchtime;
  Transient_Manager.AddToTransientList(t);
  return t;
}

}  // namespace transient_test
