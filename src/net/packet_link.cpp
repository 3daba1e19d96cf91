/*
 * Lets the frame exchange's messages run over a replaceable link: CurrentPacketLink gives the one
 * last set, else the session's own, which forwards to _DPlay.play.
 */
#include "net/packet_link.h"

#include "platform/net/session.h"

namespace {

class SessionLink final : public PacketLink {
 public:
  bool Send(DPID from, DPID to, const UByte* data, size_t size) override {
    if (!_DPlay.play) return false;
    return _DPlay.play->Send(from, to, data, size, false);
  }
  bool SendGuaranteed(DPID from, DPID to, const UByte* data, size_t size) override {
    if (!_DPlay.play) return false;
    return _DPlay.play->Send(from, to, data, size, true);
  }
  bool Receive(DPID to, DPID& from, std::vector<UByte>& data) override {
    if (!_DPlay.play) return false;
    platform::net::Message message;
    if (!_DPlay.play->Receive(to, 0, message)) return false;
    from = message.from;
    // The swap takes over the message's buffer without copying it.
    data.swap(message.data);
    return true;
  }
};

SessionLink g_sessionLink;
PacketLink* g_link = nullptr;

}  // namespace

PacketLink& CurrentPacketLink() {
  return g_link != nullptr ? *g_link : g_sessionLink;
}

void SetPacketLink(PacketLink* link) {
  // The pointer is borrowed: put null back before the link is destroyed.
  g_link = link;
}
