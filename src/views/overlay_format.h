#pragma once
// Formatting of the overlay's texts, whose formats come from the string table: only the
// conversions the caller expects take an argument, any other '%' is printed as it stands.

#include <initializer_list>
#include <string>

#include "core/types.h"

namespace overlay_format {

struct Arg {
  enum Kind { kInt, kDouble, kText } kind;
  long long i = 0;
  double d = 0.0;
  const char* s = nullptr;

  Arg(int v) : kind(kInt), i(v) {}  // NOLINT: the call sites read as printf's
  Arg(long v) : kind(kInt), i(v) {}
  Arg(long long v) : kind(kInt), i(v) {}
  Arg(double v) : kind(kDouble), d(v) {}
  Arg(const char* v) : kind(kText), s(v != nullptr ? v : "") {}
  Arg(const std::string& v) : kind(kText), s(v.c_str()) {}
};

// "%s", "%d" (and "%i") and "%f" with flags '-', '0', ' ', '+', a width and a precision (each at
// most two digits) take the next argument when its kind matches; "%%" prints one '%'. A
// conversion without its argument, or of another letter, is copied as it stands.
std::string Format(const char* format, std::initializer_list<Arg> args);

// Trims blanks at both ends.
std::string Trim(const std::string& text);

}  // namespace overlay_format
