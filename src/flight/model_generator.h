#pragma once
// Model files: the text file "models/<AcmName>.acm" of a complex-plane type describes the parts
// of its flight model (thrust points, engines with propellers, the main plane, lifting
// surfaces, drag cylinders, aerodynamic devices, ground contacts, animation bindings and
// model-wide values). ModelGenerator reads one into an aircraft's Model; LoadAcmModel, the
// class types' model-generator callback, runs it at every model rebuild and falls back on the
// plane's built-in model when the file is missing or cannot be read.
//
// Model files are outside input: every word, number, index and count is bounded, and a line
// that cannot be used fails on its own with a message naming the file and line. Messages go to
// the error log as warnings; the message box of a file is shown once per run.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "core/types.h"

class AirStruc;
class CommentReader;
class Cylinder;
class Engine;
class MainPlane;
class Model;
class ACMRecord;
class Surface;
class ThrustPoint;

class ModelGenerator {
 public:
  static constexpr int MAX_THRUST_POINTS = 3;
  static constexpr int MAX_ENGINES = 3;

  // A generator reading an open file, which it closes (exactly once) when destroyed; name is
  // the path its messages give.
  ModelGenerator(std::FILE* file, std::string name);
  // A generator reading text in memory (the program's own writers' output, tests, fuzzing).
  ModelGenerator(std::string_view text, std::string name);
  virtual ~ModelGenerator();
  ModelGenerator(const ModelGenerator&) = delete;
  ModelGenerator& operator=(const ModelGenerator&) = delete;

  // Reads the whole input into the aircraft's model (whose parts the caller has cleared);
  // false only when a failure left no further input.
  virtual bool Generate(AirStruc& aircraft);

  // The state the keyword handlers share (model_keywords.h).
  std::unique_ptr<CommentReader> reader;
  std::string name;
  float CoG = 0.0f;
  Model* model = nullptr;
  UByte* animData = nullptr;
  ACMRecord* controlLaws = nullptr;
  AirStruc* aircraft = nullptr;
  ThrustPoint* thrustPoints[MAX_THRUST_POINTS] = {};
  Engine* engines[MAX_ENGINES] = {};
  MainPlane* currentMainPlane = nullptr;
  Surface* currentSurface = nullptr;
  Cylinder* currentCylinder = nullptr;
  int thrustPointCount = 0;
  int engineCount = 0;
};

// The model-generator callback of complex-plane types: builds the aircraft's parts from its
// type's model file, else (with a message) from the plane's built-in model.
void LoadAcmModel(AirStruc& aircraft, ULong version);

// Reads model-file text into the aircraft's model as LoadAcmModel would read the file, without
// the fallback; the result of Generate.
bool GenerateModelFromText(AirStruc& aircraft, std::string_view text, const std::string& name);

// Whether an AcmName may name a model file: no path separator, drive or "..", not empty.
bool IsSafeAcmName(std::string_view acmName);

namespace model_generator {
// The messages of this run back to none shown (tests).
void ResetForTests();
}  // namespace model_generator
