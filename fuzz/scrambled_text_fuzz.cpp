// Scrambled text files and the value parsers that read their lines. Each input is used twice:
// as a scrambled file as found on disk (mostly refused, which must be refused cleanly), and as
// the plain text of one, scrambled by the program's writer and read back line by line, each
// line's value part run through every token reader.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/scrambled_text.h"
#include "core/value_parsers.h"
#include "fuzz_support.h"

namespace {

const char* const kChoices[] = {"smoke", "fire", "spark", "ca", nullptr};

void ReadAllLines() {
  // A small buffer, so long lines arrive over several calls as they do for the loader.
  char line[64];
  for (int n = 0; n < 1000000 && ReadScrambledLine(line, sizeof line); ++n) {
    if (std::strlen(line) >= sizeof line) __builtin_trap();
    const char* value = std::strchr(line, '=');
    SetTokenSource(value != nullptr ? value + 1 : line);
    NextTokenFloat(0.0f);
    NextTokenInt(0);
    NextTokenFlags(0, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ");
    NextTokenChoice(-1, kChoices);
    while (std::strcmp(NextTokenWord(""), "") != 0) {
    }
    TokenFloat(line, 1.0f);
    TokenInt(nullptr, 2);
    TokenFlags(line, 0, "ca");
    TokenChoice(nullptr, -1, kChoices);
    TokenWord(nullptr, "");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ResetCommonState();
  value_parsers::ResetForTests();

  const std::string raw = fuzz::WriteTemp("raw.bin", data, size);
  if (LoadScrambledTextFile(raw.c_str()) == 1) ReadAllLines();
  FreeScrambledText();

  const std::string plain = fuzz::WriteTemp("particlesystem.ini", data, size);
  const std::string scrambled = fuzz::FreshTemp("OMQTRQ.bin");
  if (ScrambleTextFile(plain.c_str(), scrambled.c_str()) != 1) __builtin_trap();
  if (LoadScrambledTextFile(scrambled.c_str()) == 1) {
    // What was accepted comes back as written, followed by the end mark.
    const std::vector<UByte>& buffer = ScrambledTextBuffer();
    if (buffer.size() != size + 1 || buffer.back() != SCRAMBLED_END_MARK ||
        (size > 0 && std::memcmp(buffer.data(), data, size) != 0)) {
      __builtin_trap();
    }
    ReadAllLines();
  }
  FreeScrambledText();
  value_parsers::ResetForTests();
  fuzz::ReportIfVerbose();
  return 0;
}
