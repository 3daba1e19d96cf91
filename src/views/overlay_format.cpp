/*
 * Expands printf-like formats against a typed argument list, and strips blanks from text. Format
 * walks the string once, checks each conversion's letter against the kind of the next argument,
 * and hands only matching pairs to snprintf, one conversion at a time.
 */
#include "views/overlay_format.h"

#include <cstdio>
#include <vector>

namespace overlay_format {

std::string Format(const char* format, std::initializer_list<Arg> args) {
  std::string out;
  if (format == nullptr) return out;
  const Arg* next = args.begin();
  const Arg* end = args.end();
  const char* p = format;
  while (*p != '\0') {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      p += 2;
      continue;
    }
    // Parse a conversion: flags, width, precision, letter.
    const char* q = p + 1;
    while (*q == '-' || *q == '0' || *q == ' ' || *q == '+') ++q;
    int digits = 0;
    while (*q >= '0' && *q <= '9' && digits < 2) {
      ++q;
      ++digits;
    }
    // A third digit fails the conversion: "%100d" is printed as it stands.
    bool ok = !(*q >= '0' && *q <= '9');
    if (ok && *q == '.') {
      ++q;
      digits = 0;
      while (*q >= '0' && *q <= '9' && digits < 2) {
        ++q;
        ++digits;
      }
      ok = !(*q >= '0' && *q <= '9');
    }
    if (*q == 'l') ++q;
    const char letter = *q;
    Arg::Kind want = Arg::kInt;
    if (letter == 's') {
      want = Arg::kText;
    } else if (letter == 'f') {
      want = Arg::kDouble;
    } else if (letter != 'd' && letter != 'i') {
      ok = false;
    }
    // Only the '%' is written and passed; the loop then copies the rest as plain text, and the
    // argument stays for the next conversion.
    if (!ok || next == end || next->kind != want) {
      out += '%';
      ++p;
      continue;
    }
    // The conversion without its length modifier, then the matching C conversion.
    std::string spec(p, static_cast<size_t>(q - p));
    // The rebuilt integer conversion ends in lld to fit Arg's long long, so "%5ld" becomes
    // "%5lld".
    if (!spec.empty() && spec.back() == 'l') spec.pop_back();
    char buffer[512];
    if (want == Arg::kText) {
      spec += 's';
      // Text past 511 characters is cut to fit the buffer.
      std::snprintf(buffer, sizeof(buffer), spec.c_str(), next->s);
    } else if (want == Arg::kDouble) {
      spec += 'f';
      std::snprintf(buffer, sizeof(buffer), spec.c_str(), next->d);
    } else {
      spec += "lld";
      std::snprintf(buffer, sizeof(buffer), spec.c_str(), next->i);
    }
    out += buffer;
    ++next;
    p = q + 1;
  }
  return out;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace overlay_format
