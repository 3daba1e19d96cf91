#pragma once
// Typed settings values: each object knows its key, the field of TLX_Values that holds its
// value, its default, how to parse a value text and how to write its line back. The objects
// are kept in one table in registration order, the order of matching and of writing.

#include <cstdio>
#include <string>

#include "core/angles.h"
#include "core/types.h"

class BaseTLXVar {
 public:
  virtual ~BaseTLXVar() = default;
  // Writes the setting's line to the open settings file.
  virtual void Write(std::FILE* file) = 0;
  // True when the key is this setting's (compared without regard to case); the value is then
  // parsed into the field, or rejected with a warning.
  virtual bool Parse(const char* key, const char* value) = 0;
  virtual void SetDefault() = 0;
  virtual const char* Key() const = 0;
};

template <typename T>
class TemplateBaseTLXVar : public BaseTLXVar {
 public:
  TemplateBaseTLXVar(T* value, const char* key, T defaultValue, const char* comment)
      : key_(key ? key : ""),
        comment_(comment ? comment : ""),
        value_(value),
        default_(defaultValue) {}
  void Write(std::FILE*) override {}
  bool Parse(const char*, const char*) override { return true; }
  void SetDefault() override { *value_ = default_; }
  const char* Key() const override { return key_.c_str(); }

 protected:
  // Case-insensitive key match shared by the derived parsers.
  bool Matches(const char* key) const;

  std::string key_;
  std::string comment_;
  T* value_;
  T default_;
};

class BoolTLXVar : public TemplateBaseTLXVar<bool> {
 public:
  using TemplateBaseTLXVar::TemplateBaseTLXVar;
  void Write(std::FILE* file) override;
  bool Parse(const char* key, const char* value) override;
};

class AngleTLXVar : public TemplateBaseTLXVar<Angles> {
 public:
  using TemplateBaseTLXVar::TemplateBaseTLXVar;
  void Write(std::FILE* file) override;
  bool Parse(const char* key, const char* value) override;
};

class HexTLXVar : public TemplateBaseTLXVar<ULong> {
 public:
  using TemplateBaseTLXVar::TemplateBaseTLXVar;
  void Write(std::FILE* file) override;
  bool Parse(const char* key, const char* value) override;
};

class IntTLXVar : public TemplateBaseTLXVar<SLong> {
 public:
  using TemplateBaseTLXVar::TemplateBaseTLXVar;
  void Write(std::FILE* file) override;
  bool Parse(const char* key, const char* value) override;
};

class FloatTLXVar : public TemplateBaseTLXVar<float> {
 public:
  using TemplateBaseTLXVar::TemplateBaseTLXVar;
  void Write(std::FILE* file) override;
  bool Parse(const char* key, const char* value) override;
};

// The table of settings objects.
constexpr int kMaxTLXVars = 1000;
// Each appends a new object to the table; beyond kMaxTLXVars the setting is refused with a
// warning and null is returned.
BaseTLXVar* AddBoolTLXVar(bool* value, const char* key, bool defaultValue, const char* comment);
BaseTLXVar* AddAngleTLXVar(Angles* value, const char* key, Angles defaultValue,
                           const char* comment);
BaseTLXVar* AddHexTLXVar(ULong* value, const char* key, ULong defaultValue, const char* comment);
BaseTLXVar* AddIntTLXVar(SLong* value, const char* key, SLong defaultValue, const char* comment);
BaseTLXVar* AddFloatTLXVar(float* value, const char* key, float defaultValue, const char* comment);
int TLXVarCount();
BaseTLXVar* TLXVar(int index);  // null outside 0..count-1
// The position of the first setting whose key is key, compared without regard to case (the
// setting whose Parse takes the key); -1 when none is.
int FindTLXVar(const char* key);

// The VERSION of the settings file being read; every boolean reads as true in version 0.
int TLXFileVersion();
void SetTLXFileVersion(int version);

// Value parsers, also used by the reader for keys without a settings object. A rejected value
// leaves the field unchanged and adds a warning.
bool ParseTLXBool(const char* value);
void ParseTLXAngle(Angles* field, const char* value);
// Returns false (after the warning) when no number could be read.
bool ParseTLXFloat(float* field, const char* value);
void ParseTLXHex(ULong* field, const char* value);
// A real read with ParseTLXFloat, truncated toward zero and held within the 32-bit range.
bool ParseTLXInt(SLong* field, const char* value);

// The degrees of one of the accepted binary angles; 0 and a warning for any other value.
double AnglesToDegrees(Angles angle);

// A warning of the settings code, reported through the error reporter's warning path.
void TLXWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace tlx_var {
// Deletes every object and reads version 3 again (tests; the registration then runs again).
void ResetForTests();
}  // namespace tlx_var
