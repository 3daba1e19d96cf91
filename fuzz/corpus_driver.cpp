// Runs a fuzz target without libFuzzer: every corpus file as it is, then a fixed number of
// mutations of each (bit flips, interesting values, truncations, insertions, deletions,
// repeats and splices with other corpus files) drawn from a fixed seed, so a run is the same
// on every machine and a failure can be replayed.
//
//   <target> [-mutations=N] [-seed=S] [-max_total_time=SECONDS] [-dict=FILE] <folder or file>...
//
// With -dict (libFuzzer's dictionary format) two more mutations insert the dictionary's tokens
// or write them over the input. With -max_total_time the mutations go on, the corpus files taking
// turns, until the time is up (each file's sequence of mutations stays the same; only its length
// depends on the time). A single file and no folder runs that file alone (replaying a saved
// failure).
// A target may define LLVMFuzzerInitialize, as under libFuzzer: it runs once before the first
// input, in the run's folder, and its time does not count toward any input's hang limit (a
// target that writes a whole sample tree first takes a while on a loaded machine).
// When an input crashes or hangs, its bytes are written to "fuzz-failure-input" in the working
// folder before the process ends. The run ends with a line giving the inputs run and the rate.
//
// The target's temporary files go in a folder of the run's own, made in $TMPDIR (else /tmp)
// and handed to the target as its TMPDIR; the driver removes it at the end, also when an input
// crashes or hangs or the run is interrupted.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <malloc.h>
#include <signal.h>
#include <sys/time.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

constexpr int kDefaultMutations = 2000;
constexpr size_t kMaxInput = 1 << 20;
// An input that runs this long is a hang.
constexpr unsigned kHangSeconds = 20;
const char kFailureFile[] = "fuzz-failure-input";

// The input being run, for the failure handlers (which may only use async-signal-safe calls).
const uint8_t* volatile g_current = nullptr;
volatile size_t g_currentSize = 0;

void SaveCurrentInput() {
  const int fd = ::open(kFailureFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  const uint8_t* p = g_current;
  size_t left = g_currentSize;
  while (p != nullptr && left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  ::close(fd);
}

// The run's temporary folder; empty until made. Fixed storage, so that the failure handlers
// can read it.
char g_runDir[4096];

// Removes the entry name under the open folder parent, a folder with everything in it. Only
// async-signal-safe calls (no allocation): a crash may stand anywhere, in malloc too.
void RemoveEntry(int parent, const char* name, int depth) {
  const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    ::unlinkat(parent, name, 0);
    return;
  }
  // The targets' trees are a few levels deep; the bound only stops a runaway.
  if (depth < 16) {
    alignas(8) char buffer[4096];
    // Removing while reading may hide entries from the same pass: read again until a pass
    // removes nothing.
    for (int pass = 0; pass < 64; ++pass) {
      bool removed = false;
      ::lseek(fd, 0, SEEK_SET);
      ssize_t n;
      while ((n = ::getdents64(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
          const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
          at += entry->d_reclen;
          const char* child = entry->d_name;
          if (std::strcmp(child, ".") == 0 || std::strcmp(child, "..") == 0) continue;
          RemoveEntry(fd, child, depth + 1);
          removed = true;
        }
      }
      if (!removed) break;
    }
  }
  ::close(fd);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

void RemoveRunDir() {
  if (g_runDir[0] != '\0') RemoveEntry(AT_FDCWD, g_runDir, 0);
  g_runDir[0] = '\0';
}

// Seconds the current input has run, counted by a timer that ticks once a second for the
// whole run (arming an alarm per input would cost two system calls an input).
volatile sig_atomic_t g_secondsOnInput = 0;

void OnSecond(int) {
  if (g_current == nullptr) return;
  const sig_atomic_t seconds = g_secondsOnInput + 1;
  g_secondsOnInput = seconds;
  if (seconds < static_cast<sig_atomic_t>(kHangSeconds)) return;
  static const char msg[] = "fuzz driver: input ran too long (hang); saved to fuzz-failure-input\n";
  ssize_t ignored = ::write(2, msg, sizeof msg - 1);
  (void)ignored;
  SaveCurrentInput();
  RemoveRunDir();
  ::_exit(3);
}

bool StartSecondTimer() {
  struct sigaction action {};
  action.sa_handler = OnSecond;
  // System calls of the target that the tick interrupts carry on.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  if (::sigaction(SIGALRM, &action, nullptr) != 0) return false;
  struct itimerval every {};
  every.it_interval.tv_sec = 1;
  every.it_value.tv_sec = 1;
  return ::setitimer(ITIMER_REAL, &every, nullptr) == 0;
}

void OnFatalSignal(int sig) {
  SaveCurrentInput();
  RemoveRunDir();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Interrupted (Ctrl-C, a time-out's kill): no input to blame, only the folder to remove.
void OnStopSignal(int sig) {
  RemoveRunDir();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Makes the run's folder in $TMPDIR (else /tmp) and points TMPDIR at it for the target.
bool MakeRunDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = base != nullptr && *base != '\0' ? base : "/tmp";
  if (pattern.back() != '/') pattern += '/';
  pattern += "zv_fuzz_run_XXXXXX";
  if (pattern.size() >= sizeof g_runDir || ::mkdtemp(pattern.data()) == nullptr) {
    std::perror(pattern.c_str());
    return false;
  }
  std::memcpy(g_runDir, pattern.c_str(), pattern.size() + 1);
  return ::setenv("TMPDIR", g_runDir, 1) == 0;
}

// SplitMix64: small, and the same sequence everywhere.
struct Rng {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
};

uint64_t HashName(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

const uint8_t kInterestingBytes[] = {0,   1,   0x7F, 0x80, 0xFF, '\n', '\r', ' ', '\t', '"',
                                     '#', ';', '=',  '[',  ']',  '{',  '}',  '0', '9',  '-'};
const uint32_t kInterestingWords[] = {
    0,       1,  0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFu, 0x10000u, 0x1000u,
    0x1001u, 64, 65,          1024,        1025,        256,     255,      0xFFFFFFFEu};

// Tokens of the target's dictionary (libFuzzer's -dict= format), which two more mutations
// insert or write over the input; without one, the mutations are the nine above.
using Dictionary = std::vector<std::vector<uint8_t>>;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a dictionary: one token a line as ["name"=]"text" with \\, \" and \xHH escapes; blank
// lines and lines starting with '#' are skipped. False, naming the line, for a malformed one.
bool ReadDictionary(const std::string& path, Dictionary& dict) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fuzz driver: cannot read dictionary %s\n", path.c_str());
    return false;
  }
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    const size_t open = line.find('"');
    const size_t close = line.find_last_of('"');
    bool ok = open != std::string::npos && close > open;
    std::vector<uint8_t> token;
    for (size_t i = open + 1; ok && i < close; ++i) {
      if (line[i] != '\\') {
        token.push_back(static_cast<uint8_t>(line[i]));
      } else if (i + 1 < close && (line[i + 1] == '\\' || line[i + 1] == '"')) {
        token.push_back(static_cast<uint8_t>(line[++i]));
      } else if (i + 3 < close && line[i + 1] == 'x' && HexDigit(line[i + 2]) >= 0 &&
                 HexDigit(line[i + 3]) >= 0) {
        token.push_back(static_cast<uint8_t>(HexDigit(line[i + 2]) * 16 + HexDigit(line[i + 3])));
        i += 3;
      } else {
        ok = false;
      }
    }
    if (!ok || token.empty()) {
      std::fprintf(stderr, "fuzz driver: %s:%d: not a dictionary token\n", path.c_str(), number);
      return false;
    }
    dict.push_back(std::move(token));
  }
  return true;
}

void Mutate(std::vector<uint8_t>& d, Rng& rng, const std::vector<std::vector<uint8_t>>& pool,
            const Dictionary& dict) {
  const int steps = 1 + static_cast<int>(rng.Below(4));
  for (int s = 0; s < steps; ++s) {
    switch (rng.Below(dict.empty() ? 9 : 11)) {
      case 0:  // flip a bit
        if (!d.empty()) d[rng.Below(d.size())] ^= static_cast<uint8_t>(1u << rng.Below(8));
        break;
      case 1:  // an interesting byte
        if (!d.empty()) {
          d[rng.Below(d.size())] = kInterestingBytes[rng.Below(sizeof kInterestingBytes)];
        }
        break;
      case 2:  // an interesting little-endian word, 1 to 4 bytes of it
        if (!d.empty()) {
          const uint32_t v = kInterestingWords[rng.Below(std::size(kInterestingWords))];
          const size_t at = rng.Below(d.size());
          const size_t width = 1 + rng.Below(4);
          for (size_t i = 0; i < width && at + i < d.size(); ++i) {
            d[at + i] = static_cast<uint8_t>(v >> (8 * i));
          }
        }
        break;
      case 3:  // truncate
        d.resize(rng.Below(d.size() + 1));
        break;
      case 4: {  // insert random bytes
        const size_t at = rng.Below(d.size() + 1);
        const size_t n = 1 + rng.Below(16);
        d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), n, uint8_t{0});
        for (size_t k = 0; k < n; ++k) d[at + k] = static_cast<uint8_t>(rng.Next());
        break;
      }
      case 5:  // delete a range
        if (!d.empty()) {
          const size_t at = rng.Below(d.size());
          const size_t n = 1 + rng.Below(std::min<size_t>(d.size() - at, 64));
          d.erase(d.begin() + static_cast<std::ptrdiff_t>(at),
                  d.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        break;
      case 6:  // repeat a piece in place (long lines, long lists)
        if (!d.empty()) {
          const size_t at = rng.Below(d.size());
          const size_t n = 1 + rng.Below(std::min<size_t>(d.size() - at, 256));
          const size_t times = 1 + rng.Below(32);
          std::vector<uint8_t> piece(d.begin() + static_cast<std::ptrdiff_t>(at),
                                     d.begin() + static_cast<std::ptrdiff_t>(at + n));
          for (size_t t = 0; t < times && d.size() + n <= kMaxInput; ++t) {
            d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
          }
        }
        break;
      case 7:  // splice: the head of this input, the tail of another
        if (!pool.empty()) {
          const auto& other = pool[rng.Below(pool.size())];
          const size_t cut = rng.Below(d.size() + 1);
          const size_t from = rng.Below(other.size() + 1);
          d.resize(cut);
          d.insert(d.end(), other.begin() + static_cast<std::ptrdiff_t>(from), other.end());
        }
        break;
      case 9: {  // a dictionary token, inserted
        const auto& token = dict[rng.Below(dict.size())];
        const size_t at = rng.Below(d.size() + 1);
        d.insert(d.begin() + static_cast<std::ptrdiff_t>(at), token.begin(), token.end());
        break;
      }
      case 10: {  // a dictionary token over what stands there
        const auto& token = dict[rng.Below(dict.size())];
        const size_t at = rng.Below(d.size() + 1);
        if (d.size() < at + token.size()) d.resize(at + token.size());
        std::copy(token.begin(), token.end(), d.begin() + static_cast<std::ptrdiff_t>(at));
        break;
      }
      case 8:
      default:  // a random byte
        if (!d.empty()) d[rng.Below(d.size())] = static_cast<uint8_t>(rng.Next());
        break;
    }
  }
  if (d.size() > kMaxInput) d.resize(kMaxInput);
}

void RunOne(const std::vector<uint8_t>& input) {
  // A copy of exactly the input's size, so reads past its end are caught.
  uint8_t* copy = static_cast<uint8_t*>(std::malloc(input.empty() ? 1 : input.size()));
  if (!input.empty()) std::memcpy(copy, input.data(), input.size());
  g_secondsOnInput = 0;
  g_currentSize = input.size();
  g_current = copy;
  LLVMFuzzerTestOneInput(copy, input.size());
  g_current = nullptr;
  g_currentSize = 0;
  std::free(copy);
}

bool ReadFile(const std::filesystem::path& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (out.size() > kMaxInput) out.resize(kMaxInput);
  return true;
}

void OnSanitizerDeath() {
  SaveCurrentInput();
  RemoveRunDir();
}

// A sanitizer report ends the process without a signal; each sanitizer runtime calls its
// death callback first. With g++ the address and undefined-behaviour runtimes are separate
// libraries, each with its own callback, so every loaded object that offers the setter gets
// it (an unsanitized build has none).
int SetDeathCallbackOf(struct dl_phdr_info* info, size_t, void*) {
  using Setter = void (*)(void (*)());
  const char* name = info->dlpi_name;
  void* handle =
      ::dlopen(name != nullptr && *name != '\0' ? name : nullptr, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return 0;
  if (void* setter = ::dlsym(handle, "__sanitizer_set_death_callback")) {
    reinterpret_cast<Setter>(setter)(OnSanitizerDeath);
  }
  ::dlclose(handle);
  return 0;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Memory that a target frees stays with the process: targets that hold large buffers per input
// (grids of 400 KB and more) would otherwise hand them back to the system after each input and
// take them again as fresh pages, which the system must clear. (A sanitizer's allocator keeps
// its own pools and ignores this.)
void KeepFreedMemory() {
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemory();
  int mutations = kDefaultMutations;
  uint64_t seed = 1;
  double maxSeconds = 0;
  Dictionary dict;
  std::vector<std::filesystem::path> files;
  // One file named and no folder: that input alone is run (a saved failure replayed).
  int fileArgs = 0;
  int folderArgs = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("-mutations=", 0) == 0) {
      mutations = std::max(0, std::atoi(arg.c_str() + 11));
    } else if (arg.rfind("-seed=", 0) == 0) {
      seed = std::strtoull(arg.c_str() + 6, nullptr, 10);
    } else if (arg.rfind("-dict=", 0) == 0) {
      if (!ReadDictionary(arg.substr(6), dict)) return 2;
    } else if (arg.rfind("-max_total_time=", 0) == 0) {
      maxSeconds = std::max(0.0, std::atof(arg.c_str() + 16));
    } else if (std::filesystem::is_directory(arg)) {
      ++folderArgs;
      for (const auto& e : std::filesystem::directory_iterator(arg)) {
        if (e.is_regular_file()) files.push_back(e.path());
      }
    } else if (std::filesystem::is_regular_file(arg)) {
      ++fileArgs;
      files.push_back(arg);
    } else {
      std::fprintf(stderr, "fuzz driver: no such file or folder: %s\n", arg.c_str());
      return 2;
    }
  }
  const bool single = fileArgs == 1 && folderArgs == 0;
  if (files.empty()) {
    std::fprintf(stderr,
                 "usage: %s [-mutations=N] [-seed=S] [-max_total_time=SECONDS] [-dict=FILE] "
                 "<corpus folder or file>...\n",
                 argv[0]);
    return 2;
  }
  // Directory order is not fixed; the run must be.
  std::sort(files.begin(), files.end());

  std::vector<std::vector<uint8_t>> pool;
  for (const auto& f : files) {
    std::vector<uint8_t> bytes;
    if (!ReadFile(f, bytes)) {
      std::fprintf(stderr, "fuzz driver: cannot read %s\n", f.string().c_str());
      return 2;
    }
    pool.push_back(std::move(bytes));
  }

  if (!MakeRunDir()) return 2;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP}) ::signal(sig, OnFatalSignal);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::signal(sig, OnStopSignal);
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  if (!StartSecondTimer()) {
    std::perror("fuzz driver: timer");
    RemoveRunDir();
    return 2;
  }
  ::dl_iterate_phdr(SetDeathCallbackOf, nullptr);

  const auto start = std::chrono::steady_clock::now();
  size_t runs = 0;
  for (size_t i = 0; i < pool.size(); ++i) {
    RunOne(pool[i]);
    ++runs;
  }
  if (!single) {
    std::vector<Rng> rngs;
    for (size_t i = 0; i < pool.size(); ++i) {
      rngs.push_back(Rng{seed ^ HashName(files[i].filename().string())});
    }
    // One buffer for every mutation: a copy of the corpus file into room already there costs no
    // allocation (RunOne still hands the target a buffer of the input's exact size).
    std::vector<uint8_t> input;
    if (maxSeconds > 0) {
      // The files take turns, so that each gets its share of the time.
      for (size_t turn = 0; SecondsSince(start) < maxSeconds; ++turn) {
        const size_t i = turn % pool.size();
        input.assign(pool[i].begin(), pool[i].end());
        Mutate(input, rngs[i], pool, dict);
        RunOne(input);
        ++runs;
      }
    } else {
      for (size_t i = 0; i < pool.size(); ++i) {
        for (int m = 0; m < mutations; ++m) {
          input.assign(pool[i].begin(), pool[i].end());
          Mutate(input, rngs[i], pool, dict);
          RunOne(input);
          ++runs;
        }
      }
    }
  }
  const double seconds = SecondsSince(start);
  RemoveRunDir();
  std::printf(
      "fuzz driver: %zu inputs from %zu corpus files in %.1f s (%.0f inputs/s), no failure\n", runs,
      pool.size(), seconds, seconds > 0 ? static_cast<double>(runs) / seconds : 0.0);
  return 0;
}
