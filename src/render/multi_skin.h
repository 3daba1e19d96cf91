#pragma once
// Formula skins (MultiSkin): a ".ms" file in "MultiSkin\" replaces one texture number by a list
// of sub-skins, each with a condition over the skin variables (the drawn item's unit, aircraft
// letter, gear, the date, the time of day, the shape). The first sub-skin whose condition holds
// supplies the texture; the first one also when none holds. Array sub-skins pick their texture
// from an array entry indexed by formulas.
//
// Conditions and index formulas are muParser parsers from one pool (at most 9998); the count
// after the start-up load is remembered so that later ones can be released alone.
//
// Loading runs on the UI thread at start-up and on the draw thread afterwards; evaluation and
// texture loading on the draw thread. The skin variables and the context are single globals.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/types.h"

// The skin variables, bound by address into every parser.
struct SkinVariables {
  double gear = 0;
  double unit = 0;
  double planeid = 0;
  double date = 0;
  // Hundredths of a second since midnight, written by the simulation instance's clock.
  double timeofday = 0;
  double shapenumber = -1;
};
extern SkinVariables g_skinVariables;

// Refreshes the variables for a drawn item: gear, unit and planeid only from data longer than
// 116 bytes; the date and shape number at every call.
void SetSkinVariables(const void* animData, SLong length, SLong shape);

// One pool parser; its handle is null once released (or never made), and it is marked failed
// after its first error, so that a broken formula costs nothing and complains once.
struct SkinFormula {
  void* handle = nullptr;
  bool failed = false;
};

struct SkinArray {
  std::vector<std::string> values;
  std::string name;
  int32_t dims = 1;
  int32_t maxFirst = 0;
  int32_t maxSecond = 0;
};

class SubSkinBaseClass {
 public:
  virtual ~SubSkinBaseClass() = default;
  virtual bool Evaluate(const void* animData, SLong length, SLong shape) = 0;
  virtual void LoadTexture();

  int32_t textureHandle = -1;
  std::string textureFile;
  // The whole texture file when read ahead on a low-memory machine, and the file it came from.
  std::vector<uint8_t> fileBytes;
  std::string fileBytesName;
  float placement[6] = {0, 0, 0, 0, 0, 0};
};

class SubSkinTriggerFormula : public SubSkinBaseClass {
 public:
  bool Evaluate(const void* animData, SLong length, SLong shape) override;

  std::shared_ptr<SkinFormula> condition;
};

class SubSkinWhereTriggerFormula : public SubSkinTriggerFormula {
 public:
  void LoadTexture() override;
  // The array position the index formulas give now; -1 for none (outside the array, or a
  // formula that fails).
  long long CurrentPosition() const;

  std::shared_ptr<SkinFormula> firstIndexFormula;
  std::shared_ptr<SkinFormula> secondIndexFormula;
  SkinArray* array = nullptr;
  int32_t indexCount = 1;
};

class OneMultiSkin {
 public:
  explicit OneMultiSkin(std::string name) : fileName(std::move(name)) {}

  // Reads "MultiSkin\" + name; then registers and prepares.
  void Load(const std::string& name);
  // The same from the file's text (the loader and the fuzz target).
  void LoadFromText(const std::string& name, const std::string& text);
  void Reload();
  void ForgetSubSkins();
  int SelectSubSkin();
  // The choice as the 3D library's change filter compares it: the sub-skin's index, and for an
  // array sub-skin also the entry, whose texture changes without the index changing.
  SLong SelectionKey();
  int CurrentTexture();
  void PrepareTextures();

  int32_t arrayCount = 0;
  std::vector<std::unique_ptr<SkinArray>> arrays;
  std::string fileName;
  // -1: forgotten; the file is parsed again at the next access.
  int32_t subSkinCount = 0;
  uint16_t textureNumber = 0;
  std::vector<std::unique_ptr<SubSkinBaseClass>> subSkins;

 private:
  void Parse(const std::string& text);
  void EnsureLoaded();
};

// Makes a skin from a file name, loads it and keeps it in the program's list (until exit).
OneMultiSkin* CreateMultiSkin(const std::string& name);
// Every "MultiSkin\*.ms" whose name begins with a hexadecimal digit; then the parser count is
// remembered.
void LoadAllMultiSkins();
void PrepareAllMultiSkins();
// The renderer released its textures: the cache is emptied and every sub-skin's texture
// forgotten.
void ForgetSkinTextures();
// Releases parsers from the newest down to the start-up count (or all).
void FreeMultiSkins(bool all);
// Whether the skins are loaded and prepared in a MULTI_SKIN_MODE (ENABLE and MS_FILES_ONLY).
bool MultiSkinsActive(SLong mode);
// For an effect's ".ms" texture in the modes DISABLE and FX_FILES_ONLY: the first plain texture
// that exists: the name with ".dds", ".pcx", ".bmp", ".x8", then the skin's last "use" texture
// with the same extensions; empty when none does.
std::string PlainTextureForMultiSkin(const std::string& msName);
// Points the 3D library's and the texture table's skin hooks at the skins.
void InstallMultiSkinHooks();

// Set by the application shell when the machine has little memory: sub-skins then read their
// files ahead instead of making textures.
extern bool g_multiSkinLowMemory;

// How sub-skins make textures; the default goes to the Renderer once it has a device. The
// handles are the Renderer's (-1 for none).
struct SkinTextureLoader {
  bool (*deviceReady)();
  int (*fromFile)(const std::string& name);
  int (*fromMemory)(const std::vector<uint8_t>& bytes, const std::string& name);
};
void SetSkinTextureLoader(const SkinTextureLoader& loader);

namespace multi_skin {
int ParserCount();
int StartupParserCount();
int SkinCount();
// Formula evaluations so far (the benchmark's count).
long long EvaluationCount();
// Forgets every skin and releases every parser (tests).
void ResetForTests();
}  // namespace multi_skin
