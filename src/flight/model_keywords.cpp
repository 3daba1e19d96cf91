/*
 * Turns keys and values of a model file into settings on the part being built. A null-ended table
 * maps each key either to a setter, which takes one number, or to a handler, which reads its own
 * values from the generator. AssignField looks the key up, runs the entry and, on failure, reports
 * it and moves the reader on to where reading can resume. ReadSubKeys repeats that for the words
 * of one block until its closing brace. The target travels as an untyped pointer, so a table must
 * be passed together with the kind of record its setters cast to.
 */
#include "flight/model_keywords.h"

#include <strings.h>

#include <cstring>
#include <limits>
#include <string>

#include "flight/builtin_models/part_builders.h"
#include "flight/engine_part.h"
#include "flight/main_plane.h"
#include "flight/model_generator.h"
#include "world/flight_model_record.h"

namespace model_keywords {

namespace {

// The setters of the plain entries' targets.
bool SetEngine(void* target, std::string_view key, double value) {
  return part_builders::SetEngineValue(*static_cast<::Engine*>(target), key, value);
}
bool SetMainPlane(void* target, std::string_view key, double value) {
  return part_builders::SetMainPlaneValue(*static_cast<::MainPlane*>(target), key, value);
}
bool SetModel(void* target, std::string_view key, double value) {
  return part_builders::SetDataValue(*static_cast<::Model*>(target), key, value);
}
bool SetLaw(void* target, std::string_view key, double value) {
  // Narrowing back to float loses nothing here: the entries of kACM that use this setter are
  // FLOAT, so the double was widened from a float.
  return part_builders::SetGain(*static_cast<ACMRecord*>(target), key, static_cast<float>(value));
}

// The kind is pasted in as an enumerator name. The handler stays null, so a plain entry must never
// be given kind HANDLER, which AssignField would call through.
#define PLAIN(key, kind, setter)                         \
  ModelKeyword {                                         \
    key, ModelKeyword::kind, setter, nullptr, NO_CONTEXT \
  }

// The function name is looked up in the handlers namespace, which keeps handlers such as Engine
// apart from the part types of the same name.
#define HANDLED(key, function, context)                              \
  ModelKeyword {                                                     \
    key, ModelKeyword::HANDLER, nullptr, handlers::function, context \
  }

// Reads a plain entry's value and hands it to the entry's setter; false, the target untouched,
// when the value is missing or does not fit the entry's kind.
bool ReadPlain(ModelGenerator& generator, const ModelKeyword& entry, void* target) {
  // Whole numbers and floats have separate readers but share one setter signature. A double
  // carries both without loss, since it holds every 32-bit integer and every float exactly.
  SLong i = 0;
  float f = 0.0f;
  double value = 0.0;
  switch (entry.kind) {
    case ModelKeyword::INT16:
      // The limits given to Int are those of the field: 40000 is refused for an INT16 entry, whose
      // top is 32767, but passes for an INT32 one.
      if (!generator.Int(i, std::numeric_limits<SWord>::min(), std::numeric_limits<SWord>::max())) {
        return false;
      }
      value = i;
      break;
    case ModelKeyword::INT32:
      if (!generator.Int(i, std::numeric_limits<SLong>::min(), std::numeric_limits<SLong>::max())) {
        return false;
      }
      value = i;
      break;
    case ModelKeyword::FLOAT:
      if (!generator.Real(f)) return false;
      value = f;
      break;
    // AssignField sends handler entries elsewhere before it gets here, so this case just completes
    // the switch.
    case ModelKeyword::HANDLER:
      return false;
  }
  // The setter gets the table's spelling of the name, not the file's, so it need not ignore case
  // itself. Its false, for a name it does not take, becomes this function's result.
  return entry.set != nullptr && entry.set(target, entry.name, value);
}

// The key as a message names it: at most the length of a key.
std::string Quoted(const char* key) {
  // Built piece by piece: the literal-plus-temporary form trips GCC 12's restrict warning.
  std::string quoted(1, '"');
  // The bounded length stops the read at MAX_KEY characters even if no terminator comes sooner; a
  // longer key is cut in the message.
  quoted.append(key, strnlen(key, ModelGenerator::MAX_KEY));
  quoted += '"';
  return quoted;
}

}  // namespace

const ModelKeyword kTopLevel[] = {
    HANDLED("Model", Model, NO_CONTEXT),
    HANDLED("Thrustpoint", Thrustpoint, NO_CONTEXT),
    HANDLED("Engine", Engine, ENGINE),
    HANDLED("MainPlane", MainPlane, MAIN_PLANE),
    HANDLED("Surface", Surface, SURFACE),
    HANDLED("Cylinder", Cylinder, NO_CONTEXT),
    HANDLED("Aerodevice", Aerodevice, NO_CONTEXT),
    HANDLED("Gear", Gear, NO_CONTEXT),
    HANDLED("ModelAnim", ModelAnim, NO_CONTEXT),
    HANDLED("Trim", Trim, NO_CONTEXT),
    HANDLED("MassInertias", MassInertias, NO_CONTEXT),
    HANDLED("FuelCockTanks", FuelCockTanks, NO_CONTEXT),
    HANDLED("Data", Data, NO_CONTEXT),
    HANDLED("ACM", ACM, NO_CONTEXT),
    HANDLED("GaugeSetup", GaugeSetup, NO_CONTEXT),
    HANDLED("Calibration", Calibration, NO_CONTEXT),
    HANDLED("MaxDelta", MaxDelta, NO_CONTEXT),
    {nullptr, ModelKeyword::HANDLER},
};

// Curves stands in three tables with the same handler; the context stored beside it tells that
// handler which part to fill.
const ModelKeyword kEngine[] = {
    HANDLED("Curves", Curves, ENGINE),     HANDLED("PropInertia", PropInertia, ENGINE),
    HANDLED("PropType", PropType, ENGINE), HANDLED("Propeller", Propeller, ENGINE),
    PLAIN("Starter", INT32, SetEngine),    PLAIN("MagType", INT32, SetEngine),
    {nullptr, ModelKeyword::HANDLER},
};

const ModelKeyword kMainPlane[] = {
    HANDLED("Curves", Curves, MAIN_PLANE),           HANDLED("Position", Position, MAIN_PLANE),
    HANDLED("Orientation", Orientation, MAIN_PLANE), HANDLED("Slipstream", Slipstream, MAIN_PLANE),
    HANDLED("Control", Control, MAIN_PLANE),         HANDLED("DragPolar", DragPolar, MAIN_PLANE),
    PLAIN("buffetAoa0", FLOAT, SetMainPlane),        PLAIN("buffetAoa1", FLOAT, SetMainPlane),
    PLAIN("buffetM0", FLOAT, SetMainPlane),          PLAIN("buffetM1", FLOAT, SetMainPlane),
    PLAIN("ACMmaxaoa", FLOAT, SetMainPlane),         {nullptr, ModelKeyword::HANDLER},
};

const ModelKeyword kSurface[] = {
    HANDLED("Curves", Curves, SURFACE),           HANDLED("Position", Position, SURFACE),
    HANDLED("Orientation", Orientation, SURFACE), HANDLED("Slipstream", Slipstream, SURFACE),
    HANDLED("Control", Control, SURFACE),         {nullptr, ModelKeyword::HANDLER},
};

const ModelKeyword kData[] = {
    PLAIN("FuelCockType", INT32, SetModel),  PLAIN("SlipstreamRudder", INT16, SetModel),
    PLAIN("ControlForce", INT32, SetModel),  PLAIN("BuffetForce", INT32, SetModel),
    PLAIN("PowerBoost", FLOAT, SetModel),    PLAIN("ContrailDuration", FLOAT, SetModel),
    PLAIN("ControlLossV0", FLOAT, SetModel), PLAIN("ControlLossV1", FLOAT, SetModel),
    {nullptr, ModelKeyword::HANDLER},
};

const ModelKeyword kACM[] = {
    PLAIN("pitchmodifier", FLOAT, SetLaw),  PLAIN("turnmodifier", FLOAT, SetLaw),
    PLAIN("aoamodifier", FLOAT, SetLaw),    PLAIN("MaxElevatorForTightTurn", FLOAT, SetLaw),
    PLAIN("rollmodifier", FLOAT, SetLaw),   PLAIN("MaxAileron", FLOAT, SetLaw),
    PLAIN("yawmodifier", FLOAT, SetLaw),    PLAIN("maxdeltaforclosework", FLOAT, SetLaw),
    PLAIN("lastdeltapitch", FLOAT, SetLaw), PLAIN("deltapitchsum", FLOAT, SetLaw),
    PLAIN("deltarollsum", FLOAT, SetLaw),   PLAIN("deltayawsum", FLOAT, SetLaw),
    {nullptr, ModelKeyword::HANDLER},
};

#undef HANDLED
#undef PLAIN

const ModelKeyword* FindModelKeyword(const char* key, const ModelKeyword* table) {
  if (key == nullptr || table == nullptr) return nullptr;
  // The null name is the sole end mark, so a table without its last entry would be read past its
  // end. The first match wins if a name appears twice.
  for (const ModelKeyword* e = table; e->name != nullptr; ++e) {
    if (strcasecmp(key, e->name) == 0) return e;
  }
  return nullptr;
}

bool AssignField(ModelGenerator& generator, const char* key, const ModelKeyword* table,
                 void* target) {
  ModelFileReader& reader = *generator.reader;
  const ModelKeyword* entry = FindModelKeyword(key, table);
  if (entry == nullptr) {
    generator.Report("AssignField: could not find key " + Quoted(key));
    // Nothing is known about an unknown key's layout, so just its line is given up.
    return reader.NextLine();
  }
  if (entry->kind == ModelKeyword::HANDLER) {
    const Outcome outcome = entry->handler(generator, entry->context);
    if (outcome == Outcome::DONE) {
      // Comparing table addresses limits the note to top-level blocks; a sub-key such as Curves
      // succeeds without one.
      if (table == kTopLevel) generator.NoteBlockRead(entry->name);
      return true;
    }
    generator.Report("AssignField: could not assign key " + Quoted(key));
    // FAILED_BLOCK means the opening brace is already consumed, so the whole block must be
    // skipped. After FAILED, going past the next closing brace is enough.
    return outcome == Outcome::FAILED_BLOCK ? reader.SkipBlock() : reader.SkipPastChar('}');
  }
  // A null target is tested first, so the value is not even read and the key is reported like one
  // with a bad value.
  if (target != nullptr && ReadPlain(generator, *entry, target)) return true;
  generator.Report("AssignField: could not assign key " + Quoted(key));
  return reader.NextLine();
}

void ReadSubKeys(ModelGenerator& generator, const ModelKeyword* table, void* target) {
  // One extra byte leaves room for the terminator after MAX_LINE characters.
  char word[ModelFileReader::MAX_LINE + 1];
  for (;;) {
    // A block the input ends inside was cut off: what it would have held is lost.
    if (!generator.reader->ReadWord(word, ModelFileReader::MAX_LINE) ||
        !(std::strcmp(word, "}") == 0 || AssignField(generator, word, table, target))) {
      // Reached when no further word can be read, or when AssignField could not move the reader on
      // after a bad key.
      generator.endedInBlock = true;
      return;
    }
    // Nested blocks are not counted here: a handler must consume its own closing brace, or this
    // loop would take that brace as the end of the outer block.
    if (std::strcmp(word, "}") == 0) return;
  }
}

}  // namespace model_keywords
