#pragma once
// Installs the overlay's side of ViewsHooks: the status line, the HUD read-outs, the loader
// screen, the overlay's screen and the weapon selection.

namespace overlay_hooks {

// Fills the overlay's hooks into the installed set, keeping the others.
void Install();

}  // namespace overlay_hooks
