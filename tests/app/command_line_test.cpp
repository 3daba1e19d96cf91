/*
 * Passes word lists to app::ParseCommandLine and compares the action, roots and complaint that
 * come back, then hands parsed lines to app::PrintCommandLineReply and compares the exit code and
 * the text on each stream. A parameterised table covers the parsing; two plain tests cover the
 * program name, the word count and the replies. A bad option is expected as data in the parsed
 * line, and the reply step turns it into text on the error stream.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "core/version.h"

namespace {

using Action = app::CommandLine::Action;

app::CommandLine Parse(std::initializer_list<const char*> words) {
  std::vector<const char*> argv(words);
  // The count passed on comes from words, so it leaves out this closing null, as main's argc does:
  // {"zv", "--help"} gives a count of 2 and an array of three.
  argv.push_back(nullptr);
  return app::ParseCommandLine(static_cast<int>(words.size()), argv.data());
}

struct Reply {
  // Empty when the line asks for a start; otherwise the exit code that goes with the printed
  // reply.
  std::optional<int> code;
  std::string out;
  std::string err;
};

Reply ReplyTo(const app::CommandLine& line) {
  char* outText = nullptr;
  char* errText = nullptr;
  size_t outSize = 0;
  size_t errSize = 0;
  std::FILE* out = open_memstream(&outText, &outSize);
  std::FILE* err = open_memstream(&errText, &errSize);
  Reply reply;
  reply.code = app::PrintCommandLineReply(line, out, err);
  // Both streams are closed before their buffers are read, because open_memstream brings the
  // pointer and size up to date only on a flush or close.
  std::fclose(out);
  std::fclose(err);
  reply.out.assign(outText, outSize);
  reply.err.assign(errText, errSize);
  // The buffers belong to the caller and fclose leaves them allocated; the reply holds its own
  // copies by now.
  std::free(outText);
  std::free(errText);
  return reply;
}

struct LineCase {
  std::vector<const char*> words;  // argv[0] first
  Action action;
  const char* installRoot;
  const char* dataRoot;
  const char* complaint;
};

// GoogleTest finds this through the namespace of LineCase and uses it to show a failing case as
// its words. The null check matters because streaming a null char pointer is undefined.
void PrintTo(const LineCase& c, std::ostream* os) {
  for (const char* w : c.words) *os << (w != nullptr ? w : "(null)") << ' ';
}

class CommandLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLines, ParseToTheirActionAndRoots) {
  const LineCase& c = GetParam();
  std::vector<const char*> argv = c.words;
  argv.push_back(nullptr);
  const app::CommandLine line =
      app::ParseCommandLine(static_cast<int>(c.words.size()), argv.data());
  EXPECT_EQ(line.action, c.action);
  EXPECT_EQ(line.installRoot, c.installRoot);
  EXPECT_EQ(line.dataRoot, c.dataRoot);
  EXPECT_EQ(line.complaint, c.complaint);
}

// A repeated option keeps its last value: --root=a followed by --root b gives b. Roots read before
// the word that ends parsing are kept, so --root r --help still reports r.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLines,
    ::testing::Values(
        LineCase{{"zv"}, Action::kStart, "", "", ""},
        LineCase{{"zv", "--root", "r", "--data=d"}, Action::kStart, "r", "d", ""},
        LineCase{{"zv", "--root=a", "--root", "b"}, Action::kStart, "b", "", ""},
        // A value may look like an option or hold an equals sign.
        LineCase{{"zv", "--data", "--help"}, Action::kStart, "", "--help", ""},
        LineCase{{"zv", "--data==x"}, Action::kStart, "", "=x", ""},
        // The first word that ends the program wins over what follows.
        LineCase{{"zv", "--version", "--frobnicate"}, Action::kPrintVersion, "", "", ""},
        LineCase{{"zv", "--root", "r", "--help", "--version"}, Action::kPrintHelp, "r", "", ""},
        LineCase{{"zv", "--frobnicate", "--version"},
                 Action::kUsageError,
                 "",
                 "",
                 "unknown option '--frobnicate'"},
        LineCase{{"zv", "file"}, Action::kUsageError, "", "", "unknown option 'file'"},
        LineCase{{"zv", "--rooted"}, Action::kUsageError, "", "", "unknown option '--rooted'"},
        LineCase{{"zv", "-root", "x"}, Action::kUsageError, "", "", "unknown option '-root'"},
        LineCase{{"zv", "--data"}, Action::kUsageError, "", "", "missing folder after '--data'"},
        LineCase{{"zv", "--root="}, Action::kUsageError, "", "", "missing folder after '--root='"},
        // An empty value is refused by the option's name, not by the empty word.
        LineCase{
            {"zv", "--root", ""}, Action::kUsageError, "", "", "missing folder after '--root'"},
        LineCase{{"zv", ""}, Action::kUsageError, "", "", "unknown option ''"}));

TEST(CommandLineTest, ProgramNameComesFromTheFirstWord) {
  EXPECT_EQ(Parse({"/usr/bin/zarvenhold"}).program, "/usr/bin/zarvenhold");
  // A program started with no words at all still has a name for its messages.
  const char* none[] = {nullptr};
  const app::CommandLine line = app::ParseCommandLine(0, none);
  EXPECT_EQ(line.program, "zarvenhold");
  EXPECT_EQ(line.action, Action::kStart);
  // A count larger than the words given stops at the end of the words.
  const char* cut[] = {"zv", "--root", nullptr};
  // The null stands at index 2 while the count claims 5, so --root has no value and the result is
  // a usage error.
  EXPECT_EQ(app::ParseCommandLine(5, cut).action, Action::kUsageError);
}

TEST(CommandLineTest, RepliesAndExitCodes) {
  const std::string versionLine =
      std::string(core::ProgramName()) + " " + core::ProgramVersion() + "\n";

  Reply version = ReplyTo(Parse({"zv", "--version"}));
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, versionLine);
  EXPECT_EQ(version.err, "");

  Reply help = ReplyTo(Parse({"zv", "--help"}));
  EXPECT_EQ(help.code, 0);
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // output begins with this text.
  EXPECT_EQ(
      help.out.rfind(versionLine + "Usage: zv [--version] [--help] [--root DIR] [--data DIR]\n", 0),
      0u)
      << help.out;
  EXPECT_NE(help.out.find("  --data DIR  data root"), std::string::npos);
  EXPECT_EQ(help.err, "");

  Reply bad = ReplyTo(Parse({"zv", "--frobnicate"}));
  EXPECT_EQ(bad.code, app::kUsageExitCode);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err.rfind("zv: unknown option '--frobnicate'\n" + versionLine + "Usage: zv ", 0),
            0u)
      << bad.err;

  Reply start = ReplyTo(Parse({"zv", "--data", "tree"}));
  EXPECT_FALSE(start.code.has_value());
  EXPECT_EQ(start.out + start.err, "");
}

}  // namespace
