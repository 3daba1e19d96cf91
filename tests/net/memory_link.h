#pragma once
// The session's packet road in memory: players and one group, a test clock in milliseconds, and
// per-link loss and delay drawn from a seeded generator, so that a run is the same every time.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "net/packet_link.h"

namespace nettest {

class MemoryLink final : public PacketLink {
 public:
  struct Impair {
    double loss = 0.0;
    int delayMs = 0;
    int jitterMs = 0;
  };

  explicit MemoryLink(uint32_t seed = 1) : rng_(seed) {}
  // The generator of losses and delays starts again from this seed.
  void Seed(uint32_t seed) { rng_.seed(seed); }

  void AddToGroup(DPID group, DPID player) { groups_[group].insert(player); }
  // Impairment of messages from `from` to `to` (0 matches every player on that side).
  void SetImpair(DPID from, DPID to, Impair impair) { impair_[{from, to}] = impair; }
  void Advance(uint64_t ms) { now_ += ms; }
  uint64_t Now() const { return now_; }
  // Refuses every send while set.
  bool refuseSends = false;
  // A chosen message lost on its way to one addressee: true drops it (counted in `dropped`).
  std::function<bool(DPID from, DPID to, const UByte* data, size_t size)> dropIf;

  size_t sent = 0;
  size_t dropped = 0;
  std::vector<std::vector<UByte>> log;  // every accepted send's bytes, in order
  bool keepLog = false;

  bool Send(DPID from, DPID to, const UByte* data, size_t size) override {
    if (refuseSends) return false;
    ++sent;
    if (keepLog) log.emplace_back(data, data + size);
    auto g = groups_.find(to);
    if (g == groups_.end()) {
      Deliver(from, to, data, size);
    } else {
      for (DPID member : g->second) Deliver(from, member, data, size);
    }
    return true;
  }

  // Guaranteed: never lost, and delayed without jitter so that such sends keep their order.
  bool SendGuaranteed(DPID from, DPID to, const UByte* data, size_t size) override {
    if (refuseSends) return false;
    ++sent;
    if (keepLog) log.emplace_back(data, data + size);
    auto g = groups_.find(to);
    if (g == groups_.end()) {
      Deliver(from, to, data, size, true);
    } else {
      for (DPID member : g->second) Deliver(from, member, data, size, true);
    }
    return true;
  }

  bool Receive(DPID to, DPID& from, std::vector<UByte>& data) override {
    auto& q = queues_[to];
    // The earliest due message that is due now; among equals the one sent first.
    auto best = q.end();
    for (auto it = q.begin(); it != q.end(); ++it) {
      if (it->due > now_) continue;
      if (best == q.end() || it->due < best->due || (it->due == best->due && it->seq < best->seq))
        best = it;
    }
    if (best == q.end()) return false;
    from = best->from;
    data = best->data;
    q.erase(best);
    return true;
  }

  // A message straight into a player's queue, due now (tests of bad input).
  void Inject(DPID from, DPID to, std::vector<UByte> data) {
    queues_[to].push_back({from, std::move(data), now_, seq_++});
  }

  size_t Pending(DPID to) { return queues_[to].size(); }

 private:
  struct Msg {
    DPID from;
    std::vector<UByte> data;
    uint64_t due;
    uint64_t seq;
  };

  const Impair* Find(DPID from, DPID to) const {
    for (auto key : {std::pair{from, to}, std::pair{from, DPID{0}}, std::pair{DPID{0}, to},
                     std::pair{DPID{0}, DPID{0}}}) {
      auto it = impair_.find(key);
      if (it != impair_.end()) return &it->second;
    }
    return nullptr;
  }

  void Deliver(DPID from, DPID to, const UByte* data, size_t size, bool guaranteed = false) {
    // A chosen drop is the test's own: it takes guaranteed sends too (a cut cable).
    if (dropIf && dropIf(from, to, data, size)) {
      ++dropped;
      return;
    }
    uint64_t due = now_;
    if (const Impair* imp = Find(from, to)) {
      std::uniform_real_distribution<double> share(0.0, 1.0);
      if (!guaranteed && share(rng_) < imp->loss) {
        ++dropped;
        return;
      }
      int delay = imp->delayMs;
      if (!guaranteed && imp->jitterMs > 0) {
        std::uniform_int_distribution<int> jitter(-imp->jitterMs, imp->jitterMs);
        delay += jitter(rng_);
      }
      if (delay > 0) due += static_cast<uint64_t>(delay);
    }
    queues_[to].push_back({from, std::vector<UByte>(data, data + size), due, seq_++});
  }

  std::mt19937 rng_;
  uint64_t now_ = 0;
  uint64_t seq_ = 0;
  std::map<DPID, std::set<DPID>> groups_;
  std::map<std::pair<DPID, DPID>, Impair> impair_;
  std::map<DPID, std::deque<Msg>> queues_;
};

// Installs the link for one test and puts the session's back.
class LinkScope {
 public:
  explicit LinkScope(PacketLink& link) { SetPacketLink(&link); }
  ~LinkScope() { SetPacketLink(nullptr); }
  LinkScope(const LinkScope&) = delete;
  LinkScope& operator=(const LinkScope&) = delete;
};

}  // namespace nettest
