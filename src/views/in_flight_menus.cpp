/*
 * Builds the menus and panels used in flight (map, radio, reply, quit, replay and viewer) and
 * carries out what their entries choose. The MenuSet constructor lays out the fixed tables, while
 * lists that depend on the moment are filled when their menu opens or just before. Opening a menu
 * only places it in State().requested; a choice callback then returns the menu to show next, the
 * same one to stay, or null to leave. State() also carries choices between menus: the radio menus
 * must set chosenDecision before the option menus read it. Decisions chosen in a menu or by a
 * direct command go through IssueDecision, and destinations through ChooseAccelTarget.
 * InstallMenuHooks connects the openers to the view and radio hooks.
 */
#include "views/in_flight_menus.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "ai/decisions/decisions.h"
#include "ai/groups/group_queries.h"
#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "input/key_state.h"
#include "sim/host/host_state.h"
#include "sim/host/view_3d.h"
#include "sim/movement/movecode.h"
#include "sim/player/manual_pilot.h"
#include "sound/radio_hooks.h"
#include "views/menu_texts.h"
#include "world/frontend_hooks.h"
#include "world/item_air_struc.h"
#include "world/net_hooks.h"
#include "world/persons2.h"
#include "world/vehicle_types.h"
#include "world/views_hooks.h"
#include "world/waypoint.h"

namespace menus {
namespace {

// ---- the world as the menus see it ------------------------------------------------------

AirStruc* Player() {
  // Routes and decisions go by this aircraft, while the radio and dying tests read
  // Manual_Pilot.ControlledAC2. The two come from separate pointers, so one should not be swapped
  // for the other.
  return Persons2::PlayerGhostAC;
}

bool Multiplayer() {
  return GetNetHooks().isMultiplayer();
}

bool Dying(const AirStruc* aircraft) {
  // A missing aircraft counts as dying, which spares the openers a null test of their own.
  return aircraft == nullptr || aircraft->Status.deadtime != 0 || aircraft->Status.deaded != 0;
}

// The controlled aircraft's type flies aerobatics (the radio is offered on the map).
bool HasRadio() {
  const AirStruc* ac = Manual_Pilot.ControlledAC2;
  return ac != nullptr && ac->classtype != nullptr && ac->classtype->AerobaticClass() != 0;
}

WayPoint* NextWaypoint(AirStruc* player) {
  if (player == nullptr || player->waypoint == nullptr) return nullptr;
  // The size field serves as the type tag: the cast below is valid only for an item that really is
  // a WayPoint, and anything else is treated as no waypoint.
  if (player->waypoint->Status.size != WAYPOINTSIZE) return nullptr;
  return static_cast<WayPoint*>(player->waypoint);
}

bool Accelerated() {
  const ViewPoint* view = ViewPoint::Current();
  // Without a current view nothing counts as accelerated, and CloseMenus then does nothing.
  return view != nullptr && View3d::IsAccelerated(view->owner);
}

void StoreAccel(UByte value) {
  // Replaces the whole byte, including request bits already set in it. OrAccel adds bits and keeps
  // the others, so where both are used the store has to come first.
  AccelerationByte.store(value);
}

void OrAccel(UByte bits) {
  AccelerationByte.fetch_or(bits);
}

void LeaveMapView() {
  if (ViewPoint* view = ViewPoint::Current()) view->RestoreAfterMap();
}

InFlightMenu* MapMenuFor() {
  return HasRadio() ? &Menus().MapMenu : &Menus().MapMenuNoRadio;
}

AirStruc* CombatTarget(AirStruc* player) {
  if (player == nullptr || player->ai.unfriendly == nullptr) return nullptr;
  // The same size test as for waypoints: an opponent that is not an aircraft gives no target, and
  // the decision is then issued with a null one.
  if (player->ai.unfriendly->Status.size != AIRSTRUCSIZE) return nullptr;
  return static_cast<AirStruc*>(player->ai.unfriendly);
}

// ---- building the tables -------------------------------------------------------------------

struct ItemSpec {
  UWord text;
  UByte code;
  MenuCallback callback;
  // SetItems turns this into the kHiddenItem flag; the item still keeps its place, code and
  // callback.
  bool hidden = false;
};

void SetItems(InFlightMenu& menu, std::initializer_list<ItemSpec> list) {
  int i = 0;
  for (const ItemSpec& spec : list) {
    // One place is held back for the closing empty item, so entries beyond kMaxMenuItems - 1 are
    // dropped without notice.
    if (i >= kMaxMenuItems - 1) break;
    menu.items[i++] =
        MenuItem{spec.text, spec.hidden ? kHiddenItem : UByte{0}, spec.code, spec.callback};
  }
  // The empty item marks the end of the list. When a menu is refilled with a shorter list, older
  // entries may still lie behind it.
  menu.items[i] = MenuItem{};
}

ItemSpec Line() {
  // Takes up a row without a callback, which keeps the rows below at the same place when an entry
  // is not offered.
  return ItemSpec{TXT_LINE, kCodeLine, nullptr};
}

ItemSpec Hidden13(MenuCallback callback) {
  // Passes code 13 to the menu's own callback. In MapChoice, for instance, 13 falls into the
  // default branch together with the Exit row's 9.
  return ItemSpec{TXT_LINE, 13, callback, true};
}

void MapLayout(InFlightMenu& m, MenuOpen open, MenuDraw draw) {
  // The shared look of the map menus, so a change here moves them all. The box starts at 370, 34
  // and is 241 by 272, which puts its far corner at 611, 306.
  m.flags = 0x181;
  m.x = 370;
  m.y = 34;
  m.background = 0x820C;
  m.width = 241;
  m.height = 272;
  m.itemX = 10;
  m.itemY = 10;
  m.cellWidth = 241;
  m.cellHeight = 10;
  m.columns = 1;
  m.colour = 0xFF000000;
  m.selectedColour = 0xFFFF0000;
  m.open = open;
  m.draw = draw;
}

void RadioLayout(InFlightMenu& m, MenuOpen open, MenuDraw draw) {
  // Unlike MapLayout this sets no width, height or cell sizes; those stay as InFlightMenu starts
  // them.
  m.flags = 0x84;
  m.x = 370;
  m.y = 34;
  m.background = 0x820C;
  m.columns = 1;
  m.colour = 0xFFFFFFFF;
  m.selectedColour = 0xFFFF0000;
  m.open = open;
  m.draw = draw;
}

// Fills an option list from the decision's rows: at most 9, padded with hidden lines when
// asked, then a hidden code-13 item, then "Exit" when asked.
void FillOptions(InFlightMenu& menu, const ai::DecisionAI* decision, MenuCallback callback,
                 bool pad, bool exitItem) {
  int i = 0;
  const ai::DecisionOption* rows = decision != nullptr ? decision->GetOptions() : nullptr;
  const SLong shown = rows != nullptr ? ai::ShownRows(rows) : 0;
  for (SLong k = 0; k < shown && i < kMaxOptionRows; ++k) {
    // The code is the row's index in the decision, which the choice callbacks pass straight to
    // IssueDecision. Leaving out or reordering rows here would issue the wrong option.
    menu.items[i++] =
        MenuItem{static_cast<UWord>(rows[k].text), 0, static_cast<UByte>(k), callback};
  }
  // Padding puts the code-13 item at index kMaxOptionRows however many options are shown, so the
  // items after the options do not move.
  if (pad) {
    while (i < kMaxOptionRows) menu.items[i++] = MenuItem{TXT_LINE, kHiddenItem, kCodeLine};
  }
  // There is no bounds test from here on: the item array needs room for kMaxOptionRows + 3
  // entries, counting the closing one. Codes 9 and 13 must also stay at or above kMaxOptionRows,
  // since the callbacks take lower codes for options.
  menu.items[i++] = MenuItem{TXT_LINE, kHiddenItem, 13, callback};
  if (exitItem) menu.items[i++] = MenuItem{TXT_EXIT, 0, 9, callback};
  menu.items[i] = MenuItem{};
}

// ---- the map menus -------------------------------------------------------------------------

void MapDraw(InFlightMenu* menu) {
  // Navigation runs as part of drawing, so a map menu with no draw callback, such as WaypointMenu,
  // does not go through this call.
  NavigateMenu(menu);
  Canvas().mapExtras(menu);
}

InFlightMenu* MapExit() {
  MenuState& s = State();
  s.recentre = true;
  // In multiplayer the acceleration byte is left alone; the view is restored either way, and null
  // closes the menu.
  if (!Multiplayer()) StoreAccel(kAccelMapLeft);
  LeaveMapView();
  return nullptr;
}

UByte MapOpen(InFlightMenu*) {
  MenuState& s = State();
  s.mapZoom = 0;
  // The highlight starts at the player's next waypoint and is null without one, which is why
  // WaypointChoice tests it before each use.
  s.highlightedWaypoint = NextWaypoint(Player());
  if (!Multiplayer()) StoreAccel(kAccelMapOpened);
  // The code of the Exit row.
  return 9;
}

InFlightMenu* MapChoice(InFlightMenu* menu, UByte*, UByte code) {
  MenuState& s = State();
  switch (code) {
    case 0:
      return &Menus().AccelMenu;
    case 1:
      s.recentre = true;
      return &Menus().WaypointMenu;
    case 2:
      // Without a radio the choice leaves the same menu up.
      return HasRadio() ? &Menus().MapRadioMenu : menu;
    case 3:
      Canvas().recentreAfterMap();
      // Flips the zoom between 0 and 1; MapOpen sets it back to 0.
      s.mapZoom ^= 1;
      return menu;
    default:
      return MapExit();
  }
}

InFlightMenu* AccelExit() {
  if (!Multiplayer()) StoreAccel(kAccelMenuLeft);
  // This must follow the store above, which overwrites the whole byte and would wipe out the
  // request to stop accelerating.
  OrAccel(ACCEL_REQUEST_OFF);
  Manual_Pilot.SetMode(CONTROL_BY_HAND);
  return MapExit();
}

UByte AccelOpen(InFlightMenu* menu) {
  MenuState& s = State();
  AirStruc* player = Player();
  WayPoint* next = NextWaypoint(player);
  // The waypoint destinations are offered only while the player's aircraft is following its route
  // and has a next waypoint. The short-circuit also guards the read of next->wpkind below.
  const bool byWaypoints =
      player != nullptr && player->MoveCode() == AUTO_FOLLOWWP && next != nullptr;
  const bool ip = byWaypoints && next->wpkind <= 5;
  auto choice = [](InFlightMenu* m, UByte*, UByte code) -> InFlightMenu* {
    if (code <= 4) {
      // Rows 0 to 4 become targets 1 to 5, the numbers ChooseAccelTarget works with. The menu
      // stays up after a choice.
      ChooseAccelTarget(code + 1);
      return m;
    }
    return AccelExit();
  };
  auto when = [&](bool on, UWord text, UByte code) {
    // A destination not offered becomes a plain line, so the remaining rows keep their places from
    // one opening to the next.
    return on ? ItemSpec{text, code, choice} : Line();
  };
  SetItems(*menu,
           {ItemSpec{TXT_FORWARD, 0, choice}, when(byWaypoints, TXT_NEXT_WAYPOINT, 1),
            when(byWaypoints, TXT_MESSAGE_SUBJECT, 2), when(ip, TXT_MISSION_IP, 3),
            when(byWaypoints, TXT_HOME, 4), Hidden13(choice), ItemSpec{TXT_EXIT, 9, choice}});
  if (Multiplayer()) s.recentre = true;
  s.mapZoom = 0;
  return 9;
}

InFlightMenu* WaypointChoice(InFlightMenu* menu, UByte*, UByte code) {
  MenuState& s = State();
  s.recentre = true;
  AirStruc* player = Player();
  WayPoint* lit = s.highlightedWaypoint;
  switch (code) {
    case 0:
      if (lit != nullptr && player != nullptr) {
        const NetHooks& net = GetNetHooks();
        // In multiplayer or while recording, the change of waypoint is sent by its UID instead of
        // being written here, so this branch does not alter the route itself.
        if (net.isMultiplayer() || net.isRecording()) {
          net.sendNextWaypoint(lit->UID());
        } else {
          player->waypoint = lit;
        }
      }
      return menu;
    case 1:
      // Target 6 is the player's next waypoint, not the highlighted one; ChooseAccelTarget moves
      // the highlight there.
      ChooseAccelTarget(6);
      return menu;
    case 2:
      // The highlight stays on the route's last waypoint.
      if (lit != nullptr && lit->nextwp != nullptr) s.highlightedWaypoint = lit->nextwp;
      return menu;
    case 3:
      if (lit != nullptr && lit->prevwp != nullptr) s.highlightedWaypoint = lit->prevwp;
      return menu;
    case 4:
      s.mapZoom ^= 1;
      Canvas().recentreAfterMap();
      return menu;
    default:
      // Leaving during acceleration also requests its end, returns control to the pilot and closes
      // the map. Otherwise this goes back one level to the map menu.
      if (Accelerated()) {
        OrAccel(ACCEL_REQUEST_OFF);
        Manual_Pilot.SetMode(CONTROL_BY_HAND);
        return MapExit();
      }
      return MapMenuFor();
  }
}

InFlightMenu* MapRadioChoice(InFlightMenu*, UByte*, UByte code) {
  if (code <= 5) {
    // Codes 0 to 5 are used directly as decision kinds. The result is stored before the option
    // menu opens, because MapDecisionOpen builds its rows from it; with no decision the map menu
    // returns instead of an empty list.
    State().chosenDecision = DecisionOfKind(code);
    return State().chosenDecision != nullptr ? &Menus().MapDecisionMenu : MapMenuFor();
  }
  return MapMenuFor();
}

InFlightMenu* MapDecisionChoice(InFlightMenu*, UByte*, UByte code) {
  if (code < kMaxOptionRows) {
    AirStruc* player = Player();
    // The player is both caller and callee, so IssueDecision makes the player the speaker.
    IssueDecision(State().chosenDecision, code, player, CombatTarget(player), player);
  }
  return MapMenuFor();
}

UByte MapDecisionOpen(InFlightMenu* menu) {
  // Unpadded, so the hidden item and Exit follow directly after the last option.
  FillOptions(*menu, State().chosenDecision, &MapDecisionChoice, false, true);
  return 9;
}

// ---- the radio-style menus -----------------------------------------------------------------

UByte RadioOpen(InFlightMenu*) {
  // The countdown that AccelCountdown, the draw callback of these menus, works with is set again
  // at each opening.
  State().accelcountdown = 8000;
  return kCodeNone;
}

InFlightMenu* RadioChoice(InFlightMenu*, UByte*, UByte code) {
  if (code <= 5) {
    State().chosenDecision = DecisionOfKind(code);
    // A kind that has no decision at the moment closes the menu.
    return State().chosenDecision != nullptr ? &Menus().DecisionMenu : nullptr;
  }
  // Codes 6 and 7 are offered only in the multiplayer table.
  if (code == 6) return &Menus().CommsRecipientMenu;
  if (code == 7) return &Menus().CommsMessageMenu;
  return nullptr;
}

InFlightMenu* DecisionChoice(InFlightMenu*, UByte*, UByte code) {
  if (code < kMaxOptionRows) {
    AirStruc* player = Player();
    IssueDecision(State().chosenDecision, code, player, CombatTarget(player), player);
  }
  return nullptr;
}

UByte DecisionOpen(InFlightMenu* menu) {
  // Padded, unlike the map's version, so Exit stays on the same row whatever the number of
  // options.
  FillOptions(*menu, State().chosenDecision, &DecisionChoice, true, true);
  return 9;
}

AirStruc* AsAircraft(item* it) {
  // A null item, or one whose size marks it as something else, gives null, so a message about
  // another kind of item carries no aircraft.
  return it != nullptr && it->Status.size == AIRSTRUCSIZE ? static_cast<AirStruc*>(it) : nullptr;
}

InFlightMenu* ReplyChoice(InFlightMenu* menu, UByte*, UByte code) {
  MenuState& s = State();
  const ai::DecisionAI* decision = s.pendingDecision;
  if (decision == nullptr) return nullptr;
  AirStruc* caller = AsAircraft(s.pendingMessage.caller);
  AirStruc* target = AsAircraft(s.pendingMessage.target);
  // The answer is the player's own, about the message's target (often an enemy): the same
  // delivery a multiplayer packet or a replay gets, which knows only the sending player.
  AirStruc* player = Player();
  if (code < kMaxOptionRows) {
    IssueDecision(decision, code, player, target, player);
    // Cleared once answered; a further call then finds nothing pending and closes the menu.
    s.pendingDecision = nullptr;
    return nullptr;
  }
  // The default: the option the AI would take, when the menu shows it.
  const SLong text = ai::ChooseDecisionOption(decision, caller, target);
  const ai::DecisionOption* rows = decision != nullptr ? decision->GetOptions() : nullptr;
  const SLong shown = rows != nullptr ? ai::ShownRows(rows) : 0;
  for (SLong k = 0; k < shown && k < kMaxOptionRows; ++k) {
    if (text != 0 && rows[k].text == text) {
      IssueDecision(decision, k, player, target, player);
      s.pendingDecision = nullptr;
      return nullptr;
    }
  }
  // The default was not among the shown rows, so nothing is issued and the decision stays pending
  // for another answer.
  return menu;
}

UByte ReplyOpen(InFlightMenu*) {
  State().accelcountdown = 8000;
  return 9;
}

UByte ContinueQuitOpen(InFlightMenu*) {
  State().accelcountdown = 10000;
  // Code 0 is the Continue row.
  return 0;
}

InFlightMenu* ContinueQuitChoice(InFlightMenu*, UByte*, UByte code) {
  // Only Quit asks to leave the flight; Continue and the hidden item just close the box.
  if (code == 1) RequestExit3d();
  return nullptr;
}

UByte SelectExit(InFlightMenu*) {
  return 9;
}

InFlightMenu* ChatChoice(InFlightMenu*, UByte*, UByte code) {
  // The recipient comes from chatAnswer, which RecipientChoice sets and which is not reset here,
  // so it also holds for later messages.
  if (code <= 7) GetNetHooks().sendChat(code, State().chatAnswer);
  return nullptr;
}

InFlightMenu* RecipientChoice(InFlightMenu*, UByte*, UByte code) {
  // Everybody is stored as 1 and the player's own side as 0. Any other code closes the menu and
  // keeps the earlier choice.
  if (code == 0) State().chatAnswer = 1;
  if (code == 1) State().chatAnswer = 0;
  return nullptr;
}

// ---- the replay and viewer panels ------------------------------------------------------------

SpriteTable MakeSprites(UWord plain, UWord lit) {
  SpriteTable table{};
  // Each cell takes two neighbouring records, plain then lit, which share a rectangle but name
  // different images. Cells lie four to a row: cell 5 starts at 32, 32 and fills records 10 and
  // 11.
  for (int k = 0; k < kSpriteRecords / 2; ++k) {
    const auto u = static_cast<UWord>((k % 4) * 32);
    const auto v = static_cast<UWord>((k / 4) * 32);
    table[2 * k] = SpriteRecord{plain, u, v, 32, 32};
    table[2 * k + 1] = SpriteRecord{lit, u, v, 32, 32};
  }
  return table;
}

// Both tables last for the whole run, as State().sprites keeps a pointer to the one in use.
const SpriteTable kReplaySprites = MakeSprites(32, 33);
const SpriteTable kViewerSprites = MakeSprites(29, 30);

// Sprite cells of the panels: 0-11 the buttons (12 the play look of the pause button), 13 and
// 14 the progress bar.
constexpr UByte kPlayCell = 12;

UWord SpriteText(int cell) {
  // Steps by two because of the plain and lit pairs made in MakeSprites: cell 3 is
  // kFirstSpriteText + 6, the plain record.
  return static_cast<UWord>(kFirstSpriteText + 2 * cell);
}

void ReplayMarkers(InFlightMenu*) {
  UByte marks[3] = {0, 0, 0};
  GetNetHooks().replayPositions(marks[0], marks[1], marks[2]);
  const MenuFrame& frame = LastFrame();
  const SLong y = 28 * frame.height / 480;
  for (int i = 0; i < 3; ++i) {
    // Scales a byte to a track of 182 units starting at 5, on a screen 640 wide: a mark of 128
    // gives 91 + 5 = 96, and 192 on a frame 1280 wide.
    const SLong x = (((marks[i] * 182) >> 8) + 5) * frame.width / 640;
    // The third mark is drawn 8 units tall and in its own colour, the other two 12 units tall.
    const bool position = i == 2;
    const SLong top = y - (position ? 8 : 12) * frame.height / 480;
    Canvas().drawLine(x, top, x, y, position ? 31 : 21);
  }
}

InFlightMenu* ReplayChoice(InFlightMenu* menu, UByte*, UByte code) {
  const NetHooks& net = GetNetHooks();
  // Presses are ignored while the replay is busy, and the panel stays as it is.
  if (net.replayBusy()) return menu;
  MenuSet& set = Menus();
  View3d* view = ViewPoint::Current() != nullptr ? ViewPoint::Current()->owner : nullptr;
  switch (code) {
    case 3:
    case 18:
      // One button both pauses and resumes, and the panel on show tells which is meant. Each
      // branch must therefore return the other panel along with changing the pause.
      if (menu == &set.ReplayPanel) {
        net.setMenuFlag(true);
        View3d::SetPaused(view, true);
        return &set.ReplayPausedPanel;
      }
      net.replayCommand(kReplayResume);
      net.setMenuFlag(false);
      View3d::SetPaused(view, false);
      return &set.ReplayPanel;
    case 9:
    case 19:
      RequestExit3d();
      return menu;
    default:
      // The remaining codes, 13 excepted because its item has no callback, are passed on as replay
      // commands, so the button order set in SetReplayItems decides which command each one sends.
      net.replayCommand(code);
      return menu;
  }
}

void SetReplayItems(InFlightMenu& m, bool paused) {
  int i = 0;
  for (int k = 0; k < 12; ++k) {
    // Only the picture changes when paused; the code stays 3, so ReplayChoice handles both looks
    // alike.
    const int cell = (k == 3 && paused) ? kPlayCell : k;
    m.items[i++] = MenuItem{SpriteText(cell), 1, static_cast<UByte>(k), &ReplayChoice};
  }
  for (int k = 0; k < 13; ++k) {
    // Thirteen pieces form the bar, with cell 13 at both ends and cell 14 between them. They carry
    // no callback.
    m.items[i++] = MenuItem{SpriteText(k == 0 || k == 12 ? 13 : 14), 0, kCodeLine, nullptr};
  }
  m.items[i++] = MenuItem{TXT_LINE, kHiddenItem, 19, &ReplayChoice};
  m.items[i++] = MenuItem{TXT_LINE, kHiddenItem, 18, &ReplayChoice};
  m.items[i++] = MenuItem{TXT_LINE, kHiddenItem, 13, nullptr};
  // This closes 28 items, and nothing here checks the limit, so kMaxMenuItems must be at least 29.
  m.items[i] = MenuItem{};
}

void ReplayLayout(InFlightMenu& m, UWord highlight, bool paused) {
  m.flags = 0x2;
  m.width = 320;
  m.height = 32;
  m.cellWidth = 16;
  m.cellHeight = 16;
  m.columns = 12;
  m.highlightTime = highlight;
  m.open = [](InFlightMenu*) { return kCodeNone; };
  m.draw = &ReplayMarkers;
  // MouseOwnership reads this flag and leaves the mouse where it was while such a panel is up.
  m.replayPanel = true;
  SetReplayItems(m, paused);
}

void ViewerDraw(InFlightMenu*) {
  MenuState& s = State();
  // The camera keeps below the viewer's ceiling while the panel shows.
  ViewPoint::viewerPanelShown = true;
  // The selected command is given again at each draw, so a camera movement lasts until
  // ViewerChoice changes the selection.
  if (ViewPoint* view = ViewPoint::Current()) view->MenuViewCommand(s.selected);
  const MenuFrame& frame = LastFrame();
  // The length search stops at the buffer's size, so it does not depend on finding a closing zero.
  const std::string_view caption(s.viewerCaption.data(),
                                 strnlen(s.viewerCaption.data(), s.viewerCaption.size()));
  if (caption.empty()) return;
  const SLong x = (frame.width - MenuTextWidth(caption, frame)) / 2;
  const SLong y = frame.height - (frame.largeFont ? 32 : 16);
  DrawMenuText(caption, x, y, 0xFFFFFFFF, frame);
}

InFlightMenu* ViewerChoice(InFlightMenu* menu, UByte*, UByte code) {
  MenuState& s = State();
  if (code <= 3) {
    // Pressing the same button again turns its command off: with 2 selected, another 2 gives
    // kCodeNone.
    s.selected = s.selected == code ? kCodeNone : code;
    return menu;
  }
  if (code == 4) {
    s.highlight = 100;
    s.selected = 4;
    return menu;
  }
  // Any other code leaves the viewer. The caption and the flag that ViewerDraw raises are cleared
  // here, since they would otherwise outlast the panel.
  RequestExit3d();
  s.viewerCaption.fill(0);
  ViewPoint::viewerPanelShown = false;
  return nullptr;
}

// The single set of menus. State() holds pointers into it, so it must stay at one address.
MenuSet g_set;

// Pending presses of the keys that open a menu, so that they do not act in it.
void ClearOpenerKeys() {
  for (int command :
       {RPM_10, RPM_20, RPM_30, RPM_40, RPM_50, RPM_60, RPM_70, RPM_80, RPM_90, RPM_00, PADLOCKTOG,
        RESETVIEW, ROTUP, ROTDOWN, ROTLEFT, ROTRIGHT, PAUSEKEY, EXITKEY}) {
    // The answer is dropped on purpose: asking is what takes the pending press.
    Key_Tests.KeyPressed(KeyBit(command));
  }
}

void Open(InFlightMenu& menu) {
  MenuState& s = State();
  // A menu already up is not replaced, but a request still waiting is overwritten by a later one.
  if (s.current != nullptr) return;
  // The middle of the 640 by 480 space the menus are laid out in.
  s.mouseX = 320;
  s.mouseY = 240;
  s.requested = &menu;
}

}  // namespace

// Runs while static objects are being set up, so it should only fill tables and not ask about the
// player or the flight. AccelMenu, MapDecisionMenu, DecisionMenu and ReplyMenu get only their
// layout here, and their items on opening.
MenuSet::MenuSet() {
  // Map menus.
  MapLayout(MapMenu, &MapOpen, &MapDraw);
  SetItems(MapMenu, {{TXT_ACCEL, 0, &MapChoice},
                     {TXT_WAYPOINTS, 1, &MapChoice},
                     {TXT_RADIO, 2, &MapChoice},
                     {TXT_ZOOM, 3, &MapChoice},
                     Line(),
                     Hidden13(&MapChoice),
                     {TXT_EXIT, 9, &MapChoice}});
  MapLayout(MapMenuNoRadio, &MapOpen, &MapDraw);
  // A line stands where the radio entry would be, so Zoom and Exit keep the rows they have in
  // MapMenu.
  SetItems(MapMenuNoRadio, {{TXT_ACCEL, 0, &MapChoice},
                            {TXT_WAYPOINTS, 1, &MapChoice},
                            Line(),
                            {TXT_ZOOM, 3, &MapChoice},
                            Line(),
                            Hidden13(&MapChoice),
                            {TXT_EXIT, 9, &MapChoice}});
  MapLayout(AccelMenu, &AccelOpen, &MapDraw);
  MapLayout(WaypointMenu, &SelectExit, nullptr);
  SetItems(WaypointMenu, {{TXT_NEXT_IS_HIGHLIGHTED, 0, &WaypointChoice},
                          {TXT_ACCEL_TO_NEXT, 1, &WaypointChoice},
                          {TXT_NEXT, 2, &WaypointChoice},
                          {TXT_PREV, 3, &WaypointChoice},
                          {TXT_ZOOM, 4, &WaypointChoice},
                          Hidden13(&WaypointChoice),
                          {TXT_EXIT, 9, &WaypointChoice}});
  MapLayout(MapRadioMenu, &SelectExit, &MapDraw);
  SetItems(MapRadioMenu, {{TXT_GROUP_INFO, 0, &MapRadioChoice},
                          {TXT_PRECOMBAT, 1, &MapRadioChoice},
                          {TXT_COMBAT, 2, &MapRadioChoice},
                          {TXT_POSTCOMBAT, 3, &MapRadioChoice},
                          {TXT_TOWER, 4, &MapRadioChoice},
                          {TXT_GROUND_ATTACK, 5, &MapRadioChoice},
                          Line(),
                          Hidden13(&MapRadioChoice),
                          {TXT_EXIT, 9, &MapRadioChoice}});
  MapLayout(MapDecisionMenu, &MapDecisionOpen, &MapDraw);

  // Radio menus.
  const MenuDraw countdown = &AccelCountdown;
  for (InFlightMenu* m : {&RadioMenuLeader, &RadioMenuFighterBomber, &RadioMenuFollower,
                          &RadioMenuTower, &RadioMenuMultiplayer}) {
    RadioLayout(*m, &RadioOpen, countdown);
  }
  const ItemSpec exit{TXT_EXIT, 9, &RadioChoice};
  const ItemSpec hidden = Hidden13(&RadioChoice);
  SetItems(RadioMenuLeader, {{TXT_GROUP_INFO, 0, &RadioChoice},
                             {TXT_PRECOMBAT, 1, &RadioChoice},
                             {TXT_COMBAT, 2, &RadioChoice},
                             {TXT_POSTCOMBAT, 3, &RadioChoice},
                             {TXT_TOWER, 4, &RadioChoice},
                             hidden,
                             hidden,
                             exit});
  SetItems(RadioMenuFighterBomber, {{TXT_GROUP_INFO, 0, &RadioChoice},
                                    {TXT_PRECOMBAT, 1, &RadioChoice},
                                    {TXT_COMBAT, 2, &RadioChoice},
                                    {TXT_POSTCOMBAT, 3, &RadioChoice},
                                    {TXT_TOWER, 4, &RadioChoice},
                                    {TXT_GROUND_ATTACK, 5, &RadioChoice},
                                    hidden,
                                    hidden,
                                    exit});
  // Hidden items replace the entries a follower lacks, so the combat and tower entries stay at the
  // places they have in the leader's table. The same is done for the tower table below.
  SetItems(RadioMenuFollower, {{TXT_GROUP_INFO, 0, &RadioChoice},
                               hidden,
                               {TXT_COMBAT, 2, &RadioChoice},
                               hidden,
                               {TXT_TOWER, 4, &RadioChoice},
                               hidden,
                               hidden,
                               exit});
  SetItems(RadioMenuTower,
           {hidden, hidden, hidden, hidden, {TXT_TOWER, 4, &RadioChoice}, hidden, hidden, exit});
  SetItems(RadioMenuMultiplayer, {{TXT_GROUP_INFO, 0, &RadioChoice},
                                  {TXT_PRECOMBAT, 1, &RadioChoice},
                                  {TXT_COMBAT, 2, &RadioChoice},
                                  {TXT_POSTCOMBAT, 3, &RadioChoice},
                                  {TXT_TOWER, 4, &RadioChoice},
                                  {TXT_GROUND_ATTACK, 5, &RadioChoice},
                                  {TXT_COMMS_PLAYER, 6, &RadioChoice},
                                  {TXT_COMMS_MSG, 7, &RadioChoice},
                                  hidden,
                                  exit});

  RadioLayout(DecisionMenu, &DecisionOpen, nullptr);
  RadioLayout(ReplyMenu, &ReplyOpen, countdown);
  RadioLayout(ContinueQuitMenu, &ContinueQuitOpen, countdown);
  SetItems(ContinueQuitMenu, {{TXT_CONTINUE, 0, &ContinueQuitChoice},
                              {TXT_QUIT, 1, &ContinueQuitChoice},
                              Hidden13(&ContinueQuitChoice)});
  RadioLayout(CommsMessageMenu, &SelectExit, countdown);
  {
    int i = 0;
    for (int k = 0; k < 8; ++k) {
      // The eight texts must be numbered consecutively from kFirstChatText; the code k is the
      // message number ChatChoice sends.
      CommsMessageMenu.items[i++] =
          MenuItem{static_cast<UWord>(kFirstChatText + k), 0, static_cast<UByte>(k), &ChatChoice};
    }
    CommsMessageMenu.items[i++] = MenuItem{TXT_LINE, kHiddenItem, 13, &ChatChoice};
    CommsMessageMenu.items[i++] = MenuItem{TXT_EXIT, 0, 9, &ChatChoice};
    CommsMessageMenu.items[i] = MenuItem{};
  }
  RadioLayout(CommsRecipientMenu, &SelectExit, countdown);
  // Six lines follow the two choices, which puts the hidden item and Exit at indexes 8 and 9, as
  // in the message menu.
  SetItems(CommsRecipientMenu, {{TXT_EVERYBODY, 0, &RecipientChoice},
                                {TXT_MY_SIDE, 1, &RecipientChoice},
                                Line(),
                                Line(),
                                Line(),
                                Line(),
                                Line(),
                                Line(),
                                Hidden13(&RecipientChoice),
                                {TXT_EXIT, 9, &RecipientChoice}});

  ReplayLayout(ReplayPanel, 200, false);
  ReplayLayout(ReplayPausedPanel, 20, true);

  ViewerPanel.flags = 0x40;
  ViewerPanel.width = 320;
  ViewerPanel.height = 32;
  ViewerPanel.cellWidth = 32;
  ViewerPanel.cellHeight = 32;
  ViewerPanel.columns = 6;
  // None of the panel's items carries code 12.
  ViewerPanel.open = [](InFlightMenu*) { return UByte{12}; };
  ViewerPanel.draw = &ViewerDraw;
  {
    int i = 0;
    for (int k = 0; k < 5; ++k) {
      ViewerPanel.items[i++] = MenuItem{SpriteText(k), 1, static_cast<UByte>(k), &ViewerChoice};
    }
    // The sixth button has code 9 rather than 5, and so reaches the leaving branch of
    // ViewerChoice.
    ViewerPanel.items[i++] = MenuItem{SpriteText(5), 1, 9, &ViewerChoice};
    ViewerPanel.items[i++] = MenuItem{TXT_LINE, kHiddenItem, 13, &ViewerChoice};
    ViewerPanel.items[i] = MenuItem{};
  }
}

MenuSet& Menus() {
  return g_set;
}

const ai::DecisionAI* DecisionOfKind(SLong kind) {
  // Checked before the cast, so that no number outside the six kinds is turned into a RadioMenu.
  if (kind < 0 || kind > 5) return nullptr;
  return ai::MenuRoot(static_cast<ai::RadioMenu>(kind), Player());
}

void IssueDecision(const ai::DecisionAI* decision, SLong option, AirStruc* caller, AirStruc* target,
                   AirStruc* callee) {
  // Callers may pass a null decision or an unchecked option; both are dropped here.
  if (decision == nullptr || option < 0 || option >= kMaxOptionRows) return;
  // The row goes to the other machines (or the recording) in multiplayer and while recording;
  // otherwise it runs here, spoken by the player.
  AirStruc* speaker = callee != nullptr ? callee : caller;
  ai::ChooseRow(decision, option, speaker, target);
}

void ChooseAccelTarget(SLong target) {
  MenuState& s = State();
  s.accelTarget = target;
  // In multiplayer only the target number is noted: acceleration, control mode and map are left as
  // they are.
  if (Multiplayer()) return;
  // Turns the target back into the code of the row that chose it: 3 gives 2 in the acceleration
  // menu, and 6 gives 1 in the waypoint menu.
  s.selected = static_cast<UByte>(target == 6 ? 1 : target - 1);
  StoreAccel(kAccelTargetChosen);
  s.recentre = true;
  AirStruc* player = Player();
  WayPoint* next = NextWaypoint(player);
  // Kept by the targets that head for the next or highlighted waypoint; the others set a mode of
  // their own.
  SLong mode = CONTROL_ACCELERATED;
  s.accelTargetItem = nullptr;
  switch (target) {
    case 1:
      mode = 5;
      break;
    case 2:
      s.accelTargetItem = next;
      break;
    case 3:
      mode = 6;
      break;
    case 4:
      mode = 7;
      // The search begins at the next waypoint of the route.
      s.accelTargetItem = ai_groups::FindWaypointByName(next, 7);
      break;
    case 5:
      mode = 7;
      s.accelTargetItem = ai_groups::FindWaypointByName(next, 9);
      break;
    case 6:
      s.accelTargetItem = next;
      s.highlightedWaypoint = next;
      s.mapZoom = 0;
      break;
    default:
      // Any other number takes the waypoint highlighted on the map.
      s.accelTargetItem = s.highlightedWaypoint;
      s.mapZoom = 0;
      break;
  }
  // Comes last, so the target item is already in place when the mode changes.
  Manual_Pilot.SetMode(mode);
}

void OpenMapMenu() {
  ClearOpenerKeys();
  if (Dying(Manual_Pilot.ControlledAC2)) {
    // A dying pilot gets no menu, and the map view is left as well. The opener keys have been
    // cleared by then in either case.
    LeaveMapView();
    return;
  }
  Open(*MapMenuFor());
}

void OpenAccelMenu() {
  ClearOpenerKeys();
  if (Dying(Manual_Pilot.ControlledAC2)) {
    LeaveMapView();
    return;
  }
  Open(Menus().AccelMenu);
}

void OpenRadioMenu() {
  ClearOpenerKeys();
  if (Dying(Manual_Pilot.ControlledAC2)) return;
  MenuSet& set = Menus();
  AirStruc* player = Player();
  if (Multiplayer()) {
    Open(set.RadioMenuMultiplayer);
  } else if (DecisionOfKind(0) == nullptr) {
    // Radio silence: only the tower answers.
    Open(set.RadioMenuTower);
  } else if (player != nullptr && player->formation != 0) {
    // The order of these tests decides the menu: a player with a non-zero formation gets the
    // follower's table even when a ground attack decision exists.
    Open(set.RadioMenuFollower);
  } else if (DecisionOfKind(5) != nullptr) {
    Open(set.RadioMenuFighterBomber);
  } else {
    Open(set.RadioMenuLeader);
  }
}

void OpenDecisionMenu(SLong kind) {
  ClearOpenerKeys();
  MenuState& s = State();
  // Tested before the decision is stored, because a menu already up may still be using
  // chosenDecision.
  if (s.current != nullptr) return;
  s.chosenDecision = DecisionOfKind(kind);
  if (s.chosenDecision != nullptr) Open(Menus().DecisionMenu);
}

void PlayerRadioCommand(SLong kind, SLong option) {
  ClearOpenerKeys();
  if (State().current != nullptr) return;
  AirStruc* player = Player();
  const ai::DecisionAI* decision = DecisionOfKind(kind);
  if (option >= 0 && option < kMaxOptionRows) {
    // Issues the option directly, without showing a menu, and names the player as the target too.
    // A null decision is dropped by IssueDecision.
    IssueDecision(decision, option, player, player, player);
  }
}

void OpenReplyMenu(const RadioCall& message) {
  OpenReplyMenuFor(message, ai::DecisionAt(message.decision));
}

void OpenReplyMenuFor(const RadioCall& message, const ai::DecisionAI* decision) {
  ClearOpenerKeys();
  MenuState& s = State();
  if (Dying(Manual_Pilot.ControlledAC2) || s.current != nullptr) return;
  if (decision == nullptr) return;
  s.pendingMessage = message;
  s.pendingDecision = decision;
  // Filled before the request, because ReplyOpen only sets the countdown. This menu has no Exit
  // row, so leaving it unanswered goes through the hidden item.
  FillOptions(Menus().ReplyMenu, decision, &ReplyChoice, true, false);
  s.accelcountdown = 0;
  // No menu is up at this point, so this call serves to end acceleration. It does nothing at
  // normal speed.
  CloseMenus();
  Open(Menus().ReplyMenu);
}

void OpenContinueQuit() {
  ClearOpenerKeys();
  MenuState& s = State();
  if (Multiplayer()) return;
  const bool campaign = IsCampaignMode(GetFrontendHooks().gameMode());
  // Campaign and other flights have separate settings; with the one that applies switched off, no
  // box appears.
  if (!(campaign ? TLX_Values.CONTINUE_QUIT_BOX_CAMPAIGN : TLX_Values.CONTINUE_QUIT_BOX_QUICK)) {
    return;
  }
  // The box is offered to a pilot who has been shot down: a dying aircraft does not stop it.
  if (s.current != nullptr) return;
  s.accelcountdown = 0;
  CloseMenus();
  Open(Menus().ContinueQuitMenu);
}

void OpenReplayPanel() {
  MenuState& s = State();
  s.sprites = &kReplaySprites;
  // Set directly instead of through Open, so the request is made even while another menu is up and
  // the mouse is not moved.
  s.requested = &Menus().ReplayPausedPanel;
}

void OpenViewerPanel() {
  MenuState& s = State();
  s.sprites = &kViewerSprites;
  s.requested = &Menus().ViewerPanel;
}

void SetViewerCaption(const char* text) {
  MenuState& s = State();
  s.viewerCaption.fill(0);
  if (text == nullptr) return;
  // One byte less than the buffer is copied at most, so after the fill the last byte remains zero
  // and longer text is cut.
  const size_t n = strnlen(text, s.viewerCaption.size() - 1);
  std::memcpy(s.viewerCaption.data(), text, n);
}

void CloseMenus() {
  MenuState& s = State();
  // At normal speed this returns at once and leaves any menu open, so it cannot be used as a
  // general way to close one.
  if (!Accelerated()) return;
  Canvas().recentreAfterMap();
  MoveTicksLeft.store(0);
  if (s.current != nullptr) {
    // The returned menu is ignored; both pointers are cleared by hand because no choice callback
    // is handing back the next menu.
    AccelExit();
    s.current = nullptr;
    s.requested = nullptr;
  } else {
    OrAccel(ACCEL_REQUEST_OFF);
    Manual_Pilot.SetMode(CONTROL_BY_HAND);
  }
  GetViewsHooks().showStatusMessage(0);
}

void ViewMouseStart(bool playback) {
  State().mouseFlies = playback ? 0 : 1;
}

void MouseOwnership() {
  MenuState& s = State();
  // A menu takes the mouse from the cockpit; a replay panel leaves it where it is.
  const InFlightMenu* menu = s.current != nullptr ? s.current : s.requested;
  if (menu != nullptr && !menu->replayPanel) s.mouseFlies = 1;
  if (s.current != nullptr && !s.current->replayPanel) {
    s.mouseMenuMode = true;
  } else if (s.current == nullptr && s.mouseFlies != 0) {
    s.mouseMenuMode = false;
  }
}

void ToggleMouseMode() {
  MenuState& s = State();
  // Changes both fields together: either the mouse flies and menu mode is off, or the reverse.
  if (s.mouseFlies == 1) {
    s.mouseFlies = 0;
    s.mouseMenuMode = true;
  } else {
    s.mouseFlies = 1;
    s.mouseMenuMode = false;
  }
}

bool InFlightMenuOpen() {
  return State().current != nullptr;
}

void InstallMenuHooks() {
  // Starts from the hooks already installed, so entries not set here survive when the copy is
  // written back.
  ViewsHooks hooks = GetViewsHooks();
  hooks.inFlightMenuOpen = &InFlightMenuOpen;
  hooks.closeMenus = &CloseMenus;
  // Drops the pointers only; unlike CloseMenus it leaves acceleration and control mode alone.
  hooks.clearMenuPointers = [] {
    State().current = nullptr;
    State().requested = nullptr;
  };
  hooks.toggleMouseMode = &ToggleMouseMode;
  // The replay asks for its panels itself: they draw with the replay's sprites.
  hooks.showReplayPauseMenu = [] {
    State().sprites = &kReplaySprites;
    State().requested = &Menus().ReplayPausedPanel;
  };
  hooks.showReplayPlayMenu = [] {
    State().sprites = &kReplaySprites;
    State().requested = &Menus().ReplayPanel;
  };
  hooks.openQuitPrompt = &OpenContinueQuit;
  hooks.openReplyMenu = &OpenReplyMenu;
  SetViewsHooks(hooks);
  // A message the radio takes to say: its decision's options in the reply menu.
  RadioHooks radio = GetRadioHooks();
  radio.offerDecision = [](const RadioMessage& message) {
    // A message without a decision has nothing to answer and opens no menu.
    if (message.decision == nullptr) return;
    RadioCall call;
    call.script = static_cast<SLong>(message.script);
    call.kind = static_cast<SLong>(message.kind);
    call.caller = message.caller;
    call.target = message.target;
    call.callee = message.callee;
    call.voice = message.voice;
    call.decision = message.decision->index;
    // Hands over the decision itself, whereas OpenReplyMenu looks one up from the number in the
    // call.
    OpenReplyMenuFor(call, message.decision);
  };
  SetRadioHooks(radio);
}

void ResetForTests() {
  ResetEngineForTests();
  // Assigns into the existing object, so pointers to its menus stay valid while their contents
  // return to the constructor's state.
  g_set = MenuSet{};
}

}  // namespace menus
