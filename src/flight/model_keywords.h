#pragma once
// The model file's keyword tables: the top-level keys, and the keys inside an engine, main
// plane, surface, Data and ACM block, each with the handler or field it fills. AssignField looks
// a key up in a table and reads its value into the table's target.

#include "core/keyword_table.h"

class ModelGenerator;

namespace model_keywords {

// The tables (null-name terminated).
extern const KeywordEntry kTopLevel[];
extern const KeywordEntry kEngine[];
extern const KeywordEntry kMainPlane[];
extern const KeywordEntry kSurface[];
extern const KeywordEntry kData[];
extern const KeywordEntry kACM[];

// Looks key up in table and reads its value (a plain entry into target, a handler with the
// generator); reports and recovers as the model file's rules say. The result is whether
// reading can go on.
bool AssignField(ModelGenerator& generator, const char* key, const KeywordEntry* table,
                 void* target);

}  // namespace model_keywords
