/*
 * Holds one file-local instance of each hook struct behind a setter and a getter. Installing hooks
 * replaces a whole struct at once, and callers fetch the current struct by reference when they
 * need it. Two helpers sit beside them: one asks the landscape hooks for the wind, the other gives
 * an item's own position.
 */
#include "world/world_hooks.h"

#include "world/ai_hooks.h"
#include "world/campaign_hooks.h"
#include "world/engine3d_hooks.h"
#include "world/flight_hooks.h"
#include "world/item.h"
#include "world/frontend_hooks.h"
#include "world/landscape_hooks.h"
#include "world/net_hooks.h"
#include "world/shell_hooks.h"
#include "world/sim_hooks.h"
#include "world/sound_hooks.h"
#include "world/views_hooks.h"

namespace {
// Each instance starts with its struct's own defaults, which a getter returns until a setter has
// run.
AiHooks g_aiHooks;
CampaignHooks g_campaignHooks;
Engine3dHooks g_engine3dHooks;
FlightHooks g_flightHooks;
FrontendHooks g_frontendHooks;
LandscapeHooks g_landscapeHooks;
NetHooks g_netHooks;
ShellHooks g_shellHooks;
SimHooks g_simHooks;
SoundHooks g_soundHooks;
ViewsHooks g_viewsHooks;
}  // namespace

// The whole struct is copied in, so to change a single hook start from a copy of the current
// struct; otherwise the other hooks are replaced too.
void SetAiHooks(const AiHooks& hooks) {
  g_aiHooks = hooks;
}
// Returns the live instance, not a snapshot: a reference that is kept sees whatever a later setter
// or reset stores.
const AiHooks& GetAiHooks() {
  return g_aiHooks;
}

void SetCampaignHooks(const CampaignHooks& hooks) {
  g_campaignHooks = hooks;
}
const CampaignHooks& GetCampaignHooks() {
  return g_campaignHooks;
}

void SetEngine3dHooks(const Engine3dHooks& hooks) {
  g_engine3dHooks = hooks;
}
const Engine3dHooks& GetEngine3dHooks() {
  return g_engine3dHooks;
}

void SetFlightHooks(const FlightHooks& hooks) {
  g_flightHooks = hooks;
}
const FlightHooks& GetFlightHooks() {
  return g_flightHooks;
}

void SetFrontendHooks(const FrontendHooks& hooks) {
  g_frontendHooks = hooks;
}
const FrontendHooks& GetFrontendHooks() {
  return g_frontendHooks;
}

void SetLandscapeHooks(const LandscapeHooks& hooks) {
  g_landscapeHooks = hooks;
}
const LandscapeHooks& GetLandscapeHooks() {
  return g_landscapeHooks;
}

// Both outputs are zeroed before the hook runs, so a hook that leaves them alone yields heading 0
// and speed 0 instead of the caller's old values.
void GetWindHdgSpeed(SLong height, Angles& heading, SLong& speed) {
  heading = ANGLES_0Deg;
  speed = 0;
  g_landscapeHooks.getWindHdgSpeed(height, heading, speed);
}

// The result points into the item, so it follows later moves and must not outlive the item.
const Coords3D* DefaultShownPosition(const item* it) {
  return it != nullptr ? &it->World : nullptr;
}

void SetNetHooks(const NetHooks& hooks) {
  g_netHooks = hooks;
}
const NetHooks& GetNetHooks() {
  return g_netHooks;
}

void SetShellHooks(const ShellHooks& hooks) {
  g_shellHooks = hooks;
}
const ShellHooks& GetShellHooks() {
  return g_shellHooks;
}

void SetSimHooks(const SimHooks& hooks) {
  g_simHooks = hooks;
}
const SimHooks& GetSimHooks() {
  return g_simHooks;
}

void SetSoundHooks(const SoundHooks& hooks) {
  g_soundHooks = hooks;
}
const SoundHooks& GetSoundHooks() {
  return g_soundHooks;
}

void SetViewsHooks(const ViewsHooks& hooks) {
  g_viewsHooks = hooks;
}
const ViewsHooks& GetViewsHooks() {
  return g_viewsHooks;
}

namespace world_hooks {
// A hook struct added to this file needs a line here too, or its hooks would carry over from one
// test to the next.
void ResetForTests() {
  SetAiHooks(AiHooks{});
  SetCampaignHooks(CampaignHooks{});
  SetEngine3dHooks(Engine3dHooks{});
  SetFlightHooks(FlightHooks{});
  SetFrontendHooks(FrontendHooks{});
  SetLandscapeHooks(LandscapeHooks{});
  SetNetHooks(NetHooks{});
  SetShellHooks(ShellHooks{});
  SetSimHooks(SimHooks{});
  SetSoundHooks(SoundHooks{});
  SetViewsHooks(ViewsHooks{});
}
}  // namespace world_hooks
