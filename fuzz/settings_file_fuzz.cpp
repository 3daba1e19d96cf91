// The settings file "tlx.txt". The input is read once: as the main file at start-up or, when
// its first line is "#additional", as the per-mission list read on top of the defaults. What
// was read is written back, and the written file must read again without a warning and write
// back the same text.
//
// Most inputs write one of a few texts (a damaged line leaves the defaults), and reading the
// same text from the same start takes the same path: a written text already found sound is
// not read again, which keeps each input's cost to its own reading.

#include <cstddef>
#include <cstdint>
#include <cstdio>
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

// The written texts that read back to themselves without a warning.
std::unordered_set<std::string>& SoundTexts() {
  static std::unordered_set<std::string> texts;
  return texts;
}

// Reads the text last written as the main file from the start state, which must raise no
// warning, and writes the settings again.
std::string ReadWrittenAndWriteBack() {
  settings_file::ResetForTests();
  tlx_values::ResetForTests();
  SetSettingsFolder(fuzz::TempDir());
  _Error.ResetForTests();
  LoadTLXValues((fuzz::TempDir() + "written.txt").c_str());
  if (_Error.WarningFlag() || _Error.FatalFlag()) __builtin_trap();
  return WriteBack();
}

// The text last written must read back to itself.
void CheckReadsBack(const std::string& written) {
  if (SoundTexts().count(written) != 0) return;
  if (ReadWrittenAndWriteBack() != written) __builtin_trap();
  if (SoundTexts().size() >= kMaxCheckedTexts) SoundTexts().clear();
  SoundTexts().insert(written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();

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
  // The per-mission list may leave the fields of view out of the order that reading a main
  // file restores: its settings read back changed once, and from then on as written.
  if (additional) written = ReadWrittenAndWriteBack();
  CheckReadsBack(written);

  settings_file::ResetForTests();
  tlx_values::ResetForTests();
  // The other files are written whole by the next input; the summary is appended to.
  std::remove((fuzz::TempDir() + "tlx_out.txt").c_str());
  return 0;
}
