/*
 * Holds the built-in key bindings as a constant table and hands them out in two ways: as a
 * read-only view, or written into a mapping in place of whatever it held. The table keeps no
 * state, so applying it again gives the same bindings.
 */
#include "input/default_keys.h"

#include "input/command_mapping.h"

namespace default_keys {

namespace {

// DirectInput scan codes of the keys and modifiers used below.
constexpr SLong kCtrl = 29, kShift = 42, kAlt = 56;

// No (key, modifier) pair may appear twice, since adding a bound pair throws. The same key may
// return with another modifier: 78 alone is RPM_UP, with kCtrl PROPPITCHUP and with kShift
// SENS_UP. A new row needs a free pair and a key code within 0-767.
constexpr DefaultKeyBinding kBindings[] = {
    // Throttle: the digit row, keypad plus and minus.
    {RPM_10, 2, 0},
    {RPM_20, 3, 0},
    {RPM_30, 4, 0},
    {RPM_40, 5, 0},
    {RPM_50, 6, 0},
    {RPM_60, 7, 0},
    {RPM_70, 8, 0},
    {RPM_80, 9, 0},
    {RPM_90, 10, 0},
    {RPM_00, 11, 0},
    {RPM_ZERO, 11, kCtrl},
    {RPM_UP, 78, 0},
    {RPM_DOWN, 74, 0},
    {MAXPROPPITCH, 201, kCtrl},
    {MINPROPPITCH, 209, kCtrl},
    {PROPPITCHUP, 78, kCtrl},
    {PROPPITCHDOWN, 74, kCtrl},
    // Stick, rudder and trim.
    {ELEVATOR_BACK, 208, 0},
    {ELEVATOR_FORWARD, 200, 0},
    {AILERON_LEFT, 203, 0},
    {AILERON_RIGHT, 205, 0},
    {RUDDER_LEFT, 51, 0},
    {RUDDER_RIGHT, 52, 0},
    {ELEVTRIMUP, 208, kCtrl},
    {ELEVTRIMDOWN, 200, kCtrl},
    {AILTRIMUP, 205, kCtrl},
    {AILTRIMDOWN, 203, kCtrl},
    {RUDTRIMUP, 52, kCtrl},
    {RUDTRIMDOWN, 51, kCtrl},
    {RESETALLTRIM, 19, kCtrl},
    {SENS_UP, 78, kShift},
    {SENS_DOWN, 74, kShift},
    {SPINRECOVERY, 31, kShift},
    // Brakes, engines, fuel, undercarriage.
    {LEFTWHEELBRAKE, 26, 0},
    {RIGHTWHEELBRAKE, 27, 0},
    {CYCLEENGINES, 18, 0},
    {FUELGUAGESELECTOR, 33, kShift},
    {EMERGENCYGEAR, 34, kShift},
    // Weapons.
    {SHOOT, 57, 0},
    {DROPBOMB, 48, 0},
    {CYCLETHROUGHWEAPONS, 17, 0},
    {NEXTWEAPON, 17, kShift},
    {LASTWEAPON, 17, kCtrl},
    {RELOADWEAPON, 19, kShift},
    {DUMPWEAPONS, 32, kCtrl},
    // Views and the field of view; the rotation keys also move through the in-flight menus.
    {ROTUP, 72, 0},
    {ROTDOWN, 80, 0},
    {ROTLEFT, 75, 0},
    {ROTRIGHT, 77, 0},
    {RESETVIEW, 199, 0},
    {PADLOCKTOG, 60, 0},
    {NEXTSHAPEUP, 201, 0},
    {NEXTSHAPEDN, 209, 0},
    {FOV_SMALL, 2, kAlt},
    {FOV_MEDIUM, 3, kAlt},
    {FOV_LARGE, 4, kAlt},
    {FOV_TOGGLE, 47, 0},
    {FOV_JIB01, 47, kShift},
    // The game.
    {PAUSEKEY, 25, 0},
    {EXITKEY, 1, 0},
    {SCREENSHOT, 183, 0},
    {ACCELKEY, 30, 0},
    {ACCELKEY2, 30, kCtrl},
    {EJECTPILOT, 18, kCtrl},
    {RESURRECTKEY, 19, kAlt},
    {SUICIDE, 31, kAlt},
    {RECORDTOGGLE, 50, kShift},
    {RESETRECORD, 50, kCtrl},
    {MEDIA_PREV, 59, kAlt},
    {MEDIA_START, 60, kAlt},
    {MEDIA_STOP, 61, kAlt},
    {MEDIA_NEXT, 62, kAlt},
    {MEDIA_VOLUP, 63, kAlt},
    {MEDIA_VOLDOWN, 64, kAlt},
};

}  // namespace

// The view points at the constant table, so it stays valid for the whole run and the caller owns
// nothing.
std::span<const DefaultKeyBinding> Bindings() {
  return kBindings;
}

void Apply(Command_Mapping& mapping) {
  // Clearing has to come first: a default pair still held by some command would make AddBinding
  // throw, leaving only the rows before it applied.
  mapping.ClearAllBindings();
  for (const DefaultKeyBinding& b : kBindings)
    mapping.AddBinding(b.commandId, b.keyCode, b.modifierKey);
}

}  // namespace default_keys
