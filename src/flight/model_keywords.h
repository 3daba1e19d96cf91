#pragma once
// The model file's keyword tables: the top-level keys, and the keys inside an engine, main
// plane, surface, Data and ACM block, each with the handler or setter it uses. AssignField looks
// a key up in a table and reads its value into the table's target. The handlers check what
// they read and leave the building to the part builders that the built-in models use too
// (builtin_models/part_builders.h), so a line and the built-in value it prints build one part.

#include <string_view>

#include "core/types.h"

class ModelGenerator;

namespace model_keywords {

// What a handler made of its line.
enum class Outcome {
  DONE,
  FAILED,        // nothing built; the reader goes on past the next '}'
  FAILED_BLOCK,  // a block's own numbers failed after its '{': the whole block is skipped
};

// The part a handler's sub-keys serve, which decides how Curves, Position, Orientation,
// Slipstream and Control read.
enum Context : int { ENGINE = 0, MAIN_PLANE = 1, SURFACE = 2, NO_CONTEXT = 3 };

using Handler = Outcome (*)(ModelGenerator& generator, int context);

// A plain entry's value into the target record by the entry's name (the part builders' keyed
// setters); false for a name the record does not take.
using Setter = bool (*)(void* target, std::string_view key, double value);

struct ModelKeyword {
  // A plain entry's value: a 16-bit or 32-bit whole number, or a finite float.
  enum Kind { INT16, INT32, FLOAT, HANDLER };
  const char* name;  // compared without regard to case; null ends a table
  Kind kind;
  Setter set = nullptr;
  Handler handler = nullptr;
  int context = NO_CONTEXT;
};

// The tables (null-name terminated). Targets: the generator, the current engine, the current
// main plane, the current surface, the model, the model's control-law record.
extern const ModelKeyword kTopLevel[];
extern const ModelKeyword kEngine[];
extern const ModelKeyword kMainPlane[];
extern const ModelKeyword kSurface[];
extern const ModelKeyword kData[];
extern const ModelKeyword kACM[];

// The entry named key (case ignored), or null.
const ModelKeyword* FindModelKeyword(const char* key, const ModelKeyword* table);

// Looks key up in table and reads its value (a plain entry into target, a handler with the
// generator); reports and recovers as the model file's rules say. The result is whether
// reading can go on.
bool AssignField(ModelGenerator& generator, const char* key, const ModelKeyword* table,
                 void* target);

// Reads a block's sub-keys up to its '}' (or the end of the input) through AssignField; a
// false result ends the block quietly. A block the input ends inside sets the generator's
// endedInBlock.
void ReadSubKeys(ModelGenerator& generator, const ModelKeyword* table, void* target);

// The handlers (model_generator_parts.cpp, model_generator_blocks.cpp).
namespace handlers {
Outcome Model(ModelGenerator& g, int context);
Outcome Thrustpoint(ModelGenerator& g, int context);
Outcome Engine(ModelGenerator& g, int context);
Outcome MainPlane(ModelGenerator& g, int context);
Outcome Surface(ModelGenerator& g, int context);
Outcome Cylinder(ModelGenerator& g, int context);
Outcome Aerodevice(ModelGenerator& g, int context);
Outcome Gear(ModelGenerator& g, int context);
Outcome ModelAnim(ModelGenerator& g, int context);
Outcome Trim(ModelGenerator& g, int context);
Outcome MassInertias(ModelGenerator& g, int context);
Outcome FuelCockTanks(ModelGenerator& g, int context);
Outcome Data(ModelGenerator& g, int context);
Outcome ACM(ModelGenerator& g, int context);
Outcome GaugeSetup(ModelGenerator& g, int context);
Outcome Calibration(ModelGenerator& g, int context);
Outcome MaxDelta(ModelGenerator& g, int context);
// Engine keys.
Outcome PropInertia(ModelGenerator& g, int context);
Outcome PropType(ModelGenerator& g, int context);
Outcome Propeller(ModelGenerator& g, int context);
// Keys of an engine, a main plane or a surface by context.
Outcome Curves(ModelGenerator& g, int context);
Outcome Position(ModelGenerator& g, int context);
Outcome Orientation(ModelGenerator& g, int context);
Outcome Slipstream(ModelGenerator& g, int context);
Outcome Control(ModelGenerator& g, int context);
// Main-plane keys.
Outcome DragPolar(ModelGenerator& g, int context);
}  // namespace handlers

}  // namespace model_keywords
