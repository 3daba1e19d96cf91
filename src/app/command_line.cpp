/*
 * Turns the argument words into a CommandLine and, as a separate step, prints the reply of a line
 * that ends the program. ParseCommandLine walks the words from left to right and stops at the
 * first version or help request or the first unusable word, so whatever follows is not looked at.
 * TakeValue shares the loop's index and moves it past a value it consumes. PrintCommandLineReply
 * returns an exit code when the program is to end, and nothing when it is to start.
 */
#include "app/command_line.h"

#include <cstring>

#include "core/version.h"

namespace app {
namespace {

constexpr char kDefaultProgram[] = "zarvenhold";

void PrintUsage(std::FILE* out, const std::string& program) {
  std::fprintf(out,
               "%s %s\n"
               "Usage: %s [--version] [--help] [--root DIR] [--data DIR]\n"
               "  --version   print the version and exit\n"
               "  --help      print this text and exit\n"
               "  --root DIR  installation root (error files, fixed textures); default:\n"
               "              $ZARVENHOLD_ROOT, else the working folder\n"
               "  --data DIR  data root (the data tree and tlx.txt); default: the working folder\n",
               core::ProgramName(), core::ProgramVersion(), program.c_str());
}

// "--name value" or "--name=value": true when argv[i] is the option; value is null when the
// line ends before its value. Advances i past a value taken from the next word.
bool TakeValue(int argc, const char* const* argv, int& i, const char* name, const char** value) {
  const size_t len = std::strlen(name);
  if (std::strncmp(argv[i], name, len) != 0) return false;
  if (argv[i][len] == '=') {
    *value = argv[i] + len + 1;
    return true;
  }
  // The prefix test alone is not enough: --rootdir begins with --root, but its character at index
  // 6 is 'd', so it is not that option.
  if (argv[i][len] != '\0') return false;
  *value = i + 1 < argc ? argv[++i] : nullptr;
  return true;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  line.program = argc > 0 && argv[0] != nullptr ? argv[0] : kDefaultProgram;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      line.action = CommandLine::Action::kPrintVersion;
      return line;
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      line.action = CommandLine::Action::kPrintHelp;
      return line;
    }
    const char* option = argv[i];
    const char* value = nullptr;
    std::string* target = nullptr;
    // The next word is taken whatever it looks like: in "--root --help" the folder becomes
    // "--help" and no help is printed.
    if (TakeValue(argc, argv, i, "--root", &value)) {
      target = &line.installRoot;
    } else if (TakeValue(argc, argv, i, "--data", &value)) {
      target = &line.dataRoot;
    }
    // Three cases end here: an unknown word, --root as the last word (null value) and --root=
    // (empty value).
    if (target == nullptr || value == nullptr || *value == '\0') {
      line.action = CommandLine::Action::kUsageError;
      // Named as written: the option, not an empty value that followed it.
      line.complaint = std::string(target == nullptr ? "unknown option" : "missing folder after") +
                       " '" + option + "'";
      return line;
    }
    *target = value;
  }
  return line;
}

std::optional<int> PrintCommandLineReply(const CommandLine& line, std::FILE* out, std::FILE* err) {
  switch (line.action) {
    case CommandLine::Action::kPrintVersion:
      std::fprintf(out, "%s %s\n", core::ProgramName(), core::ProgramVersion());
      return 0;
    case CommandLine::Action::kPrintHelp:
      PrintUsage(out, line.program);
      return 0;
    case CommandLine::Action::kUsageError:
      std::fprintf(err, "%s: %s\n", line.program.c_str(), line.complaint.c_str());
      PrintUsage(err, line.program);
      return kUsageExitCode;
    case CommandLine::Action::kStart:
      break;
  }
  return std::nullopt;
}

}  // namespace app
