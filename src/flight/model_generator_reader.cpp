// The model file's token reader and the generator's bounded value reads.

#include <cctype>
#include <cmath>
#include <limits>

#include "flight/model_generator.h"

ModelFileReader::ModelFileReader(std::FILE* file) : file_(file) {
  cursor_ = "";
}

ModelFileReader::ModelFileReader(std::string_view text) : text_(text) {
  cursor_ = "";
}

ModelFileReader::~ModelFileReader() {
  if (file_ != nullptr) std::fclose(file_);
}

bool ModelFileReader::ReadRawLine(std::string& out, bool& tooLong) {
  out.clear();
  tooLong = false;
  bool any = false;
  for (;;) {
    int c;
    if (file_ != nullptr) {
      c = std::getc(file_);
    } else if (textPos_ < text_.size()) {
      c = static_cast<unsigned char>(text_[textPos_++]);
    } else {
      c = EOF;
    }
    if (c == EOF) {
      // A read error is no end of the file: the rest of it was never seen.
      if (file_ != nullptr && std::ferror(file_) != 0) {
        readFailed_ = true;
        return false;
      }
      return any;
    }
    any = true;
    if (c == '\n') return true;
    if (static_cast<int>(out.size()) < MAX_LINE) {
      out.push_back(static_cast<char>(c));
    } else {
      tooLong = true;
    }
  }
}

bool ModelFileReader::NextLine() {
  bool tooLong = false;
  const bool got = ReadRawLine(lineText_, tooLong);
  if (!got) {
    lineText_.clear();
    cursor_ = lineText_.c_str();
    return false;
  }
  ++line_;
  if (tooLong) {
    // A line cut anywhere could read as something it never said: none of it is read.
    lineText_.clear();
    if (onLongLine) onLongLine(line_);
  }
  cursor_ = lineText_.c_str();
  return true;
}

bool ModelFileReader::NextIs(char c) {
  return SkipToToken() && *cursor_ == c;
}

bool ModelFileReader::SkipBlock() {
  int depth = 1;
  for (;;) {
    if (!SkipToToken()) return false;
    const char c = *cursor_++;
    if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return true;
    }
  }
}

namespace {

// A number ends at white space, the end of its line, a comment or a closing brace; "12abc"
// is no number.
bool EndsNumber(const char* p) {
  const char c = *p;
  return c == '\0' || c == '}' || c == '#' || std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

bool ModelGenerator::Int(SLong& out, SLong lo, SLong hi) {
  double v = 0.0;
  if (!reader->ReadDouble(v) || !EndsNumber(reader->Cursor())) return false;
  if (!(v >= static_cast<double>(lo) && v <= static_cast<double>(hi)) || v != std::floor(v)) {
    return false;
  }
  out = static_cast<SLong>(v);
  return true;
}

bool ModelGenerator::Real(float& out) {
  double v = 0.0;
  if (!reader->ReadDouble(v) || !EndsNumber(reader->Cursor())) return false;
  if (!(std::fabs(v) <= std::numeric_limits<float>::max())) return false;
  out = static_cast<float>(v);
  return true;
}

bool ModelGenerator::Reals(float* out, int count) {
  for (int i = 0; i < count; ++i) {
    if (!Real(out[i])) return false;
  }
  return true;
}

bool ModelGenerator::Word(std::string& out) {
  // A brace is never a value: it stays for the line's own end.
  if (!reader->SkipToToken() || reader->NextIs('}') || reader->NextIs('{')) return false;
  char buffer[ModelFileReader::MAX_LINE + 1];
  if (!reader->ReadWord(buffer, ModelFileReader::MAX_LINE)) return false;
  out = buffer;
  return out.size() <= static_cast<size_t>(MAX_WORD);
}

bool ModelGenerator::Open() {
  return reader->ExpectChar('{');
}

bool ModelGenerator::Close() {
  return reader->ExpectChar('}');
}

bool ModelGenerator::ShiftZ(float& z) const {
  const float shifted = z - CoG;
  if (!std::isfinite(shifted)) return false;
  z = shifted;
  return true;
}
