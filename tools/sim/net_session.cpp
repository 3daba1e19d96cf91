#include "net_session.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "net/dplay.h"
#include "net/h2h_player.h"
#include "net/session_handler.h"
#include "platform/net/session.h"
#include "world/frontend_hooks.h"

namespace simtool {
namespace {

constexpr auto kMoveCycle = std::chrono::milliseconds(40);
constexpr long kGuestTicks = 25;
// A guest that has not yet seen the host's record and a chat line waits on, up to this.
constexpr long kGuestMostTicks = 250;

FILE* g_netOut = nullptr;
FILE* g_netErr = nullptr;
long g_netChatLines = 0;

// The front end's lines: the chat list and the texts of a failed join.
void InstallFrontEnd(FILE* out, FILE* err) {
  g_netOut = out;
  g_netErr = err;
  FrontendHooks hooks = GetFrontendHooks();
  hooks.chatLine = [](const char* name, const char* text) {
    std::fprintf(g_netOut, "chat: %s: %s\n", name, text);
    std::fflush(g_netOut);
    ++g_netChatLines;
  };
  hooks.showMessageText = [](SLong text) {
    const char* shown = text == TEXT_WRONG_PASSWORD ? "Incorrect password"
                        : text == TEXT_NO_HOST      ? "Could not contact host"
                                                    : "the session failed";
    std::fprintf(g_netErr, "zarvenhold-sim: %s\n", shown);
    std::fflush(g_netErr);
  };
  SetFrontendHooks(hooks);
}

// The player table as this computer sees it, a line when it changes.
void PrintTable(const char* who, std::string& last, FILE* out) {
  std::string line;
  for (int s = 0; s < H2H_SLOTS; ++s) {
    const H2HPlayerRecord& r = H2H_Player[static_cast<size_t>(s)];
    if (r.status == H2H_FREE) continue;
    char entry[96];
    std::snprintf(entry, sizeof entry, " %d:%s(%d)", s, r.name, r.status);
    line.append(entry);
  }
  _DPlay.uiRefresh = 0;
  if (line == last) return;
  last = line;
  std::fprintf(out, "%s table:%s\n", who, line.c_str());
  std::fflush(out);
}

std::string Hex(DPID id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", id);
  return text;
}

// The roster as this computer sees it, a line when it changes.
void PrintPlayers(const char* who, std::string& last, FILE* out) {
  std::string line;
  int people = 0;
  for (const auto& p : _DPlay.play->Players()) {
    if (p.group) continue;
    ++people;
    line.push_back(' ');
    line.append(Hex(p.id));
    if (p.id == _DPlay.hostAggregator) line.append("(aggregator)");
    if (p.id == _DPlay.ownPlayer) line.append("(own)");
  }
  if (line == last) return;
  last = line;
  std::fprintf(out, "%s sees %d players:%s\n", who, people, line.c_str());
  std::fflush(out);
}

// System messages: destroyed players and a lost session. True when the session was lost.
bool HandleMessages(const char* who, std::set<DPID>& gone, FILE* out) {
  const UByte* data = nullptr;
  ULong size = 0;
  DPID from = 0;
  bool lost = false;
  while (_DPlay.ReceiveMessage(data, size, from, RECEIVE_TO_PLAYER)) {
    if (from == _DPlay.hostAggregator) continue;
    if (from != 0) {
      Session_Handler.HandleGameMessage(data, size, from);
      continue;
    }
    Session_Handler.HandleSystemMessage(data, size);
    if (size < 4) continue;
    int32_t fields[3] = {};
    std::memcpy(fields, data, std::min<size_t>(size, sizeof fields));
    if (fields[0] == platform::net::kSysDestroyPlayerOrGroup && size >= 12 &&
        fields[1] == platform::net::kSysKindPlayer) {
      gone.insert(static_cast<DPID>(fields[2]));
      std::fprintf(out, "%s: player destroyed %s\n", who,
                   Hex(static_cast<DPID>(fields[2])).c_str());
    } else if (fields[0] == platform::net::kSysSessionLost) {
      std::fprintf(out, "%s: session lost\n", who);
      lost = true;
    }
  }
  if (_DPlay.announcePending != 0) {
    Session_Handler.AnnouncePlayer();
    _DPlay.announcePending = 0;
  }
  std::fflush(out);
  return lost;
}

void TakePassword() {
  // Never from the command line, never printed. Once taken it is wiped from the environment in
  // place: the strings sit at the top of the main stack, where a crash dump of the stack or
  // /proc/PID/environ would show them, and children would inherit them.
  char* password = std::getenv("ZV_SESSION_PASSWORD");
  std::memset(_DPlay.sessionPassword, 0, sizeof _DPlay.sessionPassword);
  if (password == nullptr) return;
  std::memcpy(_DPlay.sessionPassword, password,
              strnlen(password, sizeof _DPlay.sessionPassword - 1));
  std::memset(password, 0, std::strlen(password));
  unsetenv("ZV_SESSION_PASSWORD");
}

int Host(const SimOptions& options, FILE* out, FILE* err) {
  _DPlay.sessionPort = static_cast<uint16_t>(options.hostPort);
  if (!_DPlay.OpenDirectPlay() || !_DPlay.SelectServiceProvider("UDP/IP")) {
    std::fprintf(err, "zarvenhold-sim: no network\n");
    return 1;
  }
  if (options.netTimeout > 0) _DPlay.timeout = options.netTimeout;
  _DPlay.commsMode = 1;
  if (!_DPlay.OpenSession("Host", "Zarvenhold") || !_DPlay.CreateLocalPlayer("Host")) {
    std::fprintf(err, "zarvenhold-sim: could not host a session on port %ld\n", options.hostPort);
    return 1;
  }
  std::fprintf(out, "hosting \"Zarvenhold\" on 127.0.0.1 port %u\n", _DPlay.play->Port());
  std::fflush(out);
  std::string last;
  std::string lastTable;
  std::set<DPID> gone;
  bool sawGuest = false;
  bool welcomed = false;
  for (long tick = 0; tick < options.ticks; ++tick) {
    PrintPlayers("host", last, out);
    HandleMessages("host", gone, out);
    PrintTable("host", lastTable, out);
    // The guest speaks first, once it is in the group; the host answers.
    if (!welcomed && g_netChatLines > 0) {
      Session_Handler.SendChat("Welcome to the squadron");
      welcomed = true;
    }
    _DPlay.DrainHostMessages();
    size_t guests = 0;
    for (const auto& p : _DPlay.play->Players()) {
      if (!p.group && !p.local) ++guests;
    }
    sawGuest = sawGuest || guests > 0;
    // Done once every guest has gone.
    if (sawGuest && guests == 0) break;
    std::this_thread::sleep_for(kMoveCycle);
  }
  _DPlay.CloseSession();
  std::fprintf(out, "host: closed\n");
  return sawGuest ? 0 : 1;
}

int Join(const SimOptions& options, FILE* out, FILE* err) {
  _DPlay.sessionAddress = options.joinAddress;
  _DPlay.sessionPort = static_cast<uint16_t>(options.joinPort);
  if (!_DPlay.OpenDirectPlay() || !_DPlay.SelectServiceProvider("UDP/IP")) {
    std::fprintf(err, "zarvenhold-sim: no network\n");
    return 1;
  }
  if (options.netTimeout > 0) _DPlay.timeout = options.netTimeout;
  if (!JoinFirstSession(nullptr)) {
    std::fprintf(err, "zarvenhold-sim: could not join %s:%ld\n", options.joinAddress.c_str(),
                 options.joinPort);
    _DPlay.CloseSession();
    return 1;
  }
  // The host answers with a slot only for the session's password (shown on failure).
  if (!Session_Handler.JoinWithPassword("Guest")) {
    _DPlay.LeaveSession();
    _DPlay.CloseSession();
    return 1;
  }
  std::fprintf(out, "joined \"%s\" as %s\n", _DPlay.sessionName, Hex(_DPlay.ownPlayer).c_str());
  std::string last;
  std::string lastTable;
  std::set<DPID> gone;
  const long ticks = options.vanishAfter >= 0 ? options.vanishAfter : kGuestTicks;
  bool chatted = false;
  for (long tick = 0; tick < kGuestMostTicks; ++tick) {
    PrintPlayers("guest", last, out);
    if (HandleMessages("guest", gone, out)) break;
    PrintTable("guest", lastTable, out);
    if (!chatted && H2H_Player[0].name[0] != '\0') {
      Session_Handler.SendChat("Guest reporting");
      chatted = true;
    }
    // A vanishing guest goes at its tick; one that leaves has first met the host and heard him.
    if (tick + 1 >= ticks && (options.vanishAfter >= 0 || (chatted && g_netChatLines > 0))) break;
    std::this_thread::sleep_for(kMoveCycle);
  }
  PrintPlayers("guest", last, out);
  if (options.vanishAfter >= 0) {
    // Gone without a word: the host finds out by its time-out.
    std::fprintf(out, "guest: vanishing\n");
    std::fflush(out);
    std::_Exit(0);
  }
  _DPlay.LeaveSession();
  _DPlay.CloseSession();
  std::fprintf(out, "guest: left\n");
  return 0;
}

}  // namespace

int RunNetSession(const SimOptions& options, FILE* out, FILE* err) {
  StartNet();
  TakePassword();
  InstallFrontEnd(out, err);
  const int result = options.hostPort >= 0 ? Host(options, out, err) : Join(options, out, err);
  StopNet();
  return result;
}

}  // namespace simtool
