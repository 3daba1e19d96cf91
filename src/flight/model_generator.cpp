/*
 * Builds an aircraft's flight model from the words of a model file, or from the built-in models
 * when the file is no use. LoadAcmModel checks the name, opens the file, runs Generate and then
 * asks Incomplete whether enough was read; on failure it clears the parts and builds the default.
 * Generate hands each top-level word to the keyword tables, which fill in the generator and the
 * model. GenerateModelFromText runs the same parser over text in memory, without the completeness
 * check or the fallback. Messages meet in ReportFor, whose set of shown files is shared under a
 * lock.
 */
#include "flight/model_generator.h"

#include <cstring>
#include <mutex>
#include <set>

#include "core/error_reporter.h"
#include "flight/builtin_models/builtin_models.h"
#include "flight/builtin_models/part_builders.h"
#include "flight/model_keywords.h"
#include "platform/os/paths.h"
#include "platform/ui/message_box.h"
#include "world/flight_model_record.h"
#include "world/item_air_struc.h"
#include "world/vehicle_types.h"

namespace {

// Model files rebuild with every model: a file's message box is shown once per run, the
// rest of its messages only go to the error log.
std::mutex g_shown_lock;
std::set<std::string> g_shown_files;

constexpr size_t MAX_ACM_NAME = 255;

// The insertion itself tells whether the file is new, so two threads cannot both count as first.
// The lock is released before the box opens, so an open box does not hold up other reports.
void ReportFor(const std::string& file, const std::string& text) {
  _Error.AppendErrorText("%s\n", text.c_str());
  bool first = false;
  {
    std::lock_guard<std::mutex> lock(g_shown_lock);
    first = g_shown_files.insert(file).second;
  }
  if (first) platform::ui::ShowMessageBox(text, model_generator::MESSAGE_CAPTION);
}

}  // namespace

ModelGenerator::ModelGenerator(std::FILE* file, std::string path)
    : reader(std::make_unique<ModelFileReader>(file)), name(std::move(path)) {
  // The callback keeps this generator's address, so it is valid only as long as the generator
  // stays where it is.
  reader->onLongLine = [this](int) { Report("ModelGenerator: line longer than 1023 characters"); };
}

ModelGenerator::ModelGenerator(std::string_view text, std::string path)
    : reader(std::make_unique<ModelFileReader>(text)), name(std::move(path)) {
  reader->onLongLine = [this](int) { Report("ModelGenerator: line longer than 1023 characters"); };
}

ModelGenerator::~ModelGenerator() = default;

void ModelGenerator::Report(const std::string& text) {
  ReportFor(name, text + " (" + name + ", line " + std::to_string(reader->LineNumber()) + ")");
}

// True means only that the words were understood: input that ends without its closing brace also
// passes, and Incomplete finds that out. On false the parts built so far stay in the model, and
// the caller has to remove them.
bool ModelGenerator::Generate(AirStruc& craft) {
  aircraft = &craft;
  model = craft.fly.pModel;
  if (model == nullptr) return false;
  animData = craft.Anim.Data();
  controlLaws = &model->controlLaws;
  model->Type = craft.classtype;

  char word[ModelFileReader::MAX_LINE + 1];
  bool more = true;
  for (;;) {
    if (!reader->ReadWord(word, ModelFileReader::MAX_LINE)) break;
    if (std::strcmp(word, "}") == 0) {
      closed = true;
      break;
    }
    if (!model_keywords::AssignField(*this, word, model_keywords::kTopLevel, this)) {
      more = false;
      break;
    }
  }
  // A file that could not be read to its end is no model: its parts may be any part of it.
  if (reader->ReadFailed()) {
    Report("ModelGenerator: could not read the file");
    return false;
  }
  if (!more) return false;

  // The pilot's head sits where the shape puts it; a shape without the point leaves it.
  part_builders::SetHeadPos(craft, *model);
  return true;
}

void ModelGenerator::NoteBlockRead(const char* key) {
  if (key != nullptr) blocksRead_.emplace(key);
}

// Meaningful only after Generate. The first reason found is returned, and an empty string means
// the model is complete.
std::string ModelGenerator::Incomplete() const {
  if (blocksRead_.empty()) return "it holds no parts";
  if (endedInBlock) return "it ends inside a block";
  for (const char* key : {"Model", "Engine", "MainPlane", "MassInertias"}) {
    if (blocksRead_.find(std::string_view(key)) == blocksRead_.end()) {
      return std::string("it has no ") + key + " block";
    }
  }
  if (!closed) return "it ends before its closing '}'";
  return {};
}

// A list that already holds MAX_PARTS parts is full, and counting stops there. A missing model or
// a list number out of range also counts as no room.
bool ModelGenerator::HasRoom(int list) const {
  if (model == nullptr || list < 0 || list >= Model::PART_LISTS) return false;
  int n = 0;
  for (const ModelPart* p = model->parts[list]; p != nullptr; p = p->next) {
    if (++n >= MAX_PARTS) return false;
  }
  return true;
}

bool GenerateModelFromText(AirStruc& aircraft, std::string_view text, const std::string& name) {
  ModelGenerator generator(text, name);
  return generator.Generate(aircraft);
}

// The name becomes part of a path, so separators, colons and control characters are refused. Two
// dots in a row are refused anywhere, as in "a..b", while a single dot passes.
bool IsSafeAcmName(std::string_view acmName) {
  if (acmName.empty() || acmName.size() > MAX_ACM_NAME) return false;
  if (acmName.find("..") != std::string_view::npos) return false;
  for (char c : acmName) {
    // Where char is signed, a byte from 0x80 up would be negative and fail the test against 0x20;
    // as unsigned it passes.
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || c == ':' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

void LoadAcmModel(AirStruc& aircraft, ULong version) {
  Model* model = aircraft.fly.pModel;
  const VehicleInit* type = aircraft.classtype;
  // The cast below depends on IsComplexPlane having been checked here.
  if (model == nullptr || type == nullptr || !type->IsComplexPlane()) return;
  const auto* plane = static_cast<const ComplexPlaneInit*>(type);
  const std::string& acmName = plane->CFields().AcmName;
  const std::string path = "models/" + acmName + ".acm";

  bool parsed = false;
  if (IsSafeAcmName(acmName)) {
    const std::string found = platform::os::ResolveDataPath(path);
    if (std::FILE* file = std::fopen(found.c_str(), "r")) {
      ModelGenerator generator(file, path);
      parsed = generator.Generate(aircraft);
      // An empty or cut file builds too few parts to fly: it counts as no file.
      const std::string incomplete = parsed ? generator.Incomplete() : std::string();
      if (!incomplete.empty()) {
        ReportFor(path, "ModelGenerator: " + path + " is incomplete (" + incomplete + ")");
        parsed = false;
      }
    }
  }
  if (parsed) return;
  // Uses the same key as the generator's own messages, so if one of those has already shown a box
  // for this path, this line goes to the log only.
  ReportFor(path, "Could not parse \"" + path + "\"");
  // Only the built-in parts remain: a failed parse's parts would double the wings and engines.
  model->DeleteParts();
  model->DeviceCount = 0;
  builtin_models::BuildDefaultModel(plane->TypeIndex(), aircraft, version);
}

namespace model_generator {
void ResetForTests() {
  std::lock_guard<std::mutex> lock(g_shown_lock);
  g_shown_files.clear();
}
}  // namespace model_generator
