#pragma once
// The frame exchange's road to the other machines: the aggregator and the packet reception send
// and receive through this, so that tests can run several machines in one process over an
// in-memory link. By default it is the session's own (_DPlay.play).

#include <cstddef>
#include <vector>

#include "core/types.h"
#include "net/dplay.h"

class PacketLink {
 public:
  virtual ~PacketLink() = default;
  // Unguaranteed: false when the link refused the message.
  virtual bool Send(DPID from, DPID to, const UByte* data, size_t size) = 0;
  // Guaranteed and in order (a link that loses nothing need not tell them apart).
  virtual bool SendGuaranteed(DPID from, DPID to, const UByte* data, size_t size) {
    return Send(from, to, data, size);
  }
  // The oldest message for `to` (from anyone); false when none is queued.
  virtual bool Receive(DPID to, DPID& from, std::vector<UByte>& data) = 0;
};

// The link in use: a test's, else the session's (which fails while no session is open).
PacketLink& CurrentPacketLink();
// Null puts the session's link back.
void SetPacketLink(PacketLink* link);
