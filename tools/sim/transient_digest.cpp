/*
 * Feeds global battle state to the hasher value by value; the order of the calls is part of the
 * digest, so changing it alters the result for the same battle.
 */
#include "transient_digest.h"

#include "sim/transients/transient_manager.h"
#include "world/ground_marks.h"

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

void DigestMarks(const world_digest::Subject&, world_digest::Hasher& hash) {
  // No slot is skipped, so which slot a mark sits in counts too.
  for (int i = 0; i < GroundMarkTable::SLOTS; ++i) {
    const GroundMark& m = Ground_Marks.At(i);
    hash.S32(m.intensity);
    hash.S32(m.age);
    hash.Byte(m.kept);
    hash.S32(m.point.X);
    hash.S32(m.point.Y);
    hash.S32(m.point.Z);
  }
}

}  // namespace simtool
