// The settings file "tlx.txt". The input is read once: as the main file at start-up or, when
// its first line is "#additional", as the per-mission list read on top of the defaults. What
// was read is written back, and the written file must read again without a warning and write
// back the same text.
//
// The written text is some 17 KB, and reading it whole for every input would cost more than
// the input's own reading. Most of it is the defaults' text, which is checked whole once; for
// an input, the lines that differ from it are read alone on top of the defaults, and they must
// write back the whole text. Only when they do not (a setting whose reading depends on a line
// left out, or a line that warns out of its place) is the whole text read, and that must write
// back the same text. A written text already found sound is not read again: most inputs write
// one of a few texts.
//
// Every reading starts from the program's start state with the table of registered settings
// kept (fuzz::ResetSettings): the table never changes once made, and making it anew is a
// third of the cost of reading a short file.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "core/settings_file.h"
#include "core/tlx_values.h"
#include "fuzz_support.h"

namespace {

constexpr std::string_view kAdditionalMark = "#additional";
// Bounds the memory of texts found sound (each some 17 KB).
constexpr size_t kMaxCheckedTexts = 64;

std::string ReadText(const std::string& path) {
  std::string text;
  if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, n);
    std::fclose(in);
  }
  return text;
}

// Writes the settings as they stand and returns the text.
std::string WriteBack() {
  const std::string path = fuzz::FreshTemp("written.txt");
  if (!WriteTLXValues(path.c_str())) __builtin_trap();
  return ReadText(path);
}

// Reads the text as the main file from the start state and writes the settings again; none
// when the reading raised a warning or an error.
std::optional<std::string> ReadAndWriteBack(std::string_view text, const char* name) {
  const std::string path = fuzz::WriteTemp(name, text.data(), text.size());
  fuzz::ResetSettings(fuzz::SettingsTable::kKeep);
  SetSettingsFolder(fuzz::TempDir());
  _Error.ResetForTests();
  LoadTLXValues(path.c_str());
  if (_Error.WarningFlag() || _Error.FatalFlag()) return std::nullopt;
  return WriteBack();
}

// The written texts that read back to themselves without a warning.
std::unordered_set<std::string>& SoundTexts() {
  static std::unordered_set<std::string> texts;
  return texts;
}

void RememberSound(const std::string& text) {
  if (SoundTexts().size() >= kMaxCheckedTexts) SoundTexts().clear();
  SoundTexts().insert(text);
}

// The text written after reading an empty file, checked whole once, and its lines.
struct DefaultText {
  std::string text;
  std::unordered_set<std::string_view> lines;
};

// Calls fn with each line of text, its newline included.
template <typename Fn>
void ForEachLine(std::string_view text, Fn fn) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const size_t length = end == std::string_view::npos ? text.size() : end + 1;
    fn(text.substr(0, length));
    text.remove_prefix(length);
  }
}

const DefaultText& Defaults() {
  // Never destroyed: the lines are views into the text.
  static const DefaultText* const defaults = [] {
    auto* d = new DefaultText;
    const std::optional<std::string> text = ReadAndWriteBack("", "defaults.txt");
    if (!text || ReadAndWriteBack(*text, "check.txt") != text) __builtin_trap();
    d->text = *text;
    ForEachLine(d->text, [&](std::string_view line) { d->lines.insert(line); });
    return d;
  }();
  return *defaults;
}

// The lines of text that the defaults' text does not hold, in their order.
std::string ChangedLines(std::string_view text) {
  const DefaultText& defaults = Defaults();
  std::string changed;
  ForEachLine(text, [&](std::string_view line) {
    if (defaults.lines.count(line) == 0) changed += line;
  });
  return changed;
}

// The written text must read back to itself.
void CheckReadsBack(const std::string& written) {
  if (SoundTexts().count(written) != 0) return;
  if (ReadAndWriteBack(ChangedLines(written), "changes.txt") != written &&
      ReadAndWriteBack(written, "check.txt") != written) {
    __builtin_trap();
  }
  RememberSound(written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState(fuzz::FolderListings::kForget, fuzz::SettingsTable::kKeep);

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool additional = input.substr(0, kAdditionalMark.size()) == kAdditionalMark;
  if (additional) {
    // The per-mission list adds to the values the main file left: here the defaults.
    ResetTLXValues();
    const std::string extra = fuzz::WriteTemp("preload.txt", data, size);
    LoadTLXValues(extra.c_str(), true);
  } else {
    fuzz::WriteTemp("tlx.txt", data, size);
    LoadTLXValues();
    if (!FailedSettingsPath().empty()) __builtin_trap();  // the file is there
  }
  fuzz::ReportIfVerbose();

  std::string written = WriteBack();
  if (additional) {
    // The per-mission list may leave the fields of view out of the order that reading a main
    // file restores: its settings read back changed once, and from then on as written.
    std::optional<std::string> again = ReadAndWriteBack(written, "check.txt");
    if (!again) __builtin_trap();
    written = std::move(*again);
  }
  CheckReadsBack(written);

  fuzz::ResetSettings(fuzz::SettingsTable::kKeep);
  // The other files are written whole by the next input; the summary is appended to.
  std::remove((fuzz::TempDir() + "tlx_out.txt").c_str());
  return 0;
}
