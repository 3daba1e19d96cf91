#pragma once
// The main loop's recovery of a lost graphics device, and the pause of the 3D views that the
// renderer asks for before it releases the device's objects.
//
//   app::DeviceLossState loss;
//   for (;;) {                           // each turn of the main loop
//     app::DeviceLossStep(*TheRenderer(), loss);
//     ...
//   }

class Renderer;

namespace app {

// The notice shown once per loss, and its caption.
constexpr const char* kDeviceLostNotice =
    "Please do not Alt Tab out of this application and do not run any programs like virus "
    "checkers that might open popups. However, you should be able to alt tab back and after a "
    "while this application should come up again.";
constexpr const char* kDeviceLostCaption = "Zarvenhold";
// The wait between two questions to a lost device.
constexpr unsigned kDeviceLostPollMs = 100;

struct DeviceLossState {
  bool released = false;  // this loss's release and notice are done
};

// One turn's device-loss handling. While DeviceLostFlag is raised: the first time per loss the
// device's objects are released for a reset (the views paused first) and the notice is shown;
// then the device is asked whether it can be reset. When it can, the renderer resets it and
// makes everything again, and the flag is cleared; otherwise the turn sleeps 100 ms.
void DeviceLossStep(Renderer& renderer, DeviceLossState& state);

// When a 3D view is active: pauses every instance, waits for the end of each view's drawing,
// then waits in 1 ms sleeps until the draw threads have passed without drawing (and so let go
// of the device).
void Pause3DDrawing();

}  // namespace app
