#include "core/scrambled_text.h"

#include <cstdio>
#include <cstring>

namespace {

// The scrambling key and start byte: the one place they are defined. Changing either makes
// every shipped scrambled file unreadable.
constexpr char kKey[] = "Zv!Hold#1940$Channel*Raf";
static_assert(sizeof(kKey) - 1 == 24, "the key is 24 characters");
constexpr UByte kStartByte = 0xA7;

struct LoadedText {
  std::vector<UByte> bytes;  // plain text plus the end mark
  size_t position = 0;
};

LoadedText g_scrambledText;

UByte ScrambleKeyByte(size_t i) {
  return static_cast<UByte>(kKey[i % 24]);
}

// A byte that no text file of ours holds: zero, the end mark and the control characters
// other than tab, line feed, vertical tab, form feed, carriage return and Ctrl-Z.
bool IsForeignByte(UByte b) {
  if (b == 0 || b == SCRAMBLED_END_MARK || b == 0x7F) return true;
  if (b >= 0x20) return false;
  return !(b == '\t' || b == '\n' || b == '\v' || b == '\f' || b == '\r' || b == 0x1A);
}

}  // namespace

void ScrambleBytes(std::vector<UByte>& bytes) {
  UByte running = kStartByte;
  for (size_t i = 0; i < bytes.size(); ++i) {
    running = static_cast<UByte>(running ^ bytes[i] ^ ScrambleKeyByte(i));
    bytes[i] = running;
  }
}

void UnscrambleBytes(std::vector<UByte>& bytes) {
  UByte previous = kStartByte;
  for (size_t i = 0; i < bytes.size(); ++i) {
    UByte scrambled = bytes[i];
    bytes[i] = static_cast<UByte>(scrambled ^ previous ^ ScrambleKeyByte(i));
    previous = scrambled;
  }
}

int ScrambleTextFile(const char* plainPath, const char* scrambledPath) {
  if (plainPath == nullptr || scrambledPath == nullptr) return 0;
  std::FILE* in = std::fopen(plainPath, "rb");
  if (in == nullptr) return 0;
  // Written beside the target and renamed over it only when complete, so a failed run never
  // spoils the scrambled file a data set may depend on.
  std::string temp = std::string(scrambledPath) + ".tmp";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (out == nullptr) {
    std::fclose(in);
    return 0;
  }
  // Streamed in blocks; the running value and the key position carry across blocks.
  UByte running = kStartByte;
  size_t index = 0;
  bool ok = true;
  UByte block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof(block), in)) > 0) {
    for (size_t i = 0; i < n; ++i, ++index) {
      running = static_cast<UByte>(running ^ block[i] ^ ScrambleKeyByte(index));
      block[i] = running;
    }
    if (std::fwrite(block, 1, n, out) != n) {
      ok = false;
      break;
    }
  }
  if (std::ferror(in)) ok = false;
  std::fclose(in);
  if (std::fclose(out) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), scrambledPath) != 0) ok = false;
  if (!ok) std::remove(temp.c_str());
  return ok ? 1 : 0;
}

int LoadScrambledTextFile(const char* path) {
  FreeScrambledText();
  if (path == nullptr) return 0;
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return 0;
  std::vector<UByte> bytes;
  UByte block[65536];
  size_t n;
  bool ok = true;
  while ((n = std::fread(block, 1, sizeof(block), f)) > 0) {
    if (bytes.size() + n > SCRAMBLED_MAX_BYTES) {
      ok = false;
      break;
    }
    bytes.insert(bytes.end(), block, block + n);
  }
  if (std::ferror(f)) ok = false;
  std::fclose(f);
  if (!ok) return 0;
  UnscrambleBytes(bytes);
  for (UByte b : bytes) {
    if (IsForeignByte(b)) return 0;
  }
  bytes.push_back(SCRAMBLED_END_MARK);
  g_scrambledText.bytes = std::move(bytes);
  g_scrambledText.position = 0;
  return 1;
}

int ReadScrambledLine(char* dest, int len) {
  if (dest == nullptr || len <= 0) return 0;
  std::memset(dest, 0, static_cast<size_t>(len));
  if (len < 2) return 0;
  const std::vector<UByte>& b = g_scrambledText.bytes;
  size_t& pos = g_scrambledText.position;
  if (pos >= b.size() || b[pos] == SCRAMBLED_END_MARK) return 0;
  int n = 0;
  // One byte stays for the terminating zero.
  while (n < len - 1) {
    UByte c = b[pos];
    if (c == SCRAMBLED_END_MARK) break;
    ++pos;
    if (c == '\n' || c == '\r') break;
    dest[n++] = static_cast<char>(c);
  }
  return 1;
}

void FreeScrambledText() {
  g_scrambledText.bytes.clear();
  g_scrambledText.bytes.shrink_to_fit();
  g_scrambledText.position = 0;
}

void scrambled_text::ResetForTests() {
  FreeScrambledText();
}

const std::vector<UByte>& ScrambledTextBuffer() {
  return g_scrambledText.bytes;
}
