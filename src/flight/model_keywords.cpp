#include "flight/model_keywords.h"

#include "flight/model_generator.h"

// To be built: the tables and their handlers.
namespace model_keywords {
const KeywordEntry kTopLevel[] = {{nullptr, 0, 0}};
const KeywordEntry kEngine[] = {{nullptr, 0, 0}};
const KeywordEntry kMainPlane[] = {{nullptr, 0, 0}};
const KeywordEntry kSurface[] = {{nullptr, 0, 0}};
const KeywordEntry kData[] = {{nullptr, 0, 0}};
const KeywordEntry kACM[] = {{nullptr, 0, 0}};
bool AssignField(ModelGenerator&, const char*, const KeywordEntry*, void*) {
  return false;
}
}  // namespace model_keywords
