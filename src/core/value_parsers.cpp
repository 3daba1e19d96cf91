#include "core/value_parsers.h"

#include "core/decimal_number.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

struct Tokenizer {
  std::string text;  // the text being read (a copy)
  size_t position = 0;
  std::string token;   // the last token, returned by TokenWord
  std::string source;  // the token source
  bool has_source = false;
};

Tokenizer g_tok;

bool IsSeparator(char c) {
  return c == ' ' || c == ',' || c == '\t' || c == '\n' || c == '\r';
}

// Moves to the next token (starting on text when it is given); false when there is none.
// Every read clears the token source, so a source set before a read with a text of its own
// is dropped and later reads go on in that text.
bool NextToken(const char* text) {
  g_tok.has_source = false;
  if (text != nullptr) {
    g_tok.text = text;
    g_tok.position = 0;
  }
  const std::string& t = g_tok.text;
  size_t& p = g_tok.position;
  while (p < t.size() && IsSeparator(t[p])) ++p;
  if (p >= t.size()) return false;
  size_t start = p;
  while (p < t.size() && !IsSeparator(t[p])) ++p;
  g_tok.token.assign(t, start, p - start);
  return true;
}

// Takes the token source for one Next... read and clears it.
const char* TakeSource() {
  if (!g_tok.has_source) return nullptr;
  g_tok.has_source = false;
  // Copied into the text by NextToken before the source string is reused.
  return g_tok.source.c_str();
}

}  // namespace

void SetTokenSource(const char* text) {
  g_tok.source = text != nullptr ? text : "";
  g_tok.has_source = true;
}

float TokenFloat(const char* text, float def) {
  if (!NextToken(text)) return def;
  // The leading decimal number of the token; a token such as "nan" or "inf" is no number.
  double value = 0;
  size_t length = 0;
  decimal_number::Parse(g_tok.token.c_str(), value, length);
  return static_cast<float>(value);
}

SLong TokenInt(const char* text, SLong def) {
  if (!NextToken(text)) return def;
  long long v = std::strtoll(g_tok.token.c_str(), nullptr, 10);
  if (v > std::numeric_limits<SLong>::max()) return std::numeric_limits<SLong>::max();
  if (v < std::numeric_limits<SLong>::min()) return std::numeric_limits<SLong>::min();
  return static_cast<SLong>(v);
}

ULong TokenFlags(const char* text, ULong def, const char* letters) {
  if (!NextToken(text)) return def;
  ULong bits = 0;
  if (letters == nullptr) return bits;
  size_t count = std::min<size_t>(std::strlen(letters), 32);
  for (char c : g_tok.token) {
    for (size_t i = 0; i < count; ++i) {
      if (letters[i] == c) bits |= 1u << i;
    }
  }
  return bits;
}

SLong TokenChoice(const char* text, SLong def, const char* const* names) {
  if (!NextToken(text)) return def;
  if (names == nullptr) return def;
  for (SLong i = 0; names[i] != nullptr; ++i) {
    if (strcasecmp(names[i], g_tok.token.c_str()) == 0) return i;
  }
  return def;
}

const char* TokenWord(const char* text, const char* def) {
  if (!NextToken(text)) return def;
  return g_tok.token.c_str();
}

float NextTokenFloat(float def) {
  return TokenFloat(TakeSource(), def);
}
SLong NextTokenInt(SLong def) {
  return TokenInt(TakeSource(), def);
}
ULong NextTokenFlags(ULong def, const char* letters) {
  return TokenFlags(TakeSource(), def, letters);
}
SLong NextTokenChoice(SLong def, const char* const* names) {
  return TokenChoice(TakeSource(), def, names);
}
const char* NextTokenWord(const char* def) {
  return TokenWord(TakeSource(), def);
}

void value_parsers::ResetForTests() {
  g_tok = Tokenizer();
}
