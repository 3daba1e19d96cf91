#pragma once
// How a view sets up the display: the desktop's mode chosen from the library's mode list, and
// the game settings' detail, quality and filtering words turned into renderer calls.

#include "core/types.h"
#include "world/campaign_hooks.h"
#include "world/shell_hooks.h"

class CLib3D;
struct ModeList;

// The settings' mode number that asks for the desktop's mode.
constexpr SLong kChooseDesktopMode = 0xffff;

// The last listed mode with the desktop's width, height, depth and refresh whose height x 100 /
// width lies between 75 and 80 (4:3 and 5:4); 0 when none does.
SLong ChooseDesktopMode(const ModeList& modes, const DesktopMode& desktop);

// SwapMaxShade(detail + 5); SetRenderMode 6, 5, 4 or 3 for quality 0, 1, 2 and others;
// SetRenderMode 2, 1 or 0 for filtering 0, 1, and 2 or 3; from filtering 4 on SetRenderMode(0)
// and SetAnisotropy 0-3 (2, 4, 8, 16 samples).
void ApplyRendererSettings(CLib3D& lib, const GameSettingsWords& settings);
