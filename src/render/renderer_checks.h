#pragma once
// The renderer's handling of a device call's result, shared by its source files.

#include "platform/gfx/d3d9_types.h"

namespace renderer_checks {

// The source name in the renderer's traces.
inline constexpr const char* kSource = "RenderD3D9";

// Stores the result as the last one and reports a failure (the trace "<result> in RenderD3D9
// at line <line>" and a fatal error); true on success.
bool Checked(gfx::HRESULT result, int line);

}  // namespace renderer_checks
