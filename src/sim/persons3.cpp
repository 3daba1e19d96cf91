/*
 * Neither loader step does anything here, so the aircraft count stays 0.
 */
#include "sim/persons3.h"

void Persons3::LoadBattlefields() {
  (void)world_;
  (void)instance_;
}

void Persons3::WriteBackAndFinish() {}
