// The overlay's frame services: the per-frame set-up, the session's texts and the last pass.

#include "views/overlay_frame.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>
#include <string>

#include "core/file_man.h"
#include "core/string_table.h"
#include "core/tlx_values.h"
#include "engine3d/view_point.h"
#include "render/image_map_table.h"
#include "render/lib3d.h"
#include "views/overlay_menus.h"
#include "views/overlay_state.h"

namespace overlay_frame {
namespace {

constexpr UWord kMarkerImage = 523;
constexpr SLong kLanguageResource = 19;
constexpr FileNum kRadioScriptFile = 0x7104;
constexpr SLong kMarkerSize = 20;

void DrawCentredText() {
  auto& c = overlay_state::S().centred;
  if (c.alpha == 0) return;
  const ULong colour = (c.colour & 0xFFFFFF) | (static_cast<ULong>(c.alpha & 0xFF) << 24);
  OverLay::DrawColouredString(c.x - OverLay::TextWidth(c.text) / 2, c.y, c.text, 1, colour);
  c.alpha = 0;
}

}  // namespace

void DrawOffscreenMarkers() {
  auto& s = overlay_state::S();
  for (int i = 0; i < s.markerCount; ++i) {
    const overlay_state::Marker& m = s.markers[i];
    SLong x = std::clamp<SLong>(m.x, 1, s.width - 1);
    SLong y = std::clamp<SLong>(m.y, 1, s.height - 1);
    if (x > s.width / 2) x -= kMarkerSize;
    if (y > s.height / 2) y -= kMarkerSize;
    const SLong v0 = m.otherSide != 0 ? 33 : 1;
    OverLay::DrawImage(kMarkerImage, x, y, kMarkerSize, kMarkerSize, 16, v0, 31, v0 + 14);
  }
  s.markerCount = 0;
}

}  // namespace overlay_frame

void OverLay::SetScreen(CLib3D* lib, ViewPoint* view) {
  auto& s = overlay_state::S();
  s.lib = lib;
  s.view = view;
  s.queueCount = 0;
  s.markerCount = 0;
  RefreshScreenSize();
}

void OverLay::MarkOverlayImages() {
  // The overlay reads its images from the normal folders, bit 15 or not.
  ForceNormalImageFolder.store(1);
  for (ImageNumber n = 0x8237; n <= 0x823C; ++n) Image_Map_Table.MarkUsed(n);
  ForceNormalImageFolder.store(0);
  const AddFileList& add = TLX_Values.ADD_X8;
  const int count = std::clamp(add.count, 0, kMaxAddFiles);
  for (int i = 0; i < count; ++i) {
    if (add.numbers[i] <= 0xFFFF)
      Image_Map_Table.MarkUsed(static_cast<ImageNumber>(add.numbers[i]));
  }
}

namespace overlay_state {

ScreenSpace::ScreenSpace(CLib3D* lib) : lib_(lib) {
  if (lib_ == nullptr) return;
  for (SLong stack = 0; stack < kStacks; ++stack) {
    pushed_[stack] = lib_->PushMatrix(&stack) == CLib3D::kOk;
    lib_->LoadIdentity(&stack);
  }
  lib_->SetRenderMode(&kScreenMode);
  // Screen quads stand at w 1, nearer than any near plane of the frame.
  lib_->SetNearZ(0.0f);
}

ScreenSpace::~ScreenSpace() {
  if (lib_ == nullptr) return;
  lib_->SetRenderMode(&kThreeDMode);
  for (SLong stack = 0; stack < kStacks; ++stack) {
    if (pushed_[stack]) lib_->PopMatrix(&stack);
  }
  lib_->ResetDepthRange();
}

const char* HudLabel(SLong id) {
  const State& s = S();
  if (s.sessionTexts) {
    for (size_t i = 0; i < std::size(kHudLabelIds); ++i) {
      if (kHudLabelIds[i] == id) return s.hudLabels[i].c_str();
    }
  }
  return string_table::TextOrEmpty(id);
}

}  // namespace overlay_state

void OverLay::SessionStart() {
  auto& s = overlay_state::S();
  for (size_t i = 0; i < std::size(overlay_state::kHudLabelIds); ++i) {
    s.hudLabels[i] = string_table::TextOrEmpty(overlay_state::kHudLabelIds[i]);
  }
  s.status.clear();
  s.status2.clear();
  s.sessionTexts = true;
}

void OverLay::SessionEnd() {
  auto& s = overlay_state::S();
  for (std::string& label : s.hudLabels) label.clear();
  s.sessionTexts = false;
}

namespace overlay_frame {

SLong LanguageFromPath(const std::string& path) {
  static constexpr const char* kLanguages[7] = {"english", "french",  "german",  "spanish",
                                                "italian", "russian", "japanese"};
  // The language folder sits above the file's last 18 characters.
  constexpr size_t kTail = 18;
  if (path.size() <= kTail) return -1;
  const std::string rest = path.substr(0, path.size() - kTail);
  const size_t cut = rest.find_last_of("\\:/");
  const std::string folder = cut == std::string::npos ? rest : rest.substr(cut + 1);
  for (SLong i = 0; i < 7; ++i) {
    const std::string name = kLanguages[i];
    if (folder.size() == name.size() &&
        std::equal(folder.begin(), folder.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      return i;
    }
  }
  return -1;
}

}  // namespace overlay_frame

void OverLay::SelectLanguage() {
  auto& s = overlay_state::S();
  const char* resource = string_table::Text(overlay_frame::kLanguageResource);
  if (resource != nullptr && *resource != '\0') {
    s.language = 0;
    // Running sums of the resource's first five bytes (past its end: 0).
    const size_t length = std::strlen(resource);
    SLong sum = 0;
    for (size_t i = 0; i < s.languageOffsets.size(); ++i) {
      sum += i < length ? static_cast<UByte>(resource[i]) : 0;
      s.languageOffsets[i] = sum;
    }
    return;
  }
  // Asked quietly first: a tree without the radio scripts is an English one, not an error.
  std::string path;
  if (File_Man.existnumberedfile(overlay_frame::kRadioScriptFile)) {
    File_Man.namenumberedfile(overlay_frame::kRadioScriptFile, path);
  }
  const SLong match = overlay_frame::LanguageFromPath(path);
  s.language = match >= 0 ? match : 0;
}

SLong OverLay::Language() {
  return overlay_state::S().language;
}

SLong OverLay::LanguageOffset(int i) {
  const auto& offsets = overlay_state::S().languageOffsets;
  return i >= 0 && i < static_cast<int>(offsets.size()) ? offsets[static_cast<size_t>(i)] : 0;
}

void OverLay::InWorldElements() {
  DrawTextQueue();
  DrawTargetAids();
}

void OverLay::DrawOverlay() {
  auto& s = overlay_state::S();
  if (s.view != nullptr && s.view->turntable != 0) return;
  RefreshScreenSize();
  const overlay_state::ScreenSpace screen(s.lib);
  // The menu first; the hover label and the off-screen markers stay readable over it.
  overlay_menus::Pass();
  overlay_frame::DrawCentredText();
  overlay_frame::DrawOffscreenMarkers();
}

void OverLay::AddLabel(item*, float x, float y, bool side) {
  // The frame passes the side bit as "RAF"; the marker's flag is the other side.
  AddOffscreenLabel(static_cast<SLong>(x), static_cast<SLong>(y), !side);
}

// The in-flight map's picture: the landscape does not hand its map image to the overlay yet.
ImageMap* OverLay::MapImage() {
  return nullptr;
}
