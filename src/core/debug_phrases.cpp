/*
 * Logs phrases as small binary records in a memory cache and turns them into text in "tlx_out.txt"
 * at a flush. A record is a 16-bit phrase number and its raw arguments. The phrase's format tells
 * EncodeArguments what to store and DecodeRecord what to read, so the two must change together.
 * BuildDebugPhrases has to create the cache first; without it, or with caching off, a phrase is
 * encoded, decoded and appended at once. Number 0 marks the end of the cache, and one lock guards
 * the cache and its counters.
 */
#include "core/debug_phrases.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/settings_file.h"
#include "core/tlx_values.h"

namespace {

// A flush is due when less than this room is left, so that any record fits after it.
constexpr size_t kFlushRoom = 10000;
// Encoded records stay below this size (several string arguments together).
constexpr size_t kRecordMax = 9000;
constexpr size_t kDecodeBuffer = 16384;
// Limit for the text of one decoded record: 16384 - 500 = 15884 characters.
constexpr size_t kDecodeStop = kDecodeBuffer - 500;
constexpr size_t kDirectTextMax = 1023;

// The UI, timer and draw threads all log phrases; one lock keeps records whole.
std::mutex g_debugPhrasesLock;
std::vector<UByte> g_cache;
// Offset of the next record. The two zero bytes that end the cache lie here and are not counted.
size_t g_write = 0;
// Sum of the phrase numbers written since the last flush. Together with the record count it is
// compared with what the flush decodes.
SLong g_writer_sum = 0;
SLong g_writer_count = 0;

void PutU16(std::vector<UByte>& out, UWord v) {
  out.push_back(static_cast<UByte>(v & 0xFF));
  out.push_back(static_cast<UByte>(v >> 8));
}

void PutU32(std::vector<UByte>& out, ULong v) {
  // The low byte goes first on every machine: 0x11223344 is stored as 44 33 22 11, the order
  // GetU32 reads.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<UByte>(v >> (8 * i)));
}

void PutDouble(std::vector<UByte>& out, double d) {
  UQuad bits;
  std::memcpy(&bits, &d, sizeof bits);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<UByte>(bits >> (8 * i)));
}

ULong GetU32(const UByte* p) {
  return static_cast<ULong>(p[0]) | static_cast<ULong>(p[1]) << 8 | static_cast<ULong>(p[2]) << 16 |
         static_cast<ULong>(p[3]) << 24;
}

double GetDouble(const UByte* p) {
  UQuad bits = 0;
  for (int i = 0; i < 8; ++i) bits |= static_cast<UQuad>(p[i]) << (8 * i);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// Encodes one record's arguments after the phrase number, walking the format.
void EncodeArguments(const char* format, va_list args, std::vector<UByte>& out) {
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') continue;
    // Only the one character after '%' selects the argument, so phrase formats cannot carry a
    // width or precision: in "%5d" the '5' matches no case and no argument is taken.
    char c = p[1];
    if (c == '\0') break;
    ++p;
    switch (c) {
      case 'd':
        PutU32(out, static_cast<ULong>(va_arg(args, int)));
        break;
      case 'l':
        // Takes a whole long from the list but keeps its low 32 bits. The letter after the 'l' is
        // passed over by the loop as ordinary text.
        PutU32(out, static_cast<ULong>(va_arg(args, long)));
        break;
      case 'p':
        // Only the low 32 bits of a pointer are kept, so a 64-bit address is shown shortened.
        PutU32(out, static_cast<ULong>(reinterpret_cast<uintptr_t>(va_arg(args, void*))));
        break;
      case 'f':
        PutDouble(out, va_arg(args, double));
        break;
      case 's': {
        const char* s = va_arg(args, const char*);
        if (s == nullptr) s = "(null)";
        // Leaves space for the closing zero: at 8990 bytes the room is 9, and 9 characters plus
        // the zero make exactly 9000. With no room left the zero is still stored, so the decoder
        // finds an empty string.
        size_t room = kRecordMax > out.size() + 1 ? kRecordMax - out.size() - 1 : 0;
        size_t len = std::min({std::strlen(s), kPhraseStringMax, room});
        out.insert(out.end(), s, s + len);
        out.push_back(0);
        break;
      }
      default:
        break;
    }
  }
}

// Appends to a record's text up to the decoding limit; the rest is dropped.
void AppendCut(std::string& text, const char* piece, size_t length) {
  if (text.size() >= kDecodeStop) return;
  text.append(piece, std::min(length, kDecodeStop - text.size()));
}

// Decodes the record at pos into text; returns the position after it. A text that reaches the
// limit is cut, but the record's arguments are still stepped over so the next record is found.
size_t DecodeRecord(const std::vector<UByte>& buf, size_t pos, size_t end, std::string& text,
                    SLong& sum, SLong& count) {
  // The caller makes sure that both bytes of the number lie before end.
  UWord number = static_cast<UWord>(buf[pos] | buf[pos + 1] << 8);
  pos += 2;
  sum += number;
  count += 1;
  const char* format = number < kDebugPhraseCount ? DebugOutputPhrases[number] : nullptr;
  if (format == nullptr) return pos;  // never written: such records are refused
  char piece[64];
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      AppendCut(text, p, 1);
      continue;
    }
    char c = p[1];
    if (c == '\0') break;
    ++p;
    int n = 0;
    switch (c) {
      case 'd':
        // A record whose arguments run past the end is given up; returning end also stops the
        // flush loop.
        if (pos + 4 > end) return end;
        n = std::snprintf(piece, sizeof piece, "%d", static_cast<int>(GetU32(&buf[pos])));
        pos += 4;
        break;
      case 'l':
        if (pos + 4 > end) return end;
        if (p[1] == 'd') {
          // Going through the signed type brings the sign back where long has 64 bits: 0xFFFFFFFF
          // prints as -1.
          n = std::snprintf(piece, sizeof piece, "%ld",
                            static_cast<long>(static_cast<SLong>(GetU32(&buf[pos]))));
        } else {
          n = std::snprintf(piece, sizeof piece, "%lx",
                            static_cast<unsigned long>(GetU32(&buf[pos])));
        }
        pos += 4;
        // Steps over the letter after the 'l', which would otherwise be printed as text.
        if (p[1] != '\0') ++p;
        break;
      case 'p':
        if (pos + 4 > end) return end;
        n = std::snprintf(piece, sizeof piece, "%p",
                          reinterpret_cast<void*>(static_cast<uintptr_t>(GetU32(&buf[pos]))));
        pos += 4;
        break;
      case 'f':
        if (pos + 8 > end) return end;
        n = std::snprintf(piece, sizeof piece, "%f", GetDouble(&buf[pos]));
        pos += 8;
        break;
      case 's': {
        if (pos >= end) return end;
        const char* s = reinterpret_cast<const char*>(&buf[pos]);
        // Bounded by the end of the data, so a string without its closing zero is not read beyond
        // it.
        size_t len = strnlen(s, end - pos);
        AppendCut(text, s, len);
        pos = std::min(end, pos + len + 1);
        break;
      }
      // Other letters, a second '%' included, have no stored argument and print nothing, which
      // matches the encoder.
      default:
        break;
    }
    // A huge double is cut to the piece buffer rather than overrun it.
    if (n > 0) AppendCut(text, piece, std::min(static_cast<size_t>(n), sizeof piece - 1));
  }
  return pos;
}

// Needs the lock held and a cache that is not empty, as it writes to the first two bytes. The
// cache is emptied even when the file cannot be opened, and its records are then lost.
void FlushLocked() {
  // Trimming comes before the open because it replaces the file by renaming; a handle opened
  // earlier could go on writing to the old one.
  TrimPhraseLog(SettingsPath("tlx_out.txt"));
  std::FILE* f = std::fopen(SettingsPath("tlx_out.txt").c_str(), "a");
  SLong sum = 0;
  SLong count = 0;
  size_t pos = 0;
  const size_t end = g_write;
  // Stops at the written length or at a phrase number of 0, whichever comes first.
  while (pos + 2 <= end && (g_cache[pos] | g_cache[pos + 1]) != 0) {
    std::string text;
    pos = DecodeRecord(g_cache, pos, end, text, sum, count);
    if (f != nullptr) std::fwrite(text.data(), 1, text.size(), f);
  }
  // Different totals mean that the decoder did not step through the same records as were written,
  // so a warning goes into the log.
  if (f != nullptr && (sum != g_writer_sum || count != g_writer_count)) {
    std::fprintf(f, "TLX Debug Buffer Checks:\nSum of Ids %ld versus %ld\n",
                 static_cast<long>(g_writer_sum), static_cast<long>(sum));
    std::fprintf(f, "Number of phrases %ld versus %ld\n", static_cast<long>(g_writer_count),
                 static_cast<long>(count));
    std::fputs("***************** Error in TLX Debug Buffer!! *********************\n", f);
  }
  g_writer_sum = 0;
  g_writer_count = 0;
  g_write = 0;
  g_cache[0] = 0;
  g_cache[1] = 0;
  if (f != nullptr) std::fclose(f);
}

}  // namespace

size_t PhraseCacheSizeFor(SLong debugOutput) {
  static constexpr struct {
    int bit;
    int weight;
  } kWeights[] = {{0, 1},    {1, 180}, {2, 153}, {4, 238}, {5, 14},
                  {6, 2470}, {7, 231}, {8, 600}, {10, 35}};
  long total = 0;
  for (const auto& w : kWeights) {
    if (debugOutput & (1L << w.bit)) total += w.weight;
  }
  // Bits 1 and 2 give 180 + 153 = 333, then 499 after the factor and the cut to a whole number, so
  // 499000 bytes.
  total = static_cast<long>(total * 1.5);
  // The lower bound gives at least 50000 bytes. That keeps the cache larger than kFlushRoom, which
  // the writer subtracts from its size.
  total = std::clamp(total, 50L, 4000L);
  return static_cast<size_t>(total) * 1000;
}

void BuildDebugPhrases() {
  std::lock_guard<std::mutex> hold(g_debugPhrasesLock);
  // Replaces the old contents with zeros, so records not yet flushed are dropped.
  g_cache.assign(PhraseCacheSizeFor(TLX_Values.DebugOutput), 0);
  g_write = 0;
  g_writer_sum = 0;
  g_writer_count = 0;
}

void DebugOutputPhrase(int number, ...) {
  va_list args;
  va_start(args, number);
  DebugOutputPhraseV(number, args);
  va_end(args);
}

void DebugOutputPhrase(DebugPhrase phrase, ...) {
  va_list args;
  va_start(args, phrase);
  DebugOutputPhraseV(static_cast<int>(phrase), args);
  va_end(args);
}

void DebugOutputText(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // The finished text, cut to 1023 characters, travels as an argument and not as a format, so
  // percent signs in it are not read again.
  DebugOutputPhrase(DebugPhrase::kFreeText, text);
}

bool DebugBitSet(DebugBit bit) {
  return (TLX_Values.DebugOutput & DebugBitMask(bit)) != 0;
}

void DebugOutputPhraseV(int number, va_list args) {
  const char* format =
      number >= 0 && number < kDebugPhraseCount ? DebugOutputPhrases[number] : nullptr;
  std::lock_guard<std::mutex> hold(g_debugPhrasesLock);
  if (format == nullptr || number == 0) {
    // Number 0 would end the cache, so it is refused like an empty or unknown slot.
    char line[64];
    std::snprintf(line, sizeof line, "DebugOutputPhrases[%ld] == NULL !!\n",
                  static_cast<long>(number));
    AppendToTlxOut(line);
    if (!TLX_Values.TLX_OUT_CACHING || g_cache.empty()) {
      AppendToTlxOut("written directly into tlx_out.txt:\n");
    }
    return;
  }
  if (TLX_Values.TLX_OUT_CACHING && !g_cache.empty()) {
    std::vector<UByte> record;
    record.reserve(64);
    PutU16(record, static_cast<UWord>(number));
    va_list copy;
    // The encoder uses up a copy, which leaves the caller's list where it was.
    va_copy(copy, args);
    EncodeArguments(format, copy, record);
    va_end(copy);
    // With a cache of 50000 bytes the flush comes once more than 40000 are used. Otherwise at
    // least 10000 are free, enough for a record of 9000 and the end mark.
    if (g_write > g_cache.size() - kFlushRoom) FlushLocked();
    std::memcpy(&g_cache[g_write], record.data(), record.size());
    g_write += record.size();
    g_writer_sum += number;
    g_writer_count += 1;
    // Marks the end with phrase number 0. g_write stays on the mark, so the next record overwrites
    // it.
    g_cache[g_write] = 0;
    g_cache[g_write + 1] = 0;
    return;
  }
  // Formatted through the cache's own encoding, so a phrase reads the same either way (the
  // 32-bit %l conversions above all).
  std::vector<UByte> record;
  PutU16(record, static_cast<UWord>(number));
  va_list copy;
  va_copy(copy, args);
  EncodeArguments(format, copy, record);
  va_end(copy);
  std::string text;
  SLong sum = 0;
  SLong count = 0;
  DecodeRecord(record, 0, record.size(), text, sum, count);
  if (text.size() > kDirectTextMax) text.resize(kDirectTextMax);
  // Runs with the lock held, so AppendToTlxOut must not log a phrase itself.
  AppendToTlxOut("written directly into tlx_out.txt:\n" + text);
}

void FlushPhraseCache() {
  std::lock_guard<std::mutex> hold(g_debugPhrasesLock);
  if (g_cache.empty()) return;
  FlushLocked();
}

// Shortens a log that has grown beyond kPhraseLogTrimAbove to its last kPhraseLogKeep bytes. The
// cut falls at a byte count, so the first line kept may be incomplete. If a step fails, the old
// log stays as it is.
void TrimPhraseLog(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "rb");
  if (in == nullptr) return;
  if (std::fseek(in, 0, SEEK_END) != 0) {
    std::fclose(in);
    return;
  }
  long size = std::ftell(in);
  if (size <= kPhraseLogTrimAbove) {
    std::fclose(in);
    return;
  }
  std::vector<char> tail(kPhraseLogKeep);
  bool ok = std::fseek(in, size - kPhraseLogKeep, SEEK_SET) == 0 &&
            std::fread(tail.data(), 1, tail.size(), in) == tail.size();
  std::fclose(in);
  if (!ok) return;
  // The temporary file lies in the log's own folder, so the rename stays within one file system.
  // Without a slash, npos + 1 wraps to 0 and dir is empty, meaning the working folder.
  std::string dir = path.substr(0, path.find_last_of('/') + 1);
  std::string temp = dir + "temp.tmp";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (out == nullptr) return;  // keep the whole log rather than lose it
  ok = std::fwrite(tail.data(), 1, tail.size(), out) == tail.size();
  // fclose stands first so that the file is closed even after a failed write; its result counts
  // because buffered data may only fail to be written then.
  ok = std::fclose(out) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) std::remove(temp.c_str());
}

const char* DeltaTimeText() {
  using Clock = std::chrono::steady_clock;
  // Each thread measures from its own previous call; its first call starts the clock and shows
  // about 0. The returned text is valid until the same thread calls again.
  thread_local Clock::time_point last = Clock::now();
  thread_local char text[32];
  Clock::time_point now = Clock::now();
  long ms =
      static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
  last = now;
  std::snprintf(text, sizeof text, "delta time %4ld", ms);
  return text;
}

bool PhraseCacheExists() {
  std::lock_guard<std::mutex> hold(g_debugPhrasesLock);
  return !g_cache.empty();
}

size_t PhraseCacheSize() {
  std::lock_guard<std::mutex> hold(g_debugPhrasesLock);
  return g_cache.size();
}

size_t PhraseCacheUsed() {
  std::lock_guard<std::mutex> hold(g_debugPhrasesLock);
  return g_write;
}

void debug_phrases::ResetForTests() {
  std::lock_guard<std::mutex> hold(g_debugPhrasesLock);
  g_cache.clear();
  // clear alone would keep the memory. With the cache empty, phrases go directly to the file until
  // BuildDebugPhrases runs again.
  g_cache.shrink_to_fit();
  g_write = 0;
  g_writer_sum = 0;
  g_writer_count = 0;
}
