/*
 * Puts the shared state of the views back to its start-up values, so that one test cannot affect
 * the next. It calls the reset of one unit after another and assigns the view point's static
 * members directly.
 */
#include "views/views_reset.h"

#include "engine3d/view_point.h"
#include "views/camera_path.h"
#include "views/cockpit_controls.h"
#include "views/frame_capture.h"
#include "views/gauge_texture_names.h"
#include "views/gauges.h"
#include "views/in_flight_menus.h"
#include "views/overlay_frame.h"
#include "views/overlay_loader.h"
#include "views/overlay_menus.h"
#include "views/overlay_state.h"
#include "views/particle_system.h"
#include "views/roving_camera.h"
#include "views/view_key_reminders.h"
#include "views/view_keys.h"

namespace views {

void ResetForTests() {
  GaugeTextureNames::ResetForTests();
  cockpit_controls::ResetForTests();
  gauges::ResetForTests();
  // The camera records are built again by the next view point.
  ViewPoint::Records() = ViewCameraRecords{};
  // These members are static and outlive a view point, so they would carry over into the next test
  // unless cleared here.
  ViewPoint::viewerPanelShown = false;
  ViewPoint::viewerPanelCeiling = 0;
  OverLay::ResetStatusMessagesForTests();
  overlay_state::Reset();
  overlay_loader::ResetForTests();
  menus::ResetForTests();
  overlay_menus::ResetForTests();
  ParticleManager::ResetForTests();
  frame_capture::ResetForTests();
  camera_path::ResetForTests();
  roving_camera::ResetForTests();
  view_keys::ResetForTests();
  key_reminders::ResetForTests();
}

}  // namespace views
