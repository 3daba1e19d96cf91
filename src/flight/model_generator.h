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
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "core/comment_reader.h"
#include "core/types.h"

class AirStruc;
class Cylinder;
class Engine;
class MainPlane;
class Model;
class ACMRecord;
class Surface;
class ThrustPoint;

// The token reader of a model file, over an open file or over text in memory: the comment
// reader's rules, with lines of at most MAX_LINE characters. A longer line is read as an empty
// one and told to onLongLine with its number.
class ModelFileReader : public CommentReader {
 public:
  static constexpr int MAX_LINE = 1023;

  // Owns the file and closes it exactly once, when destroyed (a null file reads as empty).
  explicit ModelFileReader(std::FILE* file);
  explicit ModelFileReader(std::string_view text);
  ~ModelFileReader() override;

  bool NextLine() override;
  // After a block's '{': skips to the '}' that closes it, crossing nested blocks; false when
  // the input ends first.
  bool SkipBlock();
  // The next token starts with c (nothing is consumed).
  bool NextIs(char c);
  // Reading the file failed (not its end): what was read is not the whole file.
  bool ReadFailed() const { return readFailed_; }

  std::function<void(int line)> onLongLine;

 private:
  bool ReadRawLine(std::string& out, bool& tooLong);

  std::FILE* file_ = nullptr;
  bool readFailed_ = false;
  std::string text_;
  size_t textPos_ = 0;
  std::string lineText_;
};

class ModelGenerator {
 public:
  static constexpr int MAX_THRUST_POINTS = 3;
  static constexpr int MAX_ENGINES = 3;
  static constexpr int MAX_KEY = 99;   // characters of a key
  static constexpr int MAX_WORD = 20;  // characters of a word a key takes
  // The parts of one kind a file may build (main planes, surfaces, cylinders, devices, ground
  // contacts, animation bindings), and the controls of one wing or surface: each part joins the
  // tail of its list and acts at every step, so a file cannot make them without end.
  static constexpr int MAX_PARTS = 255;

  // A generator reading an open file, which it closes (exactly once) when destroyed; name is
  // the path its messages give.
  ModelGenerator(std::FILE* file, std::string name);
  // A generator reading text in memory (the program's own writers' output, tests, fuzzing).
  ModelGenerator(std::string_view text, std::string name);
  virtual ~ModelGenerator();
  ModelGenerator(const ModelGenerator&) = delete;
  ModelGenerator& operator=(const ModelGenerator&) = delete;

  // Reads the whole input into the aircraft's model (whose parts the caller has cleared);
  // false only when a failure left no further input, or the file could not be read to its end.
  virtual bool Generate(AirStruc& aircraft);

  // Reports a message about the current line: "<text> (<file>, line <n>)" to the error log,
  // and in a message box the first time this file reports anything in this run.
  void Report(const std::string& text);

  // The values a key takes, each false (the line fails) when the next token is missing or
  // out of bounds. Int: a whole number within [lo, hi]. Real: a finite number that a float
  // holds. Word: a word of at most MAX_WORD characters. Open and Close: '{' and '}'.
  bool Int(SLong& out, SLong lo, SLong hi);
  bool Real(float& out);
  // Reals: count real numbers in turn; false at the first that cannot be read.
  bool Reals(float* out, int count);
  bool Word(std::string& out);
  bool Open();
  bool Close();
  // z less the CoG, false when that is no finite float.
  bool ShiftZ(float& z) const;
  // The model's part list (a Model::PartList) has room for another part of the file's.
  bool HasRoom(int list) const;

  // A top-level block (by its key) was read whole.
  void NoteBlockRead(const char* key);
  // After Generate: why what was read is no whole model (empty when it is). A whole model
  // file holds the Model line, an engine, a main plane and the mass inertias, and ends with
  // the '}' that closes the file, no block cut off by the end of the input.
  std::string Incomplete() const;

  // The state the keyword handlers share (model_keywords.h).
  std::unique_ptr<ModelFileReader> reader;
  std::string name;
  float CoG = 0.0f;
  Model* model = nullptr;
  UByte* animData = nullptr;
  ACMRecord* controlLaws = nullptr;
  AirStruc* aircraft = nullptr;
  ThrustPoint* thrustPoints[MAX_THRUST_POINTS] = {};
  Engine* engines[MAX_ENGINES] = {};
  Engine* currentEngine = nullptr;
  MainPlane* currentMainPlane = nullptr;
  Surface* currentSurface = nullptr;
  Cylinder* currentCylinder = nullptr;
  int thrustPointCount = 0;
  int engineCount = 0;
  // The input ended inside a block, or before the '}' that closes the file.
  bool endedInBlock = false;
  bool closed = false;

 private:
  std::set<std::string, std::less<>> blocksRead_;
};

// The model-generator callback of complex-plane types: builds the aircraft's parts from its
// type's model file, else (with a message naming the file) from the plane's built-in model.
// A file that is missing, cannot be read, or is empty or incomplete (ModelGenerator::Incomplete)
// counts as no model file.
void LoadAcmModel(AirStruc& aircraft, ULong version);

// Reads model-file text into the aircraft's model as LoadAcmModel would read the file, without
// the fallback; the result of Generate.
bool GenerateModelFromText(AirStruc& aircraft, std::string_view text, const std::string& name);

// Whether an AcmName may name a model file: no path separator, drive or "..", not empty.
bool IsSafeAcmName(std::string_view acmName);

namespace model_generator {
// The caption of the generator's message boxes.
inline constexpr const char* MESSAGE_CAPTION = "ModelGenerator Error";
// The messages of this run back to none shown (tests).
void ResetForTests();
}  // namespace model_generator
