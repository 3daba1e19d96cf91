/*
 * Finds program texts by number in a constant array with a binary search. Text does the search,
 * while Lookup and TextOrEmpty call it and differ only in how they report a number the table
 * lacks. A compile-time check guards the order that the search relies on. The array is built by
 * the compiler and not written afterwards, so no setup call is needed and the returned pointers
 * stay valid for the whole run.
 */
#include "core/string_table.h"

#include <algorithm>
#include <iterator>

namespace string_table {
namespace {

// The text points at a string literal, so an entry owns nothing and must not be freed or written
// through.
struct Entry {
  SLong number;
  const char* text;
};

// Sorted by number.
constexpr Entry kTexts[] = {
    {509, "m"},
    {515, "ft"},
    {714, "Speed"},
    {715, "Alt"},
    {716, "mach"},
    {717, "Hdg"},
    {718, "Thrust"},
    {719, "Frames/sec"},
    {720, "Range"},
    {721, "Rel Brg"},
    {722, "Rel Alt"},
    {723, "Viewee"},
    {724, "View"},
    {725, "View requested is not available"},
    {726, "Player"},
    {727, "Enemy"},
    {728, "Friendly"},
    {729, "Target"},
    {730, "Waypoint"},
    {731, "Message"},
    {732, "Padlock"},
    {733, "Inside look forwards"},
    {734, "Inside"},
    {735, "Track"},
    {736, "Reverse Padlock"},
    {737, "Satellite"},
    {738, "Near Satellite"},
    {739, "Fly By"},
    {740, "Chase"},
    {741, "No Cockpit"},
    {912, "Recording"},
    {1522, "View Not Available"},
    {1529, "Key Sensitivity"},
    {1533, "Impact on"},
    {1534, "Impact off"},
    {2834, "Spitfire"},
    {2835, "Hurricane"},
    {2836, "Defiant"},
    {2837, "Blenheim"},
    {2838, "Me109"},
    {2839, "Me110"},
    {2840, "Ju87"},
    {2841, "Do17"},
    {2842, "Ju88"},
    {2843, "He111"},
    {2844, "He59"},
    {3720, "Gun Ammo."},
    {4131, "Start playing Track"},
    {4132, "Stop playing Track"},
    {4133, "Previous Track"},
    {4134, "Next Track"},
    {4135, "Increase Volume"},
    {4136, "Decrease Volume"},
    {4147, "Autopilot activated"},
    {4148, "Autopilot deactivated"},
    {4149, "No WinAmp window found"},
    {4154, "No more messages are shown"},
    {4156, "Messages are shown"},
    {4157, "Labels activated"},
    {4158, "Labels deactivated"},
    {4159, "FlankerView activated"},
    {4160, "FlankerView deactivated"},
    {4161, "Viewmode: fixed"},
    {4162, "Viewmode: panning"},
    {4163, "WobbleView activated"},
    {4164, "WobbleView deactivated"},
    {4165, "Padlock Center uses PAN INPUT DEVICE"},
    {4166, "Padlock Center uses KEYBOARD"},
    {4167, "Padlock Center uses TrackIR"},
    {4212, "Mouse sensitivity increased"},
    {4213, "Mouse sensitivity decreased"},
    // The key reminders ("%s": the names of the keys bound).
    {4214, "You died. Press %s to quit."},
    {4215, "Wheelbrakes active. Press %s or %s to release."},
    {4216,
     "You broke your gear, moron. You might be able to lower it by pressing the emergency "
     "gear lever thingie (%s)."},
    {4217, "Simulation is paused. Press %s to resume."},
    {4218, "You broke your flaps, sucker."},
    {4219, "You bailed out. Press %s to quit."},
    {4222, "Press the %s key to quit."},
    {4223, "Your view is locked to the gunsight. Press the %s key to unlock."},
    {4224, "TrackIR activated."},
    {4225, "TrackIR inactivated."},
    {4234, "You are in interactive cockpit mode. Click the right mouse button to exit this mode."},
    {4239, "Mouse Sensitivity reset"},
    {4240, "Mousewheel Sensitivity increased"},
    {4241, "Mousewheel Sensitivity decreased"},
    {25000, "Waypoints"},
    {25001, "Radio"},
    {25002, "Zoom"},
    {25003, "Forward"},
    {25004, "Next Waypoint"},
    {25005, "Message Subject"},
    {25006, "Mission IP"},
    {25007, "Home"},
    {25008, "Next WP = Highlighted WP"},
    {25009, "Accel To Next WP"},
    {25010, "Next"},
    {25011, "Prev"},
    {25012, "Group Info"},
    {25013, "Precombat"},
    {25014, "Combat"},
    {25015, "Postcombat"},
    {25016, "Tower"},
    {25017, "Ground Attack"},
    {25018, "Comms Player"},
    {25019, "Comms Msg"},
    {25020, "Continue"},
    {25021, "Accel"},
    {25022, "Quit"},
    {25023, "Everybody"},
    {25024, "My side only"},
    {25025, ""},
    {25027, "Exit"},
    {25115, "Loading landscape"},
    {25116, "Creating textures"},
    {25117, "Loading RudiZavavod"},
    {25118, "Waiting ..."},
    {25119, "Loading zzz"},
};

// Compares each entry with its predecessor, hence the start at 1. The test uses >= so that a
// repeated number fails as well as a misplaced one.
constexpr bool SortedByNumber() {
  for (size_t i = 1; i < std::size(kTexts); ++i) {
    if (kTexts[i - 1].number >= kTexts[i].number) return false;
  }
  return true;
}
// The numbers have gaps, such as 4241 to 25000, so a position cannot be worked out from a number.
// With an entry out of order, the search could miss texts that are in the table.
static_assert(SortedByNumber(), "the string table is searched by halves");

}  // namespace

// Texts come back unformatted: 4214 still holds one %s and 4215 two, which the caller has to fill
// with matching arguments.
const char* Text(SLong number) {
  const auto* end = std::end(kTexts);
  // Gives the first entry whose number is not below the one wanted. Asking for 510 stops at 515,
  // and asking for 25120 gives end.
  const auto* it = std::lower_bound(std::begin(kTexts), end, number,
                                    [](const Entry& e, SLong n) { return e.number < n; });
  // The end test has to come first because end must not be dereferenced. The second test turns a
  // near hit, such as 515 for 510, into null.
  return it != end && it->number == number ? it->text : nullptr;
}

bool Lookup(SLong number, std::string& out) {
  const char* text = Text(number);
  // A std::string must not be assigned from a null pointer, so the miss has to leave here.
  if (text == nullptr) return false;
  out = text;
  return true;
}

// For callers that pass the result straight to string functions. It hides whether the number
// exists; use Text or Lookup where that matters.
const char* TextOrEmpty(SLong number) {
  const char* text = Text(number);
  return text != nullptr ? text : "";
}

}  // namespace string_table
