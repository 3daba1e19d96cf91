#pragma once
// Installs the view point's side of ViewsHooks: the world reaches the current view point (made
// and destroyed through the hooks) by them.

namespace views_hooks {

// Fills the view point's hooks into the installed set, keeping the others.
void Install();

// The event cameras' cuts are told as world events ("camera", the UID of the item the view
// shows, the kind) while this is on; the headless runner turns it on with its event lines.
void SetCutNotes(bool on);

}  // namespace views_hooks
