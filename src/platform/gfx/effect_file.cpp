/*
 * Turns the text of an effect file into parameters and techniques, using a recursive-descent
 * parser with one token of lookahead. ParseEffectFile runs an EffectParser, whose Parse picks a
 * rule by the current token and appends each finished declaration to the output. The rules share
 * `token_`: each starts on a token not yet consumed and leaves the first one after its own text.
 * Next cuts that token from the text at `pos_`, with `line_` counting newlines for error messages.
 * A false return means `error_` is already set, so callers pass it straight up.
 */
#include "platform/gfx/effect_file.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

namespace gfx::fx {

namespace {

// kEnd is also what a token holds until it has been read successfully, since Next resets `token_`
// first. kShader is text between triple quotes, kept apart from kString so that a shader body
// cannot stand where a string is wanted, or the reverse.
enum class TokenKind : uint8_t { kEnd, kName, kNumber, kString, kShader, kPunct };

// What `text` holds depends on the kind: a name, the digits of a number without its suffix, a
// string with its escapes resolved, a shader body without its quotes, or a single punctuation
// character. `number` and `integral` mean something only for kNumber. `line` is where the token
// starts, even when it spans several lines.
struct Token {
  TokenKind kind = TokenKind::kEnd;
  std::string text;
  float number = 0.0f;
  bool integral = false;
  int line = 1;
};

// Tokens and the grammar in one pass; any refusal sets `error` and unwinds through false.
class EffectParser {
 public:
  // Neither argument is copied, so both the text and the error string must outlive the parser.
  // Tokens hold their own copies of what they cut out.
  EffectParser(std::string_view text, std::string& error) : text_(text), error_(error) {}

  // Empty text, or text of nothing but space and comments, succeeds with nothing added. On failure
  // `out` keeps the declarations accepted so far; the caller has to discard them.
  bool Parse(EffectFile& out) {
    if (text_.size() > kMaxFileBytes) return Fail("file too large");
    if (!Next()) return false;
    while (token_.kind != TokenKind::kEnd) {
      if (token_.kind != TokenKind::kName) return Fail("expected a declaration");
      if (token_.text == "technique" || token_.text == "technique9") {
        if (out.techniques.size() >= kMaxTechniques) return Fail("too many techniques");
        Technique technique;
        if (!ParseTechnique(technique)) return false;
        out.techniques.push_back(std::move(technique));
      } else {
        if (out.parameters.size() >= kMaxParameters) return Fail("too many parameters");
        Parameter parameter;
        if (!ParseParameter(parameter)) return false;
        // Names are compared with case, and only among parameters. The declaration has been
        // consumed by now, so the reported line is that of the token after its ';'.
        for (const Parameter& p : out.parameters) {
          if (p.name == parameter.name) return Fail("parameter declared twice");
        }
        out.parameters.push_back(std::move(parameter));
      }
    }
    return true;
  }

 private:
  bool Fail(const char* why) {
    // Uses the token's line rather than `line_`, so an error inside a token points at where that
    // token begins. The message is copied, which lets callers pass a local buffer.
    error_ = "line " + std::to_string(token_.line) + ": " + why;
    return false;
  }

  void SkipSpace() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        ++pos_;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
        pos_ += 2;
        while (pos_ + 1 < text_.size() && !(text_[pos_] == '*' && text_[pos_ + 1] == '/')) {
          if (text_[pos_] == '\n') ++line_;
          ++pos_;
        }
        // A comment left open runs to the end of the text: the loop stops at most one character
        // short, and the clamp keeps `pos_` from passing the size.
        pos_ = pos_ + 2 <= text_.size() ? pos_ + 2 : text_.size();
      } else {
        break;
      }
    }
  }

  // The order of the tests matters. Names go first, then numbers, where a sign counts only if a
  // digit or '.' follows, and anything unmatched becomes one character of punctuation. At the end
  // of the text it returns true with kEnd, so callers notice the end by its kind.
  bool Next() {
    SkipSpace();
    token_ = Token{};
    token_.line = line_;
    if (pos_ >= text_.size()) return true;
    const char c = text_[pos_];
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t end = pos_;
      while (end < text_.size() &&
             (std::isalnum(static_cast<unsigned char>(text_[end])) || text_[end] == '_')) {
        ++end;
      }
      if (end - pos_ > kMaxNameChars) return Fail("name too long");
      token_.kind = TokenKind::kName;
      token_.text.assign(text_.substr(pos_, end - pos_));
      pos_ = end;
      return true;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '.' ||
        ((c == '-' || c == '+') && pos_ + 1 < text_.size() &&
         (std::isdigit(static_cast<unsigned char>(text_[pos_ + 1])) || text_[pos_ + 1] == '.'))) {
      return ReadNumber();
    }
    // Has to come before the plain string test, which would read the first two quotes as an empty
    // string.
    if (text_.substr(pos_, 3) == "\"\"\"") return ReadShader();
    if (c == '"') return ReadString();
    token_.kind = TokenKind::kPunct;
    token_.text.assign(1, c);
    ++pos_;
    return true;
  }

  // Gathers the characters a number may have, then lets strtod judge them. "-3" gives -3 and stays
  // integral; "1.5f" gives 1.5 and is not. A sign is taken only at the front or right after an
  // exponent, so "1-2" becomes two tokens, 1 and -2.
  bool ReadNumber() {
    size_t end = pos_;
    if (text_[end] == '-' || text_[end] == '+') ++end;
    bool integral = true;
    while (end < text_.size()) {
      const char d = text_[end];
      if (std::isdigit(static_cast<unsigned char>(d))) {
        ++end;
      } else if (d == '.') {
        integral = false;
        ++end;
      } else if ((d == 'e' || d == 'E') && end + 1 < text_.size()) {
        integral = false;
        ++end;
        if (text_[end] == '-' || text_[end] == '+') ++end;
      } else {
        break;
      }
    }
    if (end - pos_ > 64) return Fail("number too long");
    const std::string digits(text_.substr(pos_, end - pos_));
    char* stop = nullptr;
    const double value = std::strtod(digits.c_str(), &stop);
    // strtod must use up every gathered character: "1.2.3" stops after "1.2" and is refused, as is
    // a lone ".". The magnitude bound lies below the largest float, so the narrowing cast further
    // down stays finite.
    if (stop != digits.c_str() + digits.size() || !std::isfinite(value) ||
        std::fabs(value) > 3.0e38) {
      return Fail("bad number");
    }
    // A float suffix, as HLSL writes it.
    if (end < text_.size() && (text_[end] == 'f' || text_[end] == 'F')) {
      // The suffix makes the number a float even without a point, so "1f" is refused where an int
      // is expected.
      integral = false;
      ++end;
    }
    token_.kind = TokenKind::kNumber;
    token_.number = static_cast<float>(value);
    token_.integral = integral;
    token_.text = digits;
    pos_ = end;
    return true;
  }

  bool ReadString() {
    ++pos_;
    std::string s;
    while (true) {
      // A string has to close on its own line, which is why `line_` needs no update here.
      if (pos_ >= text_.size() || text_[pos_] == '\n') return Fail("string not closed");
      char c = text_[pos_++];
      if (c == '"') break;
      if (c == '\\') {
        if (pos_ >= text_.size()) return Fail("string not closed");
        c = text_[pos_++];
        if (c != '\\' && c != '"') return Fail("unknown escape in string");
      }
      // The limit counts characters after escapes are resolved, so \" costs one.
      if (s.size() >= kMaxStringChars) return Fail("string too long");
      s.push_back(c);
    }
    token_.kind = TokenKind::kString;
    token_.text = std::move(s);
    return true;
  }

  bool ReadShader() {
    const size_t start = pos_ + 3;
    const size_t end = text_.find("\"\"\"", start);
    if (end == std::string_view::npos) return Fail("shader text not closed");
    if (end - start > kMaxShaderChars) return Fail("shader text too long");
    token_.kind = TokenKind::kShader;
    token_.text.assign(text_.substr(start, end - start));
    // SkipSpace never sees the newlines inside the body, so they are added here to keep the lines
    // of later tokens right. `token_.line` was set earlier and still names the opening line.
    for (char c : token_.text) line_ += c == '\n' ? 1 : 0;
    pos_ = end + 3;
    return true;
  }

  bool IsPunct(char c) const {
    return token_.kind == TokenKind::kPunct && token_.text.size() == 1 && token_.text[0] == c;
  }
  // Checks the current token and moves past it, so a true result means the next token is already
  // loaded.
  bool Expect(char c) {
    if (!IsPunct(c)) {
      const char why[] = {'e', 'x', 'p', 'e', 'c', 't', 'e', 'd', ' ', '\'', c, '\'', 0};
      return Fail(why);
    }
    return Next();
  }
  bool TakeName(std::string& name) {
    if (token_.kind != TokenKind::kName) return Fail("expected a name");
    // Copied before Next, which overwrites the token.
    name = token_.text;
    return Next();
  }

  // A type word into the value's shape; false when the word is no type.
  static bool TypeOf(const std::string& word, Value& v) {
    struct Shape {
      const char* word;
      ValueType type;
      uint8_t rows;
      uint8_t columns;
      bool matrix;
    };
    static constexpr Shape kShapes[] = {
        {"bool", ValueType::kBool, 1, 1, false},
        {"int", ValueType::kInt, 1, 1, false},
        {"float", ValueType::kFloat, 1, 1, false},
        {"float2", ValueType::kFloat, 1, 2, false},
        {"float3", ValueType::kFloat, 1, 3, false},
        {"float4", ValueType::kFloat, 1, 4, false},
        {"float3x3", ValueType::kFloat, 3, 3, true},
        {"float4x4", ValueType::kFloat, 4, 4, true},
        {"string", ValueType::kString, 1, 1, false},
        {"texture", ValueType::kTexture2D, 1, 1, false},
        {"texture2D", ValueType::kTexture2D, 1, 1, false},
        {"textureCUBE", ValueType::kTextureCube, 1, 1, false},
        {"texture3D", ValueType::kTexture3D, 1, 1, false},
    };
    // The match is exact and case-sensitive. Only the four shape fields are written, so `elements`
    // and `numbers` keep what they had, and an unknown word leaves `v` untouched.
    for (const Shape& s : kShapes) {
      if (word == s.word) {
        v.type = s.type;
        v.rows = s.rows;
        v.columns = s.columns;
        v.matrix = s.matrix;
        return true;
      }
    }
    return false;
  }

  static bool Numeric(ValueType t) {
    return t == ValueType::kBool || t == ValueType::kInt || t == ValueType::kFloat;
  }

  // One number for a value of the given type (bools take true and false too).
  bool TakeNumber(ValueType type, float& out) {
    if (type == ValueType::kBool && token_.kind == TokenKind::kName &&
        (token_.text == "true" || token_.text == "false")) {
      out = token_.text == "true" ? 1.0f : 0.0f;
      return Next();
    }
    if (token_.kind != TokenKind::kNumber) return Fail("expected a number");
    // Goes by how the number was written, not by its value: "2.0" and "1e3" are refused for an int
    // or a bool.
    if (type != ValueType::kFloat && !token_.integral) return Fail("expected a whole number");
    out = token_.number;
    return Next();
  }

  // "= value": a string, a number, or a brace list of exactly `count` numbers.
  bool ParseInitialiser(Value& v) {
    if (v.type == ValueType::kString) {
      if (token_.kind != TokenKind::kString) return Fail("expected a string");
      v.text = token_.text;
      return Next();
    }
    if (!Numeric(v.type)) return Fail("this type takes no value");
    // `elements` is 0 for a value that is no array and then counts as 1. A float4x4 needs 4 * 4 *
    // 1 = 16 numbers in one flat list; a float annotation declared with [2] needs 1 * 1 * 2 = 2.
    const size_t count = static_cast<size_t>(v.rows) * v.columns * (v.elements ? v.elements : 1);
    v.numbers.clear();
    // A single number may be written bare or in braces, so both 5 and {5} are accepted.
    if (count == 1 && !IsPunct('{')) {
      float f = 0.0f;
      if (!TakeNumber(v.type, f)) return false;
      v.numbers.push_back(f);
      return true;
    }
    if (!Expect('{')) return false;
    while (!IsPunct('}')) {
      if (v.numbers.size() >= count) return Fail("too many values");
      float f = 0.0f;
      if (!TakeNumber(v.type, f)) return false;
      v.numbers.push_back(f);
      // After a comma the loop tests for '}' again, so a trailing comma as in {1, 2,} is accepted.
      if (IsPunct(',')) {
        if (!Next()) return false;
      } else if (!IsPunct('}')) {
        return Fail("expected ',' or '}'");
      }
    }
    if (v.numbers.size() != count) return Fail("too few values");
    return Next();
  }

  // Annotations are limited to strings, scalars and float arrays, and each must have a value.
  // Vectors fail the column test and matrices the matrix flag.
  bool ParseAnnotations(std::vector<Annotation>& out) {
    if (!Expect('<')) return false;
    while (!IsPunct('>')) {
      if (out.size() >= kMaxAnnotations) return Fail("too many annotations");
      Annotation a;
      if (token_.kind != TokenKind::kName || !TypeOf(token_.text, a.value) || a.value.matrix ||
          (!Numeric(a.value.type) && a.value.type != ValueType::kString) || a.value.columns != 1) {
        return Fail("expected an annotation type");
      }
      if (!Next() || !TakeName(a.name)) return false;
      if (IsPunct('[')) {
        if (!Next()) return false;
        // The length must be a whole number from 1 up to the limit. It is checked before the cast
        // to uint8_t below, and it has to be stored before ParseInitialiser, which derives its
        // expected count from it.
        if (token_.kind != TokenKind::kNumber || !token_.integral || token_.number < 1 ||
            token_.number > static_cast<float>(kMaxAnnotationFloats) ||
            a.value.type != ValueType::kFloat) {
          return Fail("bad annotation array");
        }
        a.value.elements = static_cast<uint8_t>(token_.number);
        if (!Next() || !Expect(']')) return false;
      }
      if (!Expect('=') || !ParseInitialiser(a.value) || !Expect(';')) return false;
      out.push_back(std::move(a));
    }
    return Next();
  }

  // The optional parts have a fixed order: semantic, annotations, then value. Strings are refused
  // here although TypeOf knows them; they exist only as annotations.
  bool ParseParameter(Parameter& p) {
    if (!TypeOf(token_.text, p.value) || p.value.type == ValueType::kString) {
      return Fail("unknown type");
    }
    if (!Next() || !TakeName(p.name)) return false;
    if (IsPunct(':')) {
      if (!Next() || !TakeName(p.semantic)) return false;
    }
    if (IsPunct('<') && !ParseAnnotations(p.annotations)) return false;
    if (IsPunct('=')) {
      if (!Next() || !ParseInitialiser(p.value)) return false;
      p.hasInitialValue = true;
    }
    if (!p.hasInitialValue && Numeric(p.value.type)) {
      // Numeric parameters thus always leave here with a full set of numbers, 9 zeros for a
      // float3x3, while `hasInitialValue` still tells a default from a written value. Textures get
      // no numbers.
      p.value.numbers.assign(static_cast<size_t>(p.value.rows) * p.value.columns, 0.0f);
    }
    return Expect(';');
  }

  // The pass name is optional and the two stages may come in either order, but both are required.
  bool ParsePass(Pass& pass) {
    if (!Next()) return false;  // "pass"
    if (token_.kind == TokenKind::kName && !TakeName(pass.name)) return false;
    if (!Expect('{')) return false;
    while (!IsPunct('}')) {
      std::string stage;
      if (!TakeName(stage)) return false;
      std::string* target = stage == "VertexShader"  ? &pass.vertexShader
                            : stage == "PixelShader" ? &pass.pixelShader
                                                     : nullptr;
      if (target == nullptr) return Fail("a pass holds only VertexShader and PixelShader");
      if (!target->empty()) return Fail("stage given twice");
      if (!Expect('=')) return false;
      if (token_.kind != TokenKind::kShader) return Fail("expected \"\"\"shader text\"\"\"");
      *target = token_.text;
      // An empty string is the mark for a stage not yet seen, both in the duplicate test above and
      // in the final check. The space keeps an empty body from being taken for a missing one.
      if (target->empty()) target->push_back(' ');  // an empty stage is still given
      if (!Next() || !Expect(';')) return false;
    }
    if (pass.vertexShader.empty() || pass.pixelShader.empty()) {
      return Fail("a pass needs both stages");
    }
    return Next();
  }

  // The name and the annotations may both be left out, but at least one pass is required. Names
  // are not compared with those of other techniques.
  bool ParseTechnique(Technique& t) {
    if (!Next()) return false;  // "technique"
    if (token_.kind == TokenKind::kName && !TakeName(t.name)) return false;
    if (IsPunct('<') && !ParseAnnotations(t.annotations)) return false;
    if (!Expect('{')) return false;
    while (!IsPunct('}')) {
      if (token_.kind != TokenKind::kName || token_.text != "pass") return Fail("expected a pass");
      if (t.passes.size() >= kMaxPasses) return Fail("too many passes");
      Pass pass;
      if (!ParsePass(pass)) return false;
      t.passes.push_back(std::move(pass));
    }
    if (t.passes.empty()) return Fail("a technique needs a pass");
    return Next();
  }

  std::string_view text_;
  std::string& error_;
  size_t pos_ = 0;
  int line_ = 1;
  Token token_;
};

}  // namespace

// `out` is cleared first because Parse appends and counts what is already there against its
// limits. It is cleared again on failure, so the caller gets either the whole file or an empty one
// with the reason in `error`.
bool ParseEffectFile(std::string_view text, EffectFile& out, std::string& error) {
  out = EffectFile{};
  error.clear();
  EffectParser parser(text, error);
  if (parser.Parse(out)) return true;
  out = EffectFile{};
  return false;
}

}  // namespace gfx::fx
