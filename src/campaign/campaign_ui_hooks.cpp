/*
 * Passes the campaign's requests to the front end through one replaceable table of function
 * pointers, and answers by itself where a pointer is null. Requests such as a dialog or a quick
 * save are first noted in campaign_calls, so they leave a trace even with no hook set. Queries go
 * to the hook alone or, without one, to a built-in answer.
 */
#include "campaign/campaign_ui_hooks.h"

#include <array>

#include "campaign/campaign_calls.h"
#include "campaign/node_data.h"

namespace {
CampaignUiHooks ui_hooks;
// The posture kept while no command dialog keeps it.
SLong ui_raf_posture = 0;

// Our own squadron numbers for units 64..119 and call-sign words.
constexpr std::array<int, 56> kRafNumbers = {
    1,   3,   17,  19,  25,  29,  32,  41,  43,  46,  54,  56,  64,  65,  72,  73,  74,  79,  85,
    87,  92,  111, 141, 145, 151, 152, 213, 219, 222, 229, 232, 234, 238, 242, 245, 249, 253, 257,
    263, 264, 266, 302, 303, 310, 312, 600, 601, 602, 603, 604, 605, 607, 610, 0,   615, 616};
constexpr std::array<const char*, 24> kCallWords = {
    "Ashen",  "Bramble", "Cobalt",  "Dingle",  "Elder",  "Falcon", "Gannet", "Hollow",
    "Ingot",  "Juniper", "Kestrel", "Lantern", "Marlin", "Nettle", "Osprey", "Pewter",
    "Quarry", "Raven",   "Sable",   "Thistle", "Umber",  "Vesper", "Willow", "Yarrow"};
// The first six serve ids from 1901, the last six ids from 2007; BuiltInUnitText relies on that
// split.
constexpr std::array<const char*, 12> kSurnames = {"Harrow", "Linden",  "Calder",  "Penrose",
                                                   "Ashby",  "Merritt", "Vogel",   "Brandt",
                                                   "Keller", "Strauss", "Richter", "Lorenz"};
}  // namespace

void SetCampaignUiHooks(const CampaignUiHooks& hooks) {
  ui_hooks = hooks;
}
// The reference is to the live table, so a later SetCampaignUiHooks changes what its holder sees.
const CampaignUiHooks& GetCampaignUiHooks() {
  return ui_hooks;
}

namespace campaign {

std::string BuiltInUnitText(SLong id) {
  if (id == 421) return "Squadron";
  static constexpr std::array<const char*, 4> letters = {"J", "S", "Z", "K"};
  static constexpr std::array<const char*, 4> kinds = {"Jagdgeschwader", "Stukageschwader",
                                                       "Zerstorergeschwader", "Kampfgeschwader"};
  static constexpr std::array<const char*, 3> numerals = {"I", "II", "III"};
  if (id >= 3047 && id <= 3050) return letters[static_cast<std::size_t>(id - 3047)];
  if (id >= 2829 && id <= 2832) return kinds[static_cast<std::size_t>(id - 2829)];
  if (id >= 3153 && id <= 3155) return numerals[static_cast<std::size_t>(id - 3153)];
  // Id 3951 is unit 64 and gives "1". The table's 0 stands at unit 117, whose text is empty.
  if (id >= 3887 + 64 && id <= 3887 + 119) {
    const int n = kRafNumbers[static_cast<std::size_t>(id - 3887 - 64)];
    return n == 0 ? std::string() : std::to_string(n);
  }
  // Call signs: Gruppen 21859 + 160..231, squadrons 21859 + 169 + 64..119.
  if (id >= 21859 + 160 && id <= 21859 + 169 + 119) {
    // Word and number together differ for each id: 22092 gives n = 73, so word 1 and number 4,
    // "Bramble 4".
    const SLong n = id - 21859 - 160;
    return std::string(kCallWords[static_cast<std::size_t>(n % 24)]) + " " +
           std::to_string(n / 24 + 1);
  }
  if ((id >= 1901 && id <= 2000) || (id >= 2007 && id <= 2150)) {
    // Id 2015 gives n = 8, so entry 6 + 2 and number 2, "Keller 2". Ids 2001 to 2006 belong to
    // neither range and get the empty string.
    const SLong n = id >= 2007 ? id - 2007 : id - 1901;
    const std::size_t base = id >= 2007 ? 6 : 0;
    return std::string(kSurnames[base + static_cast<std::size_t>(n % 6)]) + " " +
           std::to_string(n / 6 + 1);
  }
  return std::string();
}

// A text hook replaces the built-in names entirely: an empty result from it is returned as it is.
std::string CampaignText(SLong id) {
  return ui_hooks.text != nullptr ? ui_hooks.text(id) : BuiltInUnitText(id);
}

void DirectivesDialog(SLong side) {
  campaign_calls::Record(CampaignCall::DIRECTIVES_DIALOG, side);
  if (ui_hooks.directivesDialog != nullptr) ui_hooks.directivesDialog(side);
}

void DayEndPage(bool open) {
  campaign_calls::Record(CampaignCall::DAY_END_PAGE, open ? 1 : 0);
  if (ui_hooks.dayEndPage != nullptr) ui_hooks.dayEndPage(open ? 1 : 0);
}

void DirectiveWarning() {
  campaign_calls::Record(CampaignCall::DIRECTIVE_WARNING);
  if (ui_hooks.directiveWarning != nullptr) ui_hooks.directiveWarning();
}

void QuickSave() {
  campaign_calls::Record(CampaignCall::QUICK_SAVE);
  if (ui_hooks.quickSave != nullptr) ui_hooks.quickSave();
}

SLong RAFPosture() {
  return ui_hooks.rafPosture != nullptr ? ui_hooks.rafPosture() : ui_raf_posture;
}

// The value is kept here even when a hook takes it too, since RAFPosture falls back to this copy
// whenever no rafPosture hook is set.
void SetRAFPosture(SLong posture) {
  campaign_calls::Record(CampaignCall::RAF_POSTURE, posture);
  ui_raf_posture = posture;
  if (ui_hooks.setRAFPosture != nullptr) ui_hooks.setRAFPosture(posture);
}

void DirectiveFollowUp() {
  campaign_calls::Record(CampaignCall::DIRECTIVE_FOLLOW_UP);
  if (ui_hooks.directiveFollowUp != nullptr) ui_hooks.directiveFollowUp();
}

SLong LWFighterReserve() {
  return ui_hooks.lwFighterReserve != nullptr ? ui_hooks.lwFighterReserve() : 0;
}

// Without a hook, a uid with no item record is looked for among the convoys, and one found in
// neither is no target. Damage 89 passes, 90 to 254 fail, and 255 passes as a special case.
bool NodeTargetTest(UWord uid) {
  if (ui_hooks.nodeTargetTest != nullptr) return ui_hooks.nodeTargetTest(uid);
  const ItemInfoRecord* r = Node_Data.ItemInfo(uid);
  if (r == nullptr) {
    for (const ConvoyRecord& c : Node_Data.convoys) {
      if (c.uid == uid) return c.damage2 < 90 || c.damage2 == 255;
    }
    return false;
  }
  return r->damage2 < 90 || r->damage2 == 255;
}

// Unlike the requests above, this step is not recorded, and without a hook it does nothing.
void RAFStrategyStep() {
  if (ui_hooks.rafStrategyStep != nullptr) ui_hooks.rafStrategyStep();
}

void ResetUiHooksForTests() {
  ui_hooks = CampaignUiHooks{};
  ui_raf_posture = 0;
}

}  // namespace campaign
