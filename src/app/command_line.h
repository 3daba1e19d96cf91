#pragma once
// The program's command line: --version, --help, --root DIR and --data DIR (each value also
// as --name=DIR; a later one replaces an earlier one). Parsing prints nothing; the reply to a
// line that ends the program (the version, the usage text, a complaint) is printed apart, so
// that tests and the fuzz target can read both.
//
//   const app::CommandLine line = app::ParseCommandLine(argc, argv);
//   if (const std::optional<int> code = app::PrintCommandLineReply(line, stdout, stderr))
//     return *code;

#include <cstdio>
#include <optional>
#include <string>

namespace app {

// Exit code of a command line that cannot be used.
constexpr int kUsageExitCode = 2;

struct CommandLine {
  enum class Action {
    kStart,         // start the program with the roots below
    kPrintVersion,  // print the version and end (0)
    kPrintHelp,     // print the usage text and end (0)
    kUsageError,    // print the complaint and the usage text to the error stream and end (2)
  };
  Action action = Action::kStart;
  // The name the program was called by (argv[0]; "zarvenhold" when the system gave none).
  std::string program;
  // Installation root; empty when not given (the environment or the working folder decide).
  std::string installRoot;
  // Data root; empty when not given (the working folder).
  std::string dataRoot;
  // kUsageError: the complaint, e.g. "unknown option '--frobnicate'".
  std::string complaint;
};

// Reads the words of a command line (argv[0] the program). argc may be 0 and argv[0] null.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// Prints the reply of a line whose action ends the program and returns its exit code; for
// kStart prints nothing and returns nothing.
std::optional<int> PrintCommandLineReply(const CommandLine& line, std::FILE* out, std::FILE* err);

}  // namespace app
