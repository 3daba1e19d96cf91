#include "net/net_hooks_install.h"

#include "net/dplay.h"
#include "world/net_hooks.h"

namespace net {

void FillNetHooks(NetHooks& hooks) {
  hooks.isMultiplayer = [] { return _DPlay.playersCreated != 0; };
  hooks.gameType = [] { return _DPlay.GameType; };
  hooks.isConnected = [] { return _DPlay.play != nullptr && _DPlay.play->IsOpen(); };
  hooks.hasSession = [] { return _DPlay.playersCreated != 0; };
  hooks.isRunning = [] { return _DPlay.gameRunning != 0; };
  hooks.setRunning = [](bool on) { _DPlay.gameRunning = on ? 1 : 0; };
  hooks.localPlayerSlot = [] { return _DPlay.mySlot; };
}

}  // namespace net
