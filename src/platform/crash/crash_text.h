#pragma once
// The pieces of text a crash report is made of: the one-line fault description with module,
// function and source line, the lines of the stack walk, the register dump and the exception
// names. Symbols and source lines come from the modules' symbol tables and debug information
// (libdw); the stack is walked by the compiler's unwinder (through backward-cpp).
//
// FaultText, FirstStackLine, NextStackLine and RegisterText share one 1024-character buffer
// and return it: a result is valid until the next call. They are meant for the crash writer
// alone, which reports once per run.

#include <cstddef>
#include <cstdint>

#include "platform/crash/crash_handler.h"

namespace platform::crash {

constexpr size_t kTextBufferSize = 1024;
// A function name is cut to this many characters.
constexpr size_t kSymbolNameMax = 488;

// Detail flags of the stack lines.
constexpr int STACK_PARAMETERS = 1;  // not available: arguments travel in registers here
constexpr int STACK_MODULE = 2;
constexpr int STACK_FUNCTION = 4;
constexpr int STACK_SOURCE_LINE = 8;
constexpr int STACK_ALL = 15;
// The stack walk reports at most this many frames.
constexpr int kMaxStackFrames = 15;

// "EXCEPTION_ACCESS_VIOLATION" and the other names of the exception codes; null for others.
const char* ExceptionName(uint32_t code);
// The report's description of an exception code ("an Access Violation", ...), or
// "Unknown exception type".
const char* ExceptionDescription(uint32_t code);

// Sets up the symbol engine for the process once (later calls only answer). False when it
// cannot be had; the pieces then leave out functions and lines.
bool InitCrashSymbols();
bool CrashSymbolsAvailable();
// Makes the symbol engine unavailable, as on a machine without it (tests).
void DisableCrashSymbols(bool disabled);

// The function holding address and the distance into it; false when none is known.
bool FunctionFromAddress(uintptr_t address, char* name, size_t size, long& displacement);
// The source file and line of address. When the address has no line, the 99 bytes before it
// are tried, and the distance is reported as the displacement.
bool LineFromAddress(uintptr_t address, char* file, size_t size, int& line, long& displacement);

// "<program> caused a <name> in module <module> at CS:PC, <function>, <file>, line <n>";
// null when fault is null or building the text faults.
const char* FaultText(const FaultInfo* fault);
// Starts the walk at the fault's frame and returns its line; NextStackLine the next frame's.
// Null at the end of the walk. Must run on the faulting thread, inside the handler.
const char* FirstStackLine(int flags, const FaultInfo* fault);
const char* NextStackLine(int flags, const FaultInfo* fault);
// The registers, four to a line, lines separated by "\r\n"; null when fault is null.
const char* RegisterText(const FaultInfo* fault);

// The text of a stack line for pc (shared by the walk; exposed for tests).
const char* StackLineFor(uintptr_t pc, uint16_t codeSegment, int flags);

}  // namespace platform::crash
