#pragma once
// The campaign's answers to the simulated world's questions (CampaignHooks): the day and time,
// the squadrons, item battlefields and tracked convoys, the packages of a campaign load, and the
// 3D results taken as the instance closes. Installed at start-up by app/wiring.cpp.

struct CampaignHooks;

namespace campaign {
void FillCampaignHooks(CampaignHooks& hooks);
// The squadron diary's part of them (diary_hooks.cpp).
void FillDiaryHooks(CampaignHooks& hooks);
void ResetDiaryHooksForTests();

// The package battlefield sequence's view of a package: in use when it has a status and a
// route, as the battlefield writer writes them (so that file 0x8401 + n is the n-th of them).
bool IsPackageFlown(int package);
}  // namespace campaign
