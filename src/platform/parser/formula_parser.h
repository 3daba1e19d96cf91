#pragma once
// Formula parsers: a thin layer over muParser's flat C interface (double values). A parser is
// an opaque handle; variables are bound by address, literals are recognised by a value
// callback, and errors are reported through a handler and a flag.
//
// muParser returns its error message and token in one shared buffer: GetError copies both at
// once, so callers never hold the library's pointers. Not thread-safe across parsers for the
// same reason.

#include <string>

namespace platform::parser {

using Handle = void*;
// Recognises a literal at the start of text: returns 1 and advances *position by the characters
// taken, with the value in *value; 0 when nothing is recognised there.
using ValueIdent = int (*)(const char* text, int* position, double* value);
// Called inside a failing parse or evaluation with the failing parser.
using ErrorHandler = void (*)(Handle parser);

struct ErrorInfo {
  std::string message;
  std::string token;
  int position = 0;
  int code = 0;
};

// A new parser for doubles; null when the library cannot make one.
Handle Create();
void Release(Handle parser);
// Binds a variable name to a double the caller keeps alive as long as the parser.
void DefineVar(Handle parser, const char* name, double* address);
void AddValueIdent(Handle parser, ValueIdent ident);
void SetErrorHandler(Handle parser, ErrorHandler handler);
void SetExpr(Handle parser, const char* expression);
// The value of the expression (0 after an error).
double Eval(Handle parser);
// Whether the last call failed; clears the flag.
bool TakeError(Handle parser);
// The last error of a parser, copied.
ErrorInfo GetError(Handle parser);

}  // namespace platform::parser
