#include "net/net_reset.h"

#include "net/dplay.h"
#include "net/h2h_player.h"

namespace net {

void ResetForTests() {
  _DPlay.Reset();
  h2h::ClearAll();
}

}  // namespace net
