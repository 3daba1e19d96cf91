#pragma once
// Text files kept on disk in scrambled form and read back as plain text, line by line. The
// particle loader scrambles "particlesystem.ini" into "OMQTRQ.bin" when the plain file is
// there and reads the scrambled file back, so a data set may ship the scrambled file alone.
//
// The scrambled file has no header: byte i is the running value
//   running = running ^ plain[i] ^ key[i % 24], starting from a fixed start byte,
// so damage to one byte spoils two plain bytes. The loader refuses a text that holds bytes no
// text file has (zero, 0xFF, most control characters), which catches most damage.
//
// One text is loaded at a time (a global buffer and read position), as the one loader needs.

#include <cstddef>
#include <string>
#include <vector>

#include "core/types.h"

// Bytes that end the loaded text in memory (never part of a loaded text).
constexpr UByte SCRAMBLED_END_MARK = 0xFF;
// Largest scrambled file the loader takes.
constexpr size_t SCRAMBLED_MAX_BYTES = 16 * 1024 * 1024;

// Scrambles (unscrambles) bytes in place, from the start of a file.
void ScrambleBytes(std::vector<UByte>& bytes);
void UnscrambleBytes(std::vector<UByte>& bytes);

// Writes the scrambled form of the plain file. 1 on success; 0 when either file cannot be
// opened or a read or write fails.
int ScrambleTextFile(const char* plainPath, const char* scrambledPath);
// Reads and unscrambles the whole file into the global buffer, read position at its start.
// 1 on success; 0 when the file cannot be read, is too large, or does not unscramble to text
// (the buffer is then empty).
int LoadScrambledTextFile(const char* path);
// Copies the next line (without its line end) into dest, always zero-terminated: at most
// len - 1 bytes, the rest of a longer line coming with the next call. A carriage return and
// a line feed each end a line, so CR LF gives the line and then an empty line. 0 at the end
// of the text (or with nothing loaded, or len below 2), else 1.
int ReadScrambledLine(char* dest, int len);
// Frees the buffer; reads then answer 0.
void FreeScrambledText();

namespace scrambled_text {
// Nothing loaded (tests).
void ResetForTests();
}  // namespace scrambled_text
// The loaded plain bytes followed by the end mark (empty when nothing is loaded).
const std::vector<UByte>& ScrambledTextBuffer();
