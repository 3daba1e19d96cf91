#pragma once
// The one form of real number the text readers accept: [sign] digits [. digits] [e [sign]
// digits], with at least one digit before the exponent. Kept to this form so that words such
// as "inf" or "nan" and hexadecimal floats in a data file never become numbers, whatever the
// C library would make of them.

#include <charconv>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <system_error>

namespace decimal_number {

inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Length of the number at p; 0 when there is none.
inline size_t Length(const char* p) {
  size_t i = 0;
  if (p[i] == '+' || p[i] == '-') ++i;
  size_t digits = 0;
  while (IsDigit(p[i])) ++i, ++digits;
  if (p[i] == '.') {
    ++i;
    while (IsDigit(p[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  if (p[i] == 'e' || p[i] == 'E') {
    size_t j = i + 1;
    if (p[j] == '+' || p[j] == '-') ++j;
    if (IsDigit(p[j])) {
      while (IsDigit(p[j])) ++j;
      i = j;
    }
  }
  return i;
}

// Parses the number at p; its length in length, 0 (and value untouched) when there is none.
// A value beyond the range of a double becomes infinity or zero, as the C library makes it.
inline bool Parse(const char* p, double& value, size_t& length) {
  length = Length(p);
  if (length == 0) return false;
  const char* first = p;
  const bool negative = *first == '-';
  if (*first == '+' || *first == '-') ++first;
  double v = 0;
  const std::errc ec = std::from_chars(first, p + length, v).ec;
  if (ec == std::errc::result_out_of_range) {
    v = std::strtod(std::string(first, p + length).c_str(), nullptr);
  } else if (ec != std::errc()) {
    length = 0;
    return false;
  }
  value = negative ? -v : v;
  return true;
}

}  // namespace decimal_number
