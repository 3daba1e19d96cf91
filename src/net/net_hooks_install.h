#pragma once
// What the session answers to the simulated world's questions (NetHooks).

struct NetHooks;

namespace net {
void FillNetHooks(NetHooks& hooks);
}  // namespace net
