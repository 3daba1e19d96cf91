#include "transient_digest.h"

#include "sim/transients/transient_manager.h"

namespace simtool {

void DigestTransients(const world_digest::Subject&, world_digest::Hasher& hash) {
  const TransientItem* head = Transient_Manager.Head();
  hash.S32(CountTransients(head));
  for (const TransientItem* t = head; t != nullptr; t = t->nexttrans) {
    hash.Byte(t->movecodebyte);
    hash.S32(t->World.X);
    hash.S32(t->World.Y);
    hash.S32(t->World.Z);
  }
}

}  // namespace simtool
