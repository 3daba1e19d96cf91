#include "flight/model_generator.h"

#include "core/comment_reader.h"

// To be built: the reader, Generate and LoadAcmModel.
ModelGenerator::ModelGenerator(std::FILE* file, std::string path) : name(std::move(path)) {
  if (file != nullptr) std::fclose(file);
}
ModelGenerator::ModelGenerator(std::string_view, std::string path) : name(std::move(path)) {}
ModelGenerator::~ModelGenerator() = default;
bool ModelGenerator::Generate(AirStruc&) {
  return false;
}
void LoadAcmModel(AirStruc&, ULong) {}
bool GenerateModelFromText(AirStruc&, std::string_view, const std::string&) {
  return false;
}
bool IsSafeAcmName(std::string_view) {
  return false;
}
namespace model_generator {
void ResetForTests() {}
}  // namespace model_generator
