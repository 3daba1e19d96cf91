#pragma once
// Calls from the simulated world (world, flight, sim, ai) into the application shell: its main
// window and the 3D host dialog. shell/ lies above the world, so it installs these at start-up
// (app/wiring.cpp); until then each call does the safe nothing its default says. Tests install
// fakes and put the defaults back with world_hooks::ResetForTests().

#include <string>

#include "core/string_table.h"
#include "core/types.h"

// The desktop's mode, recorded at start-up.
struct DesktopMode {
  SLong width = 0;
  SLong height = 0;
  SLong depth = 0;
  SLong refresh = 0;
};

struct ShellHooks {
  // The program runs in a window rather than full screen.
  bool (*isWindowed)() = [] { return false; };
  DesktopMode (*desktopMode)() = [] { return DesktopMode{}; };
  // Posts a command (1 OK, 2 Cancel) to the 3D host dialog's window.
  void (*postHostCommand)(void* host, SLong command) = [](void*, SLong) {};
  // The main window after a 3D session: no thick frame, maximised when windowed.
  void (*restoreMainWindow)() = [] {};
  // Asks the player for a line of text (at most `size` - 1 characters) under a prompt; false
  // when cancelled. Cancelled until the shell exists.
  bool (*promptText)(const char* prompt, char* text, int size) = [](const char*, char*, int) {
    return false;
  };
  // Hands an address to the desktop with a verb ("open"). Nothing opened until the shell exists.
  void (*openWebPage)(const char* address, const char* verb) = [](const char*, const char*) {};
  // A text of the string table by id; empty for none. The program's own table until the shell
  // installs the screens' texts.
  std::string (*stringText)(SLong id) = [](SLong id) {
    return std::string(string_table::TextOrEmpty(id));
  };
};

void SetShellHooks(const ShellHooks& hooks);
const ShellHooks& GetShellHooks();
