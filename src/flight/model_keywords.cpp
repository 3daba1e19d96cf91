#include "flight/model_keywords.h"

#include <strings.h>

#include <cstring>
#include <limits>
#include <string>

#include "flight/engine_part.h"
#include "flight/fm_maths.h"
#include "flight/main_plane.h"
#include "flight/model_generator.h"
#include "world/flight_model_record.h"

namespace model_keywords {

namespace {

// A plain entry: the field of the target record it fills.
#define MODEL_FIELD(Record, member) \
  [](void* target) -> void* { return &static_cast<Record*>(target)->member; }

#define PLAIN(key, kind, Record, member)                                      \
  ModelKeyword {                                                              \
    key, ModelKeyword::kind, MODEL_FIELD(Record, member), nullptr, NO_CONTEXT \
  }

#define HANDLED(key, function, context)                              \
  ModelKeyword {                                                     \
    key, ModelKeyword::HANDLER, nullptr, handlers::function, context \
  }

// Reads a plain entry's value into its field; false, the field untouched, when the value is
// missing or does not fit it.
bool ReadPlain(ModelGenerator& generator, const ModelKeyword& entry, void* target) {
  void* field = entry.field(target);
  SLong i = 0;
  float f = 0.0f;
  switch (entry.kind) {
    case ModelKeyword::INT16:
      if (!generator.Int(i, std::numeric_limits<SWord>::min(), std::numeric_limits<SWord>::max())) {
        return false;
      }
      *static_cast<SWord*>(field) = static_cast<SWord>(i);
      return true;
    case ModelKeyword::INT32:
      if (!generator.Int(i, std::numeric_limits<SLong>::min(), std::numeric_limits<SLong>::max())) {
        return false;
      }
      *static_cast<SLong*>(field) = i;
      return true;
    case ModelKeyword::FLOAT:
      if (!generator.Real(f)) return false;
      *static_cast<float*>(field) = f;
      return true;
    case ModelKeyword::ANGLE:
      if (!generator.Real(f)) return false;
      *static_cast<float*>(field) = Degs2Rads(f);
      return true;
    case ModelKeyword::HANDLER:
      break;
  }
  return false;
}

// The key as a message names it: at most the length of a key.
std::string Quoted(const char* key) {
  // Built piece by piece: the literal-plus-temporary form trips GCC 12's restrict warning.
  std::string quoted(1, '"');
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

const ModelKeyword kEngine[] = {
    HANDLED("Curves", Curves, ENGINE),          HANDLED("PropInertia", PropInertia, ENGINE),
    HANDLED("PropType", PropType, ENGINE),      HANDLED("Propeller", Propeller, ENGINE),
    PLAIN("Starter", INT32, ::Engine, Starter), PLAIN("MagType", INT32, ::Engine, MagType),
    {nullptr, ModelKeyword::HANDLER},
};

const ModelKeyword kMainPlane[] = {
    HANDLED("Curves", Curves, MAIN_PLANE),
    HANDLED("Position", Position, MAIN_PLANE),
    HANDLED("Orientation", Orientation, MAIN_PLANE),
    HANDLED("Slipstream", Slipstream, MAIN_PLANE),
    HANDLED("Control", Control, MAIN_PLANE),
    HANDLED("DragPolar", DragPolar, MAIN_PLANE),
    PLAIN("buffetAoa0", ANGLE, ::MainPlane, buffetAoa0),
    PLAIN("buffetAoa1", ANGLE, ::MainPlane, buffetAoa1),
    PLAIN("buffetM0", FLOAT, ::MainPlane, buffetM0),
    PLAIN("buffetM1", FLOAT, ::MainPlane, buffetM1),
    PLAIN("ACMmaxaoa", ANGLE, ::MainPlane, ACMmaxaoa),
    {nullptr, ModelKeyword::HANDLER},
};

const ModelKeyword kSurface[] = {
    HANDLED("Curves", Curves, SURFACE),           HANDLED("Position", Position, SURFACE),
    HANDLED("Orientation", Orientation, SURFACE), HANDLED("Slipstream", Slipstream, SURFACE),
    HANDLED("Control", Control, SURFACE),         {nullptr, ModelKeyword::HANDLER},
};

const ModelKeyword kData[] = {
    PLAIN("FuelCockType", INT32, ::Model, FuelCockMode),
    PLAIN("SlipstreamRudder", INT16, ::Model, SlipstreamRudder),
    PLAIN("ControlForce", INT32, ::Model, ControlForce),
    PLAIN("BuffetForce", INT32, ::Model, BuffetForce),
    PLAIN("PowerBoost", FLOAT, ::Model, BoostFactor),
    // The contrail duration factor is the factor of the buffet in cloud.
    PLAIN("ContrailDuration", FLOAT, ::Model, CloudBuffetFactor),
    PLAIN("ControlLossV0", FLOAT, ::Model, ControlSpeedLow),
    PLAIN("ControlLossV1", FLOAT, ::Model, ControlSpeedHigh),
    {nullptr, ModelKeyword::HANDLER},
};

const ModelKeyword kACM[] = {
    PLAIN("pitchmodifier", FLOAT, ACMRecord, pitchmodifier),
    PLAIN("turnmodifier", FLOAT, ACMRecord, turnmodifier),
    PLAIN("aoamodifier", FLOAT, ACMRecord, aoamodifier),
    PLAIN("MaxElevatorForTightTurn", FLOAT, ACMRecord, MaxElevatorForTightTurn),
    PLAIN("rollmodifier", FLOAT, ACMRecord, rollmodifier),
    PLAIN("MaxAileron", FLOAT, ACMRecord, MaxAileron),
    PLAIN("yawmodifier", FLOAT, ACMRecord, yawmodifier),
    PLAIN("maxdeltaforclosework", FLOAT, ACMRecord, maxdeltaforclosework),
    PLAIN("lastdeltapitch", FLOAT, ACMRecord, lastdeltapitch),
    PLAIN("deltapitchsum", FLOAT, ACMRecord, deltapitchsum),
    PLAIN("deltarollsum", FLOAT, ACMRecord, deltarollsum),
    PLAIN("deltayawsum", FLOAT, ACMRecord, deltayawsum),
    {nullptr, ModelKeyword::HANDLER},
};

#undef HANDLED
#undef PLAIN
#undef MODEL_FIELD

const ModelKeyword* FindModelKeyword(const char* key, const ModelKeyword* table) {
  if (key == nullptr || table == nullptr) return nullptr;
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
    return reader.NextLine();
  }
  if (entry->kind == ModelKeyword::HANDLER) {
    const Outcome outcome = entry->handler(generator, entry->context);
    if (outcome == Outcome::DONE) return true;
    generator.Report("AssignField: could not assign key " + Quoted(key));
    return outcome == Outcome::FAILED_BLOCK ? reader.SkipBlock() : reader.SkipPastChar('}');
  }
  if (target != nullptr && ReadPlain(generator, *entry, target)) return true;
  generator.Report("AssignField: could not assign key " + Quoted(key));
  return reader.NextLine();
}

void ReadSubKeys(ModelGenerator& generator, const ModelKeyword* table, void* target) {
  char word[ModelFileReader::MAX_LINE + 1];
  for (;;) {
    if (!generator.reader->ReadWord(word, ModelFileReader::MAX_LINE)) return;
    if (std::strcmp(word, "}") == 0) return;
    if (!AssignField(generator, word, table, target)) return;
  }
}

}  // namespace model_keywords
