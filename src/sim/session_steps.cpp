#include "sim/session_steps.h"

#include "sim/transient_manager.h"

void ClearTrailHolders() {
  // An instance is being built: a new session, whose frame rate is 25 until one is measured.
  Transient_Manager.ClearTrailHolders();
  Transient_Manager.StartSession();
}

void FlushDeadTransients() {
  Transient_Manager.FlushDeadTransients();
}

void ClearAlertCount() {
  Transient_Manager.ClearAlertCount();
}

void ClearWorldItems(World&) {
  // The transients go first, flushed, before the world's items are deleted.
  Transient_Manager.KillAllTransients(true);
  Transient_Manager.Reset();
}

void PausedEyePointStep(AirStruc&, ViewPoint*) {}
