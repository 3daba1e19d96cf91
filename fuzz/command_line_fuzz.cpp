// The program's command line. The input is its words, one per line (a zero byte also ends a
// word), the program's own name first; an empty input is a start with no words at all. The
// line is parsed and its reply printed as the program would, and the reply must fit the
// action: nothing for a start, the version or the usage text for an end with 0, a complaint and
// the usage text on the error stream for an end with 2. Roots given are words of the line.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "core/version.h"

namespace {

// Caps the words, as a system caps a command line.
constexpr size_t kMaxWords = 4096;

struct Printed {
  std::string out;
  std::string err;
  std::optional<int> code;
};

Printed Reply(const app::CommandLine& line) {
  char* outText = nullptr;
  char* errText = nullptr;
  size_t outSize = 0;
  size_t errSize = 0;
  std::FILE* out = open_memstream(&outText, &outSize);
  std::FILE* err = open_memstream(&errText, &errSize);
  if (out == nullptr || err == nullptr) __builtin_trap();
  Printed printed;
  printed.code = app::PrintCommandLineReply(line, out, err);
  std::fclose(out);
  std::fclose(err);
  printed.out.assign(outText, outSize);
  printed.err.assign(errText, errSize);
  std::free(outText);
  std::free(errText);
  return printed;
}

bool StartsWith(const std::string& text, const std::string& head) {
  return text.compare(0, head.size(), head) == 0;
}

// True when root is one of the words, or what follows "--root=" or "--data=" in one.
bool IsWordOrValue(const std::string& root, const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == root || word == "--root=" + root || word == "--data=" + root) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (start < input.size() && words.size() < kMaxWords) {
    size_t end = input.find_first_of(std::string_view("\n\0", 2), start);
    if (end == std::string_view::npos) end = input.size();
    words.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);

  const app::CommandLine line = app::ParseCommandLine(static_cast<int>(words.size()), argv.data());
  const Printed printed = Reply(line);

  const std::string program = words.empty() ? "zarvenhold" : words[0];
  if (line.program != program) __builtin_trap();
  const std::string versionLine =
      std::string(core::ProgramName()) + " " + core::ProgramVersion() + "\n";
  const std::string usageHead = versionLine + "Usage: " + program + " ";
  using Action = app::CommandLine::Action;
  switch (line.action) {
    case Action::kStart:
      if (printed.code || !printed.out.empty() || !printed.err.empty()) __builtin_trap();
      break;
    case Action::kPrintVersion:
      if (printed.code != 0 || printed.out != versionLine || !printed.err.empty()) __builtin_trap();
      break;
    case Action::kPrintHelp:
      if (printed.code != 0 || !StartsWith(printed.out, usageHead) || !printed.err.empty()) {
        __builtin_trap();
      }
      break;
    case Action::kUsageError:
      if (printed.code != app::kUsageExitCode || !printed.out.empty() || line.complaint.empty() ||
          !StartsWith(printed.err, program + ": " + line.complaint + "\n" + usageHead)) {
        __builtin_trap();
      }
      break;
  }
  // A root is never empty when given, and always comes from the line itself.
  for (const std::string* root : {&line.installRoot, &line.dataRoot}) {
    if (!root->empty() && !IsWordOrValue(*root, words)) __builtin_trap();
  }
  return 0;
}
