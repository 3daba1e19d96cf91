// Reading and writing "models/curves.dat", and the start-up load.

#include "flight/curves_file.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "core/comment_reader.h"
#include "core/error_reporter.h"
#include "flight/builtin_curves.h"
#include "flight/builtin_models/builtin_models.h"
#include "flight/curve.h"
#include "platform/os/paths.h"

namespace {

// Moves the curve registry between memory and its text form. LoadCurves takes the whole file into
// memory and parses it entry by entry; an entry that passes CheckCurve goes to CreateCurve, and
// the built-in curves then fill what is lacking. File entries have to go in before the built-ins,
// because AddBuiltInCurves passes over table curves whose group and name are already registered.
// When the file does not open, the order is turned round: the built-ins are created first and the
// registry is then written out through CurvesText.
constexpr const char* CURVES_PATH = "models/curves.dat";
// Larger files are not curve files; this keeps a damaged one from taking the memory.
constexpr long MAX_FILE_BYTES = 16 * 1024 * 1024;
// The shortest text a point can take: "0 0 ".
constexpr std::size_t MIN_POINT_BYTES = 4;

void Warn(const char* fileName, int line, const char* what, const char* group = "",
          const char* name = "") {
  _Error.AppendErrorText("%s line %d: curve %.20s %.20s: %s\n", fileName, line, group, name, what);
}

// A word of at most len characters; false when missing or longer.
bool ReadName(CommentReader& reader, char* buffer, int len) {
  if (!reader.ReadWord(buffer, len)) return false;
  // The character after the word tells a name that fits from one cut short: with len 20, a name of
  // 21 letters leaves a letter under the cursor and is refused.
  const char next = *reader.Cursor();
  return next == '\0' || next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '#';
}

// The number is read as a double and narrowed; out keeps its old value when the read fails.
bool ReadFloat(CommentReader& reader, float& out) {
  double d;
  if (!reader.ReadDouble(d)) return false;
  out = static_cast<float>(d);
  return true;
}

// A stored name as the reader takes it back: as it stands when it reads as one word, else in
// double quotes (white space inside, an empty name, or a '#' that would open a comment).
std::string NameField(const char (&name)[Curve::NAME_LENGTH]) {
  // A name of full length leaves no room for a terminator in the stored array, so the search for
  // its end has to be bounded.
  const std::string text(name, strnlen(name, Curve::NAME_LENGTH));
  bool quote = text.empty() || text[0] == '#';
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') quote = true;
  }
  return quote ? '"' + text + '"' : text;
}

}  // namespace

int ReadCurves(CommentReader& reader, std::size_t byteLimit, const char* fileName) {
  int created = 0;
  std::vector<CurvePoint> points;
  for (;;) {
    if (!reader.SkipToToken()) break;  // the end of the file
    // Kept for the faults found only once the points are read, so that their warnings name the
    // line on which the entry starts.
    const int line = reader.LineNumber();
    // One character longer than the longest name and zeroed, so that a warning can print them even
    // after a failed read.
    char group[Curve::NAME_LENGTH + 1] = {};
    char name[Curve::NAME_LENGTH + 1] = {};
    char kindWord[16] = {};
    if (!ReadName(reader, group, Curve::NAME_LENGTH)) {
      Warn(fileName, line, "group name missing or over 20 characters", group);
      break;
    }
    if (!ReadName(reader, name, Curve::NAME_LENGTH)) {
      Warn(fileName, reader.LineNumber(), "curve name missing or over 20 characters", group, name);
      break;
    }
    SWord kind;
    // An unreadable or overlong kind word is emptied and so ends in the warning below.
    if (!ReadName(reader, kindWord, 15)) kindWord[0] = '\0';
    if (strcasecmp(kindWord, "wrap") == 0) {
      kind = Curve::WRAP;
    } else if (strcasecmp(kindWord, "limit") == 0) {
      kind = Curve::LIMIT;
    } else {
      Warn(fileName, reader.LineNumber(), "kind is neither wrap nor limit", group, name);
      break;
    }
    float min, max;
    SLong count;
    if (!ReadFloat(reader, min) || !ReadFloat(reader, max) || !reader.ReadLong(count)) {
      Warn(fileName, reader.LineNumber(), "min, max or count missing", group, name);
      break;
    }
    // Tested before the points are allocated, so that a damaged count cannot ask for more points
    // than the input has room for: 400 bytes allow at most 100.
    if (count < 0 || static_cast<std::size_t>(count) > byteLimit / MIN_POINT_BYTES) {
      Warn(fileName, reader.LineNumber(), "more points than the file holds", group, name);
      break;
    }
    points.assign(static_cast<std::size_t>(count), CurvePoint{});
    bool complete = true;
    for (CurvePoint& p : points) {
      if (!ReadFloat(reader, p.x) || !ReadFloat(reader, p.y)) {
        complete = false;
        break;
      }
    }
    if (!complete) {
      Warn(fileName, reader.LineNumber(), "a point is missing", group, name);
      break;
    }
    const CurveFault fault = CheckCurve(static_cast<ULong>(count), min, max, points.data());
    // A refused curve does not end the loop: its points have all been consumed, so the reader
    // stands before the ';' and the next entry can still be found. After a fault in the text
    // itself that place is unknown, hence the breaks above.
    if (fault != CurveFault::NONE) {
      Warn(fileName, line, CurveFaultText(fault), group, name);
    } else if (CreateCurve(group, name, static_cast<ULong>(count), min, max, kind, points.data()) !=
               nullptr) {
      ++created;
    }
    // A curve read in full stays even when its ';' is missing; reading ends there.
    if (!reader.ExpectChar(';')) {
      Warn(fileName, line, "';' missing", group, name);
      break;
    }
  }
  return created;
}

int ReadCurvesText(const char* text, std::size_t size, const char* fileName) {
  CommentReaderMem reader(text, size);
  return ReadCurves(reader, size, fileName);
}

int AddBuiltInCurves() {
  // The models' share is measured by the growth of the registry: 10 curves before and 14 after
  // start the sum at 4. The table's curves are then counted one by one.
  const int before = CurveCount();
  builtin_models::CreateTypeCurves();
  int added = CurveCount() - before;
  for (const BuiltInCurve& c : BuiltInCurveTable()) {
    // A curve that came from the file or from the models' sets keeps its data.
    if (FindCurveExact(c.group, c.name) != nullptr) continue;
    if (CreateCurve(c.group, c.name, static_cast<ULong>(c.count), c.min, c.max, c.kind, c.points) !=
        nullptr) {
      ++added;
    }
  }
  return added;
}

void LoadCurves() {
  const std::string path = platform::os::ResolveDataPath(CURVES_PATH);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    // The registry must be filled before the write, since WriteCurves puts out whatever it holds
    // at that moment.
    AddBuiltInCurves();
    WriteCurves(path);
    return;
  }
  std::vector<char> bytes;
  bool tooLarge = false;
  char block[4096];
  std::size_t n;
  while ((n = std::fread(block, 1, sizeof block, f)) > 0) {
    // Tested before the block is added, so the buffer never grows past the limit; a file of
    // exactly 16 MiB is still read.
    if (bytes.size() + n > static_cast<std::size_t>(MAX_FILE_BYTES)) {
      tooLarge = true;
      break;
    }
    bytes.insert(bytes.end(), block, block + n);
  }
  std::fclose(f);
  // A file over the limit is dropped whole, not read up to the limit; the built-in curves then
  // fill in for it.
  if (tooLarge) {
    _Error.AppendErrorText("%s: over %ld bytes, not read\n", path.c_str(), MAX_FILE_BYTES);
  } else {
    ReadCurvesText(bytes.data(), bytes.size(), path.c_str());
  }
  // Whatever the file lacks, the models still find.
  AddBuiltInCurves();
}

std::string CurvesText() {
  std::string out;
  char line[160];
  for (const Curve* c = FirstCurve(); c != nullptr; c = c->next) {
    out += NameField(c->groupName);
    out += ' ';
    out += NameField(c->curveName);
    // %g keeps six significant digits, so a value can come back slightly changed: 1234.567 is
    // written as 1234.57.
    std::snprintf(line, sizeof line, " %s %g %g %d\n", c->kind == Curve::WRAP ? "wrap" : "limit",
                  static_cast<double>(c->min), static_cast<double>(c->max),
                  static_cast<int>(c->count));
    out += line;
    for (ULong i = 0; i < c->count; ++i) {
      std::snprintf(line, sizeof line, "%12g %12g\n", static_cast<double>(c->points[i].x),
                    static_cast<double>(c->points[i].y));
      out += line;
    }
    out += ";\n\n";
  }
  return out;
}

int WriteCurves(const std::string& path) {
  // Binary mode keeps each line end a single '\n' on every platform.
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  const std::string text = CurvesText();
  std::fwrite(text.data(), 1, text.size(), f);
  return std::fclose(f);
}
